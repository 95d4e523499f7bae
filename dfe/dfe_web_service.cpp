/*
 * Runs one SOAP call as a fixed sequence of virtual steps that hand their results on through the
 * object's public members. Executar resets the object, obtains the URL, service and action, has
 * DadosMsg built, wraps it in Envelope, sends that and gives the answer in Resposta to
 * TratarResposta. Steps that depend on the concrete service only raise an error here. The order
 * matters, since each step reads what earlier ones stored. The message callback is shared by the
 * whole process and guarded by a mutex.
 */
#include "dfe/dfe_web_service.h"

#include <mutex>

#include "dfe/configuracoes.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "dfe/resposta_soap.h"
#include "dfe/vst_dfe.h"
#include "foundation/dfe_util.h"
#include "foundation/time_zone.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace dfe {

using foundation::EVstDFeException;

namespace {

constexpr const char* kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr size_t kMaxPrefixo = 120;

// Function-local statics are built at first use, so the callback can be installed even while other
// static objects are being initialised.
std::mutex& MutexExibir() {
  static std::mutex m;
  return m;
}
TExibirMensagemWS& ExibirMensagem() {
  static TExibirMensagemWS f;
  return f;
}

// Counts bytes and accepts ASCII only, so an accented letter fails at its first UTF-8 byte, and so
// do dots and slashes. A 44-digit key passes.
bool PrefixoValido(const std::string& p) {
  if (p.empty() || p.size() > kMaxPrefixo) return false;
  for (unsigned char c : p)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
          c == '_'))
      return false;
  return true;
}

std::string DataHoraArquivo() { return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()); }

}  // namespace

void SetExibirMensagemWS(TExibirMensagemWS Funcao) {
  std::lock_guard<std::mutex> l(MutexExibir());
  ExibirMensagem() = std::move(Funcao);
}

// AOwner must not be null, as it is dereferenced here, and must outlive the service, which keeps
// pointers to it and to its configuration.
TDFeWebService::TDFeWebService(TVstDFe* AOwner)
    : AtributosEnvelope(
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
          "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\""),
      FPDFeOwner(AOwner),
      FPConfiguracoes(&AOwner->Configuracoes()) {
  TDFeWebService::Clear();
}

// Also runs at the start of each Executar, through PrepararServico, so a DadosMsg filled before
// the call is lost. Envelope and URL are left alone here, because MontarEnvelope and DefinirURL
// replace them.
void TDFeWebService::Clear() {
  FHTTPResultCode = 0;
  DadosMsg.clear();
  Resposta.clear();
  RetornoServico.clear();
  Mensagem.clear();
  if (TVstIntegrador* i = FPDFeOwner->Integrador()) i->Limpar();
}

void TDFeWebService::RegistrarLog(const std::string& Msg, bool Exibir) {
  if (Msg.empty()) return;
  bool tratado = false;
  FPDFeOwner->GravarLog(Msg, tratado);
  if (!tratado && Exibir && FPConfiguracoes->WebServices().Visualizar) {
    TExibirMensagemWS f;
    {
      // The callback is copied under the lock and called outside it: a message box that blocks
      // does not hold up other threads, and the callback may itself call SetExibirMensagemWS
      // without a deadlock.
      std::lock_guard<std::mutex> l(MutexExibir());
      f = ExibirMensagem();
    }
    if (f) f(Msg);
  }
}

void TDFeWebService::LancarErro(const std::string& Msg, const std::exception* E) {
  FPDFeOwner->LancarErro(Msg, E);
}

bool TDFeWebService::Executar() {
  RegistrarLog(std::string("Inicio ") + ClassName(), false);
  PrepararServico();
  bool resultado = false;
  // PrepararServico stands before this try, so its failures leave without EncerrarServico. From
  // here on EncerrarServico runs on both ways out.
  try {
    DefinirDadosMsg();
    if (FPDFeOwner->Integrador()) PrepararIntegrador();
    MontarEnvelope();
    GravarRequisicao();
    // Failures in sending, reading or saving the answer pass through MensagemDeErro and
    // LancarErro. Those of the steps above, such as DefinirDadosMsg, go to the outer catch and on
    // to the caller as they are.
    try {
      Transmitir();
      resultado = TratarResposta();
      // A refusal always carries its reason, also when the answer was not the expected one.
      if (!resultado && rtl::Trim(Mensagem).empty()) Mensagem = MotivoDaResposta();
      RegistrarLog(MensagemDeRetorno(), true);
      GravarRetorno();
    } catch (const std::exception& E) {
      // resultado may already be true when GravarRetorno fails. LancarErro can return if the error
      // was marked handled, and the call then ends with false.
      resultado = false;
      LancarErro(MensagemDeErro(E), &E);
    }
  } catch (...) {
    EncerrarServico();
    throw;
  }
  EncerrarServico();
  return resultado;
}

