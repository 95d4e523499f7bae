// The one-pass reader of the writers' text gives the bytes of libxml2's
// canonicaliser and serialiser on every document it accepts (the signer's
// fixtures, the official samples, the reader's fuzz corpus, the writer's
// golden files), refuses every text libxml2 refuses, and a signature made
// through it is the one the tree road makes.
#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dfe/backends/xml_lib.h"
#include "dfe/backends/xml_texto.h"
#include "ssl_xmlsign_test_util.h"

namespace {

namespace fs = std::filesystem;
using dfe::xmllib::CanonizarTexto;
using dfe::xmllib::TElementoProcurado;

std::string Nome(xmlNodePtr n) { return reinterpret_cast<const char*>(n->name); }

std::string Propriedade(xmlNodePtr n, const char* nome) {
  xmlChar* v = xmlGetNoNsProp(n, BAD_CAST nome);
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

std::vector<fs::path> Documentos() {
  const std::string fonte = VST_SOURCE_DIR;
  std::vector<fs::path> r;
  for (const std::string& pasta :
       {fonte + "/dfe/tests/data/xmlsign", std::string(VST_DATA_DIR) + "/samples",
        fonte + "/nfe/model/fuzz/corpus", fonte + "/nfe/model/tests/data/nfe_w"}) {
    for (const auto& e : fs::directory_iterator(pasta))
      if (e.path().extension() == ".xml") r.push_back(e.path());
  }
  return r;
}

// Every element the search can name: the first of each name, and each one
// carrying an Id, checked against libxml2 on the parsed text; with
// `somente`, only the elements of those names.
void CompararComLibxml2(const std::string& xml, int& aceitos,
                        const std::set<std::string>& somente = {}) {
  dfe::xmllib::TLeituraXml leitura = dfe::xmllib::LerXml(xml);
  std::string saida;
  if (!leitura.Doc) {
    EXPECT_FALSE(CanonizarTexto(xml, {"a", "", ""}, saida)) << "libxml2 refuses this text";
    return;
  }
  xmlDocPtr doc = leitura.Doc.get();
  std::set<std::string> vistos;
  std::map<std::string, int> comId;
  bool todos = true;
  dfe::xmllib::ParaCadaElemento(xmlDocGetRootElement(doc), [&](xmlNodePtr n) -> bool {
    const std::string nome = Nome(n);
    if (!somente.empty() && !somente.contains(nome)) return false;
    const std::string id = Propriedade(n, "Id");
    std::vector<TElementoProcurado> buscas;
    if (vistos.insert(nome).second) buscas.push_back({nome, "", ""});
    // The first element of a name with that Id is the one sought.
    if (!id.empty() && comId[nome + "\x01" + id]++ == 0) buscas.push_back({nome, "Id", id});
    for (const TElementoProcurado& b : buscas) {
      SCOPED_TRACE(nome + " " + std::string(b.Id));
      std::string libxml2;
      EXPECT_TRUE(dfe::xmllib::CanonizarLibXml2(doc, {n, nullptr}, libxml2));
      if (CanonizarTexto(xml, b, saida)) {
        EXPECT_EQ(saida, libxml2);
      } else {
        todos = false;
      }
    }
    return false;
  });
  if (!todos) return;
  ++aceitos;
  std::string salvo;
  if (dfe::xmllib::SalvarTexto(xml, salvo)) {
    EXPECT_EQ(salvo, dfe::xmllib::SalvarElemento(xmlDocGetRootElement(doc)));
  }
}

TEST(CanonizacaoDoTexto, EveryDocumentEqualsLibxml2) {
  int aceitos = 0, total = 0;
  for (const fs::path& arquivo : Documentos()) {
    SCOPED_TRACE(arquivo.string());
    const std::string xml = vst_test::LerArquivo(arquivo.string());
    ++total;
    CompararComLibxml2(xml, aceitos);
    // Signed as the signer reads it: one line.
    std::string linha = xml;
    std::erase_if(linha, [](char c) { return c == '\r' || c == '\n'; });
    int ignorado = 0;
    CompararComLibxml2(linha, ignorado);
  }
  // Only the three SOAP answers, with their prefixes, go to the tree.
  EXPECT_EQ(aceitos, total - 3) << aceitos << " of " << total;
}

TEST(CanonizacaoDoTexto, EdgeCasesEqualLibxml2) {
  const char* casos[] = {
      "<r xmlns=\"urn:a\" b=\"2\" a=\"1&quot;&#9;&#10;&#13;&lt;&amp;&gt;'\"><x xmlns=\"\">t&amp;&lt;"
      "&gt;&#13;&#10;\t\"'&apos;&#x41;&#233;&#x1F600;</x><y xmlns=\"urn:a\"/><z xmlns=\"urn:b\">é<w "
      "xmlns=\"urn:b\"/></z>  </r>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a xmlns=\"http://x/y#z\"><b c = '1'\ta=\"x\r\ny\tz\">"
      "l1\r\nl2\rl3\n</b   ><b/></a>",
      "<a><b xmlns=\"urn:a\"><c xmlns=\"\"><d xmlns=\"urn:a\">]]&gt; ]&gt; ]] ></d></c></b></a>",
      "<a Id=\"1\"><b Id=\"x\"><b Id=\"y\">in</b></b><b Id=\"y\">out</b></a>",
      "<a>\x7f\xc2\x80\xef\xbf\xbd</a>",
      "<a>x<![CDATA[<&>]\r\n\t\xc3\xa9\r]]>y<![CDATA[]]></a>",
  };
  int aceitos = 0;
  for (const char* c : casos) {
    SCOPED_TRACE(c);
    CompararComLibxml2(c, aceitos);
  }
  EXPECT_EQ(aceitos, 5);  // the nested b of the same Id is left to the tree
}

// The pass copies the source in runs between the places the canonical and
// the saved forms write otherwise. Real invoices with such places put in at
// random (tags out of form, references, line breaks, CDATA, empty elements,
// namespace declarations), every run boundary checked against libxml2.
TEST(CanonizacaoDoTexto, WriterTextWithRewrittenPlacesEqualsLibxml2) {
  const std::string fonte = VST_SOURCE_DIR;
  const std::string originais[] = {
      vst_test::LerArquivo(fonte + "/nfe/model/fuzz/corpus/nfe55_400.xml"),
      vst_test::LerArquivo(fonte + "/nfe/model/tests/data/nfe_w/nfce65_v400.xml")};
  // Before the ">" of a start tag.
  const std::vector<std::string> naTag = {
      " ", "\t", " zz=\"1\" aa=\"2\"", " mm='a\"b'", " zz = \"x&amp;y&#9;\"", " aa=\"\r\n\"",
      " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", " xmlns=\"urn:outro\"", " xmlns=\"\"",
      " aa=\"\xc3\xa9>\""};
  // Before the ">" of an end tag.
  const std::vector<std::string> naTagFinal = {" ", "\t\r\n"};
  // After any ">" inside the root.
  const std::vector<std::string> noTexto = {
      "&quot;", "&apos;", "&#65;", "&#x26;", "&#60;", ">", "]]", "\r\n", "\r", "\n", "\t",
      "\xc3\xa9", "<![CDATA[<&>\r\n]]>", "&amp;&lt;&gt;", "<vazio/>", "<vazio b='2' a=\"1\" />",
      "<x xmlns=\"urn:x\"><y/></x>", "&#13;"};
  std::mt19937 aleatorio(20261228);
  int aceitos = 0, variantes = 0;
  for (const std::string& original : originais) {
    std::vector<size_t> fimDeTag;
    for (size_t i = original.find("?>") + 2; i + 1 < original.size(); ++i)
      if (original[i] == '>') fimDeTag.push_back(i);
    for (int v = 0; v < 150; ++v, ++variantes) {
      std::string xml = original;
      // From the end, so the positions drawn stay where they were.
      std::vector<size_t> lugares;
      for (int k = 1 + static_cast<int>(aleatorio() % 4); k > 0; --k)
        lugares.push_back(fimDeTag[aleatorio() % fimDeTag.size()]);
      std::sort(lugares.rbegin(), lugares.rend());
      for (const size_t i : lugares) {
        const size_t inicio = xml.rfind('<', i);
        const bool final = xml[inicio + 1] == '/';
        const bool emTexto = aleatorio() % 2 == 0;
        if (emTexto) {
          xml.insert(i + 1, noTexto[aleatorio() % noTexto.size()]);
        } else {
          const auto& lista = final ? naTagFinal : naTag;
          xml.insert(i, lista[aleatorio() % lista.size()]);
        }
      }
      SCOPED_TRACE(xml);
      CompararComLibxml2(xml, aceitos, {"NFe", "infNFe", "ide", "det", "total", "vazio", "x"});
    }
  }
  // Only a second declaration of one name, or of xmlns, is refused.
  EXPECT_GT(aceitos, variantes * 3 / 4) << aceitos << " of " << variantes;
}

TEST(CanonizacaoDoTexto, TextsLibxml2RefusesOrOfOtherFormsGoToTheTree) {
  const char* casos[] = {
      // not well formed
      "<a><b></a></b>", "<a x=\"1\" x=\"2\"/>", "<a>]]></a>", "<a>&nbsp;</a>", "<a x=\"<\"/>",
      "<a>\x01</a>", "<a>\xc3</a>", "<a>\xed\xa0\x80</a>", "<a/><b/>", "<a/>x", "x<a/>", "<a>&#0;</a>",
      "<a>&#xD800;</a>", "<a x=1/>", "<a x=\"1\"y=\"2\"/>", "<a xmlns=\"urn:a\" xmlns=\"urn:b\"/>",
      "<a>", "<a></a", "<a>&amp</a>",
      // end tags read eight bytes at a time
      "<a><bcdefghij>x</bcdefghik><zzzzzzzzzzzz/></a>", "<a><bcdefgh>x</bcdefgi><zzzzzzzzzz/></a>",
      "<a><bcd>x</bc>zzzzzzzzzzzz</a>", "<a><bcd>x</bcde>zzzzzzzzzzzz</a>",
      "<a><![CDATA[x</a>", "<![CDATA[x]]><a/>", "<a><![CDATA[\x02]]></a>",
      // other forms
      "<a><!--c--></a>", "<a><?p x?></a>", "<!DOCTYPE a><a/>",
      "<p:a xmlns:p=\"urn:p\"/>", "<a xml:lang=\"pt\"/>", "<a xmlns=\"rel/x\"/>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "\xef\xbb\xbf<a/>", "<\xc3\xa1/>",
  };
  for (const char* c : casos) {
    SCOPED_TRACE(c);
    std::string saida;
    EXPECT_FALSE(CanonizarTexto(c, {"a", "", ""}, saida));
    EXPECT_TRUE(saida.empty());
  }
}

// The tree road writes the declaration it always writes; a declaration the
// one-pass reader does not take sends the same document down the tree road.
TEST(CanonizacaoDoTexto, SignatureWithoutTreeIsTheTreeRoadsSignature) {
  struct Caso {
    std::string xml;
    const char* doc;
    const char* inf;
    const char* ns;
  };
  const std::string fonte = VST_SOURCE_DIR;
  // "/>" in text or in a value: the tree road writes the whole document
  // again, so the one-pass road must leave it to the tree.
  std::string barraNoTexto = vst_test::Dados("inutilizacao.xml");
  barraNoTexto.replace(barraNoTexto.find("falha"), 5, "falha/>x");
  std::string barraNoValor = vst_test::Dados("evento-cancelamento.xml");
  const std::string detEvento = "<detEvento versao=\"1.00\"";
  barraNoValor.replace(barraNoValor.find(detEvento), detEvento.size(),
                       detEvento + " x=\"a/>\"");
  // Places the canonical form writes otherwise inside the signed element:
  // its digest is taken over the rewritten pieces and the runs between them.
  std::string reescrita = vst_test::LerArquivo(fonte + "/nfe/model/fuzz/corpus/nfe55_400.xml");
  reescrita.replace(reescrita.find("<det nItem=\"1\">"), 15, "<det  nItem='1' >");
  reescrita.replace(reescrita.find("PARAFUSO"), 8, "PAR&#65;FUSO&gt;");
  reescrita.replace(reescrita.find("CHAVE"), 5, "<![CDATA[CH&VE]]>");
  const Caso casos[] = {
      {reescrita, "NFe", "infNFe", vst_test::kNsNFe},
      {barraNoTexto, "inutNFe", "infInut", vst_test::kNsNFe},
      {barraNoValor, "evento", "infEvento", vst_test::kNsNFe},
      {vst_test::Dados("evento-cancelamento.xml"), "evento", "infEvento", vst_test::kNsNFe},
      {vst_test::Dados("inutilizacao.xml"), "inutNFe", "infInut", vst_test::kNsNFe},
      {vst_test::Dados("evento-mdfe-encerramento.xml"), "eventoMDFe", "infEvento",
       vst_test::kNsMDFe},
      {vst_test::LerArquivo(fonte + "/nfe/model/fuzz/corpus/nfe55_400.xml"), "NFe", "infNFe",
       vst_test::kNsNFe},
      {vst_test::LerArquivo(fonte + "/nfe/model/fuzz/corpus/proc_di_devol.xml"), "NFe", "infNFe",
       vst_test::kNsNFe},
  };
  auto ssl = vst_test::NovoAssinador();
  vst_test::TempDir dir;
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string outra = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";
  // The signature's own Id and another digest change the template.
  const struct {
    foundation::TSSLDgst digest;
    const char* idAssinatura;
  } formas[] = {{foundation::dgstSHA1, ""}, {foundation::dgstSHA256, " Id=\"Assinatura-1\""}};
  for (const auto& f : formas) {
    ssl->SSLDgst = f.digest;
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.inf) + f.idAssinatura);
      std::string corpo = c.xml;
      if (corpo.starts_with("<?xml")) corpo = corpo.substr(corpo.find("?>") + 2);
      const std::string direto =
          ssl->Assinar(declaracao + corpo, c.doc, c.inf, "", "", f.idAssinatura);
      std::string arvore = ssl->Assinar(outra + corpo, c.doc, c.inf, "", "", f.idAssinatura);
      ASSERT_TRUE(arvore.starts_with(outra));
      arvore = declaracao + arvore.substr(outra.size());
      EXPECT_EQ(direto, arvore);
      EXPECT_NE(direto.find(f.idAssinatura), std::string::npos);
      EXPECT_TRUE(vst_test::XmlsecVerifica(dir, direto, c.ns, c.inf));
      // A text that begins with its root element is signed as the same text
      // with the declaration, and comes back without one.
      const std::string soRaiz = corpo.substr(corpo.find('<'));
      EXPECT_EQ(declaracao + ssl->Assinar(soRaiz, c.doc, c.inf, "", "", f.idAssinatura), direto);
    }
  }
}

}  // namespace
