/*
 * Sums the table NFE over a period and an issuer and writes the results into the text objects of
 * two report templates. The sums go through Somar, which builds one aggregate query per figure,
 * with the period and issuer bound as parameters. The PB path gathers its figures in a TResumoPB
 * first and then fills the template; the RN path queries each figure while filling. Both fillers
 * expect a template already loaded and leave its preparation to the caller.
 */
#include "plugin/issued_invoices/reports/resumo_faturamento.h"

#include <array>

#include "plugin/issued_invoices/nfe_emitidas.h"
#include "plugin/services/consulta_propria.h"
#include "report/report.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace plugin::reports {

namespace {

// Spelled in upper case because SomarColunaNFe compares against the upper-cased name. A summary
// that sums a further column through that function needs it listed here.
constexpr std::array kColunasSomadas = {
    "TOTAL_NFE", "TOTAL_15405_PNEU", "TOTAL_15405_CAMARA", "TOTAL_15405_PECAS", "TOTAL_ORIGEM_1",
    "FBIKEDUF",  "JBIKEDUF",         "FBIKEFUF",           "JBIKEFUF",          "FMOTODUF",
    "JMOTODUF",  "FMOTOFUF",         "JMOTOFUF",           "TOTAL606102",       "TOTALBASE606102",
    "TOTALICMS606102"};

// The sum of `coluna` (from the fixed list) over the issuer's authorised
// invoices of the period, with CLIENTES joined when the condition needs it.
double Somar(hostdb::TQuorIBDatabase& banco, const std::string& coluna, bool comClientes, const std::string& condicao,
             const TPeriodoNFe& p) {
  TConsultaPropria c(banco);
  // The column and `condicao` become part of the SQL text, so they must come from this file's own
  // constants or the checked list. `condicao` follows a finished status condition and therefore
  // has to begin with "and". With `comClientes` the join drops invoices whose cnpj has no matching
  // client row.
  c.Q.SetSQL({"select sum(nfe." + coluna + ") as total from nfe" + (comClientes ? ", clientes" : ""),
              "where (nfe.data_emissao between :xdata1 and :xdata2) and (nfe.emitente = :xemitente) and",
              "      (nfe.status like 'AUTO%')" + (comClientes ? std::string(" and (nfe.cnpj = clientes.cpf_cnpj)") : ""),
              condicao});
  c.Q.ParamByName("xdata1").SetAsDate(p.data1);
  c.Q.ParamByName("xdata2").SetAsDate(p.data2);
  c.Q.ParamByName("xemitente").SetAsString(p.emitente);
  c.Q.Open();
  // A SUM over no rows still returns one row, holding NULL, so the null test is what turns an
  // empty period into 0.
  return c.Q.IsEmpty() || c.Q.FieldByName("TOTAL").IsNull() ? 0.0 : c.Q.FieldByName("TOTAL").AsFloat();
}

std::string Valor(double v) { return FormatarValorNFe(v); }

// Fails loudly when the template lacks the object or holds one of another type, so a figure cannot
// go missing unnoticed.
void Memo(report::TReport& r, const char* nome, const std::string& texto) {
  auto* t = dynamic_cast<report::TTextObject*>(r.FindObject(nome));
  if (!t) throw report::EReportError(std::string("Objeto não encontrado no relatório: ") + nome);
  t->Text = texto;
}

}  // namespace

// Accepts any letter case: "FBikeDUF" becomes "FBIKEDUF" before the comparison. The upper-cased
// name, once found in the list, is the one that reaches the SQL.
double SomarColunaNFe(hostdb::TQuorIBDatabase& banco, const std::string& coluna, const TPeriodoNFe& p) {
  const std::string nome = rtl::UpperCase(coluna);
  bool conhecida = false;
  for (const char* c : kColunasSomadas) conhecida = conhecida || nome == c;
  if (!conhecida) throw rtl::EConvertError("Coluna não somada pelos resumos: " + coluna);
  return Somar(banco, nome, false, "", p);
}

std::string NotasNaoAutorizadas(hostdb::TQuorIBDatabase& banco, const TPeriodoNFe& p) {
  TConsultaPropria c(banco);
  c.Q.SetSQL({"select numero from nfe where (data_emissao between :xdata1 and :xdata2) and (status not like 'AUTO%')",
              "and       (emitente =:xemitente)", "order by numero"});
  c.Q.ParamByName("xdata1").SetAsDate(p.data1);
  c.Q.ParamByName("xdata2").SetAsDate(p.data2);
  c.Q.ParamByName("xemitente").SetAsString(p.emitente);
  c.Q.Open();
  std::string r;
  // Invoices 12 and 15 give "12, 15, "; the last separator stays, and a period with none gives an
  // empty string.
  for (c.Q.First(); !c.Q.Eof(); c.Q.Next()) r += c.Q.FieldByName("NUMERO").AsString() + ", ";
  return r;
}

