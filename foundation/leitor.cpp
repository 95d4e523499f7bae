/*
 * Reads XML by searching for tag text, without building a tree. Extracting a group cuts it out of
 * the level above and leaves it in its own level and in Grupo, where field and attribute reads
 * then look, so outer groups are extracted before inner ones and both before their fields. Text
 * with comments, CDATA or declarations is first rewritten by Legivel into plain elements. The
 * search functions of leitor_nucleo work on views and take a TBusca: an index in it may answer the
 * lookups, and without one, as TLeitor calls them, the text is searched.
 */
#include "foundation/leitor.h"

#include "foundation/leitor_nucleo.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/format.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace foundation {

namespace {

constexpr int kNiveis = 11;

// 1-based position of sub in s (0 when absent), as the runtime's Pos. The C
// library's substring search: tags all begin with "<", the commonest
// character of a document, which a search by first character stops at.
size_t Posicao(std::string_view sub, std::string_view s) {
  if (sub.empty() || sub.size() > s.size()) return 0;
  const void* p = memmem(s.data(), s.size(), sub.data(), sub.size());
  return p == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(p) - s.data()) + 1;
}

// Text from 1-based position `indice` on, clamped.
std::string_view DesdePosicao(std::string_view s, size_t indice) {
  if (indice < 1) indice = 1;
  if (indice > s.size()) return {};
  return s.substr(indice - 1);
}

std::string_view Primeiros(std::string_view s, size_t n) { return s.substr(0, n); }

// The value of c as a digit of the base (10 or 16), or -1.
int Digito(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A character reference at s[i], "&#x" hexadecimal or "&#" decimal digits
// and ";": the code point and the length of the reference; false when it is
// malformed or names a character that XML forbids.
bool Referencia(std::string_view s, size_t i, char32_t& cp, size_t& tamanho) {
  const int base = s.substr(i).starts_with("&#x") ? 16 : 10;
  size_t k = i + (base == 16 ? 3 : 2);
  uint32_t v = 0;
  size_t digitos = 0;
  for (int d; k < s.size() && (d = Digito(s[k], base)) >= 0; ++k) {
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    // Seven digits are enough for the highest code point XML allows (10FFFF, or 1114111 in
    // decimal) and keep v within 32 bits. Leading zeros count towards the seven.
    if (++digitos > 7) return false;
  }
  if (digitos == 0 || k >= s.size() || s[k] != ';') return false;
  cp = static_cast<char32_t>(v);
  if (!rtl::IsXmlChar(cp)) return false;
  tamanho = k + 1 - i;
  return true;
}

bool Comeca(std::string_view s, size_t i, std::string_view marca) {
  return s.substr(i).starts_with(marca);
}

// End (one past) of the declaration starting at s[i] ("<!DOCTYPE ..."): the
// ">" outside quotes and outside its internal subset in brackets.
size_t FimDeclaracao(std::string_view s, size_t i) {
  // Depth of open brackets. An internal subset holds declarations with their own ">" signs, which
  // must not end the outer declaration.
  int colchetes = 0;
  char aspa = 0;
  for (size_t k = i + 2; k < s.size(); ++k) {
    const char c = s[k];
    if (aspa) {
      if (c == aspa) aspa = 0;
    } else if (c == '"' || c == '\'') {
      aspa = c;
    } else if (c == '[') {
      ++colchetes;
    } else if (c == ']') {
      --colchetes;
    } else if (c == '>' && colchetes <= 0) {
      return k + 1;
    }
  }
  // An unterminated declaration takes the rest of the text.
  return s.size();
}

// One past the end of `marca` searched from `desde`, or the end of the text.
size_t AteMarca(std::string_view s, size_t desde, std::string_view marca) {
  const size_t p = s.find(marca, desde);
  return p == std::string_view::npos ? s.size() : p + marca.size();
}

int ParteInteira(std::string_view conteudo, int indice, int tamanho) {
  return rtl::StrToInt(rtl::Copy(conteudo, indice, tamanho));
}

rtl::TDateTime Data(std::string_view c, int iAno, int iMes, int iDia) {
  return rtl::EncodeDate(ParteInteira(c, iAno, 4), ParteInteira(c, iMes, 2),
                         ParteInteira(c, iDia, 2));
}

rtl::TDateTime Hora(std::string_view c, int iHora, int iMinuto, int iSegundo) {
  return rtl::EncodeTime(ParteInteira(c, iHora, 2), ParteInteira(c, iMinuto, 2),
                         ParteInteira(c, iSegundo, 2), 0);
}

}  // namespace


