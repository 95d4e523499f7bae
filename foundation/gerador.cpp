/*
 * Appends the XML of a document to one growing string and, when a TXT layout is loaded, fills a
 * line-based form alongside it. GerarGrupo sets the current id, path and indentation, so it must
 * come before the fields of the group; GerarCampo formats a value, checks it and writes it.
 * Problems go to a list of alerts and do not stop the writing. For the TXT form a group copies its
 * layout lines, the fields replace the slots in them, and FinalizarTXT, called last, drops what
 * was never filled and rebuilds the text.
 */
#include "foundation/gerador.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "foundation/cpf_cnpj.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/rounded_digits.h"
#include "rtl/text.h"

namespace foundation {

namespace {

constexpr std::string_view kNenhumValor = "Nenhum valor informado";
constexpr std::string_view kTamanhoMenor = "Tamanho menor que o mínimo permitido";
constexpr std::string_view kTamanhoMaior = "Tamanho maior que o máximo permitido";
constexpr std::string_view kCasasDecimais = "Numero máximo de casas decimais permitidas ";
// The slot marker of the TXT layout (the diaeresis, U+00A8).
constexpr std::string_view kMarcaCampo = "\xC2\xA8";

bool IsBlank(std::string_view s) { return rtl::TrimView(s).empty(); }

// TrimView, without the calls when nothing is to be trimmed (names and ids almost never are).
std::string_view Aparar(std::string_view s) {
  // Compared as unsigned: where char is signed, the bytes of an accented letter are negative and
  // would pass for blanks.
  if (s.empty() || (static_cast<unsigned char>(s.front()) > ' ' &&
                    static_cast<unsigned char>(s.back()) > ' '))
    return s;
  return rtl::TrimView(s);
}

// Printable ASCII only: one byte per character, nothing that XML forbids.
bool AsciiImprimivel(std::string_view s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) return false;
  }
  return true;
}

// A number written from its last character to its first at the end of a
// buffer on the stack: the field's text without a string of its own.
class TNumero {
public:
  // Checks no bound. The buffer must hold the longest text the callers form: money with 10 places
  // takes 15 integer digits, the separator, the places and a sign, 27 of 96 characters.
  void Caractere(char c) { *--p_ = c; }
  void Natural(uint64_t a) {
    // Runs at least once, so 0 gives "0" and not an empty text.
    do {
      *--p_ = static_cast<char>('0' + a % 10);
      a /= 10;
    } while (a != 0);
  }
  // Zeros in front up to `minimo` characters; false when they do not fit.
  bool Zeros(int minimo) {
    while (Tamanho() < minimo) {
      // On false the buffer is full of zeros already put in front; the number behind them is
      // intact, and a caller may go on filling in a string.
      if (p_ == buf_) return false;
      *--p_ = '0';
    }
    return true;
  }
  int Tamanho() const { return static_cast<int>(buf_ + sizeof buf_ - p_); }
  std::string_view Texto() const { return {p_, static_cast<size_t>(Tamanho())}; }

private:
  char buf_[96];
  // Points into the object's own buffer, so a copy of the object would still point into the first
  // one. A view from Texto lasts no longer than the object.
  char* p_ = buf_ + sizeof buf_;
};

// The value in units of 1/10000 to the nearest multiple of U (half away
// from zero), in multiples of U. U is a constant so that no division is
// done: the writer formats money in every item.
template <uint64_t U>
uint64_t Arredondar(uint64_t a) {
  // With U = 100, 12345 (1.2345) leaves a rest of 45 and gives 123; 12350 leaves 50, and twice
  // that reaches U, so it gives 124.
  uint64_t q = a / U;
  if (2 * (a % U) >= U) ++q;
  return q;
}

// rtl::Currency::ToString(places, separator): rounded half away from zero
// to at most 4 places, zeros beyond them.
void EscreverMoeda(TNumero& out, rtl::Currency c, int places, char separador) {
  const int casas = places < 0 ? 0 : (places > 4 ? 4 : places);
  const int64_t raw = c.Raw();
  const bool neg = raw < 0;
  // Negated as unsigned, since the lowest int64_t has no positive counterpart and negating it
  // directly would overflow.
  const uint64_t absoluto = neg ? uint64_t{0} - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  uint64_t q;
  switch (casas) {
    case 0: q = Arredondar<10000>(absoluto); break;
    case 1: q = Arredondar<1000>(absoluto); break;
    case 2: q = Arredondar<100>(absoluto); break;
    case 3: q = Arredondar<10>(absoluto); break;
    default: q = absoluto; break;
  }
  // The text grows from its end, so the zeros beyond the fourth place come first: 10 places need
  // six of them.
  for (int i = 4; i < places; ++i) out.Caractere('0');
  uint64_t resto = q;
  // 1234.5 with 2 places has raw 12345000 and q 123450: 0 and 5 go out here, then the separator,
  // then 1234 from resto.
  for (int i = 0; i < casas; ++i) {
    out.Caractere(static_cast<char>('0' + resto % 10));
    resto /= 10;
  }
  if (casas > 0) out.Caractere(separador);
  out.Natural(resto);
  // The sign depends on the rounded value, so -0.004 with 2 places gives "0.00" without one.
  if (neg && q != 0) out.Caractere('-');
}

// rtl::FloatToFixed(v, places, separator) appended to out: the value's
// 15 significant digits, rounded half away from zero to `places` decimals.
// Values of more than 20 integer digits, and more than 10 places, go
// through rtl::FloatToFixed itself.
void AcrescentarReal(std::string& out, double v, int places, char separador) {
  if (!std::isfinite(v)) v = 0;
  if (places < 0) places = 0;
  // The digits of |v| * 10^places to the nearest integer.
  char k[40];
  int n = 0;
  int exp10 = 1;
  // These limits protect the fixed buffers below: 20 integer digits, a separator, 10 places and a
  // sign take 32 of the 48 characters of saida.
  if (places > 10 || !rtl::detail::RoundedDigits(std::fabs(v), places, k, sizeof k, n, exp10) ||
      exp10 > 20) {
    out += rtl::FloatToFixed(v, places, separador);
    return;
  }
  // Integer part without leading zeros ("0" at least), then exactly `places` decimals.
  const int inteiros = n - places;
  char saida[48];
  // Leaves one character free in front for the sign, which is known only once the digits have been
  // seen.
  char* q = saida + 1;
  bool zero = true;
  if (inteiros > 0) {
    int i = 0;
    while (i < inteiros - 1 && k[i] == '0') ++i;
    for (; i < inteiros; ++i) {
      zero = zero && k[i] == '0';
      *q++ = k[i];
    }
  } else {
    *q++ = '0';
  }
  if (places > 0) {
    *q++ = separador;
    for (int i = inteiros; i < 0 && i < inteiros + places; ++i) *q++ = '0';
    for (int i = inteiros > 0 ? inteiros : 0; i < n; ++i) {
      zero = zero && k[i] == '0';
      *q++ = k[i];
    }
  }
  char* inicio = saida + 1;
  // A value that rounds to zero loses its sign: -0.001 with 2 places gives "0.00".
  if (std::signbit(v) && v != 0 && !zero) *--inicio = '-';
  out.append(inicio, static_cast<size_t>(q - inicio));
}

