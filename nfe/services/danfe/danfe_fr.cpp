/*
 * Prints invoices, events and number voidings by filling a report from a template. Each public
 * print method first runs one of the three Preparar methods, which load the template, point the
 * data module FdmDanfe at its source objects, fill the data sets and prepare the pages. Only when
 * that succeeds does MostrarOuImprimir show or print the result, or ExportarPDF write it to a file
 * named after a checked Id. While pages are being prepared, the report calls
 * AntesDeImprimirObjeto, which adjusts the template's objects from the current invoice. FdmDanfe
 * is shared by all these prints, so each preparation must replace the invoice pointer the previous
 * one left.
 */
#include "nfe/services/danfe/danfe_fr.h"

#include <regex>

#include "nfe/model/nfe_class.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/inut_nfe.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "report/modelo_impressao.h"
#include "report/pdf_export.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace nfe {

namespace {
// What the templates ask of the invoice beyond its data sets: the caption of
// the issuer's document (a rural producer issues with a CPF) and how many
// volume rows there are.
void VariaveisDaNota(TVstNFeFRClass& dm) {
  report::TReport& r = dm.frxReport();
  const bool cpf = dm.NFe && rtl::KeepDigits(dm.NFe->Emit.CNPJCPF).size() == 11;
  // Eleven digits, once punctuation is stripped, make a CPF; any other length, or no invoice at
  // all, gives CNPJ. The value carries its own inner quotes, as text, while the volume count below
  // is passed bare.
  r.Variables["DocumentoEmitente"] = cpf ? "'CPF'" : "'CNPJ'";
  rtl::TClientDataSet* volumes = dm.DataSet("Volumes");
  r.Variables["QtdeVolumes"] = rtl::IntToStr(volumes && volumes->Active() ? volumes->RecordCount() : 0);
}
}  // namespace

TVstNFeDANFEFR::TVstNFeDANFEFR() : FdmDanfe(std::make_unique<TVstNFeFRClass>(*this)) {
  vTroco = rtl::Currency();
  // The hook captures this printer, which owns the report through FdmDanfe, so the printer must
  // stay alive while the report is in use.
  FdmDanfe->frxReport().OnBeforePrint = [this](report::TReportObject& o) { AntesDeImprimirObjeto(o); };
}

TVstNFeDANFEFR::~TVstNFeDANFEFR() = default;

void TVstNFeDANFEFR::SetTributosPercentual(foundation::TfisPercentualTributos v) {
  // The kind must be set before the custom percentage: ptPersonalizado and then 18 keeps 18, while
  // 18 set under another kind is stored as 0. Leaving ptPersonalizado also clears the old value.
  FTributosPercentual = v;
  if (v != foundation::ptPersonalizado) FTributosPercentualPersonalizado = 0;
}

void TVstNFeDANFEFR::SetTributosPercentualPersonalizado(double v) {
  FTributosPercentualPersonalizado = FTributosPercentual == foundation::ptPersonalizado ? v : 0;
}

void TVstNFeDANFEFR::CarregarModelo(const std::string& Arquivo, const std::string& NaoAssinalado,
                                    const std::string& Invalido) {
  // A missing assignment raises the caller's first message as it stands; a file that does not
  // exist raises the second with the name added. Returning normally means the template is loaded.
  switch (report::CarregarModelo(FdmDanfe->frxReport(), Arquivo)) {
    case report::TCargaModelo::NaoAssinalado: throw EVstNFeDANFEFR(NaoAssinalado);
    case report::TCargaModelo::ArquivoInexistente: throw EVstNFeDANFEFR(Invalido + "\"" + Arquivo + "\" inválido.");
    case report::TCargaModelo::Carregado: break;
  }
}

