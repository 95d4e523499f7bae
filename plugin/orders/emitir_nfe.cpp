/*
 * Turns the current order into an invoice dialog, shows it and reopens the order list. Preparation
 * runs the checks first, each able to end the command, and only then creates the dialog and fills
 * in proposals from the order, the issuer and the remembered choices. The dialog works on the
 * page's own queries through plain pointers, so they must outlive it. The DANFE printer is shared
 * with the main window: the dialog's component takes it over and it is handed back after the
 * dialog is destroyed.
 */
#include "plugin/orders/emitir_nfe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>
#include <string>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/invoice/gerar_nfe.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/services/conexao_propria.h"
#include "plugin/services/gravacao_incompleta.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/salvar_nfe.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/prompter.h"
#include "plugin/shell/retencao_entrada.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Weight of the order's items whose weight unit is `unidade`.
double Peso(const hostdb::TIBDatabase& banco, int pedido, const char* unidade) {
  // The values are joined into the text, so only an integer and the fixed unit words of this file
  // may be passed.
  return hostdb::utils::ConsultarValor(
      banco, "select sum(pedidos_produtos.quantidade * produtos.peso) as pesoliquido from produtos, "
             "pedidos_produtos where pedidos_produtos.codigo = produtos.codigo and (pedidos_produtos.cod_pedido = " +
                 rtl::IntToStr(pedido) + ") and (Upper(unidadepeso) = '" + unidade + "')");
}

}  // namespace

double PesoPedido(const hostdb::TIBDatabase& banco, int pedido) {
  if (hostdb::ModoWebServer(&banco)) return 0;
  // Items adding up to 2500 in grams and 4 in kilograms give 2.5 + 4 = 6.5.
  return Peso(banco, pedido, "G") / 1000 + Peso(banco, pedido, "KG");
}

namespace {

void PreencherLista(QComboBox* c, rtl::TClientDataSet& ds, const char* campo) {
  // A data set that is not open leaves the list empty instead of raising.
  if (!ds.Active()) return;
  for (ds.First(); !ds.Eof(); ds.Next()) c->addItem(Q(ds.FieldByName(campo).AsString()));
}

}  // namespace

namespace {

}  // namespace

