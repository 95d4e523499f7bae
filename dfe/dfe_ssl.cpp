/*
 * Keeps the settings for certificate, signature and transport and passes the work to three
 * replaceable back-ends that the object owns. A send first makes sure the certificate is loaded,
 * if it is to be presented, then either calls the transport directly or hands a copy of the
 * request to a TDFeSendThread, whose own transport can be abandoned at a deadline. Both ways take
 * gTravaEnvio, so sends run one at a time in the process. Changing a certificate setting unloads
 * the loaded certificate. While FSegredoIlegivel holds a text, reading the password, signing and
 * sending raise it.
 */
#include "dfe/dfe_ssl.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <istream>
#include <iterator>
#include <thread>

#include "dfe/dfe_ssl_backends.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace dfe {

using foundation::EVstDFeException;

namespace {

// Serialises every send of every TDFeSSL of the process.
std::timed_mutex gTravaEnvio;

// Called by the back-end setters when no factory exists for the chosen kind, before the current
// back-end is replaced.
[[noreturn]] void RaiseSemSuporte(std::string_view nome) {
  throw EVstDFeException("Suporte a \"" + std::string(nome) +
                         "\" foi desativado na compilação da biblioteca");
}

// The whole content of a stream from position 0.
std::string LerStream(std::istream& s) {
  // seekg does nothing on a stream whose fail state is set, so the state is cleared before the
  // seek as well as after it.
  s.clear();
  s.seekg(0, std::ios::beg);
  s.clear();
  return std::string(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
}

}  // namespace

// ---------------------------------------------------------------------------
// The send worker: posts through its own transport of the same class while
// the caller waits with a deadline. It holds the process-wide send lock for
// its send and lives until the caller has stopped it.
class TDFeSendThread {
public:
  TDFeSendThread(TDFeSSL* ADFeSSL, const TDFeSSLHttpClass& classe, const std::string& ConteudoXML,
                 const std::string& URL, const std::string& SoapAction,
                 const std::string& MimeType) {
    if (!ADFeSSL || ConteudoXML.empty() || URL.empty())
      throw EVstDFeException("TDFeSendThread, parâmetros inválidos");
    transporte_ = classe.CriarNovaInstancia(ADFeSSL);
    // The request is copied because the worker may still be sending after the caller has timed out
    // and its strings are gone.
    conteudo_ = ConteudoXML;
    url_ = URL;
    soapAction_ = SoapAction;
    mimeType_ = MimeType;
    // Started only after the fields above are set, since Executar reads them without taking m_.
    thread_ = std::thread([this] { Executar(); });
  }

  // Destroying a joinable std::thread ends the process, so the worker is stopped and joined first.
  // This blocks until a cancelled send has returned from the transport.
  ~TDFeSendThread() {
    Parar();
    if (thread_.joinable()) thread_.join();
  }

  // Waits until an answer arrives, the send ends or the deadline passes,
  // checking at least every 50 ms.
  void Aguardar(std::chrono::steady_clock::time_point prazo) {
    std::unique_lock<std::mutex> l(m_);
    while (resposta_.empty() && !terminou_ && std::chrono::steady_clock::now() <= prazo)
      cv_.wait_for(l, std::chrono::milliseconds(50));
  }

  // Stops the worker: a send in progress is cancelled (its transport is used
  // for this one send, and a cancel stays in force even when it comes before
  // the transfer has started), then the thread is told to end.
  void Parar() {
    bool abortar = false;
    {
      std::lock_guard<std::mutex> l(m_);
      // ocupado_ is true only while Enviar runs. Resetting it here makes a second call to Parar,
      // such as the one from the destructor, skip the cancel.
      if (ocupado_) {
        ocupado_ = false;
        abortar = true;
      }
      terminar_ = true;
    }
    cv_.notify_all();
    // Called after m_ is released, so the worker can take the mutex to publish its result while
    // the cancel is under way.
    if (abortar) transporte_->Cancelar();
  }