bool TVstNFeDANFEFR::PrepararRelatorio(TNFe* NFe) {
  DescricaoViaEstabelec = ViaConsumidor ? "Via Consumidor" : "Via Estabelecimento";
  TVstNFeFRClass& dm = *FdmDanfe;
  // The data module keeps its own copy of the settings, renewed here at each print, so a property
  // changed on the printer takes effect at the next preparation.
  dm.ExibirTotalTributosItem = ExibirTotalTributosItem;
  dm.ExibeCampoFatura = ExibeCampoFatura;
  dm.TributosFonte = TributosFonte;
  dm.TributosPercentual = FTributosPercentual;
  dm.TributosPercentualPersonalizado = FTributosPercentualPersonalizado;
  dm.MarcaDaguaMSG = MarcaDaguaMSG;
  dm.ImprimirUnQtVlComercial = ImprimirUnQtVlComercial;
  dm.ExpandirDadosAdicionaisAuto = ExpandirDadosAdicionaisAuto;
  dm.vTroco = vTroco;
  dm.Detalhado = Detalhado;
  dm.DescricaoViaEstabelec = DescricaoViaEstabelec;
  dm.URLConsultaPublica = URLConsultaPublica;
  dm.ImprimirDadosArma = ImprimirDadosArma;
  dm.QuebraLinhaEmDetalhamentoEspecifico = QuebraLinhaEmDetalhamentoEspecifico;
  dm.IncorporarFontesPdf = IncorporarFontesPdf;
  dm.IncorporarBackgroundPdf = IncorporarBackgroundPdf;
  dm.ImprimirDadosDocReferenciados = ImprimirDadosDocReferenciados;
  dm.AssociarDataSets();
  CarregarModelo(FastFile, "Caminho do arquivo de impressão do DANFE não assinalado.",
                 "Caminho do arquivo de impressão do DANFE ");
  report::TReport& r = dm.frxReport();
  r.PrintOptions.Copies = NumCopias;
  r.PrintOptions.ShowDialog = ShowDialog;
  r.PrintOptions.PrintMode = PrintMode;
  r.PrintOptions.PrintOnSheet = PrintOnSheet;
  r.ShowProgress = MostrarStatus;
  r.PreviewOptions.AllowEdit = false;
  r.PreviewOptions.ShowCaptions = ExibeCaptionButton;
  // An empty name leaves the report's printer choice as it was.
  if (!Impressora.empty()) r.PrintOptions.Printer = Impressora;
  // Stays false when the component's list is empty, so the callers then show, print and export
  // nothing.
  bool ok = false;
  if (NFe) {
    dm.NFe = NFe;
    dm.PreencherDadosNFe();
    VariaveisDaNota(dm);
    ok = r.PrepareReport(true);
  } else {
    if (!VstNFe()) throw EVstNFeDANFEFR("Propriedade VstNFe não assinalada.");
    TNotasFiscais& notas = VstNFe()->NotasFiscais();
    for (int i = 0; i < notas.Count(); ++i) {
      dm.NFe = &notas.Items(i).NFe();
      dm.PreencherDadosNFe();
      VariaveisDaNota(dm);
      // Only the first invoice passes true, which starts a new prepared report; the following ones
      // pass false and add their pages. Three invoices are prepared with true, false, false and
      // come out as one job.
      ok = r.PrepareReport(i == 0);
    }
  }
  // The preview proposes to save the invoice under its key beside its XML file
  // (in the PDF folder when the component does not hold the file).
  if (ok && dm.NFe && std::regex_match(dm.NFe->infNFe.ID, std::regex("^NFe[0-9]{44}$"))) {
    // Cutting the three letters of "NFe" leaves the 44-digit key. After a whole list, dm.NFe is
    // the last invoice, so that one lends the name.
    const std::string chave = dm.NFe->infNFe.ID.substr(3);
    std::string pasta = VstNFe() ? rtl::ExtractFilePath(VstNFe()->LocalizarArquivoNFe(chave)) : std::string();
    if (pasta.empty()) pasta = PathPDF();
    r.SaveName = rtl::IncludeTrailingPathDelimiter(pasta) + chave + "-nfe.pdf";
  }
  // The margins go onto the prepared pages, so this must follow PrepareReport. They are kept in
  // centimetres and multiplied by ten: 0.8 becomes 8. Zero or less keeps the template's own
  // margin, and other models are left alone.
  if (ok && dm.NFe && dm.NFe->Ide.modelo == 55) {
    report::TPreparedPages& pages = r.PreparedPages();
    for (int i = 0; i < pages.Count(); ++i) {
      if (MargemSuperior > 0) pages[i].TopMargin = MargemSuperior * 10;
      if (MargemInferior > 0) pages[i].BottomMargin = MargemInferior * 10;
      if (MargemEsquerda > 0) pages[i].LeftMargin = MargemEsquerda * 10;
      if (MargemDireita > 0) pages[i].RightMargin = MargemDireita * 10;
    }
  }
  return ok;
}

