/*
 * Sends one HTTP POST with libcurl and reports the outcome as an answer with an error code, in the
 * WinINet number range. Post takes a multi and easy handle pair from a process-wide pool, sets all
 * options afresh, drives the transfer in its own loop and returns the pair to the pool only after
 * a clean end. The callbacks work on a CallState local to the call, while TLS contexts point to
 * the pooled handle, which can outlive it. Abort and Cancel may come from another thread and reach
 * the loop through flags and multi_, which is guarded by a mutex.
 */
#include "dfe/backends/ssl_http_curl_core.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>

#include "dfe/backends/certificado_openssl.h"
#include "dfe/dfe_ssl_util.h"
#include "rtl/text.h"

namespace dfe {
namespace {

using Clock = std::chrono::steady_clock;

// Called by the constructor and by DividirUrl, since a URL may be split before any core exists.
// The once flag keeps concurrent first uses from initialising the library twice.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reserves one slot for the whole process in which an SSL_CTX can carry its PooledHandle;
// reserving one per call would use up new indexes without end.
int SslCtxIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

struct CallState;

// A multi and an easy handle kept between calls: the connections the multi
// holds are reused by the next call with the same key (same client
// certificate, trusted roots, scheme, host and port, TLS range and proxy).
// The TLS contexts of its connections point here, not at a call's state, so a
// handshake on a reused connection never reaches a call that has ended.
struct PooledHandle {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  std::string key;
  std::chrono::steady_clock::time_point lastUse;
  CallState* current = nullptr;  // the call using it; null while idle

  PooledHandle() : multi(curl_multi_init()), easy(curl_easy_init()) {}
  // The easy handle goes first, then the multi. Post has already detached the easy handle from the
  // multi by this time.
  ~PooledHandle() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);  // closes its connections
  }
  PooledHandle(const PooledHandle&) = delete;
  PooledHandle& operator=(const PooledHandle&) = delete;
};

// The idle handles of the process, each taken by one call at a time.
class HandlePool {
public:
  static constexpr size_t kMaxIdlePerKey = 4;
  // libcurl reuses no connection idle for longer than about two minutes.
  static constexpr std::chrono::seconds kMaxIdle{120};

