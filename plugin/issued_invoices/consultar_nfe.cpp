#include "plugin/issued_invoices/consultar_nfe.h"

#include "foundation/codes/document_codes.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/nfe_consulta.h"
#include "nfe/services/nfe_status_servico.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/arquivo_escolhido.h"
#include "plugin/shell/form_principal.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/shell/prompter.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// The invoice list is emptied when the command ends, however it ends.
struct TListaLimpa {
  nfe::TNotasFiscais& notas;
  ~TListaLimpa() { notas.Clear(); }
};

// The cancellation of the invoice loaded for a reprint: from the processed
// cancellation event saved in the output folder, else from the row of the
// page (`linha`), whose protocol and receipt the cancellation rewrote.
bool Cancelamento(TFormPrincipal& w, bool linha, std::string& protocolo) {
  nfe::TNotasFiscais& notas = w.NfeConsulta->NotasFiscais();
  if (notas.Empty()) return false;
  const std::string chave = rtl::KeepDigits(notas[0].NFe().infNFe.ID);
  const std::string arquivo = LocalizarArquivoEventoNFe(*w.NfeConsulta, foundation::teCancelamento, chave, 1);
  if (!arquivo.empty()) {
    nfe::TEventoNFe lido;
    if (lido.LerXML(arquivo) && lido.Evento.Count() > 0) {
      const nfe::TRetInfEvento& r = lido.Evento[0].RetInfEvento;
      if ((r.cStat == 135 || r.cStat == 155) && !rtl::Trim(r.nProt).empty()) {
        protocolo = rtl::Trim(r.nProt);
        if (r.dhRegEvento != 0) protocolo += " - " + rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", r.dhRegEvento);
        return true;
      }
    }
  }
  if (!linha) return false;
  hostdb::TQuorIBQuery& lista = *w.PaginaNFe->Qry_NFe;
  if (!lista.Active() || lista.IsEmpty() || rtl::Trim(lista.FieldByName("STATUS").AsString()) != "CANCELADA" ||
      rtl::Trim(lista.FieldByName("CHAVE").AsString()) != chave)
    return false;
  protocolo = rtl::Trim(lista.FieldByName("PROTOCOLO").AsString());
  const std::string recibo = rtl::Trim(lista.FieldByName("RECIBO").AsString());
  if (!recibo.empty()) protocolo += " - " + recibo;
  return true;
}

// The printer serves the whole process: the marks of one reprint end with it.
struct TMarcasDaReimpressao {
  nfe::TVstNFeDANFEFR& danfe;
  const std::string fastFile = danfe.FastFile;
  ~TMarcasDaReimpressao() {
    danfe.NFeCancelada = false;
    danfe.ProtocoloNFe.clear();
    danfe.FastFile = fastFile;
  }
};

// `linha`: the invoice is the one of the selected row.
void Imprimir(TFormPrincipal& w, bool linha) {
  LigarImpressora(w);
  AplicarConfiguracaoImpressao(w);
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  TMarcasDaReimpressao marcas{danfe};
  nfe::TNotasFiscais& notas = w.NfeConsulta->NotasFiscais();
  if (!notas.Empty() && notas[0].NFe().Ide.modelo == 65) danfe.FastFile = rtl::HostFolder() + "Report/DANFeNFCe.fr3";
  std::string protocolo;
  danfe.NFeCancelada = Cancelamento(w, linha, protocolo);
  if (danfe.NFeCancelada) danfe.ProtocoloNFe = protocolo;
  notas.Imprimir();
}

}  // namespace

void LigarImpressora(TFormPrincipal& w) {
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  danfe.SetVstNFe(w.NfeConsulta.get());
  w.NfeConsulta->SetDANFE(&danfe);
}

void AplicarConfiguracaoImpressao(TFormPrincipal& w) {
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  danfe.FastFile = rtl::HostFolder() + "Report/DANFeRetrato.fr3";
  danfe.FastFileEvento = rtl::HostFolder() + "Report/EVENTOS.fr3";
  danfe.SetPathPDF(w.NfeConsulta->Configuracoes().Arquivos().PathSalvar());
}