void TVstNFeDANFEFR::MostrarOuImprimir() {
  report::TReport& r = FdmDanfe->frxReport();
  // Both branches work on pages already prepared, so this runs only after a Preparar method has
  // returned true.
  if (MostrarPreview) r.ShowPreparedReport();
  else r.Print();
}

void TVstNFeDANFEFR::Imprimir(TNFe* NFe) {
  // Must be set before PrepararRelatorio, which copies it to the data module.
  Detalhado = true;
  if (PrepararRelatorio(NFe)) MostrarOuImprimir();
}

void TVstNFeDANFEFR::ImprimirResumido(TNFe* NFe) {
  Detalhado = false;
  if (PrepararRelatorio(NFe)) MostrarOuImprimir();
}

void TVstNFeDANFEFR::ImprimirDANFEPDF(TNFe* NFe) {
  // Detalhado is not set here, so the PDF follows the value left by the caller or by the last
  // print.
  if (!PrepararRelatorio(NFe)) return;
  // The file is named only after a well-formed Id, never after arbitrary text of the document.
  const std::string id = FdmDanfe->NFe ? FdmDanfe->NFe->infNFe.ID : std::string();
  static const std::regex kId("^NFe[0-9]{44}$");
  if (!std::regex_match(id, kId))
    throw EVstNFeDANFEFR("Id da NF-e inválido para o nome do arquivo PDF: \"" + id + "\"");
  report::TPdfExport& pdf = FdmDanfe->frxPDFExport();
  // ExportarPDF turns the export dialog off, so the caller's choice is kept here and put back
  // afterwards.
  const bool dialogo = pdf.ShowDialog;
  ExportarPDF(id.substr(3) + "-nfe.pdf", "Nota Fiscal Eletrônica");
  pdf.ShowDialog = dialogo;
}

bool TVstNFeDANFEFR::PrepararRelatorioEvento() {
  TVstNFeFRClass& dm = *FdmDanfe;
  dm.IncorporarFontesPdf = IncorporarFontesPdf;
  dm.IncorporarBackgroundPdf = IncorporarBackgroundPdf;
  dm.AssociarDataSets();
  CarregarModelo(FastFileEvento, "Caminho do arquivo de impressão do EVENTO não assinalado.",
                 "Caminho do arquivo de impressão do EVENTO ");
  report::TReport& r = dm.frxReport();
  r.PrintOptions.Copies = NumCopias;
  r.PrintOptions.ShowDialog = ShowDialog;
  r.ShowProgress = MostrarStatus;
  r.PreviewOptions.ShowCaptions = ExibeCaptionButton;
  if (!Impressora.empty()) r.PrintOptions.Printer = Impressora;
  if (!VstNFe()) throw EVstNFeDANFEFR("Propriedade VstNFe não assinalada.");
  // The invoice data sets always describe this print: the first invoice, or none at all. The
  // invoice of an earlier print may be gone with the list that held it, so it is never kept.
  TNotasFiscais& notas = VstNFe()->NotasFiscais();
  dm.NFe = notas.Count() > 0 ? &notas.Items(0).NFe() : nullptr;
  dm.EventoNFe = &VstNFe()->EventoNFe();
  dm.PreencherEventos();
  // Report variables outlast a print, so the old one is erased first. PossuiNFe then exists only
  // when this print has an invoice, and a template can test for it.
  r.Variables.erase("PossuiNFe");
  if (dm.NFe) r.Variables["PossuiNFe"] = "'S'";
  // Called even without an invoice, so that the data sets do not go on describing an earlier one.
  dm.PreencherDadosNFe();
  VariaveisDaNota(dm);
  return r.PrepareReport(true);
}

