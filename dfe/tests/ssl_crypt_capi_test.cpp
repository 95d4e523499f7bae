// The certificate-store back-end (the CryptoAPI layer over OpenSSL).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "dfe/backends/ssl_crypt_capi.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_backends.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "ssl_test_util.h"
#include "test_certs.h"

namespace {

using dfe::TDFeSSL;
using foundation::EVstDFeException;
using vst_test::Msg;
using vst_test::StoreTemporario;
using vst_test::TestCerts;

// The password is set at once but no certificate is named, so nothing is loaded yet. A test
// chooses the source, and the load happens in GarantirCertificado or at the first use that needs
// the certificate.
std::unique_ptr<TDFeSSL> NovoSSL() {
  auto ssl = std::make_unique<TDFeSSL>();
  ssl->SetSSLCryptLib(dfe::cryWinCrypt);
  ssl->SetSenha(vst_test::kSenhaCertificados);
  return ssl;
}

TEST(TDFeWinCrypt, LoadsPfxFilesAndDataLikeTheOpenSSLBackEnd) {
  const auto& c = TestCerts::Get();
  // Both the current and the legacy form of the PKCS#12 file are tried, and each must give the
  // same data as the reference.
  for (const std::string& pfx : {c.Pfx("ecnpj"), c.PfxLegado("ecnpj")}) {
    SCOPED_TRACE(pfx);
    auto ssl = NovoSSL();
    EXPECT_STREQ(ssl->SSLCryptClass().ClassName(), "TDFeWinCrypt");
    ssl->SetArquivoPFX(pfx);
    ssl->GarantirCertificado();
    // The reference loads the same file through the OpenSSL back-end, so the fields can be
    // compared with it instead of with values written here.
    auto ref = std::make_unique<TDFeSSL>();
    ref->SetSSLCryptLib(dfe::cryOpenSSL);
    ref->SetArquivoPFX(pfx);
    ref->SetSenha(vst_test::kSenhaCertificados);
    ref->GarantirCertificado();

    const dfe::TDadosCertificado& a = ssl->DadosCertificado();
    const dfe::TDadosCertificado& b = ref->DadosCertificado();
    EXPECT_EQ(a.TipoCertificado, dfe::tcArquivo);
    EXPECT_EQ(a.NumeroSerie, b.NumeroSerie);
    EXPECT_EQ(a.HashSHA1, b.HashSHA1);
    EXPECT_EQ(a.TextoTitular(), b.TextoTitular());
    EXPECT_EQ(a.CNPJTitular, vst_test::kCNPJCertificado);
    EXPECT_DOUBLE_EQ(a.ValidoAte, b.ValidoAte);
    EXPECT_EQ(a.CertificadoDER, b.CertificadoDER);
    EXPECT_EQ(ssl->DadosPFX(), rtl::ReadFileBytes(pfx));
    // When the certificate came from PKCS#12 data, that same data is handed back byte for byte;
    // the store test below shows the export made when there is none.
    EXPECT_EQ(ssl->SSLCryptClass().DadosPFXCertificado(), ssl->DadosPFX());

    // RSA PKCS#1 v1.5 signatures are deterministic: both back-ends agree.
    const std::string dados = "<infNFe Id=\"NFe1\"/>";
    for (auto d : {dfe::dgstSHA1, dfe::dgstSHA, dfe::dgstSHA256, dfe::dgstSHA512}) {
      // The last argument asks for a signature with the private key; without it CalcHash gives the
      // plain digest.
      const std::string s = ssl->CalcHash(dados, d, dfe::fhBase64, true);
      EXPECT_EQ(s, ref->CalcHash(dados, d, dfe::fhBase64, true));
      EXPECT_TRUE(ssl->ValidarHash(dados, d, rtl::DecodeBase64(s), true));
      // The digest is still accepted with a character on each side of it.
      EXPECT_TRUE(ssl->ValidarHash(dados, d, ">" + ssl->CalcHash(dados, d, dfe::fhBinario) + "<"));
    }
    // dgstSHA is another name for SHA-1 here, so both must give the same text.
    EXPECT_EQ(ssl->CalcHash(dados, dfe::dgstSHA, dfe::fhHexa),
              ssl->CalcHash(dados, dfe::dgstSHA1, dfe::fhHexa));
    // RIPEMD-160 is refused even for a plain digest, while MD5 is tried below with a signature
    // only.
    EXPECT_EQ(Msg([&] { ssl->CalcHash(dados, dfe::dgstRMD160, dfe::fhHexa); }),
              "Digest dgstRMD160 não suportado em TDFeWinCrypt");
    EXPECT_EQ(Msg([&] { ssl->CalcHash(dados, dfe::dgstMD5, dfe::fhHexa, true); }),
              "Digest dgstMD5 não suportado em TDFeWinCrypt");
  }
}

TEST(TDFeWinCrypt, LoadingFailuresRaiseTheirTexts) {
  const auto& c = TestCerts::Get();
  vst_test::TempDir tmp;
  auto ssl = NovoSSL();
  // One object goes through all the failures in turn, so each step has to replace the source left
  // by the step before.
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }),
            "DadosPFX, ArquivoPFX ou NumeroSerie não especificados !");
  ssl->SetArquivoPFX(tmp / "nada.pfx");
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }),
            "Arquivo: " + (tmp / "nada.pfx") + " não encontrado");

  ssl->SetArquivoPFX(c.PfxLegado("ecnpj"));
  ssl->SetSenha("errada");
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }),
            "PFXDataToCertContextWinApi: Senha informada está errada");
  // After a failed load no certificate counts as loaded, so the next call tries again and does not
  // go on with half-read data.
  EXPECT_FALSE(ssl->CertificadoCarregado());

  // The file name is emptied so that the data set next is the only source left.
  ssl->SetArquivoPFX("");
  ssl->SetDadosPFX("não é PKCS#12");
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }),
            "PFXDataToCertContextWinApi: DadosPFX informado não são válidos");

  // A signature without a certificate reports the loading error with its code.
  EXPECT_EQ(Msg([&] { ssl->CalcHash("x", dfe::dgstSHA1, dfe::fhHexa, true); }),
            "PFXDataToCertContextWinApi: DadosPFX informado não são válidos , erro: $00000000");
}

