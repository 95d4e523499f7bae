// The MDF-e writer over the fixture manifests of every modal: each written
// manifest valid against the national 3.00 schemas (libxml2 and xmllint),
// signed and verified by xmlsec1, its access key recomputed here, and read
// back into a model that writes the same bytes again.
#include <gtest/gtest.h>

#include <string>

#include "mdfe/mdfe_r.h"
#include "mdfe/mdfe_w.h"
#include "mdfe_fixtures.h"
#include "mdfe_test_util.h"
#include "rtl/text.h"
#include "ssl_xmlsign_test_util.h"

namespace mdfe {
namespace {

using vst_test::TempDir;

// Takes the fixture manifests through writing, schema validation, signing, verification and
// reading back. Escrever works on the caller's model, so the key, check digit and QR code text
// that the writer fills in are there for the checks that follow. Signing turns one text into
// another and leaves the model alone; a signature gets into a model by reading the signed text.
// The modal group is cut out and validated against its own schema, and the whole manifest is
// validated once signed.
const std::string kSchemas = VST_SCHEMAS_DIR;
// Must stay below kSchemas: these strings are built at start-up in the order of their declaration.
const std::string kSchemaMDFe = kSchemas + "/mdfe_v3.00.xsd";

std::string SchemaDoModal(TModalMDFe modal) {
  switch (modal) {
    case moRodoviario: return kSchemas + "/mdfeModalRodoviario_v3.00.xsd";
    case moAereo: return kSchemas + "/mdfeModalAereo_v3.00.xsd";
    case moAquaviario: return kSchemas + "/mdfeModalAquaviario_v3.00.xsd";
    case moFerroviario: return kSchemas + "/mdfeModalFerroviario_v3.00.xsd";
  }
  // With no default in the switch, a compiler can warn about a modal that has no schema here. A
  // value outside the enumeration gives an empty path.
  return {};
}

// The modal group alone, as its own schema takes it.
std::string GrupoDoModal(const std::string& xml) {
  // Start of the content: the character after the bracket that closes the infModal start tag,
  // whatever attributes it has. The text must contain the group, as a failed search is not
  // checked.
  const size_t abre = xml.find('>', xml.find("<infModal")) + 1;
  const size_t fecha = xml.find("</infModal>");
  std::string grupo = xml.substr(abre, fecha - abre);
  const size_t fimNome = grupo.find('>');
  // Inside the manifest the group inherits the default namespace from the root. Cut out, it would
  // lose it and match no declaration in the schema, so it is declared in the group's own start
  // tag.
  grupo.insert(fimNome, std::string(" xmlns=\"") + NAME_SPACE_MDFE + "\"");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + grupo;
}

// The check digit of the first 43 digits, computed here: modulo 11 with
// weights 2 to 9 from the right, 0 for a remainder of 0 or 1.
int DigitoVerificador(const std::string& chave) {
  int soma = 0;
  int peso = 2;
  for (int i = 42; i >= 0; --i) {
    soma += (chave[static_cast<size_t>(i)] - '0') * peso;
    // The weight starts again after eight digits: index 42 has 2, index 35 has 9 and index 34 has
    // 2 once more.
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  // Remainders 2 to 10 give 9 down to 1. For 0 and 1 the subtraction would give 11 and 10, which
  // are not single digits, hence the 0.
  return resto < 2 ? 0 : 11 - resto;
}

// The result of GerarXML is dropped here, and so are the alerts unless a string is passed for
// them, so a test that cares about alerts has to ask for them.
std::string Escrever(TMDFe& m, std::string* alertas = nullptr) {
  TMDFeW w(m);
  w.GerarXML();
  if (alertas) *alertas = w.Gerador().ListaDeAlertas.Text();
  return w.Gerador().ArquivoFormatoXML;
}

class EscritaMDFe : public ::testing::Test {
protected:
  testing::FusoDosEstados fuso;
  TempDir dir;
};

TEST_F(EscritaMDFe, EveryFixtureIsValidSignedAndVerified) {
  auto ssl = vst_test::NovoAssinador();
  std::string arquivos;
  int n = 0;
  for (const auto& f : testing::Fixturas()) {
    SCOPED_TRACE(f.nome);
    TMDFe m = f.Criar();
    std::string alertas;
    const std::string xml = Escrever(m, &alertas);
    EXPECT_EQ(alertas, "");
    EXPECT_EQ(xml.find("<Signature"), std::string::npos);  // written unsigned
    std::string msg;
    EXPECT_TRUE(ssl->Validar(GrupoDoModal(xml), SchemaDoModal(m.Ide.modal), msg)) << msg;
    // The same group goes through a second validator, xmllint, besides the library call above.
    EXPECT_TRUE(vst_test::XmllintValida(dir, GrupoDoModal(xml), SchemaDoModal(m.Ide.modal)));

    const std::string assinado = ssl->Assinar(xml, "MDFe", "infMDFe");
    EXPECT_TRUE(ssl->Validar(assinado, kSchemaMDFe, msg)) << msg;
    EXPECT_TRUE(vst_test::XmlsecVerifica(dir, assinado, vst_test::kNsMDFe, "infMDFe"));
    const std::string arquivo = dir / ("mdfe" + std::to_string(n++) + ".xml");
    vst_test::GravarArquivo(arquivo, assinado);
    // The paths are gathered, each in quotes, for a single xmllint run over all the signed files
    // after the loop.
    arquivos += " '" + arquivo + "'";

    // The key, from the manifest's own data.
    const std::string chave = m.infMDFe.Id.substr(4);
    // Stops the test on a short key, because the pieces below are taken by position up to index
    // 43.
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(m.infMDFe.Id, "MDFe" + chave);
    // The pieces follow one another: state 2 digits, year and month 4, CNPJ 14, model 2, series 3,
    // number 9, emission type 1, numeric code 8 and check digit 1, which makes 44.
    EXPECT_EQ(chave.substr(0, 2), "35");
    EXPECT_EQ(chave.substr(2, 4), "2503");
    EXPECT_EQ(chave.substr(6, 14), testing::kCNPJEmitente);
    EXPECT_EQ(chave.substr(20, 2), "58");
    EXPECT_EQ(chave.substr(22, 3), "001");
    // Seven zeros and the number make nine digits only when the number has two, so the fixtures
    // must keep to two-digit numbers.
    EXPECT_EQ(chave.substr(25, 9), "0000000" + std::to_string(m.Ide.nMDF));
    EXPECT_EQ(chave.substr(34, 1), "1");
    EXPECT_EQ(chave.substr(35, 8), "87654321");
    EXPECT_EQ(chave[43] - '0', DigitoVerificador(chave));
    EXPECT_EQ(m.Ide.cDV, DigitoVerificador(chave));
    EXPECT_NE(xml.find("<cDV>" + std::to_string(m.Ide.cDV) + "</cDV>"), std::string::npos);
  }
  EXPECT_EQ(vst_test::Status("xmllint --noout --nonet --schema '" + kSchemaMDFe + "'" + arquivos), 0);
}

// The QR code text of the layout 3.00a, outside the signed part: the portal with the manifest's
// key and environment; in contingency the issuer's signature of the key as well.
TEST_F(EscritaMDFe, TheQrCodeCarriesTheKeyTheEnvironmentAndInContingencyTheSignature) {
  TMDFe m = testing::Fixturas().front().Criar();
  m.Ide.tpAmb = foundation::taHomologacao;
  const std::string xml = Escrever(m);
  const std::string chave = m.infMDFe.Id.substr(4);
  const std::string qr = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + chave + "&tpAmb=2";
  EXPECT_EQ(m.infMDFeSupl.qrCodMDFe, qr);
  // In the XML the ampersand of the address is escaped, while the model holds it plain. The
  // surrounding tags in the piece also fix the group's place, right after infMDFe.
  EXPECT_NE(xml.find("</infMDFe><infMDFeSupl><qrCodMDFe>" + rtl::StringReplace(qr, "&", "&amp;") +
                     "</qrCodMDFe></infMDFeSupl></MDFe>"),
            std::string::npos)
      << xml;
  auto ssl = vst_test::NovoAssinador();
  const std::string assinado = ssl->Assinar(xml, "MDFe", "infMDFe");
  std::string msg;
  EXPECT_TRUE(ssl->Validar(assinado, kSchemaMDFe, msg)) << msg;
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, assinado, vst_test::kNsMDFe, "infMDFe"));
  TMDFe lido;
  TMDFeR r(lido);
  r.Leitor().Arquivo = assinado;
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(lido.infMDFeSupl.qrCodMDFe, qr);

