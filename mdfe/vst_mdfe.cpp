/*
 * Runs the MDF-e operations from one object: sending, protocol queries and events check their
 * input, fill a web-service client and execute it. The clients are given the manifest list and the
 * event holder when they are built, so those two must exist first and go last. LancarErro raises,
 * and the code after each check relies on that. The printer is linked in both directions but not
 * owned. The schema look-ups turn a layout or a piece of XML into a file name.
 */
#include "mdfe/vst_mdfe.h"

#include "foundation/codigos_ibge.h"
#include "mdfe/damdfe/damdfe_class.h"
#include "mdfe/dist_dfe_int_mdfe.h"
#include "mdfe/env_evento_mdfe.h"
#include "mdfe/manifestos.h"
#include "mdfe/mdfe_r.h"
#include "mdfe/web_services_mdfe.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

// Members are built in the order the header declares them. FWebServices must stay last, because
// its constructor already calls Manifestos() and EventoMDFe() on this object.
TVstMDFe::TVstMDFe()
    : FManifestos(std::make_unique<TManifestos>(this)),
      FEventoMDFe(std::make_unique<TEventoMDFe>()),
      FRetDistDFeInt(std::make_unique<TRetDistDFeInt>()),
      FWebServices(std::make_unique<TWebServices>(*this)) {}

TVstMDFe::~TVstMDFe() {
  // Unlinks the printer first, so that it does not keep a pointer to a destroyed component.
  SetDAMDFE(nullptr);
  // The clients go before the list and the event holder they were built on.
  FWebServices.reset();
  FManifestos.reset();
  FEventoMDFe.reset();
  FRetDistDFeInt.reset();
}

// Must keep returning a TConfiguracoesMDFe: Configuracoes() converts the base's object with a
// static_cast, which checks nothing at run time.
std::unique_ptr<dfe::TConfiguracoes> TVstMDFe::CriarConfiguracoes() {
  return std::make_unique<TConfiguracoesMDFe>(this);
}

void TVstMDFe::SetDAMDFE(TVstMDFeDAMDFeClass* Value) {
  if (Value == FDAMDFE) return;
  TVstMDFeDAMDFeClass* antigo = FDAMDFE;
  if (antigo) RemoveFreeNotification(FDAMDFEComponente);
  // Both fields change before either printer is called, so a call back into this setter with the
  // new value returns at the first test.
  FDAMDFE = Value;
  FDAMDFEComponente = Value;
  // The old printer is unlinked only if it still points here; one already moved to another
  // component keeps that link.
  if (antigo && antigo->VstMDFe() == this) antigo->SetVstMDFe(nullptr);
  if (Value) {
    FreeNotification(Value);
    Value->SetVstMDFe(this);
  }
}

void TVstMDFe::Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) {
  dfe::TVstDFe::Notification(AComponent, Operation);
  // Compares with the base-class pointer saved by SetDAMDFE, so the printer being removed is
  // neither converted nor called, only forgotten.
  if (Operation == dfe::opRemove && FDAMDFE && AComponent == FDAMDFEComponente) {
    FDAMDFE = nullptr;
    FDAMDFEComponente = nullptr;
  }
}

void TVstMDFe::AlterarStatus(TStatusMDFe NovoStatus) {
  if (NovoStatus == FStatus) return;
  // Stored before the event fires, so a handler that reads Status() sees the new value.
  FStatus = NovoStatus;
  if (OnStatusChange) OnStatusChange(this);
}

// ---------------------------------------------------------------------------

bool TVstMDFe::Enviar(int32_t Lote, bool Imprimir) { return Enviar(rtl::IntToStr(Lote), Imprimir); }

