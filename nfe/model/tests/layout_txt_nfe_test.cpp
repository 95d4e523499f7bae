// The TXT layouts: lines per version, their form, and the unknown versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/time_zone.h"
#include "nfe/model/layout_txt_nfe.h"
#include "nfe/model/nfe_w.h"
#include "nfe_builder.h"
#include "nfe_fixtures.h"
#include "rtl/files.h"

namespace nfe {
namespace {

// The layout text cut at each LF CR pair; fails the test on any other ending.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  size_t inicio = 0;
  while (inicio < texto.size()) {
    const size_t fim = texto.find("\n\r", inicio);
    if (fim == std::string::npos) {
      ADD_FAILURE() << "texto sem LF CR no fim: " << texto.substr(inicio);
      break;
    }
    linhas.push_back(texto.substr(inicio, fim - inicio));
    inicio = fim + 2;
  }
  return linhas;
}

TEST(LayoutTXTNFe, LinhasPorVersao) {
  const struct {
    const char* versao;
    size_t linhas;
    const char* primeira;
    const char* segunda;
  } casos[] = {
      {"1.10", 87, "<B01>       NOTA FISCAL|1", "<B01>     A|1.10|^ID^"},
      {"2.00", 105, "<B01>       NOTA FISCAL|1", "<B01>     A|2.00|^ID^"},
      {"3.10", 118, "<B>       NOTA FISCAL|1", "<B01>     A|3.10|^ID^"},
      {"4.00", 118, "<B>       NOTA FISCAL|1", "<B01>     A|4.00|^ID^"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.versao);
    const std::string texto = LayoutTXTNFe(c.versao);
    const std::vector<std::string> linhas = Linhas(texto);
    ASSERT_EQ(linhas.size(), c.linhas);
    EXPECT_EQ(linhas[0], c.primeira);
    EXPECT_EQ(linhas[1], c.segunda);
    for (const std::string& l : linhas) {
      EXPECT_EQ(l.find_first_of("abcdefghijklmnopqrstuvwxyz\r\n"), std::string::npos) << l;
      EXPECT_EQ(l[0], '<') << l;
    }
  }
}

TEST(LayoutTXTNFe, FormaDasLinhas) {
  const std::vector<std::string> linhas = Linhas(LayoutTXTNFe("4.00"));
  // Slots keep their unfilled mark; lower-case record codes are upper-cased.
  EXPECT_EQ(linhas[2].rfind("<B01>     B|CUF\xC2\xA8|CNF\xC2\xA8|NATOP\xC2\xA8|", 0), 0u);
  EXPECT_EQ(linhas.back(), "<ZC10> ZC10|XDED\xC2\xA8|VDED\xC2\xA8");
  bool c02a = false;
  bool canaZB = false;
  for (const std::string& l : linhas) {
    c02a = c02a || l == "<C01>  C02A|CPF\xC2\xA8";
    canaZB = canaZB || l.starts_with("<ZC>     ZB|SAFRA");
  }
  EXPECT_TRUE(c02a);
  EXPECT_TRUE(canaZB);
  // The 1.10 layout has its own issuer record, without CRT.
  EXPECT_NE(LayoutTXTNFe("1.10").find("<C01>     C|XNOME\xC2\xA8|XFANT\xC2\xA8|IE\xC2\xA8|IEST\xC2\xA8|"
                                      "IM\xC2\xA8|CNAE\xC2\xA8\n\r"),
            std::string::npos);
}

TEST(LayoutTXTNFe, VersaoDesconhecida) {
  for (const char* v : {"3.00", "", "4.0", "4.00 ", "1.1", "5.00"}) {
    EXPECT_EQ(LayoutTXTNFe(v), "") << '"' << v << '"';
  }
}

// The TXT form the writer makes with the 4.00 layout, for the builder's
// normal-regime invoice, against its reviewed golden text.
TEST(LayoutTXTNFe, TextoDeUmaNota400) {
  foundation::TTimeZoneModoDeteccao modo = foundation::tzSistema;
  std::string texto;
  foundation::TimeZoneConfGlobal().Ler(modo, texto);
  foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);

  TNFe nfe = testing::MakeNFe55();
  testing::AssinaturaFicticia(nfe);
  TNFeW w(nfe);
  w.Opcoes().GerarTXTSimultaneamente = true;
  w.GerarXML();
  const std::string txt = w.Gerador().ArquivoFormatoTXT;
  EXPECT_EQ(txt, rtl::ReadFileBytes(std::string(VST_TEST_DATA_DIR) + "/nfe_r/nfe55_400.txt"));

  foundation::TimeZoneConfGlobal().SetModoDeteccao(modo);
  if (modo == foundation::tzManual) foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto);
}

}  // namespace
}  // namespace nfe
