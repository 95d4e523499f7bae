// An NF-e built by the model and the writer, signed by the façade with the
// test e-CNPJ certificate: valid against the national 4.00 schema (here and
// in xmllint), its signature accepted by xmlsec1 and by our own check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dfe/backends/xml_lib.h"
#include "dfe/dfe_ssl.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/tests/nfe_builder.h"
#include "nfe/model/tests/nfe_fixtures.h"
#include "nfe/model/tests/nfe_w_test_util.h"
#include "ssl_xmlsign_test_util.h"

namespace {

using vst_test::TempDir;

xmlNodePtr Primeiro(xmlNodePtr n, const std::string& nome) {
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && nome == reinterpret_cast<const char*>(n->name)) return n;
    if (xmlNodePtr f = Primeiro(n->children, nome)) return f;
  }
  return nullptr;
}

// The canonical forms the signer used, written again by libxml2 alone.
void MesmaFormaCanonica(const std::string& xml) {
  dfe::xmllib::TLeituraXml leitura = dfe::xmllib::LerXml(xml);
  ASSERT_TRUE(leitura.Doc);
  for (const char* nome : {"infNFe", "SignedInfo"}) {
    const dfe::xmllib::TConjuntoDeNos conjunto{Primeiro(leitura.Doc->children, nome), nullptr};
    std::string direto, libxml2;
    EXPECT_TRUE(dfe::xmllib::CanonizarDireto(conjunto, direto)) << nome;
    ASSERT_TRUE(dfe::xmllib::CanonizarLibXml2(leitura.Doc.get(), conjunto, libxml2)) << nome;
    EXPECT_EQ(direto, libxml2) << nome;
  }
}

const std::string kSchemaNFe = std::string(VST_SCHEMAS_DIR) + "/ve400/nfe_v4.00.xsd";

struct Documento {
  std::string nome;
  std::string xml;  // signed
};

class NFeAssinada : public nfe::testing::EscritorNFeTeste {
protected:
  // Writes the invoice as the NF-e services do (no text form) and signs it.
  Documento GerarEAssinar(const std::string& nome, nfe::TNFe nfe) {
    nfe::TNFeW w(nfe);
    w.Opcoes().GerarTXTSimultaneamente = false;
    w.GerarXML();
    const std::string xml = w.Gerador().ArquivoFormatoXML;
    EXPECT_EQ(xml.find("<Signature"), std::string::npos) << nome << ": written unsigned";
    return {nome, ssl->Assinar(xml, "NFe", "infNFe")};
  }

  std::vector<Documento> Todos() {
    std::vector<Documento> docs;
    docs.push_back(GerarEAssinar("NFe55", nfe::testing::MakeNFe55()));
    docs.push_back(GerarEAssinar("NFe55Simples", nfe::testing::MakeNFe55Simples()));
    docs.push_back(GerarEAssinar("NFCe65", nfe::testing::MakeNFCe65()));
    for (const auto& f : nfe::testing::FixturasItens()) docs.push_back(GerarEAssinar(f.nome, f.Criar()));
    return docs;
  }

  TempDir dir;
  std::unique_ptr<dfe::TDFeSSL> ssl = vst_test::NovoAssinador();
};

TEST_F(NFeAssinada, EveryFixtureInvoiceSignedIsValidAndVerified) {
  const std::vector<Documento> docs = Todos();
  ASSERT_GT(docs.size(), 3u);

  std::string arquivos;
  for (size_t i = 0; i < docs.size(); ++i) {
    const Documento& d = docs[i];
    SCOPED_TRACE(d.nome);
    ASSERT_NE(d.xml.find("<det nItem=\"1\">"), std::string::npos) << "the item writers wrote items";
    std::string msg;
    EXPECT_TRUE(ssl->Validar(d.xml, kSchemaNFe, msg)) << msg;
    EXPECT_TRUE(vst_test::XmlsecVerifica(dir, d.xml, vst_test::kNsNFe, "infNFe"));
    EXPECT_TRUE(ssl->SSLXmlSignClass().ValidarAssinatura(d.xml, msg, "infNFe")) << msg;
    MesmaFormaCanonica(d.xml);

    const std::string arquivo = dir / ("nfe" + std::to_string(i) + ".xml");
    vst_test::GravarArquivo(arquivo, d.xml);
    arquivos += " '" + arquivo + "'";
  }
  // One xmllint run over all of them: the schema is read once.
  EXPECT_EQ(vst_test::Status("xmllint --noout --nonet --schema '" + kSchemaNFe + "'" + arquivos),
            0);
}

TEST_F(NFeAssinada, ChangedAfterSigningStillValidButNotVerified) {
  const Documento d = GerarEAssinar("NFe55", nfe::testing::MakeNFe55());
  const std::string alterado = vst_test::Trocar(d.xml, "<qCom>", "<qCom>1");
  ASSERT_FALSE(alterado.empty());
  std::string msg;
  EXPECT_TRUE(ssl->Validar(alterado, kSchemaNFe, msg)) << msg;
  EXPECT_FALSE(vst_test::XmlsecVerifica(dir, alterado, vst_test::kNsNFe, "infNFe"));
  EXPECT_FALSE(ssl->SSLXmlSignClass().ValidarAssinatura(alterado, msg, "infNFe"));
  EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");
}

}  // namespace
