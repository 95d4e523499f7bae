// Counts the C++ allocations of the process, so a benchmark can report how
// many a document costs (malloc calls of the C libraries are not counted).
#include <atomic>
#include <cstdlib>
#include <new>

#include "bench_util.h"

namespace {
std::atomic<long long> gAlocacoes{0};
std::atomic<long long> gBytes{0};
}  // namespace

namespace vst_bench {
long long Alocacoes() { return gAlocacoes.load(std::memory_order_relaxed); }
long long BytesAlocados() { return gBytes.load(std::memory_order_relaxed); }
}  // namespace vst_bench

void* operator new(std::size_t n) {
  gAlocacoes.fetch_add(1, std::memory_order_relaxed);
  gBytes.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