  // Renumbered, the manifest gets the text of its new key.
  m.Ide.nMDF += 1;
  // The key is computed again from the fields at each write, replacing the Id and the QR code text
  // left by the first one.
  Escrever(m);
  EXPECT_EQ(m.infMDFeSupl.qrCodMDFe, "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" +
                                         m.infMDFe.Id.substr(4) + "&tpAmb=2");

  TMDFe k = testing::Fixturas().front().Criar();
  k.Ide.tpEmis = foundation::teContingencia;
  std::string alertas;
  // With no signing function set, contingency does not raise: the writing ends with an alert.
  Escrever(k, &alertas);
  EXPECT_NE(alertas.find("Assinatura do QR Code em contingência não informada"), std::string::npos) << alertas;
  // Cleared so that the text compared below can only come from the second write.
  k.infMDFeSupl.qrCodMDFe.clear();
  TMDFeW w(k);
  w.Opcoes().AssinarQRCode = [](const std::string& c) { return "QUJD+/=" + c.substr(0, 2); };
  EXPECT_TRUE(w.GerarXML()) << w.Gerador().ListaDeAlertas.Text();
  // The plus, slash and equals signs of the signature go into the address as they are, without
  // percent-encoding.
  EXPECT_EQ(k.infMDFeSupl.qrCodMDFe, "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" +
                                         k.infMDFe.Id.substr(4) + "&tpAmb=" +
                                         foundation::TipoAmbienteToStr(k.Ide.tpAmb) + "&sign=QUJD+/=35");
  EXPECT_TRUE(ssl->Validar(ssl->Assinar(w.Gerador().ArquivoFormatoXML, "MDFe", "infMDFe"), kSchemaMDFe, msg)) << msg;
}

TEST_F(EscritaMDFe, WriteReadWriteGivesTheSameBytes) {
  auto ssl = vst_test::NovoAssinador();
  for (const auto& f : testing::Fixturas()) {
    SCOPED_TRACE(f.nome);
    TMDFe m = f.Criar();
    const std::string primeiro = Escrever(m);
    TMDFe lido;
    TMDFeR r(lido);
    r.Leitor().Arquivo = primeiro;
    ASSERT_TRUE(r.LerXML());
    // Comparing bytes finds a field lost or changed in reading without naming each one, provided
    // the writer emits it.
    EXPECT_EQ(Escrever(lido), primeiro);

    // A signed and processed manifest reads back with its signature and protocol.
    TMDFe assinado;
    TMDFeR ra(assinado);
    ra.Leitor().Arquivo = ssl->Assinar(primeiro, "MDFe", "infMDFe");
    ASSERT_TRUE(ra.LerXML());
    EXPECT_FALSE(assinado.signature.SignatureValue.empty());
    // The protocol is filled in by hand, with the key without its prefix, so that the next write
    // makes the processed envelope.
    assinado.procMDFe.nProt = "935250000000045";
    assinado.procMDFe.chMDFe = assinado.infMDFe.Id.substr(4);
    assinado.procMDFe.tpAmb = foundation::taHomologacao;
    assinado.procMDFe.verAplic = "SVRS";
    assinado.procMDFe.dhRecbto = rtl::EncodeDateTime(2025, 3, 10, 8, 31, 0);
    assinado.procMDFe.cStat = 100;
    assinado.procMDFe.xMotivo = "Autorizado o uso do MDF-e";
    const std::string proc = Escrever(assinado);
    std::string msg;
    // The writer's text has no XML declaration, so one is put in front for the validator.
    EXPECT_TRUE(ssl->Validar("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + proc,
                             kSchemas + "/procMDFe_v3.00.xsd", msg))
        << msg;
    // The signature was made over the first text but is written here from the model. It verifies
    // only if the writer reproduces the signed group exactly as it was when signed.
    EXPECT_TRUE(vst_test::XmlsecVerifica(dir, proc, vst_test::kNsMDFe, "infMDFe"));
    TMDFe deNovo;
    TMDFeR rp(deNovo);
    rp.Leitor().Arquivo = proc;
    ASSERT_TRUE(rp.LerXML());
    EXPECT_EQ(deNovo.procMDFe.nProt, "935250000000045");
    EXPECT_EQ(Escrever(deNovo), proc);
  }
}

}  // namespace
}  // namespace mdfe