void TDFeWebService::PrepararServico() {
  Clear();
  DefinirURL();
  if (URL.empty()) LancarErro(std::string("URL não definida para: ") + ClassName());
  DefinirServicoEAction();
  if (Servico.empty()) LancarErro(std::string("Servico não definido para: ") + ClassName());
  if (SoapAction.empty()) LancarErro(std::string("SoapAction não definido para: ") + ClassName());
  // Has to follow the check for an empty action: "*" passes it as a deliberate absence of action
  // and is emptied only afterwards.
  if (SoapAction == "*") SoapAction.clear();
}

// A derived class that does not override this step ends in LancarErro with its ClassName in the
// message. The four methods below work the same way.
void TDFeWebService::DefinirServicoEAction() {
  Servico.clear();
  SoapAction.clear();
  LancarErro(std::string("DefinirServicoEAction não implementado para: ") + ClassName());
}

void TDFeWebService::DefinirURL() {
  LancarErro(std::string("DefinirURL não implementado para: ") + ClassName());
}

void TDFeWebService::DefinirDadosMsg() {
  DadosMsg.clear();
  LancarErro(std::string("DefinirDadosMsg não implementado para: ") + ClassName());
}

// Called from MontarCabecalho, which MontarEnvelope uses only with a header, so a service with an
// empty ElementoCabecalho can do without its own version.
std::string TDFeWebService::GerarVersaoDadosSoap() {
  LancarErro(std::string("GerarVersaoDadosSoap não implementado para: ") + ClassName());
  return "";
}

bool TDFeWebService::TratarResposta() {
  LancarErro(std::string("TratarResposta não implementado para: ") + ClassName());
  return false;
}

// Runs after DefinirDadosMsg, so VersaoDados may still be set there. Transmitir later adds "dados"
// to these same parameters, which is why they are emptied here and not at sending.
void TDFeWebService::PrepararIntegrador() {
  TVstIntegrador* i = FPDFeOwner->Integrador();
  if (!i) return;
  i->Limpar();
  i->Parametros.SetValues("versaoDados", VersaoDados);
  i->Parametros.SetValues("cUF", rtl::IntToStr(FPConfiguracoes->WebServices().UFCodigo()));
}

// DadosMsg goes in as it stands, without escaping, so it must be well-formed XML with no
// declaration of its own, which XML allows only at the very start of a text. Servico serves as the
// namespace of both the header and the body element.
void TDFeWebService::MontarEnvelope() {
  const std::string& P = PrefixoEnvelope;
  std::string e = "<" + P + ":Envelope " + AtributosEnvelope + ">";
  if (!ElementoCabecalho.empty()) {
    e += "<" + P + ":Header>";
    e += "<" + ElementoCabecalho + " xmlns=\"" + Servico + "\">";
    e += MontarCabecalho();
    e += "</" + ElementoCabecalho + ">";
    e += "</" + P + ":Header>";
  }
  e += "<" + P + ":Body>";
  e += "<" + ElementoCorpo + " xmlns=\"" + Servico + "\">";
  e += DadosMsg;
  e += "</" + ElementoCorpo + ">";
  e += "</" + P + ":Body>";
  e += "</" + P + ":Envelope>";
  Envelope = std::move(e);
}

