#pragma once
// TVstDFe: the base of the document components (NF-e, MDF-e). It owns the
// configuration, the certificate/signing/posting façade TDFeSSL and the
// service-address table, and gives the family components the file saving,
// log and error path of every web-service call, the service look-up
// (BuscarServico) and the schema-file look-up.
//
// The configuration and the façade are made on first use, through the
// virtual CriarConfiguracoes and GetNameSpaceURI of the family component.
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/configuracoes.h"
#include "dfe/dfe_ssl.h"
#include "dfe/vst_componente.h"
#include "dfe/vst_integrador.h"
#include "foundation/codes/document_codes.h"
#include "rtl/ini.h"
#include "rtl/strings.h"

namespace dfe {

// The mail component used by EnviarEmail (none is linked in this program).
class TVstMail : public TVstComponente {
public:
  virtual void LimparMensagem() = 0;  // addresses, subject, bodies, attachments
  virtual void AdicionarDestinatario(const std::string& Endereco) = 0;
  virtual void SetAssunto(const std::string& Assunto) = 0;
  virtual void SetCorpo(const std::string& Corpo) = 0;
  virtual void SetCorpoAlternativo(const std::string& TextoPuro) = 0;
  virtual void LimparAnexos() = 0;
  virtual void AnexarStream(std::istream& Dados, const std::string& Nome) = 0;
  virtual void AnexarArquivo(const std::string& Arquivo) = 0;
  virtual void AdicionarCC(const std::string& Endereco) = 0;
  virtual void AdicionarResponderPara(const std::string& Endereco) = 0;
  virtual void Enviar() = 0;
};

// ---------------------------------------------------------------------------
// Replaces the transport of every web-service call.
using TVstDFeOnTransmit = std::function<void(
    const std::string& Dados, const std::string& URL, const std::string& SoapAction,
    const std::string& MimeType, std::string& Resposta, int32_t& HTTPResultCode,
    int32_t& InternalErrorCode)>;
// Consulted after a failed transmission: may ask for a retry or mark it handled.
using TVstDFeOnTransmitError = std::function<void(
    int32_t HttpError, int32_t InternalError, const std::string& URL,
    const std::string& DadosEnviados, const std::string& SoapAction, bool& Retentar,
    bool& Tratado)>;

class TVstDFe : public TVstComponente {
public:
  TVstDFe();
  ~TVstDFe() override;

  std::string About() const { return GetAbout(); }

  TConfiguracoes& Configuracoes();
  TDFeSSL& SSL();

  TVstMail* MAIL() const { return FMAIL; }
  void SetMAIL(TVstMail* Value);
  TVstIntegrador* Integrador() const { return FIntegrador; }
  void SetIntegrador(TVstIntegrador* Value);

  TVstDFeOnTransmit OnTransmit;
  TVstDFeOnTransmitError OnTransmitError;
  std::function<void(TVstDFe* Sender)> OnStatusChange;
  // After the documents are signed and validated, before their lot is posted: what a
  // lost answer needs to be resolved is kept here. An exception stops the send.
  std::function<void(TVstDFe* Sender)> OnAntesDeEnviarLote;
  TVstGravarLog OnGerarLog;
  const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() { return SSL().AntesDeAssinar; }
  void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar Value) { SSL().AntesDeAssinar = std::move(Value); }

  // Writes ConteudoXML as a UTF-8 XML file: in the folder of NomeArquivo,
  // else in aPath, else in Arquivos.PathSalvar. Failures go through LancarErro
  // ("Erro ao salvar."); false only when the log handler marked them handled.
  bool SalvarArquivo(const std::string& NomeArquivo, const std::string& ConteudoXML,
                     const std::string& aPath = "", bool ConteudoEhUTF8 = true);
  void GravarLog(const std::string& ALogLine, bool& Tratado);
  // Logs "ERRO: " + the text (and the exception's message), then raises
  // EVstDFeException with that text unless the log handler marked it handled.
  void LancarErro(const std::string& Msg, const std::exception* E = nullptr);
  virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const rtl::TStringList* sMensagem = nullptr,
                           const rtl::TStringList* sCC = nullptr,
                           const rtl::TStringList* Anexos = nullptr,
                           std::istream* StreamNFe = nullptr, const std::string& NomeArq = "",
                           const rtl::TStringList* sReplyTo = nullptr);

  // ---- service table and schema files ----
  // Loads the table from WebServices.Params (filled from the override file or
  // the compiled-in table when empty); with SomenteSeNaoCarregada, only once.
  virtual void CarregarTabelaServicos(bool SomenteSeNaoCarregada);
  // One key of one section; Versao in: the wanted version, out: the one found.
  void LerServicoDaSecao(const std::string& Secao, const std::string& NomeServico,
                         std::string& Valor, double& Versao);
  // The address, namespace and SOAP action of a service, following "Usar";
  // Versao in: the wanted layout version, out: the version to use.
  void BuscarServico(const std::string& ModeloDFe, const std::string& UF,
                     foundation::TfisTipoAmbiente Ambiente, const std::string& NomeServico,
                     double& Versao, std::string& URL, std::string& Servico,
                     std::string& SoapAction);
  void BuscarURLServico(const std::string& ModeloDFe, const std::string& UF,
                        foundation::TfisTipoAmbiente Ambiente, const std::string& NomeServico,
                        double& Versao, std::string& URL);
  virtual double VersaoDoServico(const std::string& ModeloDFe, const std::string& UF,
                                 foundation::TfisTipoAmbiente Ambiente,
                                 const std::string& NomeServico, double Versao);
  virtual std::string URLDoServico(const std::string& ModeloDFe, const std::string& UF,
                                   foundation::TfisTipoAmbiente Ambiente,
                                   const std::string& NomeServico, double Versao);

  virtual std::string NomeSchemaDoServico(const std::string& NomeServico);
  // The schema file of a base name in Arquivos.PathSchemas: the exact version
  // when present, else the highest one not above Versao (Versao becomes it).
  virtual std::string LocalizarArquivoSchema(const std::string& NomeSchema, double& Versao);
  virtual std::string VersaoDoArquivoSchema(const std::string& NomeArquivo);
  virtual std::string FormatarVersao(double Versao);
  virtual double LerVersao(const std::string& Texto);

  virtual std::string NomeModelo() { return ""; }
  virtual std::string GetNameSpaceURI() { return ""; }

  rtl::TMemIniFile& TabelaServicos() { return FTabelaServicos; }

protected:
  virtual std::string GetAbout() const { return "VstDFe Ver: 0.1.0a"; }
  virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();
  void Notification(TVstComponente* AComponent, TOperation Operation) override;

private:
  friend class TConfGrupo;
  void Inicializar();
  TDFeSSL* DFeSSLSeCriado() const { return FSSL.get(); }

  std::unique_ptr<TDFeSSL> FSSL;
  std::unique_ptr<TConfiguracoes> FConfiguracoes;
  bool FInicializando = false;
  TVstMail* FMAIL = nullptr;
  TVstComponente* FMAILComponente = nullptr;
  TVstIntegrador* FIntegrador = nullptr;
  TVstComponente* FIntegradorComponente = nullptr;

  rtl::TMemIniFile FTabelaServicos;
  bool FTabelaServicosCarregada = false;
  std::vector<std::string> FListaDeArquivosSchema;
  std::string FPathDosSchemas;
  std::string FSeparadorVersaoSchema = "_v";
};

}  // namespace dfe
