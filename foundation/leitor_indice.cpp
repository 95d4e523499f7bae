/*
 * Records every "<" of a text in one pass and answers tag searches from sorted position lists.
 * Indexar gathers the marks, gives those with the same name (ignoring ASCII case), kind and
 * terminator one key through a hash table, then lays out each key's positions in text order. A
 * search finds the key, through a small memory of recent names or directly by Achar, and picks the
 * first position in range. The memory and the position hints change even in const searches.
 */
#include "foundation/leitor_indice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace foundation {

namespace {

// For each byte: 0 when it ends a name, otherwise the byte in ASCII upper case.
constexpr auto kNome = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    // c runs from 0 to 255, so bytes from 128 up count as part of a name and keep their value; 'a'
    // (97) becomes 65.
    const bool fim = c == '>' || c == ' ' || c == ':' || c == '<' || c == '/' || c == '=' || c < ' ';
    t[static_cast<size_t>(c)] = fim ? 0 : static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return t;
}();

// Without the cast a negative char would index before the table.
inline unsigned char Classe(char c) { return kNome[static_cast<unsigned char>(c)]; }

// The first "<" from p on, or fim: sixteen bytes at a time where the
// processor offers it (a tag comes about every sixteen bytes, too close for
// a call to memchr to pay).
inline const char* ProximaMarca(const char* p, const char* fim) {
#if defined(__SSE2__)
  const __m128i menor = _mm_set1_epi8('<');
  // Runs while sixteen whole bytes remain, so nothing past fim is read; the plain loop takes the
  // rest.
  for (; fim - p >= 16; p += 16) {
    const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), menor));
    // Bit i of the mask stands for byte i, so the lowest set bit is the first "<": a mask of
    // binary 1000 gives p + 3.
    if (m != 0) return p + __builtin_ctz(static_cast<unsigned>(m));
  }
#endif
  while (p < fim && *p != '<') ++p;
  return p;
}

// The "<" of [p, fim): counted before indexing, so that the index's lists
// are made once at their size instead of grown and copied.
inline size_t ContarMarcas(const char* p, const char* fim) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i menor = _mm_set1_epi8('<');
  for (; fim - p >= 16; p += 16)
    n += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), menor)))));
#endif
  for (; p < fim; ++p) n += *p == '<';
  return n;
}

// Names are short: a few word loads (overlapping at the end) beat a loop
// and a call to memcmp.
inline uint64_t Palavra(const char* p) {
  uint64_t v;
  // memcpy allows a load from an unaligned address.
  memcpy(&v, p, 8);
  return v;
}
inline uint32_t Meia(const char* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
// For n = 11 the loop compares bytes 0 to 7 and the last load bytes 3 to 10; for n = 6 the two
// halves are 0 to 3 and 2 to 5. No load leaves the n bytes.
inline bool MesmosBytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (Palavra(a + i) != Palavra(b + i)) return false;
    return Palavra(a + n - 8) == Palavra(b + n - 8);
  }
  if (n >= 4) return Meia(a) == Meia(b) && Meia(a + n - 4) == Meia(b + n - 4);
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

constexpr uint32_t kHashInicial = 2166136261u;

// Fed with bytes already folded to upper case, so spellings that differ in ASCII case get the same
// hash.
inline uint32_t MaisUm(uint32_t h, unsigned char dobrada) { return (h ^ dobrada) * 16777619u; }

// The key of a mark from the key of its name.
inline uint32_t HashMarca(uint32_t hashNome, bool fechamento, int terminador) {
  // The +1 turns the end-of-text terminator -1 into 0. Different marks may still collide, so
  // lookups compare the fields as well.
  uint32_t h = hashNome ^ (fechamento ? 0x5bd1e995u : 0u) ^ (static_cast<uint32_t>(terminador + 1) * 0x9e3779b1u);
  h ^= h >> 15;
  return h * 0x2c1b3c6du;
}

// Two names (no byte of either ends a name) equal ignoring ASCII case.
inline bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The names of one document nearly always agree in case as well.
  if (memcmp(a.data(), b.data(), a.size()) == 0) return true;
  // Bytes that end a name all fold to 0 and would pass as equal here, hence the condition on both
  // names.
  for (size_t i = 0; i < a.size(); ++i)
    if (Classe(a[i]) != Classe(b[i])) return false;
  return true;
}

}  // namespace

