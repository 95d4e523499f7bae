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
  bool simples;          // handled by the direct writer
};

std::string Amostra(const std::string& arquivo) {
  return vst_test::LerArquivo(std::string(VST_DATA_DIR) + "/samples/" + arquivo);
}

TEST(Canonizacao, DirectWriterEqualsLibxml2) {
  const std::string escapes =
      "<r xmlns=\"urn:a\" b=\"2\" a=\"1&quot;&#9;&#10;&#13;&lt;&amp;&gt;\"><x xmlns=\"\">t&amp;&lt;"
      "&gt;&#13;&#10;\t\"'</x><y xmlns=\"urn:a\"/><!--c--><z xmlns=\"urn:b\">é<w xmlns=\"urn:b\"/>"
      "</z>  </r>";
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
    xmlDocPtr doc = leitura.Doc.get();
    const TConjuntoDeNos conjunto{Primeiro(doc->children, c.elemento),
                                  *c.excluido ? Primeiro(doc->children, c.excluido) : nullptr};
    ASSERT_TRUE(conjunto.Elemento);
    std::string libxml2, direto, escolhido;
    ASSERT_TRUE(dfe::xmllib::CanonizarLibXml2(doc, conjunto, libxml2));
    EXPECT_EQ(dfe::xmllib::CanonizarDireto(conjunto, direto), c.simples);
    if (c.simples) {
      EXPECT_EQ(direto, libxml2);
    }
    ASSERT_TRUE(dfe::xmllib::Canonizar(doc, conjunto, escolhido));
    EXPECT_EQ(escolhido, libxml2);
  }
}

}  // namespace
