#pragma once
// TDFeWebService: the fixed sequence of one call to a tax authority's SOAP
// web service (Executar), with the SOAP 1.2 envelope, the saved request and
// answer files, the transmission through the component's TDFeSSL or the
// application's hooks, and every failure routed to the component's error
// path (TVstDFe::LancarErro).
//
// Concrete services derive from a document-family base (NF-e, MDF-e) and
// supply DefinirServicoEAction, DefinirURL, DefinirDadosMsg, TratarResposta
// and Clear. Note that the constructor calls this class's own Clear: a
// derived class that needs its Clear at construction calls it itself.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/gerador.h"

namespace dfe {

class TVstDFe;
class TConfiguracoes;

// How RegistrarLog shows a line to the user when WebServices.Visualizar is
// set: the application installs a blocking message box. None by default.
using TExibirMensagemWS = std::function<void(const std::string& Mensagem)>;
void SetExibirMensagemWS(TExibirMensagemWS Funcao);

class TDFeWebService {
public:
  explicit TDFeWebService(TVstDFe* AOwner);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService&) = delete;
  TDFeWebService& operator=(const TDFeWebService&) = delete;

  virtual const char* ClassName() const { return "TDFeWebService"; }

  virtual void Clear();
  // Runs one call; true when TratarResposta reported success. Failures raise
  // EVstDFeException; false only when the log handler marked one handled.
  virtual bool Executar();

  // The writer options and the process-wide time-zone setting from the configuration.
  void CopiarOpcoesGerador(foundation::TGeradorOpcoes& Opcoes);

  TVstDFe* Owner() const { return FPDFeOwner; }

  std::string PrefixoEnvelope = "soap12";
  std::string AtributosEnvelope;
  std::string ElementoCabecalho = "nfeCabecMsg";  // empty: no Header
  std::string ElementoCorpo = "nfeDadosMsg";
  std::string DadosMsg;
  std::string Envelope;
  std::string Resposta;
  std::string RetornoServico;
  std::string Mensagem;
  std::string URL;
  std::string VersaoDados;
  std::string SufixoEnvio;     // empty: the request is not saved
  std::string SufixoResposta;  // empty: the answer is not saved
  std::string Servico;
  std::string SoapAction;  // "*": no action
  std::string MimeType;    // empty: the transport's default

protected:
  virtual void RegistrarLog(const std::string& Msg, bool Exibir = false);
  virtual void LancarErro(const std::string& Msg, const std::exception* E = nullptr);
  virtual void PrepararServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  virtual void PrepararIntegrador();
  virtual void MontarEnvelope();
  virtual void GravarRequisicao();
  virtual void Transmitir();
  virtual bool TratarResposta();
  virtual void GravarRetorno();
  virtual void EncerrarServico();
  // Raises MotivoDaResposta when the answer had no result element.
  virtual void ExigirResposta();
  // Why an answer gave no result: the authority's own text (an "erro",
  // "xMotivo" or SOAP fault text), else "Erro ao obter resposta do
  // webservice." with the HTTP status and the first characters of the answer.
  std::string MotivoDaResposta() const;
  virtual std::string PrefixoWsdl();
  // Servico := PrefixoWsdl + Nome; SoapAction := Servico + Acao.
  void DefinirServicoWsdl(std::string_view Nome, std::string_view Acao);
  virtual void AssinarDados(const std::string& ConteudoXML, const std::string& docElement,
                            const std::string& infElement, const std::string& MsgErro = "",
                            const std::string& SignatureNode = "",
                            const std::string& SelectionNamespaces = "",
                            const std::string& IdSignature = "");
  virtual std::string MensagemDeRetorno();
  virtual std::string MensagemDeErro(const std::exception& E);
  virtual std::string MontarCabecalho();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string MontarUF();
  // File-name prefix of the saved request and answer: the date-time in the
  // base; services use a lot, receipt or access key.
  virtual std::string PrefixoArquivo();
  // For the clients that keep their files in a folder of their own: the
  // request (Requisicao) or the answer saved in Pasta as PrefixoArquivo "-"
  // suffix ".xml" with Geral.Salvar, and its SOAP text as "-soap.xml" too
  // when ComSoap and WebServices.Salvar are set; nothing without a suffix.
  void GravarNaPasta(const std::string& Pasta, bool Requisicao, bool ComSoap);

  TVstDFe* FPDFeOwner;
  TConfiguracoes* FPConfiguracoes;
  int32_t FHTTPResultCode = 0;  // of the last transmission; 0 when none came

private:
  // PrefixoArquivo when it is a plain name (letters, digits, "-", "_");
  // otherwise the date-time, so that no saved file leaves the save folder.
  std::string PrefixoSeguro();
  void Salvar(const std::string& Sufixo, const std::string& Conteudo, bool Soap,
              const std::string& Prefixo, bool ConteudoEhUTF8);
};

}  // namespace dfe
