/*
 * Turns the page's filters into SQL text, totals the rows that come back and ties them to the
 * invoice selection. MontarConsultaNFe only builds lines and flags; the caller binds the
 * parameters, opens the query and passes the open data set to TotalizarNFe. The selection is held
 * by hostdb::utils: the toggle functions change it, CoresLinhaNFe reads it to paint, and
 * MontarConsultaNFe can narrow the list to it.
 */
#include "plugin/issued_invoices/nfe_emitidas.h"

#include <QColor>

#include "hostdb/utils.h"
#include "plugin/shell/grade.h"
#include "rtl/data_set.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// The separator is skipped while r is empty, so two parts A and B give "A OR B". An empty list
// gives an empty string, which the caller must handle before putting it in parentheses.
std::string Juntar(const std::vector<std::string>& partes) {
  std::string r;
  for (const std::string& p : partes) r += (r.empty() ? "" : " OR ") + p;
  return r;
}

}  // namespace

TConsultaNFe MontarConsultaNFe(const TFiltroNFe& f) {
  TConsultaNFe c;
  std::vector<std::string> status, direcao;
  if (f.autorizadas) status.push_back("NFE.STATUS = 'AUTORIZADA'");
  if (f.rejeitadas) status.push_back("NFE.STATUS = 'REJEITADA'");
  if (f.canceladas) status.push_back("NFE.STATUS = 'CANCELADA'");
  if (f.outro) status.push_back("NFE.STATUS = 'OUTRO'");
  if (status.empty()) return c;
  if (f.entradas) direcao.push_back("NFE.E_S = 'E'");
  if (f.saidas) direcao.push_back("NFE.E_S = 'S'");

  // This is an inner join: an invoice whose CNPJ matches no active customer is left out. The other
  // branch returns constants under the same names, so the grid's customer columns exist either
  // way.
  if (f.cliente) {
    c.linhas = {"SELECT DISTINCT NFE.*, CLIENTES.NOME_RAZAO, CLIENTES.COD_CIDADE, CLIENTES.CIDADE, CLIENTES.UF, "
                "CLIENTES.TIPO_ESTABELECIMENTO FROM NFE, CLIENTES",
                "WHERE", "(NFE.CNPJ = CLIENTES.CPF_CNPJ) AND (CLIENTES.ATIVO = 'SIM') AND"};
  } else {
    c.linhas = {"SELECT DISTINCT NFE.*, ('-') AS NOME_RAZAO, (0) AS COD_CIDADE, ('-') AS CIDADE, ('-') AS UF, "
                "('-') AS TIPO_ESTABELECIMENTO FROM NFE",
                "WHERE"};
  }
  // With neither direction ticked nothing matches, rather than an empty
  // parenthesised condition that the database refuses.
  c.linhas.push_back("(NFE.DATA_EMISSAO BETWEEN :xDATA1 AND :xDATA2) AND (" + Juntar(status) + ") AND (" +
                     (direcao.empty() ? std::string("1 = 0") : Juntar(direcao)) +
                     ") AND (NFE.EMITENTE =:xEMITENTE)");
  if (f.pessoa == 1) c.linhas.push_back(" AND (NFE.PESSOA_F_J = 'F')");
  if (f.pessoa == 2) c.linhas.push_back(" AND (NFE.PESSOA_F_J = 'J')");
  if (f.destino == 1) c.linhas.push_back(" AND (NFE.CFOP BETWEEN 5000 AND 5999)");
  if (f.destino == 2) c.linhas.push_back(" AND (NFE.CFOP BETWEEN 6000 AND 6999)");
  // Only the column is upper-cased, so f.tipo must already be in capitals to match.
  if (f.tipo != "TODAS") {
    c.comTipo = true;
    c.linhas.push_back(" AND (UPPER(NFE.TIPO) = :xTIPO)");
  }
  // Without f.cliente the FROM clause has no CLIENTES, and this condition would name an unknown
  // table.
  if (f.cliente && f.estabelecimento != "TODOS") {
    c.comEstabelecimento = true;
    c.linhas.push_back(" AND (CLIENTES.TIPO_ESTABELECIMENTO = :xTIPO_ESTABELECIMENTO)");
  }
  // With nothing selected the tick does not narrow the list.
  if (f.selecao && hostdb::utils::QuantidadeSelecionados() > 0)
    c.linhas.push_back(hostdb::utils::MontarFiltroSelecao("NFE"));
  c.linhas.push_back(f.porStatus ? "ORDER BY NFE.STATUS, NFE.NUMERO" : "ORDER BY NFE.NUMERO");
  return c;
}