size_t BuscarMarca(std::string_view Texto, std::string_view Marca, size_t Desde) {
  if (Marca.empty() || Marca[0] != '<') return Texto.find(Marca, Desde);
  // Desde is tested first because the unsigned subtraction would wrap around if it exceeded the
  // size.
  if (Desde > Texto.size() || Marca.size() > Texto.size() - Desde) return std::string_view::npos;
  const char* const inicio = Texto.data();
  // The last place where Marca may start.
  const char* const ultimo = inicio + (Texto.size() - Marca.size());
  // With a text of 10 bytes and a mark of 4, ultimo is offset 6 and the scan stops at 7, so a
  // comparison cannot run past the text.
  for (const char* p = inicio + Desde; (p = ProximaMarca(p, ultimo + 1)) <= ultimo; ++p) {
    if (MesmosBytes(p, Marca.data(), Marca.size())) return static_cast<size_t>(p - inicio);
  }
  return std::string_view::npos;
}

// Refuses an empty name or one holding a terminator, such as "a:b", since Indexar would have cut
// that name at the ":". Hash is then left unset.
bool TIndiceTags::NomeIndexavel(std::string_view Nome, uint32_t& Hash) {
  if (Nome.empty()) return false;
  uint32_t h = kHashInicial;
  for (const char c : Nome) {
    const unsigned char d = Classe(c);
    if (d == 0) return false;
    h = MaisUm(h, d);
  }
  Hash = h;
  return true;
}

void TIndiceTags::Limpar() {
  // A new generation outdates the remembered mark keys without visiting them. When the counter
  // wraps to 0 the memory is wiped, as old entries could otherwise match a reused number.
  if (++geracao_ == 0) {
    lembrados_.assign(lembrados_.size(), Lembranca{});
    geracao_ = 1;
  }
  texto_ = {};
  ativo_ = false;
  registros_.clear();
  marcas_.clear();
  chaves_.clear();
  tabela_.clear();
  posicoes_.clear();
}

void TIndiceTags::Indexar(std::string_view Texto) {
  Limpar();
  texto_ = Texto;
  // Positions are stored in 32 bits, so a longer text stays inactive.
  if (Texto.size() >= std::numeric_limits<uint32_t>::max()) return;
  ativo_ = true;

  const char* const inicio = Texto.data();
  const size_t n = Texto.size();
  const size_t marcas = ContarMarcas(inicio, inicio + n);
  registros_.reserve(marcas);
  marcas_.reserve(marcas);
  // Distinct keys are expected to be far fewer than marks; 1024 is a starting size, not a limit.
  chaves_.reserve(std::min<size_t>(marcas, 1024));
  for (const char* p = inicio; (p = ProximaMarca(p, inicio + n)) != inicio + n; ++p) {
    size_t j = static_cast<size_t>(p - inicio) + 1;
    const bool fechamento = j < n && Texto[j] == '/';
    if (fechamento) ++j;
    size_t k = j;
    uint32_t h = kHashInicial;
    // Finds the end of the name and its hash together. For "<det nItem" at position 0, j is 1, k
    // stops at 4 and the terminator is the blank.
    for (unsigned char d; k < n && (d = Classe(Texto[k])) != 0; ++k) h = MaisUm(h, d);
    const int terminador = k < n ? static_cast<unsigned char>(Texto[k]) : -1;
    registros_.push_back({static_cast<uint32_t>(p - inicio), HashMarca(h, fechamento, terminador), 0});
    marcas_.push_back({static_cast<uint32_t>(j), static_cast<uint32_t>(k - j), fechamento, terminador});
  }

  // A power of two lets the mask replace a modulo. At least twice as many slots as marks leaves
  // some empty, which is what ends a probe in the loops here and in Achar.
  size_t tamanhoTabela = 16;
  while (tamanhoTabela < 2 * registros_.size()) tamanhoTabela *= 2;
  tabela_.assign(tamanhoTabela, -1);
  const size_t mascara = tamanhoTabela - 1;
  for (size_t r = 0; r < registros_.size(); ++r) {
    Registro& reg = registros_[r];
    const Marca& m = marcas_[r];
    const std::string_view nome = Texto.substr(m.nome, m.tamanho);
    for (size_t slot = reg.hash & mascara;; slot = (slot + 1) & mascara) {
      const int32_t c = tabela_[slot];
      if (c < 0) {
        tabela_[slot] = static_cast<int32_t>(chaves_.size());
        reg.chave = static_cast<uint32_t>(chaves_.size());
        // The first mark lends the key its name. Its fim starts at 0 and serves as a counter until
        // the positions are laid out.
        chaves_.push_back({reg.hash, m.nome, m.tamanho, m.fechamento, m.terminador, 0, 0, true, 0});
        break;
      }
      Chave& k = chaves_[static_cast<size_t>(c)];
      if (k.hash == reg.hash && k.fechamento == m.fechamento && k.terminador == m.terminador &&
          k.tamanho == m.tamanho) {
        const std::string_view primeiro = Texto.substr(k.nome, k.tamanho);
        const bool exato = MesmosBytes(primeiro.data(), nome.data(), nome.size());
        if (exato || IguaisSemCaixa(primeiro, nome)) {
          // One differing spelling, such as "<Det>" after "<det>", clears the flag for the key,
          // and exact searches must then compare each candidate.
          if (!exato) k.exata = false;
          reg.chave = static_cast<uint32_t>(c);
          break;
        }
      }
    }
    ++chaves_[reg.chave].fim;
  }

  // Each key's positions side by side, in the order of the text.
  uint32_t soma = 0;
  // Counts become ranges: keys with 2 and 3 marks start at 0 and 2. fim goes back to the start as
  // a write cursor and ends at 2 and 5 after the fill. Records are in text order, so each range is
  // ascending, as the binary search requires.
  for (Chave& k : chaves_) {
    k.inicio = soma;
    soma += k.fim;
    k.fim = k.inicio;
  }
  posicoes_.resize(registros_.size());
  for (const Registro& reg : registros_) posicoes_[chaves_[reg.chave].fim++] = reg.pos;
}

