/*
 * Runs the work of the invoice component: it checks a lot of invoices or events, fills in what is
 * missing, hands it to the web service objects and prints or mails the result. The invoice list,
 * the event lot and the service objects belong to the component and are shared by its methods, so
 * a call works on what earlier calls loaded and leaves its answer in FWebServices. Errors go
 * through LancarErro, which returns instead of raising when the log handler marks the error as
 * handled; that is why code follows some of these calls. The printer is not owned, just linked
 * from both sides.
 */
#include "nfe/services/vst_nfe.h"

#include "foundation/codes/fis_conversao.h"
#include "nfe/model/nfe_r.h"
#include "nfe/services/dist_dfe_int.h"
#include "nfe/services/download_nfe.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/inut_nfe.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe_exception.h"
#include "nfe/services/web_services.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

// The invoice list and the web services receive this component while it is still being built, so
// their constructors must not rely on members that are not yet created.
TVstNFe::TVstNFe()
    : FNotasFiscais(std::make_unique<TNotasFiscais>(this)),
      FCartaCorrecao(std::make_unique<TCCeNFe>()),
      FEventoNFe(std::make_unique<TEventoNFe>()),
      FInutNFe(std::make_unique<TinutNFe>()),
      FDownload(std::make_unique<TDownloadNFe>()),
      FRetDistDFeInt(std::make_unique<TRetDistDFeInt>()),
      FWebServices(std::make_unique<TWebServices>(*this)),
      FRetDownloadNFe(std::make_unique<TRetDownloadNFe>()) {}

TVstNFe::~TVstNFe() {
  // The printer goes first, while this object is still whole, because unlinking calls into the
  // printer and may come back here.
  SetDANFE(nullptr);
  FNotasFiscais.reset();
  FCartaCorrecao.reset();
  FEventoNFe.reset();
  FInutNFe.reset();
  FDownload.reset();
  FRetDistDFeInt.reset();
  FWebServices.reset();
  FRetDownloadNFe.reset();
}

std::unique_ptr<dfe::TConfiguracoes> TVstNFe::CriarConfiguracoes() {
  return std::make_unique<TConfiguracoesNFe>(this);
}

// Keeps the link the same on both sides. The new pointer is stored before either printer is
// called, so when SetVstNFe leads back here with the same value the first line ends the exchange;
// storing it later could loop.
void TVstNFe::SetDANFE(TVstNFeDANFEClass* Value) {
  if (Value == FDANFE) return;
  TVstNFeDANFEClass* antigo = FDANFE;
  // Uses the stored component pointer, so it has to come before that pointer is replaced.
  if (antigo) RemoveFreeNotification(FDANFEComponente);
  FDANFE = Value;
  FDANFEComponente = Value;
  // The old printer is released only if it still points here; it may already be linked to another
  // component.
  if (antigo && antigo->VstNFe() == this) antigo->SetVstNFe(nullptr);
  if (Value) {
    FreeNotification(Value);
    Value->SetVstNFe(this);
  }
}

void TVstNFe::Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) {
  dfe::TVstDFe::Notification(AComponent, Operation);
  // Compared as components: the printer being removed is no longer of its own type.
  if (Operation == dfe::opRemove && FDANFE && AComponent == FDANFEComponente) {
    // The pointers are simply forgotten: the printer is being destroyed, so nothing may be called
    // on it.
    FDANFE = nullptr;
    FDANFEComponente = nullptr;
  }
}

void TVstNFe::AlterarStatus(TStatusNFe NovoStatus) {
  if (NovoStatus == FStatus) return;
  // Stored before the handler runs, so the handler sees the new status and a call with the same
  // value from inside it ends at once.
  FStatus = NovoStatus;
  if (OnStatusChange) OnStatusChange(this);
}

// ---------------------------------------------------------------------------

bool TVstNFe::Enviar(int64_t Lote, bool Imprimir, bool EnvioSincrono, bool Compactado) {
  return Enviar(rtl::IntToStr(Lote), Imprimir, EnvioSincrono, Compactado);
}

