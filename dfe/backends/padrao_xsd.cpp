// XSD regular expressions on an automaton of our own: parsed, turned into a
// Thompson automaton over code-point ranges and then into a table-driven
// deterministic one. Only the plain subset is taken (characters, classes
// with ranges and negation, \d as 0-9 outside a negated class, '.', groups,
// alternatives, the quantifiers); anything else, or an automaton too large,
// runs on libxml2's regex engine, the one its schema validator uses.
#include <libxml/xmlregexp.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "dfe/backends/validador_schema.h"

namespace dfe::xmllib {

namespace {

using TFaixas = std::vector<std::pair<uint32_t, uint32_t>>;  // sorted, disjoint, inclusive
constexpr uint32_t kMaxCodigo = 0x10FFFF;
// Counted repetitions copy their body, so nested counts multiply: (a{100}){100} needs 10000
// copies. Beyond this limit Novo gives up and libxml2 takes the expression.
constexpr size_t kMaxEstadosNfa = 20000;
// Turning sets of states into single states can grow exponentially; this bounds the time and the
// table size.
constexpr size_t kMaxEstadosDfa = 4000;

// Thrown to abandon our own automaton. CompilarProprio catches it and returns false, so it does
// not reach the caller of TPadraoXsd.
struct TNaoSuportado {};

}  // namespace

// Decodes the UTF-8 character at i, which must be inside s. Only success moves i past it; on
// failure cp may hold a partial value. Bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9.
bool ProximoCodigo(std::string_view s, size_t& i, uint32_t& cp) {
  const auto c0 = static_cast<unsigned char>(s[i]);
  if (c0 < 0x80) {
    cp = c0;
    ++i;
    return true;
  }
  int n = 0;
  uint32_t minimo = 0;
  if ((c0 & 0xE0) == 0xC0) { n = 1; cp = c0 & 0x1F; minimo = 0x80; }
  else if ((c0 & 0xF0) == 0xE0) { n = 2; cp = c0 & 0x0F; minimo = 0x800; }
  else if ((c0 & 0xF8) == 0xF0) { n = 3; cp = c0 & 0x07; minimo = 0x10000; }
  else return false;
  // The last continuation byte sits at i + n, so that index must exist; a cut-off character is
  // refused.
  if (i + static_cast<size_t>(n) >= s.size()) return false;
  for (int k = 1; k <= n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Refuses values written with more bytes than they need (C0 80 decodes to 0, below 0x80), values
  // above Unicode and surrogates.
  if (cp < minimo || cp > kMaxCodigo || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += static_cast<size_t>(n) + 1;
  return true;
}

namespace {

// Sorts by start and merges ranges that overlap or touch: a-c and d-f become a-f. The + 1 cannot
// wrap, as code points end at 0x10FFFF.
TFaixas Normalizar(TFaixas f) {
  std::sort(f.begin(), f.end());
  TFaixas r;
  for (const auto& x : f) {
    if (!r.empty() && x.first <= r.back().second + 1)
      r.back().second = std::max(r.back().second, x.second);
    else
      r.push_back(x);
  }
  return r;
}

// Needs sorted, disjoint ranges. inicio is the first code point not yet covered: from 10-10 and
// 13-13 come 0-9, 11-12 and 14-0x10FFFF. A range reaching the maximum leaves nothing to append.
TFaixas Complemento(const TFaixas& f) {
  TFaixas r;
  uint32_t inicio = 0;
  for (const auto& x : f) {
    if (x.first > inicio) r.emplace_back(inicio, x.first - 1);
    inicio = x.second + 1;
  }
  if (inicio <= kMaxCodigo) r.emplace_back(inicio, kMaxCodigo);
  return r;
}

// ---- syntax tree ----
struct TNo {
  // classe is used by Classe alone, min and max by Repeticao alone. A Repeticao has exactly one
  // child.
  enum Tipo { Classe, Sequencia, Alternativa, Repeticao } tipo = Sequencia;
  TFaixas classe;
  std::vector<TNo> filhos;
  int min = 1, max = 1;  // max -1: unbounded
};

// Recursive descent: Alternativas splits at '|', Ramo chains pieces, Peca adds a quantifier and
// Atomo reads a character, class or group, the last leading back to Alternativas. Whatever it does
// not take is thrown as TNaoSuportado. It keeps a reference, so the expression must outlive the
// reader.
class TLeitorExpressao {
public:
  explicit TLeitorExpressao(const std::string& e) : e_(e) {}

  TNo Ler() {
    TNo r = Alternativas();
    // Ramo stops at ')' even outside a group, so a stray one is left over and rejected here.
    if (i_ != e_.size()) throw TNaoSuportado{};
    return r;
  }

private:
  uint32_t Codigo() {
    if (i_ >= e_.size()) throw TNaoSuportado{};
    uint32_t cp = 0;
    if (!ProximoCodigo(e_, i_, cp)) throw TNaoSuportado{};
    return cp;
  }
  bool Fim() const { return i_ >= e_.size(); }
  char Atual() const { return e_[i_]; }

  TNo Alternativas() {
    TNo alt;
    alt.tipo = TNo::Alternativa;
    alt.filhos.push_back(Ramo());
    while (!Fim() && Atual() == '|') {
      ++i_;
      alt.filhos.push_back(Ramo());
    }
    return alt;
  }

  // An empty branch, as after the bar in "a|", becomes a sequence without children, which matches
  // the empty text.
  TNo Ramo() {
    TNo seq;
    seq.tipo = TNo::Sequencia;
    while (!Fim() && Atual() != '|' && Atual() != ')') seq.filhos.push_back(Peca());
    return seq;
  }

  int Numero() {
    int n = 0;
    bool algum = false;
    while (!Fim() && Atual() >= '0' && Atual() <= '9') {
      n = n * 10 + (Atual() - '0');
      // Checked at each digit, so n cannot overflow however long the number is.
      if (n > 1000) throw TNaoSuportado{};
      ++i_;
      algum = true;
    }
    if (!algum) throw TNaoSuportado{};
    return n;
  }

  // {3} gives 3 and 3, {2,5} gives 2 and 5, {2,} gives 2 and -1. Without a quantifier the atom is
  // returned unwrapped.
  TNo Peca() {
    TNo atomo = Atomo();
    if (Fim()) return atomo;
    int min = 1, max = 1;
    switch (Atual()) {
      case '?': min = 0; max = 1; ++i_; break;
      case '*': min = 0; max = -1; ++i_; break;
      case '+': min = 1; max = -1; ++i_; break;
      case '{': {
        ++i_;
        min = Numero();
        max = min;
        if (!Fim() && Atual() == ',') {
          ++i_;
          max = (!Fim() && Atual() == '}') ? -1 : Numero();
        }
        if (Fim() || Atual() != '}') throw TNaoSuportado{};
        ++i_;
        if (max != -1 && max < min) throw TNaoSuportado{};
        break;
      }
      default: return atomo;
    }
    // A second quantifier directly after the first, as in "a+?", is not taken.
    if (!Fim() && (Atual() == '?' || Atual() == '*' || Atual() == '+' || Atual() == '{'))
      throw TNaoSuportado{};
    TNo rep;
    rep.tipo = TNo::Repeticao;
    rep.min = min;
    rep.max = max;
    rep.filhos.push_back(std::move(atomo));
    return rep;
  }

  // A single-character escape, or \d; negado: inside a negated class.
  TFaixas Escape(bool negado) {
    ++i_;  // the backslash
    if (Fim()) throw TNaoSuportado{};
    const char c = Atual();
    ++i_;
    switch (c) {
      case 'n': return {{'\n', '\n'}};
      case 'r': return {{'\r', '\r'}};
      case 't': return {{'\t', '\t'}};
      case 'd':
        // libxml2's \d is every decimal digit of Unicode: 0-9 is a subset of
        // it, which only holds outside a negation.
        if (negado) throw TNaoSuportado{};
        return {{'0', '9'}};
      case '\\': case '|': case '.': case '-': case '^': case '?': case '*': case '+':
      case '{': case '}': case '(': case ')': case '[': case ']':
        return {{static_cast<unsigned char>(c), static_cast<unsigned char>(c)}};
      default: throw TNaoSuportado{};
    }
  }

  TNo Atomo() {
    TNo no;
    no.tipo = TNo::Classe;
    const char c = Atual();
    switch (c) {
      case '(': {
        ++i_;
        // Extended groups such as "(?:" are not part of the subset.
        if (!Fim() && Atual() == '?') throw TNaoSuportado{};
        TNo dentro = Alternativas();
        if (Fim() || Atual() != ')') throw TNaoSuportado{};
        ++i_;
        return dentro;
      }
      case '[': no.classe = ClasseEntreColchetes(); return no;
      // The dot stands for any character except line feed and carriage return.
      case '.': ++i_; no.classe = Complemento({{'\n', '\n'}, {'\r', '\r'}}); return no;
      case '\\': no.classe = Escape(false); return no;
      case '?': case '*': case '+': case '{': case '}': case ')': case ']': case '^': case '$':
        throw TNaoSuportado{};
      default: {
        // Reads a whole code point, so an accented letter counts as one character rather than
        // several bytes.
        const uint32_t cp = Codigo();
        no.classe = {{cp, cp}};
        return no;
      }
    }
  }

  TFaixas ClasseEntreColchetes() {
    ++i_;  // '['
    bool negado = false;
    if (!Fim() && Atual() == '^') {
      negado = true;
      ++i_;
    }
    TFaixas f;
    // Marks the position where a ']' would mean an empty class: "[]" is rejected rather than
    // closed.
    bool primeiro = true;
    while (true) {
      if (Fim()) throw TNaoSuportado{};
      const char c = Atual();
      if (c == ']' && !primeiro) {
        ++i_;
        break;
      }
      // A bare '-' here includes the start of a subtraction, as in [a-z-[aeiou]], which is left to
      // libxml2.
      if (c == '[' || c == ']' || c == '-') throw TNaoSuportado{};
      primeiro = false;
      if (c == '\\') {
        const size_t antes = i_;
        TFaixas esc = Escape(negado);
        // Only an escape for a single character can open a range; \d already stands for ten. antes
        // + 1 is the character after the backslash.
        const bool unico = esc.size() == 1 && esc[0].first == esc[0].second && e_[antes + 1] != 'd';
        if (unico && !Fim() && Atual() == '-' && i_ + 1 < e_.size() && e_[i_ + 1] != ']') {
          ++i_;
          const uint32_t fim = FimDeFaixa();
          if (fim < esc[0].first) throw TNaoSuportado{};
          f.emplace_back(esc[0].first, fim);
        } else {
          f.insert(f.end(), esc.begin(), esc.end());
        }
        continue;
      }
      const uint32_t cp = Codigo();
      if (!Fim() && Atual() == '-') {
        if (i_ + 1 >= e_.size() || e_[i_ + 1] == ']' || e_[i_ + 1] == '[') throw TNaoSuportado{};
        ++i_;
        const uint32_t fim = FimDeFaixa();
        if (fim < cp) throw TNaoSuportado{};
        f.emplace_back(cp, fim);
      } else {
        f.emplace_back(cp, cp);
      }
    }
    // Negation comes last, on the merged ranges, because Complemento relies on their order.
    f = Normalizar(std::move(f));
    return negado ? Complemento(f) : f;
  }

  uint32_t FimDeFaixa() {
    if (Fim()) throw TNaoSuportado{};
    const char c = Atual();
    if (c == '[' || c == ']' || c == '-') throw TNaoSuportado{};
    if (c == '\\') {
      // Passing true makes \d throw, since it cannot end a range. The other escapes do not depend
      // on the flag.
      TFaixas esc = Escape(true);
      if (esc.size() != 1 || esc[0].first != esc[0].second) throw TNaoSuportado{};
      return esc[0].first;
    }
    return Codigo();
  }

  const std::string& e_;
  size_t i_ = 0;
};

// ---- Thompson automaton ----
struct TEstadoNfa {
  std::vector<int> vazias;  // epsilon moves
  // A state with a class moves to destino on reading one code point of that class.
  int classe = -1;          // index into the class list; -1: none
  int destino = -1;
};

// States refer to one another by index, since the vector may move its storage while nested nodes
// are being built.
class TConstrutorNfa {
public:
  std::vector<TEstadoNfa> estados;
  std::vector<TFaixas> classes;

  int Novo() {
    if (estados.size() >= kMaxEstadosNfa) throw TNaoSuportado{};
    estados.emplace_back();
    return static_cast<int>(estados.size()) - 1;
  }

  // Builds the node between a new start and end state; returns {start, end}.
  std::pair<int, int> Construir(const TNo& no) {
    switch (no.tipo) {
      case TNo::Classe: {
        const int a = Novo(), b = Novo();
        classes.push_back(no.classe);
        estados[static_cast<size_t>(a)].classe = static_cast<int>(classes.size()) - 1;
        estados[static_cast<size_t>(a)].destino = b;
        return {a, b};
      }
      case TNo::Sequencia: {
        // Without children, start and end are the same state, so the sequence consumes nothing.
        const int a = Novo();
        int atual = a;
        for (const TNo& f : no.filhos) {
          auto [s, e] = Construir(f);
          estados[static_cast<size_t>(atual)].vazias.push_back(s);
          atual = e;
        }
        return {a, atual};
      }
      case TNo::Alternativa: {
        const int a = Novo(), b = Novo();
        for (const TNo& f : no.filhos) {
          auto [s, e] = Construir(f);
          estados[static_cast<size_t>(a)].vazias.push_back(s);
          estados[static_cast<size_t>(e)].vazias.push_back(b);
        }
        return {a, b};
      }
      case TNo::Repeticao: {
        const TNo& corpo = no.filhos[0];
        const int a = Novo();
        int atual = a;
        // The body is built anew for each mandatory pass. a{2,4} becomes two mandatory copies and
        // two optional ones; a{2,} becomes two copies and a third that loops.
        for (int k = 0; k < no.min; ++k) {
          auto [s, e] = Construir(corpo);
          estados[static_cast<size_t>(atual)].vazias.push_back(s);
          atual = e;
        }
        if (no.max == -1) {
          auto [s, e] = Construir(corpo);
          const int fim = Novo();
          estados[static_cast<size_t>(atual)].vazias.push_back(s);
          estados[static_cast<size_t>(atual)].vazias.push_back(fim);
          // After the looping copy the automaton may run it again or leave; the edge from atual to
          // fim allows skipping it altogether.
          estados[static_cast<size_t>(e)].vazias.push_back(s);
          estados[static_cast<size_t>(e)].vazias.push_back(fim);
          return {a, fim};
        }
        const int fim = Novo();
        for (int k = no.min; k < no.max; ++k) {
          // Leaving is possible before each optional copy. With min equal to max this loop does
          // nothing, and {0} links start to end directly.
          estados[static_cast<size_t>(atual)].vazias.push_back(fim);
          auto [s, e] = Construir(corpo);
          estados[static_cast<size_t>(atual)].vazias.push_back(s);
          atual = e;
        }
        estados[static_cast<size_t>(atual)].vazias.push_back(fim);
        return {a, fim};
      }
    }
    throw TNaoSuportado{};
  }
};

bool ClasseContem(const TFaixas& f, uint32_t cp) {
  // The second value exceeds any range end, so the search passes a range starting exactly at cp.
  // The range just before the result is then the only one that can hold cp.
  auto it = std::upper_bound(f.begin(), f.end(), std::make_pair(cp, kMaxCodigo + 1));
  if (it == f.begin()) return false;
  --it;
  return cp >= it->first && cp <= it->second;
}

}  // namespace

struct TPadraoXsd::TDados {
  // Own automaton: code points fall into intervals [limites[k], limites[k+1]).
  std::vector<uint32_t> limites;
  int16_t intervaloAscii[128] = {};
  int intervalos = 0;
  std::vector<int32_t> transicoes;  // estado * intervalos + intervalo -> estado, -1 dead
  std::vector<char> aceita;
  // The same automaton as Casa runs it: for estado * intervalos + intervalo,
  // the row of the next state (its estado * intervalos) shifted left by one,
  // with its acceptance in the low bit; -1 dead. No multiplication stands
  // between one character and the next.
  std::vector<int32_t> saltos;
  // Start value in the same packed form as saltos: row 0 with the acceptance bit, so 0 or 1.
  int32_t inicio = 0;
  // Selects the engine: true for the tables above, false for libxml2.
  bool proprio = false;
  xmlRegexpPtr libxml2 = nullptr;

  // limites begins at 0, so the index is not negative. ASCII skips the binary search.
  int Intervalo(uint32_t cp) const {
    if (cp < 128) return intervaloAscii[cp];
    return static_cast<int>(std::upper_bound(limites.begin(), limites.end(), cp) - limites.begin()) - 1;
  }
};

namespace {

// Adds all states reachable through epsilon moves. visto stops the loops made by repetitions and
// keeps out duplicates. Sorting makes equal sets equal as map keys and allows the binary search
// for the final state.
void Fecho(const std::vector<TEstadoNfa>& nfa, std::vector<int>& conjunto) {
  std::vector<char> visto(nfa.size(), 0);
  std::vector<int> pilha(conjunto.begin(), conjunto.end());
  for (int s : conjunto) visto[static_cast<size_t>(s)] = 1;
  while (!pilha.empty()) {
    const int s = pilha.back();
    pilha.pop_back();
    for (int t : nfa[static_cast<size_t>(s)].vazias)
      if (!visto[static_cast<size_t>(t)]) {
        visto[static_cast<size_t>(t)] = 1;
        conjunto.push_back(t);
        pilha.push_back(t);
      }
  }
  // Only states that read a character, and the final one, tell sets apart.
  std::sort(conjunto.begin(), conjunto.end());
}

// On false d may be partly filled, and the constructor replaces it. The steps are parse, build the
// Thompson automaton, cut the code points into intervals, build the deterministic states and pack
// them for Casa.
bool CompilarProprio(const std::string& expressao, TPadraoXsd::TDados& d) {
  try {
    const TNo arvore = TLeitorExpressao(expressao).Ler();
    TConstrutorNfa c;
    const auto [inicio, fim] = c.Construir(arvore);

    // Both ends of each range become cuts, so the code points inside one interval are treated
    // alike by all classes. [0-9] gives cuts 0, 48, 58 and 0x110000: three intervals.
    std::vector<uint32_t> limites{0, kMaxCodigo + 1};
    for (const TFaixas& f : c.classes)
      for (const auto& [a, b] : f) {
        limites.push_back(a);
        limites.push_back(b + 1);
      }
    std::sort(limites.begin(), limites.end());
    limites.erase(std::unique(limites.begin(), limites.end()), limites.end());
    limites.pop_back();  // kMaxCodigo + 1 closes the last interval
    d.limites = limites;
    d.intervalos = static_cast<int>(limites.size());
    for (uint32_t cp = 0; cp < 128; ++cp)
      d.intervaloAscii[cp] = static_cast<int16_t>(
          std::upper_bound(limites.begin(), limites.end(), cp) - limites.begin() - 1);
    // Which intervals each class holds.
    std::vector<std::vector<char>> classeTem(c.classes.size());
    // Testing the first code point of an interval is enough, as no class boundary falls inside it.
    for (size_t k = 0; k < c.classes.size(); ++k) {
      classeTem[k].resize(static_cast<size_t>(d.intervalos));
      for (int j = 0; j < d.intervalos; ++j)
        classeTem[k][static_cast<size_t>(j)] = ClasseContem(c.classes[k], limites[static_cast<size_t>(j)]);
    }

    // Maps a set of automaton states to its deterministic state number, which is also its index in
    // conjuntos.
    std::map<std::vector<int>, int> indice;
    std::vector<std::vector<int>> conjuntos;
    std::vector<int> primeiro{inicio};
    Fecho(c.estados, primeiro);
    indice[primeiro] = 0;
    conjuntos.push_back(primeiro);
    // conjuntos grows while it is walked; the loop ends when no new set turns up.
    for (size_t s = 0; s < conjuntos.size(); ++s) {
      if (conjuntos.size() > kMaxEstadosDfa) return false;
      // Copied because push_back below may move the storage of conjuntos.
      const std::vector<int> atual = conjuntos[s];
      d.aceita.push_back(std::binary_search(atual.begin(), atual.end(), fim));
      for (int j = 0; j < d.intervalos; ++j) {
        std::vector<int> prox;
        for (int e : atual) {
          const TEstadoNfa& est = c.estados[static_cast<size_t>(e)];
          if (est.classe >= 0 && classeTem[static_cast<size_t>(est.classe)][static_cast<size_t>(j)])
            prox.push_back(est.destino);
        }
        int alvo = -1;
        if (!prox.empty()) {
          std::sort(prox.begin(), prox.end());
          prox.erase(std::unique(prox.begin(), prox.end()), prox.end());
          Fecho(c.estados, prox);
          // emplace inserts nothing when the set is already known and yields its existing number.
          // A new set gets the current size, which is the index push_back then gives it.
          auto [it, novo] = indice.emplace(prox, static_cast<int>(conjuntos.size()));
          if (novo) conjuntos.push_back(prox);
          alvo = it->second;
        }
        // One entry per interval, dead ones included, which keeps the table addressable as state *
        // intervals + interval.
        d.transicoes.push_back(alvo);
      }
    }
    const auto k = static_cast<size_t>(d.intervalos);
    d.saltos.resize(d.transicoes.size());
    for (size_t i = 0; i < d.transicoes.size(); ++i) {
      const int32_t t = d.transicoes[i];
      // With 3 intervals, state 2 starts at row 6: shifted it is 12, or 13 if the state accepts.
      d.saltos[i] = t < 0 ? -1
                          : static_cast<int32_t>((static_cast<size_t>(t) * k) << 1) |
                                (d.aceita[static_cast<size_t>(t)] ? 1 : 0);
    }
    d.inicio = d.aceita[0] ? 1 : 0;
    d.proprio = true;
    return true;
  } catch (const TNaoSuportado&) {
    return false;
  }
}

}  // namespace

TPadraoXsd::TPadraoXsd(const std::string& expressao) : d_(std::make_unique<TDados>()) {
  if (!CompilarProprio(expressao, *d_)) {
    *d_ = TDados{};
    // Stays null if libxml2 cannot compile the expression either; Casa then matches nothing.
    d_->libxml2 = xmlRegexpCompile(reinterpret_cast<const xmlChar*>(expressao.c_str()));
  }
}

TPadraoXsd::~TPadraoXsd() {
  if (d_ && d_->libxml2) xmlRegFreeRegexp(d_->libxml2);
}

bool TPadraoXsd::Proprio() const { return d_->proprio; }

// Walks the automaton at random and keeps texts that end in an accepting state. n counts attempts,
// so fewer texts may come back, and repeats are possible. Without our own automaton the list is
// empty.
std::vector<std::string> TPadraoXsd::Exemplos(size_t n, uint32_t semente) const {
  std::vector<std::string> r;
  const TDados& d = *d_;
  if (!d.proprio) return r;
  const size_t estados = d.aceita.size();
  const auto k = static_cast<size_t>(d.intervalos);
  // The states from which an accepting one can be reached.
  std::vector<char> vivo(d.aceita.begin(), d.aceita.end());
  // Spreads backwards from the accepting states until a full pass changes nothing.
  for (bool mudou = true; mudou;) {
    mudou = false;
    for (size_t s = 0; s < estados; ++s)
      for (size_t j = 0; j < k && !vivo[s]; ++j) {
        const int t = d.transicoes[s * k + j];
        if (t >= 0 && vivo[static_cast<size_t>(t)]) vivo[s] = mudou = true;
      }
  }
  if (!vivo[0]) return r;
  std::mt19937 rng(semente);
  for (size_t e = 0; e < n; ++e) {
    std::string t;
    size_t s = 0;
    // Bounds walks through loops. A walk cut off outside an accepting state is dropped by the test
    // after the loop.
    for (int passos = 0; passos < 400; ++passos) {
      std::vector<size_t> saidas;
      for (size_t j = 0; j < k; ++j) {
        const int alvo = d.transicoes[s * k + j];
        if (alvo >= 0 && vivo[static_cast<size_t>(alvo)]) saidas.push_back(j);
      }
      // At an accepting state the walk stops about one time in four, or at once if there is no way
      // on.
      if (d.aceita[s] && (saidas.empty() || rng() % 4 == 0)) break;
      // saidas is not empty here: a live state that does not accept has at least one live
      // successor, and the walk enters live states only.
      const size_t j = saidas[rng() % saidas.size()];
      const uint32_t de = d.limites[j];
      const uint32_t ate = j + 1 < k ? d.limites[j + 1] - 1 : kMaxCodigo;
      // The + 1 makes the upper end reachable.
      uint32_t cp = de + static_cast<uint32_t>(rng() % (static_cast<uint64_t>(ate - de) + 1));
      // Surrogates have no UTF-8 form, so the value moves to the interval's start when that lies
      // below them, or else to just above them.
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = de < 0xD800 ? de : 0xE000;
      // UTF-8 encoding, the reverse of ProximoCodigo: 0xE9 becomes C3 A9.
      if (cp < 0x80) t += static_cast<char>(cp);
      else if (cp < 0x800) { t += static_cast<char>(0xC0 | (cp >> 6)); t += static_cast<char>(0x80 | (cp & 0x3F)); }
      else if (cp < 0x10000) { t += static_cast<char>(0xE0 | (cp >> 12)); t += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); t += static_cast<char>(0x80 | (cp & 0x3F)); }
      else { t += static_cast<char>(0xF0 | (cp >> 18)); t += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)); t += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); t += static_cast<char>(0x80 | (cp & 0x3F)); }
      s = static_cast<size_t>(d.transicoes[s * k + j]);
    }
    if (d.aceita[s]) r.push_back(t);
  }
  return r;
}

