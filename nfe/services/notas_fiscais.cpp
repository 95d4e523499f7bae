/*
 * Holds the invoices of a component and takes each through generating, signing, validating,
 * saving, printing and mailing. A NotaFiscal fills its TNFe with defaults from the configuration,
 * and its writer and reader work on that same object, so a change to the document shows in the
 * next GerarXML. Settings, schemas, printing and mail are reached through the list, which points
 * back to the component. Status queries read procNFe, which stays without an answer until a
 * protocol is merged or read. File names and mail attachments are built from the digits of the
 * invoice's Id.
 */
#include "nfe/services/notas_fiscais.h"

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/dfe_util.h"
#include "nfe/services/configuracoes_nfe.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/vst_nfe_exception.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

// ---------------------------------------------------------------------------

NotaFiscal::NotaFiscal(TNotasFiscais& Colecao)
    : FColecao(Colecao),
      FNFe(std::make_unique<TNFe>()),
      FNFeW(std::make_unique<TNFeW>(*FNFe)),
      FNFeR(std::make_unique<TNFeR>(*FNFe)) {
  // These are starting values taken once from the configuration; later changes to it do not reach
  // an invoice already created, except for the writer options, which GerarXML copies on each call.
  TConfiguracoesNFe& c = Configuracoes();
  TIde& ide = FNFe->Ide;
  ide.modelo = c.Geral().ModeloDFCodigo();
  FNFe->infNFe.SetVersao(VersaoDFToDbl(c.Geral().VersaoDF));
  ide.tpNF = tnSaida;
  ide.indPag = foundation::ipVista;
  ide.verProc = "VstNFe";
  ide.tpAmb = c.WebServices().Ambiente;
  ide.tpEmis = c.Geral().FormaEmissao;
  // The printing component is optional; without it tpImp keeps the document's own default.
  if (TVstNFeDANFEClass* d = Componente().DANFE()) ide.tpImp = d->TipoDANFE;
  FNFe->Emit.EnderEmit.xPais = "BRASIL";
  FNFe->Emit.EnderEmit.cPais = 1058;
  FNFe->Emit.EnderEmit.nro = "SEM NUMERO";
  FNFe->Dest.EnderDest.xPais = "BRASIL";
  FNFe->Dest.EnderDest.cPais = 1058;
}

NotaFiscal::~NotaFiscal() {
  // The writer and reader were built on *FNFe, so they are released before the document they refer
  // to.
  FNFeW.reset();
  FNFeR.reset();
  FNFe.reset();
}

TVstNFe& NotaFiscal::Componente() const { return FColecao.VstNFe(); }

TConfiguracoesNFe& NotaFiscal::Configuracoes() const { return FColecao.Configuracoes(); }

std::string NotaFiscal::NumID() const { return rtl::KeepDigits(FNFe->infNFe.ID); }
int NotaFiscal::cStat() const { return FNFe->procNFe.cStat; }
std::string NotaFiscal::Msg() const { return FNFe->procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return TVstNFe::StatusConfirmado(cStat()); }
bool NotaFiscal::Processada() const { return TVstNFe::StatusProcessado(cStat()); }

std::string NotaFiscal::GerarXML() {
  // Kept because writing may give the invoice a new Id; the comparison after it tells
  // GuardarGerado whether that happened.
  const std::string idAnterior = FNFe->infNFe.ID;
  TConfiguracoesNFe& c = Configuracoes();
  dfe::CopiarOpcoesEscritor(*FNFeW, c);
  FNFeW->Opcoes().CamposFatObrigatorios = c.Geral().CamposFatObrigatorios;
  FNFeW->Opcoes().GerarTXTSimultaneamente = false;

  FNFeW->GerarXML();
  return GuardarGerado(FNFeW->Gerador(), FNFe->infNFe.ID != idAnterior);
}

bool NotaFiscal::LerXML(const std::string& AXML) {
  SetXMLOriginal(AXML);
  // The reader decodes the character references of each value itself: a text
  // decoded beforehand would turn an escaped "<" of a value into markup.
  FNFeR->Leitor().Arquivo = FXMLOriginal;
  FNFeR->LerXML();
  return true;
}

void NotaFiscal::Assinar() {
  TVstNFe& comp = Componente();
  AssinarDocumento(FNFe->Emit.CNPJCPF, "NFe", "infNFe", FNFe->signature);
  const TSignature& s = FNFe->signature;

  // The QR code takes the DigestValue, which exists only once the invoice is signed, so this step
  // cannot move above AssinarDocumento. The XML is then generated again to carry infNFeSupl; the
  // signature is over infNFe, which does not contain that group.
  if (FNFe->Ide.modelo == 65) {
    const double versao = FNFe->infNFe.Versao();
    const TDest& d = FNFe->Dest;
    // A foreign buyer's document goes before the CNPJ or CPF; with neither filled the buyer is
    // passed empty.
    const std::string comprador = rtl::Trim(!d.idEstrangeiro.empty() ? d.idEstrangeiro : d.CNPJCPF);
    FNFe->infNFeSupl.qrCode =
        comp.URLQRCode(FNFe->Ide.cUF, FNFe->Ide.tpAmb, NumID(), comprador, FNFe->Ide.dEmi,
                       FNFe->Total.ICMSTot.vNF, FNFe->Total.ICMSTot.vICMS, s.DigestValue, versao);
    if (versao >= 4)
      FNFe->infNFeSupl.urlChave = comp.URLConsultaNFCe(FNFe->Ide.cUF, FNFe->Ide.tpAmb, versao);
    GerarXML();
  }

  SalvarAssinado(Configuracoes().Arquivos().SalvarApenasNFeProcessadas);
}

