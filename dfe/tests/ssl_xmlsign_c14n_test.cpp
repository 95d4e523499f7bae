// The direct canonical writer gives the same bytes as libxml2's
// canonicaliser on every document of the simple form, and hands the others
// over to it.
#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <string>

#include "dfe/backends/xml_lib.h"
#include "ssl_xmlsign_test_util.h"

namespace {

using dfe::xmllib::TConjuntoDeNos;
using vst_test::Dados;

// Depth-first search in document order over n, its following siblings and their descendants; null
// when nothing matches. libxml2 keeps the prefix out of n->name, so "a" also finds p:a, which the
// prefixed row below relies on.
xmlNodePtr Primeiro(xmlNodePtr n, const std::string& nome) {
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && nome == reinterpret_cast<const char*>(n->name)) return n;
    if (xmlNodePtr f = Primeiro(n->children, nome)) return f;
  }
  return nullptr;
}

struct Caso {
  const char* nome;
  std::string xml;
  const char* elemento;
  const char* excluido;  // "" for none
  // Expected return value of CanonizarDireto: false means that it declines and libxml2 has to do
  // the work.
  bool simples;          // handled by the direct writer
};

std::string Amostra(const std::string& arquivo) {
  return vst_test::LerArquivo(std::string(VST_DATA_DIR) + "/samples/" + arquivo);
}

