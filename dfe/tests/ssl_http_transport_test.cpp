// The four HTTPS transports against a loopback server that requires a client
// certificate: what each kind puts on the wire, how it judges the answer,
// time-outs, aborts, and the refusals of TLS on both sides.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "dfe/backends/ssl_crypt_openssl.h"
#include "dfe/backends/ssl_http_comum.h"
#include "dfe/backends/ssl_http_winhttp.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_backends.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "https_test_server.h"
#include "ssl_test_util.h"
#include "test_certs.h"

namespace dfe {
namespace {

using dfe::testing::HttpsTestServer;
using dfe::testing::TestAnswer;
using Clock = std::chrono::steady_clock;

// Runs the same test bodies for each transport kind, taking what differs between kinds from a row
// of kKinds. The fixture prepares a TDFeSSL with the test CA and a client certificate; a test then
// starts a loopback server, sets its answer, sends the envelope through Enviar, and checks both
// the result or exception and what the server recorded. The CA file and the proxy variables
// outlive a single TDFeSSL, so they are put back after use. The tests outside the fixture cover
// refused URLs and the choice of request class, and need no server.
constexpr const char* kEnvelope =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg>ção</nfeDadosMsg></soap12:Body></soap12:Envelope>";
constexpr const char* kRetorno =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
    "<retConsStatServ><cStat>107</cStat></retConsStatServ></soap:Body></soap:Envelope>";
constexpr const char* kFault =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
    "<soap:Fault><soap:Reason><soap:Text>Erro</soap:Text></soap:Reason></soap:Fault>"
    "</soap:Body></soap:Envelope>";
constexpr const char* kAction =
    "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

// What tells the kinds apart on the wire and in their results.
struct Kind {
  TSSLHttpLib lib;
  const char* name;
  // Compared whole with the User-Agent header the server received.
  const char* agent;
  bool hostWithPort;     // Host names the non-default port
  bool charsetHeaders;   // adds "; charset=" and Accept-Charset
  bool transportCodeInHttpResult;  // the WinINet-style code is HTTPResultCode
  // An empty 204 comes back as an empty string instead of raising.
  bool accepts204;
  // Read only when accepts204 is false.
  const char* text204;   // underlying message of a refused 204
  bool http500Visible;   // Erro HTTP shows the status
  const char* text500;
  // A text/html answer raises even with status 200.
  bool refusesHtml;
  // Looked for inside the message, since some kinds wrap it in the longer send text.
  const char* abortText;
  bool followsSystemProxy;  // without a proxy of its own, takes the system's
};

// GoogleTest finds this overload through the namespace of Kind and prints the name in failure
// messages instead of the raw bytes.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

// The values are matched to Kind's fields by position, and a swap of two neighbouring bools still
// compiles. The Indy row, for example, reads hostWithPort true, charsetHeaders false,
// transportCodeInHttpResult true, accepts204 true.
const Kind kKinds[] = {
    {httpIndy, "Indy", "Borland SOAP 1.2", true, false, true, true, "", false,
     "Resposta HTTP 500 Internal Server Error", true, "Erro: 12017 - A operação foi cancelada", true},
    {httpOpenSSL, "OpenSSL", "Synapse OpenSSL Vestrel/1.0", false, false, false, false, "", true,
     "", false, "Erro: 12017 - A operação foi cancelada", false},
    {httpWinINet, "WinINet", "Borland SOAP 1.2", true, true, false, false,
     "Erro: Requisição não enviada.\r\nErro: 0", true, "", false, "Conexão foi abortada", true},
    {httpWinHttp, "WinHttp", "WinHTTP Vestrel/1.0", true, true, false, false, "", true, "", false,
     "Conexão foi abortada", true},
};

// Builds the expected text by hand rather than through TextoErroEnvio, so a change of layout there
// is noticed. With an empty msg the result ends in the CRLF after the URL.
std::string ErroEnvio(int interno, int http, const std::string& url, const std::string& msg) {
  return "Erro Interno: " + std::to_string(interno) + "\r\nErro HTTP: " + std::to_string(http) +
         "\r\nURL: " + url + "\r\n" + msg;
}

// A server certificate from the test CA for a name that is not 127.0.0.1.
void MakeCertForOtherName(const std::string& certOut, const std::string& keyOut) {
  const auto& certs = vst_test::TestCerts::Get();
  // The file is closed once the reader has returned; the object it read belongs to the caller and
  // is freed at the end.
  auto readPem = [](const std::string& path, auto reader) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "r"), std::fclose);
    return reader(f.get());
  };
  X509* ca = readPem(certs.Pem("ca"), [](FILE* f) { return PEM_read_X509(f, nullptr, nullptr, nullptr); });
  EVP_PKEY* caKey = readPem(certs.Path("ca.key"), [](FILE* f) {
    return PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  });
  // ASSERT_TRUE returns from the function it stands in, so this helper has to return void. It
  // leaves the helper only, not the calling test.
  ASSERT_TRUE(ca && caKey);
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows the
  // extensions added below.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 4242);
  // A wide validity period keeps the dates from being the reason for a refusal.
  ASN1_TIME_set_string(X509_getm_notBefore(x), "20200101000000Z");
  ASN1_TIME_set_string(X509_getm_notAfter(x), "20991231000000Z");
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("outro.exemplo"), -1, -1, 0);
  // The issuer is the CA's subject name, which lets a verifier link this certificate to the test
  // CA.
  X509_set_issuer_name(x, X509_get_subject_name(ca));
  X509_set_pubkey(x, key);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, ca, x, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:outro.exemplo"},
                            std::pair{NID_ext_key_usage, "serverAuth"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers every field and extension set above.
  X509_sign(x, caKey, EVP_sha256());
  // Both output files are closed when the function returns, so they are complete before the caller
  // starts a server with them.
  std::unique_ptr<FILE, int (*)(FILE*)> c(std::fopen(certOut.c_str(), "w"), std::fclose);
  PEM_write_X509(c.get(), x);
  std::unique_ptr<FILE, int (*)(FILE*)> k(std::fopen(keyOut.c_str(), "w"), std::fclose);
  // No cipher is given, so the key file can be read without a password.
  PEM_write_PrivateKey(k.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  X509_free(x);
  EVP_PKEY_free(key);
  X509_free(ca);
  EVP_PKEY_free(caKey);
}

// Gives each test a fresh TDFeSSL set to the kind under test. The server is left to the test,
// because its options must be settled before it starts.
class TransportTest : public ::testing::TestWithParam<Kind> {
protected:
  static void SetUpTestSuite() {
    // The WinINet-style kinds follow the system's proxy configuration.
    for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                          "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
      ::unsetenv(v);
    // Registers only when no factory exists yet, so an earlier registration in the same test
    // program stays in place.
    if (!FabricaSSLCrypt(cryOpenSSL))
      RegistrarSSLCrypt(cryOpenSSL, [](TDFeSSL* s) { return std::make_unique<TDFeOpenSSL>(s); });
  }

  void SetUp() override {
    const auto& certs = vst_test::TestCerts::Get();
    // This setting lies outside ssl_, so TearDown has to clear it for the tests that follow.
    SetArquivoCAsHTTPS(certs.Pem("ca"));
    ssl_.SetSSLCryptLib(cryOpenSSL);
    ssl_.SetArquivoPFX(certs.Pfx("ecnpj"));
    ssl_.SetSenha(vst_test::kSenhaCertificados);
    ssl_.SetSSLHttpLib(GetParam().lib);
    // Long enough for a prompt loopback answer; the tests about delays set their own limit.
    ssl_.TimeOut = 5000;
  }
  void TearDown() override { SetArquivoCAsHTTPS(""); }

  // The server shows a certificate of the test CA and checks the client's against the same CA.
  // Tests change single fields of the returned copy before starting the server.
  static HttpsTestServer::Options ServerOptions() {
    const auto& certs = vst_test::TestCerts::Get();
    HttpsTestServer::Options o;
    o.CertFile = certs.Pem("servidor");
    o.KeyFile = certs.Key("servidor");
    o.ClientCAFile = certs.Pem("ca");
    return o;
  }

  // An empty mime leaves the content type to the façade, which then sends application/soap+xml
  // with charset=utf-8.
  std::string Send(HttpsTestServer& server, const std::string& action = kAction,
                   const std::string& mime = "") {
    std::string xml = kEnvelope;
    return ssl_.Enviar(xml, server.Url(), action, mime);
  }

  // The message of the failed send, "" when it did not fail.
  std::string SendError(HttpsTestServer& server, const std::string& action = kAction) {
    // Only EVstDFeException counts as a failed send; another exception type escapes and fails the
    // test.
    try {
      Send(server, action);
    } catch (const foundation::EVstDFeException& e) {
      return e.Message();
    }
    return "";
  }

  // Reads the code where the kind leaves it: a time-out puts 12002 in HTTPResultCode for Indy and
  // in InternalErrorCode for the others. It speaks of the last send, so call it after one.
  int32_t TransportCode() {
    return GetParam().transportCodeInHttpResult ? ssl_.HTTPResultCode()
                                                : ssl_.InternalErrorCode();
  }

  // GoogleTest builds a new fixture for each test, so settings made here do not reach the next
  // one.
  TDFeSSL ssl_;
};

TEST_P(TransportTest, SendsTheKindsHeadersAndTheClientCertificate) {
  const Kind& k = GetParam();
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml; charset=utf-8", kRetorno, 0});

  EXPECT_EQ(Send(server), kRetorno);
  std::string xml = kEnvelope;
  // The second send leaves out the action and names a type without charset, the two cases the
  // first send does not cover.
  EXPECT_EQ(ssl_.Enviar(xml, server.Url("/ws/NFeStatusServico4.asmx?x=1"), "",
                        "application/soap+xml"),
            kRetorno);

  auto reqs = server.Requests();
  // An ASSERT, because the lines below index both requests.
  ASSERT_EQ(reqs.size(), 2u);
  const auto& r = reqs[0];
  EXPECT_EQ(r.RequestLine, "POST /ws HTTP/1.1");
  EXPECT_EQ(r.Body, kEnvelope);
  // The subject comes from the TLS handshake, so it proves that the configured PFX was presented.
  EXPECT_EQ(r.ClientSubject.find("EMPRESA TESTE LTDA:11222333000181") != std::string::npos, true)
      << r.ClientSubject;
  EXPECT_EQ(r.Header("Host"),
            k.hostWithPort ? "127.0.0.1:" + std::to_string(server.Port()) : "127.0.0.1");
  EXPECT_EQ(r.HeaderCount("Host"), 1);
  EXPECT_EQ(r.Header("User-Agent"), k.agent);
  // The action travels between double quotes, which the caller does not supply.
  EXPECT_EQ(r.Header("SOAPAction"), std::string("\"") + kAction + "\"");
  // The façade's default type already names its charset: never a second one.
  EXPECT_EQ(r.Header("Content-Type"), "application/soap+xml; charset=utf-8");
  EXPECT_EQ(r.HeaderCount("Content-Type"), 1);
  EXPECT_EQ(r.Header("Accept-Charset"), k.charsetHeaders ? "utf-8" : "");
  // With an Expect header the client could wait for a 100 Continue before sending the body.
  EXPECT_EQ(r.HeaderCount("Expect"), 0);
  // The length counts bytes, not letters: "ção" in the envelope takes five bytes in UTF-8.
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(std::string(kEnvelope).size()));

  const auto& r2 = reqs[1];
  EXPECT_EQ(r2.Target, "/ws/NFeStatusServico4.asmx?x=1");
  EXPECT_EQ(r2.HeaderCount("SOAPAction"), 0);
  // Here the type had no charset, so the kinds with charsetHeaders append one and the others pass
  // it on as given.
  EXPECT_EQ(r2.Header("Content-Type"), k.charsetHeaders ? "application/soap+xml; charset=utf-8"
                                                        : "application/soap+xml");
}