  // One pass drops expired handles of any key and takes the first fresh one that matches. The
  // handle leaves the pool, so no second call can take it. The pointer returned is not null, but
  // the curl handles inside a new one may be, which Post checks.
  std::unique_ptr<PooledHandle> Take(const std::string& key) {
    // Declared outside the locked block, so the expired handles close their connections after the
    // mutex is released and do not hold up other calls.
    std::vector<std::unique_ptr<PooledHandle>> stale;
    std::unique_ptr<PooledHandle> found;
    {
      std::lock_guard lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      for (auto it = idle_.begin(); it != idle_.end();) {
        if (now - (*it)->lastUse > kMaxIdle) {
          stale.push_back(std::move(*it));
          it = idle_.erase(it);
        } else if (!found && (*it)->key == key) {
          found = std::move(*it);
          it = idle_.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (!found) {
      found = std::make_unique<PooledHandle>();
      found->key = key;
    }
    return found;
  }

  // The easy handle must already be detached from the multi. Clearing current first ensures that a
  // callback arriving while the handle is idle finds no ended call.
  void Give(std::unique_ptr<PooledHandle> h) {
    h->current = nullptr;
    h->lastUse = std::chrono::steady_clock::now();
    // Declared before the lock guard, hence destroyed after it: a fifth idle handle of one key
    // closes its connection with the mutex free.
    std::unique_ptr<PooledHandle> surplus;
    std::lock_guard lock(mutex_);
    size_t sameKey = 0;
    for (const auto& i : idle_) sameKey += i->key == h->key;
    if (sameKey >= kMaxIdlePerKey) surplus = std::move(h);  // freed after the lock
    else idle_.push_back(std::move(h));
  }

private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<PooledHandle>> idle_;
};

// Never freed: calls may run while the process ends.
HandlePool& Pool() {
  static HandlePool* pool = new HandlePool();
  return *pool;
}

// What a kept connection must share with the request to carry it; digested,
// so that no proxy password stays in the pool as text.
std::string ConnectionKey(const TSSLHttpCurlRequest& req) {
  const TUrlPartes url = DividirUrl(req.URL);
  std::string k = rtl::LowerCase(url.Protocolo) + "://" + rtl::LowerCase(url.Host) + ":" +
                  std::to_string(PortaEfetiva(url));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  // Line breaks keep neighbouring fields apart, so "ab" + "c" and "a" + "bc" do not produce the
  // same key.
  k += '\n';
  if (req.ClientCert && X509_digest(req.ClientCert, EVP_sha256(), md, &n) == 1) k += ParaHexa(std::string_view(reinterpret_cast<const char*>(md), n));
  k += '\n' + req.ArquivoCAs + '\n' + (req.SomenteTLS12 ? "1.2" : "1.2+") + '\n' +
       std::to_string(static_cast<int>(req.ProxyModo)) + '\n' + req.Proxy + '\n' + req.ProxyUser + '\n' +
       req.ProxyPass;
  if (EVP_Digest(k.data(), k.size(), md, &n, EVP_sha256(), nullptr) != 1) return k;
  return ParaHexa(std::string_view(reinterpret_cast<const char*>(md), n));
}

// State of one call, reached from the library's callbacks.
struct CallState {
  const TSSLHttpCurlRequest* request = nullptr;
  PooledHandle* handle = nullptr;
  size_t sent = 0;        // bytes of the body handed to the library
  bool answered = false;  // a status line of the server arrived in this call
  std::string body;
  std::string reason;
  bool clientCertRequested = false;  // the server asked and we had none
  bool tooLarge = false;             // the answer passed MaxAnswerBytes
  // Filled by OnSslCtx. Post prefers this pair to the library's own error, which is less specific
  // about the cause.
  std::string sslSetupError;
  int sslSetupCode = 0;
  // Starting at -1 makes the first report, even one of 0 bytes, count as progress.
  curl_off_t lastUp = -1, lastDown = -1;
  Clock::time_point lastProgress;
};

// OpenSSL calls this when the server requests a certificate. Returning 0 continues the handshake
// without one; the note lets a later failure be explained as a missing client certificate.
int NoteClientCertRequest(SSL* ssl, X509**, EVP_PKEY**) {
  if (auto* h = static_cast<PooledHandle*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SslCtxIndex())))
    if (h->current) h->current->clientCertRequested = true;
  return 0;  // no certificate to offer
}

// Runs when a new TLS connection is being set up, not when a kept one is reused. That is why
// everything set here is also part of ConnectionKey.
CURLcode OnSslCtx(CURL*, void* sslctx, void* userp) {
  auto* st = static_cast<CallState*>(userp);
  auto* ctx = static_cast<SSL_CTX*>(sslctx);
  const TSSLHttpCurlRequest& req = *st->request;
  // Old entries in the error queue would otherwise appear in the text collected by
  // TextosErrosOpenSSL below.
  ERR_clear_error();
  SSL_CTX_set_ex_data(ctx, SslCtxIndex(), st->handle);
  if (!req.ArquivoCAs.empty()) {
    // Adds the bundle to the roots the context already has; it does not replace them.
    if (X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), req.ArquivoCAs.c_str()) != 1) {
      st->sslSetupCode = erro_internet::kCanalSeguro;
      st->sslSetupError = "Não foi possível ler o arquivo de certificados de autoridades: " +
                          req.ArquivoCAs;
      return CURLE_SSL_CACERT_BADFILE;
    }
  }
  if (req.ClientCert) {
    // The certificate goes in before the key, so the key can be compared with it. The context
    // takes its own references, and Post has already refused a certificate without a key.
    if (SSL_CTX_use_certificate(ctx, req.ClientCert) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, req.ClientKey) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
      st->sslSetupCode = erro_internet::kFalhaChavePrivada;
      st->sslSetupError = TextosErrosOpenSSL();
      return CURLE_SSL_CERTPROBLEM;
    }
  } else {
    SSL_CTX_set_client_cert_cb(ctx, NoteClientCertRequest);
  }
  return CURLE_OK;
}

// The limit is tested before appending: with a maximum of 100 and 90 bytes held, a piece of 10 is
// accepted and one of 20 ends the transfer. The library reports that as a write error, so tooLarge
// records the real reason.
size_t OnBody(char* data, size_t size, size_t count, void* userp) {
  auto* st = static_cast<CallState*>(userp);
  const size_t n = size * count;
  const int64_t max = st->request->MaxAnswerBytes;
  if (max > 0 && static_cast<int64_t>(st->body.size() + n) > max) {
    st->tooLarge = true;
    return 0;  // ends the transfer
  }
  st->body.append(data, n);
  return n;
}

