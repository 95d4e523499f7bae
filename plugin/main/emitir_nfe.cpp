/*
 * Turns the current row of the window's order query into a filled invoice form, shows that form
 * modally and then queries the orders again. PrepararNFePedido first runs the checks that can stop
 * the issue, and then fills the form from the order, the issuer, the order's items, the plugin's
 * saved defaults and the temporary data files. The form receives plain pointers to the window's
 * own queries, so the window must outlive it, and the row each query stands on is shared state.
 * Values are read from current rows, which is why cursors are repositioned before reads.
 */
#include "plugin/main/emitir_nfe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "plugin/estado.h"
#include "plugin/invoice/gerar_nfe.h"
#include "plugin/main/form_nfe.h"
#include "plugin/main/form_principal.h"
#include "plugin/prompter.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The first column of the first row of a statement with one bound text
// parameter, on a connection of its own; Null when there is no row.
rtl::Variant Consultar(const hostdb::TIBDatabase& banco, const std::vector<std::string>& sql, const char* parametro,
                       const std::string& valor) {
  // The name and parameter lines are copied and the login prompt is off, so the parameters must
  // already carry whatever the login needs. The locals are destroyed in reverse order: query,
  // transaction, then database.
  hostdb::TQuorIBDatabase db;
  db.LoginPrompt = false;
  db.DatabaseName = banco.DatabaseName;
  db.Params.SetText(banco.Params.Text());
  hostdb::TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&db);
  hostdb::TQuorIBQuery q;
  q.Database = &db;
  q.Transaction = &tr;
  q.SetSQL(sql);
  q.ParamByName(parametro).SetAsString(valor);
  q.Open();
  // A sum() without matching rows still returns one row, holding Null, so callers test IsNull,
  // which covers that case as well as the missing row.
  return q.IsEmpty() ? rtl::Variant() : q.Fields(0).Value();
}

// Weight of the order's items whose weight unit is `unidade`.
double Peso(const hostdb::TIBDatabase& banco, int pedido, const char* unidade) {
  // The stored unit is upper-cased before the comparison, so `unidade` must be given in capitals.
  // It is pasted into the statement, unlike the bound value in Consultar, and must stay a literal
  // from the code.
  return hostdb::utils::ConsultarValor(
      banco, "select sum(pedidos_produtos.quantidade * produtos.peso) as pesoliquido from produtos, "
             "pedidos_produtos where pedidos_produtos.codigo = produtos.codigo and (pedidos_produtos.cod_pedido = " +
                 rtl::IntToStr(pedido) + ") and (Upper(unidadepeso) = '" + unidade + "')");
}

}  // namespace

// The result is in kilograms: 1500 from the "G" items and 2 from the "KG" items give 1500 / 1000 +
// 2 = 3.5. Items with another unit or none add nothing, and in web-server mode the answer is 0
// without a query.
double PesoPedido(const hostdb::TIBDatabase& banco, int pedido) {
  if (hostdb::ModoWebServer(&banco)) return 0;
  return Peso(banco, pedido, "G") / 1000 + Peso(banco, pedido, "KG");
}

namespace {

// Appends to the combo without clearing it and leaves the cursor at the end of the data set, so a
// caller that needs a given row must locate it afterwards. A data set that is not active leaves
// the list as it was.
void PreencherLista(QComboBox* c, rtl::TClientDataSet& ds, const char* campo) {
  if (!ds.Active()) return;
  for (ds.First(); !ds.Eof(); ds.Next()) c->addItem(Q(ds.FieldByName(campo).AsString()));
}

}  // namespace

