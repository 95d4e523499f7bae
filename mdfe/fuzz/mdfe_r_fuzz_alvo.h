#pragma once
// One fuzz input through the MDF-e reader. Shared by the libFuzzer target and
// the corpus replay test: the only exceptions an input may cause are the
// runtime's (conversion errors, the reader's own messages); anything else
// escapes and is reported as a crash.
#include <string_view>

#include "mdfe/mdfe_r.h"
#include "rtl/exception.h"

namespace mdfe::fuzz {

inline void LerEntrada(std::string_view entrada) {
  // Twice into the same model: repeated groups append, absent ones are kept.
  TMDFe mdfe;
  TMDFeR r(mdfe);
  for (int vez = 0; vez < 2; ++vez) {
    r.Leitor().Arquivo.assign(entrada);
    try {
      r.LerXML();
    } catch (const rtl::Exception&) {
    }
  }
}

}  // namespace mdfe::fuzz