  std::string Resposta() {
    std::lock_guard<std::mutex> l(m_);
    return resposta_;
  }
  bool Terminou() {
    std::lock_guard<std::mutex> l(m_);
    return terminou_;
  }
  std::exception_ptr Erro() {
    std::lock_guard<std::mutex> l(m_);
    return erro_;
  }
  int32_t HTTPResultCode() {
    std::lock_guard<std::mutex> l(m_);
    return httpResultCode_;
  }
  int32_t InternalErrorCode() {
    std::lock_guard<std::mutex> l(m_);
    return internalErrorCode_;
  }
  // Joins when the thread has left its send (it ends at once once told to).
  bool Finalizar() {
    // Returns false without blocking while the send is still running; the caller must then keep
    // the worker alive and let its destructor join it later.
    if (!Terminou()) return false;
    Parar();
    if (thread_.joinable()) thread_.join();
    return true;
  }

private:
  // Runs on the worker thread: takes the send lock, sends, publishes the result, then stays until
  // told to end. terminou_ is set on each way out, so Aguardar never waits for a worker that has
  // given up.
  void Executar() {
    std::unique_lock<std::timed_mutex> trava(gTravaEnvio, std::defer_lock);
    // A worker stopped while it waits for the lock gives up without sending:
    // the caller has already reported the time-out.
    while (!trava.try_lock_for(std::chrono::milliseconds(10))) {
      std::lock_guard<std::mutex> l(m_);
      if (terminar_) {
        terminou_ = true;
        cv_.notify_all();
        return;
      }
    }
    {
      std::lock_guard<std::mutex> l(m_);
      // Checked again because a stop may arrive after the last failed try and before the lock is
      // obtained. Testing terminar_ and setting ocupado_ under one hold of m_ leaves Parar two
      // cases: it comes first and nothing is sent, or it finds ocupado_ set and cancels the
      // transport.
      if (terminar_) {
        terminou_ = true;
        cv_.notify_all();
        return;
      }
      ocupado_ = true;
    }
    std::string resposta;
    std::exception_ptr erro;
    // An exception that left the thread function would end the process, so it is stored here and
    // rethrown in the caller's thread by EnviarPorThread.
    try {
      resposta = transporte_->Enviar(conteudo_, url_, soapAction_, mimeType_);
    } catch (...) {
      erro = std::current_exception();
    }
    const int32_t http = transporte_->HTTPResultCode();
    const int32_t interno = transporte_->InternalErrorCode();
    {
      // Answer, error, codes and terminou_ change under one hold of m_, so whoever sees terminou_
      // true also sees the complete result.
      std::lock_guard<std::mutex> l(m_);
      resposta_ = std::move(resposta);
      erro_ = erro;
      httpResultCode_ = http;
      internalErrorCode_ = interno;
      ocupado_ = false;
      terminou_ = true;
    }
    // Released before the wait below, so other sends can start while this worker is still waiting
    // to be told to end.
    trava.unlock();
    cv_.notify_all();
    std::unique_lock<std::mutex> l(m_);
    while (!terminar_) cv_.wait_for(l, std::chrono::milliseconds(10));
  }

