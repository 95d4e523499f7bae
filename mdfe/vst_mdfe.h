#pragma once
// TVstMDFe: the MDF-e component. It owns the MDF-e configuration, the
// manifest list, the event holder and the web-service clients, links to
// one DAMDFE printer, reports its status to the application, and answers
// the service and schema look-ups that the clients and the list use.
// Every refusal goes through LancarErro (the log, then EVstDFeException).
#include <cstdint>
#include <memory>
#include <string>

#include "dfe/vst_dfe.h"
#include "mdfe/configuracoes_mdfe.h"
#include "mdfe/conversao_mdfe.h"

namespace mdfe {

class TManifestos;
class TEventoMDFe;
class TRetDistDFeInt;
class TWebServices;
class TVstMDFeDAMDFeClass;

enum TStatusMDFe : uint8_t {
  stmOcioso,
  stmStatusServico,
  stmRecepcao,
  stmRetRecepcao,
  stmConsulta,
  stmRecibo,
  stmEmail,
  stmEvento,
  stmDistDFeInt,
  stmEnvioWebService
};

class TVstMDFe : public dfe::TVstDFe {
public:
  TVstMDFe();
  ~TVstMDFe() override;

  TConfiguracoesMDFe& Configuracoes() {
    return static_cast<TConfiguracoesMDFe&>(dfe::TVstDFe::Configuracoes());
  }

  TManifestos& Manifestos() { return *FManifestos; }
  TEventoMDFe& EventoMDFe() { return *FEventoMDFe; }
  TRetDistDFeInt& RetDistDFeInt() { return *FRetDistDFeInt; }
  TWebServices& WebServices() { return *FWebServices; }

  TVstMDFeDAMDFeClass* DAMDFE() const { return FDAMDFE; }
  void SetDAMDFE(TVstMDFeDAMDFeClass* Value);

  TStatusMDFe Status() const { return FStatus; }
  // Stores the value and calls OnStatusChange, only when it changes.
  void AlterarStatus(TStatusMDFe NovoStatus);

  // Signs, validates and sends the single manifest of the list, polls its
  // receipt and, with Imprimir, prints it when confirmed. A print failure
  // does not fail the send: its message is left in ErroImpressao.
  bool Enviar(int32_t Lote, bool Imprimir = true);
  bool Enviar(const std::string& Lote, bool Imprimir = true);
  std::string ErroImpressao;
  // The protocol query of the key, or of every loaded manifest; always true.
  bool Consultar(const std::string& ChaveMDFe = "");
  // Sends the single event of EventoMDFe.
  bool EnviarEvento(int64_t idLote);

  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const rtl::TStringList* sMensagem = nullptr, const rtl::TStringList* sCC = nullptr,
                   const rtl::TStringList* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                   const std::string& NomeArq = "",
                   const rtl::TStringList* sReplyTo = nullptr) override;

  static bool StatusConfirmado(int cStat) { return cStat == 100 || cStat == 150; }
  static bool StatusProcessado(int cStat) {
    return cStat == 100 || cStat == 110 || cStat == 150 || cStat == 301 || cStat == 302;
  }
  static bool StatusCancelado(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

  // ---- service and schema look-ups ----
  // Versao out: the version found; URL of the configured state and environment.
  void ServicoDoLayout(TLayoutMDFe Layout, double& Versao, std::string& URL);
  std::string VersaoDoLayout(TLayoutMDFe Layout);  // "3.00"
  std::string ArquivoSchemaDoLayout(TLayoutMDFe Layout, double Versao);
  std::string ArquivoSchemaModal(const std::string& XML, double Versao);
  std::string ArquivoSchemaEvento(TSchemaMDFe Schema, double Versao);
  static TSchemaMDFe SchemaModalDoXML(const std::string& XML);
  std::string NomeSchemaDoServico(const std::string& NomeServico) override;
  std::string NomeModelo() override { return "MDFe"; }
  std::string GetNameSpaceURI() override { return NAME_SPACE_MDFE; }

protected:
  std::string GetAbout() const override { return "VstMDFe Ver: 2.0.0a"; }
  std::unique_ptr<dfe::TConfiguracoes> CriarConfiguracoes() override;
  void Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) override;

private:
  std::string ArquivoSchema(const std::string& Nome, double Versao);

  std::unique_ptr<TManifestos> FManifestos;
  std::unique_ptr<TEventoMDFe> FEventoMDFe;
  std::unique_ptr<TRetDistDFeInt> FRetDistDFeInt;
  std::unique_ptr<TWebServices> FWebServices;
  TVstMDFeDAMDFeClass* FDAMDFE = nullptr;
  dfe::TVstComponente* FDAMDFEComponente = nullptr;
  TStatusMDFe FStatus = stmOcioso;
};

}  // namespace mdfe
