// The manifest list: cutting a text into documents, validation of a
// processed envelope and its error texts, the status tests, file names.
#include <gtest/gtest.h>

#include <string>

#include "dfe/tests/family_doubles.h"
#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe/vst_mdfe_exception.h"
#include "mdfe_fixtures.h"
#include "rtl/strings.h"
#include "mdfe_test_util.h"
#include "ssl_xmlsign_test_util.h"
#include "test_certs.h"

namespace mdfe {
namespace {

using vst_test::TempDir;

// Gives each test a component set for OpenSSL, version 3.00 and homologation, with a temporary
// folder for its files. Salvar is off, so the tests that need files write them by hand. Tests take
// signed texts from Assinado or fill an item of the mdfe_ list themselves.
class ManifestosTest : public ::testing::Test {
protected:
  ManifestosTest() {
    TConfiguracoesMDFe& c = mdfe_.Configuracoes();
    c.Geral().SetSSLLib(dfe::libOpenSSL);
    c.Geral().VersaoDF = ve300;
    c.Arquivos().SetPathSchemas(VST_SCHEMAS_DIR);
    c.Arquivos().SetPathSalvar(dir_ / "docs");
    c.Arquivos().Salvar = false;
    c.Certificados().SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecnpj"));
    c.Certificados().SetSenha(vst_test::kSenhaCertificados);
    c.WebServices().Ambiente = foundation::taHomologacao;
  }
  // Signs in a component of its own, so the list of mdfe_ stays empty until the test loads the
  // returned text. That component ends with the call, hence the return by value.
  std::string Assinado(int numero) {
    TVstMDFe outro;
    outro.Configuracoes().Geral().SetSSLLib(dfe::libOpenSSL);
    outro.Configuracoes().Certificados().SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecnpj"));
    outro.Configuracoes().Certificados().SetSenha(vst_test::kSenhaCertificados);
    outro.Configuracoes().Arquivos().Salvar = false;
    Manifesto& m = outro.Manifestos().Add();
    m.MDFe() = testing::MDFeRodoviario();
    // Replaces the fixture's number 45 before Assinar; a later change would not be in the signed
    // text.
    m.MDFe().Ide.nMDF = numero;
    m.Assinar();
    return m.XMLAssinado();
  }