bool TVstNFeDANFEFR::PrepararRelatorioInutilizacao() {
  TVstNFeFRClass& dm = *FdmDanfe;
  dm.AssociarDataSets();
  CarregarModelo(FastFileInutilizacao, "Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado.",
                 "Caminho do arquivo de impressão de INUTILIZAÇÃO ");
  report::TReport& r = dm.frxReport();
  r.PrintOptions.Copies = NumCopias;
  r.PreviewOptions.ShowCaptions = ExibeCaptionButton;
  if (!VstNFe()) throw EVstNFeDANFEFR("Propriedade VstNFe não assinalada.");
  // With no invoice set, AntesDeImprimirObjeto also returns at once and leaves the template's
  // objects as designed.
  dm.NFe = nullptr;  // a voiding belongs to no invoice, and an earlier one may be gone
  // Points into the component's own answer object, so the component must outlive the use of this
  // report.
  dm.RetInutNFe = &VstNFe()->InutNFe().RetInutNFe;
  dm.PreencherInutilizacao();
  return r.PrepareReport(true);
}

void TVstNFeDANFEFR::ImprimirEVENTO(TNFe*) {
  // The invoice argument is ignored: the events come from the linked component, which must be set
  // or the preparation raises.
  if (PrepararRelatorioEvento()) MostrarOuImprimir();
}

void TVstNFeDANFEFR::ImprimirINUTILIZACAO(TNFe*) {
  if (PrepararRelatorioInutilizacao()) MostrarOuImprimir();
}

void TVstNFeDANFEFR::ExportarPDF(const std::string& Nome, const std::string& Titulo) {
  report::TPdfExport& pdf = FdmDanfe->frxPDFExport();
  pdf.Author = pdf.Creator = pdf.Producer = Sistema;
  pdf.Title = pdf.Subject = pdf.Keywords = Titulo;
  pdf.ShowDialog = false;
  pdf.EmbeddedFonts = false;
  pdf.Background = false;
  // PathPDF ends with a delimiter, so the name can be appended directly. It is read once, so
  // ArquivoPDF and the export use the same folder.
  const std::string pasta = PathPDF();
  FArquivoPDF = pasta + Nome;
  if (!report::ExportarPDF(FdmDanfe->frxReport(), pdf, pasta, Nome))
    throw EVstNFeDANFEFR("Não foi possível criar a pasta \"" + pasta + "\".");
}

void TVstNFeDANFEFR::ImprimirEVENTOPDF(TNFe*) {
  if (!PrepararRelatorioEvento()) return;
  const TEventoNFe& lote = *FdmDanfe->EventoNFe;
  // The first event of the batch names the file. An empty batch gives an empty Id, which the
  // pattern rejects with an exception.
  const std::string id = lote.Evento.Count() > 0 ? lote.Evento[0].InfEvento.Id : std::string();
  static const std::regex kId("^[Ii][Dd][0-9]{52}$");
  if (!std::regex_match(id, kId))
    throw EVstNFeDANFEFR("Id do evento inválido para o nome do arquivo PDF: \"" + id + "\"");
  // Cutting the two letters of "ID" leaves the 52 digits, followed by "-procEventoNFe.pdf".
  ExportarPDF(id.substr(2) + "-procEventoNFe.pdf", "Eventos Nota Fiscal Eletrônica");
}

