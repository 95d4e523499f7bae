/*
 * Checks the validation of Brazilian state registration numbers, state by state. Two tests run
 * whole tables from the test data folder through ValidarIEMsg, where an empty string means the
 * number was accepted. A third goes through TVstValidador with hand-written cases, using Checar to
 * collect the verdict, message, cleaned number and computed digit of one run. The last one fills a
 * TVerificacaoIE and calls the rule engine directly. Each number gets its own call or a fresh
 * validator, so no result depends on the row before it.
 */
#include "foundation/inscricao_estadual.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vst_validador.h"

namespace {

using namespace foundation;

// A file that cannot be opened yields an empty table and no error, so callers must check the row
// or state count. An empty last column is lost: "a", tab, "b", tab gives two columns, not three.
std::vector<std::vector<std::string>> LerTSV(const std::string& nome) {
  std::ifstream in(std::string(VST_TEST_DATA_DIR "/validador/") + nome);
  std::vector<std::vector<std::string>> linhas;
  for (std::string s; std::getline(in, s);) {
    if (s.empty() || s[0] == '#') continue;
    std::vector<std::string> cols;
    std::istringstream cs(s);
    for (std::string c; std::getline(cs, c, '\t');) cols.push_back(c);
    linhas.push_back(cols);
  }
  return linhas;
}

// Letters and blanks stay, so the positions listed in the table count characters of the string
// returned here.
std::string SemPontuacao(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != '.' && c != '/' && c != '-') r += c;
  return r;
}

struct Resultado {
  bool valido;
  std::string mensagem;
  std::string limpo;
  std::string digito;
};

// The getters describe the latest run, so Validar has to come first; its verdict is kept in ok
// until the result is built.
Resultado Checar(const std::string& ie, const std::string& uf, bool ajustar = false, bool exibe = false) {
  TVstValidador v;
  v.TipoDocto = docInscEst;
  v.SetDocumento(ie);
  v.Complemento = uf;
  v.AjustarTamanho = ajustar;
  v.ExibeDigitoCorreto = exibe;
  const bool ok = v.Validar();
  return {ok, v.Mensagem(), v.DocumentoLimpo(), v.DigitoCalculado()};
}

// Published (or rule-built) registrations of every state: valid as written,
// and refused for a change of any of their check digits.
TEST(InscricaoEstadual, PublishedRegistrationsOfEveryState) {
  const auto linhas = LerTSV("inscricoes_publicadas.tsv");
  std::set<std::string> estados;
  for (const auto& l : linhas) {
    // Column 0 is the state, 1 the number as written, and 2 the comma-separated positions of its
    // check digits. The fourth column has to be present but is not used. ASSERT leaves the test
    // before a short row could be indexed out of range.
    ASSERT_EQ(l.size(), 4u);
    const std::string& uf = l[0];
    const std::string& ie = l[1];
    SCOPED_TRACE(uf + " " + ie);
    estados.insert(uf);
    EXPECT_EQ(ValidarIEMsg(ie, uf), "");

    const std::string digitos = SemPontuacao(ie);
    std::istringstream posicoes(l[2]);
    for (std::string p; std::getline(posicoes, p, ',');) {
      // Positions in the table count from 1 and refer to the number without punctuation.
      const size_t i = static_cast<size_t>(std::stoi(p) - 1);
      // The steps are 1, 5 and 9. None is a multiple of 10, so the digit always changes: a 7
      // becomes 8, 2 and 6.
      for (int delta = 1; delta <= 9; delta += 4) {
        std::string errado = digitos;
        errado[i] = static_cast<char>('0' + (errado[i] - '0' + delta) % 10);
        SCOPED_TRACE("changed: " + errado);
        // Comparing the whole message proves that the check digit caused the refusal, and not a
        // size or fixed-digit rule.
        EXPECT_EQ(ValidarIEMsg(errado, uf), "Insc.Estadual inválida para " + uf + " Dígito verificador inválido.");
      }
    }
  }
  // Brazil has 26 states and the Federal District. The set counts a state with several rows once,
  // so a state without any row fails here.
  EXPECT_EQ(estados.size(), 27u);
}

