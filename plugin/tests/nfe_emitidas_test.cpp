/*
 * Tests the query, totals and selection functions behind the issued-invoice page against a
 * temporary demo database. The fixture inserts and commits seven rows; Listar then turns a
 * TFiltroNFe into SQL, binds its parameters and leaves the query open on the first row. The totals
 * and selection tests work on that same open query, so their results depend on where the cursor
 * stands. The marked rows are held by hostdb::utils, outside the fixture, and are therefore
 * cleared before and after a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "plugin/issued_invoices/nfe_emitidas.h"
#include "plugin_test_util.h"
#include "rtl/datetime.h"

namespace {

using plugin::TFiltroNFe;

// Has to match the last value of rows 101 to 106 letter for letter, because Listar binds it as
// xEMITENTE. Row 107 carries another issuer and must stay out of the results.
const char* kEmitente = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";  // UF RN

// Invoices of the demo issuer in March 2024, one outside the period and one of another issuer.
const char* kNotas[] = {
    "101, 'AUTORIZADA', 'S', 'J', '45678901000175', 'RN', 5102, 'NORMAL', '2024-03-05', 100.00, 18.00, 0, 'DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA'",
    "102, 'CANCELADA', 'S', 'J', '98765432000198', 'CE', 6102, 'NORMAL', '2024-03-06', 50.00, 6.00, 0, 'DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA'",
    "103, 'REJEITADA', 'E', 'F', '11144477735', 'RN', 5202, 'Devolucao', '2024-03-07', 30.00, 0, 0, 'DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA'",
    "104, 'AUTORIZADA', 'S', 'F', '11144477735', 'PB', 6108, 'NORMAL', '2024-03-08', 20.00, 2.40, 2.00, 'DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA'",
    "105, 'AUTORIZADA', 'S', 'J', '99999999000191', 'RN', 5102, 'NORMAL', '2024-03-09', 10.00, 1.20, 0, 'DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA'",
    "106, 'AUTORIZADA', 'S', 'J', '45678901000175', 'RN', 5102, 'NORMAL', '2024-04-01', 70.00, 0, 0, 'DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA'",
    "107, 'AUTORIZADA', 'S', 'J', '45678901000175', 'PB', 5102, 'NORMAL', '2024-03-05', 80.00, 0, 0, 'DEMO PARAÍBA DISTRIBUIDORA LTDA'",
};

class NFeEmitidasTest : public ::testing::Test {
protected:
  NFeEmitidasTest() {
    db.DatabaseName = bancos.Host();
    db.Params.SetText("user_name=SYSDBA\npassword=masterkey");
    db.Open();
    tr.SetDefaultDatabase(&db);
    q.Database = &db;
    q.Transaction = &tr;
    hostdb::TQuorIBQuery ins;
    ins.Database = &db;
    ins.Transaction = &tr;
    tr.StartTransaction();
    for (const char* n : kNotas) {
      // A row literal must start with a three-digit NUMERO. Those three characters also go into
      // CHAVE twice, which gives every row a different key, and the selection works by key.
      const std::string numero = std::string(n).substr(0, 3);
      ins.SetSQL({"INSERT INTO NFE (NUMERO, STATUS, E_S, PESSOA_F_J, CNPJ, UF_DESTINO, CFOP, TIPO, DATA_EMISSAO, "
                  "TOTAL_NFE, ICMS, TOTAL_MONOFASICO, EMITENTE, SERIE, CHAVE) VALUES (" +
                  std::string(n) + ", '1', '2403112223330001815500100000" + numero + "1000000" + numero + "1')"});
      ins.ExecSQL();
    }
    tr.Commit();
    hostdb::utils::IniciarSelecao("NFE");
    hostdb::utils::LimparSelecao();
  }
  ~NFeEmitidasTest() override { hostdb::utils::LimparSelecao(); }

  // Runs the filter for March 2024 and returns "number:customer name" per row, in the order of the
  // query. q stays open afterwards for the functions that take a query.
  std::vector<std::string> Listar(const TFiltroNFe& f) {
    const auto c = plugin::MontarConsultaNFe(f);
    q.Close();
    q.SetSQL(c.linhas);
    q.ParamByName("xDATA1").SetAsDate(rtl::EncodeDate(2024, 3, 1));
    q.ParamByName("xDATA2").SetAsDate(rtl::EncodeDate(2024, 3, 31));
    q.ParamByName("xEMITENTE").SetAsString(kEmitente);
    // The builder reports through comTipo and comEstabelecimento whether the SQL holds these two
    // parameters, so they are bound under that condition and not by looking at the filter's text.
    if (c.comTipo) q.ParamByName("xTIPO").SetAsString(f.tipo);
    if (c.comEstabelecimento) q.ParamByName("xTIPO_ESTABELECIMENTO").SetAsString(f.estabelecimento);
    q.Open();
    std::vector<std::string> r;
    for (q.First(); !q.Eof(); q.Next())
      r.push_back(q.FieldByName("NUMERO").AsString() + ":" + q.FieldByName("NOME_RAZAO").AsString());
    // The loop ends past the last row. The selection tests count on starting at 101, so the cursor
    // is put back.
    q.First();
    return r;
  }

  // Order matters here: bancos is built from host, and destruction runs backwards, so the query,
  // transaction and database go before the demo files they use.
  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  hostdb::TQuorIBDatabase db;
  hostdb::TQuorIBTransaction tr;
  hostdb::TQuorIBQuery q;
};

// Row 106 is dated 1 April and 107 has another issuer, so neither shows up in a case. Row 105
// drops out as long as the customer join is on.
TEST_F(NFeEmitidasTest, TheFiltersOfThePage) {
  // Starts from a default TFiltroNFe and applies the lambda, so a case spells out just what
  // differs from the defaults.
  auto filtro = [](auto ajuste) {
    TFiltroNFe f;
    ajuste(f);
    return f;
  };
  struct Caso {
    const char* nome;
    TFiltroNFe f;
    std::vector<std::string> esperado;
  } casos[] = {
      // The customer missing from CLIENTES is listed only without the join.
      {"tudo", TFiltroNFe{},
       {"101:AUTO PEÇAS POTIGUAR LTDA", "102:BICICLETARIA CEARÁ ME", "103:MARIA JOSÉ DA CONCEIÇÃO",
        "104:MARIA JOSÉ DA CONCEIÇÃO"}},
      {"canceladas sem cliente", filtro([](TFiltroNFe& f) {
         // canceladas keeps its default, which leaves 102 as the one row with an accepted status.
         // Without the join the name column reads "-".
         f.autorizadas = f.rejeitadas = f.outro = false;
         f.cliente = false;
       }),
       {"102:-"}},
      {"sem cliente", filtro([](TFiltroNFe& f) { f.cliente = false; }),
       {"101:-", "102:-", "103:-", "104:-", "105:-"}},
      {"entradas", filtro([](TFiltroNFe& f) { f.saidas = false; }), {"103:MARIA JOSÉ DA CONCEIÇÃO"}},
      {"nenhuma direção", filtro([](TFiltroNFe& f) { f.saidas = f.entradas = false; }), {}},
      {"física", filtro([](TFiltroNFe& f) { f.pessoa = 1; }),
       {"103:MARIA JOSÉ DA CONCEIÇÃO", "104:MARIA JOSÉ DA CONCEIÇÃO"}},
      {"jurídica", filtro([](TFiltroNFe& f) { f.pessoa = 2; }),
       {"101:AUTO PEÇAS POTIGUAR LTDA", "102:BICICLETARIA CEARÁ ME"}},
      {"internas", filtro([](TFiltroNFe& f) { f.destino = 1; }),
       {"101:AUTO PEÇAS POTIGUAR LTDA", "103:MARIA JOSÉ DA CONCEIÇÃO"}},
      {"interestaduais", filtro([](TFiltroNFe& f) { f.destino = 2; }),
       {"102:BICICLETARIA CEARÁ ME", "104:MARIA JOSÉ DA CONCEIÇÃO"}},
      {"devolução", filtro([](TFiltroNFe& f) { f.tipo = "DEVOLUCAO"; }), {"103:MARIA JOSÉ DA CONCEIÇÃO"}},
      {"varejista", filtro([](TFiltroNFe& f) { f.estabelecimento = "VAREJISTA"; }),
       {"102:BICICLETARIA CEARÁ ME"}},
      {"varejista sem cliente", filtro([](TFiltroNFe& f) {
         // The establishment type has no effect once the customer join is off: the same five rows
         // come back as in "sem cliente", while with the join only 102 remains.
         f.estabelecimento = "VAREJISTA";
         f.cliente = false;
       }),
       {"101:-", "102:-", "103:-", "104:-", "105:-"}},
      {"por status", filtro([](TFiltroNFe& f) {
         // Rows are grouped by status in alphabetical order, AUTORIZADA (101, 104, 105), CANCELADA
         // (102), REJEITADA (103), and run by number inside a group.
         f.porStatus = true;
         f.cliente = false;
       }),
       {"101:-", "104:-", "105:-", "102:-", "103:-"}},
  };
  for (const Caso& c : casos) EXPECT_EQ(c.esperado, Listar(c.f)) << c.nome;

  TFiltroNFe nenhum;
  // With no status chosen there is nothing to query, and the builder signals this with an empty
  // SQL list. A caller has to test for that before opening the query.
  nenhum.autorizadas = nenhum.rejeitadas = nenhum.canceladas = nenhum.outro = false;
  EXPECT_TRUE(plugin::MontarConsultaNFe(nenhum).linhas.empty());
}

TEST_F(NFeEmitidasTest, TotalsCountEveryRowAndTheStateSplitOnlyAuthorisedOnes) {
  TFiltroNFe f;
  f.cliente = false;
  ASSERT_EQ(5u, Listar(f).size());
  // Totalling starts from the last row on purpose: the function must still count from the first
  // row and leave the cursor on record 1.
  q.Last();
  const plugin::TTotaisNFe t = plugin::TotalizarNFe(q, "RN");
  EXPECT_EQ(1, q.RecNo());
  EXPECT_EQ(5, t.quantidade);
  // 100 + 50 + 30 + 20 + 10 = 210, cancelled and rejected rows included. The ICMS sum below is 18
  // + 6 + 0 + 2.40 + 1.20 = 27.60.
  EXPECT_DOUBLE_EQ(210.0, t.totalNfe);
  EXPECT_DOUBLE_EQ(27.6, t.icms);
  EXPECT_DOUBLE_EQ(2.0, t.monofasico);
  EXPECT_DOUBLE_EQ(110.0, t.dentroCnpj);  // 101 and 105; 102 is cancelled
  EXPECT_DOUBLE_EQ(0.0, t.dentroCpf);     // 103 is rejected
  // 104 is authorised, goes to a person (F) and to PB, which differs from the "RN" passed in. The
  // one company row sent out of state, 102, is cancelled, so foraCnpj stays 0.
  EXPECT_DOUBLE_EQ(20.0, t.foraCpf);
  EXPECT_DOUBLE_EQ(0.0, t.foraCnpj);
  EXPECT_EQ("1.234.567,80", plugin::FormatarValorNFe(1234567.8));
  EXPECT_EQ("0,00", plugin::FormatarValorNFe(0));
}

TEST_F(NFeEmitidasTest, SelectionByRowAllRowsAndTheSelectionFilter) {
  TFiltroNFe f;
  f.cliente = false;
  Listar(f);
  // Marks the current row and steps to the next, so repeated calls mark consecutive rows.
  plugin::SelecaoIndividualNFe(q);  // 101, then on 102
  EXPECT_EQ(2, q.RecNo());
  plugin::SelecaoIndividualNFe(q);  // 102
  q.First();
  EXPECT_TRUE(plugin::NFeSelecionada(q));
  q.Last();
  EXPECT_FALSE(plugin::NFeSelecionada(q));

  f.selecao = true;
  EXPECT_EQ((std::vector<std::string>{"101:-", "102:-"}), Listar(f));
  // "Todos" with entries clears the whole selection, then takes every row.
  f.selecao = false;
  Listar(f);
  plugin::SelecaoTodosNFe(q);
  EXPECT_EQ(0, hostdb::utils::QuantidadeSelecionados());
  plugin::SelecaoTodosNFe(q);
  EXPECT_EQ(5, hostdb::utils::QuantidadeSelecionados());
  EXPECT_EQ(1, q.RecNo());
  // Toggling again removes the row's key.
  plugin::SelecaoIndividualNFe(q);
  // The cursor stood on 101, already marked, so the call unmarks it: 5 - 1 = 4.
  EXPECT_EQ(4, hostdb::utils::QuantidadeSelecionados());
}

}  // namespace
