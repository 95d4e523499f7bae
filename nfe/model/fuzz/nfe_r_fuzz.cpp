// libFuzzer target over the NF-e reader and the field reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nfe/model/fuzz/nfe_r_fuzz_alvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nfe::fuzz::LerEntrada(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