// The whole text must match, not a part of it. Empty text leaves the start value unchanged, so its
// acceptance bit decides.
bool TPadraoXsd::Casa(std::string_view valor) const {
  const TDados& d = *d_;
  if (!d.proprio) {
    if (!d.libxml2) return false;
    // libxml2 needs a terminating zero, which a string_view does not guarantee.
    const std::string v(valor);
    return xmlRegexpExec(d.libxml2, reinterpret_cast<const xmlChar*>(v.c_str())) == 1;
  }
  int32_t estado = d.inicio;
  const int32_t* const saltos = d.saltos.data();
  for (size_t i = 0; i < valor.size();) {
    const auto c = static_cast<unsigned char>(valor[i]);
    int intervalo;
    if (c < 0x80) {
      intervalo = d.intervaloAscii[c];
      ++i;
    } else {
      uint32_t cp = 0;
      // Malformed UTF-8 does not match, even where the expression would take any character.
      if (!ProximoCodigo(valor, i, cp)) return false;
      intervalo = d.Intervalo(cp);
    }
    // The shift drops the acceptance bit and leaves the row: 13 gives 6, and interval 1 then reads
    // saltos[7].
    estado = saltos[static_cast<size_t>(estado >> 1) + static_cast<size_t>(intervalo)];
    // No continuation can match after a dead move. Leaving here also keeps -1 from being used as a
    // row.
    if (estado < 0) return false;
  }
  return (estado & 1) != 0;
}

}  // namespace dfe::xmllib
