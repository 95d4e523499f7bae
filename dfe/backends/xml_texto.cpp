#include "dfe/backends/xml_texto.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rtl/text.h"

namespace dfe::xmllib {

namespace {

bool InicioDeNome(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// The characters of a name after its first, looked up: the pass reads every name.
constexpr std::array<bool, 256> kParteDeNome = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<size_t>(c)] = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') ||
                                (c >= '0' && c <= '9') || c == '.' || c == '-';
  return t;
}();
bool ParteDeNome(unsigned char c) { return kParteDeNome[c]; }
// Characters of text that every form writes as they stand.
constexpr std::array<bool, 256> kTextoComoEsta = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<size_t>(c)] = c != '<' && c != '&' && c != '>';
  return t;
}();
bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A default namespace that any URI parser takes as absolute: a scheme and
// plain characters only.
bool NamespaceSimples(std::string_view v) {
  if (v.empty()) return true;
  size_t i = 0;
  while (i < v.size() && ((v[i] >= 'a' && v[i] <= 'z') || (v[i] >= 'A' && v[i] <= 'Z'))) ++i;
  if (i == 0 || i >= v.size() || v[i] != ':') return false;
  for (const char c : v) {
    const auto u = static_cast<unsigned char>(c);
    if (!(ParteDeNome(u) || c == ':' || c == '/' || c == '#')) return false;
  }
  return true;
}

struct TAtributo {
  std::string_view Nome;
  std::string_view Fonte;     // between the quotes, as written
  bool ComoEscrito = true;    // no reference, no blank to normalise
  std::string Decodificado;   // the value otherwise
  std::string_view Valor() const { return ComoEscrito ? Fonte : std::string_view(Decodificado); }
};

struct TAberto {
  std::string_view Nome;
  std::string_view Namespace;  // default namespace in scope
};

// Inherited namespaces are views of one declaration: most comparisons end
// at the pointers.
bool Iguais(std::string_view a, std::string_view b) {
  return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

enum class TModo { Canonico, Salvo };

// Characters of text each form writes as they stand.
constexpr std::array<bool, 256> TabelaDeTexto(bool canonico) {
  std::array<bool, 256> t = kTextoComoEsta;
  t['\t'] = true;
  t['\n'] = canonico;
  return t;
}
constexpr std::array<bool, 256> kTextoCanonico = TabelaDeTexto(true);
constexpr std::array<bool, 256> kTextoSalvo = TabelaDeTexto(false);

// Characters of an attribute value that need neither decoding nor a check.
constexpr std::array<bool, 256> kValorComoEsta = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c)
    t[static_cast<size_t>(c)] = c != '<' && c != '&' && c != '"' && c != '\'' && c != '>';
  return t;
}();

// Well inside libxml2's own limits (nesting depth, text size), which the
// tree road enforces.
constexpr size_t kProfundidadeMaxima = 200;
constexpr size_t kTamanhoMaximo = 8u << 20;

// One pass over the text. Any construct outside the simple form ends the
// pass with false; so does any well-formedness error, so a true answer is
// only given for text that libxml2 reads without complaint.
//
// The writers' text is nearly in both forms already, so the element being
// written is copied from the source in runs: only what reads differently
// (a start tag out of form, an empty-element tag, blanks in an end tag, a
// reference or character the form writes otherwise, CDATA) is rewritten.
class TVarredura {
public:
  TVarredura(std::string_view xml, TModo modo, const TElementoProcurado& alvo, std::string& saida,
             const TConsumidorTexto* consumidor = nullptr)
      : xml_(xml), modo_(modo), alvo_(alvo), saida_(saida), consumidor_(consumidor) {}

