// The contingency key of the DANFE and the NFC-e QR code and consultation
// address. Expected QR texts follow the national formula of QR code version 2
// (hash: SHA-1 of the parameters, the token id and the CSC), worked out apart
// from this code; the consultation addresses are the published ones.
#include <gtest/gtest.h>

#include <string>

#include "foundation/time_zone.h"
#include "nfe/services/vst_nfe_exception.h"
#include "nfe_services_test_util.h"
#include "rtl/datetime.h"
#include "rtl/files.h"

namespace {

using foundation::taHomologacao;
using foundation::taProducao;
using nfe::testing::ComponenteNFeTeste;
using rtl::Currency;

// Goes into the hash; the expected addresses below never show it.
constexpr const char* kCSC = "0123456789ABCDEF0123456789ABCDEF";
// The QR code carries the hexadecimal of these characters as text, not of the bytes the Base64
// stands for: "2jm" becomes 326a6d.
constexpr const char* kDigest = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";

// Gives the tests a component with token id, CSC and QR code version 2 set, under a fixed time
// zone mode.
class CodigosAuxiliaresTest : public ComponenteNFeTeste {
protected:
  // The time zone setting is shared by the whole process, so its mode and text are read into the
  // fields before the mode is changed. The version 1 texts contain the emission time with its
  // offset and would otherwise depend on the previous setting.
  void SetUp() override {
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);
    // The id is stored as 000001. Version 2 writes it as 1, version 1 as cIdToken=000001.
    nfe_.Configuracoes().Geral().SetIdCSC("1");
    nfe_.Configuracoes().Geral().SetCSC(kCSC);
    nfe_.Configuracoes().Geral().VersaoQRCode = nfe::veqr200;
  }
  // Puts back both saved halves, or later tests in the same process would run under this fixture's
  // mode.
  void TearDown() override {
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
  }
  // Holds date, total, ICMS and digest fixed, so a difference between two results comes from the
  // state, the environment, the key, the recipient or the configuration.
  std::string QR(int uf, foundation::TfisTipoAmbiente amb, const std::string& chave,
                 const std::string& dest = "") {
    return nfe_.URLQRCode(uf, amb, chave, dest, rtl::EncodeDateTime(2024, 5, 10, 10, 30, 0, 0),
                          Currency::Parse("1234.56"), Currency::Parse("10"), kDigest, 4.0);
  }

  foundation::TTimeZoneModoDeteccao modo_;
  std::string texto_;
};

TEST_F(CodigosAuxiliaresTest, QRCodeVersion2FollowsTheNationalFormula) {
  // The numeric code selects the state in the call; uf just labels a failure.
  struct Caso {
    const char* uf;
    int codigo;
    foundation::TfisTipoAmbiente amb;
    const char* esperado;
  };
  const Caso casos[] = {
      {"SP", 35, taProducao, "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35240511222333000181650010000001231000012342|2|1|1|D1613FD0D531559101CFF77584328B4671F6F21D"},
      {"SP", 35, taHomologacao, "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240511222333000181650010000001231000012342|2|2|1|40720C2128D62115E4F68430AD64A3385DBD7612"},
      {"PB", 25, taProducao, "http://www.sefaz.pb.gov.br/nfce?p=25240511222333000181650010000001231000012346|2|1|1|3A100601863D016855072B621EB87A8C1BC0DDBC"},
      {"PB", 25, taHomologacao, "http://www.sefaz.pb.gov.br/nfcehom?p=25240511222333000181650010000001231000012346|2|2|1|9D515570E0D911F7DABD62E79EFBB2ECDC72B28E"},
      {"MG", 31, taProducao, "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml?p=31240511222333000181650010000001231000012343|2|1|1|91544E952C9219333F281423D896C6B584F0F944"},
      {"MG", 31, taHomologacao, "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml?p=31240511222333000181650010000001231000012343|2|2|1|8409BB01F0DB0B7982D1A0914D04E6FE7BDE5850"},
      {"RS", 43, taProducao, "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43240511222333000181650010000001231000012344|2|1|1|D573A3D64FD2AA889554E570C0F4EB26D8A5B069"},
      {"RS", 43, taHomologacao, "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43240511222333000181650010000001231000012344|2|2|1|98567ACF4A0C3B6C7B331234F3AA5CEF93B40D94"},
  };
  for (const Caso& k : casos) {
    const std::string esperado = k.esperado;
    // The key is cut out of the expected address, so it is written once per case: 3 skips "?p="
    // and 44 is the length of an access key.
    const std::string chave = esperado.substr(esperado.find("?p=") + 3, 44);
    // A recipient is passed although no expected text contains one: version 2 leaves it out. After
    // the key come version 2, the environment, the token id and the hash.
    EXPECT_EQ(QR(k.codigo, k.amb, chave, "52998224725"), esperado) << k.uf;
  }
  // Off-line contingency (form of issue 9): day, total and digest go in too;
  // the digest in lower-case hexadecimal for SP.
  EXPECT_EQ(QR(35, taHomologacao, "35240511222333000181650010000001239000012348"),
            "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240511222333000181650010000001239000012348|2|2|10|1234.56|326a6d6a376c35725377307956622f766c5741596b4b2f5942776b3d|1|B937DA69E7358F97628AC5B34A342F3D0DBC4E29");
  // PB takes the same fields with the digest in upper-case hexadecimal.
  EXPECT_EQ(QR(25, taHomologacao, "25240511222333000181650010000001239000012341"),
            "http://www.sefaz.pb.gov.br/nfcehom?p=25240511222333000181650010000001239000012341|2|2|10|1234.56|326A6D6A376C35725377307956622F766C5741596B4B2F5942776B3D|1|F6C6F0606411A451B302C33209556DC97D82F5A7");
}

