// Rows per second from the host database into the query's data set: a
// select of 10,000 invoice rows ("rows_per_second").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "db_test_util.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"

namespace {

// The order of the fields matters: they are destroyed in reverse, so the transaction goes before
// the database it points to, and the database before the folder that holds its file.
struct InvoiceTable {
  hostdb::test::TempFolder folder;
  hostdb::TQuorIBDatabase db;
  hostdb::TQuorIBTransaction tr;

  InvoiceTable() {
    std::string path = folder.Path() + "host.fdb";
    hostdb::test::CreateDatabases(path, "", "", "", false);
    db.DatabaseName = path;
    db.UseRegProps = false;
    db.Open();
    tr.SetDefaultDatabase(&db);
    hostdb::TQuorIBQuery q;
    q.Database = &db;
    q.Transaction = &tr;
    q.SetSQL({"INSERT INTO NFE (NUMERO, SERIE, DATA_EMISSAO, PRODUTOS, TOTAL_NFE, ICMS, TIPO, E_S, CHAVE,",
              "MENSAGEM, PROTOCOLO, STATUS, PESSOA_F_J, UF_DESTINO, CNPJ, CPF, CFOP, EMITENTE, PESO_TOTAL)",
              "VALUES (:xNUMERO, '1', :xDATA, :xPRODUTOS, :xTOTAL, :xICMS, 'NORMAL', 'S', :xCHAVE,",
              "'Autorizado o uso da NF-e - Zendro.Net', '124240000012345', 'AUTORIZADA', 'J', 'RN',",
              "'45678901000175', '45678901000175', 5102, 'DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA', 12.5)"});
    // One transaction covers all the inserts, so there is a single commit instead of 10,000.
    tr.StartTransaction();
    for (int i = 1; i <= 10000; ++i) {
      std::string n = std::to_string(i);
      q.ParamByName("xNUMERO").SetAsInteger(i);
      // The day runs from 1 to 28 and is valid for any row: row 27 gives 28, row 28 gives 1.
      q.ParamByName("xDATA").SetAsDate(rtl::EncodeDate(2024, 3, 1 + i % 28));
      // The raw amount grows by 100 a row, from 1000100 to 2000000, and the total below stays
      // 100000 above it.
      q.ParamByName("xPRODUTOS").SetAsCurrency(rtl::Currency::FromRaw(1000000 + i * 100));
      q.ParamByName("xTOTAL").SetAsCurrency(rtl::Currency::FromRaw(1100000 + i * 100));
      q.ParamByName("xICMS").SetAsCurrency(rtl::Currency::FromRaw(180000));
      // 25 fixed digits, the row number padded to 10 and 9 fixed digits make the 44 of an access
      // key, different for each row: row 42 contributes 0000000042.
      q.ParamByName("xCHAVE").SetAsString("2403112223330001815500100" + std::string(10 - n.size(), '0') + n + "123456789");
      q.ExecSQL();
    }
    tr.Commit();
  }
};

void SelecionarNotas(benchmark::State& state) {
  // The library may call this function several times while it settles the number of iterations.
  // The static table is filled on the first call, outside the timed loop, and reused afterwards.
  static auto table = std::make_unique<InvoiceTable>();
  hostdb::TQuorIBQuery q;
  q.Database = &table->db;
  q.Transaction = &table->tr;
  q.SetSQL({"SELECT * FROM NFE ORDER BY NUMERO"});
  int64_t rows = 0;
  for (auto _ : state) {
    q.Close();
    q.Open();
    // Summed over the passes because the rate divides the total by the elapsed time: three passes
    // of 10,000 rows count as 30,000.
    rows += q.RecordCount();
  }
  state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(SelecionarNotas)->Unit(benchmark::kMillisecond);

}  // namespace
