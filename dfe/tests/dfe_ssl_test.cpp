// The certificate, signing and posting façade: settings, back-end choice,
// signing hook and declaration, digests, the CNPJ check, the process-wide
// send lock and the send-with-time-out worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_backends.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/format.h"
#include "rtl/strings.h"
#include "ssl_test_util.h"
#include "test_certs.h"

namespace {

using dfe::TDFeSSL;
using foundation::EVstDFeException;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using vst_test::Msg;
using vst_test::TestCerts;

// ---- test doubles ----

struct Intervalo {
  // Both ends come from steady_clock, so a change of the system time during a run cannot make two
  // sends seem to overlap.
  steady_clock::time_point inicio, fim;
};
// Guards gIntervalos, because the fake transports append to it from several threads at once.
std::mutex gIntervalosMutex;
// Receives one entry for a send that ran to its end, including a send that then fails with HTTP
// 500. An aborted send throws before it is recorded. SetUp empties the list, so the counts hold
// for one test.
std::vector<Intervalo> gIntervalos;

// A transport whose URL says what it does: ".../espera/<ms>" answers after
// that time (cut short by Abortar), ".../falha" fails with HTTP 500,
// ".../vazio" answers an empty body; anything else answers at once.
class TTransporteFalso : public dfe::TDFeSSLHttpClass {
public:
  using TDFeSSLHttpClass::TDFeSSLHttpClass;
  const char* ClassName() const override { return "TTransporteFalso"; }
  // The new instance starts with zero codes and a clear abort flag; nothing is carried over from
  // this one. A worker send runs on such an instance, which is why the façade's own transport
  // still reports 0 afterwards.
  std::unique_ptr<TDFeSSLHttpClass> CriarNovaInstancia(TDFeSSL* o) const override {
    return std::make_unique<TTransporteFalso>(o);
  }
  // The two codes are atomic, so they can be read from a thread other than the one inside Enviar.
  int32_t HTTPResultCode() const override { return http_; }
  int32_t InternalErrorCode() const override { return interno_; }

  // Takes its orders from the URL: wait if told to, record the interval, then fail, answer empty
  // or echo the arguments. The echo lets a test check the action, the MIME type and the body in
  // one comparison.
  std::string Enviar(const std::string& xml, const std::string& url, const std::string& acao,
                     const std::string& mime) override {
    // Taken before the wait, so the recorded interval covers the whole time the send is under way.
    const auto inicio = steady_clock::now();
    // Reset first, so a send that is aborted leaves 0 and not the code of an earlier send.
    http_ = 0;
    if (url.find("/espera/") != std::string::npos) {
      const int ms = std::stoi(url.substr(url.rfind('/') + 1));
      std::unique_lock<std::mutex> l(m_);
      // The lock is released while waiting, so Abortar can take it. The result is true only when
      // the flag is set, even if it was set before the wait began; after ms milliseconds without
      // an abort it is false and the send goes on.
      if (cv_.wait_for(l, milliseconds(ms), [&] { return abortado_; })) {
        // Set before the throw, so the code can be read once the exception has reached the caller.
        interno_ = 12017;
        throw EVstDFeException("abortado");
      }
    }
    {
      // Recorded ahead of the failure check, so a send that ends in HTTP 500 counts as an interval
      // too.
      std::lock_guard<std::mutex> g(gIntervalosMutex);
      gIntervalos.push_back({inicio, steady_clock::now()});
    }
    if (url.find("/falha") != std::string::npos) {
      http_ = 500;
      throw EVstDFeException(
          rtl::Format("Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s", {0, 500, url}) +
          "\r\nfalha");
    }
    // Set before the empty-body check: an empty answer also leaves 202, and only the body tells it
    // from a normal one.
    http_ = 202;
    if (url.find("/vazio") != std::string::npos) return "";
    return "<resposta acao=\"" + acao + "\" mime=\"" + mime + "\">" + xml + "</resposta>";
  }