const TIndiceTags::Chave* TIndiceTags::Achar(std::string_view Nome, uint32_t HashNome,
                                             bool Fechamento, int Terminador) const {
  if (!ativo_ || tabela_.empty()) return nullptr;
  const uint32_t h = HashMarca(HashNome, Fechamento, Terminador);
  const size_t mascara = tabela_.size() - 1;
  for (size_t slot = h & mascara;; slot = (slot + 1) & mascara) {
    const int32_t c = tabela_[slot];
    if (c < 0) return nullptr;
    const Chave& k = chaves_[static_cast<size_t>(c)];
    if (k.hash == h && k.fechamento == Fechamento && k.terminador == Terminador &&
        IguaisSemCaixa(texto_.substr(k.nome, k.tamanho), Nome))
      return &k;
  }
}

[[gnu::always_inline]] inline size_t TIndiceTags::PrimeiraDaChave(const Chave& k, std::string_view Nome, bool Fechamento, size_t Desde,
                                    size_t Ate, bool Exato) const {
  if (Exato && k.exata) {
    // Every mark spells the name as the first: one comparison answers for all.
    if (texto_.compare(k.nome, k.tamanho, Nome) != 0) return npos;
    Exato = false;
  }
  // Size of the whole mark: 5 for "<det>", 6 for "</det>".
  const size_t tamanho = Nome.size() + (Fechamento ? 3 : 2);
  const size_t deslocamento = Fechamento ? 2 : 1;
  const uint32_t* const inicio = posicoes_.data() + k.inicio;
  const uint32_t* const fim = posicoes_.data() + k.fim;
  const uint32_t* p = inicio;
  if (Desde > 0) {
    // The groups of a document are mostly read in its order: the mark after
    // the one found last is tried before a search.
    const uint32_t* d = inicio + k.dica;
    if (d < fim && *d < Desde) ++d;
    // The hint is accepted only if it is the first position from Desde on. With positions 10, 50
    // and 90 and the hint at 10, Desde 15 steps to 50 and takes it; Desde 60 fails there and the
    // search yields 90.
    if (d < fim && *d >= Desde && (d == inicio || d[-1] < Desde))
      p = d;
    else
      p = std::lower_bound(inicio, fim, Desde, [](uint32_t a, size_t b) { return a < b; });
  }
  for (; p != fim; ++p) {
    // Positions ascend and the size is fixed, so no later mark can fit either.
    if (*p + tamanho > Ate) break;
    if (!Exato || texto_.compare(*p + deslocamento, Nome.size(), Nome) == 0) {
      k.dica = static_cast<uint32_t>(p - inicio);
      return *p;
    }
  }
  return npos;
}

size_t TIndiceTags::Primeira(std::string_view Nome, uint32_t HashNome, bool Fechamento,
                             char Terminador, size_t Desde, size_t Ate, bool Exato) const {
  // The cast matches how Indexar stored the terminator, as a value from 0 to 255.
  const Chave* k = Achar(Nome, HashNome, Fechamento, static_cast<unsigned char>(Terminador));
  if (k == nullptr) return npos;
  return PrimeiraDaChave(*k, Nome, Fechamento, Desde, Ate, Exato);
}

