/*
 * Builds in-memory data sets from field lists and finds them by name. The constructor defines the
 * fields first and then creates each data set, since creation takes its structure from those
 * definitions. The object owns the data sets, so a pointer from DataSet() is good only while it
 * lives.
 */
#include "report/data_sets_relatorio.h"

#include "rtl/text.h"

namespace report {

const std::vector<TCampoRelatorio>& CamposEventos() {
  using rtl::ftDateTime;
  using rtl::ftInteger;
  using rtl::ftMemo;
  using rtl::ftString;
  // Built once, on the first call, and shared by reference. The size matters for the text fields;
  // dates, integers and memos carry 0.
  static const std::vector<TCampoRelatorio> k = {
      {"DescricaoTipoEvento", ftString, 150}, {"Modelo", ftString, 2},       {"Serie", ftString, 3},
      {"Numero", ftString, 9},                {"MesAno", ftString, 5},       {"Barras", ftString, 44},
      {"ChaveAcesso", ftString, 60},          {"cOrgao", ftInteger, 0},      {"tpAmb", ftString, 100},
      {"dhEvento", ftDateTime, 0},            {"TipoEvento", ftString, 6},   {"DescEvento", ftString, 100},
      {"nSeqEvento", ftInteger, 0},           {"versaoEvento", ftString, 10}, {"cStat", ftInteger, 0},
      {"xMotivo", ftString, 100},             {"nProt", ftString, 20},       {"dhRegEvento", ftDateTime, 0},
      {"xJust", ftMemo, 0},                   {"xCondUso", ftMemo, 0},       {"xCorrecao", ftMemo, 0}};
  return k;
}

TDataSetsRelatorio::TDataSetsRelatorio(const std::vector<TDefinicaoDataSet>& definicoes) {
  for (const TDefinicaoDataSet& d : definicoes) {
    auto ds = std::make_unique<rtl::TClientDataSet>(d.nome);
    for (const TCampoRelatorio& c : d.campos) ds->FieldDefs().Add(c.nome, c.tipo, c.tamanho);
    if (ds->FieldDefs().Count() > 0) ds->CreateDataSet();
    FDataSets.emplace_back(d.nome, std::move(ds));
  }
}

rtl::TClientDataSet* TDataSetsRelatorio::DataSet(std::string_view nome) const {
  // Searches in the order of definition, so of two names that differ only in case the first is
  // found.
  for (const auto& [n, ds] : FDataSets)
    if (rtl::SameText(n, nome)) return ds.get();
  return nullptr;
}

}  // namespace report