namespace leitor_nucleo {

TMarca::TMarca(bool Fechamento, std::string_view Nome, char Terminador)
    : nome(Nome), fechamento(Fechamento), terminador(Terminador) {}

std::string TMarca::Texto() const {
  return rtl::Concat(fechamento ? "</" : "<", nome, std::string_view(&terminador, 1));
}

size_t TBusca::Posicao(const TMarca& m, std::string_view s) const {
  size_t p = TIndiceTags::npos;
  // With an index, s must be a view into the text that the index covers: the pointer difference is
  // the offset of s there, and hits are turned back into positions in s. With base 100, a hit at
  // 120 gives 21.
  const size_t base = indice_ ? static_cast<size_t>(s.data() - indice_->Texto().data()) : 0;
  // A false result from Buscar means that the index gives no answer and the text is searched
  // instead; true with npos means that the tag is absent.
  if (indice_ == nullptr || !indice_->Buscar(m.nome, m.fechamento, m.terminador, base, base + s.size(), true, p))
    return foundation::Posicao(m.Texto(), s);
  return p == TIndiceTags::npos ? 0 : p - base + 1;
}

// Counts from 0 and gives npos when the tag is absent, unlike Posicao, which counts from 1 and
// gives 0. Callers must not mix the two.
size_t TBusca::PosicaoSemCaixa(const TMarca& m, std::string_view s) const {
  size_t p = TIndiceTags::npos;
  const size_t base = indice_ ? static_cast<size_t>(s.data() - indice_->Texto().data()) : 0;
  if (indice_ == nullptr || !indice_->Buscar(m.nome, m.fechamento, m.terminador, base, base + s.size(), false, p))
    return rtl::FindText(s, m.Texto());
  return p == TIndiceTags::npos ? std::string_view::npos : p - base;
}

// True means that the index answered, not that the field exists: either output may still be npos.
// Positions found are offsets within s.
bool TBusca::PosicoesDoCampo(std::string_view Tag, std::string_view s, size_t& Abertura, size_t& Fechamento) const {
  if (indice_ == nullptr) return false;
  const size_t base = static_cast<size_t>(s.data() - indice_->Texto().data());
  if (!indice_->BuscarCampo(Tag, base, base + s.size(), Abertura, Fechamento)) return false;
  if (Abertura != TIndiceTags::npos) Abertura -= base;
  if (Fechamento != TIndiceTags::npos) Fechamento -= base;
  return true;
}

void ConferirNivel(int Nivel) {
  // Level 0 is refused too, since a group needs a level above it to be cut from. The number
  // reported is the list index that falls outside: -1 for level 0, 11 for level 11.
  if (Nivel < 1 || Nivel >= kNiveis)
    throw rtl::EListError(rtl::Format("Índice de lista fora dos limites (%d)", {Nivel < 1 ? Nivel - 1 : Nivel}));
}

// The result is a view into Texto that includes the start and end tags, so it lasts only as long
// as that text.
std::optional<std::string_view> ExtrairGrupo(const TBusca& Busca, std::string_view Texto,
                                             std::string_view TagAbertura,
                                             std::string_view TagFechamento, int Item) {
  const std::string_view abertura = rtl::TrimView(TagAbertura);
  std::string_view fechamento = rtl::TrimView(TagFechamento);
  if (fechamento.empty()) fechamento = abertura;
  const size_t L = fechamento.size();

  const TMarca fim(true, fechamento, '>');
  const TMarca fimPrefixo(fim, true, ':');

  std::string_view s = Texto;
  for (int i = 1; i < Item; ++i) {
    const size_t p = Busca.Posicao(fim, s);
    // The closing tag has L + 3 characters: with L = 3 and p = 10 it fills positions 10 to 15, and
    // the search goes on at 16.
    s = DesdePosicao(s, p + L + 3);
  }

  size_t e = Busca.Posicao(fim, s);
  if (e == 0) e = Busca.Posicao(fimPrefixo, s);
  // Cutting at the closing tag first keeps the search for the opening tag from reaching into a
  // later group.
  s = Primeiros(s, e + L + 3);

  const TMarca inicio(false, abertura, '>');
  size_t b = Busca.Posicao(inicio, s);
  // The plain opening tag is preferred; failing that, one followed by a blank, as when it has
  // attributes, and last one followed by a colon.
  if (b == 0) b = Busca.Posicao(TMarca(inicio, false, ' '), s);
  if (b == 0) b = Busca.Posicao(TMarca(inicio, false, ':'), s);
  if (b == 0) return std::nullopt;

  s = DesdePosicao(s, b);
  // Cutting at b moved the text, so the earlier value of e no longer fits and the closing tag is
  // looked up again.
  e = Busca.Posicao(fim, s);
  if (e == 0) e = Busca.Posicao(fimPrefixo, s);
  return rtl::TrimRightView(Primeiros(s, e + L + 2));
}

std::string_view ConteudoCampo(const TBusca& Busca, std::string_view Grupo, std::string_view Tag,
                               std::string_view TagExcluida) {
  // The mark has its bracket right after the name, so the text search does not match an opening
  // tag that has attributes.
  const TMarca abertura(false, Tag, '>');
  size_t p = std::string_view::npos, fim = std::string_view::npos;
  const bool fimConhecido = Busca.PosicoesDoCampo(Tag, Grupo, p, fim);
  if (!fimConhecido) p = Busca.PosicaoSemCaixa(abertura, Grupo);
  // q is the limit that the field may not pass. It starts equal to p, so without an excluded tag,
  // or with one that is absent, the test below lets the field through.
  size_t q = p;
  if (!TagExcluida.empty()) {
    const size_t x = Busca.PosicaoSemCaixa(TMarca(false, TagExcluida, '>'), Grupo);
    if (x != std::string_view::npos) q = x;
  }
  // With the field at 50 and the excluded tag at 30 the result is empty; with the two the other
  // way round the field is read.
  if (p == std::string_view::npos || p > q) return {};
  const size_t inicio = p + Tag.size() + 2;
  if (!fimConhecido) fim = Busca.PosicaoSemCaixa(TMarca(abertura, true, '>'), Grupo);
  // A closing tag that stands before the content would make the length below wrap round, so it
  // gives an empty result.
  if (fim == std::string_view::npos || fim < inicio) return {};
  return Aparar(Grupo.substr(inicio, fim - inicio));
}

TValorCampo Converter(TFormatoCampo Tipo, std::string_view Tag, std::string_view Conteudo) {
  std::string conteudo(Conteudo);
  if (conteudo.find('&') != std::string::npos) conteudo = TLeitor::DecodificarTextoXML(conteudo);
  const bool vazio = conteudo.empty();
  switch (Tipo) {
    case fcTexto:
    case fcDigitos: return conteudo;
    case fcInteiro: {
      int64_t n = 0;
      // Only the digits take part; when there are none, or the number does not fit in 64 bits, the
      // value is 0.
      if (!rtl::TryStrToInt64(rtl::KeepDigits(conteudo), n)) n = 0;
      return n;
    }
    case fcDecimal2:
    case fcDecimal3:
    case fcDecimal4:
    case fcDecimal10:
    case fcDecimal6: {
      if (vazio) return 0;
      double v = 0;
      // The point is tried first and the comma second, so 1.5 and 1,5 give the same value.
      if (!rtl::TryStrToFloat(conteudo, v, '.') && !rtl::TryStrToFloat(conteudo, v, ',')) v = 0;
      return v;
    }
    case fcData:
      if (vazio) return 0;
      // Year, month and day are read at 1, 6 and 9, as in YYYY-MM-DD; the separators themselves
      // are not checked.
      return Data(conteudo, 1, 6, 9);
    case fcDataHora:
      if (vazio) return 0;
      // The time starts at 12, after one separator of any kind, and whatever follows the seconds
      // is ignored. A date-time counts days with the time as a fraction of one, so adding joins
      // the two.
      return Data(conteudo, 1, 6, 9) + Hora(conteudo, 12, 15, 18);
    case fcHora:
      if (vazio) return 0;
      return Hora(conteudo, 1, 4, 7);
    case fcDataCompacta:
      if (vazio) return 0;
      return Data(conteudo, 1, 5, 7);
    case fcHoraCompacta:
      if (vazio) return 0;
      return Hora(conteudo, 1, 3, 5);
    case fcDataBR:
      if (vazio) return 0;
      return Data(conteudo, 7, 4, 1);
    case fcDataHoraCompacta:
      if (vazio) return 0;
      return Data(conteudo, 1, 5, 7) + Hora(conteudo, 9, 11, 13);
    case fcLogico:
    case fcTextoBruto:
    case fcNumeroZeros:
    default:
      // These kinds are refused even when the field is empty or absent.
      throw rtl::Exception(rtl::Concat("Tag <", rtl::UpperCase(Tag), "> com conteúdo inválido. ") + conteudo);
  }
}

TValorCampo Atributo(std::string_view g, std::string_view Atributo, std::string_view Tag) {
  const std::string_view atributo = rtl::TrimView(Atributo);
  const std::string_view tag = rtl::TrimView(Tag);
  if (atributo.empty()) return std::string();

  const size_t t = tag.empty() ? std::string_view::npos : g.find(tag);
  size_t a = g.find(atributo);
  // When the first hit lies before the tag, the search is repeated from the tag on. A tag that is
  // not found sets no limit.
  if (t != std::string_view::npos && (a == std::string_view::npos || a < t)) a = g.find(atributo, t);
  if (a == std::string_view::npos) return std::string();

  std::string_view s = rtl::TrimView(g.substr(a + atributo.size()));
  const size_t apostrofo = s.find('\'');
  const size_t aspas = s.find('"');
  // The quote that comes first delimits the value, so the other kind may occur inside it.
  const char aspa =
      apostrofo != std::string_view::npos && (aspas == std::string_view::npos || apostrofo < aspas)
          ? '\''
          : '"';
  const size_t primeira = s.find(aspa);
  if (primeira == std::string_view::npos) return std::string();
  s = rtl::TrimView(s.substr(primeira + 1));
  const size_t segunda = s.find(aspa);
  if (segunda == std::string_view::npos || segunda == 0) return std::string();
  return TLeitor::DecodificarTextoXML(s.substr(0, segunda));
}

}  // namespace leitor_nucleo