// The non-empty items of Lista ("|item|item|").
template <class F>
bool ParaCadaItem(std::string_view Lista, F&& f) {
  // The first character is dropped unread, so the list must start with "|". f ends the walk by
  // returning true; empty items are skipped.
  std::string_view s = Lista;
  while (!s.empty()) {
    s.remove_prefix(1);
    const size_t barra = s.find('|');
    const std::string_view item = s.substr(0, barra);
    if (!item.empty() && f(item)) return true;
    // Must come before remove_prefix, which may not be given npos.
    if (barra == std::string_view::npos) break;
    s.remove_prefix(barra);
  }
  return false;
}

// "|" + TAG contains "|" + item.
bool BarraTagContemItem(std::string_view tag, std::string_view item) {
  // A prefix is enough: the item "det" also takes in "detPag" and "det nItem=".
  if (tag.starts_with(item)) return true;
  for (size_t i = tag.find('|'); i != std::string_view::npos; i = tag.find('|', i + 1)) {
    if (tag.substr(i + 1).starts_with(item)) return true;
  }
  return false;
}

// Appends s to out, every character that XML 1.0 forbids (controls other
// than tab, LF and CR, U+FFFE, U+FFFF, malformed UTF-8 bytes) as a blank.
void AcrescentarSemProibidos(std::string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const size_t n = rtl::XmlCharLength(s, i);
    if (n == 0) {
      out.push_back(' ');
      // Moves on by a single byte, because the next one may already begin a valid character.
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
}

// Characters of a field's text: 0, printable ASCII that goes out as it is;
// 1, printable ASCII the text preparation may change (the entities, a
// blank); 2, anything else.
constexpr std::array<uint8_t, 256> kClasseTexto = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t k = c < 0x20 || c > 0x7E ? 2 : 0;
    // Must name the characters that PrepararTextoXML escapes or collapses; one left out here would
    // reach the XML unescaped through the fast path of GerarCampo.
    if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == ' ') k = 1;
    t[static_cast<size_t>(c)] = k;
  }
  return t;
}();

// Appends the pieces (characters, texts) to out in one append: they are
// joined on the stack first, since each append costs far more than copying
// a few bytes.
size_t Tamanho(char) { return 1; }
size_t Tamanho(std::string_view s) { return s.size(); }
char* Copiar(char* d, char c) {
  *d = c;
  return d + 1;
}
// Tags and numbers are short: copied by a few fixed-size moves instead of
// a call.
[[gnu::always_inline]] inline char* Copiar(char* d, std::string_view s) {
  const size_t n = s.size();
  const char* o = s.data();
  // The two moves may overlap: for 11 bytes they cover 0 to 7 and 3 to 10. Both are read before
  // either is written, and no byte past n is touched, so the caller needs no spare room.
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, o, 8);
    std::memcpy(&b, o + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, o, 4);
    std::memcpy(&b, o + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n > 0 && n < 4) {
    // The middle index closes the gap: 0, 0, 0 for one byte, 0, 1, 1 for two and 0, 1, 2 for
    // three.
    d[0] = o[0];
    d[n / 2] = o[n / 2];
    d[n - 1] = o[n - 1];
  } else if (n > 16) {
    std::memcpy(d, o, n);
  }
  return d + n;
}
void AcrescentarUm(std::string& out, char c) { out.push_back(c); }
void AcrescentarUm(std::string& out, std::string_view s) { out.append(s); }

template <class... T>
void Acrescentar(std::string& out, const T&... partes) {
  // The total is known before anything is copied, which keeps the copy within buf; longer texts
  // are appended piece by piece.
  const size_t n = (Tamanho(partes) + ...);
  char buf[256];
  if (n > sizeof buf) {
    (AcrescentarUm(out, partes), ...);
    return;
  }
  char* d = buf;
  ((d = Copiar(d, partes)), ...);
  out.append(buf, n);
}

// IDNivel: the id upper-cased.
void GuardarIDNivel(std::string& IDNivel, std::string_view ID) {
  const auto maiuscula = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  // Ids are short ("I01", and none on a closing tag): copied in place.
  if (IDNivel.size() == ID.size()) {
    char* d = IDNivel.data();
    for (size_t i = 0; i < ID.size(); ++i) d[i] = maiuscula(ID[i]);
  } else if (ID.size() <= IDNivel.capacity()) {
    IDNivel.clear();
    for (const char c : ID) IDNivel.push_back(maiuscula(c));
  } else {
    IDNivel.assign(ID);
    for (char& c : IDNivel) c = maiuscula(c);
  }
}

bool TemProibidos(std::string_view s) { return rtl::FindNonXmlChar(s) != std::string_view::npos; }

// 1899-12-30 is day 0 of a TDateTime, the value of a date never set. The time is not looked at, so
// an hour on that day still counts as no date.
bool DataZero(const rtl::DateTimeParts& p) {
  return p.year == 1899 && p.month == 12 && p.day == 30;
}

// ascii: the caller knows the text is printable ASCII (a number it formatted).
void PreencherZerosAEsquerda(std::string& texto, int minimo, bool ascii = false) {
  // Fewer bytes than the minimum is fewer characters; otherwise count them.
  if (texto.size() < static_cast<size_t>(minimo < 0 ? 0 : minimo)) {
    if (ascii || AsciiImprimivel(texto)) {
      texto.insert(0, static_cast<size_t>(minimo) - texto.size(), '0');
      return;
    }
  } else if (ascii || AsciiImprimivel(texto)) {
    return;
  }
  // The minimum counts characters, not bytes: "é1" has three bytes but two characters, so a
  // minimum of 4 adds two zeros.
  if (rtl::Utf8Length(texto) < minimo) texto = rtl::FillLeftToWidth(texto, minimo, '0');
}