TEST_P(TransportTest, JudgesTheStatusOfTheAnswer) {
  const Kind& k = GetParam();
  HttpsTestServer server(ServerOptions());
  const std::string url = server.Url();

  // A 202 that carries an envelope is a success like a 200, for every kind.
  server.SetAnswer({202, "", "application/soap+xml", kRetorno, 0});
  EXPECT_EQ(Send(server), kRetorno);

  server.SetAnswer({204, "", "", "", 0});
  if (k.accepts204) {
    EXPECT_EQ(Send(server), "");
  } else {
    // For WinINet this reads Erro Interno 0, Erro HTTP 204, the URL, and then the two lines of
    // text204.
    EXPECT_EQ(SendError(server), ErroEnvio(0, 204, url, k.text204));
  }

  server.SetAnswer({500, "", "application/soap+xml; charset=utf-8", kFault, 0});
  // A 500 raises even though its body is a SOAP fault. Indy shows 0 as the HTTP status and names
  // the 500 in its message instead.
  EXPECT_EQ(SendError(server), ErroEnvio(0, k.http500Visible ? 500 : 0, url, k.text500));
  EXPECT_EQ(ssl_.HTTPResultCode(), k.http500Visible ? 500 : 0);
}

TEST_P(TransportTest, HtmlAnswerIsJudgedAloneAndDoesNotSpoilTheNextSend) {
  const Kind& k = GetParam();
  HttpsTestServer server(ServerOptions());
  // The status is 200, so only the content type can cause a refusal.
  server.SetAnswer({200, "", "text/html; charset=iso-8859-1", "<html>manutenção</html>", 0});
  const std::string error = SendError(server);
  if (k.refusesHtml) {
    EXPECT_EQ(error, ErroEnvio(0, 0, server.Url(),
                               "Received content of invalid Content-Type setting: text/html; "
                               "charset=iso-8859-1 - SOAP expects \"text/xml\""));
  } else {
    EXPECT_EQ(error, "");
  }
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  // Uses the same ssl_ again, so a content type remembered from the HTML answer would show here.
  EXPECT_EQ(Send(server), kRetorno);
}

