// Bounded replay of the MDF-e reader's fuzz corpus: every seed and a few
// thousand deterministic mutations of them go through the reader. Under the
// sanitizers a crash, a leak or an exception other than the runtime's fails
// the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mdfe/fuzz/mdfe_r_fuzz_alvo.h"
#include "rtl/files.h"

namespace mdfe {
namespace {

std::vector<std::string> Sementes() {
  std::vector<std::filesystem::path> arquivos;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(VST_SOURCE_DIR) + "/mdfe/fuzz/corpus"))
    if (e.is_regular_file()) arquivos.push_back(e.path());
  std::sort(arquivos.begin(), arquivos.end());
  std::vector<std::string> sementes;
  for (const auto& p : arquivos) sementes.push_back(rtl::ReadFileBytes(p.string()));
  return sementes;
}

// Markup that steers the reader into its branches when spliced in.
const char* const kTrechos[] = {
    "<infUnidTransp>", "</infUnidCarga>", "<qtdRat>", "</qtdRat>", "<prop>", "</prop>",
    "</tpCar>",        "<veicPrincipal>", "<valePed>", "<disp>",   "<cMDF>", "</cMDF>",
    "versao=\"",       "Id=\"",           "<nNF>",    "<infNF>",  "&#x",    "&amp;",
    "1E400",           "2025-13-45T",     "-1",       "<",        ">",      "\""};

std::string Mutar(std::string s, std::mt19937& g) {
  auto ate = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n)(g); };
  for (int m = std::uniform_int_distribution<int>(1, 4)(g); m > 0; --m) {
    const size_t p = ate(s.size());
    switch (std::uniform_int_distribution<int>(0, 3)(g)) {
      case 0: s.resize(p); break;
      case 1: if (p < s.size()) s[p] = static_cast<char>(g() & 0xFF); break;
      case 2: s.erase(p, ate(96)); break;
      default: s.insert(p, kTrechos[ate(std::size(kTrechos) - 1)]); break;
    }
  }
  return s;
}

TEST(TMDFeRCorpus, SeedsAndMutations) {
  const std::vector<std::string> sementes = Sementes();
  ASSERT_GE(sementes.size(), 5u);
  for (const std::string& s : sementes) fuzz::LerEntrada(s);
  std::mt19937 gerador(20250310u);
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(i);
    fuzz::LerEntrada(Mutar(sementes[static_cast<size_t>(i) % sementes.size()], gerador));
  }
}

}  // namespace
}  // namespace mdfe