bool TVstMDFe::Enviar(const std::string& Lote, bool Imprimir) {
  // Cleared before the first check, so the text left here can only come from this send.
  ErroImpressao.clear();
  FWebServices->Recepcao.Clear();
  FWebServices->RetRecepcao.Clear();
  TManifestos& m = *FManifestos;
  if (m.Count() == 0) LancarErro("ERRO: Nenhum MDF-e adicionado ao Lote");
  if (m.Count() > 1)
    LancarErro("ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: " +
               rtl::IntToStr(m.Count()));
  m.Assinar();
  m.Validar();
  // The handler runs after signing and validation; a change it makes to the manifest is not signed
  // or validated again here.
  if (OnAntesDeEnviarLote) OnAntesDeEnviarLote(this);
  // A refusal raises inside EnviarLote, so the printing below is reached only after the receipt
  // polling has succeeded.
  const bool resultado = FWebServices->EnviarLote(Lote);
  if (FDAMDFE && Imprimir) {
    for (int i = 0; i < m.Count(); ++i) {
      if (!m[i].Confirmado()) continue;
      // The authority has confirmed the manifest: a failed print must not hide it.
      try {
        // What was authorised, read back from the processed XML rather than the manifest in memory.
        TMDFe autorizado;
        TMDFeR leitor(autorizado);
        leitor.Leitor().Arquivo = m[i].XMLOriginal();
        leitor.LerXML();
        FDAMDFE->Imprimir(&autorizado);
      } catch (const std::exception& e) {
        // Keeps the first failure only; each one still goes to the log.
        if (ErroImpressao.empty()) ErroImpressao = e.what();
        bool tratado = false;
        GravarLog("ERRO: Falha na impressão do DAMDFE do MDF-e " + m[i].NumID() + ": " + e.what(), tratado);
      }
    }
  }
  return resultado;
}

bool TVstMDFe::Consultar(const std::string& ChaveMDFe) {
  TManifestos& m = *FManifestos;
  if (m.Count() == 0 && ChaveMDFe.empty()) LancarErro("ERRO: Nenhum MDF-e ou Chave Informada!");
  auto& consulta = FWebServices->Consulta;
  if (!ChaveMDFe.empty()) {
    // A given key takes precedence over the loaded manifests and empties the list, so callers lose
    // what they had loaded.
    m.Clear();
    consulta.SetChaveConsulta(ChaveMDFe);
    consulta.Executar();
    return true;
  }
  for (int i = 0; i < m.Count(); ++i) {
    // Executar's result is not used, so true means that the queries ran, not that a manifest was
    // found or authorised.
    consulta.SetChaveConsulta(m[i].NumID());
    consulta.Executar();
  }
  return true;
}

bool TVstMDFe::EnviarEvento(int64_t idLote) {
  TEventoMDFe& ev = *FEventoMDFe;
  if (ev.Evento.Count() == 0) LancarErro("ERRO: Nenhum Evento adicionado ao Lote");
  if (ev.Evento.Count() > 1)
    LancarErro("ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: " +
               rtl::IntToStr(ev.Evento.Count()));
  auto& envio = FWebServices->EnvEvento;
  envio.idLote = idLote;

  TInfEvento& e = ev.Evento[0].InfEvento;
  // An unset sequence becomes 1; a number chosen by the caller, such as 2, is kept.
  if (e.nSeqEvento == 0) e.nSeqEvento = 1;
  // The configured environment replaces whatever the event carried.
  e.tpAmb = Configuracoes().WebServices().Ambiente;
  TManifestos& m = *FManifestos;
  // Gaps in the event are filled from a loaded manifest. With an empty list this is skipped, and
  // the event goes out with the fields the caller set.
  if (m.Count() > 0) {
    // Reduced to digits for the comparison only, so "35 24" is looked up as "3524". A key without
    // digits counts as empty and selects the first manifest.
    const std::string chave = rtl::KeepDigits(e.chMDFe);
    Manifesto* achado = nullptr;
    if (chave.empty()) {
      achado = &m[0];
    } else {
      for (int i = 0; i < m.Count() && !achado; ++i)
        if (m[i].NumID() == chave) achado = &m[i];
      if (!achado) LancarErro("Não existe MDFe com a chave [" + chave + "] carregado");
    }
    if (achado) {
      if (rtl::Trim(e.CNPJ).empty()) e.CNPJ = achado->MDFe().emit.CNPJCPF;
      if (chave.empty()) e.chMDFe = achado->NumID();
      // Cancellation has to quote the authorisation protocol. The loaded manifest is tried first,
      // and the authority is queried only when it has none.
      if (e.tpEvento == foundation::teCancelamento && rtl::Trim(e.detEvento.nProt).empty()) {
        e.detEvento.nProt = achado->MDFe().procMDFe.nProt;
        if (rtl::Trim(e.detEvento.nProt).empty()) {
          auto& consulta = FWebServices->Consulta;
          consulta.SetChaveConsulta(e.chMDFe);
          if (!consulta.Executar()) LancarErro(consulta.Msg);
          e.detEvento.nProt = consulta.NumeroProtocolo;
        }
      }
    }
  }
  const bool ok = envio.Executar();
  if (!ok) LancarErro(envio.Msg);
  return ok;
}

void TVstMDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const rtl::TStringList* sMensagem, const rtl::TStringList* sCC,
                           const rtl::TStringList* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const rtl::TStringList* sReplyTo) {
  // The status goes back to stmOcioso on both paths, whatever it was before; the exception is
  // rethrown unchanged.
  AlterarStatus(stmEmail);
  try {
    dfe::TVstDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo);
  } catch (...) {
    AlterarStatus(stmOcioso);
    throw;
  }
  AlterarStatus(stmOcioso);
}

// ---------------------------------------------------------------------------

void TVstMDFe::ServicoDoLayout(TLayoutMDFe Layout, double& Versao, std::string& URL) {
  TConfiguracoesMDFe& c = Configuracoes();
  // Versao goes in as the configured version and comes back as the one found.
  Versao = VersaoMDFeToDbl(c.Geral().VersaoDF);
  URL.clear();
  BuscarURLServico(NomeModelo(), c.WebServices().UF(), c.WebServices().Ambiente,
                   LayoutMDFeToServico(Layout), Versao, URL);
}

std::string TVstMDFe::VersaoDoLayout(TLayoutMDFe Layout) {
  TConfiguracoesMDFe& c = Configuracoes();
  // Same look-up as ServicoDoLayout, without the URL.
  const double v = VersaoDoServico(NomeModelo(), c.WebServices().UF(), c.WebServices().Ambiente,
                                   LayoutMDFeToServico(Layout), VersaoMDFeToDbl(c.Geral().VersaoDF));
  return rtl::FormatFloat("0.00", v);
}

std::string TVstMDFe::NomeSchemaDoServico(const std::string& NomeServico) {
  bool ok = false;
  const TLayoutMDFe layout = ServicoToLayoutMDFe(ok, NomeServico);
  if (!ok) return "";
  return SchemaMDFeToStr(LayoutMDFeToSchema(layout));
}

std::string TVstMDFe::ArquivoSchemaDoLayout(TLayoutMDFe Layout, double Versao) {
  if (Versao == 0) return "";
  // Goes from layout to service name and back to a layout inside NomeSchemaDoServico; a name that
  // does not convert back gives an empty result.
  const std::string nome = NomeSchemaDoServico(LayoutMDFeToServico(Layout));
  if (nome.empty()) return "";
  return LocalizarArquivoSchema(nome, Versao);
}

std::string TVstMDFe::ArquivoSchema(const std::string& Nome, double Versao) {
  if (Versao == 0) return "";
  // Only builds the path, without looking for the file: name "x" and version 3 give "x_v3.00.xsd"
  // in the schema folder.
  return rtl::IncludeTrailingPathDelimiter(Configuracoes().Arquivos().PathSchemas()) + Nome + "_v" +
         rtl::FormatFloat("0.00", Versao) + ".xsd";
}

std::string TVstMDFe::ArquivoSchemaModal(const std::string& XML, double Versao) {
  return ArquivoSchema(SchemaMDFeToStr(SchemaModalDoXML(XML)), Versao);
}

std::string TVstMDFe::ArquivoSchemaEvento(TSchemaMDFe Schema, double Versao) {
  return ArquivoSchema(SchemaMDFeToStr(Schema), Versao);
}

TSchemaMDFe TVstMDFe::SchemaModalDoXML(const std::string& XML) {
  // The opening tag is searched without its ">", so it may carry attributes. If either tag is
  // absent, b is npos and the result is schErro.
  const size_t a = XML.find("<infModal");
  const size_t b = a == std::string::npos ? std::string::npos : XML.find("</infModal>", a);
  if (b == std::string::npos) return schErro;
  // Only the text inside the group is searched, so a like-named tag elsewhere in the document
  // cannot decide the modal. The modal tags must match exactly, with no attributes.
  const std::string modal = XML.substr(a, b - a);
  if (modal.find("<rodo>") != std::string::npos) return schmdfeModalRodoviario;
  if (modal.find("<aereo>") != std::string::npos) return schmdfeModalAereo;
  if (modal.find("<aquav>") != std::string::npos) return schmdfeModalAquaviario;
  if (modal.find("<ferrov>") != std::string::npos) return schmdfeModalFerroviario;
  return schErro;
}

}  // namespace mdfe