TEST(TDFeWinCrypt, StoreIsSearchedBySerialNumberListedAndSelected) {
  const auto& c = TestCerts::Get();
  StoreTemporario store;
  // Two certificates go to the current user and one to the machine, so a search in the wrong
  // location finds nothing.
  store.Adicionar("CurrentUser", "My", c.Pfx("ecnpj"));
  store.Adicionar("CurrentUser", "My", c.PfxLegado("ecpf"));
  store.Adicionar("LocalMachine", "My", c.Pfx("outraraiz"));

  auto ssl = NovoSSL();
  // Written in lower case with blanks: the setting normalises it.
  ssl->SetNumeroSerie("0a 1b 2c 3d 4e 5f 60 71 82 93");
  EXPECT_EQ(ssl->NumeroSerie(), "0A1B2C3D4E5F60718293");
  // Nobody called GarantirCertificado: reading the CNPJ loads the certificate, here by searching
  // the store for the serial number.
  EXPECT_EQ(ssl->CNPJCertificado(), vst_test::kCNPJCertificado);
  EXPECT_TRUE(ssl->CertificadoCarregado());
  EXPECT_EQ(ssl->DadosCertificado().TipoCertificado, dfe::tcArquivo);
  EXPECT_NE(ssl->ChavePrivadaCertificado(), nullptr);

  // No PKCS#12 data was given: the certificate is exported with its key.
  const std::string exportado = ssl->SSLCryptClass().DadosPFXCertificado();
  auto outro = NovoSSL();
  // The export is protected with the object's password, and NovoSSL gives the second object the
  // same one, so it opens.
  outro->SetDadosPFX(exportado);
  EXPECT_EQ(outro->CNPJCertificado(), vst_test::kCNPJCertificado);

  ssl->SetNumeroSerie("DEADBEEF");
  // A new serial number puts aside the certificate loaded before, so the load searches again and
  // fails instead of returning the old one.
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }), "Certificado \"DEADBEEF\" não encontrado!");

  ssl->StoreLocation = dfe::slLocalMachine;
  ssl->SetNumeroSerie("4A5B6C7D");
  // This serial number exists only in the machine's store, so the result proves that StoreLocation
  // was followed.
  EXPECT_EQ(ssl->CNPJCertificado(), vst_test::kCNPJOutraRaiz);

  ssl->DescarregarCertificado();
  ssl->StoreName = "Outro";
  EXPECT_EQ(Msg([&] { ssl->SSLCryptClass().LerCertificadosStore(); }),
            "TDFeWinCrypt. Erro ao abrir StoreName: Outro Location: 1");
  // A store name with path parts gives the same error as an unknown store, although My itself
  // exists.
  ssl->StoreName = "../My";
  EXPECT_EQ(Msg([&] { ssl->SSLCryptClass().LerCertificadosStore(); }),
            "TDFeWinCrypt. Erro ao abrir StoreName: ../My Location: 1");

  ssl->StoreName = "My";
  ssl->StoreLocation = dfe::slCurrentUser;
  ssl->SSLCryptClass().LerCertificadosStore();
  const auto& lista = ssl->SSLCryptClass().ListaCertificados();
  ASSERT_EQ(lista.Count(), 2);
  std::vector<std::string> series{lista[0].NumeroSerie, lista[1].NumeroSerie};
  // Sorted first, because the order in which the store lists its certificates is not part of the
  // rule tested.
  std::sort(series.begin(), series.end());
  EXPECT_EQ(series, (std::vector<std::string>{"0A1B2C3D4E5F60718293", "8F00112233445566"}));
  // A listing does not settle the type of a certificate; in the checks above and below it is set
  // once the certificate is loaded.
  EXPECT_EQ(lista[0].TipoCertificado, dfe::tcSemTipo);

  // The selection dialog is the application's.
  std::string titulo;
  // The callback is registered for the whole process and refers to the local titulo, so it must be
  // replaced before the test ends. It returns an index into the list, or -1 when the user chooses
  // nothing.
  dfe::SetDialogoSelecaoCertificado(
      [&](const std::string& t, const std::string&, const dfe::TListaCertificados& l) {
        titulo = t;
        for (int i = 0; i < l.Count(); ++i)
          if (l[i].CNPJTitular == vst_test::kCPFCertificado) return i;
        return -1;
      });
  EXPECT_EQ(ssl->SSLCryptClass().SelecionarCertificado(), "8F00112233445566");
  EXPECT_EQ(titulo, "Selecione um Certificado");
  // The choice is stored as the serial number, and the next reading of the certificate's data
  // loads the chosen one.
  EXPECT_EQ(ssl->NumeroSerie(), "8F00112233445566");
  EXPECT_EQ(ssl->DadosCertificado().CNPJTitular, vst_test::kCPFCertificado);
  dfe::SetDialogoSelecaoCertificado([](auto&, auto&, auto&) { return -1; });
  // Choosing nothing returns an empty text and keeps the earlier selection.
  EXPECT_EQ(ssl->SSLCryptClass().SelecionarCertificado(), "");
  EXPECT_EQ(ssl->NumeroSerie(), "8F00112233445566");
  dfe::SetDialogoSelecaoCertificado(nullptr);
}