TEST_P(TransportTest, TimesOutWhenTheServerDoesNotAnswer) {
  HttpsTestServer server(ServerOptions());
  // The answer is held back for 3000 ms, ten times the limit set on the next line.
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 3000});
  ssl_.TimeOut = 300;
  const auto start = Clock::now();
  const std::string error = SendError(server);
  const auto elapsed = Clock::now() - start;
  EXPECT_NE(error.find("12002 - TimeOut de Requisição"), std::string::npos) << error;
  // rfind with position 0 tests that the message starts with this text.
  EXPECT_EQ(error.rfind("Erro Interno: ", 0), 0u) << error;
  EXPECT_EQ(TransportCode(), 12002);
  // The bound lies below the server's 3000 ms, so passing means the client gave up by itself and
  // did not wait for the answer.
  EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

// A server that trickles its answer never holds a send (and the send lock)
// past TimeOut: it bounds the whole call, not only each pause.
TEST_P(TransportTest, TimeOutBoundsTheWholeSendAgainstATricklingServer) {
  HttpsTestServer server(ServerOptions());
  TestAnswer lento{200, "", "application/soap+xml", kRetorno, 0};
  lento.TrickleMs = 50;  // about 15 s for the whole answer
  server.SetAnswer(lento);
  // Each pause of 50 ms is far shorter than 600 ms, so a limit on idle time alone would not
  // trigger. Only a limit on the whole call ends this send.
  ssl_.TimeOut = 600;
  const auto start = Clock::now();
  const std::string error = SendError(server);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_NE(error.find("12002 - TimeOut de Requisição"), std::string::npos) << error;
  EXPECT_EQ(TransportCode(), 12002);
}