// Copies the next piece of the body: 100000 bytes through a 65536-byte buffer go out as 65536,
// then 34464, then 0, which marks the end. The inner min keeps the subtraction from wrapping below
// zero.
size_t OnRead(char* buffer, size_t size, size_t count, void* userp) {
  auto* st = static_cast<CallState*>(userp);
  const std::string& body = st->request->Body;
  const size_t n = std::min(size * count, body.size() - std::min(st->sent, body.size()));
  std::memcpy(buffer, body.data() + st->sent, n);
  st->sent += n;
  return n;
}

// The library rewinds the body to send it again: after an answer that asks for
// it (authentication), or on its own after a kept connection died without a
// word. A request the server may already have applied (a lot, an event) is
// never sent twice behind the caller's back: that rewind fails the call.
int OnSeek(void* userp, curl_off_t offset, int origin) {
  auto* st = static_cast<CallState*>(userp);
  // The one move supported is back to the start of the body.
  if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
  // With nothing sent yet a rewind is harmless, and after a status line the server has asked for
  // the repeat. In between, the failure reaches MapCurlError as CURLE_SEND_FAIL_REWIND and becomes
  // kConexaoRedefinida.
  if (st->sent > 0 && !st->answered) return CURL_SEEKFUNC_FAIL;
  st->sent = 0;
  return CURL_SEEKFUNC_OK;
}

size_t OnHeader(char* data, size_t size, size_t count, void* userp) {
  auto* st = static_cast<CallState*>(userp);
  // The library passes one header line per call, without a terminating zero, hence the view with
  // an explicit length.
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    st->answered = true;
    // "HTTP/1.1 200 OK\r\n": the phrase after the status, for each answer
    // (an interim 100 Continue is replaced by the final one).
    size_t sp1 = line.find(' ');
    // A status line without a phrase, such as "HTTP/1.1 200", has no second blank and gives an
    // empty reason.
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    st->reason = sp2 == std::string_view::npos ? std::string() : rtl::Trim(line.substr(sp2 + 1));
  }
  // Any other count would make the library end the transfer.
  return size * count;
}

// Notes the time whenever a byte counter moves; Post compares lastProgress with the idle limit. A
// result other than 0 would cancel the transfer.
int OnProgress(void* userp, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* st = static_cast<CallState*>(userp);
  if (dlnow != st->lastDown || ulnow != st->lastUp) {
    st->lastDown = dlnow;
    st->lastUp = ulnow;
    st->lastProgress = Clock::now();
  }
  return 0;
}

bool Contains(std::string_view s, std::string_view sub) {
  return s.find(sub) != std::string_view::npos;
}

// A refusal of our client authentication, as the server's TLS alert words it.
bool ClientAuthRefused(std::string_view detail, bool certRequestedWithoutCert, bool certPresented) {
  if (Contains(detail, "alert certificate required")) return true;
  // A server that asked for a certificate and got none is taken as the cause whatever the wording
  // of the failure.
  if (certRequestedWithoutCert) return true;
  // The alerts below blame a certificate, so they are read as a refusal of ours just when one was
  // presented.
  if (!certPresented) return false;
  for (const char* alert : {"alert bad certificate", "alert unknown ca", "alert certificate unknown",
                            "alert certificate expired", "alert certificate revoked",
                            "alert unsupported certificate", "alert access denied",
                            "alert decrypt error"})
    if (Contains(detail, alert)) return true;
  return false;
}