// Version 1 uses named parameters instead of the bars, and writes both the emission time and the
// digest as hexadecimal of their text.
TEST_F(CodigosAuxiliaresTest, QRCodeVersion1CarriesTheRecipientDateAndTotals) {
  nfe_.Configuracoes().Geral().VersaoQRCode = nfe::veqr000;  // 4.00 raises it to version 1
  // The key comes with its "NFe" prefix and the recipient with spaces around it; neither may reach
  // the address.
  EXPECT_EQ(QR(35, taHomologacao, "NFe35240511222333000181650010000001231000012342", " 52998224725 "),
            "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?chNFe=35240511222333000181650010000001231000012342&nVersao=100&tpAmb=2&cDest=52998224725&dhEmi=323032342d30352d31305431303a33303a30302d30333a3030&vNF=1234.56&vICMS=10.00&digVal=326a6d6a376c35725377307956622f766c5741596b4b2f5942776b3d&cIdToken=000001&cHashQRCode=34E0A31EF026209A8D75EAECF475C2D6442180E3");
  // Without a recipient the cDest parameter disappears altogether instead of staying empty. PB
  // again has upper-case hexadecimal, in dhEmi as well as in digVal.
  EXPECT_EQ(QR(25, taHomologacao, "25240511222333000181650010000001231000012346"),
            "http://www.sefaz.pb.gov.br/nfcehom?chNFe=25240511222333000181650010000001231000012346&nVersao=100&tpAmb=2&dhEmi=323032342D30352D31305431303A33303A30302D30333A3030&vNF=1234.56&vICMS=10.00&digVal=326A6D6A376C35725377307956622F766C5741596B4B2F5942776B3D&cIdToken=000001&cHashQRCode=C0DD45AC3EE834A918D813EAFB916630D99CE4DC");
}

TEST_F(CodigosAuxiliaresTest, NoQRCodeWithoutTheConfiguredCSCAndItsId) {
  const std::string chave = "35240511222333000181650010000001231000012342";
  const std::string erro = "CSC e IdCSC não configurados: o QR Code da NFC-e não pode ser gerado.";
  // A fresh component is needed, since SetUp has already given the fixture's one a CSC and an id.
  nfe::TVstNFe semCSC;
  nfe::testing::ConfigurarComponente(semCSC, dir_.Path());
  // Captures by reference, so each call sees the settings made just before it.
  auto qr = [&] {
    semCSC.URLQRCode(35, taHomologacao, chave, "", rtl::EncodeDateTime(2024, 5, 10, 10, 30, 0, 0), 1, 0, kDigest, 4.0);
  };
  EXPECT_EQ(vst_test::Msg(qr), erro);
  semCSC.Configuracoes().Geral().SetCSC(kCSC);
  EXPECT_EQ(vst_test::Msg(qr), erro);  // no id
  // Text that is not a number is stored as 000000. The id is then not empty, yet it must be
  // refused like a missing one.
  semCSC.Configuracoes().Geral().SetIdCSC("abc");
  EXPECT_EQ(vst_test::Msg(qr), erro);  // id 000000
  semCSC.Configuracoes().Geral().SetIdCSC("2");
  // Once both values are set the same call succeeds, which shows that the earlier errors came from
  // them and not from the other arguments.
  EXPECT_EQ(vst_test::Msg(qr), "(nothing raised)");
}

// The published consultation addresses: "1" production, "2" homologation.
std::string ConsultaPublicada(const std::string& json, const char* ambiente, const std::string& uf) {
  // Finds the block of the environment, then the state inside it. A search that starts from npos
  // gives npos, so the results can be tested together afterwards. The block is taken to end at the
  // first closing brace, so it must hold no nested object; a state found beyond that brace belongs
  // to another block and counts as absent.
  const size_t bloco = json.find(std::string("\"") + ambiente + "\": {");
  const size_t fim = json.find('}', bloco);
  const size_t p = json.find("\"" + uf + "\": \"", bloco);
  if (bloco == std::string::npos || p == std::string::npos || p > fim) return "(absent)";
  // Skips the quote before the state and the four characters after it, up to the start of the
  // address: for SP that is 2 + 5 = 7.
  const size_t inicio = p + uf.size() + 5;
  // JSON may write a slash as \/, which is undone so that the addresses compare equal.
  return rtl::StringReplace(json.substr(inicio, json.find('"', inicio) - inicio), "\\/", "/");
}

