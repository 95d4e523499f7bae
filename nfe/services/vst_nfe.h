#pragma once
// TVstNFe: the NF-e component. It owns the NF-e configuration, the invoice
// list, the event and request holders and the web-service clients, links to
// one DANFE printer, reports its status to the application, and answers the
// service, schema and auxiliary-code look-ups that the clients and the list
// use. Every refusal goes through LancarErro (the log, then EVstDFeException).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dfe/vst_dfe.h"
#include "foundation/codes/document_codes.h"
#include "nfe/model/nfe_class.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/services/configuracoes_nfe.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace nfe {

class TNotasFiscais;
class TWebServices;
class TVstNFeDANFEClass;
class TCCeNFe;
class TEventoNFe;
class TinutNFe;
class TDownloadNFe;
class TRetDistDFeInt;
class TRetDownloadNFe;

enum TStatusNFe : uint8_t {
  stnOcioso,
  stnStatusServico,
  stnRecepcao,
  stnRetRecepcao,
  stnConsulta,
  stnCancelamento,
  stnInutilizacao,
  stnRecibo,
  stnCadastro,
  stnEmail,
  stnCCe,
  stnEvento,
  stnConsNFeDest,
  stnDownloadNFe,
  stnAdmCSCNFCe,
  stnDistDFeInt,
  stnEnvioWebService
};

class TVstNFe : public dfe::TVstDFe {
public:
  TVstNFe();
  ~TVstNFe() override;

  TConfiguracoesNFe& Configuracoes() {
    return static_cast<TConfiguracoesNFe&>(dfe::TVstDFe::Configuracoes());
  }

  TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
  TCCeNFe& CartaCorrecao() { return *FCartaCorrecao; }
  TEventoNFe& EventoNFe() { return *FEventoNFe; }
  TinutNFe& InutNFe() { return *FInutNFe; }
  // The request of the download client.
  TDownloadNFe& Download() { return *FDownload; }
  // Answer objects for the application; no operation here fills them.
  TRetDistDFeInt& RetDistDFeInt() { return *FRetDistDFeInt; }
  TRetDownloadNFe& RetDownloadNFe() { return *FRetDownloadNFe; }
  TWebServices& WebServices() { return *FWebServices; }

  TVstNFeDANFEClass* DANFE() const { return FDANFE; }
  void SetDANFE(TVstNFeDANFEClass* Value);

  TStatusNFe Status() const { return FStatus; }
  // Stores the value and calls OnStatusChange, only when it changes.
  void AlterarStatus(TStatusNFe NovoStatus);

  // ---- sending ----
  // Signs, validates and sends the invoices of NotasFiscais (1 to 50) as one
  // lot, polls its receipt and, with Imprimir, prints every confirmed
  // invoice. A print failure does not fail the send: its message is left in
  // ErroImpressao (empty when every print went through).
  bool Enviar(int64_t Lote, bool Imprimir = true, bool EnvioSincrono = false, bool Compactado = false);
  bool Enviar(const std::string& Lote, bool Imprimir = true, bool EnvioSincrono = false,
              bool Compactado = false);
  std::string ErroImpressao;
  // The situation of the invoice of Chave (the list is cleared first), or of
  // every invoice of the list; a refusal stays in WebServices().Consulta.
  bool Consultar(const std::string& Chave = "");
  // Completes the events of EventoNFe (1 to 20) from the loaded invoices and
  // sends them as the lot idLote; a lot the authority does not process raises.
  bool EnviarEvento(int64_t idLote);

  // ---- withdrawn services: refused before anything is sent ----
  bool ConsultaNFeDest(const std::string& CNPJ, TfisIndicadorNFe indNFe,
                       foundation::TfisIndicadorEmissor indEmi, const std::string& ultNSU);
  bool DownloadNFe();

  // ---- printing and e-mail ----
  void ImprimirLoteEventos();
  void ImprimirLoteEventosPDF();
  void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                         const rtl::TStringList* sMensagem = nullptr, const rtl::TStringList* sCC = nullptr,
                         const rtl::TStringList* Anexos = nullptr, const rtl::TStringList* sReplyTo = nullptr);
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const rtl::TStringList* sMensagem = nullptr, const rtl::TStringList* sCC = nullptr,
                   const rtl::TStringList* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                   const std::string& NomeArq = "",
                   const rtl::TStringList* sReplyTo = nullptr) override;

  // ---- service and schema look-ups ----
  // The section is the contingency authoriser's under SVC-AN/SVC-RS, else the state's.
  void ServicoDoLayout(TLayoutNFe Layout, double& Versao, std::string& URL, std::string& Servico,
                       std::string& SoapAction);
  std::string VersaoDoLayout(TLayoutNFe Layout);  // "4.00"
  bool UsaAutorizacao(TfisVersaoDF Versao, TfisModeloDF Modelo, int UF) const;
  std::string ArquivoSchemaDoLayout(TLayoutNFe Layout, double Versao);
  std::string NomeSchemaDoServico(const std::string& NomeServico) override;
  std::string NomeModelo() override;
  std::string GetNameSpaceURI() override;

  // ---- confirmed, processed and cancelled status codes ----
  static bool StatusConfirmado(int cStat);
  static bool StatusProcessado(int cStat);
  static bool StatusCancelado(int cStat);

  // ---- auxiliary codes (contingency key, NFC-e QR code) ----
  std::string ChaveContingencia(const TNFe& NFe) const;
  // The check digit of the 35-digit body; true only for exactly 35 digits.
  static bool DigitoChaveContingencia(std::string_view Chave, int& Digito);
  static TfisVersaoQrCode VersaoQRCodeEfetiva(TfisVersaoQrCode Configurada, TfisVersaoDF Layout);
  std::string URLConsultaNFCe(int UF, foundation::TfisTipoAmbiente Ambiente, double Versao);
  // Raises EVstNFeException when the CSC or its id is not configured.
  std::string URLQRCode(int UF, foundation::TfisTipoAmbiente Ambiente, const std::string& Chave,
                        const std::string& Destinatario, rtl::TDateTime DataHoraEmissao,
                        rtl::Currency ValorTotalNF, rtl::Currency ValorTotalICMS,
                        const std::string& DigestValue, double Versao);

  // The file of an invoice read back by its 44-digit key (or by a plain file
  // name): the "NFe" folder of the output folder first, then the output
  // folder itself, letter case ignored. "" when there is none.
  std::string LocalizarArquivoNFe(std::string_view ChaveOuNome);

protected:
  std::string GetAbout() const override { return "VstNFe Ver: 2.0.0a"; }
  std::unique_ptr<dfe::TConfiguracoes> CriarConfiguracoes() override;
  void Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) override;

private:
  std::unique_ptr<TNotasFiscais> FNotasFiscais;
  std::unique_ptr<TCCeNFe> FCartaCorrecao;
  std::unique_ptr<TEventoNFe> FEventoNFe;
  std::unique_ptr<TinutNFe> FInutNFe;
  std::unique_ptr<TDownloadNFe> FDownload;
  std::unique_ptr<TRetDistDFeInt> FRetDistDFeInt;
  std::unique_ptr<TWebServices> FWebServices;
  std::unique_ptr<TRetDownloadNFe> FRetDownloadNFe;
  TVstNFeDANFEClass* FDANFE = nullptr;
  dfe::TVstComponente* FDANFEComponente = nullptr;
  TStatusNFe FStatus = stnOcioso;
};

}  // namespace nfe
