// The CAPICOM certificate back-end: loading over the CryptoAPI layer, the
// CAPICOM store by location, the CNPJ of the extensions and the selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dfe/backends/ssl_crypt_capicom.h"
#include "dfe/dfe_ssl.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "ssl_test_util.h"
#include "test_certs.h"

namespace {

using dfe::TDFeCapicom;
using dfe::TDFeSSL;
using vst_test::Msg;
using vst_test::StoreTemporario;
using vst_test::TestCerts;

// Upper-case hex with no separators is the form the loaded records give back; twenty digits stand
// for ten serial bytes. The store test asks for the same serial in spaced lower case.
constexpr const char* kSerieECNPJ = "0A1B2C3D4E5F60718293";

// Sets library and password but no certificate source, so each test picks file, serial or data
// itself. Loading waits for GarantirCertificado or a getter such as CNPJCertificado.
std::unique_ptr<TDFeSSL> NovoSSL(dfe::TSSLCryptLib tipo = dfe::cryCapicom) {
  auto ssl = std::make_unique<TDFeSSL>();
  ssl->SetSSLCryptLib(tipo);
  ssl->SetSenha(vst_test::kSenhaCertificados);
  return ssl;
}

// The cast is to a reference, so a façade holding another back-end throws std::bad_cast instead of
// yielding a null pointer.
TDFeCapicom& Capicom(TDFeSSL& ssl) { return dynamic_cast<TDFeCapicom&>(ssl.SSLCryptClass()); }

// EXPECT rather than ASSERT lets one run show every field that differs. ValidoAte is a
// floating-point date-time, hence the comparison with a small tolerance.
void EsperarMesmosDados(const dfe::TDadosCertificado& a, const dfe::TDadosCertificado& b) {
  EXPECT_EQ(a.NumeroSerie, b.NumeroSerie);
  EXPECT_EQ(a.HashSHA1, b.HashSHA1);
  EXPECT_EQ(a.TextoTitular(), b.TextoTitular());
  EXPECT_EQ(a.NomeTitular, b.NomeTitular);
  EXPECT_EQ(a.CNPJTitular, b.CNPJTitular);
  EXPECT_DOUBLE_EQ(a.ValidoAte, b.ValidoAte);
  EXPECT_EQ(a.TextoEmissor(), b.TextoEmissor());
  EXPECT_EQ(a.NomeEmissor, b.NomeEmissor);
  EXPECT_EQ(a.TipoCertificado, b.TipoCertificado);
  EXPECT_EQ(a.CertificadoDER, b.CertificadoDER);
}

// Loads the same file through two façades, CAPICOM and cryWinCrypt, and takes the second as the
// reference for records and digests.
TEST(TDFeCapicom, PfxFileLoadsLikeTheCryptoApiBackEndAndIsHeldInTheMemoryStore) {
  const auto& c = TestCerts::Get();
  for (const std::string& pfx : {c.Pfx("ecnpj"), c.PfxLegado("ecnpj")}) {
    SCOPED_TRACE(pfx);
    auto ssl = NovoSSL();
    // Must hold before going on, since Capicom() below casts to this class.
    ASSERT_STREQ(ssl->SSLCryptClass().ClassName(), "TDFeCapicom");
    ssl->SetArquivoPFX(pfx);
    ssl->GarantirCertificado();
    auto ref = NovoSSL(dfe::cryWinCrypt);
    ref->SetArquivoPFX(pfx);
    ref->GarantirCertificado();

    EXPECT_TRUE(ssl->CertificadoCarregado());
    EsperarMesmosDados(ssl->DadosCertificado(), ref->DadosCertificado());
    EXPECT_EQ(ssl->DadosCertificado().CNPJTitular, vst_test::kCNPJCertificado);
    EXPECT_EQ(ssl->DadosCertificado().TipoCertificado, dfe::tcArquivo);

    // The reference is read again after DescarregarCertificado, so unloading has to empty the
    // back-end object without replacing it.
    const TDFeCapicom& capicom = Capicom(*ssl);
    ASSERT_NE(capicom.CertificadoCapicom(), nullptr);
    EXPECT_EQ(capicom.CertificadoCapicom()->SerialNumber(), kSerieECNPJ);
    ASSERT_NE(capicom.StoreCapicom(), nullptr);
    EXPECT_EQ(capicom.StoreCapicom()->Nome(), "VstStore");
    // Item counts from one: with a Count of 1, Item(1) is the sole entry. The pointer comparison
    // asks for the very object held as the certificate, not an equal copy.
    ASSERT_EQ(capicom.StoreCapicom()->Count(), 1);
    EXPECT_EQ(capicom.StoreCapicom()->Item(1).get(), capicom.CertificadoCapicom());

    // Digests and signatures are those of the CryptoAPI layer.
    EXPECT_EQ(ssl->CalcHash("abc", dfe::dgstSHA256, dfe::fhBase64, true),
              ref->CalcHash("abc", dfe::dgstSHA256, dfe::fhBase64, true));
    // The refusal names TDFeCapicom even though digests come from the layer below.
    EXPECT_EQ(Msg([&] { ssl->CalcHash("abc", dfe::dgstRMD160, dfe::fhHexa); }),
              "Digest dgstRMD160 não suportado em TDFeCapicom");
    EXPECT_EQ(ssl->SSLCryptClass().DadosPFXCertificado(), rtl::ReadFileBytes(pfx));

    // Unloading has to clear the flag, both CAPICOM objects and the record together; a leftover
    // serial would describe a certificate that is gone.
    ssl->DescarregarCertificado();
    EXPECT_FALSE(ssl->CertificadoCarregado());
    EXPECT_EQ(capicom.CertificadoCapicom(), nullptr);
    EXPECT_EQ(capicom.StoreCapicom(), nullptr);
    EXPECT_EQ(ssl->DadosCertificado().NumeroSerie, "");
  }
}

TEST(TDFeCapicom, SerialNumberIsLookedUpInTheCapicomStoreOfTheLocation) {
  const auto& c = TestCerts::Get();
  StoreTemporario store;
  // The two certificates sit in different locations, so a lookup that ignored StoreLocation could
  // not pass both halves of the test. No location is set for the first one, which shows that the
  // default reaches CurrentUser.
  store.Adicionar("CurrentUser", "My", c.Pfx("ecnpj"));
  store.Adicionar("LocalMachine", "My", c.PfxLegado("outraraiz"));

  auto ssl = NovoSSL();
  // Spaces and lower case must not matter: this has to find the certificate whose serial is
  // kSerieECNPJ. The getter on the next line triggers the load by itself.
  ssl->SetNumeroSerie("0a 1b 2c 3d 4e 5f 60 71 82 93");
  EXPECT_EQ(ssl->CNPJCertificado(), vst_test::kCNPJCertificado);
  EXPECT_TRUE(ssl->CertificadoCarregado());
  auto ref = NovoSSL(dfe::cryWinCrypt);
  ref->SetNumeroSerie(kSerieECNPJ);
  ref->GarantirCertificado();
  EsperarMesmosDados(ssl->DadosCertificado(), ref->DadosCertificado());

  // The façade already holds the e-CNPJ here, so the new CNPJ also proves that changing location
  // and serial drops the earlier certificate.
  ssl->StoreLocation = dfe::slLocalMachine;
  ssl->SetNumeroSerie("4A5B6C7D");
  EXPECT_EQ(ssl->CNPJCertificado(), vst_test::kCNPJOutraRaiz);

  // The CryptoAPI layer reads these locations as the current user's store,
  // where the certificate is; CAPICOM does not see it there.
  ssl->SetNumeroSerie(kSerieECNPJ);
  for (dfe::TSSLStoreLocation local : {dfe::slSmartCard, dfe::slMemory}) {
    SCOPED_TRACE(local);
    ssl->StoreLocation = local;
    EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }), "Certificado Digital não encontrado!");
    EXPECT_FALSE(ssl->CertificadoCarregado());
    EXPECT_EQ(Capicom(*ssl).CertificadoCapicom(), nullptr);
    // The façade held a certificate before this loop, so an empty serial also rules out a record
    // left from that load.
    EXPECT_EQ(ssl->DadosCertificado().NumeroSerie, "") << "a failed load keeps no record";
  }
  // Here opening the store itself fails, with a text of its own that carries the number of the
  // location, 3.
  ssl->StoreLocation = dfe::slActiveDirectory;
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }),
            "TDFeCapicom. Erro ao abrir StoreName: My Location: 3");
  EXPECT_FALSE(ssl->CertificadoCarregado());

  ssl->StoreLocation = dfe::slCurrentUser;
  // The store opens and holds a certificate, but none with this serial; this third text quotes the
  // serial asked for.
  ssl->SetNumeroSerie("DEADBEEF");
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }), "Certificado \"DEADBEEF\" não encontrado!");
}

