/*
 * Checks the lookups and validations of state, country, municipality, service and SUFRAMA codes,
 * partly on fixed examples and partly on the municipality files in the data folder. Those files
 * are read by a small parser of the test's own, so the expected codes and names do not come from
 * the code under test. Name and code searches take a state and a folder; an empty folder means
 * MunIBGE below the host folder, which is process-wide state that the last test sets and clears.
 */
#include "foundation/codigos_ibge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

using namespace foundation;

namespace {

const std::string kMunIBGE = std::string(VST_DATA_DIR) + "/MunIBGE";

struct Municipio {
  int codigo;
  std::string nome;
};

// A line is a seven-digit code, one separator and the name: "2507507 João Pessoa" is cut at 0 to 6
// and from 8 on. Empty lines are skipped; a line without a leading number makes std::stoi throw
// and fails the test.
std::vector<Municipio> LerArquivo(const std::string& arquivo) {
  rtl::TStringList linhas;
  linhas.SetText(rtl::ReadFileBytes(arquivo));
  std::vector<Municipio> r;
  for (const auto& l : linhas) {
    if (l.empty()) continue;
    r.push_back({std::stoi(l.substr(0, 7)), l.substr(8)});
  }
  return r;
}

// Owns a folder on disk for the length of a test; a copy would remove the same folder twice.
class TempFolder {
public:
  TempFolder() : path_(rtl::MakeTempFolder("codigos_ibge")) {}
  ~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

}  // namespace

TEST(CodigosIBGE, StateCodes) {
  EXPECT_EQ(CodigoUFParaUF(35), "SP");
  // 90 and 91 also read as DF, but DF maps back to 53 alone.
  EXPECT_EQ(CodigoUFParaUF(91), "DF");
  EXPECT_EQ(CodigoUFParaUF(90), "DF");
  EXPECT_EQ(CodigoUFParaUF(52), "GO");
  EXPECT_EQ(CodigoUFParaUF(1), "");
  EXPECT_EQ(CodigoUFParaUF(0), "");
  EXPECT_EQ(CodigoUFParaUF(99), "");
  EXPECT_EQ(UFParaCodigoUF("DF"), 53);
  EXPECT_EQ(UFParaCodigoUF("SP"), 35);
  EXPECT_EQ(UFParaCodigoUF("EX"), 0);
  EXPECT_EQ(UFParaCodigoUF("sp"), 0);
  EXPECT_EQ(UFParaCodigoUF(""), 0);
  EXPECT_EQ(UFParaCodigoUF("AC.AL"), 0);
  // "EX" is a valid state text although its code is 0, so a 0 from UFParaCodigoUF does not by
  // itself mean an invalid one.
  EXPECT_TRUE(ValidarUF("EX"));
  EXPECT_TRUE(ValidarUF("TO"));
  EXPECT_FALSE(ValidarUF("sp"));
  EXPECT_FALSE(ValidarUF(""));
  EXPECT_FALSE(ValidarUF("SP.RJ"));
  // The sweep finds 29 codes: the 27 federative units, plus 90 and 91. It starts at -1 and runs
  // past 99 to cover values outside two digits.
  int validos = 0;
  for (int c = -1; c < 120; ++c) {
    if (!ValidarCodigoUF(c)) continue;
    ++validos;
    const std::string uf = CodigoUFParaUF(c);
    EXPECT_TRUE(ValidarUF(uf)) << c;
    // From 90 on the way back gives 53, not the code started from.
    if (c < 90) {
      EXPECT_EQ(UFParaCodigoUF(uf), c);
    }
  }
  EXPECT_EQ(validos, 29);
}

// There are three outcomes, so the result must not be used as a plain condition: the -1 of an
// unlisted code would count as true.
TEST(CodigosIBGE, CountryCodes) {
  EXPECT_EQ(ValidarCodigoPais(1058), 1);
  EXPECT_EQ(ValidarCodigoPais(132), 1);   // listed as 0132
  EXPECT_EQ(ValidarCodigoPais(1007), 0);
  EXPECT_EQ(ValidarCodigoPais(1059), -1);
  EXPECT_EQ(ValidarCodigoPais(-1058), -1);
  EXPECT_EQ(ValidarCodigoPais(11058), -1);  // no five-digit country codes
}

TEST(CodigosIBGE, EveryMunicipalityOfTheOfficialFilesIsValid) {
  // Another last digit is refused, also for the irregular codes (listed whole).
  int total = 0;
  for (const auto& nome : rtl::ListFiles(kMunIBGE, "MunIBGE-UF*.txt")) {
    for (const auto& m : LerArquivo(kMunIBGE + "/" + nome)) {
      ++total;
      EXPECT_TRUE(ValidarCodigoMunicipio(m.codigo)) << m.codigo << " " << m.nome;
      // For 3550308 the base is 3550300, and the nine other last digits from 3550300 to 3550309
      // must all be refused.
      const int base = m.codigo - m.codigo % 10;
      for (int d = 0; d < 10; ++d) {
        if (base + d != m.codigo) {
          EXPECT_FALSE(ValidarCodigoMunicipio(base + d)) << base + d;
        }
      }
    }
  }
  // Without the total, a missing folder or file would let the loops pass with nothing checked.
  EXPECT_EQ(total, 5570);
}

TEST(CodigosIBGE, MunicipalityCodeRules) {
  // Accepted as a whole number, although 99 is not a state code.
  EXPECT_TRUE(ValidarCodigoMunicipio(9999999));
  EXPECT_TRUE(ValidarCodigoMunicipio(3550308));   // Sao Paulo
  EXPECT_FALSE(ValidarCodigoMunicipio(3550307));
  EXPECT_TRUE(ValidarCodigoMunicipio(2201919));   // irregular, listed
  EXPECT_FALSE(ValidarCodigoMunicipio(2201910));  // first six listed, itself not
  EXPECT_FALSE(ValidarCodigoMunicipio(3500001));  // characters 3-6 "0000"
  EXPECT_FALSE(ValidarCodigoMunicipio(1000007));  // state 10 does not exist
  EXPECT_FALSE(ValidarCodigoMunicipio(355030));
  EXPECT_FALSE(ValidarCodigoMunicipio(0));
  EXPECT_FALSE(ValidarCodigoMunicipio(-3550308));
}

TEST(CodigosIBGE, ServiceItemsModelsNumbers) {
  EXPECT_TRUE(ValidarCodigoServico(1401));
  EXPECT_TRUE(ValidarCodigoServico(101));
  EXPECT_TRUE(ValidarCodigoServico(4001));
  EXPECT_FALSE(ValidarCodigoServico(1707));
  EXPECT_FALSE(ValidarCodigoServico(0));
  EXPECT_TRUE(ValidarModeloReferenciado(1, 3.10));
  // Model 2 depends on the layout version: refused at 3.10, accepted at 4.00.
  EXPECT_FALSE(ValidarModeloReferenciado(2, 3.10));
  EXPECT_TRUE(ValidarModeloReferenciado(2, 4.00));
  EXPECT_FALSE(ValidarModeloReferenciado(55, 4.00));
  // With the flag set, a numeric text is trimmed and zero-filled to three digits; other text such
  // as "S/N" stays as it is.
  EXPECT_EQ(AjustarNro(true, "7"), "007");
  EXPECT_EQ(AjustarNro(true, " 12 "), "012");
  EXPECT_EQ(AjustarNro(true, "123"), "123");
  EXPECT_EQ(AjustarNro(true, "S/N"), "S/N");
  EXPECT_EQ(AjustarNro(false, "7"), "7");
  EXPECT_EQ(IIfVariant(true, 1, 2), 1);
  EXPECT_EQ(IIfVariant<std::string>(false, "a", "b"), "b");
}

TEST(CodigosIBGE, Suframa) {
  // 2,0,0,1,0,5,0,1 weighted 9..2 sum to 46: 46 mod 11 = 2, digit 9.
  EXPECT_TRUE(ValidarSUFRAMA("200105019"));
  // Punctuation does not count as digits; what remains must have at least nine, so eight are
  // refused below.
  EXPECT_TRUE(ValidarSUFRAMA("20.0105.01-9"));
  EXPECT_TRUE(ValidarSUFRAMA("2001050195"));  // a tenth digit is not examined
  EXPECT_FALSE(ValidarSUFRAMA("200105018"));
  EXPECT_FALSE(ValidarSUFRAMA("20010501"));
  EXPECT_FALSE(ValidarSUFRAMA(""));
  // Remainder 1 gives digit 0: the last of the eight digits weighs 2, 6 x 2 = 12.
  EXPECT_TRUE(ValidarSUFRAMA("000000060"));
  EXPECT_FALSE(ValidarSUFRAMA("000000061"));
}

TEST(CodigosIBGE, NameAndCodeRoundTripOnOneStateFile) {
  // PB lists "São Domingos do Cariri" before "São Domingos".
  const auto municipios = LerArquivo(kMunIBGE + "/MunIBGE-UF25.txt");
  // Guards the loop against an empty or cut file, which would otherwise pass unnoticed.
  ASSERT_GT(municipios.size(), 200u);
  for (const auto& m : municipios) {
    EXPECT_EQ(NomeMunicipioPorCodigo("PB", m.codigo, kMunIBGE), m.nome);
    EXPECT_EQ(CodigoMunicipioPorNome(m.nome, "PB", kMunIBGE), m.codigo) << m.nome;
  }
  // A whole name must win over an earlier line that merely begins with it. Case and accents do not
  // matter in the search, but the name returned keeps the file's spelling.
  const int saoDomingos = CodigoMunicipioPorNome("São Domingos", "PB", kMunIBGE);
  const int cariri = CodigoMunicipioPorNome("Sao Domingos do Cariri", "PB", kMunIBGE);
  EXPECT_NE(saoDomingos, cariri);
  EXPECT_EQ(NomeMunicipioPorCodigo("PB", saoDomingos, kMunIBGE), "São Domingos");
  EXPECT_EQ(CodigoMunicipioPorNome("sao domingos", "PB", kMunIBGE), saoDomingos);
  // A beginning that is no whole name takes the first line that begins so.
  EXPECT_EQ(CodigoMunicipioPorNome("SAO DOMINGOS D", "PB", kMunIBGE), cariri);
  EXPECT_EQ(CodigoMunicipioPorNome("João Pessoa", "PB", kMunIBGE), 2507507);
  EXPECT_EQ(CodigoMunicipioPorNome("Nenhuma", "PB", kMunIBGE), 0);
  // Empty text begins every name, so it must give 0 instead of the first line.
  EXPECT_EQ(CodigoMunicipioPorNome("", "PB", kMunIBGE), 0);
  // The search stays within the file of the given state, so a São Paulo code is not found under
  // PB.
  EXPECT_EQ(NomeMunicipioPorCodigo("PB", 3550308, kMunIBGE), "");
  EXPECT_EQ(NomeMunicipioPorCodigo("SP", 3550308, kMunIBGE), "São Paulo");
  // No file for the state.
  EXPECT_EQ(NomeMunicipioPorCodigo("EX", 9999999, kMunIBGE), "");
  EXPECT_EQ(CodigoMunicipioPorNome("São Paulo", "XX", kMunIBGE), 0);
  EXPECT_EQ(NomeMunicipioPorCodigo("SP", 3550308, kMunIBGE + "/nao-existe"), "");
}

TEST(CodigosIBGE, DefaultFolderAndFileQuirks) {
  TempFolder tmp;
  const std::string pasta = tmp.path() + "/MunIBGE";
  ASSERT_TRUE(rtl::ForceDirectories(pasta));
  rtl::WriteFileBytes(pasta + "/MunIBGE-UF35.txt",
                      "3500105 Adamantina 3550308\r\n3550308 São Paulo\r\nXX00000 Ruim\r\n");
  rtl::SetHostFolder(tmp.path());
  // The code's digits inside an earlier line: that line wins.
  EXPECT_EQ(NomeMunicipioPorCodigo("SP", 3550308, ""), "3500105 Adamantina");
  EXPECT_EQ(CodigoMunicipioPorNome("sao paulo", "SP", ""), 3550308);
  // The name is found but its code "XX00000" is no number, so this raises an error where an
  // unknown name gives 0.
  EXPECT_THROW(CodigoMunicipioPorNome("Ruim", "SP", ""), rtl::EConvertError);
  // Put back for later tests in the same process, since the temporary folder is about to be
  // removed.
  rtl::SetHostFolder("");
}