// Returns null when a check fails or the user declines; otherwise the caller owns the form, which
// has not been shown yet.
std::unique_ptr<TFormNFe> PrepararNFePedido(TFormPrincipal& w) {
  hostdb::TIBDatabase& banco = *w.AIBZendro;
  hostdb::TQuorIBQuery& pedido = *w.Qry_Pedidos;
  const int numeroPedido = pedido.FieldByName("PEDIDO").AsInteger();
  // The order's zendro_done is looked up only when usa_wms is exactly "SIM"; then any value but 1
  // stops the issue.
  if (hostdb::utils::ConsultarTexto(banco, "select usa_wms from configuracoes") == "SIM" &&
      hostdb::utils::ConsultarInteiro(banco, "select zendro_done from orders where id = " +
                                                 rtl::IntToStr(numeroPedido)) != 1) {
    MostrarInformacao("Esse pedido ainda não foi conferido no sistema WMS. A nota não poderá ser gerada.");
    return nullptr;
  }
  if (pedido.FieldByName("NUMERO_NFE").AsInteger() > 0 &&
      !Confirmar("Já existe uma nota associada a esse pedido. Deseja continuar?"))
    return nullptr;
  // In this mode the items are queried here, ahead of the weight and the item loop below.
  if (hostdb::ModoWebServer(&banco)) w.ConsultarProdutosPedido();

  const std::string emitente = w.ChaveEmitente();
  hostdb::TQuorIBQuery& emitentes = *w.Qry_Emitentes;
  emitentes.First();
  emitentes.Locate("RAZAO", rtl::Variant(emitente));
  const std::string ufEmitente = emitentes.FieldByName("UF").AsString();
  const std::string ufCliente = pedido.FieldByName("UF").AsString();
  const std::string documento = pedido.FieldByName("CPF_CNPJ").AsString();
  // The monthly limit is checked only when issuer and customer are both in PB and the document has
  // 11 characters, the length of a CPF without punctuation.
  if (ufEmitente == "PB" && ufCliente == "PB" && rtl::Utf8Length(documento) == 11) {
    const rtl::Variant soma = Consultar(
        banco,
        {"select sum(total_nfe) as total from nfe where ((extract(year from data_emissao) = extract(year from "
         "current_date)) and           (extract(month from data_emissao) = extract(month from current_date))) and  "
         "     (cnpj = :xCNPJ) and (status like 'AUTO%')"},
        "xCNPJ", documento);
    // With no authorised invoice this month the sum is Null and counts as zero. The order's own
    // total is added before the test: 1500.00 already issued plus 600.00 gives 2100.00 and stops,
    // while exactly 2000.00 passes.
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
  w.ConfigurarNFe(*f->NfeEmissao);
  f->BancoHost = w.AIBZendro.get();
  f->BancoSuporte = w.DBSuporte.get();
  f->BtCriar->setEnabled(true);
  f->setWindowTitle(Q(pedido.FieldByName("NOME_RAZAO").AsString()));
  f->Emitente = emitente;

  f->Veiculos = hostdb::utils::AbrirTempData("seg10.data");
  f->Motoristas = hostdb::utils::AbrirTempData("seg11.data");
  const TEstadoPlugin& est = Estado();
  PreencherLista(f->CVeiculo, *f->Veiculos, "PLACA");
  f->CVeiculo->setCurrentText(Q(est.veiculoPadrao));
  f->CRepetirVeiculo->setChecked(!rtl::Trim(est.veiculoPadrao).empty());
  // Filling the combo ran the cursor to the end, so it is put on the default plate before UF_PLACA
  // is read from the current row.
  if (f->Veiculos->Active() && f->CRepetirVeiculo->isChecked())
    f->Veiculos->Locate("PLACA", rtl::Variant(est.veiculoPadrao));
  if (f->Veiculos->Active() && !f->Veiculos->IsEmpty())
    f->CUFPlaca->setCurrentIndex(f->CUFPlaca->findText(Q(f->Veiculos->FieldByName("UF_PLACA").AsString())));
  f->CVeiculoChange();

  PreencherLista(f->CTransportador, *f->Motoristas, "NOME");
  f->CTransportador->setCurrentText(Q(est.motoristaPadrao));
  f->CRepetirTransportador->setChecked(!rtl::Trim(est.motoristaPadrao).empty());
  f->CTransportadorChange();

  // Unlike the vehicles and drivers, which the form keeps, this data set is needed only until the
  // combo has copied its texts.
  auto naturezas = hostdb::utils::AbrirTempData("seg12.data");
  PreencherLista(f->COperacao, *naturezas, "DESCRICAO");
  f->COperacao->setCurrentIndex(f->COperacao->findText(QStringLiteral("VENDA MERC. ADQ. TERC.")));
  f->CDanfe->setChecked(est.danfeDireto);

  emitentes.First();
  emitentes.Locate("RAZAO", rtl::Variant(emitente));
  const rtl::Variant ultimo = Consultar(banco, {"select numero_nfe as numero from emitente_nfe where razao = :xRazao"},
                                        "xRazao", emitente);
  // Proposes the issuer's stored number plus one, 1041 giving 1042, or 1 when there is no row or
  // the number is Null. Nothing is written back here, so the number is not reserved.
  f->ENumero->setText(QString::number((ultimo.IsNull() ? 0 : ultimo.AsInteger()) + 1));
  f->Pedido = &pedido;
  f->Produtos = w.Qry_Produtos_Pedido.get();
  f->Emitentes = &emitentes;
  f->CTipoTransp->setCurrentIndex(0);
  f->ENumeracao->setText(Q(pedido.FieldByName("COD_CLIENTE").AsString()));
  f->EQuantidade->setText(Q(pedido.FieldByName("VOLUME").AsString()));

  f->BtPesoClick();

  // Only whether each count is above zero matters below, and one item can raise both. The name
  // search is case-sensitive and matches anywhere in the name.
  int com60 = 0, pneus = 0;
  rtl::TClientDataSet& itens = *w.Qry_Produtos_Pedido;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    if (itens.FieldByName("CST_ICMS").AsString() == "60") ++com60;
    const std::string nome = itens.FieldByName("NOME").AsString();
    if (nome.find("PNEU") != std::string::npos || nome.find("CAMARA") != std::string::npos) ++pneus;
  }
  // The form holds this same data set, so it is handed over on its first row.
  itens.First();

  // The tax lines are not exclusive: a "NÃO" issuer in RN selling a tyre with CST 60 to a customer
  // in CE gets both the PIS/COFINS and the ICMS line. A value other than "SIM" or "NÃO" adds none.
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
  linhas << QString::fromUtf8("Srs.Clientes: Solicitem os .XML das suas NF-e, através do e-mail ") +
                Q(email.IsNull() ? std::string() : email.AsString());
  f->MInfo->setPlainText(linhas.join('\n'));
  f->CFilial->setChecked(pedido.FieldByName("FILIAL").AsString() == "SIM");
  return f;
}

// The list is queried again however the dialog was closed, but not when preparation returned null.
// The form is destroyed first because it still points at the window's queries.
void EmitirNFePedido(TFormPrincipal& w) {
  std::unique_ptr<TFormNFe> f = PrepararNFePedido(w);
  if (!f) return;
  f->exec();
  f.reset();
  w.ConsultarPedidos(0, w.ChaveEmitente());
}

}  // namespace plugin
