#include "dfe/backends/xml_texto.h"

#include <algorithm>
#include <array>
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
  std::string Valor;  // after attribute-value normalisation and reference decoding
};

struct TAberto {
  std::string_view Nome;
  std::string_view Namespace;  // default namespace in scope
};

enum class TModo { Canonico, Salvo };

// Well inside libxml2's own limits (nesting depth, text size), which the
// tree road enforces.
constexpr size_t kProfundidadeMaxima = 200;
constexpr size_t kTamanhoMaximo = 8u << 20;

// One pass over the text. Any construct outside the simple form ends the
// pass with false; so does any well-formedness error, so a true answer is
// only given for text that libxml2 reads without complaint.
class TVarredura {
public:
  TVarredura(std::string_view xml, TModo modo, const TElementoProcurado& alvo, std::string& saida)
      : xml_(xml), modo_(modo), alvo_(alvo), saida_(saida) {}

  bool Executar(TResumoTexto* resumo) {
    saida_.clear();
    if (xml_.size() > kTamanhoMaximo) return false;
    if (!Prologo()) return false;
    if (p_ >= xml_.size() || xml_[p_] != '<') return false;
    while (p_ < xml_.size()) {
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
      resumo->TagVazia = tagVazia_;
      resumo->Assinatura = assinatura_;
    }
    if (modo_ == TModo::Salvo) return true;
    if (!achou_ && !temReserva_) return false;
    if (!achou_) saida_.swap(reserva_);
    return true;
  }

private:
  std::string_view xml_;
  size_t p_ = 0;
  TModo modo_;
  const TElementoProcurado& alvo_;
  std::string& saida_;
  std::vector<TAberto> abertos_;
  std::vector<TAtributo> atributos_;
  std::string_view nomeRaiz_;
  bool viuRaiz_ = false;
  bool tagVazia_ = false;
  bool assinatura_ = false;

  // The element being written: its depth in abertos_ (0: none) and where.
  size_t profundidade_ = 0;
  std::string* destino_ = nullptr;
  bool achou_ = false;        // the element with the Id is written in saida_
  bool temReserva_ = false;   // the first of the name, in reserva_, for want of the Id
  bool viuPrimeiro_ = false;  // an element of the name was seen
  std::string reserva_;

  bool Escrevendo() const { return destino_ != nullptr; }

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