// Signs, validates, lets the application step in and then sends. The result is that of the sending
// alone; a print that fails is reported in ErroImpressao and in the log.
bool TVstNFe::Enviar(const std::string& Lote, bool Imprimir, bool EnvioSincrono, bool Compactado) {
  ErroImpressao.clear();
  // The answers of the previous lot are cleared before the first check, so a lot that is refused
  // here does not leave them standing.
  FWebServices->Recepcao.Clear();
  FWebServices->RetRecepcao.Clear();
  TNotasFiscais& notas = *FNotasFiscais;
  if (notas.Empty()) LancarErro("ERRO: Nenhuma NF-e adicionada ao Lote");
  // Fifty invoices pass, 51 are refused.
  if (notas.Count() > 50)
    LancarErro("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
               rtl::IntToStr(notas.Count()));
  // Signing comes first because validation reads the signed XML.
  notas.Assinar();
  notas.Validar();
  if (OnAntesDeEnviarLote) OnAntesDeEnviarLote(this);
  const bool resultado = FWebServices->EnviarLote(Lote, EnvioSincrono, Compactado);
  if (FDANFE && Imprimir) {
    for (int i = 0; i < notas.Count(); ++i) {
      // Invoices without a confirming status are skipped. A denied one, status 110 for example,
      // does count as confirmed.
      if (!notas[i].Confirmada()) continue;
      // The authority has confirmed the invoice: a failed print must not hide it.
      try {
        // What was authorised, read back from the processed XML: the document in memory still
        // holds what the writer changes (accents, the recipient's name in homologation).
        TNFe autorizada;
        // The reader fills the local invoice, which lives until the end of this pass; the printer
        // gets a pointer to it for the call below.
        TNFeR leitor(autorizada);
        leitor.Leitor().Arquivo = notas[i].XMLOriginal();
        leitor.LerXML();
        FDANFE->Imprimir(&autorizada);
      } catch (const std::exception& e) {
        // Keeps the first failure, while the log line below records each one. The loop goes on, so
        // one bad print does not stop the others.
        if (ErroImpressao.empty()) ErroImpressao = e.what();
        bool tratado = false;
        GravarLog("ERRO: Falha na impressão do DANFE da NF-e " + notas[i].NumID() + ": " + e.what(), tratado);
      }
    }
  }
  return resultado;
}