// Turns a library result into one of the erro_internet codes. Where one result covers several
// causes, the message text, the chain verification result or the notes in the call state decide
// between them.
int MapCurlError(CURLcode rc, long verifyResult, std::string_view detail, const CallState& st) {
  namespace e = erro_internet;
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return e::kTimeout;
    case CURLE_UNSUPPORTED_PROTOCOL: return e::kProtocoloDesconhecido;
    case CURLE_URL_MALFORMAT: return e::kUrlInvalida;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return e::kNomeNaoResolvido;
    case CURLE_COULDNT_CONNECT: return e::kFalhaConexao;
    case CURLE_PEER_FAILED_VERIFICATION:
      // The library checks the host name itself, after the chain.
      if (Contains(detail, "host name") || Contains(detail, "subject name"))
        return e::kNomeCertificadoInvalido;
      // Reached when the message does not speak of the host name; the chain result then separates
      // dates, names and unknown roots.
      switch (verifyResult) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID: return e::kDataCertificadoInvalida;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH: return e::kNomeCertificadoInvalido;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED: return e::kRaizNaoConfiavel;
        default: return e::kErrosCertificadoServidor;
      }
    case CURLE_SSL_CERTPROBLEM: return e::kFalhaChavePrivada;
    case CURLE_SSL_CACERT_BADFILE: return e::kCanalSeguro;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      // In TLS 1.3 the client can finish its handshake before the server rejects its certificate,
      // so the refusal may surface as a send or receive error. It is therefore tested for all
      // three results before the general codes.
      if (ClientAuthRefused(detail, st.clientCertRequested, st.request->ClientCert != nullptr))
        return e::kCertificadoClienteExigido;
      if (rc == CURLE_SSL_CONNECT_ERROR) return e::kCanalSeguro;
      if (Contains(detail, "reset")) return e::kConexaoRedefinida;
      return e::kConexaoAbortada;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return e::kRespostaInvalida;
    case CURLE_PARTIAL_FILE: return e::kConexaoAbortada;
    case CURLE_SEND_FAIL_REWIND: return e::kConexaoRedefinida;
    case CURLE_ABORTED_BY_CALLBACK: return e::kOperacaoCancelada;
    default: return e::kErroInterno;
  }
}

bool HasPort(std::string_view proxy) {
  size_t scheme = proxy.find("://");
  if (scheme != std::string_view::npos) proxy.remove_prefix(scheme + 3);
  size_t slash = proxy.find('/');
  if (slash != std::string_view::npos) proxy = proxy.substr(0, slash);
  size_t colon = proxy.rfind(':');
  size_t bracket = proxy.rfind(']');
  return colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
}

// The colon must follow the name directly, so "Accept-Language: pt" does not count as "Accept".
// Letter case is ignored.
bool HasHeader(const std::vector<std::string>& headers, std::string_view name) {
  for (const auto& h : headers)
    if (h.size() > name.size() && h[name.size()] == ':' &&
        rtl::SameText(std::string_view(h).substr(0, name.size()), name))
      return true;
  return false;
}

// These three release a header list and the references Post takes, on each way out of it.
struct SlistDeleter { void operator()(curl_slist* l) const { curl_slist_free_all(l); } };
struct X509Ref { void operator()(X509* x) const { X509_free(x); } };
struct PkeyRef { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };

}  // namespace

// An unknown code gives "", on which TextoErroResposta relies to decide whether to add the
// library's own words.
std::string MensagemErroInternet(int code) {
  static const std::map<int, std::string> kMensagens = {
      {12002, "TimeOut de Requisição"},
      {12005, "A URL informada é inválida"},
      {12006, "O protocolo da URL não é suportado"},
      {12007, "O nome do servidor não pode ser resolvido"},
      {12017, "A operação foi cancelada"},
      {12029, "Conexão com o Servidor falhou"},
      {12030, "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL "
              "incompatível foi encontrado"},
      {12031, "A conexão com o servidor foi redefinida"},
      {12037, "O certificado do servidor está fora do prazo de validade"},
      {12038, "O nome do servidor não confere com o certificado do servidor"},
      {12044, "O servidor exige um certificado digital de cliente válido: nenhum certificado "
              "foi apresentado ou o servidor não o aceitou"},
      {12045, "Certificado raiz não é confiável pelo provedor de confiança"},
      {12057, "Revogação do Certificado não pode ser verificada porque o servidor de revogação "
              "está offline"},
      {12152, "O servidor retornou uma resposta inválida"},
      {12157, "Erro relacionado ao Canal Seguro"},
      {12175, "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) "
              "enviado pelo servidor"},
      {12185, "O contexto para o certificado de cliente SSL não tem uma chave privada associada "
              "a ele. O certificado de cliente pode ter sido importado para o computador sem a "
              "chave privada"},
      {12186, "Falha ao obter a Chave Privada do Certificado para comunicação segura"},
  };
  auto it = kMensagens.find(code);
  return it == kMensagens.end() ? std::string() : it->second;
}