// The answer is capped, with or without a length announced beforehand.
TEST_P(TransportTest, AnswerLongerThanTheLimitFailsWithATextSayingSo) {
  HttpsTestServer server(ServerOptions());
  ssl_.TamanhoMaximoResposta = 4096;
  // The first pass announces the length, so the excess can be known from the header; the second
  // does not, so it has to be noticed while the body is read.
  for (bool semTamanho : {false, true}) {
    SCOPED_TRACE(semTamanho);
    TestAnswer grande{200, "", "application/soap+xml", std::string(10000, 'x'), 0};
    grande.SemContentLength = semTamanho;
    server.SetAnswer(grande);
    const std::string error = SendError(server);
    EXPECT_NE(error.find("Resposta do servidor maior que o limite de 4096 bytes"), std::string::npos)
        << error;
    EXPECT_EQ(error.rfind("Erro Interno: ", 0), 0u) << error;

    // Exactly 4096 bytes must still pass: the limit is inclusive. This send also shows that the
    // refused answer leaves the transport usable.
    TestAnswer cabe{200, "", "application/soap+xml", std::string(4096, 'y'), 0};
    cabe.SemContentLength = semTamanho;
    server.SetAnswer(cabe);
    EXPECT_EQ(Send(server), std::string(4096, 'y'));
  }
}