std::unique_ptr<TFormNFe> PrepararNFePedido(TPaginaPedidos& p) {
  hostdb::TIBDatabase& banco = *p.Janela.AIBZendro;
  hostdb::TQuorIBQuery& pedido = *p.Qry_Pedidos;
  // The checks come before the dialog exists and before the printer is touched, so every early
  // return leaves both the page's printer link and the screen as they were.
  if (!LiberadoPeloWMS(banco, pedido)) return nullptr;
  if (pedido.FieldByName("NUMERO_NFE").AsInteger() > 0 &&
      !Confirmar("Já existe uma nota associada a esse pedido. Deseja continuar?"))
    return nullptr;
  // The item loop and the dialog below read the products query, so it has to be loaded before
  // them.
  if (hostdb::ModoWebServer(&banco)) p.ConsultarProdutosPedido();

  const std::string emitente = p.Janela.ChaveEmitente();
  hostdb::TQuorIBQuery& emitentes = *p.Janela.Qry_Emitentes;
  // The issuer's state is read from the current record, hence the search first.
  emitentes.First();
  emitentes.Locate("RAZAO", rtl::Variant(emitente));
  const std::string ufEmitente = emitentes.FieldByName("UF").AsString();
  const std::string ufCliente = pedido.FieldByName("UF").AsString();
  const std::string documento = pedido.FieldByName("CPF_CNPJ").AsString();
  // The monthly limit applies only when issuer and client are both in PB and the document has 11
  // characters, the length of a CPF without punctuation.
  if (ufEmitente == "PB" && ufCliente == "PB" && rtl::Utf8Length(documento) == 11) {
    const rtl::Variant soma = PrimeiroValor(
        banco,
        {"select sum(total_nfe) as total from nfe where ((extract(year from data_emissao) = extract(year from "
         "current_date)) and           (extract(month from data_emissao) = extract(month from current_date))) and  "
         "     (cnpj = :xCNPJ) and (status like 'AUTO%')"},
        "xCNPJ", documento);
    // SUM over no rows is null, which counts as zero here. An order of 500,00 after 1.500,00 in
    // the month reaches exactly 2.000,00 and passes; one cent more stops the command.
    const rtl::Currency total = (soma.IsNull() ? rtl::Currency() : soma.AsCurrency()) +
                                pedido.FieldByName("TOTAL").AsCurrency();
    if (total > rtl::Currency(2000)) {
      MostrarInformacao(
          "Com a emissão dessa nf-e para esse cliente pessoa física, fará com que sua cota ultrapasse 2.000,00, que "
          "é o limite mensal");
      return nullptr;
    }
  }

  auto f = std::make_unique<TFormNFe>();
  p.Janela.ConfigurarNFe(*f->NfeEmissao);
  // Printer and component are linked in both directions. This replaces the component the printer
  // had, which is why EmitirNFePedido remembers it beforehand.
  ImpressoraDANFE().SetVstNFe(f->NfeEmissao.get());
  f->NfeEmissao->SetDANFE(&ImpressoraDANFE());
  f->BancoHost = p.Janela.AIBZendro;
  f->BancoSuporte = p.Janela.DBSuporte;
  f->BtCriar->setEnabled(true);
  f->setWindowTitle(Q(pedido.FieldByName("NOME_RAZAO").AsString()));
  f->Emitente = emitente;

  f->Veiculos = hostdb::utils::AbrirTempData("seg10.data");
  f->Motoristas = hostdb::utils::AbrirTempData("seg11.data");
  const TEstadoPlugin& est = Estado();
  {
    // Filling the lists chooses nothing: only the remembered vehicle and driver are proposed,
    // and the plate's state and the CPF come from them alone.
    const QSignalBlocker a(f->CVeiculo), b(f->CTransportador);
    PreencherLista(f->CVeiculo, *f->Veiculos, "PLACA");
    PreencherLista(f->CTransportador, *f->Motoristas, "NOME");
    // Qt makes the first item added to an empty combo box current, so the selection has to be
    // cleared again while signals are still blocked.
    f->CVeiculo->setCurrentIndex(-1);
    f->CTransportador->setCurrentIndex(-1);
  }
  f->CVeiculo->setCurrentText(Q(est.veiculoPadrao));
  f->CRepetirVeiculo->setChecked(!rtl::Trim(est.veiculoPadrao).empty());
  // Called directly because no change signal comes when the remembered text is empty and the
  // selection stays as it was; the fields that depend on the vehicle still have to be set.
  f->CVeiculoChange();

  f->CTransportador->setCurrentText(Q(est.motoristaPadrao));
  f->CRepetirTransportador->setChecked(!rtl::Trim(est.motoristaPadrao).empty());
  f->CTransportadorChange();

  auto naturezas = hostdb::utils::AbrirTempData("seg12.data");
  PreencherLista(f->COperacao, *naturezas, "DESCRICAO");
  // When the description is not in the list, findText gives -1 and no operation is selected.
  f->COperacao->setCurrentIndex(f->COperacao->findText(QStringLiteral("VENDA MERC. ADQ. TERC.")));
  f->CDanfe->setChecked(est.danfeDireto);

  // The query is placed on the issuer again because SIMPLES is read from its current record
  // further down and the dialog receives the query itself.
  emitentes.First();
  emitentes.Locate("RAZAO", rtl::Variant(emitente));
  f->ENumero->setText(QString::number(ProximoNumeroNFe(banco, emitente)));
  // These are the page's live queries, not copies: moving or reopening them changes what the
  // dialog sees.
  f->Pedido = &pedido;
  f->Produtos = p.Qry_Produtos_Pedido.get();
  f->Emitentes = &emitentes;
  f->CTipoTransp->setCurrentIndex(0);
  f->ENumeracao->setText(Q(pedido.FieldByName("COD_CLIENTE").AsString()));
  f->EQuantidade->setText(Q(pedido.FieldByName("VOLUME").AsString()));

  // Comes after the database, order and product pointers are set, so the handler finds them in
  // place.
  f->BtPesoClick();

  // Both counts serve only as "at least one" tests for the notes. Names are matched in capitals,
  // and an item naming both PNEU and CAMARA counts once.
  int com60 = 0, pneus = 0;
  rtl::TClientDataSet& itens = *p.Qry_Produtos_Pedido;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    if (itens.FieldByName("CST_ICMS").AsString() == "60") ++com60;
    const std::string nome = itens.FieldByName("NOME").AsString();
    if (nome.find("PNEU") != std::string::npos || nome.find("CAMARA") != std::string::npos) ++pneus;
  }
  // The loop ends past the last item, so the dialog gets the query back at the first one.
  itens.First();

  // Only the exact words SIM and NÃO select tax notes; any other value adds none. The tests are
  // independent: a NÃO issuer in RN selling a tyre with CST 60 to a client in PB gets both the
  // PIS/COFINS and the ICMS line.
  const std::string simples = emitentes.FieldByName("SIMPLES").AsString();
  QStringList linhas;
  if (simples == "SIM") {
    linhas << QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL")
           << QString::fromUtf8("NÃO GERA DIREITO A CRÉDIDO FISCAL DE ICMS");
  }
  if (simples == "NÃO" && ufEmitente == "RN" && pneus > 0)
    linhas << QStringLiteral("PIS/COFINS PAGO ANTECIPADO CONVENIO 127/02");
  if (simples == "NÃO" && ufCliente != "RN" && com60 > 0)
    linhas << QStringLiteral("OBS:ICMS DESTACADO PARA FINS DE CREDITO DO ADQUIRENTE");
  if (simples == "SIM" && ufCliente == "CE" && com60 > 0)
    linhas << QString::fromUtf8("OBS:ICMS POR SUBSTITUIÇÃO TRIBUTARIA, CONFORME DECRETO 30519/2011");
  rtl::Variant email;
  hostdb::utils::LerCampoTempData("seg06.data", "e_mail_nfe", "", email);
  // This sentence is always added; without a stored address it simply ends after "e-mail".
  linhas << QString::fromUtf8("Srs.Clientes: Solicitem os .XML das suas NF-e, através do e-mail ") +
                Q(email.IsNull() ? std::string() : email.AsString());
  f->MInfo->setPlainText(linhas.join('\n'));
  f->CFilial->setChecked(pedido.FieldByName("FILIAL").AsString() == "SIM");
  return f;
}

void EmitirNFePedido(TPaginaPedidos& p) {
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  // Must be read before the preparation, which puts the dialog's component in its place.
  nfe::TVstNFe* anterior = danfe.VstNFe();
  std::unique_ptr<TFormNFe> f = PrepararNFePedido(p);
  if (!f) return;
  f->exec();
  // The dialog has to go first: the test below expects its component to have released the printer,
  // and the list reopened at the end is the query the dialog pointed to.
  f.reset();
  // The dialog's component took the printer away from the main window's.
  if (anterior == p.Janela.NfeConsulta && !danfe.VstNFe()) danfe.SetVstNFe(anterior);
  // Runs however the dialog was closed, also after a cancel.
  p.ConsultarPedidos(0, p.Janela.ChaveEmitente());
}

}  // namespace plugin
