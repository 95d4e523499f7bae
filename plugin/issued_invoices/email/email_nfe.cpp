// E-mail of the current row's invoice, or of one of its events, to the
// customer's registered address.
#include <QComboBox>
#include <QVariant>
#include <filesystem>
#include <system_error>

#include "foundation/codes/event_codes.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "plugin/issued_invoices/consultar_nfe.h"
#include "plugin/issued_invoices/events/eventos_nfe.h"
#include "plugin/issued_invoices/events/form_eventos.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/services/consulta_propria.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/shell/prompter.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace plugin {

namespace fs = std::filesystem;

std::string TComandosNFeEmitidas::EmailDoCliente() {
  hostdb::TQuorIBQuery& lista = *p_.Qry_NFe;
  TConsultaPropria c(*p_.Janela.AIBZendro);
  // The invoice number alone is not enough, because different issuers can use the same number, so
  // the issuer's key narrows the search.
  c.Q.SetSQL({"select clientes.e_mail from clientes, nfe where (nfe.cnpj = clientes.cpf_cnpj) and "
              "(nfe.numero = :xNUMERO) and (nfe.emitente = :xEMITENTE)"});
  c.Q.ParamByName("xNUMERO").SetAsInteger(lista.FieldByName("NUMERO").AsInteger());
  c.Q.ParamByName("xEMITENTE").SetAsString(p_.Janela.ChaveEmitente());
  c.Q.Open();
  // When several customers share the document, the first row returned decides the address.
  return c.Q.IsEmpty() ? std::string() : rtl::LowerCase(rtl::Trim(c.Q.Fields(0).AsString()));
}

bool TComandosNFeEmitidas::PrepararEmail(bool avisarSemEmail, std::string& para, std::string& arquivo) {
  hostdb::TQuorIBQuery& lista = *p_.Qry_NFe;
  if (!lista.Active() || lista.IsEmpty()) return false;
  para = EmailDoCliente();
  if (para.empty()) {
    // With avisarSemEmail false a missing address ends the command without a word. An invalid
    // address is reported in either case.
    if (avisarSemEmail) MostrarErro("E-mail não cadastrado");
    return false;
  }
  if (!EnderecoEmailValido(para)) {
    MostrarErro("E-mail do cliente inválido: " + para);
    return false;
  }
  LigarImpressora(*p_.Janela.NfeConsulta);
  AplicarConfiguracaoImpressao(*p_.Janela.NfeConsulta);
  // The file is looked for only once there is an address to send to, and para is already filled if
  // this step fails.
  arquivo = LocalizarArquivoNFe(*p_.Janela.NfeConsulta, lista.FieldByName("CHAVE").AsString());
  if (arquivo.empty()) {
    MostrarAviso("Arquivo da NF-e não encontrado");
    return false;
  }
  // Raises when the file holds no invoice, so after a true result the callers may read invoice 0
  // without a check.
  CarregarNota(arquivo);
  return true;
}

void TComandosNFeEmitidas::EnviarporEmail1Click() {
  std::string para, arquivo;
  if (!PrepararEmail(true, para, arquivo)) return;
  nfe::TVstNFe& n = *p_.Janela.NfeConsulta;
  std::string copia = arquivo;
  // Swaps the last eight characters, so "123-nfe.xml" becomes "123-Bck.xml". This depends on the
  // located path ending in "-nfe.xml": another ending would be cut at the wrong place.
  copia.replace(copia.size() - std::string("-nfe.xml").size(), std::string::npos, "-Bck.xml");
  std::error_code ec;
  // Made before the query below, so the copy holds the file as it was before the authority was
  // asked. A copy that fails stops the e-mail.
  fs::copy_file(arquivo, copia, fs::copy_options::overwrite_existing, ec);
  if (ec) throw rtl::EInOutError("Não foi possível copiar o arquivo: " + copia);
  n.Consultar();

  // Taken after the query, so the key and protocol lines show the invoice as the query left it.
  const nfe::TNFe& nota = n.NotasFiscais()[0].NFe();
  rtl::TStringList linhas;
  linhas.Add("Segue Anexo Arquivo XML da NF-e e Danfe");
  for (const std::string& l : LinhasEmail(nota)) linhas.Add(l);
  const rtl::TStringList cc = CopiaEmail();
  n.NotasFiscais()[0].EnviarEmail(para, "NF-e Emitida por " + nota.Emit.xNome, &linhas, true, &cc);
}

std::vector<std::string> TComandosNFeEmitidas::LinhasEmail(const nfe::TNFe& nota) {
  return {"Chave: " + nota.procNFe.chNFe, "Protocolo :" + nota.procNFe.nProt, "Mensagem automática. Não retornar"};
}

rtl::TStringList TComandosNFeEmitidas::CopiaEmail() {
  // Besides building the copy list, this refreshes the account the component sends through, so it
  // must run before each send.
  Correio.Conta = LerContaEmail();
  rtl::TStringList cc;
  if (!Correio.Conta.copiaPara.empty()) cc.Add(Correio.Conta.copiaPara);
  return cc;
}

void TComandosNFeEmitidas::EnviarporEmail2Click() {
  std::string para, arquivo;
  if (!PrepararEmail(false, para, arquivo)) return;
  nfe::TVstNFe& n = *p_.Janela.NfeConsulta;
  const std::string chave = p_.Qry_NFe->FieldByName("CHAVE").AsString();
  TFormEventos f(p_.Janela.Janela);
  // Asks the authority which events the invoice has, so the invoice must already be loaded.
  OferecerEventosNFe(n, f);
  // The index is negative when no event was offered or chosen.
  if (f.exec() != QDialog::Accepted || f.CEventos->currentIndex() < 0) return;
  bool ok = false;
  // Depends on the labels made by OferecerEventosNFe, which start with the six-digit event code:
  // "110110 - ... NS:2" gives 110110 here, and the item's data gives the sequence 2.
  const foundation::TfisTpEvento tipo = foundation::StrToTpEvento(ok, f.CEventos->currentText().left(6).toStdString());
  // An unknown code yields an empty path and so ends in the same message as a missing file.
  const std::string evento = ok ? LocalizarArquivoEventoNFe(n, tipo, chave, f.CEventos->currentData().toInt()) : "";
  if (evento.empty()) {
    MostrarAviso("Arquivo de evento não encontrado");
    return;
  }
  // Events read or sent earlier must not travel with the chosen one.
  n.EventoNFe().Evento.Clear();
  n.EventoNFe().LerXML(evento);
  const nfe::TNFe& nota = n.NotasFiscais()[0].NFe();
  rtl::TStringList linhas;
  for (const std::string& l : LinhasEmail(nota)) linhas.Add(l);
  const rtl::TStringList cc = CopiaEmail();
  rtl::TStringList anexos;
  anexos.Add(evento);
  n.EnviarEmailEvento(para, "NF-e Emitida por " + nota.Emit.xNome, &linhas, &cc, &anexos);
}

}  // namespace plugin