  // The flag changes under the mutex the waiter holds while testing it, so the notification cannot
  // fall between that test and the start of the wait. Nothing clears the flag, so a later waiting
  // send on the same instance is cut short at once.
  void Abortar() override {
    std::lock_guard<std::mutex> l(m_);
    abortado_ = true;
    cv_.notify_all();
  }

private:
  std::atomic<int32_t> http_{0};
  std::atomic<int32_t> interno_{0};
  std::mutex m_;
  std::condition_variable cv_;
  // Guarded by m_, unlike the two codes, because the condition variable needs the flag and the
  // wait tied to one mutex.
  bool abortado_ = false;
};

// A global, because the façade builds the signer through the registered factory and a test has no
// direct hold of it. It must be set before the call to Assinar.
std::string gDeclaracaoDoAssinante;

// A signer that appends an empty Signature and writes the declaration it is told to.
class TAssinanteFalso : public dfe::TDFeSSLXmlSignClass {
public:
  using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
  const char* ClassName() const override { return "TAssinanteFalso"; }
  // Strips the declaration of the input and writes its own choice in front. Any caller's
  // declaration found in the result was therefore put back by the façade. The other six arguments
  // are ignored.
  std::string Assinar(const std::string& xml, const std::string&, const std::string&,
                      const std::string&, const std::string&, const std::string&,
                      const std::string&) override {
    return gDeclaracaoDoAssinante + dfe::RemoverDeclaracaoXML(xml) + "<Signature/>";
  }
  // Succeeds only when the message comes in empty, which turns the façade's clearing of it into
  // something a test can see.
  bool Validar(const std::string&, const std::string&, std::string& msg) override {
    return msg.empty();
  }
};

// Installs the doubles for httpOpenSSL and xsLibXml2 and puts the real ones back.
class Facade : public ::testing::Test {
protected:
  // Registering hands back the factory that was there before; it is kept for TearDown. The doubles
  // must be in place before a test picks a back-end by kind.
  void SetUp() override {
    http_ = dfe::RegistrarSSLHttp(dfe::httpOpenSSL, [](TDFeSSL* o) {
      return std::make_unique<TTransporteFalso>(o);
    });
    sign_ = dfe::RegistrarSSLXmlSign(dfe::xsLibXml2, [](TDFeSSL* o) {
      return std::make_unique<TAssinanteFalso>(o);
    });
    std::lock_guard<std::mutex> g(gIntervalosMutex);
    gIntervalos.clear();
  }
  // The registrations outlive the fixture, so without this step later tests would get the doubles.
  // Google Test runs it even after a failed assertion.
  void TearDown() override {
    dfe::RegistrarSSLHttp(dfe::httpOpenSSL, http_);
    dfe::RegistrarSSLXmlSign(dfe::xsLibXml2, sign_);
  }
  // A façade ready to send through the fake transport with no certificate set. Sending is direct,
  // since TimeOutPorThread starts as false; the worker tests switch it on themselves.
  static std::unique_ptr<TDFeSSL> NovoEnvio() {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLHttpLib(dfe::httpOpenSSL);
    // The default is true, which would bring a certificate into a send that has none configured.
    ssl->UseCertificateHTTP = false;
    return ssl;
  }