  // An attribute value between its quotes, normalised: a literal blank
  // becomes a space (a CR LF pair one space), references are decoded.
  bool ValorDeAtributo(std::string& valor) {
    if (p_ >= xml_.size() || (xml_[p_] != '"' && xml_[p_] != '\'')) return false;
    const char aspas = xml_[p_++];
    valor.clear();
    while (p_ < xml_.size()) {
      const char c = xml_[p_];
      const auto u = static_cast<unsigned char>(c);
      if (c == aspas) {
        ++p_;
        return true;
      }
      if (c == '<') return false;
      if (c == '&') {
        ++p_;
        if (!Referencia(valor)) return false;
      } else if (c == '\r') {
        valor.push_back(' ');
        ++p_;
        if (p_ < xml_.size() && xml_[p_] == '\n') ++p_;
      } else if (c == '\t' || c == '\n') {
        valor.push_back(' ');
        ++p_;
      } else if (u >= 0x20 && u < 0x80) {
        valor.push_back(c);
        ++p_;
      } else {
        const size_t n = rtl::XmlCharLength(xml_, p_);
        if (n == 0) return false;
        valor.append(xml_.substr(p_, n));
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

  bool InicioDeElemento() {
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
    atributos_.clear();
    bool vazio = false;
    for (;;) {
      const size_t antes = p_;
      PularBrancos();
      if (p_ >= xml_.size()) return false;
      if (xml_[p_] == '>') {
        ++p_;
        break;
      }
      if (xml_[p_] == '/') {
        if (p_ + 1 >= xml_.size() || xml_[p_ + 1] != '>') return false;
        p_ += 2;
        vazio = true;
        tagVazia_ = true;
        break;
      }
      if (p_ == antes) return false;  // attributes are separated by blanks
      std::string_view nomeAtr;
      if (!Nome(nomeAtr)) return false;
      if (p_ < xml_.size() && xml_[p_] == ':') return false;
      PularBrancos();
      if (p_ >= xml_.size() || xml_[p_] != '=') return false;
      ++p_;
      PularBrancos();
      std::string valor;
      const size_t inicioValor = p_ + 1;
      if (!ValorDeAtributo(valor)) return false;
      if (nomeAtr == "xmlns") {
        // Written without references, so the source stands for the value.
        ns = xml_.substr(inicioValor, p_ - 1 - inicioValor);
        if (declaraNs || ns != valor || !NamespaceSimples(ns)) return false;
        declaraNs = true;
        continue;
      }
      if (nomeAtr.size() >= 3 && (nomeAtr[0] | 0x20) == 'x' && (nomeAtr[1] | 0x20) == 'm' &&
          (nomeAtr[2] | 0x20) == 'l')
        return false;  // names beginning with "xml" are reserved
      for (const TAtributo& a : atributos_)
        if (a.Nome == nomeAtr) return false;
      atributos_.push_back({nomeAtr, std::move(valor)});
    }

    // Is this the element sought?
    if (!Escrevendo() && modo_ == TModo::Canonico && !achou_ && nome == alvo_.Nome) {
      bool comId = alvo_.Id.empty();
      if (!comId) {
        for (const TAtributo& a : atributos_)
          if (a.Nome == alvo_.AtributoId && a.Valor == alvo_.Id) comId = true;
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
        if (comId) achou_ = true;
      }
    } else if (Escrevendo() && modo_ == TModo::Canonico && nome == alvo_.Nome && !achou_ &&
               !alvo_.Id.empty()) {
      return false;  // one element of the name inside another: left to the tree
    }
    if (modo_ == TModo::Salvo && !destino_) {
      destino_ = &saida_;
      profundidade_ = 1;
    }

    abertos_.push_back({nome, ns});
    if (Escrevendo()) {
      std::string& out = *destino_;
      out.push_back('<');
      out.append(nome);
      if (modo_ == TModo::Canonico) {
        const bool apice = abertos_.size() == profundidade_;
        if (apice ? !ns.empty() : ns != nsPai) {
          out += " xmlns=\"";
          out.append(ns);
          out.push_back('"');
        }
        std::sort(atributos_.begin(), atributos_.end(),
                  [](const TAtributo& a, const TAtributo& b) { return a.Nome < b.Nome; });
        for (const TAtributo& a : atributos_) {
          out.push_back(' ');
          out.append(a.Nome);
          out += "=\"";
          EscaparAtributoC14N(out, a.Valor);
          out.push_back('"');
        }
      } else {
        if (declaraNs) {
          out += " xmlns=\"";
          out.append(ns);
          out.push_back('"');
        }
        for (const TAtributo& a : atributos_) {
          if (!ValorSalvoSimples(a.Valor)) return false;
          out.push_back(' ');
          out.append(a.Nome);
          out += "=\"";
          out.append(a.Valor);
          out.push_back('"');
        }
      }
      out.push_back('>');
    }
    if (vazio) Fechar();
    return true;
  }

  void Fechar() {
    if (Escrevendo()) {
      std::string& out = *destino_;
      out.append("</", 2);
      out.append(abertos_.back().Nome);
      out.push_back('>');
      if (abertos_.size() == profundidade_) {
        destino_ = nullptr;
        profundidade_ = 0;
      }
    }
    abertos_.pop_back();
  }

  bool FimDeElemento() {
    p_ += 2;  // "</"
    std::string_view nome;
    if (!Nome(nome) || abertos_.empty() || nome != abertos_.back().Nome) return false;
    PularBrancos();
    if (p_ >= xml_.size() || xml_[p_] != '>') return false;
    ++p_;
    Fechar();
    return true;
  }

  // Character data up to the next "<".
  bool Texto() {
    if (abertos_.empty()) return false;
    std::string* out = destino_;
    const bool canonico = modo_ == TModo::Canonico;
    while (p_ < xml_.size()) {
      // A run of characters written as they are.
      size_t j = p_;
      while (j < xml_.size() && kTextoComoEsta[static_cast<unsigned char>(xml_[j])]) ++j;
      if (out) out->append(xml_.substr(p_, j - p_));
      p_ = j;
      if (p_ >= xml_.size()) return false;
      const char c = xml_[p_];
      const auto u = static_cast<unsigned char>(c);
      if (c == '<') return true;
      if (c == '&') {
        ++p_;
        std::string ch;
        if (!Referencia(ch)) return false;
        if (out) Escapar(*out, ch, canonico);
      } else if (c == '>') {
        if (p_ >= 2 && xml_[p_ - 1] == ']' && xml_[p_ - 2] == ']') return false;
        if (out) *out += "&gt;";
        ++p_;
      } else if (c == '\r') {
        ++p_;
        if (p_ < xml_.size() && xml_[p_] == '\n') ++p_;
        if (out) Escapar(*out, "\n", canonico);
      } else if (c == '\n' || c == '\t') {
        ++p_;
        if (out) Escapar(*out, std::string_view(&c, 1), canonico);
      } else if (u < 0x20) {
        return false;
      } else {
        const size_t n = rtl::XmlCharLength(xml_, p_);
        if (n == 0) return false;
        if (out) out->append(xml_.substr(p_, n));
        p_ += n;
      }
    }
    return false;
  }

  // A CDATA section is character data like any other to both forms.
  bool SecaoCData() {
    if (abertos_.empty()) return false;
    p_ += 9;  // "<![CDATA["
    const size_t fim = xml_.find("]]>", p_);
    if (fim == std::string_view::npos) return false;
    std::string* out = destino_;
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
        const size_t n = rtl::XmlCharLength(xml_.substr(0, fim), p_);
        if (n == 0) return false;
        if (out) out->append(xml_.substr(p_, n));
        p_ += n;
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

bool SalvarTexto(std::string_view xml, std::string& saida) {
  const TElementoProcurado nenhum{};
  TVarredura v(xml, TModo::Salvo, nenhum, saida);
  if (v.Executar(nullptr)) return true;
  saida.clear();
  return false;
}

}  // namespace dfe::xmllib