// Random registrations of every layout, judged by an independent
// implementation of each state's published rule (make_ie_table.py).
TEST(InscricaoEstadual, AgreesWithPublishedRulesOnGeneratedTable) {
  const auto linhas = LerTSV("inscricoes_geradas.tsv");
  // Without this guard a missing or empty table would pass, since the loop would have nothing to
  // check.
  ASSERT_GT(linhas.size(), 1000u);
  for (const auto& l : linhas) {
    SCOPED_TRACE(l[0] + " " + l[1]);
    const std::string msg = ValidarIEMsg(l[1], l[0]);
    // Column 2 holds "1" for a number that must be accepted. Just the verdict is compared; the
    // message is printed to explain a mismatch.
    EXPECT_EQ(msg.empty(), l[2] == "1") << msg;
  }
}

TEST(InscricaoEstadual, MessagesAndEdgeCases) {
  struct Caso {
    const char* ie;
    const char* uf;
    bool ajustar;
    bool exibe;
    // Empty means the number must be accepted.
    const char* mensagem;
    const char* limpo;   // DocumentoLimpo afterwards
    const char* digito;  // DigitoCalculado afterwards
  };
  // The computed digit stays empty when the check ends before the arithmetic, as with a bad
  // character, size or fixed digit. The cleaned number shows the text after filling or cutting:
  // 1300000190 for MT is refused for its size as it stands, but with ajustar it becomes
  // 01300000190 and gets as far as digit 5. For AC at 10 characters the expected size is 0, so
  // ajustar cuts the number to nothing and the message then counts 0 characters typed.
  const Caso casos[] = {
      {"ISENTO", "SP", false, false, "", "ISENTO", ""},
      {" isento ", "", false, false, "", "ISENTO", ""},  // upper-cased and trimmed; any UF, even none
      {"Isento", "XX", false, false, "", "ISENTO", ""},
      {"110042490114", "", false, false, "Informe a UF no campo Complemento", "110042490114", ""},
      {"110042490114", "sp", false, false, "UF inválido: sp", "110042490114", ""},
      {"110042490114", " SP", false, false, "UF inválido:  SP", "110042490114", ""},
      {"1", "SP", false, false, "Caracteres inválidos na Inscrição Estadual", "1", ""},
      {"11004249011A", "SP", false, false, "Caracteres inválidos na Inscrição Estadual", "11004249011A", ""},
      {"1100 42490114", "SP", false, false, "Caracteres inválidos na Inscrição Estadual", "1100 42490114", ""},
      {"A10042490114", "SP", false, false, "Caracteres inválidos na Inscrição Estadual", "A10042490114", ""},
      // PB numbers start 16.
      {"060000015", "PB", false, false, "Insc.Estadual inválida para PB Dígito 1 deveria ser 1 ", "060000015", ""},
      {"150000015", "PI", false, false, "Insc.Estadual inválida para PI Dígito 2 deveria ser 9 ", "150000015", ""},
      {"550000015", "RS", false, false, "Insc.Estadual inválida para RS Tamanho Inválido, esperado 10 caracteres, foram digitados somente 9 caracteres, verique", "550000015", ""},
      {"5500000150", "RS", false, false, "Insc.Estadual inválida para RS Dígito 1 deveria ser 0-4 ", "5500000150", ""},
      {"29410227836", "TO", false, false, "Insc.Estadual inválida para TO Dígito 3 deveria ser 0,9 ", "29410227836", ""},
      {"24111111111", "TO", false, false, "Insc.Estadual inválida para TO Dígito 2 deveria ser 9 ", "24111111111", ""},
      // AC has no 10-character layout.
      {"0100482300", "AC", false, false, "Insc.Estadual inválida para AC Tamanho Inválido, esperado 0 caracteres, foram digitados somente 10 caracteres, verique", "0100482300", ""},
      {"0100482300", "AC", true, false, "Insc.Estadual inválida para AC Tamanho Inválido, esperado 0 caracteres, foram digitados somente 0 caracteres, verique", "", ""},
      {"12345678", "EX", false, false, "Insc.Estadual inválida para EX Tamanho Inválido, esperado 0 caracteres, foram digitados somente 8 caracteres, verique", "12345678", ""},
      // A longer number is cut to 14 characters once the size check has failed.
      {"1234567890123456", "SP", false, false, "Insc.Estadual inválida para SP Tamanho Inválido, esperado 12 caracteres, foram digitados somente 16 caracteres, verique", "12345678901234", ""},
      // Left-filling: MT of 9 characters, BA shorter than 9, and AjustarTamanho.
      {"130000019", "MT", false, false, "", "00130000019", "9"},
      {"1300000190", "MT", false, false, "Insc.Estadual inválida para MT Tamanho Inválido, esperado 11 caracteres, foram digitados somente 10 caracteres, verique", "1300000190", ""},
      {"1300000190", "MT", true, false, "Insc.Estadual inválida para MT Dígito verificador inválido.", "01300000190", "5"},
      {"123456-63", "BA", false, false, "", "012345663", "6"},
      {"1000003-06", "BA", false, false, "", "100000306", "0"},
      {"99999993", "RJ", true, false, "", "99999993", "3"},
      {"999999930", "RJ", true, false, "", "99999993", "3"},  // cut to its first 8
      // "P" numbers: only SP has a producer layout.
      {"P011004243002", "SP", false, false, "", "P011004243002", "3"},
      {"P011004244002", "SP", false, false, "Insc.Estadual inválida para SP Dígito verificador inválido.", "P011004244002", "3"},
      {"P01100424", "GO", false, false, "Insc.Estadual inválida para GO Dígito 1 deveria ser 1 ", "P01100424", ""},
      {"P0110042", "RJ", false, false, "Insc.Estadual inválida para RJ Dígito 1 deveria ser 1,7,8,9 ", "P0110042", ""},
      {"P01100424", "MG", false, false, "Insc.Estadual inválida para MG Tamanho Inválido, esperado 13 caracteres, foram digitados somente 9 caracteres, verique", "P01100424", ""},
      // GO: inside 101031050..101199979 a computed 10 is written 1.
      {"101031051", "GO", false, false, "", "101031051", "1"},
      {"101031050", "GO", false, true, "Insc.Estadual inválida para GO Dígito verificador inválido... Calculado: 1", "101031050", "1"},
      {"101000090", "GO", false, false, "", "101000090", "0"},  // before the range: 10 is 0
      {"101200030", "GO", false, false, "", "101200030", "0"},  // after it
      // An X failure stops before Y: DigitoCalculado holds X.
      {"110042491114", "SP", false, true, "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 0", "110042491114", "0"},
      {"110042490115", "SP", false, true, "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 4", "110042490115", "4"},
      {"0623079040081", "MG", false, false, "", "0623079040081", "1"},
      // AP: the three ranges of the sum adjustment.
      {"030123459", "AP", false, false, "", "030123459", "9"},
      {"030175005", "AP", false, false, "", "030175005", "5"},
      {"030500001", "AP", false, false, "", "030500001", "1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.ie) + " / " + c.uf);
    const Resultado r = Checar(c.ie, c.uf, c.ajustar, c.exibe);
    // The verdict and the message have to agree: Validar returns true exactly when there is
    // nothing to report.
    EXPECT_EQ(r.valido, std::string(c.mensagem).empty());
    EXPECT_EQ(r.mensagem, c.mensagem);
    EXPECT_EQ(r.limpo, c.limpo);
    EXPECT_EQ(r.digito, c.digito);
  }
}

// The rule runs on its own as well: the engine takes the normalised number.
TEST(InscricaoEstadual, EngineOnItsOwn) {
  TVerificacaoIE v;
  v.Documento = "29010227836";
  v.UF = "TO";
  // The answer is written back into the same object. An empty Mensagem means accepted, and
  // DigitoCalculado then equals the last digit of this number, 6.
  VerificarInscricaoEstadual(v);
  EXPECT_EQ(v.Mensagem, "");
  EXPECT_EQ(v.DigitoCalculado, "6");
  // EX passes as an abbreviation although it has no layout for an 8-character number, which is why
  // that case above ends in a size message and not in "UF inválido".
  for (const char* uf : {"AC", "DF", "EX", "TO"}) EXPECT_TRUE(EhSiglaUF(uf));
  // The match is on the exact two capital letters: lower case, a lone letter and the empty string
  // are refused.
  for (const char* uf : {"", "sp", "BR", "S"}) EXPECT_FALSE(EhSiglaUF(uf));
}

}  // namespace