TEST_P(TransportTest, AbortFromAnotherThreadEndsTheSendAtOnce) {
  const Kind& k = GetParam();
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 4000});
  // Longer than the server's delay of 4000 ms, so neither a time-out nor the answer can end the
  // send as early as the check below demands.
  ssl_.TimeOut = 10000;

  Clock::time_point abortedAt;
  std::thread aborter([&] {
    // Once the request has reached the server, cut it off.
    for (int i = 0; i < 400 && server.RequestCount() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reached when the server has seen the request, or after 400 waits of 5 ms, about 2 s. The
    // time is taken before Abortar, so the abort's own duration is measured too.
    abortedAt = Clock::now();
    ssl_.SSLHttpClass().Abortar();
  });
  const std::string error = SendError(server);
  const auto endedAt = Clock::now();
  // The join must come before abortedAt is read, because the other thread writes it. Destroying a
  // thread that is still joinable would end the program.
  aborter.join();

  EXPECT_NE(error.find(k.abortText), std::string::npos) << error;
  EXPECT_LT(endedAt - abortedAt, std::chrono::milliseconds(400));

  // The transport is usable again.
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  EXPECT_EQ(Send(server), kRetorno);
}

TEST_P(TransportTest, RefusesAServerCertificateOfAnUnknownAuthority) {
  HttpsTestServer server(ServerOptions());
  SetArquivoCAsHTTPS("");  // the test CA is in no system store
  const std::string error = SendError(server);
  EXPECT_NE(error.find("12045 - Certificado raiz não é confiável pelo provedor de confiança"),
            std::string::npos)
      << error;
  EXPECT_EQ(TransportCode(), 12045);
  // The refusal falls in the handshake, so the envelope has not left the client.
  EXPECT_EQ(server.RequestCount(), 0);

  // The component's own bundle is trusted, also by the send worker's transport.
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  // Set on the component while the setting shared by all is still empty, so this file alone makes
  // the server acceptable.
  ssl_.ArquivoCAs = vst_test::TestCerts::Get().Pem("ca");
  EXPECT_EQ(Send(server), kRetorno);
  ssl_.TimeOutPorThread = true;
  EXPECT_EQ(Send(server), kRetorno);
}

TEST_P(TransportTest, RefusesAServerCertificateForAnotherName) {
  vst_test::TempDir dir;
  // The same test CA signs this certificate, so the chain is accepted and only the name can be
  // refused.
  MakeCertForOtherName(dir / "outro.pem", dir / "outro.key");
  auto options = ServerOptions();
  options.CertFile = dir / "outro.pem";
  options.KeyFile = dir / "outro.key";
  HttpsTestServer server(options);
  const std::string error = SendError(server);
  EXPECT_NE(error.find("12038 - O nome do servidor não confere"), std::string::npos) << error;
  EXPECT_EQ(server.RequestCount(), 0);
}