  bool Executar(TResumoTexto* resumo) {
    saida_.clear();
    if (xml_.size() > kTamanhoMaximo) return false;
    if (!Prologo()) return false;
    if (p_ >= xml_.size() || xml_[p_] != '<') return false;
    while (p_ < xml_.size()) {
      if (Escrevendo()) {
        Corrida();
        if (p_ >= xml_.size()) break;
      }
      if (xml_[p_] == '<') {
        if (p_ + 1 >= xml_.size()) return false;
        const char c = xml_[p_ + 1];
        if (c == '/') {
          if (!FimDeElemento()) return false;
          if (abertos_.empty()) break;
        } else if (c == '!' && xml_.substr(p_).starts_with("<![CDATA[")) {
          if (!SecaoCData()) return false;
        } else if (!InicioDeElemento()) {
          return false;
        }
        if (abertos_.empty()) break;  // an empty root element
      } else if (!Texto()) {
        return false;
      }
    }
    if (!abertos_.empty() || !viuRaiz_) return false;
    for (; p_ < xml_.size(); ++p_)
      if (!Branco(xml_[p_])) return false;
    if (resumo) {
      resumo->Raiz.assign(nomeRaiz_);
      resumo->BarraMaior = barraMaior_;
      resumo->Assinatura = assinatura_;
    }
    if (modo_ == TModo::Salvo) return true;
    if (!achou_ && !temReserva_) return false;
    if (!achou_) saida_.swap(reserva_);
    if (consumidor_ && !saida_.empty()) (*consumidor_)(saida_);
    return true;
  }

private:
  std::string_view xml_;
  size_t p_ = 0;
  TModo modo_;
  const TElementoProcurado& alvo_;
  std::string& saida_;
  // When given, what goes to saida_ is handed over on the way: the runs of
  // the source as views, the rewritten places from saida_.
  const TConsumidorTexto* consumidor_;
  std::vector<TAberto> abertos_;
  // The attributes of the start tag being read: the first nAtributos_.
  std::vector<TAtributo> atributos_;
  size_t nAtributos_ = 0;
  std::vector<const TAtributo*> ordem_;
  std::string_view nomeRaiz_;
  bool viuRaiz_ = false;
  bool barraMaior_ = false;
  bool assinatura_ = false;

  // The element being written: its depth in abertos_ (0: none) and where.
  size_t profundidade_ = 0;
  std::string* destino_ = nullptr;
  // Its output is the source from copia_ up to where the pass stands,
  // after what is already in *destino_.
  size_t copia_ = 0;
  bool achou_ = false;        // the element with the Id is written in saida_
  bool temReserva_ = false;   // the first of the name, in reserva_, for want of the Id
  bool viuPrimeiro_ = false;  // an element of the name was seen
  std::string reserva_;

  bool Escrevendo() const { return destino_ != nullptr; }

  // The source from `de` to `ate` is written otherwise: what precedes it
  // goes out as it stands, and the caller appends the new form.
  std::string& Reescrever(size_t de, size_t ate) {
    std::string& out = *destino_;
    if (consumidor_ && destino_ == &saida_) {
      if (!out.empty()) (*consumidor_)(out);
      out.clear();
      if (de > copia_) (*consumidor_)(xml_.substr(copia_, de - copia_));
    } else {
      out.append(xml_.data() + copia_, de - copia_);
    }
    copia_ = ate;
    return out;
  }

  bool Prologo() {
    static constexpr std::string_view kDeclaracoes[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
        "<?xml version=\"1.0\"?>"};
    if (xml_.starts_with("<?")) {
      bool conhecida = false;
      for (std::string_view d : kDeclaracoes) {
        if (xml_.starts_with(d)) {
          p_ = d.size();
          conhecida = true;
          break;
        }
      }
      if (!conhecida) return false;
    }
    while (p_ < xml_.size() && Branco(xml_[p_])) ++p_;
    return true;
  }

  bool Nome(std::string_view& nome) {
    const size_t i = p_;
    if (p_ >= xml_.size() || !InicioDeNome(static_cast<unsigned char>(xml_[p_]))) return false;
    ++p_;
    while (p_ < xml_.size() && ParteDeNome(static_cast<unsigned char>(xml_[p_]))) ++p_;
    nome = xml_.substr(i, p_ - i);
    return true;
  }

