#pragma once
// The data sets a printer fills for its templates: made once from their field lists, found by name.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/data_set.h"

namespace report {

struct TCampoRelatorio {
  const char* nome;
  rtl::TFieldType tipo;
  int tamanho;
};

struct TDefinicaoDataSet {
  std::string nome;
  std::vector<TCampoRelatorio> campos;
};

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
