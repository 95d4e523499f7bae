#pragma once
// The ordinals 0 .. N-1, the value list of a table whose codes stand in
// ordinal order.
#include <array>
#include <cstddef>

namespace foundation {

template <std::size_t N>
constexpr std::array<int, N> Ordinais() {
  std::array<int, N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = static_cast<int>(i);
  return r;
}

}  // namespace foundation
