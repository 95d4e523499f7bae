/*
 * Validates a state registration from a table of layouts instead of a routine per state. The
 * layout is picked by state and, where it matters, by length, first letter or number range. The
 * text is then padded with blanks to 14 characters, so that position k from the right means the
 * same in text, patterns and weights. Pattern matching comes first and collects the typed check
 * digits; these are then recomputed and compared, X before Y. The first failure supplies the
 * message and ends the work.
 */
#include "foundation/inscricao_estadual.h"

#include <array>
#include <map>
#include <sstream>
#include <vector>

#include "rtl/text.h"

namespace foundation {

namespace {

constexpr int kPosicoes = 14;

// Weight table: row r, column k is the weight of the character at position k
// counted from the right (column 1 = last character).
constexpr int kPesosIE[14][kPosicoes] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},     // 1
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},     // 2
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},     // 3
    {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},     // 4
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},     // 5
    {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},     // 6
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},     // 7
    {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},     // 8
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},     // 9
    {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},     // 10
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0},   // 11
    {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},    // 12
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},    // 13
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7},     // 14
};

enum class TAjusteSoma { Nenhum, Dezenas, VezesDez, MaisCinco };
enum class TFormaDigito { Complemento, Resto };

struct TReceitaDigito {
  int Linha = 1;  // row of kPesosIE; 0 = no such digit
  int Modulo = 11;
  TAjusteSoma Ajuste = TAjusteSoma::Nenhum;
  TFormaDigito Forma = TFormaDigito::Complemento;
};

// N = 0 stands for no layout and makes any length wrong. Y starts with row 0, so a layout that
// sets only X has a single check digit.
struct TRegraIE {
  int N = 0;
  std::array<std::string, kPosicoes> Padrao{};  // [k - 1]; empty beyond N
  TReceitaDigito X;
  TReceitaDigito Y{0, 11, TAjusteSoma::Nenhum, TFormaDigito::Complemento};
  // Digit used when the calculation gives 10; V11 does the same for 11, since neither fits in one
  // character. V11 also enters the sum under MaisCinco.
  int V10 = 0;
  int V11 = 0;
};

const TReceitaDigito kPadraoX{};

// Builds a layout from its positions written left to right, separated by
// blanks: "d" any digit, "X"/"Y" the check digits, anything else a pattern
// text of its own ("0", "1,7,8,9", "0-4", "P").
TRegraIE Layout(std::string_view posicoes, TReceitaDigito x = kPadraoX,
                TReceitaDigito y = {0, 11, TAjusteSoma::Nenhum, TFormaDigito::Complemento}) {
  std::vector<std::string> itens;
  std::istringstream in{std::string(posicoes)};
  for (std::string t; in >> t;) {
    if (t == "d") t = "0-9";
    else if (t == "X") t = "DVX";
    else if (t == "Y") t = "DVY";
    itens.push_back(t);
  }
  TRegraIE r;
  r.N = static_cast<int>(itens.size());
  // The leftmost item lands in the highest slot: with nine items, the first goes to Padrao[8] (k =
  // 9) and the last to Padrao[0] (k = 1). A layout may have at most 14 items, the size of the
  // array.
  for (int i = 0; i < r.N; ++i) r.Padrao[static_cast<size_t>(r.N - 1 - i)] = itens[static_cast<size_t>(i)];
  r.X = x;
  r.Y = y;
  return r;
}

constexpr TReceitaDigito Receita(int linha, int modulo = 11, TAjusteSoma ajuste = TAjusteSoma::Nenhum,
                                 TFormaDigito forma = TFormaDigito::Complemento) {
  return {linha, modulo, ajuste, forma};
}

