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
#include "plugin/shell/estado.h"
#include "plugin/services/gravacao_incompleta.h"
#include "plugin/services/impressoras.h"
#include "plugin/orders/invoice/gerar_nfe.h"
#include "plugin/services/salvar_nfe.h"
#include "plugin/orders/invoice/form_nfe.h"
#include "plugin/shell/form_principal.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/shell/prompter.h"
#include "plugin/shell/retencao_entrada.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The first column of the first row of a statement with one bound text
// parameter, on a connection of its own; Null when there is no row.
rtl::Variant Consultar(const hostdb::TIBDatabase& banco, const std::vector<std::string>& sql, const char* parametro,
                       const std::string& valor) {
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
  return q.IsEmpty() ? rtl::Variant() : q.Fields(0).Value();
}

// Weight of the order's items whose weight unit is `unidade`.
double Peso(const hostdb::TIBDatabase& banco, int pedido, const char* unidade) {
  return hostdb::utils::ConsultarValor(
      banco, "select sum(pedidos_produtos.quantidade * produtos.peso) as pesoliquido from produtos, "
             "pedidos_produtos where pedidos_produtos.codigo = produtos.codigo and (pedidos_produtos.cod_pedido = " +
                 rtl::IntToStr(pedido) + ") and (Upper(unidadepeso) = '" + unidade + "')");
}

}  // namespace

double PesoPedido(const hostdb::TIBDatabase& banco, int pedido) {
  if (hostdb::ModoWebServer(&banco)) return 0;
  return Peso(banco, pedido, "G") / 1000 + Peso(banco, pedido, "KG");
}

namespace {

void PreencherLista(QComboBox* c, rtl::TClientDataSet& ds, const char* campo) {
  if (!ds.Active()) return;
  for (ds.First(); !ds.Eof(); ds.Next()) c->addItem(Q(ds.FieldByName(campo).AsString()));
}

}  // namespace

namespace {

// Both modes start here: with the warehouse integration on, only an order the
// warehouse has checked may be invoiced.
bool LiberadoPeloWMS(TFormPrincipal& w) {
  hostdb::TIBDatabase& banco = *w.AIBZendro;
  const hostdb::TQuorIBQuery& pedido = *w.Qry_Pedidos;
  if (hostdb::utils::ConsultarTexto(banco, "select usa_wms from configuracoes") != "SIM") return true;
  const int numeroPedido = pedido.Active() && !pedido.IsEmpty() ? pedido.FieldByName("PEDIDO").AsInteger() : 0;
  if (hostdb::utils::ConsultarInteiro(banco, "select zendro_done from orders where id = " +
                                             rtl::IntToStr(numeroPedido)) == 1)
    return true;
  MostrarInformacao("Esse pedido ainda não foi conferido no sistema WMS. A nota não poderá ser gerada.");
  return false;
}

int ProximoNumero(const hostdb::TIBDatabase& banco, const std::string& emitente) {
  const rtl::Variant ultimo = Consultar(banco, {"select numero_nfe as numero from emitente_nfe where razao = :xRazao"},
                                        "xRazao", emitente);
  return (ultimo.IsNull() ? 0 : ultimo.AsInteger()) + 1;
}

}  // namespace

