// The OpenSSL certificate back-end, checked against the openssl command on
// the certificates made by make_test_certs.sh.
#include <gtest/gtest.h>

#include <memory>

#include "dfe/backends/ssl_crypt_openssl.h"
#include "dfe/dfe_ssl.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"
#include "ssl_test_util.h"
#include "test_certs.h"

namespace {

using dfe::TDFeSSL;
using vst_test::Msg;
using vst_test::TestCerts;

// notAfter of a certificate as openssl prints it ("2034-01-01 12:00:00Z"), as a UTC date-time.
rtl::TDateTime FimValidadeUtc(const std::string& pem) {
  // The fields are cut at fixed positions: in "2034-01-01 12:00:00Z" the year starts at 0, the
  // month at 5, the day at 8 and the hour at 11. If the command prints nothing, the parsing throws
  // instead of producing a false date.
  const std::string s = vst_test::After(
      vst_test::Run("openssl x509 -noout -enddate -dateopt iso_8601 -in '" + pem + "'"),
      "notAfter=");
  return rtl::EncodeDateTime(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)),
                             std::stoi(s.substr(8, 2)), std::stoi(s.substr(11, 2)),
                             std::stoi(s.substr(14, 2)), std::stoi(s.substr(17, 2)));
}

// Nothing is read from disk here: the path and password wait for the first call that needs the
// certificate, so a test can install a clock before loading.
std::unique_ptr<TDFeSSL> NovoSSL(const std::string& pfx) {
  auto ssl = std::make_unique<TDFeSSL>();
  ssl->SetSSLCryptLib(dfe::cryOpenSSL);
  ssl->SetArquivoPFX(pfx);
  ssl->SetSenha(vst_test::kSenhaCertificados);
  return ssl;
}

// The name selects the PEM and PFX files and also becomes the suffix of the test name. cnpjTitular
// holds eleven digits when the holder is a person and fourteen for a company.
struct CasoCertificado {
  const char* nome;
  const char* nomeTitular;
  const char* cnpjTitular;
};

class CamposDoCertificado : public ::testing::TestWithParam<CasoCertificado> {};

// Expected values come from the PEM through the openssl command, actual ones from the PFX through
// the façade, so the two sides share no parsing code of the back-end.
TEST_P(CamposDoCertificado, AgreeWithTheOpensslCommandInBothPfxForms) {
  const auto& c = TestCerts::Get();
  const CasoCertificado caso = GetParam();
  const std::string pem = c.Pem(caso.nome);
  const std::string q = "'" + pem + "'";
  const std::string serie =
      vst_test::After(vst_test::Run("openssl x509 -noout -serial -in " + q), "serial=");
  // The command prints the fingerprint as colon-separated pairs; without the colons, twenty bytes
  // give the forty digits checked below.
  const std::string sha1 = rtl::StringReplace(
      vst_test::After(vst_test::Run("openssl x509 -noout -fingerprint -sha1 -in " + q), "="), ":",
      "");
  // Ends with "-in " because the quoted path is appended straight after it.
  const std::string nameopt = " -nameopt sep_comma_plus_space,utf8 -in ";
  const std::string subject =
      vst_test::After(vst_test::Run("openssl x509 -noout -subject" + nameopt + q), "subject=");
  const std::string issuer =
      vst_test::After(vst_test::Run("openssl x509 -noout -issuer" + nameopt + q), "issuer=");
  // -w0 keeps the base64 on one line, as the record holds it.
  const std::string der = vst_test::Run("openssl x509 -outform DER -in " + q + " | base64 -w0");
  // A failed command would leave empty expectations that an empty record could match, so the test
  // stops here.
  ASSERT_FALSE(serie.empty());
  ASSERT_EQ(sha1.size(), 40u);

  // São Paulo time: three hours behind UTC.
  rtl::ScopedClock relogio(std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2025, 6, 1, 10, 0, 0), -180));
  for (const std::string& pfx : {c.Pfx(caso.nome), c.PfxLegado(caso.nome)}) {
    SCOPED_TRACE(pfx);
    auto ssl = NovoSSL(pfx);
    ssl->GarantirCertificado();
    ASSERT_TRUE(ssl->CertificadoCarregado());
    const dfe::TDadosCertificado& d = ssl->DadosCertificado();
    EXPECT_EQ(d.NumeroSerie, serie);
    EXPECT_EQ(d.HashSHA1, sha1);
    EXPECT_EQ(d.TextoTitular(), subject);
    EXPECT_EQ(d.TextoEmissor(), issuer);
    EXPECT_EQ(d.NomeTitular, caso.nomeTitular);
    EXPECT_EQ(d.CNPJTitular, caso.cnpjTitular);
    EXPECT_EQ(d.NomeEmissor, "AC VESTREL TESTE");
    EXPECT_EQ(d.CertificadoDER, der);
    // This back-end leaves the type unset even for a certificate read from a file.
    EXPECT_EQ(d.TipoCertificado, dfe::tcSemTipo);
    // Three hours are 3.0/24 of a day, so 12:00 UTC becomes 09:00. Comparing the formatted text
    // checks to the second and does not demand identical floating-point values.
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", d.ValidoAte),
              rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", FimValidadeUtc(pem) - 3.0 / 24));
    EXPECT_EQ(ssl->CNPJCertificado(), caso.cnpjTitular);
    EXPECT_NE(ssl->ContextoCertificado(), nullptr);
    EXPECT_NE(ssl->ChavePrivadaCertificado(), nullptr);
    // The file's content became the PKCS#12 data.
    EXPECT_EQ(ssl->DadosPFX(), rtl::ReadFileBytes(pfx));
  }
}