TEST_P(TransportTest, WithoutClientCertificateTheServerRefusesAndTheTextSaysSo) {
  // Under TLS 1.2 the refusal arrives within the handshake. Under TLS 1.3, which the uncapped pass
  // can negotiate, the client may finish its side first and learn of it on a later read. Both must
  // give 12044.
  for (int maxTls : {0, TLS1_2_VERSION}) {
    SCOPED_TRACE(maxTls);
    auto options = ServerOptions();
    options.MaxTlsVersion = maxTls;
    HttpsTestServer server(options);
    ssl_.UseCertificateHTTP = false;
    const std::string error = SendError(server);
    EXPECT_NE(error.find("12044 - O servidor exige um certificado digital de cliente"),
              std::string::npos)
        << error;
    EXPECT_EQ(TransportCode(), 12044);
    EXPECT_EQ(server.RequestCount(), 0);
    // the server thread may record its side of the refusal just after the client has given up
    for (int i = 0; i < 100 && server.FailedHandshakes() < 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Confirms that the server itself turned the connection down.
    EXPECT_GE(server.FailedHandshakes(), 1);
  }
}

TEST_P(TransportTest, WithoutUseCertificateHTTPNoCertificateIsLoadedOrPresented) {
  auto options = ServerOptions();
  // The server now accepts a client without a certificate, so the send can succeed and the
  // recorded subject can be examined.
  options.RequireClientCert = false;
  HttpsTestServer server(options);
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  ssl_.UseCertificateHTTP = false;
  EXPECT_EQ(Send(server), kRetorno);
  // SetUp has named a PFX and its password, yet with UseCertificateHTTP off the send must not open
  // it.
  EXPECT_FALSE(ssl_.CertificadoCarregado());
  ASSERT_EQ(server.RequestCount(), 1);
  EXPECT_EQ(server.Requests()[0].ClientSubject, "");
}

TEST_P(TransportTest, ClientCertificateOfAnotherAuthorityIsRefusedByTheServer) {
  vst_test::TempDir dir;
  MakeCertForOtherName(dir / "outro.pem", dir / "outro.key");
  auto options = ServerOptions();
  // Only the CA for client certificates changes; the server still shows its usual certificate, so
  // the client has no reason to refuse.
  options.ClientCAFile = dir / "outro.pem";  // trusts nothing that signed our leaf
  HttpsTestServer server(options);
  const std::string error = SendError(server);
  EXPECT_NE(error.find("12044"), std::string::npos) << error;
  EXPECT_EQ(server.RequestCount(), 0);
}

TEST_P(TransportTest, ProtocolSettings) {
  const Kind& k = GetParam();
  auto options = ServerOptions();
  options.MaxTlsVersion = TLS1_2_VERSION;
  HttpsTestServer server(options);
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});

  // Each of these values must still reach an agreement with a server capped at TLS 1.2.
  for (TSSLType t : {LT_all, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2}) {
    ssl_.SSLType = t;
    EXPECT_EQ(Send(server), kRetorno) << GetEnumName(t);
  }
  // SSL 2 and 3 are refused by the kinds that honour the setting.
  for (TSSLType t : {LT_SSLv2, LT_SSLv3, LT_SSHv2}) {
    ssl_.SSLType = t;
    const std::string error = SendError(server);
    const std::string naoSuporta =
        VersaoBibliotecaTLS() + ", não suporta " + std::string(GetEnumName(t));
    // There are three outcomes: OpenSSL raises the bare text, WinHttp wraps it in the send text
    // except for LT_SSHv2, and the remaining cases ignore the setting and succeed.
    if (k.lib == httpOpenSSL) {
      EXPECT_EQ(error, naoSuporta);
    } else if (k.lib == httpWinHttp && t != LT_SSHv2) {
      EXPECT_EQ(error, ErroEnvio(0, 0, server.Url(), naoSuporta));
    } else {
      EXPECT_EQ(error, "") << GetEnumName(t);
    }
  }
}