  dfe::TFabricaSSLHttp http_;
  dfe::TFabricaSSLXmlSign sign_;
};

// ---- settings and back-ends ----

TEST_F(Facade, ClearRestoresEveryDefaultAndTheBaseBackEnds) {
  // The values set below all differ from their defaults. A setting that Clear forgot would then
  // show up in the checks, where a value equal to the default would hide it.
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  ssl.SetSSLHttpLib(dfe::httpOpenSSL);
  ssl.SetSSLXmlSignLib(dfe::xsLibXml2);
  ssl.SetArquivoPFX("/x.pfx");
  ssl.SetNumeroSerie("AB");
  ssl.SetSenha("segredo");
  ssl.ProxyHost = "proxy";
  ssl.TimeOut = 1;
  ssl.TimeOutPorThread = true;
  ssl.SSLType = dfe::LT_TLSv1_2;
  ssl.SSLDgst = dfe::dgstSHA256;
  ssl.StoreLocation = dfe::slLocalMachine;
  ssl.StoreName = "Root";
  ssl.UseCertificateHTTP = false;
  ssl.NameSpaceURI = "http://www.portalfiscal.inf.br/nfe";
  ssl.Clear();

  EXPECT_EQ(ssl.SSLCryptLib(), dfe::cryNone);
  EXPECT_EQ(ssl.SSLHttpLib(), dfe::httpNone);
  // The stored signer kind goes with its back-end.
  EXPECT_EQ(ssl.SSLXmlSignLib(), dfe::xsNone);
  // The names are C strings, so they are compared by their text; EXPECT_EQ would compare the
  // addresses.
  EXPECT_STREQ(ssl.SSLCryptClass().ClassName(), "TDFeSSLCryptClass");
  EXPECT_STREQ(ssl.SSLHttpClass().ClassName(), "TDFeSSLHttpClass");
  EXPECT_STREQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignClass");
  EXPECT_EQ(ssl.ArquivoPFX(), "");
  EXPECT_EQ(ssl.NumeroSerie(), "");
  EXPECT_EQ(ssl.Senha(), "");
  EXPECT_EQ(ssl.ProxyHost, "");
  EXPECT_EQ(ssl.TimeOut, 5000);
  EXPECT_FALSE(ssl.TimeOutPorThread);
  EXPECT_EQ(ssl.SSLType, dfe::LT_all);
  EXPECT_EQ(ssl.SSLDgst, dfe::dgstSHA1);
  EXPECT_EQ(ssl.StoreLocation, dfe::slCurrentUser);
  EXPECT_EQ(ssl.StoreName, "My");
  EXPECT_TRUE(ssl.UseCertificateHTTP);
  EXPECT_EQ(ssl.NameSpaceURI, "");
}

// Walks through the kinds on one façade, so that after a refusal there is a current back-end whose
// survival can be checked.
TEST_F(Facade, BackEndsAreChosenByKindAndUnavailableKindsAreRefused) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  EXPECT_STREQ(ssl.SSLCryptClass().ClassName(), "TDFeOpenSSL");
  ssl.SetSSLCryptLib(dfe::cryWinCrypt);
  EXPECT_STREQ(ssl.SSLCryptClass().ClassName(), "TDFeWinCrypt");
  ssl.SetSSLCryptLib(dfe::cryCapicom);
  EXPECT_STREQ(ssl.SSLCryptClass().ClassName(), "TDFeCapicom");
  {
    // A kind with no back-end is refused and the current one kept.
    auto anterior = dfe::RegistrarSSLCrypt(dfe::cryWinCrypt, nullptr);
    // Registering nullptr has taken the back-end away while Capicom is current. The error names
    // the kind asked for, and the checks after the block show that Capicom stayed.
    EXPECT_EQ(Msg([&] { ssl.SetSSLCryptLib(dfe::cryWinCrypt); }),
              "Suporte a \"cryWinCrypt\" foi desativado na compilação da biblioteca");
    // Put back at once, because the registration is shared and another test in this suite selects
    // cryWinCrypt.
    dfe::RegistrarSSLCrypt(dfe::cryWinCrypt, anterior);
  }
  EXPECT_EQ(ssl.SSLCryptLib(), dfe::cryCapicom);
  EXPECT_STREQ(ssl.SSLCryptClass().ClassName(), "TDFeCapicom");

  ssl.SetSSLXmlSignLib(dfe::xsLibXml2);
  // No registration has to be removed for this kind: it has no back-end in this build, and the
  // signer chosen before must remain.
  EXPECT_EQ(Msg([&] { ssl.SetSSLXmlSignLib(dfe::xsXmlSec); }),
            "Suporte a \"xsXmlSec\" foi desativado na compilação da biblioteca");
  EXPECT_EQ(ssl.SSLXmlSignLib(), dfe::xsLibXml2);
  EXPECT_STREQ(ssl.SSLXmlSignClass().ClassName(), "TAssinanteFalso");

  ssl.SetSSLHttpLib(dfe::httpOpenSSL);
  EXPECT_STREQ(ssl.SSLHttpClass().ClassName(), "TTransporteFalso");
  // The "none" kind is a valid choice and leads to the base class, whereas a kind without a
  // back-end raises an error.
  ssl.SetSSLHttpLib(dfe::httpNone);
  EXPECT_STREQ(ssl.SSLHttpClass().ClassName(), "TDFeSSLHttpClass");
}