  std::unique_ptr<TDFeSSLHttpClass> transporte_;
  std::string conteudo_, url_, soapAction_, mimeType_;
  std::mutex m_;
  std::condition_variable cv_;
  std::string resposta_;
  std::exception_ptr erro_;
  int32_t httpResultCode_ = 0;
  int32_t internalErrorCode_ = 0;
  bool ocupado_ = false;
  bool terminou_ = false;
  bool terminar_ = false;
  std::thread thread_;  // last: starts after every other member exists
};

// ---------------------------------------------------------------------------
// TDFeSSL

TDFeSSL::TDFeSSL() {
  AntesDeAssinar = nullptr;
  // Also creates the three base back-ends, which most methods dereference without a null check.
  Clear();
}

TDFeSSL::~TDFeSSL() {
  // Workers go first: their transports were created with a pointer to this object, which must stay
  // whole until they are joined.
  AguardarThreads();
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass.reset();
  FSSLHttpClass.reset();
  FSSLXmlSignClass.reset();
  LimparSegredo(FSenha);
  LimparSegredo(FK);
  LimparSegredo(FDadosPFX);
}

void TDFeSSL::Clear() {
  FArquivoPFX.clear();
  LimparSegredo(FDadosPFX);
  FNumeroSerie.clear();
  ProxyHost.clear();
  ProxyPort.clear();
  ProxyUser.clear();
  LimparSegredo(ProxyPass);
  LimparSegredo(FSenha);
  LimparSegredo(FK);
  FSegredoIlegivel.clear();
  NameSpaceURI.clear();
  FSSLCryptLib = cryNone;
  FSSLHttpLib = httpNone;
  // The signer kind is reset together with its back-end, so the stored
  // kind always names the signer in place.
  FSSLXmlSignLib = xsNone;
  TimeOut = 5000;
  TimeOutPorThread = false;
  TamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;
  ArquivoCAs.clear();
  SSLType = LT_all;
  SSLDgst = dgstSHA1;
  StoreLocation = slCurrentUser;
  StoreName = "My";
  UseCertificateHTTP = true;
  FUltimoEnvioPorThread = false;

  AguardarThreads();
  // The pointer is null when the constructor calls this method; on later calls the old back-end
  // gives up its certificate before it is replaced.
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(this);
  FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
  FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(this);
}

// ---- back-ends ----

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib v) {
  // Choosing the same kind again keeps the present back-end together with its loaded certificate.
  if (v == FSSLCryptLib) return;
  std::unique_ptr<TDFeSSLCryptClass> novo;
  if (v == cryNone) {
    novo = std::make_unique<TDFeSSLCryptClass>(this);
  } else {
    auto fabrica = FabricaSSLCrypt(v);
    if (!fabrica) RaiseSemSuporte(GetEnumName(v));
    novo = fabrica(this);
  }
  // Reached only once the new back-end exists. If its creation raises, the old one stays in place
  // with its certificate still loaded and FSSLCryptLib unchanged.
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass = std::move(novo);
  FSSLCryptLib = v;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib v) {
  if (v == FSSLHttpLib) return;
  const TSSLHttpLib anterior = FSSLHttpLib;
  // The transport reads the kind while it is created (WinINet or WinHTTP).
  FSSLHttpLib = v;
  try {
    std::unique_ptr<TDFeSSLHttpClass> novo;
    if (v == httpNone) {
      novo = std::make_unique<TDFeSSLHttpClass>(this);
    } else {
      auto fabrica = FabricaSSLHttp(v);
      if (!fabrica) RaiseSemSuporte(GetEnumName(v));
      novo = fabrica(this);
    }
    // The old transport lives until this assignment, so on failure the restored kind matches the
    // object still in place.
    FSSLHttpClass = std::move(novo);
  } catch (...) {
    FSSLHttpLib = anterior;
    throw;
  }
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib v) {
  if (v == FSSLXmlSignLib) return;
  std::unique_ptr<TDFeSSLXmlSignClass> novo;
  if (v == xsNone) {
    novo = std::make_unique<TDFeSSLXmlSignClass>(this);
  } else {
    // xsXmlSec is given an empty factory without asking the registry, so choosing it raises the
    // no-support error.
    auto fabrica = v == xsXmlSec ? TFabricaSSLXmlSign() : FabricaSSLXmlSign(v);
    if (!fabrica) RaiseSemSuporte(GetEnumName(v));
    novo = fabrica(this);
  }
  FSSLXmlSignClass = std::move(novo);
  FSSLXmlSignLib = v;
}

// ---- certificate settings ----

void TDFeSSL::DescarregarSeCarregado() {
  if (FSSLCryptClass && FSSLCryptClass->CertificadoCarregado()) DescarregarCertificado();
}