std::string TDFeWebService::MontarCabecalho() { return MontarUF() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::MontarUF() {
  return "<cUF>" + rtl::IntToStr(FPConfiguracoes->WebServices().UFCodigo()) + "</cUF>";
}

std::string TDFeWebService::PrefixoWsdl() { return FPDFeOwner->GetNameSpaceURI() + "/wsdl/"; }

// Acao brings its own separator: with the namespace "N", Nome "X" and Acao "/y" give Servico
// "N/wsdl/X" and SoapAction "N/wsdl/X/y".
void TDFeWebService::DefinirServicoWsdl(std::string_view Nome, std::string_view Acao) {
  Servico = PrefixoWsdl() + std::string(Nome);
  SoapAction = Servico + std::string(Acao);
}

std::string TDFeWebService::PrefixoArquivo() { return DataHoraArquivo(); }

std::string TDFeWebService::PrefixoSeguro() {
  std::string p = PrefixoArquivo();
  if (PrefixoValido(p)) return p;
  // Taken once, so that the name in the log is the one the file gets.
  const std::string seguro = DataHoraArquivo();
  RegistrarLog("Prefixo de arquivo recusado: \"" + rtl::Utf8Copy(p, 1, 60) + "\"; usado " + seguro);
  return seguro;
}

void TDFeWebService::Salvar(const std::string& Sufixo, const std::string& Conteudo, bool Soap,
                            const std::string& Prefixo, bool ConteudoEhUTF8) {
  const std::string nome = Prefixo + "-" + Sufixo + (Soap ? "-soap.xml" : ".xml");
  FPDFeOwner->SalvarArquivo(nome, Conteudo, "", ConteudoEhUTF8);
}

// Runs before Transmitir, so the request is on disk even if sending fails. The saved envelope
// therefore lacks the XML declaration that Transmitir may add.
void TDFeWebService::GravarRequisicao() {
  if (SufixoEnvio.empty()) return;
  // One prefix for both files keeps their names paired even if the clock moves on between the two
  // writes.
  const std::string prefixo = PrefixoSeguro();
  if (FPConfiguracoes->Geral().Salvar)
    Salvar(SufixoEnvio, DadosMsg, false, prefixo, foundation::PossuiAssinaturaXML(DadosMsg));
  if (FPConfiguracoes->WebServices().Salvar)
    Salvar(SufixoEnvio, Envelope, true, prefixo, foundation::PossuiAssinaturaXML(Envelope));
}

// Reached only after TratarResposta has returned, so an exception in sending or reading leaves no
// answer file. The prefix is asked for again, and a date-time prefix can be later than the
// request's.
void TDFeWebService::GravarRetorno() {
  if (SufixoResposta.empty()) return;
  const std::string prefixo = PrefixoSeguro();
  if (FPConfiguracoes->Geral().Salvar) Salvar(SufixoResposta, RetornoServico, false, prefixo, true);
  if (FPConfiguracoes->WebServices().Salvar) Salvar(SufixoResposta, Resposta, true, prefixo, true);
}

void TDFeWebService::GravarNaPasta(const std::string& Pasta, bool Requisicao, bool ComSoap) {
  const std::string& sufixo = Requisicao ? SufixoEnvio : SufixoResposta;
  if (sufixo.empty()) return;
  const std::string prefixo = PrefixoArquivo() + "-" + sufixo;
  if (FPConfiguracoes->Geral().Salvar)
    FPDFeOwner->SalvarArquivo(prefixo + ".xml", Requisicao ? DadosMsg : RetornoServico, Pasta);
  if (ComSoap && FPConfiguracoes->WebServices().Salvar)
    FPDFeOwner->SalvarArquivo(prefixo + "-soap.xml", Requisicao ? Envelope : Resposta, Pasta);
}

void TDFeWebService::Transmitir() {
  RetornoServico.clear();
  Resposta.clear();

  TCertificadosConf& cert = FPConfiguracoes->Certificados();
  TDFeSSL& ssl = FPDFeOwner->SSL();
  // Needs both a configured certificate and VerificarValidade. It stands outside the retry loop,
  // so an expired certificate stops the call before anything is sent and without OnTransmitError.
  if ((!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty()) &&
      cert.VerificarValidade) {
    const rtl::TDateTime validade = ssl.ValidadeCertificado();
    if (rtl::Now() > validade)
      throw EVstDFeException("Data de Validade do Certificado já expirou: " +
                             rtl::FormatDateTime("dd/mm/yyyy", validade));
  }

  // A signed envelope is left byte for byte as it was. The declaration is added before the loop,
  // so a retry does not add a second one.
  if ((MimeType.empty() || rtl::LowerCase(MimeType).find("xml") != std::string::npos) &&
      !foundation::PossuiAssinaturaXML(Envelope) && !XmlEhUTF8(Envelope))
    Envelope = kDeclaracaoUTF8 + Envelope;  // texts are UTF-8 in memory already

  bool retentar = true;
  while (retentar) {
    // Reset on each turn, so OnTransmitError has to ask for every further attempt.
    retentar = false;
    bool tratado = false;
    RetornoServico.clear();
    Resposta.clear();
    int32_t httpResultCode = 0;
    int32_t internalErrorCode = 0;
    try {
      TVstIntegrador* integrador = FPDFeOwner->Integrador();
      // The application's hook comes first, then the integrador, and the direct connection only
      // when neither is there.
      if (FPDFeOwner->OnTransmit) {
        FPDFeOwner->OnTransmit(Envelope, URL, SoapAction, MimeType, Resposta, httpResultCode,
                               internalErrorCode);
        if (internalErrorCode != 0) throw EVstDFeException("Erro ao Transmitir");
      } else if (integrador) {
        integrador->Parametros.SetValues("dados", rtl::EncodeBase64(Envelope));
        const std::vector<std::string> campos = rtl::Split(integrador->Enviar(true), '|');
        // The seventh field holds the answer in Base64. Three to five fields raise the third as
        // the error text, so "a|b|c" raises "c"; fewer raise the fixed message, and exactly six
        // leave Resposta empty.
        if (campos.size() >= 7) {
          Resposta = rtl::DecodeBase64(campos[6]);
        } else if (campos.size() < 6) {
          throw EVstDFeException(campos.size() < 3 ? std::string("Resposta do Integrador inválida")
                                                   : campos[2]);
        }
      } else {
        try {
          Resposta = ssl.Enviar(Envelope, URL, SoapAction, MimeType);
        } catch (...) {
          // The assignments after the try are skipped when Enviar throws, so the codes are fetched
          // here for OnTransmitError.
          httpResultCode = ssl.HTTPResultCode();
          internalErrorCode = ssl.InternalErrorCode();
          throw;
        }
        httpResultCode = ssl.HTTPResultCode();
        internalErrorCode = ssl.InternalErrorCode();
      }
      FHTTPResultCode = httpResultCode;
    } catch (const std::exception&) {
      FHTTPResultCode = httpResultCode;
      if (FPDFeOwner->OnTransmitError)
        FPDFeOwner->OnTransmitError(httpResultCode, internalErrorCode, URL, Envelope, SoapAction,
                                    retentar, tratado);
      // With tratado alone the loop ends normally, and Executar goes on to TratarResposta with an
      // empty Resposta.
      if (!retentar && !tratado) throw;
      Resposta.clear();
    }
  }
}

void TDFeWebService::EncerrarServico() {}

// When TratarResposta calls this, the exception lands in Executar's inner catch and so reaches
// LancarErro.
void TDFeWebService::ExigirResposta() {
  if (!RetornoServico.empty()) return;
  throw EVstDFeException(MotivoDaResposta());
}

std::string TDFeWebService::MotivoDaResposta() const {
  // At most this many characters of an answer reach a message.
  constexpr int kMaximo = 300;
  // Utf8Copy counts characters and so splits none; the byte sizes are compared only to see whether
  // something was cut. A text of 300 characters stays whole, one of 301 gets the dots.
  const auto limitar = [&](const std::string& t) {
    const std::string curto = rtl::Utf8Copy(t, 1, kMaximo);
    return curto.size() < t.size() ? curto + "..." : curto;
  };
  // The authority's own words, when its answer carries them.
  for (std::string_view elemento : {"erro", "xMotivo", "faultstring", "Text"}) {
    const std::string texto = rtl::Trim(ConteudoDoElemento(Resposta, {elemento}));
    // Content with "<" holds nested elements instead of plain words, so the next name in the list
    // is tried.
    if (!texto.empty() && texto.find('<') == std::string::npos) return limitar(texto);
  }
  std::string msg = "Erro ao obter resposta do webservice.";
  if (FHTTPResultCode > 0) msg += " (HTTP " + rtl::IntToStr(FHTTPResultCode) + ")";
  if (!Resposta.empty()) msg += "\r\n" + limitar(Resposta);
  return msg;
}

// If Assinar throws, DadosMsg keeps its former value, and the error shows MsgErro and the cause on
// separate lines.
void TDFeWebService::AssinarDados(const std::string& ConteudoXML, const std::string& docElement,
                                  const std::string& infElement, const std::string& MsgErro,
                                  const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces,
                                  const std::string& IdSignature) {
  try {
    DadosMsg = FPDFeOwner->SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                         SelectionNamespaces, IdSignature, "");
  } catch (const std::exception& E) {
    std::string texto = MsgErro;
    if (!texto.empty()) texto += "\r\n";
    LancarErro(texto + E.what());
  }
}

// RegistrarLog ignores an empty text, so without an override no summary is logged after an answer.
std::string TDFeWebService::MensagemDeRetorno() { return ""; }

// The exception itself still goes to LancarErro beside this empty text.
std::string TDFeWebService::MensagemDeErro(const std::exception&) { return ""; }

void TDFeWebService::CopiarOpcoesGerador(foundation::TGeradorOpcoes& Opcoes) {
  const TGeralConf& g = FPConfiguracoes->Geral();
  Opcoes.FormatoAlerta = g.FormatoAlerta();
  Opcoes.RetirarAcentos = g.RetirarAcentos;
  Opcoes.RetirarEspacos = g.RetirarEspacos;
  Opcoes.IdentarXML = g.IdentarXML;
  Opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
  // Shared by the process: among components with different zones, the last call decides for all.
  foundation::TimeZoneConfGlobal().Assign(FPConfiguracoes->WebServices().TimeZoneConf());
}

}  // namespace dfe