TEST_P(TransportTest, SendWorkerGivesUpAtTheDeadlineAndAbortsItsTransport) {
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 4000});
  // The worker's deadline is in whole seconds (1 s), before the transport's own 1.5 s.
  ssl_.TimeOut = 1500;
  ssl_.TimeOutPorThread = true;
  const auto start = Clock::now();
  // The exact text tells which limit fired: the transport's own would have brought code 12002.
  EXPECT_EQ(SendError(server), "Timeout - Não foi possível obter a resposta do servidor");
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));

  // The abandoned send was still waiting on a 4000 ms answer; the next one must work without being
  // held up by it.
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  EXPECT_EQ(Send(server), kRetorno);
}

TEST_P(TransportTest, PostsThroughTheConfiguredProxyWithItsCredentials) {
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  // The password holds "@" and ":", which are separators in a proxy URL, so it arrives intact only
  // if it is not pasted in unescaped.
  dfe::testing::TestConnectProxy proxy("usuario", "s3nh@:x");
  ssl_.ProxyHost = "127.0.0.1";
  ssl_.ProxyPort = std::to_string(proxy.Port());
  ssl_.ProxyUser = "usuario";
  ssl_.ProxyPass = "s3nh@:x";
  EXPECT_EQ(Send(server), kRetorno);
  const auto lines = proxy.ConnectLines();
  ASSERT_FALSE(lines.empty());
  // The last line is checked because a client may first connect without credentials and repeat the
  // CONNECT after the proxy asks for them.
  EXPECT_EQ(lines.back(), "CONNECT 127.0.0.1:" + std::to_string(server.Port()) + " HTTP/1.1");
  const auto auths = proxy.Authorizations();
  ASSERT_FALSE(auths.empty());
  // Basic credentials are split at the first colon, so the second one stays part of the password.
  EXPECT_EQ(auths.back(), "Basic " + rtl::EncodeBase64("usuario:s3nh@:x"));
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST_P(TransportTest, WithoutAProxyOfItsOwnFollowsTheSystemOrGoesDirect) {
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  dfe::testing::TestConnectProxy proxy("usuario", "senha");
  ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
  // Credentials without a proxy host still reach the system's proxy.
  ssl_.ProxyUser = "usuario";
  ssl_.ProxyPass = "senha";
  // The error is kept and checked later, so that https_proxy is unset first and cannot leak into
  // other tests.
  std::string error;
  try {
    Send(server);
  } catch (const foundation::EVstDFeException& e) {
    error = e.Message();
  }
  ::unsetenv("https_proxy");
  EXPECT_EQ(error, "");
  // Kinds with followsSystemProxy must have gone through the proxy; the OpenSSL kind must have
  // left it untouched.
  EXPECT_EQ(!proxy.ConnectLines().empty(), GetParam().followsSystemProxy);
  // By either route the server receives the request exactly once.
  EXPECT_EQ(server.RequestCount(), 1);
}

// Credentials the user has taken away are not kept by the transport for the
// next send: the system's proxy, asking for its own, never gets the old ones.
TEST_P(TransportTest, ClearedProxyCredentialsAreNotSentAgain) {
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  dfe::testing::TestConnectProxy nomeado("usuario", "s3nh@:x");
  ssl_.ProxyHost = "127.0.0.1";
  ssl_.ProxyPort = std::to_string(nomeado.Port());
  ssl_.ProxyUser = "usuario";
  ssl_.ProxyPass = "s3nh@:x";
  // This send makes the transport use the old credentials, without which there would be nothing
  // for it to keep.
  EXPECT_EQ(Send(server), kRetorno);

  // The second proxy wants other credentials, so it asks for them and records whatever the client
  // offers.
  dfe::testing::TestConnectProxy sistema("outro", "outra");
  ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(sistema.Port())).c_str(), 1);
  ssl_.ProxyHost.clear();
  ssl_.ProxyPort.clear();
  ssl_.ProxyUser.clear();
  ssl_.ProxyPass.clear();
  // The outcome is left open because the kinds differ: OpenSSL goes direct, while the others meet
  // a proxy they have no credentials for.
  try {
    Send(server);
  } catch (const foundation::EVstDFeException&) {
    // the system's proxy refuses a send without its credentials
  }
  ::unsetenv("https_proxy");
  // For the OpenSSL kind the list stays empty, as it does not use the system's proxy.
  for (const std::string& a : sistema.Authorizations())
    EXPECT_EQ(a.find(rtl::EncodeBase64("usuario:s3nh@:x")), std::string::npos) << a;
}

