#include "report/data_sets_relatorio.h"

#include "rtl/text.h"

namespace report {

TDataSetsRelatorio::TDataSetsRelatorio(const std::vector<TDefinicaoDataSet>& definicoes) {
  for (const TDefinicaoDataSet& d : definicoes) {
    auto ds = std::make_unique<rtl::TClientDataSet>(d.nome);
    for (const TCampoRelatorio& c : d.campos) ds->FieldDefs().Add(c.nome, c.tipo, c.tamanho);
    if (ds->FieldDefs().Count() > 0) ds->CreateDataSet();
    FDataSets.emplace_back(d.nome, std::move(ds));
  }
}

rtl::TClientDataSet* TDataSetsRelatorio::DataSet(std::string_view nome) const {
  for (const auto& [n, ds] : FDataSets)
    if (rtl::SameText(n, nome)) return ds.get();
  return nullptr;
}

}  // namespace report