// The expired certificate is among the cases on purpose: loading must give its fields like any
// other, without refusing it for its date. The last argument builds test names, which have to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Folhas, CamposDoCertificado,
    ::testing::Values(CasoCertificado{"ecnpj", "EMPRESA TESTE LTDA", "11222333000181"},
                      CasoCertificado{"ecpf", "FULANO DE TAL", "52998224725"},
                      CasoCertificado{"expirado", "EMPRESA VENCIDA LTDA", "11222333000181"},
                      // no colon in the CN: the CNPJ comes from the otherName
                      CasoCertificado{"outraraiz", "OUTRA EMPRESA SA", "11444777000161"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(TDFeOpenSSL, ValidityIsConvertedFromUtcToLocalTime) {
  const auto& c = TestCerts::Get();
  // A day has 1440 minutes: -180 turns 12:00 into 09:00, and 330 turns it into 17:30, which covers
  // an offset that is not a whole number of hours.
  for (int offset : {0, -180, 330}) {
    rtl::ScopedClock relogio(
        std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2025, 6, 1, 10, 0, 0), offset));
    // A new façade for each offset makes the conversion run under the clock just installed, not
    // reuse an earlier load.
    auto ssl = NovoSSL(c.Pfx("ecnpj"));
    // notAfter is 2034-01-01 12:00:00 UTC
    EXPECT_DOUBLE_EQ(ssl->ValidadeCertificado(),
                     rtl::EncodeDateTime(2034, 1, 1, 12, 0, 0) + offset / 1440.0)
        << offset;
  }
}

// Daylight saving ends at the certificate's notAfter (2034-01-01 12:00 UTC): the local
// hour 10:00-11:00 happens twice, first at -60 and again at -120.
class RelogioFimDoHorarioDeVerao : public rtl::Clock {
public:
  static rtl::TDateTime Mudanca() { return rtl::EncodeDateTime(2034, 1, 1, 12, 0, 0); }
  // The comparison is strict, so the instant of the change itself already has the new offset,
  // -120.
  int UtcOffsetMinutes(rtl::TDateTime utc) const override { return utc < Mudanca() ? -60 : -120; }
  // A repeated wall-clock time reads as the first of the two, as mktime does.
  int LocalOffsetMinutes(rtl::TDateTime local) const override {
    // The limit is 11:00 local, the change seen at the old offset. A local 10:30 is therefore read
    // at -60, although it also occurs at -120.
    return local < Mudanca() - 60 / 1440.0 ? -60 : -120;
  }
};

// 12:00 UTC at -120 is 10:00. Taking the offset from the ambiguous local time 10:00 would give -60
// and a validity of 11:00.
TEST(TDFeOpenSSL, ValidityInTheRepeatedHourTakesTheOffsetOfTheInstant) {
  const auto& c = TestCerts::Get();
  rtl::ScopedClock relogio(std::make_shared<RelogioFimDoHorarioDeVerao>());
  auto ssl = NovoSSL(c.Pfx("ecnpj"));
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", ssl->ValidadeCertificado()),
            "2034-01-01 10:00:00");
}