// The layouts, keyed by a name of their own (state, and length where a state
// has two). Built once.
const std::map<std::string, TRegraIE, std::less<>>& Layouts() {
  static const std::map<std::string, TRegraIE, std::less<>> m = [] {
    using A = TAjusteSoma;
    using F = TFormaDigito;
    std::map<std::string, TRegraIE, std::less<>> t;
    t["AC9"] = Layout("0 1 d d d d d d X");
    // X stands at k = 2 and Y at k = 1. Row 2 gives both columns weight 0, so X depends on
    // neither; row 1 gives k = 2 the weight 2, so Y covers X.
    t["AC13"] = Layout("0 1 d d d d d d d d d X Y", Receita(2), Receita(1));
    t["AL"] = Layout("2 4 d d d d d d X", Receita(1, 11, A::VezesDez, F::Resto));
    t["AP"] = Layout("0 3 d d d d d d X", Receita(1, 11, A::MaisCinco));
    t["AM"] = Layout("d d d d d d d d X");
    // Here X is the last character and Y stands before it. Row 2 leaves both out of X, while row 3
    // weighs X by 2 for Y.
    t["BA"] = Layout("d d d d d d d Y X", Receita(2), Receita(3));
    t["CE"] = Layout("0 d d d d d d d X");
    t["DF"] = Layout("0 7 d d d d d d d d d X Y", Receita(2), Receita(1));
    t["ES"] = Layout("d d d d d d d d X");
    t["GO"] = Layout("1 0,1,5 d d d d d d X");
    t["MA"] = Layout("1 2 d d d d d d X");
    t["MT"] = Layout("d d d d d d d d d d X");
    t["MS"] = Layout("2 8 d d d d d d X");
    t["MG"] = Layout("d d d d d d d d d d d X Y", Receita(10, 10, A::Dezenas), Receita(11));
    t["PA"] = Layout("1 5 d d d d d d X");
    t["PB"] = Layout("1 6 d d d d d d X");
    t["PR"] = Layout("d d d d d d d d X Y", Receita(9), Receita(8));
    t["PE14"] = Layout("1 8 1-9 d d d d d d d d d d X", Receita(7));
    t["PE14"].V11 = 1;
    t["PE9"] = Layout("d d d d d d d X Y", Receita(14), Receita(7));
    t["PI"] = Layout("1 9 d d d d d d X");
    t["RJ"] = Layout("1,7,8,9 d d d d d d X", Receita(8));
    t["RN9"] = Layout("2 0 d d d d d d X", Receita(1, 11, A::VezesDez, F::Resto));
    t["RN10"] = Layout("2 0 d d d d d d d X", Receita(11, 11, A::VezesDez, F::Resto));
    t["RS"] = Layout("0-4 d d d d d d d d X");
    t["RO9"] = Layout("1-9 d d d d d d d X", Receita(4));
    t["RO9"].V11 = 1;
    t["RO14"] = Layout("d d d d d d d d d d d d d X");
    t["RO14"].V11 = 1;
    t["RR"] = Layout("2 4 d d d d d d X", Receita(5, 9, A::Nenhum, F::Resto));
    t["SC"] = Layout("d d d d d d d d X");
    t["SE"] = Layout("d d d d d d d d X");
    // X stands at k = 4 in both SP layouts, so row 12 serves both: its weights begin at k = 5 and
    // pass over X and what follows it.
    t["SPP"] = Layout("P d d d d d d d d X d d d", Receita(12, 11, A::Nenhum, F::Resto));
    t["SP"] = Layout("d d d d d d d d X d d Y", Receita(12, 11, A::Nenhum, F::Resto),
                     Receita(13, 11, A::Nenhum, F::Resto));
    t["TO11"] = Layout("2 9 0,9 1,2,3,9 d d d d d d X", Receita(6));
    t["TO9"] = Layout("d d d d d d d d X");
    return t;
  }();
  return m;
}

const TRegraIE& LayoutDe(std::string_view nome) { return Layouts().find(nome)->second; }