  testing::FusoDosEstados fuso_;
  TempDir dir_;
  // Built from dir_, so it must be declared after it. Destruction runs in reverse: mdfe_ goes
  // first and the folder last.
  vst_test::ScopedHostFolder host_{dir_.Path()};
  TVstMDFe mdfe_;
};

TEST_F(ManifestosTest, TextIsCutIntoItsDocumentsAndEnvelopesValidateAsTheirManifest) {
  const std::string a = Assinado(1), b = Assinado(2);
  // Cuts through the first "?>", since an XML declaration may stand only at the start of a
  // document. The text must have one: find would otherwise return npos, and npos + 2 wraps to 1.
  const auto semDeclaracao = [](const std::string& x) { return x.substr(x.find("?>") + 2); };
  const std::string proc = "<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">" +
                           semDeclaracao(a) + "<protMDFe versao=\"3.00\"><infProt><cStat>100</cStat>"
                           "</infProt></protMDFe></mdfeProc>";
  TManifestos& l = mdfe_.Manifestos();
  // A text with no manifest in it is reported by false, not by an exception.
  EXPECT_FALSE(l.LoadFromString("<nada/>"));
  // One document in its envelope and one bare, with a line break between them, so both forms are
  // cut from a single text.
  ASSERT_TRUE(l.LoadFromString(proc + "\r\n" + semDeclaracao(b)));
  ASSERT_EQ(l.Count(), 2);
  EXPECT_NE(l[0].XMLOriginal().find("</mdfeProc>"), std::string::npos);
  EXPECT_EQ(l[0].MDFe().Ide.nMDF, 1);
  EXPECT_EQ(l[1].MDFe().Ide.nMDF, 2);
  EXPECT_EQ(l[0].CalcularNomeArquivo(), l[0].NumID() + "-mdfe.xml");
  EXPECT_NO_THROW(l[0].Validar());  // the modal group and the inner signed manifest
  EXPECT_NO_THROW(l[1].Validar());

  // A broken modal: the alerts end the short text, the validator's message
  // is kept in the full one.
  mdfe_.Configuracoes().Geral().ExibirErroSchema = false;
  // Only opening tags match, so </tara> stays and the element is no longer well formed.
  l[1].SetXMLOriginal(vst_test::Trocar(l[1].XMLOriginal(), "<tara>", "<taraX>"));
  const std::string erro = vst_test::Msg([&] { l[1].Validar(); });
  EXPECT_EQ(erro, l[1].ErroValidacao);
  // The 2 is the number given by Assinado(2).
  EXPECT_TRUE(erro.starts_with("Falha na validação do Modal do Manifesto: 2")) << erro;
  EXPECT_GT(l[1].ErroValidacaoCompleto.size(), erro.size());
}

// In contingency the QR code carries the issuer's RSA-SHA1 signature of the key, which the
// openssl command verifies with the certificate's public key; the signed manifest validates.
TEST_F(ManifestosTest, AContingencyManifestSignsItsKeyInTheQrCode) {
  Manifesto& m = mdfe_.Manifestos().Add();
  m.MDFe() = testing::MDFeRodoviario();
  // Set before Assinar, so that the key, the QR code and the signature are made for contingency.
  m.MDFe().Ide.tpEmis = foundation::teContingencia;
  m.Assinar();
  EXPECT_NO_THROW(m.Validar()) << m.ErroValidacaoCompleto;
  EXPECT_EQ(m.Alertas, "");
  const std::string chave = m.NumID();
  const std::string& qr = m.MDFe().infMDFeSupl.qrCodMDFe;
  // tpAmb=2 is the homologation set by the fixture. The signature is the last parameter, so all
  // that follows this prefix is its Base64 text.
  const std::string inicio = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + chave + "&tpAmb=2&sign=";
  ASSERT_TRUE(qr.starts_with(inicio)) << qr;
  // The signature covers the bytes of the key alone; even a line break added to this file would
  // make the check fail.
  vst_test::GravarArquivo(dir_ / "chave.txt", chave);
  vst_test::GravarArquivo(dir_ / "sign.bin", rtl::DecodeBase64(qr.substr(inicio.size())));
  // The / binds tighter than +, so both paths are complete before they are joined to the command.
  // Exit status 0 means the signature matched.
  EXPECT_EQ(vst_test::Status("openssl dgst -sha1 -verify '" + vst_test::TestCerts::Get().PubKey("ecnpj") +
                             "' -signature '" + dir_ / "sign.bin" + "' '" + dir_ / "chave.txt" + "'"),
            0);
  // The model holds a plain &, which the XML must carry escaped.
  EXPECT_NE(m.XMLAssinado().find("&amp;sign="), std::string::npos);
}

TEST_F(ManifestosTest, StatusTestsAndNames) {
  Manifesto& m = mdfe_.Manifestos().Add();
  // An item added to the list already has its model, program and version, unlike a bare TMDFe,
  // where modelo is empty and versao is 0.
  EXPECT_EQ(m.MDFe().Ide.modelo, "58");
  EXPECT_EQ(m.MDFe().Ide.verProc, "VstMDFe");
  EXPECT_EQ(m.MDFe().infMDFe.versao, 3);
  struct Caso { int cStat; bool confirmado, processado; };
  // 100 and 150 count as confirmed and processed, 110 and 301 as processed only, 303 and 101 as
  // neither.
  for (const Caso& k : {Caso{100, true, true}, Caso{150, true, true}, Caso{110, false, true},
                        Caso{301, false, true}, Caso{303, false, false}, Caso{101, false, false}}) {
    m.MDFe().procMDFe.cStat = k.cStat;
    EXPECT_EQ(m.Confirmado(), k.confirmado) << k.cStat;
    EXPECT_EQ(m.Processado(), k.processado) << k.cStat;
  }
  // Must run before the model is filled: with no Id there is no key to name the file after.
  EXPECT_EQ(vst_test::Msg([&] { m.CalcularNomeArquivo(); }), "ID Inválido. Impossível Salvar XML");
  m.MDFe() = testing::MDFeRodoviario();
  m.GerarXML();
  // A name that brings its own path wins over the folder in the second argument.
  EXPECT_EQ(m.CalcularNomeArquivoCompleto(dir_ / "x/y.xml", dir_ / "ignorada"), dir_ / "x/y.xml");
  EXPECT_EQ(vst_test::Msg([&] { m.Imprimir(); }), "Componente DAMDFE não associado.");
  EXPECT_EQ(TVstMDFe::SchemaModalDoXML(m.XMLOriginal()), schmdfeModalRodoviario);
  // The version 3 becomes "3.00" in the name, which is joined straight to PathSchemas, so that
  // path must end in a separator.
  EXPECT_EQ(mdfe_.ArquivoSchemaModal(m.XMLOriginal(), 3),
            mdfe_.Configuracoes().Arquivos().PathSchemas() + "mdfeModalRodoviario_v3.00.xsd");
  EXPECT_EQ(mdfe_.ArquivoSchemaEvento(schevEncMDFe, 0), "");
}

}  // namespace
}  // namespace mdfe