TEST(TDFeOpenSSL, SignaturesVerifyWithTheOpensslCommand) {
  const auto& c = TestCerts::Get();
  vst_test::TempDir tmp;
  const std::string dados = "<infNFe Id=\"NFe1\"><ide>dados a assinar</ide></infNFe>";
  // Written as raw bytes, so the command hashes exactly the string that is passed to CalcHash.
  rtl::WriteFileBytes(tmp / "dados.xml", dados);
  auto ssl = NovoSSL(c.Pfx("ecnpj"));

  // dgstSHA is expected to behave as SHA-1, hence the repeated option.
  struct {
    dfe::TSSLDgst dgst;
    const char* opt;
  } casos[] = {{dfe::dgstSHA1, "-sha1"}, {dfe::dgstSHA, "-sha1"}, {dfe::dgstSHA256, "-sha256"},
               {dfe::dgstSHA512, "-sha512"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.opt);
    // The last argument asks for a signature with the private key; the calls without it further
    // down give the plain digest.
    const std::string assinatura = ssl->CalcHash(dados, caso.dgst, dfe::fhBinario, true);
    // 256 bytes is the length of a signature by a 2048-bit RSA key. The check also guards the
    // access to byte 10 below.
    ASSERT_EQ(assinatura.size(), 256u);
    rtl::WriteFileBytes(tmp / "sig.bin", assinatura);
    EXPECT_EQ(vst_test::Run(std::string("openssl dgst ") + caso.opt + " -verify '" +
                            c.PubKey("ecnpj") + "' -signature '" + (tmp / "sig.bin") + "' '" +
                            (tmp / "dados.xml") + "'"),
              "Verified OK");
    EXPECT_TRUE(ssl->ValidarHash(dados, caso.dgst, assinatura, true));
    std::string alterada = assinatura;
    // Flipping a single bit has to be enough for the signature to be refused.
    alterada[10] = static_cast<char>(alterada[10] ^ 1);
    EXPECT_FALSE(ssl->ValidarHash(dados, caso.dgst, alterada, true));

    // The command prints lower-case digits after "= " while the façade gives upper case, so the
    // expected text is converted.
    const std::string digest = ssl->CalcHash(dados, caso.dgst, dfe::fhHexa);
    EXPECT_EQ(digest, rtl::UpperCase(vst_test::After(
                          vst_test::Run(std::string("openssl dgst ") + caso.opt + " '" +
                                        (tmp / "dados.xml") + "'"),
                          "= ")));
    // A digest is valid when it occurs inside the bytes given.
    const std::string bruto = ssl->CalcHash(dados, caso.dgst, dfe::fhBinario);
    EXPECT_TRUE(ssl->ValidarHash(dados, caso.dgst, "xx" + bruto + "yy"));
    // One added space changes the digest, so the old one is no longer found.
    EXPECT_FALSE(ssl->ValidarHash(dados + " ", caso.dgst, bruto));
  }
}

// Signing and validating must both refuse these digests by name. The "x" given for validation does
// not matter, since the digest is refused before any comparison result is returned.
TEST(TDFeOpenSSL, OnlyTheDigestsOfTheSignatureLayoutAreOffered) {
  auto ssl = NovoSSL(TestCerts::Get().Pfx("ecnpj"));
  for (auto d : {dfe::dgstMD2, dfe::dgstMD4, dfe::dgstMD5, dfe::dgstRMD160}) {
    EXPECT_EQ(Msg([&] { ssl->CalcHash("abc", d, dfe::fhHexa, true); }),
              "Digest " + std::string(dfe::GetEnumName(d)) + " não suportado em TDFeOpenSSL");
    EXPECT_EQ(Msg([&] { ssl->ValidarHash("abc", d, "x"); }),
              "Digest " + std::string(dfe::GetEnumName(d)) + " não suportado em TDFeOpenSSL");
  }
}