// One façade goes through all the failures in turn, so each step also shows that the previous
// error does not stick.
TEST(TDFeCapicom, LoadingFailuresRaiseTheirTexts) {
  const auto& c = TestCerts::Get();
  auto ssl = NovoSSL();
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }),
            "DadosPFX, ArquivoPFX ou NumeroSerie não especificados !");

  // The bytes are a valid PFX and the password is right, which leaves the kind of source as the
  // sole reason for the refusal.
  ssl->SetDadosPFX(rtl::ReadFileBytes(c.Pfx("ecnpj")));
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }),
            "TDFeCapicom não suporta carga de Certificado por DadosPFX.\r\n"
            "Utilize \"NumeroSerie\" ou \"ArquivoPFX\"");
  EXPECT_FALSE(ssl->CertificadoCarregado());
  EXPECT_EQ(ssl->DadosCertificado().CNPJTitular, "");

  ssl->SetArquivoPFX(c.Pfx("ecnpj"));
  // With a good file and a bad password the message comes from the CryptoAPI layer and reaches the
  // caller unchanged.
  ssl->SetSenha("errada");
  EXPECT_EQ(Msg([&] { ssl->GarantirCertificado(); }),
            "PFXDataToCertContextWinApi: Senha informada está errada");
  EXPECT_FALSE(ssl->CertificadoCarregado());
}