TEST_F(Facade, BaseBackEndsRaiseTheirNotSupportedTexts) {
  TDFeSSL ssl;
  ssl.SetDadosPFX("bytes");
  // The crypt kind is left alone for the rest of the test, so this reference stays usable in the
  // table below.
  auto& c = ssl.SSLCryptClass();
  EXPECT_EQ(c.ContextoCertificado(), nullptr);
  EXPECT_EQ(c.DadosPFXCertificado(), "bytes");
  // The base class only marks the certificate as loaded. The context checked above is still null,
  // so "loaded" does not promise a usable certificate here.
  c.CarregarCertificado();
  EXPECT_TRUE(ssl.CertificadoCarregado());
  // Pairs a call with its exact text. The texts end in or begin with the class name, so they also
  // show that the base class, and no derived back-end, answered.
  struct {
    std::function<void()> f;
    const char* texto;
  } casos[] = {
      {[&] { ssl.CalcHash("x", dfe::dgstSHA1); }, "\"CalcHash\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.ValidarHash("x", dfe::dgstSHA1, "h"); }, "\"ValidarHash\" não suportado em: TDFeSSLCryptClass"},
      {[&] { c.SelecionarCertificado(); }, "\"SelecionarCertificado\" não suportado em: TDFeSSLCryptClass"},
      {[&] { c.LerCertificadosStore(); }, "\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.CarregarCertificadoPublico("QUJD"); }, "\"CarregarCertificadoPublico\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.SSLHttpClass().ConfigurarHTTP("u", "a", "m"); }, "Método \"ConfigurarHTTP\" não implementado em: TDFeSSLHttpClass"},
      {[&] { std::string x = "<a/>"; ssl.Enviar(x, "https://h/", ""); }, "Método \"Enviar\" não implementado em: TDFeSSLHttpClass"},
      {[&] { ssl.Assinar("<a/>", "a", "a"); }, "TDFeSSLXmlSignClass.Assinar, não implementado"},
      {[&] { std::string m; ssl.SSLXmlSignClass().Validar("<a/>", "x.xsd", m); }, "\"Validar\" não suportado em: TDFeSSLXmlSignClass"},
      {[&] { std::string m; ssl.SSLXmlSignClass().ValidarAssinatura("<a/>", m); }, "\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass"},
  };
  for (const auto& caso : casos) EXPECT_EQ(Msg(caso.f), caso.texto);
  // None of the refused calls reached a server, so both codes keep their starting value.
  EXPECT_EQ(ssl.HTTPResultCode(), 0);
  EXPECT_EQ(ssl.InternalErrorCode(), 0);
}

// Follows one façade through its three certificate sources (bytes, serial number, file) and then
// through the changes that must drop a loaded certificate.
TEST_F(Facade, CertificateSettingsNormaliseAndUnloadWhenTheyChange) {
  const auto& c = TestCerts::Get();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  ssl.SetDadosPFX("dados");
  // Blanks and tabs go and letters become capitals: " 0a 1b\t" is kept as "0A1B". Setting a serial
  // number also drops the PFX bytes, as the next check but one shows.
  ssl.SetNumeroSerie(" 0a 1b\t");
  EXPECT_EQ(ssl.NumeroSerie(), "0A1B");
  EXPECT_EQ(ssl.DadosPFX(), "");
  // Set again because the serial number erased it; otherwise the file path would have nothing to
  // clear and its check would prove nothing.
  ssl.SetDadosPFX("dados");
  ssl.SetArquivoPFX(c.Pfx("ecnpj"));
  EXPECT_EQ(ssl.DadosPFX(), "");

  ssl.SetSenha(vst_test::kSenhaCertificados);
  EXPECT_EQ(ssl.Senha(), vst_test::kSenhaCertificados);
  ssl.GarantirCertificado();
  // An assertion that stops the test, because the unloading checks below mean nothing if loading
  // failed.
  ASSERT_TRUE(ssl.CertificadoCarregado());
  ssl.SetSenha(vst_test::kSenhaCertificados);  // same value: stays loaded
  EXPECT_TRUE(ssl.CertificadoCarregado());
  ssl.SetSenha("outra");
  EXPECT_FALSE(ssl.CertificadoCarregado());
  EXPECT_EQ(ssl.Senha(), "outra");

  ssl.SetSenha(vst_test::kSenhaCertificados);
  // Loaded once more first, so that the false after the path change comes from that change and not
  // from the earlier password.
  ssl.GarantirCertificado();
  ssl.SetArquivoPFX(c.Pfx("ecpf"));
  EXPECT_FALSE(ssl.CertificadoCarregado());
  // The holder here is a person, and the same getter returns the CPF.
  EXPECT_EQ(ssl.CNPJCertificado(), vst_test::kCPFCertificado);  // reading loads it again
  // Replacing the back-end takes its certificate with it.
  ssl.SetSSLCryptLib(dfe::cryWinCrypt);
  EXPECT_FALSE(ssl.CertificadoCarregado());
}