int CasasDecimais(TFormatoCampo tipo) {
  switch (tipo) {
    case fcDecimal3: return 3;
    case fcDecimal4: return 4;
    case fcDecimal6: return 6;
    case fcDecimal10: return 10;
    default: return 2;
  }
}

void SubstituirPrimeiro(std::string& s, std::string_view de, std::string_view para) {
  const size_t p = s.find(de);
  if (p != std::string::npos) s.replace(p, de.size(), para);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string PrepararTextoXML(bool RetirarEspacos, std::string_view Texto, bool RetirarAcentos,
                             bool SubstituirQuebras, std::string_view Separador) {
  std::string base;
  if (RetirarAcentos) {
    base = rtl::StripAccents(Texto);
  } else {
    base.assign(Texto);
  }
  std::string limpo;
  limpo.reserve(base.size());
  // Forbidden characters become blanks before the test for a blank text, so a text made of nothing
  // else is also empty.
  AcrescentarSemProibidos(limpo, base);
  // A blank text stays blank through escaping and collapsing, its line
  // breaks are not replaced, and trimming empties it.
  if (IsBlank(limpo)) return {};

  std::string out;
  out.reserve(limpo.size() + limpo.size() / 8 + 8);
  bool ultimoEspaco = false;  // last character written was a blank of the text
  for (size_t i = 0; i < limpo.size(); ++i) {
    const char c = limpo[i];
    if (c == ' ') {
      // Only neighbouring blanks collapse: "A  & B" becomes "A &amp; B". An entity or a line break
      // in between starts a new run.
      if (RetirarEspacos && ultimoEspaco) continue;
      out.push_back(' ');
      ultimoEspaco = true;
      continue;
    }
    ultimoEspaco = false;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r':
        if (SubstituirQuebras) {
          // CR and LF together are one break, so "a\r\nb" gives "a;b" with the separator ";" and
          // not "a;;b".
          if (i + 1 < limpo.size() && limpo[i + 1] == '\n') ++i;
          out += Separador;
        } else {
          out.push_back(c);
        }
        break;
      case '\n':
        if (SubstituirQuebras) {
          out += Separador;
        } else {
          out.push_back(c);
        }
        break;
      default: out.push_back(c);
    }
  }
  // Trimming comes after the breaks are replaced: with ";" as separator "a\n" ends as "a;", while
  // a break left as it is gets trimmed off.
  const std::string_view t = rtl::TrimView(out);
  if (t.size() == out.size()) return out;
  return std::string(t);
}

bool TGerador::ContemPrefixoDaLista(std::string_view TAG, std::string_view Lista) {
  return ParaCadaItem(Lista, [&](std::string_view item) { return BarraTagContemItem(TAG, item); });
}

// Same answer as ContemPrefixoDaLista, but the split list is kept between calls, since this runs
// for each group. It is split again when the list text differs from the one kept.
bool TGerador::ContemPrefixo(TItensDaLista& itens, std::string_view TAG, const std::string& Lista) {
  if (!itens.Lido || itens.Lista != Lista) {
    itens.Lista = Lista;
    itens.Itens.clear();
    itens.Iniciais.fill(false);
    ParaCadaItem(Lista, [&](std::string_view item) {
      itens.Itens.emplace_back(item);
      itens.Iniciais[static_cast<unsigned char>(item[0])] = true;
      // False keeps the walk going, so that the whole list is collected.
      return false;
    });
    itens.Lido = true;
  }
  if (itens.Itens.empty()) return false;
  // Items may also match after a "|" inside the tag, which the table of first characters knows
  // nothing about.
  if (TAG.find('|') != std::string_view::npos) return ContemPrefixoDaLista(TAG, Lista);
  if (TAG.empty() || !itens.Iniciais[static_cast<unsigned char>(TAG[0])]) return false;
  for (const std::string& item : itens.Itens) {
    if (TAG.starts_with(item)) return true;
  }
  return false;
}

inline void TGerador::Identar() {
  if (!Opcoes.IdentarXML) return;
  const int n = Opcoes.TamanhoIdentacao * Opcoes.NivelIdentacao;
  // The level can fall below zero; cast to size_t, a negative count would ask for a huge append.
  if (n > 0) ArquivoFormatoXML.append(static_cast<size_t>(n), ' ');
}

inline void TGerador::FimDeLinha() {
  if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";
}

void TGerador::AdicionarTexto(std::string_view Texto) {
  if (TemProibidos(Texto)) {
    AcrescentarSemProibidos(ArquivoFormatoXML, Texto);
  } else {
    ArquivoFormatoXML.append(Texto);
  }
}

void TGerador::GerarAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                           std::string_view Alerta) {
  if (IsBlank(Alerta)) return;
  std::string s = Opcoes.FormatoAlerta;
  s = rtl::StringReplace(s, "%TAGNIVEL%", CaminhoTag);
  s = rtl::StringReplace(s, "%TAG%", TAG);
  s = rtl::StringReplace(s, "%ID%", ID);
  s = rtl::StringReplace(s, "%MSG%", Alerta);
  s = rtl::StringReplace(s, "%DESCRICAO%", rtl::TrimView(Descricao));
  ListaDeAlertas.Add(std::move(s));
}

void TGerador::GerarGrupo(std::string_view TAG, std::string_view ID, bool MudaNivel) {
  // SelecionarLinhasTXT stores the id itself; without a layout just that part of its work is
  // needed.
  if (LayoutArquivoTXT.Count() > 0) {
    SelecionarLinhasTXT(ID);
  } else {
    GuardarIDNivel(IDNivel, ID);
  }
  // An attribute in the tag fills a slot too: infNFe versao="4.00" fills the slot of versao with
  // 4.00.
  if (LayoutArquivoTXT.Count() > 0 &&
      (TAG.find("=\"") != std::string_view::npos || TAG.find("= \"") != std::string_view::npos)) {
    const std::string valor = rtl::TextBetween(TAG, "\"", "\"");
    const std::string nome = rtl::TextBetween(TAG, " ", "=");
    PreencherCampoTXT(nome, valor);
  }

  const bool fechamento = !TAG.empty() && TAG[0] == '/';
  if (IgnorarNoCaminho.empty() || !ContemPrefixo(ignorarNoCaminho_, TAG, IgnorarNoCaminho))
    AtualizarCaminho(TAG, fechamento);

  // Lowered before the line is written and raised after an opening one, so that a closing tag
  // stands under its opening tag.
  if (MudaNivel && fechamento) --Opcoes.NivelIdentacao;
  // At level 2 an opening tag of this list is written at level 1; with MudaNivel the level then
  // returns to 2, so its children are not moved further in.
  if (!IgnorarNaIdentacao.empty() && ContemPrefixo(ignorarNaIdentacao_, TAG, IgnorarNaIdentacao))
    --Opcoes.NivelIdentacao;

  Identar();
  Acrescentar(ArquivoFormatoXML, '<', TAG, '>');
  FimDeLinha();

  if (MudaNivel && !fechamento) ++Opcoes.NivelIdentacao;
}