std::string ChaveDaLinha(TFormPrincipal& w) {
  hostdb::TQuorIBQuery& lista = *w.PaginaNFe->Qry_NFe;
  if (!lista.Active() || lista.IsEmpty()) return "";
  return rtl::Trim(lista.FieldByName("CHAVE").AsString());
}

std::string ArquivoNFeDaLinha(TFormPrincipal& w) { return LocalizarArquivoNFe(*w.NfeConsulta, ChaveDaLinha(w)); }

void BtStatusServicoClick(TFormPrincipal& w) {
  LigarImpressora(w);
  nfe::TNFeStatusServico& s = w.NfeConsulta->WebServices().StatusServico;
  s.Executar();
  const std::string nl = "\r\n";
  // A time the answer does not carry is shown as nothing, not as the zero date.
  auto data = [](rtl::TDateTime d) { return d == 0 ? std::string() : rtl::DateTimeToStr(d); };
  MostrarAviso("tpAmb: " + foundation::TipoAmbienteToStr(s.tpAmb) + nl + "verAplic: " + s.verAplic + nl +
               "cStat: " + rtl::IntToStr(s.cStat) + nl + "xMotivo: " + s.xMotivo + nl +
               "cUF: " + rtl::IntToStr(s.cUF) + nl + "dhRecbto: " + data(s.dhRecbto) + nl +
               "tMed: " + rtl::IntToStr(s.tMed) + nl + "dhRetorno: " + data(s.dhRetorno) + nl +
               "xObs: " + s.xObs);
}

void Imprimir1Click(TFormPrincipal& w) {
  LigarImpressora(w);
  const std::string arquivo = ArquivoNFeDaLinha(w);
  if (arquivo.empty()) {
    MostrarAviso("Arquivo não encontrado");
    return;
  }
  nfe::TNotasFiscais& notas = w.NfeConsulta->NotasFiscais();
  notas.Clear();
  TListaLimpa limpa{notas};
  notas.LoadFromFile(arquivo);
  Imprimir(w, true);
}

void ImprimirpeloXML1Click(TFormPrincipal& w) {
  LigarImpressora(w);
  PrepararDialogoNFe(w.OpenDialog1, w.NfeConsulta->Configuracoes().Arquivos().PathSalvar());
  nfe::TNotasFiscais& notas = w.NfeConsulta->NotasFiscais();
  TListaLimpa limpa{notas};
  if (!w.OpenDialog1.Execute()) return;
  notas.Clear();
  CarregarNFeEscolhida(*w.NfeConsulta, w.OpenDialog1.FileName);
  Imprimir(w, false);
}

void Consultar3Click(TFormPrincipal& w) {
  LigarImpressora(w);
  w.NfeConsulta->NotasFiscais().Clear();
  nfe::TNFeConsulta& c = w.NfeConsulta->WebServices().Consulta;
  c.DefinirChave(ChaveDaLinha(w));
  c.Executar();
  MostrarAviso(c.xMotivo);
}

void Consultar2Click(TFormPrincipal& w) {
  LigarImpressora(w);
  std::string chave;
  if (!InputQuery("WebServices Consultar", "Chave da NF-e:", chave)) return;
  w.NfeConsulta->NotasFiscais().Clear();
  nfe::TNFeConsulta& c = w.NfeConsulta->WebServices().Consulta;
  c.DefinirChave(chave);
  c.Executar();
  MostrarAviso(c.Msg);
}

void ConsultarpeloXML1Click(TFormPrincipal& w) {
  LigarImpressora(w);
  PrepararDialogoNFe(w.OpenDialog1, w.NfeConsulta->Configuracoes().Arquivos().PathSalvar());
  if (!w.OpenDialog1.Execute()) return;
  w.NfeConsulta->NotasFiscais().Clear();
  CarregarNFeEscolhida(*w.NfeConsulta, w.OpenDialog1.FileName);
  w.NfeConsulta->Consultar();
  MostrarAviso(w.NfeConsulta->WebServices().Consulta.Msg);
}

}  // namespace plugin
