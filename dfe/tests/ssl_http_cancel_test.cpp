// Cancelling a transport, for each of the four kinds, against the loopback
// server: a cancelled transport never reaches the server and fails as an
// aborted send does, a cancel cuts a send in progress short, a plain Abortar
// leaves the next send alone, and the send worker whose deadline passes before
// its transfer has started sends nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dfe/backends/ssl_crypt_openssl.h"
#include "dfe/backends/ssl_http_comum.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_backends.h"
#include "foundation/vst_dfe_exception.h"
#include "https_test_server.h"
#include "ssl_test_util.h"
#include "test_certs.h"

namespace dfe {
namespace {

using dfe::testing::HttpsTestServer;
using Clock = std::chrono::steady_clock;

constexpr const char* kEnvelope =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap12:Body><nfeDadosMsg/></soap12:Body></soap12:Envelope>";
constexpr const char* kRetorno = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
constexpr const char* kAction =
    "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";
constexpr const char* kTimeout = "Timeout - Não foi possível obter a resposta do servidor";

struct Kind {
  TSSLHttpLib lib;
  const char* name;
  const char* abortText;           // the underlying message of an aborted send
  bool transportCodeInHttpResult;  // the 12017 is shown as "Erro HTTP"
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const Kind kKinds[] = {
    {httpIndy, "Indy", "Erro: 12017 - A operação foi cancelada", true},
    {httpOpenSSL, "OpenSSL", "Erro: 12017 - A operação foi cancelada", false},
    {httpWinINet, "WinINet", "Conexão foi abortada", false},
    {httpWinHttp, "WinHttp", "Conexão foi abortada", false},
};

// Holds the send worker inside its send (where the transport asks for the
// client certificate, after the worker took the send lock and before the
// transfer starts) until released. The test's own thread is never held.
struct Retencao {
  std::mutex m;
  std::condition_variable cv;
  std::thread::id chamador = std::this_thread::get_id();
  bool entrou = false;
  bool liberada = false;

  void Reter() {
    if (std::this_thread::get_id() == chamador) return;
    std::unique_lock l(m);
    entrou = true;
    cv.wait(l, [&] { return liberada; });
  }
  bool Entrou() {
    std::lock_guard l(m);
    return entrou;
  }
  void Liberar() {
    {
      std::lock_guard l(m);
      liberada = true;
    }
    cv.notify_all();
  }
};

class TCertificadoRetido : public TDFeOpenSSL {
public:
  TCertificadoRetido(TDFeSSL* ssl, Retencao& r) : TDFeOpenSSL(ssl), retencao_(r) {}
  X509* ContextoCertificado() override {
    retencao_.Reter();
    return TDFeOpenSSL::ContextoCertificado();
  }

private:
  Retencao& retencao_;
};

class CancelTest : public ::testing::TestWithParam<Kind> {
protected:
  static void SetUpTestSuite() {
    for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                          "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
      ::unsetenv(v);
  }

  void SetUp() override {
    SetArquivoCAsHTTPS(vst_test::TestCerts::Get().Pem("ca"));
    anterior_ = RegistrarSSLCrypt(cryOpenSSL, [](TDFeSSL* s) {
      return std::make_unique<TDFeOpenSSL>(s);
    });
    Configurar(ssl_);
  }
  void TearDown() override {
    RegistrarSSLCrypt(cryOpenSSL, anterior_);
    SetArquivoCAsHTTPS("");
  }

  static void Configurar(TDFeSSL& ssl) {
    const auto& certs = vst_test::TestCerts::Get();
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetArquivoPFX(certs.Pfx("ecnpj"));
    ssl.SetSenha(vst_test::kSenhaCertificados);
    ssl.SetSSLHttpLib(GetParam().lib);
    ssl.TimeOut = 5000;
  }