void TGerador::AtualizarCaminho(std::string_view TAG, bool fechamento) {
  // The owner may have set the path itself: what it holds is the new start.
  if (!abertos_.empty() && abertos_.back().Fim != CaminhoTag.size()) {
    // The stored positions belong to the old path and would cut the new one in the wrong place.
    // Groups already in the new path can then no longer be closed by name.
    abertos_.clear();
    nomesAbertos_.clear();
  }
  // The group's name: the tag up to its first blank (tags are short).
  const auto nome = [](std::string_view t) {
    size_t i = 0;
    while (i < t.size() && t[i] != ' ') ++i;
    return t.substr(0, i);
  };
  if (!fechamento) {
    // A self-closing group opens and closes at once.
    if (TAG.ends_with('/')) return;
    const size_t inicio = CaminhoTag.size();
    Acrescentar(CaminhoTag, '<', TAG, '>');
    const std::string_view n = nome(TAG);
    TGrupoNoCaminho& g = abertos_.emplace_back();
    g.NomeInicio = nomesAbertos_.size();
    g.NomeTamanho = n.size();
    g.Inicio = inicio;
    g.Fim = CaminhoTag.size();
    // Short names are kept in the entry itself, longer ones at the end of nomesAbertos_;
    // NomeInicio is set for both, so that closing can cut that string back.
    if (n.size() <= sizeof g.Curto) {
      Copiar(g.Curto, n);
    } else {
      nomesAbertos_.append(n);
    }
    return;
  }
  const std::string_view fechado = nome(TAG.substr(1));
  // The innermost group of that name is closed, and with it those opened inside it: in <a><b><c>,
  // "/b" leaves <a>. A name that is not open changes nothing.
  for (size_t k = abertos_.size(); k-- > 0;) {
    const TGrupoNoCaminho& g = abertos_[k];
    if (g.Nome(nomesAbertos_) == fechado) {
      CaminhoTag.resize(g.Inicio);
      if (nomesAbertos_.size() != g.NomeInicio) nomesAbertos_.resize(g.NomeInicio);
      // Cut last, because g refers to an entry that this removes.
      abertos_.resize(k);
      return;
    }
  }
}

// Text not to be prepared still has forbidden characters replaced by blanks, but nothing is
// escaped, so markup in it goes out as markup. simples must be true only when preparation would
// change nothing.
void TGerador::EscreverConteudo(std::string_view texto, bool preparar, bool simples) {
  if (!preparar) {
    AdicionarTexto(texto);
  } else if (simples) {
    ArquivoFormatoXML.append(texto);
  } else {
    ArquivoFormatoXML += foundation::PrepararTextoXML(Opcoes.RetirarEspacos, texto,
                                                      Opcoes.RetirarAcentos, true, ";");
  }
}