void TDFeSSL::SetArquivoPFX(const std::string& v) {
  if (v == FArquivoPFX) return;
  FArquivoPFX = v;
  // Data held in memory belongs to the previous choice of certificate, so a new file name discards
  // it.
  LimparSegredo(FDadosPFX);
  DescarregarSeCarregado();
}

void TDFeSSL::SetDadosPFX(const std::string& v) {
  if (v == FDadosPFX) return;
  LimparSegredo(FDadosPFX);
  FDadosPFX = v;
  DescarregarSeCarregado();
}

void TDFeSSL::SetNumeroSerie(const std::string& v) {
  if (v == FNumeroSerie) return;
  // For example "01 ab 2f" is stored as "01AB2F".
  FNumeroSerie = rtl::Trim(rtl::UpperCase(rtl::StringReplace(v, " ", "")));
  LimparSegredo(FDadosPFX);
  DescarregarSeCarregado();
}

std::string TDFeSSL::Senha() const {
  if (!FSegredoIlegivel.empty()) throw EVstDFeException(FSegredoIlegivel);
  // The scramble is its own inverse: applying it again with the same FK gives back the clear
  // password.
  return XorScramble(FSenha, FK);
}

void TDFeSSL::SetSegredoIlegivel(std::string v) {
  FSegredoIlegivel = std::move(v);
  DescarregarSeCarregado();
}

// Compares in scrambled form, so the stored password is not turned back into clear text. An
// unchanged password returns early and leaves the certificate loaded; a changed one gets a new
// key.
void TDFeSSL::SetSenha(const std::string& v) {
  if (!FK.empty()) {
    std::string atual = XorScramble(v, FK);
    const bool igual = atual == FSenha;
    LimparSegredo(atual);
    if (igual) return;
  }
  LimparSegredo(FK);
  // The key must be renewed before FSenha is computed, because Senha() can only undo the scramble
  // with the key that was used here.
  FK = ChaveHoraDoDia();
  LimparSegredo(FSenha);
  FSenha = XorScramble(v, FK);
  DescarregarSeCarregado();
}

// ---- operations ----

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces,
                             const std::string& IdSignature, const std::string& AtributoId) {
  if (!FSegredoIlegivel.empty()) throw EVstDFeException(FSegredoIlegivel);
  // Remembered before signing, because the back-end may return the document without its
  // declaration or with another one. Left empty when the text is not taken for UTF-8, and the
  // signed result is then returned unchanged.
  const std::string declaracao = XmlEhUTF8(ConteudoXML) ? ObtemDeclaracaoXML(ConteudoXML) : "";

  std::string resultado;
  bool assinadoPeloGancho = false;
  if (AntesDeAssinar) {
    // The hook works on a copy, so comparing it with the input shows whether it signed. Its text
    // is returned as it is, without the declaration step below.
    std::string copia = ConteudoXML;
    AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    if (copia != ConteudoXML) {
      resultado = std::move(copia);
      assinadoPeloGancho = true;
    }
  }
  if (assinadoPeloGancho) return resultado;

  resultado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                        SelectionNamespaces, IdSignature, AtributoId);
  if (!declaracao.empty()) {
    // Restores the original declaration: it is put in front when the signed text has none, takes
    // the place of a different one, and nothing changes when both are equal.
    const std::string nova = ObtemDeclaracaoXML(resultado);
    if (nova.empty()) {
      resultado = declaracao + resultado;
    } else if (nova != declaracao) {
      resultado = rtl::StringReplace(resultado, nova, declaracao, rtl::rfNone);
    }
  }
  return resultado;
}