void NotaFiscal::Validar() {
  // The signed text is preferred; the original serves when nothing has been signed, for example
  // right after a load.
  const std::string& xml = !FXMLAssinado.empty() ? FXMLAssinado : FXMLOriginal;
  // Only the signed invoice: a processed envelope is cut down to its NFe.
  const std::string documento = dfe::DocumentoSemEnvelope(xml, "NFe");

  TVstNFe& comp = Componente();
  bool ok = false;
  const double versao = FNFe->infNFe.Versao();
  const TfisModeloDF modelo = FNFe->Ide.modelo == 65 ? moNFCe : moNFe;
  // The schema follows the invoice's own version, model and state rather than the configured ones,
  // so a loaded invoice is checked against its own layout.
  const TLayoutNFe layout = comp.UsaAutorizacao(DblToVersaoDF(ok, versao), modelo, FNFe->Ide.cUF)
                                ? lyNfeAutorizacao
                                : lyNfeRecepcao;
  const std::string schema = comp.ArquivoSchemaDoLayout(layout, versao);

  std::string erro;
  const bool esquemaValido = comp.SSL().Validar(documento, schema, erro);
  // The schema takes any digits for a GTIN; the authority refuses a wrong check digit (611, 612).
  if (esquemaValido && Alertas.find("Código GTIN inválido") == std::string::npos) return;
  // Reached on a schema error, and also when the schema passed but the alerts hold the GTIN
  // message; in that second case the reason is in Alertas.
  FalharValidacao<EVstNFeException>("Falha na validação dos dados da nota: ", FNFe->Ide.nNF, erro,
                                    Configuracoes().Geral().ExibirErroSchema);
}

bool NotaFiscal::GravarStream(std::stringstream& AStream) {
  if (FXMLOriginal.empty()) GerarXML();
  // Two steps are needed for a reused stream: str empties the text, and clear resets state flags
  // such as end of file, which would otherwise make the write fail.
  AStream.str("");
  AStream.clear();
  AStream << FXMLOriginal;
  return true;
}

void NotaFiscal::Imprimir() {
  ImprimirCom<EVstNFeException>(Componente().DANFE(), FNFe.get(), "Componente DANFE não associado.");
}

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const rtl::TStringList* sMensagem, bool EnviaPDF,
                             const rtl::TStringList* sCC, const rtl::TStringList* Anexos,
                             const rtl::TStringList* sReplyTo) {
  TVstNFe& comp = Componente();
  // Checked first, so that no XML or PDF is produced when there is no mail component to send it.
  if (!comp.MAIL()) throw EVstNFeException("Componente VstMail não associado");
  // A copy, because the PDF's path is added below and the caller's list must stay unchanged.
  rtl::TStringList anexos;
  if (Anexos) anexos = *Anexos;
  std::stringstream xml;
  GravarStream(xml);
  if (EnviaPDF && comp.DANFE()) {
    comp.DANFE()->ImprimirDANFEPDF(FNFe.get());
    // The path is joined without a separator, so PathPDF has to end in one, and the name must
    // match the file that ImprimirDANFEPDF wrote. When a PDF is wanted but no DANFE is linked, the
    // mail goes out with the XML alone.
    anexos.Add(comp.DANFE()->PathPDF() + NumID() + "-nfe.pdf");
  }
  comp.EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, NumID() + "-nfe.xml", sReplyTo);
}

std::string NotaFiscal::CalcularNomeArquivo() const {
  const std::string id = NumID();
  // An Id without digits would give the bare name "-nfe.xml", shared by every such invoice.
  if (id.empty()) throw EVstNFeException("ID Inválido. Impossível Salvar XML");
  return id + "-nfe.xml";
}

std::string NotaFiscal::CalcularPathArquivo() {
  TArquivosConfNFe& a = Configuracoes().Arquivos();
  // An invoice issued on 31 January and saved on 1 February goes by January's date when
  // EmissaoPathNFe is set, and by February's otherwise.
  const rtl::TDateTime data = a.EmissaoPathNFe ? FNFe->Ide.dEmi : rtl::Now();
  return rtl::IncludeTrailingPathDelimiter(
      a.MontarPastaNFe(data, FNFe->Emit.CNPJCPF, FNFe->Ide.modelo));
}

// ---------------------------------------------------------------------------

TNotasFiscais::TNotasFiscais(TVstNFe* AOwner) : FVstNFe(AOwner) {
  if (!AOwner) throw EVstNFeException("AOwner deve ser do tipo TVstNFe");
}

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFe& TNotasFiscais::Configuracoes() const { return FVstNFe->Configuracoes(); }

void TNotasFiscais::Delete(int Index) {
  Items(Index);
  // The invoices after Index move down by one, so a loop that deletes several should run from the
  // end.
  FItens.erase(FItens.begin() + Index);
}

void TNotasFiscais::VerificarDANFE() {
  if (!FVstNFe->DANFE()) throw EVstNFeException("Componente DANFE não associado.");
}

void TNotasFiscais::Imprimir() {
  VerificarDANFE();
  // Passes no single document, whereas NotaFiscal::Imprimir passes its own.
  FVstNFe->DANFE()->Imprimir(nullptr);
}

bool TNotasFiscais::LoadFromString(std::string AXMLString, bool AGerarNFe) {
  return CarregarTexto(std::move(AXMLString), AGerarNFe, "NFe", "nfeProc", "procNFe");
}

}  // namespace nfe