// Turns the value into text by its kind, then scans, measures and reports it, and only then writes
// TXT and XML. Obrigatoriedade 1 writes the element even when empty, otherwise an empty value
// writes none; with 0 a numeric zero counts as empty as well. An alert does not hold back the
// value. Min and Max count characters.
void TGerador::GerarCampo(TFormatoCampo Tipo, std::string_view ID_, std::string_view TAG_,
                          int16_t Min, int16_t Max, int16_t Obrigatoriedade,
                          const TValorCampo& Valor, std::string_view Descricao,
                          bool PrepararTexto, std::string_view Atributo_) {
  const std::string_view ID = Aparar(ID_);
  const std::string_view TAG = Aparar(TAG_);
  const std::string_view Atributo = Aparar(Atributo_);
  int minimo = Min;
  int maximo = Max;
  // The field's text: in `texto` when the writer made it, else a view of
  // the value's own text (vista).
  std::string texto;
  // May view the value's own text, `texto` or the buffer of `numero`, so none of them may change
  // once this is set.
  std::string_view conteudo;
  bool vista = false;
  TNumero numero;
  // The writer formatted a number, date or boolean: printable ASCII with
  // nothing to escape.
  bool formatado = false;
  bool vazio = false;

  const auto textoDoValor = [&]() -> std::string {
    if (const std::string* t = Valor.Texto()) return *t;
    return Valor.AsString();
  };
  const auto alertaConversao = [&]() {
    std::string msg(kConteudoInvalido);
    msg += " [";
    msg += Valor.AsString();
    msg += "]";
    GerarAlerta(ID, TAG, Descricao, msg);
  };

  switch (Tipo) {
    case fcInteiro: {
      int64_t n = 0;
      if (!Valor.TryAsInt64(n)) {
        // A value that is no integer goes on as 0 after the alert: left out of an optional field,
        // written as zero otherwise.
        n = 0;
        alertaConversao();
      }
      numero.Natural(n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
      if (n < 0) numero.Caractere('-');
      vazio = n == 0 && Obrigatoriedade == 0;
      if (numero.Zeros(minimo)) {
        conteudo = numero.Texto();
        vista = true;
      } else {
        // Zeros has already filled the buffer; its 96 characters are taken over and the rest of
        // the zeros is added in the string.
        texto.assign(numero.Texto());
        PreencherZerosAEsquerda(texto, minimo, true);
      }
      formatado = true;
      break;
    }
    case fcData:
    case fcDataHora:
    case fcHora:
    case fcDataCompacta:
    case fcHoraCompacta:
    case fcDataBR: {
      rtl::DateTimeParts p;
      if (!rtl::TryDecodeDateTime(Valor.AsDateTime(), p)) {
        // Not finite, or outside the years 1 to 9999: no date to write.
        alertaConversao();
        // The text stays empty, so a required field becomes an empty element and an optional one
        // disappears.
        vazio = true;
        break;
      }
      texto.reserve(19);
      formatado = true;
      switch (Tipo) {
        case fcData:
        case fcDataCompacta:
          rtl::AppendDate(texto, p, Tipo == fcData ? '-' : '\0');
          vazio = DataZero(p);
          break;
        case fcDataHora:
          rtl::AppendDate(texto, p, '-');
          texto.push_back('T');
          rtl::AppendTime(texto, p, ':');
          vazio = DataZero(p);
          break;
        case fcHora:
        case fcHoraCompacta:
          rtl::AppendTime(texto, p, Tipo == fcHora ? ':' : '\0');
          // Midnight is the empty value of an hour field, whatever Obrigatoriedade says; numbers
          // treat zero so only when it is 0.
          vazio = p.hour == 0 && p.minute == 0 && p.second == 0;
          break;
        default:  // fcDataBR
          rtl::AppendDateBR(texto, p);
          vazio = DataZero(p);
          break;
      }
      break;
    }
    case fcDigitos: {
      if (const std::string* t = Valor.Texto()) {
        conteudo = Aparar(*t);
        // Judged before trimming, unlike fcTexto, so a text of blanks counts as present.
        vazio = t->empty();
      } else {
        texto = Valor.AsString();
        conteudo = Aparar(texto);
        vazio = texto.empty();
      }
      vista = true;
      if (!rtl::IsAllDigits(conteudo)) GerarAlerta(ID, TAG, Descricao, kConteudoInvalido);
      break;
    }
    case fcDecimal2:
    case fcDecimal3:
    case fcDecimal4:
    case fcDecimal10:
    case fcDecimal6: {
      const int n = CasasDecimais(Tipo);
      // Min and Max leave out the separator, so one is added to both: a maximum of 15 allows 16
      // characters.
      if (!Opcoes.SuprimirDecimais) {
        ++minimo;
        ++maximo;
      }
      bool inteiro = false;  // the number has no fractional part
      int64_t parteInteira = 0;
      const bool moeda = Valor.tipo() == TValorCampo::Tipo::Moeda;
      std::string_view formado;
      if (moeda) {
        // Money is formatted from its exact fixed-point value.
        const rtl::Currency c = Valor.AsCurrency();
        EscreverMoeda(numero, c, n, Opcoes.DecimalChar);
        formado = numero.Texto();
        vazio = c.IsZero() && Obrigatoriedade == 0;
        inteiro = c.Raw() % rtl::Currency::kScale == 0;
        parteInteira = c.Raw() / rtl::Currency::kScale;
      } else {
        double v = 0;
        if (!Valor.TryAsFloat(v) || !std::isfinite(v)) {
          v = 0;
          texto = "0.00";
          alertaConversao();
        } else {
          // Same rounding as the mask "0." + N zeros, without parsing a mask.
          AcrescentarReal(texto, v, n, Opcoes.DecimalChar);
        }
        vazio = v == 0 && Obrigatoriedade == 0;
        // Judged on the value itself, not on its rounded text. The bound keeps llround within
        // int64_t, which ends near 9.22e18.
        inteiro = std::trunc(v) == v && std::fabs(v) < 9.2e18;
        if (inteiro) parteInteira = static_cast<int64_t>(std::llround(v));
        formado = texto;
      }
      // Digits beyond the N places (there are none unless the separator is
      // odd). Money is written with exactly N places after its one separator,
      // which a separator other than a digit or "-" shows without a search.
      const char separador = Opcoes.DecimalChar;
      // A digit or "-" can also occur elsewhere in the number, so with such a separator the search
      // below is still made.
      const bool separadorUnico = !(separador >= '0' && separador <= '9') && separador != '-';
      if (!(moeda && separadorUnico)) {
        const size_t p = formado.find(separador);
        const size_t alem =
            p == std::string::npos ? static_cast<size_t>(n) : p + 1 + static_cast<size_t>(n);
        int excesso = 0;
        if (alem < formado.size() &&
            rtl::TryStrToInt(std::string(formado.substr(alem, 10)), excesso) && excesso > 0) {
          std::string msg(kCasasDecimais);
          msg += rtl::IntToStr(n);
          GerarAlerta(ID, TAG, Descricao, msg);
        }
      }
      const bool imprimivel = Opcoes.DecimalChar >= 0x20 && Opcoes.DecimalChar <= 0x7E;
      if (Opcoes.SuprimirDecimais && inteiro) {
        texto = rtl::IntToStr(parteInteira);
        PreencherZerosAEsquerda(texto, minimo, imprimivel);
      } else if (moeda && imprimivel && numero.Zeros(minimo)) {
        conteudo = numero.Texto();
        vista = true;
      } else {
        // formado still begins at the number itself, without the zeros that Zeros may have put in
        // front, so the filling starts afresh.
        if (moeda) texto.assign(formado);
        PreencherZerosAEsquerda(texto, minimo, imprimivel);
      }
      // formatado skips the character scan, which is right only when the separator itself needs no
      // escaping.
      formatado = kClasseTexto[static_cast<unsigned char>(Opcoes.DecimalChar)] == 0;
      break;
    }
    case fcDataHoraCompacta:
      break;
    case fcLogico:
      // vazio stays false, so "false" is written even in an optional field.
      texto = Valor.AsBoolean() ? "true" : "false";
      formatado = true;
      break;
    case fcTextoBruto:
      // Taken untrimmed, so blanks at the ends count towards the size; with PrepararTexto they are
      // still trimmed when written.
      if (const std::string* t = Valor.Texto()) {
        conteudo = *t;
        vista = true;
      } else {
        texto = Valor.AsString();
      }
      vazio = vista ? conteudo.empty() : texto.empty();
      break;
    case fcNumeroZeros: {
      const std::string bruto = textoDoValor();
      texto.assign(rtl::TrimView(bruto));
      // Taken before the zeros go in; afterwards an empty text with a minimum of 4 would be "0000"
      // and pass for a value.
      vazio = texto.empty();
      PreencherZerosAEsquerda(texto, minimo);
      break;
    }
    case fcTexto:
    default: {
      if (const std::string* t = Valor.Texto()) {
        conteudo = Aparar(*t);
      } else {
        texto = Valor.AsString();
        conteudo = Aparar(texto);
      }
      vista = true;
      vazio = conteudo.empty();
      break;
    }
  }
  // Set only now that `texto` is complete, since a later change could move its characters.
  if (!vista) conteudo = texto;

  // One pass: printable ASCII (one byte a character, nothing XML forbids),
  // and whether it also goes out as it is: nothing to escape, collapse or trim.
  bool ascii = true;
  // The scan below can only turn this off. Formatted text skips the scan and so keeps it unless
  // empty.
  bool simples = !conteudo.empty() && conteudo.front() != ' ' && conteudo.back() != ' ';
  if (!formatado) {
    for (size_t i = 0; i < conteudo.size(); ++i) {
      const uint8_t classe = kClasseTexto[static_cast<unsigned char>(conteudo[i])];
      if (classe == 0) continue;
      if (classe == 2) {
        ascii = simples = false;
        break;
      }
      // A single blank inside the text does no harm: "A B" stays simple. A second one in a row
      // counts when RetirarEspacos would drop it, and an entity character counts each time.
      if (conteudo[i] != ' ' || (i > 0 && conteudo[i - 1] == ' ' && Opcoes.RetirarEspacos))
        simples = false;
    }
  }
  if (!ascii && rtl::FindNonXmlChar(conteudo) != std::string::npos)
    GerarAlerta(ID, TAG, Descricao, kCaractereInvalido);

  // Presence and size: at most one alert.
  const int tamanho = ascii ? static_cast<int>(conteudo.size()) : rtl::Utf8Length(conteudo);
  std::string_view mensagem;
  // A required field whose minimum is 0 may stay empty without an alert.
  if (Obrigatoriedade == 1 && vazio && minimo > 0) {
    mensagem = kNenhumValor;
  } else if (tamanho < minimo && tamanho >= 2) {
    // Reached only from two characters on: an empty text or a single character below the minimum
    // gives no alert of this kind.
    mensagem = kTamanhoMenor;
  }
  // Comes last and replaces a message set above, which keeps it to one alert per field.
  if (tamanho > maximo) mensagem = kTamanhoMaior;
  if (!mensagem.empty()) {
    if (mensagem != kNenhumValor && !vazio) {
      std::string msg(mensagem);
      msg += " [";
      msg += Valor.AsString();
      msg += "]";
      GerarAlerta(ID, TAG, Descricao, msg);
    } else {
      GerarAlerta(ID, TAG, Descricao, mensagem);
    }
  }

  // Stops after the alerts, before either output is touched.
  if (Opcoes.SomenteValidar) return;

  // An empty value is passed on too: it clears the slot and keeps its "|", so the column stays in
  // the line.
  if (LayoutArquivoTXT.Count() > 0) PreencherCampoTXT(TAG, vazio ? std::string_view() : conteudo);

  if (Obrigatoriedade == 1 && vazio) {
    Identar();
    ArquivoFormatoXML.push_back('<');
    ArquivoFormatoXML.append(TAG);
    if (!Atributo.empty()) {
      ArquivoFormatoXML.push_back(' ');
      ArquivoFormatoXML.append(Atributo);
    }
    if (Opcoes.TagVaziaNoFormatoResumido) {
      ArquivoFormatoXML.append("/>", 2);
    } else {
      ArquivoFormatoXML.append("></", 3);
      ArquivoFormatoXML.append(TAG);
      ArquivoFormatoXML.push_back('>');
    }
    FimDeLinha();
  } else if (!vazio) {
    Identar();
    const std::string_view fim = "</";
    // Nothing to escape and no attribute, as with most numbers: the whole element goes out in a
    // single append.
    if (PrepararTexto && simples && Atributo.empty()) {
      Acrescentar(ArquivoFormatoXML, '<', TAG, '>', conteudo, fim, TAG, '>');
    } else {
      if (Atributo.empty()) {
        Acrescentar(ArquivoFormatoXML, '<', TAG, '>');
      } else {
        Acrescentar(ArquivoFormatoXML, '<', TAG, ' ', Atributo, '>');
      }
      EscreverConteudo(conteudo, PrepararTexto, simples);
      Acrescentar(ArquivoFormatoXML, fim, TAG, '>');
    }
    FimDeLinha();
  }
}

void TGerador::GerarCampoCNPJCPF(std::string_view IDCNPJ, std::string_view IDCPF,
                                 std::string_view Valor, bool Obrigatoriedade,
                                 bool CompletarZeros) {
  std::string digitos = rtl::KeepDigits(rtl::TrimView(Valor));
  int tamanho = static_cast<int>(digitos.size());
  const int16_t ocorrencia = Obrigatoriedade ? 1 : 0;
  // Up to 11 digits is a CPF, more is a CNPJ; no digits at all also takes the CNPJ branch, which
  // then writes or omits an empty CNPJ.
  if (tamanho > 0 && tamanho <= 11) {
    if (CompletarZeros && tamanho != 11) {
      digitos = rtl::FillLeftToWidth(digitos, 11, '0');
      tamanho = 11;
    }
    GerarCampo(fcTexto, IDCPF, "CPF", 0, 11, ocorrencia, digitos);
    if (!ValidarCPF(digitos)) GerarAlerta(IDCPF, "CPF", "CPF", kConteudoInvalido);
  } else {
    if (CompletarZeros && (Obrigatoriedade || tamanho > 0) && tamanho != 14) {
      // Only shorter numbers are filled; a longer one stays as it is.
      if (tamanho < 14) digitos = rtl::FillLeftToWidth(digitos, 14, '0');
      // Set for a longer number too, which keeps it from the CNPJ-CPF alert below; its length is
      // reported by GerarCampo through the maximum of 14.
      tamanho = 14;
    }
    GerarCampo(fcTexto, IDCNPJ, "CNPJ", 0, 14, ocorrencia, digitos);
    if (tamanho > 0 && !ValidarCNPJ(digitos)) GerarAlerta(IDCNPJ, "CNPJ", "CNPJ", kConteudoInvalido);
  }
  // Reached by lengths left unfilled: 8 digits without CompletarZeros go out as a CPF and get this
  // alert under both ids joined by "-".
  if (tamanho != 0 && tamanho != 11 && tamanho != 14) {
    std::string id(IDCNPJ);
    id += "-";
    id.append(IDCPF);
    GerarAlerta(id, "CNPJ-CPF", "CNPJ/CPF", kConteudoInvalido);
  }
}

void TGerador::GerarCampoCNPJ(std::string_view ID, std::string_view CNPJ, int CodigoPais,
                              bool Obrigatorio) {
  if (CodigoPais != 1058) {
    // Required with a minimum of 0: the empty element is written and gives no alert, and the CNPJ
    // passed in is ignored.
    GerarCampo(fcTexto, ID, "CNPJ", 0, 0, 1, std::string());
    return;
  }
  const std::string digitos = rtl::KeepDigits(rtl::TrimView(CNPJ));
  GerarCampo(fcDigitos, ID, "CNPJ", 14, 14, Obrigatorio ? 1 : 0, digitos, "CNPJ(MF)");
  if (!ValidarCNPJ(digitos)) GerarAlerta(ID, "CNPJ", "CNPJ(MF)", kConteudoInvalido);
}

// ---------------------------------------------------------------------------
// TXT form

void TGerador::SincronizarTXT() {
  // Fills change linhasTXT_ alone, while the text keeps its slots until FinalizarTXT. When the
  // text has another size it is read again, and values filled so far are lost.
  if (linhasAtivas_ && ArquivoFormatoTXT.size() == tamanhoTXT_) return;
  // First use, or the owner changed the text: it is what is filled from now on.
  linhasTXT_.clear();
  indiceTXT_.clear();
  primeiraTXT_ = ultimaTXT_ = -1;
  rtl::TStringList linhas;
  linhas.SetText(ArquivoFormatoTXT);
  for (const std::string& l : linhas) IndexarLinhaTXT(AcrescentarLinhaTXT(l, ultimaTXT_));
  // Without a break at its end the last line is still open, and the next layout line will be
  // joined to it.
  ultimaAberta_ = !ArquivoFormatoTXT.empty() && ArquivoFormatoTXT.back() != '\r' &&
                  ArquivoFormatoTXT.back() != '\n';
  linhasAtivas_ = true;
  tamanhoTXT_ = ArquivoFormatoTXT.size();
}

int TGerador::AcrescentarLinhaTXT(std::string Texto, int Depois) {
  const int i = static_cast<int>(linhasTXT_.size());
  linhasTXT_.push_back({std::move(Texto), -1, 0});
  if (Depois < 0) {
    primeiraTXT_ = ultimaTXT_ = i;
  } else {
    linhasTXT_[static_cast<size_t>(i)].Proxima = linhasTXT_[static_cast<size_t>(Depois)].Proxima;
    linhasTXT_[static_cast<size_t>(Depois)].Proxima = i;
    if (ultimaTXT_ == Depois) ultimaTXT_ = i;
  }
  return i;
}

// Enters the line under each pair of selector and slot: "<B01>B|CUF¨|NNF¨|" is found by <B01> with
// |CUF¨ and by <B01> with |NNF¨. Selectors keep their case, slots are upper-cased, as
// PreencherCampoTXT searches them.
void TGerador::IndexarLinhaTXT(int Linha) {
  const std::string& t = linhasTXT_[static_cast<size_t>(Linha)].Texto;
  std::vector<std::string_view> seletores;
  for (size_t a = t.find('<'); a != std::string::npos; a = t.find('<', a + 1)) {
    const size_t b = t.find('>', a);
    if (b == std::string::npos) break;
    seletores.push_back(std::string_view(t).substr(a, b + 1 - a));
  }
  if (seletores.empty()) return;
  const std::string maiusculo = rtl::UpperCase(t);
  const std::string_view m = maiusculo;
  for (size_t a = m.find('|'); a != std::string::npos; a = m.find('|', a + 1)) {
    const size_t b = m.find(kMarcaCampo, a + 1);
    if (b == std::string::npos) break;
    if (m.find('|', a + 1) < b) continue;  // a slot holds no "|"
    const std::string_view campo = m.substr(a, b + kMarcaCampo.size() - a);
    for (std::string_view seletor : seletores) {
      std::string chave(seletor);
      // Parts the selector from the slot in the key; PreencherCampoTXT must build its key in the
      // same way.
      chave.push_back('\x01');
      chave.append(campo);
      indiceTXT_[chave].push_back(Linha);
    }
  }
}

// After a fill that may have changed more than one slot: a line broken by
// the value becomes lines of its own, as a re-read of the text would make
// them, and each is indexed afresh.
void TGerador::ReindexarLinhaTXT(int Linha) {
  std::string& t = linhasTXT_[static_cast<size_t>(Linha)].Texto;
  if (t.find_first_of("\r\n") != std::string::npos) {
    rtl::TStringList partes;
    partes.SetText(t + "\r\n");
    // t must not be used after this: adding lines to the vector below may move its elements.
    t = partes.Count() > 0 ? partes[0] : std::string();
    int depois = Linha;
    for (int k = 1; k < partes.Count(); ++k) {
      depois = AcrescentarLinhaTXT(partes[k], depois);
      IndexarLinhaTXT(depois);
    }
  }
  // Old entries of the line stay in the index; PreencherCampoTXT checks each line again before it
  // fills it.
  IndexarLinhaTXT(Linha);
}

void TGerador::SelecionarLinhasTXT(std::string_view ID) {
  GuardarIDNivel(IDNivel, ID);
  // An empty id, as on a closing tag, selects nothing but has already replaced IDNivel.
  if (LayoutArquivoTXT.Count() == 0 || IDNivel.empty()) return;
  SincronizarTXT();
  // The cached line numbers hold for one layout only, so a changed layout empties the cache.
  if (LayoutArquivoTXT.Items() != layoutVisto_) {
    layoutVisto_ = LayoutArquivoTXT.Items();
    layoutPorSeletor_.clear();
  }
  const std::string seletor = rtl::Concat("<", IDNivel, ">");
  auto [it, novo] = layoutPorSeletor_.try_emplace(seletor);
  // The layout is searched once per selector; a selector without lines is remembered as an empty
  // list.
  if (novo) {
    for (int k = 0; k < LayoutArquivoTXT.Count(); ++k) {
      if (rtl::UpperCase(LayoutArquivoTXT[k]).find(seletor) != std::string::npos)
        it->second.push_back(k);
    }
  }
  for (const int k : it->second) {
    const std::string& linha = LayoutArquivoTXT[k];
    ArquivoFormatoTXT += linha;
    ArquivoFormatoTXT.push_back('\r');
    // The text just gained the line right after an unfinished one, so the stored line must be
    // joined too, and indexed anew.
    if (ultimaAberta_ && ultimaTXT_ >= 0) {
      linhasTXT_[static_cast<size_t>(ultimaTXT_)].Texto += linha;
      ReindexarLinhaTXT(ultimaTXT_);
    } else {
      IndexarLinhaTXT(AcrescentarLinhaTXT(linha, ultimaTXT_));
    }
    ultimaAberta_ = false;
  }
  // Records this method's own growth, which SincronizarTXT would otherwise take for a change by
  // the owner.
  tamanhoTXT_ = ArquivoFormatoTXT.size();
}

void TGerador::PreencherCampoTXT(std::string_view TAG, std::string_view Valor) {
  if (LayoutArquivoTXT.Count() == 0) return;
  SincronizarTXT();
  const std::string seletor = rtl::Concat("<", IDNivel, ">");
  const std::string procura = rtl::Concat("|", rtl::UpperCase(TAG), kMarcaCampo);
  const std::string troca = rtl::Concat("|", rtl::UpperCase(rtl::TrimView(TAG)), kMarcaCampo);
  const std::string valor = rtl::Concat("|", Valor);
  std::string chave = seletor;
  chave.push_back('\x01');
  chave += procura;
  const auto achado = indiceTXT_.find(chave);
  if (achado == indiceTXT_.end()) return;
  // Taken out of the index first, because reindexing inside the loop may add to this very list.
  const std::vector<int> candidatas = std::move(achado->second);
  achado->second.clear();
  // A value with none of the marks leaves every other selector and slot of
  // the line as they were.
  const bool valorSimples = Valor.find_first_of("|<>\r\n") == std::string_view::npos &&
                            Valor.find(kMarcaCampo) == std::string_view::npos &&
                            troca.find_first_of("<>\r\n") == std::string::npos;
  std::vector<int> ficam;
  ++marcaTXT_;
  for (const int i : candidatas) {
    TLinhaTXT& l = linhasTXT_[static_cast<size_t>(i)];
    // A line can be listed more than once under a key; the mark, new for each call, lets it be
    // filled once per call.
    if (l.Marca == marcaTXT_) continue;
    l.Marca = marcaTXT_;
    if (l.Texto.find(seletor) == std::string::npos ||
        rtl::UpperCase(l.Texto).find(procura) == std::string::npos) {
      continue;
    }
    const size_t p = l.Texto.find(troca);
    if (p == std::string::npos) {
      // The search ignores case but the replacement does not: a slot not in upper case is left
      // alone, and its line stays a candidate.
      ficam.push_back(i);
      continue;
    }
    // The first such slot gives way to the value: with 35, "B|CUF¨|NNF¨|" becomes "B|35|NNF¨|".
    // Other candidate lines of the selector that still have the slot get the value as well.
    l.Texto.replace(p, troca.size(), valor);
    const size_t depois = p + valor.size();
    const size_t proximaBarra = l.Texto.find('|', depois);
    // Holds when the fill cannot have made a new slot or touched another selector's entries: no
    // marker before the next "|" and no second selector. Then only this key needs care, and the
    // costly reindexing is skipped.
    const bool simples =
        valorSimples &&
        std::string_view(l.Texto).substr(depois, proximaBarra - depois).find(kMarcaCampo) ==
            std::string_view::npos &&
        l.Texto.find('<', l.Texto.find('>')) == std::string::npos;
    if (!simples) {
      ReindexarLinhaTXT(i);
    } else if (rtl::UpperCase(l.Texto).find(procura) != std::string::npos) {
      ficam.push_back(i);
    }
  }
  // Looked up again, as reindexing may have added keys and lines meanwhile; those lines are kept
  // and the remaining ones added.
  std::vector<int>& lista = indiceTXT_[chave];
  lista.insert(lista.end(), ficam.begin(), ficam.end());
}

void TGerador::FinalizarTXT(std::string_view ID) {
  if (LayoutArquivoTXT.Count() == 0) return;
  std::unordered_set<std::string> naoPreenchidas;
  std::vector<std::string> campos;
  for (const std::string& l : LayoutArquivoTXT) {
    // A line of the form that still equals a layout line with slots was never filled, and is
    // dropped below. Layout lines without slots are not collected, so they stay.
    if (l.find(kMarcaCampo) != std::string::npos) naoPreenchidas.insert(l);
    std::string_view resto = l;
    for (;;) {
      const size_t barra = resto.find('|');
      const size_t marca = resto.find(kMarcaCampo);
      if (barra == std::string_view::npos || marca == std::string_view::npos) break;
      // Cut to the "|" before the marker is searched again, since a marker may also stand in front
      // of it.
      resto.remove_prefix(barra);
      const size_t fim = resto.find(kMarcaCampo);
      if (fim == std::string_view::npos) break;
      campos.emplace_back(resto.substr(0, fim + kMarcaCampo.size()));
      resto.remove_prefix(fim + kMarcaCampo.size());
    }
  }

  SincronizarTXT();
  rtl::TStringList saida;
  // Follows Proxima and not the vector, where lines split off from a value stand at the end.
  for (int i = primeiraTXT_; i >= 0; i = linhasTXT_[static_cast<size_t>(i)].Proxima) {
    const std::string& original = linhasTXT_[static_cast<size_t>(i)].Texto;
    if (naoPreenchidas.count(original) != 0) continue;
    std::string linha = original;
    const size_t id = linha.find("^ID^");
    if (id != std::string::npos && id >= 1) linha.replace(id, 4, ID);
    if (linha.find(kMarcaCampo) != std::string::npos) {
      // Slots without a value leave their "|", so later columns keep their place: "B|35|NNF¨|"
      // becomes "B|35||".
      for (const std::string& campo : campos) SubstituirPrimeiro(linha, campo, "|");
    }
    const size_t maior = linha.find('>');
    if (maior != std::string::npos) {
      // The selector has done its work and is cut off up to the first ">".
      linha = rtl::Trim(std::string_view(linha).substr(maior + 1));
      const std::string codigo = rtl::Copy(linha, 1, rtl::Pos("|", linha) - 1);
      // A code of three or more characters that does not end in a digit gets its last letter in
      // lower case: "C02A" becomes "C02a", while "B" and "C02" stay.
      if (codigo.size() > 2 && rtl::UpperCase(codigo) != "NOTA FISCAL" &&
          !(codigo.back() >= '0' && codigo.back() <= '9')) {
        std::string novo = codigo;
        novo.back() = rtl::LowerCase(std::string_view(&codigo.back(), 1))[0];
        linha = rtl::StringReplace(linha, codigo, novo, rtl::rfIgnoreCase);
      }
    }
    saida.Add(std::move(linha));
  }
  // The finished text replaces the one with slots, and the lines and index are dropped, so a later
  // group or field starts again from this text.
  ArquivoFormatoTXT = saida.Text();
  linhasAtivas_ = false;
  linhasTXT_.clear();
  indiceTXT_.clear();
}

}  // namespace foundation
