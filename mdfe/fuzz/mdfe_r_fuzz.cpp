// libFuzzer target over the MDF-e reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mdfe/fuzz/mdfe_r_fuzz_alvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mdfe::fuzz::LerEntrada(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