// Chooses the layout of the state for D; BA and MT left-fill D here. A length
// that matches no layout (and the UF "EX") gives N = 0.
TRegraIE Selecionar(std::string& D, std::string_view UF) {
  const int len = rtl::Length(D);
  auto porTamanho = [&](std::initializer_list<std::pair<int, const char*>> opcoes) {
    for (const auto& [n, nome] : opcoes)
      if (len == n) return LayoutDe(nome);
    return TRegraIE{};
  };
  if (UF == "AC") return porTamanho({{9, "AC9"}, {13, "AC13"}});
  if (UF == "AP") {
    if (len != 9) return TRegraIE{};
    TRegraIE r = LayoutDe("AP");
    // Both sides have nine characters, so comparing them as text orders them as numbers. In this
    // range 9 is added to the sum and a result of 11 becomes 1; below it 5 is added; from
    // 030190230 on nothing is added.
    if (D >= "030170010" && D <= "030190229") {
      r.V11 = 1;
    } else if (D >= "030190230") {
      r.X.Ajuste = TAjusteSoma::Nenhum;
    }
    return r;
  }
  if (UF == "BA") {
    // Filling must come first, because the second character chooses the modulus: 12345678 becomes
    // 012345678, whose second character 1 selects modulus 10.
    if (len < 9) D = rtl::FillLeftToWidth(D, 9, '0');
    TRegraIE r = LayoutDe("BA");
    const char segundo = D.size() > 1 ? D[1] : ' ';
    const int m = std::string_view("0123458").find(segundo) != std::string_view::npos ? 10 : 11;
    r.X.Modulo = m;
    r.Y.Modulo = m;
    return r;
  }
  if (UF == "GO") {
    if (len != 9) return TRegraIE{};
    TRegraIE r = LayoutDe("GO");
    // In this range a result of 10 is written as 1 instead of 0.
    if (D >= "101031050" && D <= "101199979") r.V10 = 1;
    return r;
  }
  if (UF == "MT") {
    if (len == 9) D = rtl::FillLeftToWidth(D, 11, '0');
    return LayoutDe("MT");
  }
  if (UF == "PE") return porTamanho({{14, "PE14"}, {9, "PE9"}});
  if (UF == "RN") return porTamanho({{9, "RN9"}, {10, "RN10"}});
  if (UF == "RO") return porTamanho({{9, "RO9"}, {14, "RO14"}});
  if (UF == "SP") return LayoutDe(!D.empty() && D[0] == 'P' ? "SPP" : "SP");
  if (UF == "TO") return LayoutDe(len == 11 ? "TO11" : "TO9");
  auto it = Layouts().find(UF);
  if (it != Layouts().end()) return it->second;
  return TRegraIE{};  // "EX"
}

bool AtendePadrao(char c, const std::string& p) {
  // An empty pattern is a position to the left of the layout, where only padding may stand.
  if (p.empty()) return c == ' ';
  const bool digito = c >= '0' && c <= '9';
  if (p == "DVX" || p == "DVY") return digito;
  if (p.find(',') != std::string::npos) return p.find(c) != std::string::npos;
  if (p.find('-') != std::string::npos && p.size() == 3) return c >= p[0] && c <= p[2];
  return p.size() == 1 && c == p[0];
}

int CalcularDigito(const std::string& d14, const TReceitaDigito& r, const TRegraIE& regra) {
  // Rows count from 1, so the caller must not come here with Linha 0.
  const int* pesos = kPesosIE[r.Linha - 1];
  int soma = 0;
  int dezenas = 0;
  for (int k = 1; k <= kPosicoes; ++k) {
    const char c = d14[static_cast<size_t>(kPosicoes - k)];
    if (c < '0' || c > '9') continue;
    const int p = pesos[k - 1] * (c - '0');
    soma += p;
    // Sums the tens of the products, for the recipe that adds the digits of each product: 18
    // counts as 18 + 1 = 19, which modulo 10 equals 1 + 8.
    dezenas += p / 10;
  }
  switch (r.Ajuste) {
    case TAjusteSoma::Dezenas: soma += dezenas; break;
    // With modulus 11 this gives the complement through the remainder: for a sum of 25, 250 % 11 =
    // 8 and 11 - 25 % 11 = 8. A sum divisible by 11 gives 0 here, not 11.
    case TAjusteSoma::VezesDez: soma *= 10; break;
    case TAjusteSoma::MaisCinco: soma += 5 + 4 * regra.V11; break;
    case TAjusteSoma::Nenhum: break;
  }
  const int resto = soma % r.Modulo;
  int digito = r.Forma == TFormaDigito::Complemento ? r.Modulo - resto : resto;
  // For AC and 010000003 the only nonzero product is 1 * 8 at k = 8, so the digit is 11 - 8 = 3.
  // Under Complemento with modulus 11, a remainder of 1 gives 10 and a remainder of 0 gives 11,
  // which are replaced here.
  if (digito == 10) digito = regra.V10;
  else if (digito == 11) digito = regra.V11;
  return digito;
}

}  // namespace