// A single façade passes through every failure and finally loads, which proves that no error
// leaves it unusable.
TEST(TDFeOpenSSL, LoadingFailuresRaiseTheirTexts) {
  const auto& c = TestCerts::Get();
  vst_test::TempDir tmp;

  TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  EXPECT_EQ(Msg([&] { ssl.GarantirCertificado(); }),
            "Certificado não informado.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\"");
  ssl.SetNumeroSerie("0A1B");
  EXPECT_EQ(Msg([&] { ssl.GarantirCertificado(); }),
            "TDFeOpenSSL não suporta carga de Certificado pelo número de série.\r\n"
            "Utilize \"ArquivoPFX\" ou \"DadosPFX\"");
  // The text is now about the missing file, although a serial number was set just before.
  ssl.SetArquivoPFX(tmp / "nada.pfx");
  EXPECT_EQ(Msg([&] { ssl.GarantirCertificado(); }),
            "Arquivo: " + (tmp / "nada.pfx") + " não encontrado, e DadosPFX não informado");

  // Both PFX forms must lead to the same text for a wrong password.
  for (const std::string& pfx : {c.Pfx("ecnpj"), c.PfxLegado("ecnpj")}) {
    ssl.SetArquivoPFX(pfx);
    ssl.SetSenha("senha errada");
    EXPECT_EQ(Msg([&] { ssl.GarantirCertificado(); }),
              "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
    EXPECT_FALSE(ssl.CertificadoCarregado());
  }

  // Damaged data is told apart from a wrong password.
  std::string dados = rtl::ReadFileBytes(c.Pfx("ecnpj"));
  // The path has to be emptied first, because a readable file would be used instead of the data
  // under test.
  ssl.SetArquivoPFX("");
  ssl.SetSenha(vst_test::kSenhaCertificados);
  // Half of the file is cut off while the password is right, so blaming the password would be
  // misleading.
  ssl.SetDadosPFX(dados.substr(0, dados.size() / 2));
  EXPECT_EQ(Msg([&] { ssl.GarantirCertificado(); }),
            "Erro ao ler informações do Certificado.\r\nDadosPFX informado não são válidos");
  ssl.SetDadosPFX("isto não é um PKCS#12");
  EXPECT_EQ(Msg([&] { ssl.GarantirCertificado(); }),
            "Erro ao ler informações do Certificado.\r\nDadosPFX informado não são válidos");

  // The data itself loads; a readable file wins over data set earlier.
  ssl.SetDadosPFX(dados);
  ssl.GarantirCertificado();
  EXPECT_EQ(ssl.DadosCertificado().CNPJTitular, vst_test::kCNPJCertificado);
  ssl.SetArquivoPFX(c.Pfx("ecpf"));
  // The data is set after the path here, and the e-CPF of the file is still the one loaded: the
  // order of the two calls does not decide.
  ssl.SetDadosPFX(dados);
  ssl.GarantirCertificado();
  EXPECT_EQ(ssl.DadosCertificado().CNPJTitular, vst_test::kCPFCertificado);
}

// One façade signs with its key; a second one gets just the public certificate and has to verify
// that signature.
TEST(TDFeOpenSSL, PublicCertificateLoadsWithoutKeyAndVerifiesSignatures) {
  const auto& c = TestCerts::Get();
  auto assinante = NovoSSL(c.Pfx("ecnpj"));
  const std::string assinatura = assinante->CalcHash("conteudo", dfe::dgstSHA1, dfe::fhBinario, true);
  const std::string der = assinante->DadosCertificado().CertificadoDER;

  TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  // Empty input and valid base64 that holds no certificate are answered with false, not with an
  // exception, and the same façade must still accept a good certificate afterwards.
  EXPECT_FALSE(ssl.CarregarCertificadoPublico(""));
  EXPECT_FALSE(ssl.CarregarCertificadoPublico(rtl::EncodeBase64("lixo")));
  ASSERT_TRUE(ssl.CarregarCertificadoPublico(der));
  // A public certificate fills the record but does not count as loaded, so CertificadoCarregado
  // cannot be used to tell whether the record has data.
  EXPECT_FALSE(ssl.CertificadoCarregado());
  EXPECT_EQ(ssl.DadosCertificado().CNPJTitular, vst_test::kCNPJCertificado);
  EXPECT_TRUE(ssl.ValidarHash("conteudo", dfe::dgstSHA1, assinatura, true));
  EXPECT_FALSE(ssl.ValidarHash("alterado", dfe::dgstSHA1, assinatura, true));
}

}  // namespace