TEST(TDFeCapicom, CnpjIsReadFromTheOtherNameInTheExtensionsText) {
  const auto& c = TestCerts::Get();
  struct Caso {
    const char* certificado;
    std::string cnpj;
  } casos[] = {
      {"ecnpj", vst_test::kCNPJCertificado},
      {"outraraiz", vst_test::kCNPJOutraRaiz},
      {"ecpf", ""},  // an e-CPF carries 2.16.76.1.3.1 only
  };
  // The class is used without the façade. A certificate lacking the CNPJ identifier must give an
  // empty text, not an error and not the CPF.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.certificado);
    dfe::TCertificadoCapicom cert;
    cert.Load(c.Pfx(caso.certificado), vst_test::kSenhaCertificados);
    EXPECT_EQ(dfe::CNPJDasExtensoes(cert), caso.cnpj);
  }

  dfe::TCertificadoCapicom cert;
  cert.Load(c.Pfx("ecnpj"), vst_test::kSenhaCertificados);
  std::string nomeAlternativo;
  // If the extension is absent the text stays empty and the search below fails, printing what was
  // found.
  for (const auto& e : cert.Extensions())
    if (e.Oid == "2.5.29.17") nomeAlternativo = e.TextoMultilinha;
  // An OCTET STRING of 14 ASCII digits: tag 04, length 0e, "1122..."
  EXPECT_NE(nomeAlternativo.find("Other Name:\r\n     2.16.76.1.3.3=04 0e 31 31 32 32 32 33 33 33 "
                                 "30 30 30 31 38 31\r\n"),
            std::string::npos)
      << nomeAlternativo;

  // Loading directly reports the file and not the password, unlike the same mistake made through
  // the façade.
  EXPECT_EQ(Msg([&] { cert.Load(c.Pfx("ecnpj"), "errada"); }),
            "Falha ao carregar o Certificado Digital do arquivo: " + c.Pfx("ecnpj"));
}

TEST(TDFeCapicom, SelectionShowsTheStoreAndLoadsTheChosenCertificate) {
  const auto& c = TestCerts::Get();
  StoreTemporario store;
  store.Adicionar("CurrentUser", "My", c.Pfx("ecnpj"));
  // A second certificate makes the choice count: picking the wrong index would load the e-CNPJ.
  store.Adicionar("CurrentUser", "My", c.PfxLegado("ecpf"));

  auto ssl = NovoSSL();
  std::string titulo, texto;
  int mostrados = 0;
  // The dialog is set by a free function and the lambda refers to locals of this test, so it has
  // to be replaced before they go out of scope.
  dfe::SetDialogoSelecaoCertificado(
      [&](const std::string& t, const std::string& x, const dfe::TListaCertificados& l) {
        titulo = t;
        texto = x;
        mostrados = l.Count();
        // The CNPJTitular field carries the CPF for an e-CPF. The callback answers with a
        // zero-based index, and -1 means nothing was chosen.
        for (int i = 0; i < l.Count(); ++i)
          if (l[i].CNPJTitular == vst_test::kCPFCertificado) return i;
        return -1;
      });
  EXPECT_EQ(ssl->SSLCryptClass().SelecionarCertificado(), "8F00112233445566");
  EXPECT_EQ(titulo, "Certificado(s) Digital(is) disponível(is)");
  EXPECT_EQ(texto, "Selecione o Certificado Digital para uso no aplicativo");
  EXPECT_EQ(mostrados, 2);
  EXPECT_EQ(ssl->NumeroSerie(), "8F00112233445566");
  EXPECT_TRUE(ssl->CertificadoCarregado());
  EXPECT_EQ(ssl->DadosCertificado().CNPJTitular, vst_test::kCPFCertificado);

  // Giving up the selection returns an empty serial but leaves the earlier choice in NumeroSerie.
  dfe::SetDialogoSelecaoCertificado([](auto&, auto&, auto&) { return -1; });
  EXPECT_EQ(ssl->SSLCryptClass().SelecionarCertificado(), "");
  EXPECT_EQ(ssl->NumeroSerie(), "8F00112233445566");
  // Removes the hook so that later tests in the same process start without a dialog.
  dfe::SetDialogoSelecaoCertificado(nullptr);
}

}  // namespace