std::string TDFeSSL::Enviar(std::string& ConteudoXML, const std::string& URL,
                            const std::string& SoapAction, std::string MimeType) {
  if (!FSegredoIlegivel.empty()) throw EVstDFeException(FSegredoIlegivel);
  // The documents and the certificate's key never travel in clear.
  if (rtl::StartsText("http:", rtl::TrimLeft(URL)))
    throw EVstDFeException("URL recusada, os serviços só são acessados por HTTPS: " + URL);
  // Done before the send lock is taken and before the deadline starts, so loading the certificate
  // does not use up TimeOut.
  if (UseCertificateHTTP) GarantirCertificado();
  if (MimeType.empty()) MimeType = "application/soap+xml; charset=utf-8";

  if (!TimeOutPorThread) {
    // Set before the send so that, even if it raises, the result codes are read from this object's
    // own transport. Waiting for the lock has no time limit on this path.
    FUltimoEnvioPorThread = false;
    std::lock_guard<std::timed_mutex> trava(gTravaEnvio);
    return FSSLHttpClass->Enviar(ConteudoXML, URL, SoapAction, MimeType);
  }
  return EnviarPorThread(ConteudoXML, URL, SoapAction, MimeType);
}

std::string TDFeSSL::EnviarPorThread(const std::string& ConteudoXML, const std::string& URL,
                                     const std::string& SoapAction, const std::string& MimeType) {
  // Joins workers left over from earlier time-outs. It comes before the deadline is computed, so
  // this wait is not counted in it, whereas the new worker's wait for the send lock is.
  AguardarThreads();
  // Whole seconds: 5000 gives 5 s, 1500 gives 1 s, 999 gives 0 s.
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(TimeOut / 1000);

  auto worker = std::make_shared<TDFeSendThread>(this, *FSSLHttpClass, ConteudoXML, URL,
                                                 SoapAction, MimeType);
  worker->Aguardar(prazo);
  const std::string resposta = worker->Resposta();
  // Read before Parar, which may cancel the send. An error caused by that cancel is therefore not
  // picked up, and the caller gets the time-out message.
  const bool terminou = worker->Terminou();
  worker->Parar();

  // The codes of the last send are the worker's own.
  FUltimoEnvioPorThread = true;
  // A send cut off by the deadline has no final codes yet, so both are reported as 0.
  FHTTPResultCodeThread = terminou ? worker->HTTPResultCode() : 0;
  FInternalErrorCodeThread = terminou ? worker->InternalErrorCode() : 0;
  std::exception_ptr erro = terminou ? worker->Erro() : nullptr;

  // A worker still inside its send is kept in FThreads. The next threaded send, Clear or the
  // destructor joins it.
  if (!worker->Finalizar()) FThreads.push_back(worker);

  if (resposta.empty()) {
    // A failed send reports its own error instead of a time-out.
    if (erro) std::rethrow_exception(erro);
    throw EVstDFeException("Timeout - Não foi possível obter a resposta do servidor");
  }
  return resposta;
}

void TDFeSSL::AguardarThreads() {
  // Called with workers already stopped: each ends as soon as its transport
  // returns from the aborted send.
  FThreads.clear();
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArquivoSchema,
                      std::string& MensagemErro) {
  if (ArquivoSchema.empty()) throw EVstDFeException("Arquivo de Schema não especificado");
  if (!rtl::FileExists(ArquivoSchema))
    throw EVstDFeException("Arquivo \r\n" + ArquivoSchema + "\r\n" + "Não encontrado");
  // Emptied only after the schema checks, so when those raise the caller's text is left as it was.
  MensagemErro.clear();
  return FSSLXmlSignClass->Validar(ConteudoXML, ArquivoSchema, MensagemErro);
}

std::string TDFeSSL::CalcHash(std::istream* Stream, TSSLDgst Digest, TFormatoHash Formato,
                              bool ComAssinatura) {
  if (!Stream) throw EVstDFeException("Stream inválido");
  const std::string dados = LerStream(*Stream);
  return CalcHash(std::string_view(dados), Digest, Formato, ComAssinatura);
}