// A given key takes precedence over the list and empties it; without a key the loaded invoices are
// queried one by one. The answer is read from the Consulta service object.
bool TVstNFe::Consultar(const std::string& Chave) {
  TNotasFiscais& notas = *FNotasFiscais;
  if (notas.Empty() && Chave.empty())
    LancarErro("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  TNFeConsulta& c = FWebServices->Consulta;
  if (!Chave.empty()) {
    notas.Clear();
    c.DefinirChave(Chave);
    c.Executar();
    return true;
  }
  for (int i = 0; i < notas.Count(); ++i) {
    c.DefinirChave(notas[i].NumID());
    c.Executar();
  }
  return true;
}

// Completes the events from the loaded invoices and sends them as one lot of at most 20. The
// events are changed in place, so the caller finds the filled values in them afterwards.
bool TVstNFe::EnviarEvento(int64_t idLote) {
  TInfEventoCollection& eventos = FEventoNFe->Evento;
  if (eventos.Empty()) LancarErro("ERRO: Nenhum Evento adicionado ao Lote");
  if (eventos.Count() > 20)
    LancarErro("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
               rtl::IntToStr(eventos.Count()));
  TNFeEnvEvento& envio = FWebServices->EnvEvento;
  envio.idLote = idLote;
  TNotasFiscais& notas = *FNotasFiscais;
  for (TInfEventoCollectionItem& item : eventos) {
    TInfEvento& e = item.InfEvento;
    // Zero stands for not given and becomes the first event of its kind; another number is kept.
    if (e.nSeqEvento == 0) e.nSeqEvento = 1;
    // Overwritten from the configuration, whatever the event held.
    e.tpAmb = Configuracoes().WebServices().Ambiente;
    // With no invoice loaded there is nothing to fill from, so the event must bring its own key,
    // issuer and protocol.
    if (notas.Empty()) continue;
    // Reduced to digits so that a key written with a prefix or separators still matches NumID.
    const std::string chave = rtl::KeepDigits(e.chNFe);
    NotaFiscal* nota = nullptr;
    if (chave.empty()) {
      // An event without a key refers to the first invoice of the list.
      nota = &notas[0];
    } else {
      for (int i = 0; i < notas.Count() && !nota; ++i)
        if (notas[i].NumID() == chave) nota = &notas[i];
      if (!nota) {
        LancarErro("Não existe NFe com a chave [" + e.chNFe + "] carregada");
        // Reached when the log handler has handled the error; nota is null here and must not be
        // used below.
        continue;
      }
    }
    if (rtl::Trim(e.CNPJ).empty()) e.CNPJ = nota->NFe().Emit.CNPJCPF;
    // Filled before the cancellation step, since the query there needs the key.
    if (chave.empty()) e.chNFe = nota->NumID();
    // A cancellation needs the protocol number of the authorisation. It is taken from the event,
    // then from the loaded invoice, and only if both are blank is the authority asked.
    if (e.tpEvento == foundation::teCancelamento && rtl::Trim(e.detEvento.nProt).empty()) {
      e.detEvento.nProt = nota->NFe().procNFe.nProt;
      if (rtl::Trim(e.detEvento.nProt).empty()) {
        TNFeConsulta& c = FWebServices->Consulta;
        c.DefinirChave(e.chNFe);
        if (!c.Executar()) LancarErro(c.Msg);
        e.detEvento.nProt = c.nProt;
      }
    }
  }
  const bool resultado = envio.Executar();
  if (!resultado) LancarErro(envio.Msg);
  return resultado;
}

void TVstNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                const rtl::TStringList* sMensagem, const rtl::TStringList* sCC,
                                const rtl::TStringList* Anexos, const rtl::TStringList* sReplyTo) {
  rtl::TStringList anexos;
  // Works on a copy, so the PDF is not added to the caller's own list.
  if (Anexos) anexos = *Anexos;
  // The PDF must be produced before it is attached, as its path is put together from the printer's
  // folder and the event's Id.
  ImprimirLoteEventosPDF();
  // Without a printer the call above has already reported the error; this stops the mailing when
  // that error was handled.
  if (!FDANFE) return;
  const std::string id = FEventoNFe->Evento.Empty() ? std::string() : FEventoNFe->Evento[0].InfEvento.Id;
  // KeepDigits drops the letters of the Id. The name comes from the first event of the lot.
  anexos.Add(FDANFE->PathPDF() + rtl::KeepDigits(id) + "-procEventoNFe.pdf");
  EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, nullptr, "", sReplyTo);
}

bool TVstNFe::ConsultaNFeDest(const std::string&, TfisIndicadorNFe, foundation::TfisIndicadorEmissor,
                              const std::string&) {
  LancarErro(
      "Após 02/05/2017 o Web Service ConsultaNFeDest foi desativado pela SEFAZ.\r"
      "Favor utilizar o método DistribuicaoDFe.");
  // Reached only when the log handler has handled the error.
  return false;
}

bool TVstNFe::DownloadNFe() {
  LancarErro(
      "Após 02/05/2017 o Web Service DownloadNFe foi desativado pela SEFAZ.\r"
      "Favor utilizar o método DistribuicaoDFe.");
  return false;
}

void TVstNFe::ImprimirLoteEventos() {
  if (!FDANFE) return LancarErro("Componente DANFE não associado.");
  // No event is passed; what to print is left to the linked printer.
  FDANFE->ImprimirEVENTO(nullptr);
}

void TVstNFe::ImprimirLoteEventosPDF() {
  if (!FDANFE) return LancarErro("Componente DANFE não associado.");
  FDANFE->ImprimirEVENTOPDF(nullptr);
}

void TVstNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                          const rtl::TStringList* sMensagem, const rtl::TStringList* sCC,
                          const rtl::TStringList* Anexos, std::istream* StreamNFe,
                          const std::string& NomeArq, const rtl::TStringList* sReplyTo) {
  AlterarStatus(stnEmail);
  try {
    dfe::TVstDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo);
  } catch (...) {
    // The status must not stay on e-mail after a failure. Any exception is caught for this and
    // passed on unchanged.
    AlterarStatus(stnOcioso);
    throw;
  }
  AlterarStatus(stnOcioso);
}

// ---------------------------------------------------------------------------

std::string TVstNFe::NomeModelo() { return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF()); }

std::string TVstNFe::GetNameSpaceURI() { return NAME_SPACE; }