// The name becomes the test's suffix, such as Indy. GoogleTest requires these to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, TransportTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A scheme other than http or https never reaches the network.
TEST(TransportUrlTest, OtherSchemesAreRefusedInEachKindsWords) {
  const std::string url = "ftp://127.0.0.1/ws";
  struct Case {
    TSSLHttpLib lib;
    std::string text;
  } cases[] = {
      {httpIndy, "Erro: 12006 - O protocolo da URL não é suportado: " + url},
      {httpOpenSSL, ErroEnvio(12006, 0, url, "Erro: 12006 - O protocolo da URL não é suportado")},
      {httpWinINet, ErroEnvio(12006, 0, url, "Erro: Internet Connect or Host")},
      {httpWinHttp, ErroEnvio(12006, 0, url,
                              "Falha ao conectar no Host. Erro:Erro: 12006 - O protocolo da URL "
                              "não é suportado")},
  };
  for (const auto& c : cases) {
    TDFeSSL ssl;
    // No certificate is configured here, so the refusal of the URL is the only error expected.
    ssl.UseCertificateHTTP = false;
    ssl.SetSSLHttpLib(c.lib);
    std::string xml = kEnvelope;
    try {
      ssl.Enviar(xml, url, kAction);
      // Reached only if Enviar returned instead of raising.
      ADD_FAILURE() << GetEnumName(c.lib);
    } catch (const foundation::EVstDFeException& e) {
      EXPECT_EQ(e.Message(), c.text) << GetEnumName(c.lib);
    }
  }
}

// A plain http address is refused before anything is sent, in every kind,
// also when the send worker is used.
TEST(TransportUrlTest, PlainHttpIsRefusedNamingTheAddress) {
  for (TSSLHttpLib lib : {httpIndy, httpOpenSSL, httpWinINet, httpWinHttp}) {
    for (bool porThread : {false, true}) {
      // The upper-case scheme shows that the check ignores case, and the message repeats the
      // address as it was written.
      for (const std::string url : {"http://127.0.0.1:1/ws", "HTTP://nfe.sefaz.rs.gov.br/ws"}) {
        TDFeSSL ssl;
        ssl.UseCertificateHTTP = false;
        ssl.TimeOutPorThread = porThread;
        ssl.SetSSLHttpLib(lib);
        std::string xml = kEnvelope;
        EXPECT_EQ(vst_test::Msg([&] { ssl.Enviar(xml, url, kAction); }),
                  "URL recusada, os serviços só são acessados por HTTPS: " + url)
            << GetEnumName(lib);
      }
    }
  }
  // The engine itself never posts in clear.
  TSSLHttpCurlCore core;
  TSSLHttpCurlRequest req;
  req.URL = "http://127.0.0.1:1/ws";
  req.Body = "x";
  // Calls the engine directly, past the façade's own check. It reports the refusal in ErrorCode
  // instead of raising.
  EXPECT_EQ(core.Post(req).ErrorCode, erro_internet::kProtocoloDesconhecido);
}

// TDFeHttpWinHttp takes the WinINet style for httpWinINet and the WinHTTP style otherwise.
TEST(TransportWinHttpTest, RequestClassFollowsTheOwnersSetting) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  // The cast gives null if the owner holds another transport class, which the ASSERT catches
  // before the pointer is used.
  auto* t = dynamic_cast<TDFeHttpWinHttp*>(&ssl.SSLHttpClass());
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->Requisicao().ClassName(), "TVstWinINetReqResp");
  ssl.SetSSLHttpLib(httpWinHttp);
  // Fetched again after the setting changed, because the earlier pointer may no longer refer to
  // the owner's transport.
  t = dynamic_cast<TDFeHttpWinHttp*>(&ssl.SSLHttpClass());
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->Requisicao().ClassName(), "TVstWinHTTPReqResp");
}

}  // namespace
}  // namespace dfe