bool EhSiglaUF(std::string_view UF) {
  static constexpr std::array<std::string_view, 28> kUFs = {
      "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
      "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
  for (auto u : kUFs)
    if (u == UF) return true;
  return false;
}

void VerificarInscricaoEstadual(TVerificacaoIE& v) {
  std::string& D = v.Documento;
  v.Mensagem.clear();
  // An exempt registration passes with an empty message before the state is looked at, and
  // Documento keeps its text.
  if (rtl::Trim(rtl::UpperCase(D)) == "ISENTO") return;
  if (v.UF.empty()) {
    v.Mensagem = "Informe a UF no campo Complemento";
    return;
  }
  if (!EhSiglaUF(v.UF)) {
    v.Mensagem = "UF inválido: " + v.UF;
    return;
  }
  if (!rtl::IsAllDigits(rtl::Copy(D, 2)) || !(rtl::IsAllDigits(rtl::Copy(D, 1, 1)) || D[0] == 'P')) {
    v.Mensagem = "Caracteres inválidos na Inscrição Estadual";
    return;
  }

  const TRegraIE regra = Selecionar(D, v.UF);
  // The width is the layout's own, so filling can only follow the choice; a layout picked by
  // length was picked by the length before this filling.
  if (v.AjustarTamanho) D = rtl::FillLeftToWidth(D, regra.N, '0');

  std::string msg;
  const bool tamanhoOk = regra.N > 0 && rtl::Length(D) == regra.N;
  if (!tamanhoOk) {
    msg = "Tamanho Inválido, esperado " + std::to_string(regra.N) + " caracteres, foram digitados somente " +
          std::to_string(rtl::Length(D)) + " caracteres, verique";
  }
  D = rtl::FillLeftToWidth(D, kPosicoes, ' ');

  if (tamanhoOk) {
    int dvx = -1;
    int dvy = -1;
    for (int k = kPosicoes; k >= 1 && msg.empty(); --k) {
      const char c = D[static_cast<size_t>(kPosicoes - k)];
      const std::string& p = regra.Padrao[static_cast<size_t>(k - 1)];
      if (!AtendePadrao(c, p)) {
        msg = "Dígito " + std::to_string(regra.N - k + 1) + " deveria ser " + p + " ";
      } else if (p == "DVX") {
        dvx = c - '0';
      } else if (p == "DVY") {
        dvy = c - '0';
      }
    }
    const std::pair<const TReceitaDigito*, int> digitos[] = {{&regra.X, dvx}, {&regra.Y, dvy}};
    for (const auto& [receita, informado] : digitos) {
      // A wrong X ends the loop before Y is computed, and DigitoCalculado then still holds the
      // value for X.
      if (!msg.empty() || receita->Linha == 0) break;
      const int calculado = CalcularDigito(D, *receita, regra);
      v.DigitoCalculado = std::to_string(calculado);
      if (calculado != informado) {
        msg = "Dígito verificador inválido.";
        if (v.ExibeDigitoCorreto) msg += ".. Calculado: " + v.DigitoCalculado;
      }
    }
  }

  // Removes the blank padding; zeros filled in earlier stay.
  D = rtl::Trim(D);
  if (!msg.empty()) v.Mensagem = "Insc.Estadual inválida para " + v.UF + " " + msg;
}

}  // namespace foundation