std::string TDFeSSL::CalcHash(std::string_view Texto, TSSLDgst Digest, TFormatoHash Formato,
                              bool ComAssinatura) {
  // Covers the stream overload too, since an empty stream arrives here as an empty text.
  if (Texto.empty()) throw EVstDFeException("Stream vazio");
  const std::string bytes = FSSLCryptClass->CalcHash(Texto, Digest, ComAssinatura);
  // Only the form of the result differs: a 20-byte SHA-1 digest stays 20 bytes in fhBinario and
  // becomes 28 characters in fhBase64.
  switch (Formato) {
    case fhHexa:
      return ParaHexa(bytes);
    case fhBase64:
      return rtl::Trim(rtl::EncodeBase64(bytes));
    case fhBinario:
      break;
  }
  return bytes;
}

bool TDFeSSL::ValidarHash(std::istream* Stream, TSSLDgst Digest, std::string_view Hash,
                          bool EhAssinatura) {
  if (!Stream) throw EVstDFeException("Stream inválido");
  const std::string dados = LerStream(*Stream);
  return ValidarHash(std::string_view(dados), Digest, Hash, EhAssinatura);
}

bool TDFeSSL::ValidarHash(std::string_view Texto, TSSLDgst Digest, std::string_view Hash,
                          bool EhAssinatura) {
  if (Texto.empty()) throw EVstDFeException("Stream vazio");
  if (Hash.empty()) throw EVstDFeException("Hash vazio");
  // Hash goes to the back-end undecoded, so a result of CalcHash must have been made with
  // fhBinario to be compared here.
  return FSSLCryptClass->ValidarHash(Texto, Digest, Hash, EhAssinatura);
}

void TDFeSSL::GarantirCertificado() { FSSLCryptClass->GarantirCertificado(); }

void TDFeSSL::DescarregarCertificado() {
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  // Unloads even when the argument is empty, so a false result from the next line leaves no
  // earlier certificate in use.
  DescarregarCertificado();
  if (DadosX509Base64.empty()) return false;
  return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ConferirCNPJCertificado(std::string_view CNPJDocumento) {
  const std::string doc = rtl::KeepDigits(CNPJDocumento);
  // The comparison needs two 14-digit numbers. A document issued under an 11-digit CPF, or a
  // certificate that yields no CNPJ, ends the check without an error.
  if (doc.size() != 14) return;
  const std::string cert = rtl::KeepDigits(CNPJCertificado());
  if (cert.size() != 14) return;
  const std::string erro = foundation::ValidarCNPJMsg(doc);
  if (!erro.empty()) throw EVstDFeException("Erro CNPJ Documento: " + erro);
  // The first 8 digits identify the company and the next 4 the branch, so a certificate of
  // 12345678 branch 0001 is accepted for a document of 12345678 branch 0002.
  if (doc.compare(0, 8, cert, 0, 8) != 0)
    throw EVstDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// ---- read-only ----

rtl::TDateTime TDFeSSL::ValidadeCertificado() { return FSSLCryptClass->ValidadeCertificado(); }
std::string TDFeSSL::CNPJCertificado() { return FSSLCryptClass->CNPJCertificado(); }
bool TDFeSSL::CertificadoCarregado() const {
  return FSSLCryptClass && FSSLCryptClass->CertificadoCarregado();
}

X509* TDFeSSL::ContextoCertificado() {
  GarantirCertificado();
  return FSSLCryptClass->ContextoCertificado();
}

EVP_PKEY* TDFeSSL::ChavePrivadaCertificado() {
  GarantirCertificado();
  return FSSLCryptClass->ChavePrivada();
}

TDadosCertificado& TDFeSSL::DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }

int32_t TDFeSSL::HTTPResultCode() const {
  // The worker's transport is gone once the worker is destroyed, so its codes come from the copies
  // taken by EnviarPorThread.
  return FUltimoEnvioPorThread ? FHTTPResultCodeThread : FSSLHttpClass->HTTPResultCode();
}

int32_t TDFeSSL::InternalErrorCode() const {
  return FUltimoEnvioPorThread ? FInternalErrorCodeThread : FSSLHttpClass->InternalErrorCode();
}

}  // namespace dfe