// Loads a good certificate first, so the test shows both that the flag drops it and that it bars
// the way back until it is lifted.
TEST_F(Facade, AnUnreadableSecretRefusesLoadingSigningAndSendingWithItsReason) {
  const auto& c = TestCerts::Get();
  const std::string motivo = "Senha do certificado ilegível: digite-a novamente";
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  ssl.SetSSLXmlSignLib(dfe::xsLibXml2);
  ssl.SetArquivoPFX(c.Pfx("ecnpj"));
  ssl.SetSenha(vst_test::kSenhaCertificados);
  ssl.GarantirCertificado();
  ssl.SetSegredoIlegivel(motivo);
  EXPECT_FALSE(ssl.CertificadoCarregado());
  std::string xml = "<NFe><infNFe Id=\"NFe1\"/></NFe>";
  // Four ways in: loading, reading the holder, signing and sending. They must give the same reason
  // and not their own errors, although file and password are still the right ones.
  for (const auto& usar : std::vector<std::function<void()>>{
           [&] { ssl.GarantirCertificado(); }, [&] { ssl.CNPJCertificado(); },
           [&] { ssl.Assinar(xml, "NFe", "infNFe"); }, [&] { ssl.Enviar(xml, "https://falso/ok", "acao"); }})
    EXPECT_EQ(Msg(usar), motivo);
  EXPECT_FALSE(ssl.CertificadoCarregado());
  // An empty reason lifts the block. File and password were not set again, so the load that
  // follows shows they were kept.
  ssl.SetSegredoIlegivel("");
  EXPECT_EQ(ssl.CNPJCertificado(), vst_test::kCNPJCertificado);
}

// ---- signing, validation, digests ----

TEST_F(Facade, AssinarKeepsTheCallersUtf8DeclarationAndHonoursTheHook) {
  TDFeSSL ssl;
  ssl.SetSSLXmlSignLib(dfe::xsLibXml2);
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string corpo = "<NFe><infNFe Id=\"NFe1\"/></NFe>";

  // Input, the declaration the fake signer writes, and the expected result. The cases are compared
  // as whole strings, so a doubled or misplaced declaration fails.
  struct {
    std::string entrada, doAssinante, esperado;
  } casos[] = {
      // the signer writes another declaration: the caller's comes back
      {utf8 + corpo, "<?xml version=\"1.0\" encoding=\"utf-8\"?>", utf8 + corpo + "<Signature/>"},
      // the signer writes none: the caller's is put in front
      {utf8 + corpo, "", utf8 + corpo + "<Signature/>"},
      // no UTF-8 declaration in the input: whatever the signer produced
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + corpo, "", corpo + "<Signature/>"},
      {corpo, "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>" + corpo + "<Signature/>"},
  };
  // In the first case the signer drops "UTF-8" and writes "utf-8" in small letters; the expected
  // text has the capitals again, so the caller's own bytes return and not merely an equal
  // declaration.
  for (const auto& caso : casos) {
    gDeclaracaoDoAssinante = caso.doAssinante;
    EXPECT_EQ(ssl.Assinar(caso.entrada, "NFe", "infNFe"), caso.esperado) << caso.entrada;
  }
  // Cleared because it is a global: the hook checks below expect a signer that writes no
  // declaration.
  gDeclaracaoDoAssinante.clear();

  std::vector<std::string> vistos;
  // The hook gets the document by reference and can sign it itself. If it leaves the text alone,
  // the signer runs as usual; the two calls below cover both ways.
  ssl.AntesDeAssinar = [&](std::string& xml, const std::string& doc, const std::string& inf,
                           const std::string& node, const std::string& ns, const std::string& id) {
    vistos = {doc, inf, node, ns, id};
    if (doc == "trocar") xml = "<assinadoPeloGancho/>";
  };
  // Seven arguments go in, and the hook sees the document and the next five. The last one, "Id",
  // is not handed to it.
  EXPECT_EQ(ssl.Assinar(corpo, "NFe", "infNFe", "Signature", "ns", "Id=\"x\"", "Id"),
            corpo + "<Signature/>");
  EXPECT_EQ(vistos, (std::vector<std::string>{"NFe", "infNFe", "Signature", "ns", "Id=\"x\""}));
  // A changed document is returned as it stands: no Signature is appended, so the signer was
  // skipped, and the caller's UTF-8 declaration is not put in front.
  EXPECT_EQ(ssl.Assinar(utf8 + corpo, "trocar", "infNFe"), "<assinadoPeloGancho/>");
}