  static HttpsTestServer::Options ServerOptions() {
    const auto& certs = vst_test::TestCerts::Get();
    HttpsTestServer::Options o;
    o.CertFile = certs.Pem("servidor");
    o.KeyFile = certs.Key("servidor");
    o.ClientCAFile = certs.Pem("ca");
    return o;
  }

  static std::string Send(TDFeSSL& ssl, HttpsTestServer& server) {
    std::string xml = kEnvelope;
    return ssl.Enviar(xml, server.Url(), kAction);
  }
  static std::string SendError(TDFeSSL& ssl, HttpsTestServer& server) {
    return vst_test::Msg([&] { Send(ssl, server); });
  }

  // The text of an aborted send of this kind.
  static std::string Abortado(const std::string& url) {
    const Kind& k = GetParam();
    return TextoErroEnvio(k.transportCodeInHttpResult ? 0 : 12017,
                          k.transportCodeInHttpResult ? 12017 : 0, url, k.abortText);
  }

  TFabricaSSLCrypt anterior_;
  TDFeSSL ssl_;
};

TEST_P(CancelTest, CancelledBeforeTheSendNothingIsSentAndEverySendFailsAsAborted) {
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  ssl_.SSLHttpClass().Cancelar();
  EXPECT_TRUE(ssl_.SSLHttpClass().Cancelado());

  EXPECT_EQ(SendError(ssl_, server), Abortado(server.Url()));
  // A plain abort later does not lift the cancel.
  ssl_.SSLHttpClass().Abortar();
  EXPECT_EQ(SendError(ssl_, server), Abortado(server.Url()));
  EXPECT_EQ(server.RequestCount(), 0);
}

TEST_P(CancelTest, CancelDuringADelayedAnswerEndsTheSendPromptlyAndStaysInForce) {
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 4000});
  ssl_.TimeOut = 10000;

  Clock::time_point cancelledAt;
  std::thread canceller([&] {
    for (int i = 0; i < 400 && server.RequestCount() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancelledAt = Clock::now();
    ssl_.SSLHttpClass().Cancelar();
  });
  const std::string error = SendError(ssl_, server);
  const auto endedAt = Clock::now();
  canceller.join();

  EXPECT_EQ(error, Abortado(server.Url()));
  EXPECT_LT(endedAt - cancelledAt, std::chrono::milliseconds(400));

  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  EXPECT_EQ(SendError(ssl_, server), Abortado(server.Url()));
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST_P(CancelTest, AbortarBeforeASendLeavesThatSendAlone) {
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  ssl_.SSLHttpClass().Abortar();
  EXPECT_EQ(Send(ssl_, server), kRetorno);
  EXPECT_FALSE(ssl_.SSLHttpClass().Cancelado());
  EXPECT_EQ(server.RequestCount(), 1);
}

// The worker holds the send lock and is inside its send, before the transfer,
// when the caller's deadline passes: the caller reports the time-out and the
// request never goes out.
TEST_P(CancelTest, WorkerWhoseDeadlinePassesBeforeTheTransferSendsNothing) {
  HttpsTestServer server(ServerOptions());
  server.SetAnswer({200, "", "application/soap+xml", kRetorno, 0});
  Retencao retencao;
  RegistrarSSLCrypt(cryOpenSSL, [&retencao](TDFeSSL* s) {
    return std::make_unique<TCertificadoRetido>(s, retencao);
  });
  TDFeSSL ssl;
  struct Liberacao {
    Retencao& r;
    ~Liberacao() { r.Liberar(); }  // before the façade joins its worker
  } liberacao{retencao};
  Configurar(ssl);
  ssl.TimeOut = 1000;  // a deadline of one second
  ssl.TimeOutPorThread = true;

  EXPECT_EQ(SendError(ssl, server), kTimeout);
  EXPECT_TRUE(retencao.Entrou());
  retencao.Liberar();

  // The next send first waits for the stopped worker to end.
  EXPECT_EQ(Send(ssl, server), kRetorno);
  EXPECT_EQ(server.RequestCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CancelTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dfe