  void PularBrancos() {
    while (p_ < xml_.size() && Branco(xml_[p_])) ++p_;
  }

  // A reference after its "&": appends the character it stands for.
  bool Referencia(std::string& s) {
    const size_t fim = xml_.find(';', p_);
    if (fim == std::string_view::npos || fim - p_ > 12) return false;
    const std::string_view r = xml_.substr(p_, fim - p_);
    p_ = fim + 1;
    if (r == "amp") s.push_back('&');
    else if (r == "lt") s.push_back('<');
    else if (r == "gt") s.push_back('>');
    else if (r == "quot") s.push_back('"');
    else if (r == "apos") s.push_back('\'');
    else if (r.size() >= 2 && r[0] == '#') {
      uint32_t cp = 0;
      const bool hex = r[1] == 'x';
      const std::string_view digitos = r.substr(hex ? 2 : 1);
      if (digitos.empty()) return false;
      for (const char c : digitos) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else return false;
        cp = cp * (hex ? 16 : 10) + d;
        if (cp > 0x10FFFF) return false;
      }
      if (!rtl::IsXmlChar(cp)) return false;
      rtl::AppendUtf8(s, cp);
    } else {
      return false;
    }
    return true;
  }

  // Inside the element being written, what the writers write most: start
  // tags without attributes, end tags without blanks, text of plain
  // characters. Both forms keep all of it as it stands, so nothing is
  // appended. It stops at the first thing of any other kind (and at the
  // sought element's name, the signature's, and the written element's end),
  // which the rest of the pass reads from there.
  void Corrida() {
    const char* const t = xml_.data();
    const size_t n = xml_.size();
    const std::array<bool, 256>& texto = modo_ == TModo::Canonico ? kTextoCanonico : kTextoSalvo;
    size_t p = p_;
    while (p < n) {
      if (t[p] != '<') {
        while (p < n && texto[static_cast<unsigned char>(t[p])]) ++p;
        if (p >= n || t[p] != '<') break;
        continue;
      }
      if (p + 1 >= n) break;
      if (t[p + 1] == '/') {
        if (abertos_.size() <= profundidade_) break;
        const std::string_view nome = abertos_.back().Nome;
        const size_t fim = p + 2 + nome.size();
        if (fim >= n || t[fim] != '>' || !MesmoNome(t + p + 2, nome, fim + 8 <= n)) break;
        abertos_.pop_back();
        p = fim + 1;
        continue;
      }
      if (!InicioDeNome(static_cast<unsigned char>(t[p + 1]))) break;
      size_t j = p + 2;
      while (j < n && ParteDeNome(static_cast<unsigned char>(t[j]))) ++j;
      if (j >= n || t[j] != '>') break;
      const std::string_view nome(t + p + 1, j - p - 1);
      if (abertos_.size() >= kProfundidadeMaxima || nome == alvo_.Nome || nome == "Signature")
        break;
      // A field: plain text and its own end tag, read without standing in
      // the list of open elements.
      size_t k = j + 1;
      while (k < n && texto[static_cast<unsigned char>(t[k])]) ++k;
      const size_t fim = k + 2 + nome.size();
      if (fim < n && t[k] == '<' && t[k + 1] == '/' && t[fim] == '>' &&
          MesmoNome(t + k + 2, nome, fim + 8 <= n)) {
        p = fim + 1;
        continue;
      }
      abertos_.push_back({nome, abertos_.back().Namespace});
      p = j + 1;
    }
    p_ = p;
  }

  // The end tag's name at `a` is the open element's. With `folga`, eight
  // bytes past the name can be read at `a` (and so at the name, which the
  // text holds before it): compared eight at a time.
  static bool MesmoNome(const char* a, std::string_view nome, bool folga) {
    const char* b = nome.data();
    size_t l = nome.size();
    if (!folga || std::endian::native != std::endian::little) return std::memcmp(a, b, l) == 0;
    for (;; a += 8, b += 8, l -= 8) {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      if (l <= 8) return ((x ^ y) & (l == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * l)) - 1)) == 0;
      if (x != y) return false;
    }
  }

  // An attribute value between its quotes, normalised: a literal blank
  // becomes a space (a CR LF pair one space), references are decoded.
  bool ValorDeAtributo(TAtributo& a) {
    if (p_ >= xml_.size() || (xml_[p_] != '"' && xml_[p_] != '\'')) return false;
    const char aspas = xml_[p_++];
    const size_t inicio = p_;
    while (p_ < xml_.size() && kValorComoEsta[static_cast<unsigned char>(xml_[p_])]) ++p_;
    a.ComoEscrito = true;
    std::string& valor = a.Decodificado;
    valor.clear();
    bool copiado = false;  // valor holds the value so far
    while (p_ < xml_.size()) {
      const char c = xml_[p_];
      const auto u = static_cast<unsigned char>(c);
      if (c == aspas) {
        a.Fonte = xml_.substr(inicio, p_ - inicio);
        ++p_;
        return true;
      }
      if (c == '<') return false;
      if (kValorComoEsta[u] || c == '"' || c == '\'' || c == '>') {
        if (c == '>' && xml_[p_ - 1] == '/') barraMaior_ = true;
        if (copiado) valor.push_back(c);
        ++p_;
        continue;
      }
      if (c == '&' || c == '\r' || c == '\t' || c == '\n') {
        if (!copiado) {
          valor.assign(xml_.substr(inicio, p_ - inicio));
          copiado = true;
          a.ComoEscrito = false;
        }
        if (c == '&') {
          ++p_;
          if (!Referencia(valor)) return false;
        } else {
          valor.push_back(' ');
          ++p_;
          if (c == '\r' && p_ < xml_.size() && xml_[p_] == '\n') ++p_;
        }
      } else if (u < 0x20) {
        return false;
      } else {
        const size_t n = rtl::XmlCharLength(xml_, p_);
        if (n == 0) return false;
        if (copiado) valor.append(xml_.substr(p_, n));
        p_ += n;
      }
    }
    return false;
  }

  static void EscaparAtributoC14N(std::string& out, std::string_view v) {
    size_t i = 0;
    while (i < v.size()) {
      size_t j = i;
      while (j < v.size() && v[j] != '&' && v[j] != '<' && v[j] != '"' && v[j] != '\t' &&
             v[j] != '\n' && v[j] != '\r')
        ++j;
      out.append(v.substr(i, j - i));
      if (j >= v.size()) break;
      switch (v[j]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#x9;"; break;
        case '\n': out += "&#xA;"; break;
        default: out += "&#xD;"; break;
      }
      i = j + 1;
    }
  }

  // The values the saved form writes as they are (no escaping of any kind).
  static bool ValorSalvoSimples(std::string_view v) {
    for (const char c : v) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"') return false;
    }
    return true;
  }

  TAtributo& NovoAtributo() {
    if (nAtributos_ == atributos_.size()) atributos_.emplace_back();
    return atributos_[nAtributos_++];
  }

  bool InicioDeElemento() {
    const size_t inicio = p_;
    ++p_;  // '<'
    std::string_view nome;
    if (!Nome(nome)) return false;  // also "<!" and "<?": comments, CDATA, instructions
    if (p_ < xml_.size() && xml_[p_] == ':') return false;
    if (abertos_.size() >= kProfundidadeMaxima) return false;
    if (nome == "Signature") assinatura_ = true;
    if (abertos_.empty()) {
      if (viuRaiz_) return false;
      viuRaiz_ = true;
      nomeRaiz_ = nome;
    }
    const std::string_view nsPai = abertos_.empty() ? std::string_view() : abertos_.back().Namespace;
    std::string_view ns = nsPai;
    bool declaraNs = false;
    nAtributos_ = 0;
    bool vazio = false;
    // The tag is already in canonical form: one space before each
    // attribute, none around "=", double quotes, values as written, the
    // namespace declaration first and the attributes in order.
    bool canonica = true;
    for (;;) {
      const size_t antes = p_;
      PularBrancos();
      if (p_ >= xml_.size()) return false;
      if (xml_[p_] == '>') {
        if (p_ != antes) canonica = false;
        ++p_;
        break;
      }
      if (xml_[p_] == '/') {
        if (p_ + 1 >= xml_.size() || xml_[p_ + 1] != '>') return false;
        p_ += 2;
        vazio = true;
        barraMaior_ = true;
        break;
      }
      if (p_ == antes) return false;  // attributes are separated by blanks
      if (p_ != antes + 1 || xml_[antes] != ' ') canonica = false;
      std::string_view nomeAtr;
      if (!Nome(nomeAtr)) return false;
      if (p_ < xml_.size() && xml_[p_] == ':') return false;
      if (p_ >= xml_.size()) return false;
      if (xml_[p_] != '=') {
        canonica = false;
        PularBrancos();
        if (p_ >= xml_.size() || xml_[p_] != '=') return false;
      }
      ++p_;
      if (p_ < xml_.size() && xml_[p_] != '"') {
        canonica = false;
        PularBrancos();
      }
      TAtributo& a = NovoAtributo();
      if (!ValorDeAtributo(a)) return false;
      if (!a.ComoEscrito) canonica = false;
      if (nomeAtr == "xmlns") {
        // Written without references, so the source stands for the value.
        ns = a.Fonte;
        --nAtributos_;
        if (declaraNs || !a.ComoEscrito || !NamespaceSimples(ns)) return false;
        if (nAtributos_ > 0) canonica = false;
        declaraNs = true;
        continue;
      }
      a.Nome = nomeAtr;
      if (nomeAtr.size() >= 3 && (nomeAtr[0] | 0x20) == 'x' && (nomeAtr[1] | 0x20) == 'm' &&
          (nomeAtr[2] | 0x20) == 'l')
        return false;  // names beginning with "xml" are reserved
      for (size_t i = 0; i + 1 < nAtributos_; ++i) {
        if (atributos_[i].Nome == nomeAtr) return false;
      }
      if (nAtributos_ > 1 && !(atributos_[nAtributos_ - 2].Nome < nomeAtr)) canonica = false;
    }

    // Is this the element sought?
    if (!Escrevendo() && modo_ == TModo::Canonico && !achou_ && nome == alvo_.Nome) {
      bool comId = alvo_.Id.empty();
      if (!comId) {
        for (size_t i = 0; i < nAtributos_; ++i) {
          const TAtributo& a = atributos_[i];
          if (a.Nome == alvo_.AtributoId && a.Valor() == alvo_.Id) comId = true;
        }
      }
      if (comId) {
        destino_ = &saida_;
      } else if (!viuPrimeiro_) {
        destino_ = &reserva_;
        temReserva_ = true;
      }
      viuPrimeiro_ = true;
      if (Escrevendo()) {
        profundidade_ = abertos_.size() + 1;
        destino_->clear();
        if (!consumidor_ || destino_ != &saida_) destino_->reserve(xml_.size() - inicio + 64);
        copia_ = inicio;
        if (comId) achou_ = true;
      }
    } else if (Escrevendo() && modo_ == TModo::Canonico && nome == alvo_.Nome && !achou_ &&
               !alvo_.Id.empty()) {
      return false;  // one element of the name inside another: left to the tree
    }
    if (modo_ == TModo::Salvo && !destino_) {
      destino_ = &saida_;
      destino_->reserve(xml_.size() + 64);
      profundidade_ = 1;
      copia_ = inicio;
    }

    abertos_.push_back({nome, ns});
    if (Escrevendo()) {
      if (modo_ == TModo::Canonico) {
        const bool apice = abertos_.size() == profundidade_;
        const bool escreveNs = apice ? !ns.empty() : !Iguais(ns, nsPai);
        if (!canonica || vazio || escreveNs != declaraNs) {
          std::string& out = Reescrever(inicio, p_);
          out.push_back('<');
          out.append(nome);
          if (escreveNs) {
            out += " xmlns=\"";
            out.append(ns);
            out.push_back('"');
          }
          ordem_.clear();
          for (size_t i = 0; i < nAtributos_; ++i) ordem_.push_back(&atributos_[i]);
          std::sort(ordem_.begin(), ordem_.end(),
                    [](const TAtributo* a, const TAtributo* b) { return a->Nome < b->Nome; });
          for (const TAtributo* a : ordem_) {
            out.push_back(' ');
            out.append(a->Nome);
            out += "=\"";
            EscaparAtributoC14N(out, a->Valor());
            out.push_back('"');
          }
          out.push_back('>');
        }
      } else {
        std::string& out = Reescrever(inicio, p_);
        out.push_back('<');
        out.append(nome);
        if (declaraNs) {
          out += " xmlns=\"";
          out.append(ns);
          out.push_back('"');
        }
        for (size_t i = 0; i < nAtributos_; ++i) {
          const std::string_view v = atributos_[i].Valor();
          if (!ValorSalvoSimples(v)) return false;
          out.push_back(' ');
          out.append(atributos_[i].Nome);
          out += "=\"";
          out.append(v);
          out.push_back('"');
        }
        out.push_back('>');
      }
    }
    if (vazio) Fechar(p_);
    return true;
  }

  // The element ends where the pass stands; its end tag is rewritten from
  // `reescrita` when that is not npos.
  void Fechar(size_t reescrita) {
    if (Escrevendo()) {
      if (reescrita != std::string_view::npos) {
        std::string& out = Reescrever(reescrita, p_);
        out.append("</", 2);
        out.append(abertos_.back().Nome);
        out.push_back('>');
      }
      if (abertos_.size() == profundidade_) {
        Reescrever(p_, p_);
        destino_ = nullptr;
        profundidade_ = 0;
      }
    }
    abertos_.pop_back();
  }

  bool FimDeElemento() {
    const size_t inicio = p_;
    p_ += 2;  // "</"
    if (abertos_.empty()) return false;
    const std::string_view nome = abertos_.back().Nome;
    if (xml_.compare(p_, nome.size(), nome) != 0) return false;
    p_ += nome.size();
    const size_t fimDoNome = p_;
    PularBrancos();
    if (p_ >= xml_.size() || xml_[p_] != '>') return false;
    ++p_;
    Fechar(p_ == fimDoNome + 1 ? std::string_view::npos : inicio);
    return true;
  }

  // Character data up to the next "<".
  bool Texto() {
    if (abertos_.empty()) return false;
    const bool canonico = modo_ == TModo::Canonico;
    const std::array<bool, 256>& comoEsta = canonico ? kTextoCanonico : kTextoSalvo;
    const bool escrevendo = Escrevendo();
    const size_t n = xml_.size();
    while (p_ < n) {
      size_t j = p_;
      while (j < n && comoEsta[static_cast<unsigned char>(xml_[j])]) ++j;
      p_ = j;
      if (p_ >= n) return false;
      const char c = xml_[p_];
      const auto u = static_cast<unsigned char>(c);
      if (c == '<') return true;
      if (c == '&') {
        const size_t inicio = p_++;
        // Both forms write these three as they stand.
        const std::string_view resto = xml_.substr(p_);
        if (resto.starts_with("amp;")) {
          p_ += 4;
          continue;
        }
        if (resto.starts_with("lt;") || resto.starts_with("gt;")) {
          p_ += 3;
          continue;
        }
        std::string ch;
        if (!Referencia(ch)) return false;
        if (escrevendo) Escapar(Reescrever(inicio, p_), ch, canonico);
      } else if (c == '>') {
        if (p_ >= 2 && xml_[p_ - 1] == ']' && xml_[p_ - 2] == ']') return false;
        if (xml_[p_ - 1] == '/') barraMaior_ = true;
        ++p_;
        if (escrevendo) Reescrever(p_ - 1, p_) += "&gt;";
      } else if (c == '\r') {
        const size_t inicio = p_++;
        if (p_ < n && xml_[p_] == '\n') ++p_;
        if (escrevendo) Escapar(Reescrever(inicio, p_), "\n", canonico);
      } else if (c == '\n') {  // the saved form only
        ++p_;
        if (escrevendo) Escapar(Reescrever(p_ - 1, p_), "\n", canonico);
      } else if (u < 0x20) {
        return false;
      } else {
        const size_t l = rtl::XmlCharLength(xml_, p_);
        if (l == 0) return false;
        p_ += l;
      }
    }
    return false;
  }

  // A CDATA section is character data like any other to both forms.
  bool SecaoCData() {
    if (abertos_.empty()) return false;
    const size_t inicio = p_;
    p_ += 9;  // "<![CDATA["
    const size_t fim = xml_.find("]]>", p_);
    if (fim == std::string_view::npos) return false;
    if (xml_.substr(p_, fim - p_).find("/>") != std::string_view::npos) barraMaior_ = true;
    std::string* out = Escrevendo() ? &Reescrever(inicio, fim + 3) : nullptr;
    const bool canonico = modo_ == TModo::Canonico;
    while (p_ < fim) {
      size_t j = p_;
      while (j < fim) {
        const auto u = static_cast<unsigned char>(xml_[j]);
        if (u < 0x20 || u >= 0x80 || u == '<' || u == '&' || u == '>') break;
        ++j;
      }
      if (out) out->append(xml_.substr(p_, j - p_));
      p_ = j;
      if (p_ >= fim) break;
      const char c = xml_[p_];
      const auto u = static_cast<unsigned char>(c);
      if (c == '\r') {
        ++p_;
        if (p_ < fim && xml_[p_] == '\n') ++p_;
        if (out) Escapar(*out, "\n", canonico);
      } else if (u < 0x80 && (u >= 0x20 || c == '\n' || c == '\t')) {
        ++p_;
        if (out) Escapar(*out, std::string_view(&c, 1), canonico);
      } else if (u < 0x20) {
        return false;
      } else {
        const size_t l = rtl::XmlCharLength(xml_.substr(0, fim), p_);
        if (l == 0) return false;
        if (out) out->append(xml_.substr(p_, l));
        p_ += l;
      }
    }
    p_ = fim + 3;
    return true;
  }

  // Decoded character data as the canonical form, or the saved form, writes it.
  static void Escapar(std::string& out, std::string_view s, bool canonico) {
    for (const char c : s) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += canonico ? "&#xD;" : "&#13;"; break;
        case '\n':
          if (canonico) out.push_back('\n');
          else out += "&#10;";
          break;
        default: out.push_back(c);
      }
    }
  }
};

}  // namespace

bool CanonizarTexto(std::string_view xml, const TElementoProcurado& alvo, std::string& saida,
                    TResumoTexto* resumo) {
  if (alvo.Nome.empty()) return false;
  TVarredura v(xml, TModo::Canonico, alvo, saida);
  if (v.Executar(resumo)) return true;
  saida.clear();
  return false;
}

bool CanonizarTexto(std::string_view xml, const TElementoProcurado& alvo,
                    const TConsumidorTexto& consumidor, TResumoTexto* resumo) {
  if (alvo.Nome.empty()) return false;
  std::string pendente;
  TVarredura v(xml, TModo::Canonico, alvo, pendente, &consumidor);
  return v.Executar(resumo);
}

bool SalvarTexto(std::string_view xml, std::string& saida) {
  const TElementoProcurado nenhum{};
  TVarredura v(xml, TModo::Salvo, nenhum, saida);
  if (v.Executar(nullptr)) return true;
  saida.clear();
  return false;
}

}  // namespace dfe::xmllib