TEST(TDFeWinCrypt, PublicCertificateLoadsWithoutTheLoadedFlag) {
  const auto& c = TestCerts::Get();
  auto ssl = NovoSSL();
  ssl->SetArquivoPFX(c.Pfx("ecnpj"));
  // The signature and the DER copy are taken now, while the private key is still loaded; the
  // public certificate then takes its place.
  const std::string assinatura = ssl->CalcHash("abc", dfe::dgstSHA256, dfe::fhBinario, true);
  const std::string der = ssl->DadosCertificado().CertificadoDER;
  // Unreadable data is reported by the return value, not by an exception.
  EXPECT_FALSE(ssl->CarregarCertificadoPublico("%%%"));
  ASSERT_TRUE(ssl->CarregarCertificadoPublico(der));
  // CertificadoCarregado stays false with a public certificate alone, yet checking a signature
  // needs no private key and works.
  EXPECT_FALSE(ssl->CertificadoCarregado());
  EXPECT_TRUE(ssl->ValidarHash("abc", dfe::dgstSHA256, assinatura, true));
  EXPECT_FALSE(ssl->ValidarHash("abd", dfe::dgstSHA256, assinatura, true));
}

// A back-end whose key is on a smart card; it records the PINs it is given.
struct PINs {
  // The PINs in the order they were given; an empty one records that the PIN was cleared.
  std::vector<std::string> definidos;
  bool pinErrado = false;
};
// The factory passes only the owner to a new back-end, so the record is reached through this
// pointer. It must point to a live PINs for as long as the test class is registered.
PINs* gPINs = nullptr;

