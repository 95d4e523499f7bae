// Bounded replay of the reader's fuzz corpus: every seed, the real documents
// and a few thousand deterministic mutations of them go through the field
// reader and the NF-e reader. Under the sanitizers a crash, a leak or an
// exception other than the runtime's fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/leitor.h"
#include "foundation/leitor_indice.h"
#include "nfe/model/fuzz/nfe_r_fuzz_alvo.h"
#include "nfe/model/nfe_r_campos.h"
#include "rtl/files.h"

namespace nfe {
namespace {

std::vector<std::string> Sementes() {
  std::vector<std::string> sementes;
  std::vector<std::filesystem::path> arquivos;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(VST_SOURCE_DIR) + "/nfe/model/fuzz/corpus"))
    if (e.is_regular_file()) arquivos.push_back(e.path());
  std::sort(arquivos.begin(), arquivos.end());
  for (const auto& p : arquivos) sementes.push_back(rtl::ReadFileBytes(p.string()));
  for (const char* amostra : {"nfe_layout4.xml", "nfe_layout4_com_prot.xml"})
    sementes.push_back(rtl::ReadFileBytes(std::string(VST_DATA_DIR) + "/samples/" + amostra));
  return sementes;
}

// Pieces that steer the reader into its branches when spliced in.
const char* const kPedacos[] = {
    "<det nItem=\"",  "<det nItem='", "</det>",  "<total",     "nItem=",   "\"",
    "'",              "<",            ">",       "</",         "&#x",      "&amp;",
    "versao=\"",      "Id=\"",        "<ICMS>",  "<ICMSPart>", "<ICMSST>", "<IPI>",
    "<forDia dia=\"", "<dhEmi>",      "<dEmi>",  "99999999999999999999",   "-1",
    "1E400",          "2024-13-45T",  "\r\n",    "<![CDATA[",  "]]>",      "<vNF>",
    "<comb>",         "<pag>",        "<detPag>", "<cobr>",    "<dup>",    ":"};

std::string Mutar(const std::string& base, std::mt19937& gerador) {
  std::string s = base;
  auto posicao = [&](size_t limite) {
    return limite == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, limite)(gerador);
  };
  const int mudancas = std::uniform_int_distribution<int>(1, 4)(gerador);
  for (int m = 0; m < mudancas; ++m) {
    switch (std::uniform_int_distribution<int>(0, 5)(gerador)) {
      case 0:  // truncated
        s.resize(posicao(s.size()));
        break;
      case 1:  // a byte changed
        if (!s.empty()) s[posicao(s.size() - 1)] = static_cast<char>(gerador() & 0xFF);
        break;
      case 2: {  // a stretch removed
        const size_t p = posicao(s.size());
        s.erase(p, posicao(64));
        break;
      }
      case 3: {  // a stretch repeated
        const size_t p = posicao(s.size());
        const std::string trecho = s.substr(p, posicao(256));
        s.insert(posicao(s.size()), trecho);
        break;
      }
      default: {  // a piece spliced in
        const size_t n = sizeof(kPedacos) / sizeof(kPedacos[0]);
        s.insert(posicao(s.size()), kPedacos[posicao(n - 1)]);
        break;
      }
    }
  }
  return s;
}

// The reader's tag index against the field reader's ExtrairGrupo: a group the
// index says is absent is never found, for any text.
void ConferirExtracao(const std::string& entrada) {
  foundation::TIndiceTags indice;
  indice.Indexar(entrada);
  for (const char* tag : {"ide", "det", "dup", "pag", "detPag", "cobr", "total", "NFe", "infNFe",
                          "protNFe", "emit", "vol", "comb"}) {
    for (int item = 1; item <= 3; ++item) {
      foundation::TLeitor a;
      a.Arquivo = entrada;
      const bool achou = !a.ExtrairGrupo(1, tag, "", item).empty();
      if (!indice.Contem(tag)) {
        ASSERT_FALSE(achou) << tag;
      }
    }
  }
}

TEST(TNFeRCorpus, SementesEMutacoes) {
  const std::vector<std::string> sementes = Sementes();
  ASSERT_GE(sementes.size(), 10u);
  for (const std::string& s : sementes) {
    nfe::fuzz::LerEntrada(s);
    ConferirExtracao(s);
  }

  std::mt19937 gerador(20240315u);
  constexpr int kMutacoes = 1500;
  for (int i = 0; i < kMutacoes; ++i) {
    const std::string& base = sementes[static_cast<size_t>(i) % sementes.size()];
    const std::string entrada = Mutar(base, gerador);
    SCOPED_TRACE(i);
    nfe::fuzz::LerEntrada(entrada);
    ConferirExtracao(entrada);
  }
}

}  // namespace
}  // namespace nfe