std::unique_ptr<TFormNFe> PrepararNFePedido(TFormPrincipal& w) {
  hostdb::TIBDatabase& banco = *w.AIBZendro;
  hostdb::TQuorIBQuery& pedido = *w.Qry_Pedidos;
  if (!LiberadoPeloWMS(w)) return nullptr;
  if (pedido.FieldByName("NUMERO_NFE").AsInteger() > 0 &&
      !Confirmar("Já existe uma nota associada a esse pedido. Deseja continuar?"))
    return nullptr;
  if (hostdb::ModoWebServer(&banco)) w.ConsultarProdutosPedido();

  const std::string emitente = w.ChaveEmitente();
  hostdb::TQuorIBQuery& emitentes = *w.Qry_Emitentes;
  emitentes.First();
  emitentes.Locate("RAZAO", rtl::Variant(emitente));
  const std::string ufEmitente = emitentes.FieldByName("UF").AsString();
  const std::string ufCliente = pedido.FieldByName("UF").AsString();
  const std::string documento = pedido.FieldByName("CPF_CNPJ").AsString();
  if (ufEmitente == "PB" && ufCliente == "PB" && rtl::Utf8Length(documento) == 11) {
    const rtl::Variant soma = Consultar(
        banco,
        {"select sum(total_nfe) as total from nfe where ((extract(year from data_emissao) = extract(year from "
         "current_date)) and           (extract(month from data_emissao) = extract(month from current_date))) and  "
         "     (cnpj = :xCNPJ) and (status like 'AUTO%')"},
        "xCNPJ", documento);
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
  ImpressoraDANFE().SetVstNFe(f->NfeEmissao.get());
  f->NfeEmissao->SetDANFE(&ImpressoraDANFE());
  f->BancoHost = w.AIBZendro.get();
  f->BancoSuporte = w.DBSuporte.get();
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
    f->CVeiculo->setCurrentIndex(-1);
    f->CTransportador->setCurrentIndex(-1);
  }
  f->CVeiculo->setCurrentText(Q(est.veiculoPadrao));
  f->CRepetirVeiculo->setChecked(!rtl::Trim(est.veiculoPadrao).empty());
  f->CVeiculoChange();

  f->CTransportador->setCurrentText(Q(est.motoristaPadrao));
  f->CRepetirTransportador->setChecked(!rtl::Trim(est.motoristaPadrao).empty());
  f->CTransportadorChange();

  auto naturezas = hostdb::utils::AbrirTempData("seg12.data");
  PreencherLista(f->COperacao, *naturezas, "DESCRICAO");
  f->COperacao->setCurrentIndex(f->COperacao->findText(QStringLiteral("VENDA MERC. ADQ. TERC.")));
  f->CDanfe->setChecked(est.danfeDireto);

  emitentes.First();
  emitentes.Locate("RAZAO", rtl::Variant(emitente));
  f->ENumero->setText(QString::number(ProximoNumero(banco, emitente)));
  f->Pedido = &pedido;
  f->Produtos = w.Qry_Produtos_Pedido.get();
  f->Emitentes = &emitentes;
  f->CTipoTransp->setCurrentIndex(0);
  f->ENumeracao->setText(Q(pedido.FieldByName("COD_CLIENTE").AsString()));
  f->EQuantidade->setText(Q(pedido.FieldByName("VOLUME").AsString()));

  f->BtPesoClick();

  int com60 = 0, pneus = 0;
  rtl::TClientDataSet& itens = *w.Qry_Produtos_Pedido;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    if (itens.FieldByName("CST_ICMS").AsString() == "60") ++com60;
    const std::string nome = itens.FieldByName("NOME").AsString();
    if (nome.find("PNEU") != std::string::npos || nome.find("CAMARA") != std::string::npos) ++pneus;
  }
  itens.First();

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

void EmitirNFePedido(TFormPrincipal& w) {
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  nfe::TVstNFe* anterior = danfe.VstNFe();
  std::unique_ptr<TFormNFe> f = PrepararNFePedido(w);
  if (!f) return;
  f->exec();
  f.reset();
  // The dialog's component took the printer away from the main window's.
  if (anterior == w.NfeConsulta.get() && !danfe.VstNFe()) danfe.SetVstNFe(anterior);
  w.ConsultarPedidos(0, w.ChaveEmitente());
}

TDadosNFeComp LerDadosNFeComp(const nfe::TNFe& n) {
  if (n.Transp.Vol.Count() == 0 || n.Det.Count() == 0)
    throw std::runtime_error("A NF-e " + rtl::KeepDigits(n.infNFe.ID) +
                             " não tem volume ou item: a nota complementar não pode ser gerada.");
  TDadosNFeComp d;
  d.nome = n.Dest.xNome;
  d.cnpjCpf = n.Dest.CNPJCPF;
  d.ie = n.Dest.IE;
  const nfe::TenderDest& e = n.Dest.EnderDest;
  d.fone = e.fone;
  d.cep = e.CEP;
  d.uf = e.UF;
  d.municipio = e.xMun;
  d.logradouro = e.xLgr;
  d.bairro = e.xBairro;
  d.codigoMunicipio = e.cMun;
  d.complemento = e.xCpl;
  d.numero = e.nro;
  d.transportador = n.Transp.Transporta.xNome;
  d.placa = n.Transp.veicTransp.placa;
  d.ufPlaca = n.Transp.veicTransp.UF;
  d.cnpjCpfTransportador = n.Transp.Transporta.CNPJCPF;
  const nfe::TVolCollectionItem& v = n.Transp.Vol[0];
  d.especie = v.esp;
  d.marca = v.marca;
  d.numeracao = v.nVol;
  d.modalidadeFrete = n.Transp.modFrete == nfe::mfContaDestinatario ? 1 : 0;
  d.quantidadeVolumes = v.qVol;
  d.ncm = n.Det[0].Prod.NCM;
  return d;
}