void TVstNFeDANFEFR::ImprimirINUTILIZACAOPDF(TNFe*) {
  if (!PrepararRelatorioInutilizacao()) return;
  const std::string& id = FdmDanfe->RetInutNFe->Id;
  // The "ID" prefix is optional here, so KeepDigits below yields the same 41 digits with or
  // without it.
  static const std::regex kId("^(ID)?[0-9]{41}$");
  if (!std::regex_match(id, kId))
    throw EVstNFeDANFEFR("Id da inutilização inválido para o nome do arquivo PDF: \"" + id + "\"");
  ExportarPDF(rtl::KeepDigits(id) + "-procInutNFe.pdf", "Inutilização de Numeração");
}

void TVstNFeDANFEFR::AntesDeImprimirObjeto(report::TReportObject& Objeto) {
  TVstNFeFRClass& dm = *FdmDanfe;
  if (!dm.NFe) return;
  const TNFe& n = *dm.NFe;
  report::TReport& r = dm.frxReport();
  const bool simplificado = n.Ide.modelo == 55 && n.Ide.tpImp == foundation::tiSimplificado;
  // Only a simplified model 55 DANFE or a model 65 invoice is adjusted; the rest print as the
  // template lays them out.
  if (!simplificado && n.Ide.modelo != 65) return;
  rtl::TClientDataSet& par = *dm.DataSet("Parametros");
  // The field is read only when the data set is open and has a row. The contingency and tax tests
  // below keep the same order.
  const bool temImagem = par.Active() && !par.IsEmpty() && !par.FieldByName("Imagem").AsString().empty();
  auto visivel = [&](const char* nome, bool v) {
    // A template may lack an object, so an unknown name is passed over.
    if (report::TReportObject* o = r.FindObject(nome)) o->Visible = v;
  };
  auto copiar = [&](const char* de, const char* para) {
    report::TReportObject* a = r.FindObject(de);
    report::TReportObject* b = r.FindObject(para);
    if (a && b) b->Visible = a->Visible;
  };
  // Without a logo only the logo's place stays empty: the header band of the
  // A4 template also holds the issuer, the DANFE box, the bar code and the key.
  if (simplificado) visivel("ImgLogo", temImagem);
  if (n.Ide.modelo == 65) {
    visivel("ReportTitle1", temImagem);
    // Must follow the line above, since the logo copies the visibility just given to the title
    // band.
    copiar("ReportTitle1", "ImgLogo");
    if (rtl::SameText(Objeto.Name, "ImgQrCode")) {
      std::string texto = rtl::Trim(n.infNFeSupl.qrCode);
      // The QR text stored in the invoice comes first; only when it is blank does the linked
      // component build one from the key digits, totals and digest. A foreign buyer's
      // identification takes precedence over CNPJCPF.
      if (texto.empty() && VstNFe()) {
        const std::string dest = !n.Dest.idEstrangeiro.empty() ? n.Dest.idEstrangeiro : n.Dest.CNPJCPF;
        texto = VstNFe()->URLQRCode(n.Ide.cUF, n.Ide.tpAmb, rtl::KeepDigits(n.infNFe.ID), dest, n.Ide.dEmi,
                                    n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS,
                                    n.signature.DigestValue, n.infNFe.Versao());
      }
      // The kind is checked before the cast because a template can give this name to another sort
      // of object.
      if (Objeto.Kind == report::TObjectKind::QRCode) {
        auto& qr = static_cast<report::TQRCodeObject&>(Objeto);
        qr.Expression = texto;
        qr.Level = 'L';
        qr.QuietZone = 1;
      }
    }
    const bool contingencia = par.Active() && !par.IsEmpty() && !par.FieldByName("Contingencia_Valor").AsString().empty();
    visivel("Memo25", contingencia);
    rtl::TClientDataSet& imposto = *dm.DataSet("CalculoImposto");
    visivel("ValorTributos", imposto.Active() && !imposto.IsEmpty() && imposto.FieldByName("VTotTrib").AsFloat() > 0);
    visivel("ChildContingenciaCabecalho", n.Ide.tpEmis != foundation::teNormal);
    visivel("ChildContingenciaIdentificacao", n.Ide.tpEmis != foundation::teNormal);
  }
}

}  // namespace nfe
