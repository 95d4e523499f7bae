#pragma once
// The data sets a printer fills for its templates: made once from their field lists, found by name.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/data_set.h"

namespace report {

// The system's name a printout shows where the user has set none of their own.
inline constexpr const char* kSistemaPadrao = "Projeto Vestrel - www.vestrel.com.br";

struct TCampoRelatorio {
  const char* nome;
  rtl::TFieldType tipo;
  int tamanho;
};

struct TDefinicaoDataSet {
  std::string nome;
  std::vector<TCampoRelatorio> campos;
};

// The fields of the event printout that the DANFE and the DAMDFE share, in
// the templates' order.
const std::vector<TCampoRelatorio>& CamposEventos();

class TDataSetsRelatorio {
public:
  // Each data set gets its fields and is opened empty; one with no fields is left closed.
  explicit TDataSetsRelatorio(const std::vector<TDefinicaoDataSet>& definicoes);

  // Letter case ignored; null when there is none of that name.
  rtl::TClientDataSet* DataSet(std::string_view nome) const;

  const std::vector<std::pair<std::string, std::unique_ptr<rtl::TClientDataSet>>>& Todos() const {
    return FDataSets;
  }

private:
  std::vector<std::pair<std::string, std::unique_ptr<rtl::TClientDataSet>>> FDataSets;
};

}  // namespace report