class TCartaoDeTeste : public dfe::TDFeWinCrypt {
public:
  using TDFeWinCrypt::TDFeWinCrypt;

protected:
  bool ChaveEmHardware() override { return true; }
  void DefinirPINCertificado(const std::string& PIN, bool) override {
    // An empty PIN passes even when errors are switched on, so clearing on unload still works
    // after a failed attempt.
    if (gPINs->pinErrado && !PIN.empty())
      throw EVstDFeException("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    gPINs->definidos.push_back(PIN);
  }
};

TEST(TDFeWinCrypt, SmartCardPinIsGivenOncePerCertificateAndClearedOnUnload) {
  PINs pins;
  gPINs = &pins;
  // Registered before NovoSSL picks the back-end. The call returns the factory used so far, which
  // is put back at the end so that other tests get the real class.
  auto anterior = dfe::RegistrarSSLCrypt(
      dfe::cryWinCrypt, [](TDFeSSL* o) { return std::make_unique<TCartaoDeTeste>(o); });

  const auto& c = TestCerts::Get();
  {
    // Both objects live in an inner block, so they are destroyed while pins and gPINs are still
    // valid and their back-ends can still record a PIN.
    auto a = NovoSSL();
    auto b = NovoSSL();
    a->SetArquivoPFX(c.Pfx("ecnpj"));
    b->SetArquivoPFX(c.Pfx("ecnpj"));
    a->GarantirCertificado();
    EXPECT_EQ(a->DadosCertificado().TipoCertificado, dfe::tcCartao);
    // The serials with a PIN set are kept in one list for all objects, each followed by a comma.
    // This is how b learns that the PIN was already given.
    EXPECT_EQ(dfe::CertificadosComPINDefinido(), "0A1B2C3D4E5F60718293,");
    b->GarantirCertificado();  // same certificate: the PIN is not given again
    EXPECT_EQ(pins.definidos, (std::vector<std::string>{vst_test::kSenhaCertificados}));

    a->DescarregarCertificado();  // clears the PIN and forgets the serial
    EXPECT_EQ(pins.definidos.back(), "");
    EXPECT_EQ(dfe::CertificadosComPINDefinido(), "");
    // a has already removed the serial from the list, so the count stays at two: one PIN given and
    // one cleared.
    b->DescarregarCertificado();  // already forgotten: nothing more
    EXPECT_EQ(pins.definidos.size(), 2u);

    // A wrong PIN clears the password, so the next attempt needs a new one.
    pins.pinErrado = true;
    EXPECT_EQ(Msg([&] { a->GarantirCertificado(); }),
              "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    // With the password gone, a repeated load cannot send the same wrong PIN again.
    EXPECT_EQ(a->Senha(), "");
    EXPECT_FALSE(a->CertificadoCarregado());
  }
  dfe::RegistrarSSLCrypt(dfe::cryWinCrypt, anterior);
  gPINs = nullptr;
}

}  // namespace