TEST_F(Facade, ValidarChecksTheSchemaFileFirst) {
  vst_test::TempDir tmp;
  TDFeSSL ssl;
  ssl.SetSSLXmlSignLib(dfe::xsLibXml2);
  // Starts with text on purpose: the fake validator returns true only for an empty message, so the
  // last call can succeed only if the façade clears it.
  std::string msg = "anterior";
  EXPECT_EQ(Msg([&] { ssl.Validar("<a/>", "", msg); }), "Arquivo de Schema não especificado");
  EXPECT_EQ(Msg([&] { ssl.Validar("<a/>", tmp / "nfe_v4.00.xsd", msg); }),
            "Arquivo \r\n" + (tmp / "nfe_v4.00.xsd") + "\r\nNão encontrado");
  // The fake validator does not read the schema, so its content is of no matter; the file only has
  // to exist for the call to get past the check.
  rtl::WriteFileBytes(tmp / "nfe_v4.00.xsd", "<xs:schema/>");
  EXPECT_TRUE(ssl.Validar("<a/>", tmp / "nfe_v4.00.xsd", msg));  // the message was cleared
  EXPECT_EQ(msg, "");
}

TEST_F(Facade, CalcHashFormsAndStreamChecks) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  // The digests of "abc" are the standard test values. The hexadecimal form is in capitals, which
  // matters to anyone comparing the text.
  EXPECT_EQ(ssl.CalcHash("abc", dfe::dgstSHA1, dfe::fhHexa),
            "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(ssl.CalcHash("abc", dfe::dgstSHA1, dfe::fhBase64), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  // The raw form is the 160-bit SHA-1 digest itself, hence 20 bytes, against 40 hexadecimal or 28
  // Base64 characters.
  EXPECT_EQ(ssl.CalcHash("abc", dfe::dgstSHA1, dfe::fhBinario).size(), 20u);
  EXPECT_EQ(ssl.CalcHash("abc", dfe::dgstSHA256, dfe::fhHexa),
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");

  std::istringstream s("abc");
  // Now at position 1. Reading on from here would hash "bc" and give another digest.
  s.get();  // the stream is read from position 0 whatever its position
  EXPECT_EQ(ssl.CalcHash(&s, dfe::dgstSHA1, dfe::fhHexa), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // The call before has read the stream to its end, so this one passes only if validation rewinds
  // as well. The expected hash is given in its raw 20-byte form.
  EXPECT_TRUE(ssl.ValidarHash(&s, dfe::dgstSHA1, ssl.CalcHash("abc", dfe::dgstSHA1, dfe::fhBinario)));

  std::istringstream vazio;
  // The cast picks the stream overload, since a bare nullptr would not say which of the two is
  // meant.
  EXPECT_EQ(Msg([&] { ssl.CalcHash(static_cast<std::istream*>(nullptr), dfe::dgstSHA1); }), "Stream inválido");
  EXPECT_EQ(Msg([&] { ssl.CalcHash(&vazio, dfe::dgstSHA1); }), "Stream vazio");
  EXPECT_EQ(Msg([&] { ssl.CalcHash("", dfe::dgstSHA1); }), "Stream vazio");
  EXPECT_EQ(Msg([&] { ssl.ValidarHash(static_cast<std::istream*>(nullptr), dfe::dgstSHA1, "h"); }), "Stream inválido");
  EXPECT_EQ(Msg([&] { ssl.ValidarHash("", dfe::dgstSHA1, "h"); }), "Stream vazio");
  // The data is valid here, so the error can only come from the missing hash.
  EXPECT_EQ(Msg([&] { ssl.ValidarHash("abc", dfe::dgstSHA1, ""); }), "Hash vazio");
}

// ---- the certificate holder ----

TEST_F(Facade, ConferirCNPJCertificadoComparesTheCompanyRoot) {
  const auto& c = TestCerts::Get();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  ssl.SetArquivoPFX(c.Pfx("ecnpj"));
  ssl.SetSenha(vst_test::kSenhaCertificados);

  // The root is the first eight digits, 11222333, and the punctuation is ignored. The next number,
  // 11222333/0002-62, has the same root with another branch and passes too.
  EXPECT_NO_THROW(ssl.ConferirCNPJCertificado("11.222.333/0001-81"));
  EXPECT_NO_THROW(ssl.ConferirCNPJCertificado("11222333000262"));  // another branch
  // Neither a CPF nor an empty number has a company root to compare, so both are let through.
  EXPECT_NO_THROW(ssl.ConferirCNPJCertificado(vst_test::kCPFCertificado));
  EXPECT_NO_THROW(ssl.ConferirCNPJCertificado(""));
  EXPECT_EQ(Msg([&] { ssl.ConferirCNPJCertificado(vst_test::kCNPJOutraRaiz); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  // The root matches but the check digits are wrong: 11222333/0001 ends in 81, not 00. The
  // number's own error is reported in place of a comparison.
  EXPECT_EQ(Msg([&] { ssl.ConferirCNPJCertificado("11222333000100"); }),
            "Erro CNPJ Documento: " + foundation::ValidarCNPJMsg("11222333000100"));

  // The other company's certificate refuses this company's documents.
  ssl.SetArquivoPFX(c.Pfx("outraraiz"));
  // The password was not set again after the change of file; it stays in force and opens this
  // certificate as well.
  EXPECT_NO_THROW(ssl.ConferirCNPJCertificado(vst_test::kCNPJOutraRaiz));
  EXPECT_EQ(Msg([&] { ssl.ConferirCNPJCertificado(vst_test::kCNPJCertificado); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");

  // A certificate of a person is never compared.
  ssl.SetArquivoPFX(c.Pfx("ecpf"));
  // The number belongs to yet another company, so this passes because of the holder's kind and not
  // through a match.
  EXPECT_NO_THROW(ssl.ConferirCNPJCertificado(vst_test::kCNPJOutraRaiz));
}

TEST_F(Facade, ExpiredCertificateIsRecognised) {
  const auto& c = TestCerts::Get();
  // Fixes "now" until the end of the scope, so the outcome does not depend on the day the tests
  // run.
  rtl::ScopedClock relogio(
      std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2026, 3, 10, 14, 0, 0), -180));
  for (auto [nome, vencido] : {std::pair{"expirado", true}, std::pair{"ecnpj", false}}) {
    // A new façade for either certificate, so nothing loaded for the first can answer for the
    // second.
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(dfe::cryOpenSSL);
    ssl.SetArquivoPFX(c.Pfx(nome));
    ssl.SetSenha(vst_test::kSenhaCertificados);
    EXPECT_EQ(rtl::Now() > ssl.ValidadeCertificado(), vencido) << nome;
  }
}

// ---- sending ----

TEST_F(Facade, EnviarUsesTheSoapMimeTypeByDefault) {
  auto ssl = NovoEnvio();
  std::string xml = "<env/>";
  // No MIME type is given, and the echo shows what the façade filled in. The next call shows that
  // a given type and an empty action pass through unchanged.
  EXPECT_EQ(ssl->Enviar(xml, "https://falso/ok", "acao"),
            "<resposta acao=\"acao\" mime=\"application/soap+xml; charset=utf-8\"><env/></resposta>");
  EXPECT_EQ(ssl->Enviar(xml, "https://falso/ok", "", "text/xml"),
            "<resposta acao=\"\" mime=\"text/xml\"><env/></resposta>");
  EXPECT_EQ(ssl->HTTPResultCode(), 202);
}

TEST_F(Facade, SendsOfTwoFacadesOnTwoThreadsNeverOverlap) {
  // Runs as the body of a thread with a façade of its own, so a lock held per façade would not
  // keep the sends apart. An exception leaving it would end the process.
  auto envios = [](bool porThread) {
    auto ssl = NovoEnvio();
    ssl->TimeOutPorThread = porThread;
    for (int i = 0; i < 6; ++i) {
      std::string xml = "<env/>";
      // The 15 ms fall inside the recorded interval, which gives unguarded sends a wide window in
      // which to collide.
      ssl->Enviar(xml, "https://falso/espera/15", "");
    }
  };
  // Two threads send directly and the third through the worker, so the lock has to cover both
  // paths.
  std::thread a(envios, false), b(envios, false), c(envios, true);
  a.join();
  b.join();
  c.join();
  std::lock_guard<std::mutex> g(gIntervalosMutex);
  // Three threads with six sends make 18. A missing entry would mean a send that ended early and
  // would weaken the check below.
  ASSERT_EQ(gIntervalos.size(), 18u);
  // Entries are appended when a send ends, so they are put in order of their start before
  // neighbours are compared.
  std::sort(gIntervalos.begin(), gIntervalos.end(),
            [](const Intervalo& x, const Intervalo& y) { return x.inicio < y.inicio; });
  // Comparing neighbours is enough once the starts are sorted: if each send ends before the next
  // begins, no two can overlap. Equal times pass, since the clock may not tick in between.
  for (size_t i = 1; i < gIntervalos.size(); ++i)
    EXPECT_LE(gIntervalos[i - 1].fim, gIntervalos[i].inicio) << i;
}

TEST_F(Facade, WorkerTimeOutRaisesWithinAboutTheSetTime) {
  auto ssl = NovoEnvio();
  ssl->TimeOutPorThread = true;
  ssl->TimeOut = 1000;
  std::string xml = "<env/>";
  const auto inicio = steady_clock::now();
  EXPECT_EQ(Msg([&] { ssl->Enviar(xml, "https://falso/espera/5000", ""); }),
            "Timeout - Não foi possível obter a resposta do servidor");
  const auto ms = std::chrono::duration_cast<milliseconds>(steady_clock::now() - inicio).count();
  // The server would take 5000 ms and the limit is 1000. The lower bound shows the time was really
  // granted; the upper one shows the caller did not wait for the answer.
  EXPECT_GE(ms, 950);
  EXPECT_LT(ms, 1600);

  // Below one second the deadline is the start itself.
  ssl->TimeOut = 999;
  const auto inicio2 = steady_clock::now();
  EXPECT_EQ(Msg([&] { ssl->Enviar(xml, "https://falso/espera/400", ""); }),
            "Timeout - Não foi possível obter a resposta do servidor");
  // The answer would come after 400 ms, so an error within 300 shows that 999 ms buys no waiting
  // time at all.
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(steady_clock::now() - inicio2).count(), 300);

  // An empty answer cannot be told from no answer.
  ssl->TimeOut = 2000;
  // This URL answers at once, well inside the 2000 ms, yet the empty body leads to the time-out
  // text.
  EXPECT_EQ(Msg([&] { ssl->Enviar(xml, "https://falso/vazio", ""); }),
            "Timeout - Não foi possível obter a resposta do servidor");
}

TEST_F(Facade, WorkerReportsItsOwnAnswerErrorAndCodes) {
  auto ssl = NovoEnvio();
  ssl->TimeOutPorThread = true;
  std::string xml = "<env/>";
  EXPECT_EQ(ssl->Enviar(xml, "https://falso/ok", ""),
            "<resposta acao=\"\" mime=\"application/soap+xml; charset=utf-8\"><env/></resposta>");
  // The façade's own transport never sent: these are the worker's codes.
  EXPECT_EQ(ssl->SSLHttpClass().HTTPResultCode(), 0);
  // Read after the send has ended, so the worker's code has to be kept by the façade.
  EXPECT_EQ(ssl->HTTPResultCode(), 202);

  const auto inicio = steady_clock::now();
  EXPECT_EQ(Msg([&] { ssl->Enviar(xml, "https://falso/falha", ""); }),
            "Erro Interno: 0\r\nErro HTTP: 500\r\nURL: https://falso/falha\r\nfalha");
  // The limit is still the default 5000 ms. An error within 1000 shows that a failed worker is
  // noticed at once and not at the deadline.
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(steady_clock::now() - inicio).count(), 1000);
  EXPECT_EQ(ssl->HTTPResultCode(), 500);

  // An empty URL or an empty document is refused with the worker's own text when sending by
  // thread; the fake transport has no such message.
  EXPECT_EQ(Msg([&] { ssl->Enviar(xml, "", ""); }), "TDFeSendThread, parâmetros inválidos");
  std::string vazio;
  EXPECT_EQ(Msg([&] { ssl->Enviar(vazio, "https://falso/ok", ""); }),
            "TDFeSendThread, parâmetros inválidos");
}

}  // namespace