TLeitor::TLeitor() {
  // Creates every level at the start, so that a group can be stored by index whatever was
  // extracted before.
  for (int i = 0; i < kNiveis; ++i) Niveis.Add(std::string());
}

bool TLeitor::LerArquivo(const std::string& Caminho) {
  std::string bytes = rtl::ReadFileBytes(Caminho);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  // A file without UTF-8 is taken as code page 1252, as the host writes it.
  if (!rtl::IsValidUtf8(bytes)) bytes = rtl::Win1252ToUtf8(bytes);
  rtl::TStringList linhas;
  linhas.SetText(bytes);
  Arquivo = linhas.Text();
  return true;
}

std::string TLeitor::ExtrairGrupo(int Nivel, std::string_view TagAbertura,
                                  std::string_view TagFechamento, int Item) {
  leitor_nucleo::ConferirNivel(Nivel);
  // Copied at every call, so that a newly assigned Arquivo is seen without any further step.
  Niveis[0] = Arquivo;
  const std::string_view s = Legivel(Niveis[Nivel - 1]);
  // Cleared before the search, so that after a group is not found the field reads give empty
  // values and not those of the former group.
  Grupo.clear();
  const std::optional<std::string_view> g =
      leitor_nucleo::ExtrairGrupo({}, s, TagAbertura, TagFechamento, Item);
  if (!g) return {};
  std::string resultado(*g);
  Niveis[Nivel] = resultado;
  Grupo = resultado;
  return resultado;
}