TEST(Canonizacao, DirectWriterEqualsLibxml2) {
  // Packs the fiddly rules into one text. Attributes come as b then a and must leave sorted; y and
  // w repeat the namespace already in force, so their declarations are dropped; xmlns="" on x must
  // stay, because it cancels urn:a from the parent.
  const std::string escapes =
      "<r xmlns=\"urn:a\" b=\"2\" a=\"1&quot;&#9;&#10;&#13;&lt;&amp;&gt;\"><x xmlns=\"\">t&amp;&lt;"
      "&gt;&#13;&#10;\t\"'</x><y xmlns=\"urn:a\"/><!--c--><z xmlns=\"urn:b\">é<w xmlns=\"urn:b\"/>"
      "</z>  </r>";
  // The four rows marked false carry prefixes, an xml: attribute or a processing instruction.
  // Inclusive canonical XML copies namespaces and xml: attributes from the ancestors to the top
  // element, so even a plain b depends on what stands above it.
  const Caso casos[] = {
      {"NF-e indentada", Amostra("nfe_layout4.xml"), "infNFe", "", true},
      {"NF-e sem a assinatura", Amostra("nfe_layout4.xml"), "NFe", "Signature", true},
      {"SignedInfo", Amostra("nfe_layout4.xml"), "SignedInfo", "", true},
      {"evento dentro do envelope SOAP", Amostra("envEvento-cancelamento-assinado.xml"),
       "infEvento", "", true},
      {"envelope sem assinatura", Amostra("envEvento-cancelamento-assinado.xml"), "nfeDadosMsg",
       "Signature", true},
      {"processada", Amostra("nfe_layout4_com_prot.xml"), "infProt", "", true},
      {"MDF-e", Dados("mdfe.xml"), "infMDFe", "", true},
      {"evento MDF-e", Dados("evento-mdfe-encerramento.xml"), "infEvento", "", true},
      {"escapes e namespaces", escapes, "r", "", true},
      {"sem namespace herdado", escapes, "x", "", true},
      {"namespace proprio", escapes, "z", "", true},
      {"namespace herdado", "<a xmlns=\"urn:a\"><b c=\"1\" a=\"2\"><d/></b></a>", "b", "", true},
      {"xmlns vazio no topo", "<a xmlns=\"urn:a\"><b xmlns=\"\"><d/></b></a>", "b", "", true},
      {"prefixo acima", "<a xmlns:p=\"urn:p\"><b p:c=\"1\"/></a>", "b", "", false},
      {"prefixo no elemento", "<p:a xmlns:p=\"urn:p\"><p:b/></p:a>", "a", "", false},
      {"xml:lang acima", "<a xml:lang=\"pt\"><b/></a>", "b", "", false},
      {"instrucao dentro", "<a><?pi x?><b/></a>", "a", "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    dfe::xmllib::TLeituraXml leitura = dfe::xmllib::LerXml(c.xml);
    ASSERT_TRUE(leitura.Doc) << leitura.Detalhe;
    // A bare pointer into leitura, as are the nodes in conjunto: leitura must outlive their use.
    xmlDocPtr doc = leitura.Doc.get();
    const TConjuntoDeNos conjunto{Primeiro(doc->children, c.elemento),
                                  *c.excluido ? Primeiro(doc->children, c.excluido) : nullptr};
    ASSERT_TRUE(conjunto.Elemento);
    std::string libxml2, direto, escolhido;
    ASSERT_TRUE(dfe::xmllib::CanonizarLibXml2(doc, conjunto, libxml2));
    // The answer is checked for both values, so a change that makes the direct writer accept too
    // much fails here even if its bytes happen to agree.
    EXPECT_EQ(dfe::xmllib::CanonizarDireto(conjunto, direto), c.simples);
    if (c.simples) {
      EXPECT_EQ(direto, libxml2);
    }
    // The chooser must match libxml2 on each row, whichever of the two ways it took.
    ASSERT_TRUE(dfe::xmllib::Canonizar(doc, conjunto, escolhido));
    EXPECT_EQ(escolhido, libxml2);
  }
}

// Namespace URIs libxml2's canonicaliser refuses (relative, unparseable)
// never get a canonical form from the direct walk either, and libxml2's words
// reach the caller instead of the standard error.
TEST(Canonizacao, NamespaceUrisLibxml2RefusesAreRefusedByBothRoads) {
  // The second row starts at b, which declares nothing itself: the refused URI reaches it by
  // inheritance.
  const Caso casos[] = {
      {"relativo", "<a xmlns=\"nfe\"><b/></a>", "a", "", false},
      {"relativo herdado", "<a xmlns=\"nfe\"><b/></a>", "b", "", false},
      {"com espaco", "<a xmlns=\"http://x/a b\"><b/></a>", "a", "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    dfe::xmllib::TLeituraXml leitura = dfe::xmllib::LerXml(c.xml);
    ASSERT_TRUE(leitura.Doc) << leitura.Detalhe;
    xmlDocPtr doc = leitura.Doc.get();
    const TConjuntoDeNos conjunto{Primeiro(doc->children, c.elemento), nullptr};
    std::string direto, libxml2, escolhido, erroLib, erro;
    EXPECT_FALSE(dfe::xmllib::CanonizarDireto(conjunto, direto));
    ::testing::internal::CaptureStderr();
    const bool lib = dfe::xmllib::CanonizarLibXml2(doc, conjunto, libxml2, &erroLib);
    const bool ok = dfe::xmllib::Canonizar(doc, conjunto, escolhido, &erro);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Asks for agreement, not for a refusal: whatever libxml2 decides about a URI, the chooser
    // must give the same verdict, output and error text. A direct writer that went ahead alone
    // would break this.
    EXPECT_EQ(ok, lib);
    EXPECT_EQ(escolhido, libxml2);
    EXPECT_EQ(erro, erroLib);
    if (!ok) {
      EXPECT_FALSE(erro.empty());
    }
  }
  // Where libxml2 refuses, the signer's text carries its words.
  auto ssl = vst_test::NovoAssinador();
  ::testing::internal::CaptureStderr();
  const std::string msg = vst_test::Msg(
      [&] { ssl->Assinar("<a xmlns=\"nfe\"><b Id=\"x1\">t</b></a>", "a", "b"); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // rfind with position 0 is a prefix test. The size check after it makes sure that some text from
  // the library follows the fixed words.
  EXPECT_EQ(msg.rfind("Erro ao aplicar transformação C14N: ", 0), 0u) << msg;
  EXPECT_GT(msg.size(), std::string("Erro ao aplicar transformação C14N: ").size());
}

}  // namespace