// Compares the component's addresses with the data file for the 26 states and the Federal
// District, in both environments.
TEST_F(CodigosAuxiliaresTest, ConsultationAddressesAreThePublishedOnes) {
  const std::string json = rtl::ReadFileBytes(std::string(VST_DATA_DIR) + "/authorities/nfe-uri_consulta_nfce.json");
  for (int codigo : {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 31, 50, 51, 15, 25, 26, 22, 41, 33, 24, 43,
                     11, 14, 42, 35, 28, 17}) {
    const std::string uf = foundation::CodigoIBGEParaUF(codigo);
    // A state missing from the file yields "(absent)", so the gap fails the test instead of
    // passing as an empty address.
    EXPECT_EQ(nfe_.URLConsultaNFCe(codigo, taProducao, 4.0), ConsultaPublicada(json, "1", uf)) << uf;
    EXPECT_EQ(nfe_.URLConsultaNFCe(codigo, taHomologacao, 4.0), ConsultaPublicada(json, "2", uf)) << uf;
  }
  // The layout version limits the choice: 3.10 brings version 2 down to 0, while 4.00 raises 0 to
  // 1 and leaves 2 alone.
  EXPECT_EQ(nfe::TVstNFe::VersaoQRCodeEfetiva(nfe::veqr200, nfe::ve310), nfe::veqr000);
  EXPECT_EQ(nfe::TVstNFe::VersaoQRCodeEfetiva(nfe::veqr000, nfe::ve400), nfe::veqr100);
  EXPECT_EQ(nfe::TVstNFe::VersaoQRCodeEfetiva(nfe::veqr200, nfe::ve400), nfe::veqr200);
}

TEST_F(CodigosAuxiliaresTest, ContingencyKey) {
  nfe::TNFe n;
  n.Ide.tpNF = nfe::tnSaida;
  n.Ide.tpEmis = foundation::teSVCAN;
  n.Ide.dEmi = rtl::EncodeDateTime(2024, 5, 15, 9, 0, 0, 0);
  n.Dest.EnderDest.UF = "SP";
  n.Dest.EnderDest.cMun = 3550308;
  n.Dest.CNPJCPF = " 11222333000181 ";
  n.Emit.EnderEmit.cMun = 4106902;
  n.Total.ICMSTot.vNF = Currency::Parse("1234.56");
  n.Total.ICMSTot.vICMS = Currency::Parse("10");
  // The parts are 35 (state of the recipient's municipality), 6 (form of issue), the CNPJ without
  // its spaces, 00000000123456 (total in cents), 1 (ICMS present), 2 (no ICMS by substitution), 15
  // (day) and the check digit 9.
  EXPECT_EQ(nfe_.ChaveContingencia(n), "356112223330001810000000012345612159");

  // Abroad, normal issue, zero totals.
  nfe::TNFe ex;
  ex.Dest.EnderDest.UF = "EX";
  ex.Dest.CNPJCPF = "123";
  ex.Ide.dEmi = rtl::EncodeDateTime(2024, 5, 1, 9, 0, 0, 0);
  // State 99, form 0 for a normal issue, and zeros instead of the recipient's "123". The two flags
  // are 2 because there is no tax, and the day is 01. The weighted sum is 83, remainder 6, so the
  // check digit is 11 - 6 = 5.
  EXPECT_EQ(nfe_.ChaveContingencia(ex), "990000000000000000000000000000022015");

  // An entry takes the issuer's municipality; half a cent goes to the even cent.
  n.Ide.tpNF = nfe::tnEntrada;
  n.Ide.tpEmis = foundation::teNormal;
  n.Total.ICMSTot.vNF = Currency::Parse("0.125");
  // Compares the first 31 digits: state, form, CNPJ and total. The state is now 41 from the
  // issuer, the CNPJ is still the recipient's, and 0.125 becomes 12 cents, not 13.
  EXPECT_EQ(nfe_.ChaveContingencia(n).substr(0, 3 + 14 + 14), "4101122233300018100000000000012");

  // Starts at a value no digit can have, to show that a refused text still sets d to 0.
  int d = -1;
  EXPECT_FALSE(nfe::TVstNFe::DigitoChaveContingencia("123", d));
  EXPECT_EQ(d, 0);
  // Exactly 35 digits are accepted. With weights 2 to 9 repeated from the right the sum is 332,
  // remainder 2, so the digit is 11 - 2 = 9.
  EXPECT_TRUE(nfe::TVstNFe::DigitoChaveContingencia("35611222333000181000000001234561215", d));
  EXPECT_EQ(d, 9);
  // A key that already has its check digit is 36 long and is refused. Since d reads 9 even so, a
  // caller must go by the returned value.
  EXPECT_FALSE(nfe::TVstNFe::DigitoChaveContingencia("356112223330001810000000012345612159", d));
  EXPECT_EQ(d, 9);
  // Remainder 0 or 1 gives 0: 35 zeros sum to 0.
  EXPECT_TRUE(nfe::TVstNFe::DigitoChaveContingencia(std::string(35, '0'), d));
  EXPECT_EQ(d, 0);
}

}  // namespace