TValorCampo TLeitor::LerCampo(TFormatoCampo Tipo, std::string_view TAG,
                              std::string_view TagExcluida) {
  const std::string_view tag = rtl::TrimView(TAG);
  const std::string_view conteudo =
      leitor_nucleo::ConteudoCampo({}, Legivel(Grupo), tag, rtl::TrimView(TagExcluida));
  return leitor_nucleo::Converter(Tipo, tag, conteudo);
}

std::string TLeitor::LerCampoCNPJCPF(std::string_view TagExcluida) {
  return leitor_nucleo::CampoCNPJCPF(*this, TagExcluida);
}

TValorCampo TLeitor::LerAtributo(std::string_view Atributo, std::string_view Tag) {
  return leitor_nucleo::Atributo(Legivel(Grupo), Atributo, Tag);
}

std::string TLeitor::DecodificarTextoXML(std::string_view Texto) {
  if (Texto.find('&') == std::string_view::npos) return std::string(rtl::TrimView(Texto));
  // Decoded characters go to out and are not scanned again, so &amp;lt; gives &lt; and stops
  // there.
  std::string out;
  out.reserve(Texto.size());
  size_t i = 0;
  while (i < Texto.size()) {
    const char c = Texto[i];
    if (c != '&') {
      out.push_back(c);
      ++i;
      continue;
    }
    const std::string_view resto = Texto.substr(i);
    if (resto.starts_with("&amp;")) {
      out.push_back('&');
      i += 5;
    } else if (resto.starts_with("&lt;")) {
      out.push_back('<');
      i += 4;
    } else if (resto.starts_with("&gt;")) {
      out.push_back('>');
      i += 4;
    } else if (resto.starts_with("&quot;")) {
      out.push_back('"');
      i += 6;
    } else if (resto.starts_with("&apos;")) {
      out.push_back('\'');
      i += 6;
    } else {
      char32_t cp = 0;
      size_t tamanho = 0;
      if (resto.starts_with("&#") && Referencia(Texto, i, cp, tamanho)) {
        rtl::AppendUtf8(out, cp);
        i += tamanho;
      } else {
        // Anything else, a malformed reference included, stays as it stands.
        out.push_back('&');
        ++i;
      }
    }
  }
  return std::string(rtl::TrimView(out));
}