TTotaisNFe TotalizarNFe(rtl::TClientDataSet& q, const std::string& ufEmitente) {
  TTotaisNFe t;
  q.DisableControls();
  for (q.First(); !q.Eof(); q.Next()) {
    auto v = [&q](const char* campo) { return q.FieldByName(campo).AsFloat(); };
    ++t.quantidade;
    t.icms += v("ICMS");
    t.icmsSt += v("ICMS_ST");
    t.frete += v("FRETE");
    t.totalNfe += v("TOTAL_NFE");
    t.desconto += v("DESCONTO");
    t.imp += v("IMP");
    t.ipi += v("IPI");
    t.cofins += v("COFINS");
    t.pisSt += v("PIS_ST");
    t.cofinsSt += v("COFINS_ST");
    t.seguro += v("SEGURO");
    t.pis += v("PIS");
    t.issqn += v("ISSQN");
    t.monofasico += v("TOTAL_MONOFASICO");
    // The sums above include rejected and cancelled invoices, the split below does not: an
    // authorised 100.00 to a natural person in the issuer's state plus a cancelled 50.00 give
    // totalNfe 150.00 but dentroCpf 100.00.
    if (q.FieldByName("STATUS").AsString() != "AUTORIZADA") continue;
    const bool dentro = q.FieldByName("UF_DESTINO").AsString() == ufEmitente;
    const std::string pessoa = q.FieldByName("PESSOA_F_J").AsString();
    if (pessoa == "F") (dentro ? t.dentroCpf : t.foraCpf) += v("TOTAL_NFE");
    if (pessoa == "J") (dentro ? t.dentroCnpj : t.foraCnpj) += v("TOTAL_NFE");
  }
  q.First();
  q.EnableControls();
  return t;
}

// The mask is written with a comma for thousands and a point for decimals; the last two arguments
// swap them in the output, so 1234567.5 reads 1.234.567,50.
std::string FormatarValorNFe(double v) { return rtl::FormatFloat(kMascaraValorNFe, v, ',', '.'); }

namespace {

struct CamposSelecao {
  std::string chave, numero, cnpj;
  rtl::TDateTime data;
};

CamposSelecao Campos(const rtl::TClientDataSet& q) {
  // Only a piece of CHAVE enters the selection key. CamposDaLinha must cut the same piece, or a
  // toggled row would not be painted as selected.
  return {rtl::Utf8Copy(q.FieldByName("CHAVE").AsString(), 25, 20), q.FieldByName("NUMERO").AsString(),
          q.FieldByName("CNPJ").AsString(), q.FieldByName("DATA_EMISSAO").AsDateTime()};
}

// The same fields of a visible row that is not the current one.
CamposSelecao CamposDaLinha(const rtl::TClientDataSet& q, int linha) {
  auto celula = [&](const char* campo) -> const rtl::Variant& { return q.Cell(linha, q.FieldByName(campo).Index()); };
  return {rtl::Utf8Copy(celula("CHAVE").AsString(), 25, 20), celula("NUMERO").AsString(), celula("CNPJ").AsString(),
          celula("DATA_EMISSAO").IsNull() ? 0 : celula("DATA_EMISSAO").AsDateTime()};
}

}  // namespace

void AlternarSelecaoNFe(rtl::TClientDataSet& q) {
  const CamposSelecao c = Campos(q);
  hostdb::utils::AlternarSelecao("NFE", c.chave, c.numero, false, c.data, c.cnpj);
}

bool NFeSelecionada(const rtl::TClientDataSet& q) {
  const CamposSelecao c = Campos(q);
  return hostdb::utils::EstaSelecionado(c.chave, c.numero, c.cnpj, c.data);
}

void SelecaoIndividualNFe(rtl::TClientDataSet& q) {
  if (!q.Active() || q.IsEmpty()) return;
  AlternarSelecaoNFe(q);
  q.Next();
}

void SelecaoTodosNFe(rtl::TClientDataSet& q) {
  if (!q.Active()) return;
  q.First();
  // The count covers the whole selection, not just the listed rows, and is read once before the
  // toggling changes it. With 3 of 10 rows selected, the first call clears them and the second
  // selects all 10.
  if (hostdb::utils::QuantidadeSelecionados() == 0) {
    for (; !q.Eof(); q.Next()) AlternarSelecaoNFe(q);
  } else {
    hostdb::utils::LimparSelecao();
  }
  q.First();
}

}  // namespace plugin

namespace plugin {

void CoresLinhaNFe(const rtl::TClientDataSet& q, int linha, QColor& fundo, QColor& fonte) {
  fundo = CorAlternada(linha + 1);
  const rtl::Variant& mono = q.Cell(linha, q.FieldByName("TOTAL_MONOFASICO").Index());
  if (!mono.IsNull() && mono.AsFloat() > 0) fonte = QColor(0, 0, 255);
  const CamposSelecao c = CamposDaLinha(q, linha);
  hostdb::utils::PintarSelecionado(c.chave, c.numero, c.cnpj, fundo, fonte, c.data);
}

}  // namespace plugin