std::string TextoErroInternet(int code) {
  std::string texto = "Erro: " + std::to_string(code);
  std::string msg = MensagemErroInternet(code);
  if (!msg.empty()) texto += " - " + msg;
  return texto;
}

TSSLHttpCurlCore::TSSLHttpCurlCore() { GlobalInit(); }

TSSLHttpCurlCore::~TSSLHttpCurlCore() = default;

// Ends the call in progress. The flag is set before the wake-up so the loop finds it as soon as
// the poll returns, and the lock keeps multi_ from being withdrawn while it is used here. Without
// a call there is nothing to wake.
void TSSLHttpCurlCore::Abort() {
  abort_ = true;
  std::lock_guard lock(mutex_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void TSSLHttpCurlCore::Cancel() {
  // Unlike abort_, this flag is not reset by Post, so later calls on the same object return
  // kOperacaoCancelada without sending.
  cancelled_ = true;
  Abort();
}

// Blocks until the transfer ends, a limit passes or another thread stops it. Network failures come
// back in ErrorCode, not as exceptions. multi_ can name a single call, so calls on one object must
// not overlap.
TSSLHttpCurlAnswer TSSLHttpCurlCore::Post(const TSSLHttpCurlRequest& req) {
  TSSLHttpCurlAnswer answer;
  if (cancelled_) {
    answer.ErrorCode = erro_internet::kOperacaoCancelada;
    return answer;
  }
  // Refused before any connection is made, since a certificate cannot prove anything without its
  // key.
  if (req.ClientCert && !req.ClientKey) {
    answer.ErrorCode = erro_internet::kSemChavePrivada;
    return answer;
  }
  // Keep the certificate alive even if its owner unloads it meanwhile.
  std::unique_ptr<X509, X509Ref> certRef;
  std::unique_ptr<EVP_PKEY, PkeyRef> keyRef;
  if (req.ClientCert) {
    X509_up_ref(req.ClientCert);
    certRef.reset(req.ClientCert);
    EVP_PKEY_up_ref(req.ClientKey);
    keyRef.reset(req.ClientKey);
  }

  std::unique_ptr<PooledHandle> handle = Pool().Take(ConnectionKey(req));
  if (!handle->easy || !handle->multi) {
    answer.ErrorCode = erro_internet::kErroInterno;
    answer.ErrorDetail = "curl_easy_init";
    return answer;
  }
  CURL* c = handle->easy;
  curl_easy_reset(c);  // no option of an earlier call stays; its connections do
  CallState st;
  st.request = &req;
  st.handle = handle.get();
  // Lets NoteClientCertRequest find this call through the handle.
  handle->current = &st;
  st.lastProgress = Clock::now();
  char errbuf[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(c, CURLOPT_URL, req.URL.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kProtocolosPermitidos);
  // Keeps the library from using signals for its time-outs, which would disturb a process with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // The body is read through a callback instead of being given as a block, so that a repeat send
  // has to pass through OnSeek, where it can be refused.
  curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
  curl_easy_setopt(c, CURLOPT_READDATA, &st);
  curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, OnSeek);
  curl_easy_setopt(c, CURLOPT_SEEKDATA, &st);
  // Gives the library the body length to declare, so it need not send the body in chunks.
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.Body.size()));
  // A redirect is not followed: the 3xx status and its body are returned to the caller.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  if (!req.UserAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, req.UserAgent.c_str());

  std::vector<std::string> lines = req.Headers;
  if (!HasHeader(lines, "Content-Type")) lines.emplace_back("Content-Type:");
  if (!HasHeader(lines, "Accept")) lines.emplace_back("Accept:");
  if (!HasHeader(lines, "Expect")) lines.emplace_back("Expect:");
  curl_slist* list = nullptr;
  // A failed append returns null and leaves the list built so far intact. The list must live until
  // the transfer is over, hence its owner below.
  for (const auto& line : lines)
    if (curl_slist* next = curl_slist_append(list, line.c_str())) list = next;
  std::unique_ptr<curl_slist, SlistDeleter> headers(list);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  // Proxy.
  switch (req.ProxyModo) {
    // An empty string turns proxies off, including those named in the environment; leaving the
    // option unset would not.
    case TProxyModo::pmNenhum: curl_easy_setopt(c, CURLOPT_PROXY, ""); break;
    case TProxyModo::pmSistema: break;  // the library reads the environment
    case TProxyModo::pmNomeado:
      curl_easy_setopt(c, CURLOPT_PROXY, req.Proxy.c_str());
      // Without this the library would assume port 1080.
      if (!HasPort(req.Proxy)) curl_easy_setopt(c, CURLOPT_PROXYPORT, 80L);
      break;
  }
  if (!req.ProxyUser.empty()) curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, req.ProxyUser.c_str());
  if (!req.ProxyPass.empty()) curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, req.ProxyPass.c_str());
  if (!req.ProxyUser.empty() || !req.ProxyPass.empty())
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));

  // Time-outs.
  if (req.ConnectTimeoutMs > 0)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.ConnectTimeoutMs));
  if (req.TotalTimeoutMs > 0)
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.TotalTimeoutMs));
  if (req.MaxAnswerBytes > 0)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.MaxAnswerBytes));

  // TLS: always verified, 1.2 or later, the client certificate from memory.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to match the host name.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION,
                   static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                       (req.SomenteTLS12 ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2)
                                         : static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT)));
  // Turns off the library's cached root store, so the roots OnSslCtx adds do not stay in a store
  // shared with other connections.
  curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  // Without the session cache a new connection makes a full handshake instead of resuming an
  // earlier one.
  curl_easy_setopt(c, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, OnSslCtx);
  curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &st);

  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &st);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &st);
  // Progress reports are off by default; without this line OnProgress would not run and the idle
  // limit would measure from the start.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &st);

  CURLM* multi = handle->multi;
  curl_multi_add_handle(multi, c);
  abort_ = false;
  {
    std::lock_guard lock(mutex_);
    // From here until it is cleared below, Abort can wake this call's poll.
    multi_ = multi;
  }

  bool aborted = false, timedOut = false;
  const auto idleLimit = std::chrono::milliseconds(req.TransferTimeoutMs);
  // The library keeps the whole-call limit too; this one holds even while
  // a callback of ours would keep it from noticing.
  const auto deadline = Clock::now() + std::chrono::milliseconds(req.TotalTimeoutMs);
  for (;;) {
    // A cancel that came before the call published multi_ is seen here,
    // before anything is sent; a later one wakes the poll below.
    if (cancelled_) {
      aborted = true;
      break;
    }
    int running = 0;
    // No running transfer means it has ended, well or badly. This is tested before the flags and
    // limits that follow, so a transfer finishing in this step keeps its own result.
    if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0) break;
    if (abort_ || cancelled_) {
      aborted = true;
      break;
    }
    // The first limit is the longest pause without a byte moving, the second the length of the
    // whole call; 0 turns either off.
    if ((req.TransferTimeoutMs > 0 && Clock::now() - st.lastProgress > idleLimit) ||
        (req.TotalTimeoutMs > 0 && Clock::now() > deadline)) {
      timedOut = true;
      break;
    }
    // Waits for traffic or a wake-up, at most 50 ms, so the limits are still checked while the
    // server is silent.
    curl_multi_poll(multi, nullptr, 0, 50, nullptr);
  }

  CURLcode rc = CURLE_OK;
  bool done = false;
  int queued = 0;
  // The transfer's result is available only through this message, and it must be read before the
  // handle is removed, which discards pending messages. If the loop was left early, done usually
  // stays false.
  while (CURLMsg* m = curl_multi_info_read(multi, &queued))
    if (m->msg == CURLMSG_DONE && m->easy_handle == c) {
      rc = m->data.result;
      done = true;
    }
  {
    std::lock_guard lock(mutex_);
    // Withdrawn before the handle returns to the pool or is destroyed, so a late Abort cannot
    // touch a multi that no longer belongs to this call.
    multi_ = nullptr;
  }
  curl_multi_remove_handle(multi, c);

  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  const char* ctype = nullptr;
  curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ctype);
  long verifyResult = 0;
  curl_easy_getinfo(c, CURLINFO_SSL_VERIFYRESULT, &verifyResult);

  curl_off_t pretransfer = 0, uploaded = 0;
  curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  // Any one of these signs is enough: the connection became ready, a status arrived or body bytes
  // left.
  answer.Conectado = pretransfer > 0 || status != 0 || uploaded > 0;
  // Tells whether the server may have the complete request. With a body of 500 bytes and no
  // answer, 500 uploaded gives true and 300 gives false.
  answer.PedidoEnviado =
      status != 0 || (answer.Conectado && uploaded == static_cast<curl_off_t>(req.Body.size()));
  answer.Status = static_cast<int>(status);
  answer.Reason = st.reason;
  answer.ContentType = ctype ? ctype : "";
  answer.Body = std::move(st.body);
  // The order matters. Our own reasons for stopping come first, because the library would show
  // them as a generic write error or as no result at all.
  if (aborted) {
    answer.ErrorCode = erro_internet::kOperacaoCancelada;
  } else if (st.tooLarge || (done && rc == CURLE_FILESIZE_EXCEEDED)) {
    answer.ErrorCode = erro_internet::kRespostaInvalida;
    answer.TamanhoExcedido = true;
    answer.ErrorDetail = "Resposta do servidor maior que o limite de " +
                         std::to_string(req.MaxAnswerBytes) + " bytes";
    // A truncated answer is discarded so it cannot be taken for a complete one.
    answer.Body.clear();
  } else if (timedOut) {
    answer.ErrorCode = erro_internet::kTimeout;
    answer.ErrorDetail = "sem resposta completa em " +
                         std::to_string(req.TotalTimeoutMs > 0 ? req.TotalTimeoutMs : req.TransferTimeoutMs) +
                         " ms";
  } else if (!done) {
    answer.ErrorCode = erro_internet::kErroInterno;
    answer.ErrorDetail = "transferência interrompida";
  } else if (rc != CURLE_OK) {
    // The buffer holds the details of this failure; the general text for the code serves when it
    // is empty.
    std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (st.sslSetupCode != 0) {
      answer.ErrorCode = st.sslSetupCode;
      answer.ErrorDetail = st.sslSetupError.empty() ? detail : st.sslSetupError;
    } else {
      answer.ErrorCode = MapCurlError(rc, verifyResult, detail, st);
      answer.ErrorDetail = detail;
    }
  } else {
    // An HTTP error such as 500 is still an answer received, with ErrorCode 0, so callers must
    // look at Status too.
    answer.Received = status != 0;
    if (!answer.Received) answer.ErrorCode = erro_internet::kRespostaInvalida;
  }
  // Only a call that ended cleanly leaves its connection for the next; any
  // other ends with its handle, which closes the connection.
  if (answer.ErrorCode == 0) Pool().Give(std::move(handle));
  else handle->current = nullptr;
  return answer;
}