// Runs seven separate queries. The figures are not parts of one total: the natural-person sum has
// no CFOP limit, so an invoice counted there can also be in the retail or wholesale sum when its
// client record has that type.
TResumoPB SomarResumoPB(hostdb::TQuorIBDatabase& banco, const TPeriodoNFe& p) {
  TResumoPB s;
  s.varejo = Somar(banco, "TOTAL_NFE", true,
                   "and (clientes.tipo_estabelecimento = 'VAREJISTA') and (nfe.cfop between 5000 and 5999)", p);
  s.atacado = Somar(banco, "TOTAL_NFE", true,
                    "and (clientes.tipo_estabelecimento = 'ATACADISTA') and (nfe.cfop between 5000 and 5999)", p);
  s.pessoaFisica = Somar(banco, "TOTAL_NFE", false, "and (nfe.pessoa_f_j = 'F')", p);
  s.pneus = SomarColunaNFe(banco, "TOTAL_15405_PNEU", p);
  s.camaras = SomarColunaNFe(banco, "TOTAL_15405_CAMARA", p);
  s.pecas = SomarColunaNFe(banco, "TOTAL_15405_PECAS", p);
  // The only one of these sums limited to CFOP 6000 to 6999, and to natural persons as well.
  s.origem1 = Somar(banco, "TOTAL_ORIGEM_1", false, "and (nfe.pessoa_f_j = 'F') and (nfe.cfop between 6000 and 6999)", p);
  return s;
}

void PreencherResumoPB(report::TReport& r, const TPeriodoNFe& p, const std::string& canceladas,
                       const std::string& vendaTotal, const TResumoPB& s) {
  Memo(r, "MTitulo", rtl::DateToStr(p.data1) + " - " + rtl::DateToStr(p.data2));
  Memo(r, "MCanceladas", canceladas);
  Memo(r, "MVendaTotal", "VENDA TOTAL: " + vendaTotal);
  Memo(r, "MVenda1", "Venda: " + Valor(s.varejo));
  Memo(r, "MVenda2", "Venda: " + Valor(s.atacado));
  Memo(r, "MVenda3", "Venda: " + Valor(s.pessoaFisica));
  Memo(r, "MVenda4", "Venda: " + Valor(s.origem1));
  // The imported figure is the sum of the three families printed one by one below it.
  Memo(r, "MVenda5", "Venda de Importados: " + Valor(s.pneus + s.camaras + s.pecas));
  Memo(r, "MVendaPneus", "Pneus  : " + Valor(s.pneus));
  Memo(r, "MVendaCamaras", "Câmaras: " + Valor(s.camaras));
  Memo(r, "MVendaPecas", "Peças  : " + Valor(s.pecas));
}

void PreencherResumoRN(report::TReport& r, hostdb::TQuorIBDatabase& banco, const TPeriodoNFe& p,
                       const std::string& canceladas, const std::string& vendaTotal) {
  Memo(r, "MTitulo", p.emitente + " - " + rtl::DateToStr(p.data1) + " - " + rtl::DateToStr(p.data2));
  Memo(r, "MCanceladas", canceladas);
  Memo(r, "MVendaTotal", "VENDA TOTAL: " + vendaTotal);
  const char* const rotulos[4] = {"Dentro UF(CPF): ", "Dentro UF(CNPJ): ", "Fora UF(CPF): ", "Fora UF(CNPJ): "};
  const char* const colunas[8] = {"FBikeDUF", "JBikeDUF", "FBikeFUF", "JBikeFUF",
                                  "FMotoDUF", "JMotoDUF", "FMotoFUF", "JMotoFUF"};
  // The memo number, label and column all derive from `i`, so the order of `colunas` must follow
  // the labels, bicycles first and motorcycles next. For i = 5 the memo is "MVenda6", the label
  // rotulos[1], "Dentro UF(CNPJ): ", and the column "JMotoDUF".
  for (int i = 0; i < 8; ++i)
    Memo(r, ("MVenda" + std::to_string(i + 1)).c_str(),
         rotulos[i % 4] + Valor(SomarColunaNFe(banco, colunas[i], p)));
  Memo(r, "MVenda9", "Venda 60/6404 como 00/6102: " + Valor(SomarColunaNFe(banco, "Total606102", p)));
  Memo(r, "MVenda10",
       "Base de Cálculo 60/6404 como 00/6102: " + Valor(SomarColunaNFe(banco, "TotalBase606102", p)));
  Memo(r, "MVenda11", "ICMS 60/6404 como 00/6102: " + Valor(SomarColunaNFe(banco, "TotalICMS606102", p)));
}

}  // namespace plugin::reports