[[gnu::always_inline]] inline TIndiceTags::Lembranca& TIndiceTags::Lembrar(std::string_view Nome) const {
  // Sets of four, the one used longest ago giving way: a reader asks for a
  // few hundred names, which one slot each would let push one another out.
  constexpr size_t kBitsConjuntos = 8, kVias = 4;
  // Names over kMaxLembrado bytes share this one entry, worked out anew at each call.
  Lembranca* l = &avulsa_;
  if (Nome.size() <= kMaxLembrado) {
    if (lembrados_.empty()) lembrados_.resize(kVias << kBitsConjuntos);
    // The set is chosen by address and size, not by content, so a repeated name need not be hashed
    // byte by byte.
    const uint64_t onde = reinterpret_cast<uintptr_t>(Nome.data()) ^ (static_cast<uint64_t>(Nome.size()) << 52);
    Lembranca* const conjunto =
        &lembrados_[kVias * static_cast<size_t>((onde * 0x9E3779B97F4A7C15ull) >> (64 - kBitsConjuntos))];
    l = conjunto;
    for (size_t v = 0; v < kVias; ++v) {
      Lembranca& e = conjunto[v];
      // The same address may hold another name by now, so the saved copy is compared too.
      if (e.nome == Nome.data() && e.tamanho == Nome.size() && MesmosBytes(e.copia, Nome.data(), Nome.size())) {
        e.uso = ++relogio_;
        // The name's key holds for any text; its marks' keys only for this one.
        if (e.geracao != geracao_) {
          e.geracao = geracao_;
          for (int32_t& c : e.chaves) c = kPorBuscar;
        }
        return e;
      }
      // Entries never used have uso 0 and so are taken before any used one.
      if (e.uso < l->uso) l = &e;
    }
    l->nome = Nome.data();
    l->tamanho = static_cast<uint16_t>(Nome.size());
    l->uso = ++relogio_;
    memcpy(l->copia, Nome.data(), Nome.size());
  }
  l->geracao = geracao_;
  l->indexavel = NomeIndexavel(Nome, l->hash);
  for (int32_t& c : l->chaves) c = kPorBuscar;
  return *l;
}

[[gnu::always_inline]] inline const TIndiceTags::Chave* TIndiceTags::ChaveDe(Lembranca& l, std::string_view Nome, bool Fechamento,
                                              char Terminador) const {
  // Slots 0 to 2 hold the start marks and 3 to 5 the end marks: "<name:" is slot 2, "</name>" slot
  // 3. Other terminators are looked up each time.
  const int variante = Terminador == '>' ? 0 : Terminador == ' ' ? 1 : Terminador == ':' ? 2 : -1;
  if (variante < 0) return Achar(Nome, l.hash, Fechamento, static_cast<unsigned char>(Terminador));
  int32_t& c = l.chaves[(Fechamento ? 3 : 0) + variante];
  if (c == kPorBuscar) {
    const Chave* k = Achar(Nome, l.hash, Fechamento, static_cast<unsigned char>(Terminador));
    // Absence is remembered as well, so a missing tag costs one table lookup per text while its
    // entry lasts.
    c = k ? static_cast<int32_t>(k - chaves_.data()) : kAusente;
    return k;
  }
  return c >= 0 ? &chaves_[static_cast<size_t>(c)] : nullptr;
}

// An inactive index has no keys and would report npos with true, so Ativo must be checked
// beforehand, as TBusca does.
bool TIndiceTags::Buscar(std::string_view Nome, bool Fechamento, char Terminador, size_t Desde, size_t Ate,
                         bool Exato, size_t& Posicao) const {
  Lembranca& l = Lembrar(Nome);
  if (!l.indexavel) return false;
  const Chave* k = ChaveDe(l, Nome, Fechamento, Terminador);
  Posicao = k ? PrimeiraDaChave(*k, Nome, Fechamento, Desde, Ate, Exato) : npos;
  return true;
}

bool TIndiceTags::BuscarCampo(std::string_view Nome, size_t Desde, size_t Ate, size_t& Abertura,
                              size_t& Fechamento) const {
  Lembranca& l = Lembrar(Nome);
  if (!l.indexavel) return false;
  const Chave* a = ChaveDe(l, Nome, false, '>');
  const Chave* f = a ? ChaveDe(l, Nome, true, '>') : nullptr;
  Abertura = a ? PrimeiraDaChave(*a, Nome, false, Desde, Ate, false) : npos;
  // The end is sought from Desde, not from the start found, so Fechamento may be smaller than
  // Abertura.
  Fechamento = f && Abertura != npos ? PrimeiraDaChave(*f, Nome, true, Desde, Ate, false) : npos;
  return true;
}

bool TIndiceTags::Contem(std::string_view Nome) const {
  if (!ativo_) return false;
  Lembranca& l = Lembrar(Nome);
  if (!l.indexavel) return false;
  // Other terminators do not count: "<det/>" alone does not make "det" present.
  for (const char t : {'>', ' ', ':'}) {
    const Chave* k = ChaveDe(l, Nome, false, t);
    if (k && PrimeiraDaChave(*k, Nome, false, 0, texto_.size(), true) != npos) return true;
  }
  return false;
}

}  // namespace foundation