bool TLeitor::TemMarcacaoEspecial(std::string_view Texto) {
  // "!" and "?" are rare in a document, "<" is everywhere: look for the rare
  // one and then at the character before it.
  for (const char marca : {'!', '?'}) {
    const char* p = Texto.data();
    const char* const fim = Texto.data() + Texto.size();
    while (p < fim && (p = static_cast<const char*>(memchr(p, marca, static_cast<size_t>(fim - p))))) {
      if (p > Texto.data() && p[-1] == '<') return true;
      ++p;
    }
  }
  return false;
}

std::string TLeitor::SomenteElementos(std::string_view Xml) {
  std::string out;
  out.reserve(Xml.size());
  // Start of the input not yet copied. Elements and ordinary text are copied in whole runs, once
  // special markup or the end is reached.
  size_t copiado = 0;
  size_t p = Xml.find('<');
  while (p != std::string_view::npos && p + 1 < Xml.size()) {
    const char c = Xml[p + 1];
    if (c != '!' && c != '?') {
      p = Xml.find('<', p + 1);
      continue;
    }
    out.append(Xml.substr(copiado, p - copiado));
    size_t fim;
    // Comments and CDATA are recognised before other declarations, because their content may hold
    // quotes, brackets or ">" signs that FimDeclaracao would count as its own.
    if (Comeca(Xml, p, "<!--")) {
      fim = AteMarca(Xml, p + 4, "-->");
    } else if (Comeca(Xml, p, "<![CDATA[")) {
      // The 9 is the length of the opening mark. The minimum turns npos into the end of the text,
      // so an unterminated section runs to the end.
      const size_t termino = std::min(Xml.find("]]>", p + 9), Xml.size());
      fim = termino == Xml.size() ? termino : termino + 3;
      // Once escaped, the content cannot be taken for tags by the searches, and
      // DecodificarTextoXML restores it when the field is read.
      for (const char k : Xml.substr(p + 9, termino - (p + 9))) {
        switch (k) {
          case '&': out += "&amp;"; break;
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          default: out.push_back(k);
        }
      }
    } else if (c == '?') {
      fim = AteMarca(Xml, p + 2, "?>");
    } else {
      fim = FimDeclaracao(Xml, p);
    }
    copiado = fim;
    // Resumes after the removed part, so tags inside a comment are not examined.
    p = Xml.find('<', fim);
  }
  if (copiado < Xml.size()) out.append(Xml.substr(copiado));
  return out;
}

// The view points into Texto or into legivel_, so it holds only until that text changes; a later
// call with different special markup rewrites legivel_.
std::string_view TLeitor::Legivel(const std::string& Texto) {
  if (!TemMarcacaoEspecial(Texto)) return Texto;
  // Keeps one result and compares its source text in full, so extracting several groups from the
  // same level costs a single rewrite.
  if (Texto != fonteLegivel_ || legivel_.empty()) {
    fonteLegivel_ = Texto;
    legivel_ = SomenteElementos(Texto);
  }
  return legivel_;
}

}  // namespace foundation