void TVstNFe::ServicoDoLayout(TLayoutNFe Layout, double& Versao, std::string& URL,
                              std::string& Servico, std::string& SoapAction) {
  TConfiguracoesNFe& c = Configuracoes();
  std::string uf;
  // In the two contingency modes the virtual authoriser takes the state's place: SP with teSVCAN
  // is looked up as SVC-AN.
  switch (c.Geral().FormaEmissao) {
    case foundation::teSVCAN: uf = "SVC-AN"; break;
    case foundation::teSVCRS: uf = "SVC-RS"; break;
    default: uf = c.WebServices().UF(); break;
  }
  // What the caller had in Versao is replaced by the configured version, which the look-up may
  // then change to that of the service found.
  Versao = VersaoDFToDbl(c.Geral().VersaoDF);
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  BuscarServico(NomeModelo(), uf, c.WebServices().Ambiente, LayoutNFeToServico(Layout), Versao, URL,
                Servico, SoapAction);
}

std::string TVstNFe::VersaoDoLayout(TLayoutNFe Layout) {
  TConfiguracoesNFe& c = Configuracoes();
  // Asks by the configured state even in contingency, unlike ServicoDoLayout. The result has two
  // decimals, so version 1 gives "1.00".
  const double v = VersaoDoServico(NomeModelo(), c.WebServices().UF(), c.WebServices().Ambiente,
                                   LayoutNFeToServico(Layout), VersaoDFToDbl(c.Geral().VersaoDF));
  return rtl::FormatFloat("0.00", v);
}

bool TVstNFe::UsaAutorizacao(TfisVersaoDF Versao, TfisModeloDF Modelo, int UF) const {
  // Relies on the versions being declared in ascending order.
  if (Versao < ve310) return false;
  if (Modelo == moNFCe && Versao == ve310) return UF != 13;
  return true;
}

std::string TVstNFe::NomeSchemaDoServico(const std::string& NomeServico) {
  bool ok = false;
  const TLayoutNFe layout = ServicoToLayoutNFe(ok, NomeServico);
  // ok tells an unknown service from a known one; the layout returned with it is not used when ok
  // is false.
  if (!ok) return "";
  return SchemaNFeToStr(LayoutNFeToSchema(layout));
}

std::string TVstNFe::ArquivoSchemaDoLayout(TLayoutNFe Layout, double Versao) {
  const std::string nome = NomeSchemaDoServico(LayoutNFeToServico(Layout));
  if (nome.empty()) return "";
  return LocalizarArquivoSchema(nome, Versao);
}

// The final answers for an invoice, denials such as 302 included. None of these codes is also in
// StatusCancelado.
bool TVstNFe::StatusConfirmado(int cStat) {
  switch (cStat) {
    case 100: case 110: case 150: case 301: case 302: case 303: return true;
    default: return false;
  }
}

bool TVstNFe::StatusProcessado(int cStat) { return StatusConfirmado(cStat); }

bool TVstNFe::StatusCancelado(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

// ---------------------------------------------------------------------------

std::string TVstNFe::LocalizarArquivoNFe(std::string_view ChaveOuNome) {
  std::string nome(rtl::Trim(ChaveOuNome));
  const std::string digitos = rtl::KeepDigits(nome);
  // A bare key, with or without the prefix NFe, becomes the usual file name. A name such as the
  // key followed by "-nfe.xml" has 44 digits too, but equals neither form and is kept as it is.
  if (digitos.size() == 44 && (nome == digitos || nome == "NFe" + digitos)) nome = digitos + "-nfe.xml";
  // Only a plain name: nothing given here may reach outside the output folder.
  if (nome.empty() || nome == "." || nome == ".." || nome.find('/') != std::string::npos ||
      nome.find('\\') != std::string::npos)
    return "";
  const std::string pasta = Configuracoes().Arquivos().PathSalvar();
  // The NFe folder is tried first, so its file wins when both folders hold one.
  for (const std::string& candidato : {pasta + "NFe/" + nome, pasta + nome}) {
    // Ignoring case lets "-nfe.xml" find a file saved as "-NFe.xml" or "-nfe.XML".
    const std::string achado = rtl::FindFileCaseInsensitive(candidato);
    if (!achado.empty()) return achado;
  }
  return "";
}

}  // namespace nfe