TUrlPartes DividirUrl(std::string_view url) {
  GlobalInit();
  TUrlPartes p;
  CURLU* h = curl_url();
  if (!h) return p;
  std::string u(url);
  // The flag accepts schemes the library cannot transfer, so splitting succeeds for them and Post
  // is where the protocol is refused.
  if (curl_url_set(h, CURLUPART_URL, u.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    auto get = [&](CURLUPart part, std::string& out) {
      char* v = nullptr;
      // No flag asks for a default port, so Porta stays empty unless the URL names one;
      // PortaEfetiva fills that gap. The string returned is the caller's to free, and freeing null
      // is allowed.
      if (curl_url_get(h, part, &v, 0) == CURLUE_OK && v) out = v;
      curl_free(v);
    };
    get(CURLUPART_SCHEME, p.Protocolo);
    get(CURLUPART_HOST, p.Host);
    get(CURLUPART_PORT, p.Porta);
    std::string path, query;
    get(CURLUPART_PATH, path);
    get(CURLUPART_QUERY, query);
    p.Caminho = path.empty() ? "/" : path;
    if (!query.empty()) p.Caminho += "?" + query;
    p.Valida = !p.Protocolo.empty() && !p.Host.empty();
  }
  curl_url_cleanup(h);
  return p;
}

int PortaEfetiva(const TUrlPartes& partes) {
  if (!partes.Porta.empty()) {
    try {
      // A port that is not a number or does not fit an int falls through to the scheme's default.
      return std::stoi(partes.Porta);
    } catch (const std::exception&) {
    }
  }
  return rtl::SameText(partes.Protocolo, "https") ? 443 : 80;
}

std::string VersaoBibliotecaTLS() { return OpenSSL_version(OPENSSL_VERSION); }

}  // namespace dfe