namespace {

// An empty writable data set with the columns of `q`. A query that was never
// opened gives them from its statement run with every parameter Null, which
// returns no row.
std::unique_ptr<rtl::TClientDataSet> ComCamposDe(hostdb::TQuorIBQuery& q) {
  auto ds = std::make_unique<rtl::TClientDataSet>();
  const rtl::TFieldDefs* defs = &q.FieldDefs();
  hostdb::TQuorIBTransaction tr;
  hostdb::TQuorIBQuery vazia;
  if (defs->Count() == 0) {
    tr.SetDefaultDatabase(q.Database);
    vazia.Database = q.Database;
    vazia.Transaction = &tr;
    vazia.SetSQL(q.SQL());
    vazia.Open();
    defs = &vazia.FieldDefs();
  }
  for (const rtl::TFieldDef& d : defs->Items()) ds->FieldDefs().Add(d.Name, d.DataType, d.Size);
  ds->CreateDataSet();
  return ds;
}

void Definir(rtl::TClientDataSet& ds, const char* campo, const rtl::Variant& valor) {
  ds.FieldByName(campo).SetValue(valor);
}

}  // namespace

void EmitirNFeComplementar(TFormPrincipal& w) {
  w.ConfigurarNFe(*w.NfeConsulta);
  if (!LiberadoPeloWMS(w)) return;
  nfe::TVstNFe& componente = *w.NfeConsulta;
  hostdb::TQuorIBQuery& nota = *w.PaginaNFe->Qry_NFe;
  const bool temNota = nota.Active() && !nota.IsEmpty();
  const std::string chave = temNota ? nota.FieldByName("CHAVE").AsString() : std::string();
  const std::string numeroNota = temNota ? nota.FieldByName("NUMERO").AsString() : std::string();
  const rtl::Currency total = temNota ? nota.FieldByName("TOTAL_NFE").AsCurrency() : rtl::Currency();
  const std::string arquivo = chave.empty() ? std::string() : componente.LocalizarArquivoNFe(chave);
  if (arquivo.empty()) {
    MostrarInformacao("Arquivo não encontrado");
    return;
  }
  componente.NotasFiscais().Clear();
  TDadosNFeComp dados;
  try {
    if (!componente.NotasFiscais().LoadFromFile(arquivo) || componente.NotasFiscais().Count() == 0)
      throw std::runtime_error("O arquivo " + arquivo + " não contém uma NF-e.");
    dados = LerDadosNFeComp(componente.NotasFiscais()[0].NFe());
  } catch (...) {
    componente.NotasFiscais().Clear();
    throw;
  }
  componente.NotasFiscais().Clear();

  std::unique_ptr<rtl::TClientDataSet> pedido = ComCamposDe(*w.Qry_Pedidos);
  std::unique_ptr<rtl::TClientDataSet> itens = ComCamposDe(*w.Qry_Produtos_Pedido);
  rtl::TClientDataSet& p = *pedido;
  p.Append();
  Definir(p, "DATA", rtl::Variant::FromDateTime(rtl::Date()));
  for (const char* c : {"PEDIDO", "COD_VENDEDOR", "COD_CLIENTE", "NUMERO_NFE"}) Definir(p, c, rtl::Variant(0));
  Definir(p, "ORDEM_ENTREGA", rtl::Variant(""));
  Definir(p, "NOME", rtl::Variant(""));
  Definir(p, "TOTAL", rtl::Variant(rtl::Currency()));
  Definir(p, "NOME_RAZAO", rtl::Variant(dados.nome));
  Definir(p, "CPF_CNPJ", rtl::Variant(dados.cnpjCpf));
  Definir(p, "RG_IE", rtl::Variant(dados.ie));
  Definir(p, "TELEFONE_COMERCIAL", rtl::Variant(dados.fone));
  Definir(p, "UF", rtl::Variant(dados.uf));
  Definir(p, "CIDADE", rtl::Variant(dados.municipio));
  Definir(p, "ENDERECO", rtl::Variant(dados.logradouro));
  Definir(p, "BAIRRO", rtl::Variant(dados.bairro));
  Definir(p, "COMPLEMENTO", rtl::Variant(dados.complemento));
  Definir(p, "NUMERO", rtl::Variant(dados.numero));
  p.FieldByName("CEP").SetAsString(rtl::IntToStr(dados.cep));
  Definir(p, "COD_CIDADE", rtl::Variant(dados.codigoMunicipio));
  Definir(p, "FILIAL", rtl::Variant("NÃO"));
  p.Post();

  rtl::TClientDataSet& i = *itens;
  i.Append();
  Definir(i, "CODIGO", rtl::Variant(1));
  Definir(i, "NOME", rtl::Variant("NOTA COMPLEMENTAR À NOTA FISCAL Nº " + numeroNota));
  for (const char* c : {"TIPO", "COR", "CST_IPI", "FILO", "EAN", "FABRICANTE"}) Definir(i, c, rtl::Variant(""));
  Definir(i, "QUANTIDADE", rtl::Variant(1));
  Definir(i, "VALOR_UNITARIO", rtl::Variant(total));
  Definir(i, "TOTAL", rtl::Variant(total));
  Definir(i, "SEQUENCIA", rtl::Variant(1));
  Definir(i, "CST_ICMS", rtl::Variant("90"));
  Definir(i, "CST_PIS", rtl::Variant("99"));
  Definir(i, "CST_COFINS", rtl::Variant("99"));
  for (const char* c : {"IPI", "PIS", "COFINS", "ICMS_ST", "CUSTO_FILIAL"}) Definir(i, c, rtl::Variant(rtl::Currency()));
  Definir(i, "ORIGEM_PRODUTO", rtl::Variant(0));
  Definir(i, "UNIDADE", rtl::Variant("UN"));
  Definir(i, "NCM", rtl::Variant(dados.ncm));
  Definir(i, "CFOP_DENTRO_UF", rtl::Variant(5403));
  Definir(i, "CFOP_FORA_UF", rtl::Variant(6403));
  Definir(i, "CAT", rtl::Variant(100));
  Definir(i, "ICMS_FUF_CNPJ", rtl::Variant(12));
  for (const char* c : {"ICMS_FUF_CPF", "ICMS_DUF_CNPJ", "ICMS_DUF_CPF"}) Definir(i, c, rtl::Variant(17));
  Definir(i, "CODIGO_REFERENCIA", rtl::Variant(1));
  i.Post();
  p.First();
  i.First();

  const std::string emitente = w.ChaveEmitente();
  std::string numeroTexto = rtl::IntToStr(ProximoNumero(*w.AIBZendro, emitente));
  if (!InputQuery("NF-e", "Número:", numeroTexto)) return;

  TDadosGeracaoNFe d;
  d.notaFilial = false;
  d.fatorPreco = Estado().fatorPreco;
  d.emitente = emitente;
  d.naturezaOperacao = "NOTA COMPLEMENTAR";
  d.transportador = dados.transportador;
  d.placa = dados.placa;
  d.ufVeiculo = dados.ufPlaca;
  d.cpfCnpjTransportador = dados.cnpjCpfTransportador;
  d.especie = dados.especie;
  d.marca = dados.marca;
  d.numeracao = dados.numeracao;
  d.chaveComplementada = chave;
  d.numero = rtl::StrToInt(numeroTexto);
  d.indiceTipo = 0;
  d.indiceFinalidade = 1;
  d.indiceTransporte = dados.modalidadeFrete;
  d.quantidadeVolumes = dados.quantidadeVolumes;
  d.informacoesAdicionais = {"NOTA FISCAL COMPLEMENTAR À NOTA FISCAL Nº " + numeroNota,
                             "NOTA EMITIDA EM CONFORMIDADE COM O ARTIGO 7º DECRETO 30.519/2011."};

  bool ok = false;
  std::string erroImpressao;
  {
    TRetencaoEntrada retencao(&w);
    struct Limpar {
      nfe::TVstNFe& n;
      ~Limpar() { n.NotasFiscais().Clear(); }
    } limpar{componente};
    ok = GerarNFe(componente, p, i, *w.Qry_Emitentes, d);
    erroImpressao = componente.ErroImpressao;
    if (ok) {
      // The row and the issuer's number together.
      try {
        GravarNFeAutorizada(*w.AIBZendro, componente, "Zendro.Net", emitente, 0, kCompletarComplementar);
      } catch (const EGravacaoIncompleta& e) {
        MostrarErro(e.Message());
        return;
      }
    }
  }
  if (!ok) {
    MostrarErro("Erro no envio da NF-e");
    return;
  }
  if (!erroImpressao.empty()) MostrarAviso("A NF-e foi autorizada, mas o DANFE não foi impresso: " + erroImpressao);
  MostrarInformacao(
      "LEMBRETE: Se essa nf-e somada a outras fazem parte de um \n"
      "carregamento que deverá ser entregue pela Empresa. Emita o MDF-e");
}

}  // namespace plugin
