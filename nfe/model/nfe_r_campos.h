#pragma once
// The typed field reads of the document readers (foundation/leitor_campos.h)
// and the NF-e reader's tag index. Internal to nfe_r*.cpp.
#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>

#include "foundation/leitor.h"
#include "foundation/leitor_campos.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace nfe::leitura {

using foundation::TLeitor;
using namespace foundation::leitura;

// The names of the start tags that occur in a text: "<" name followed by ">",
// a blank or ":", the three forms by which the field reader finds a group. A
// group whose name is not here cannot be extracted from that text or from any
// part of it, so the reader skips its search (a whole-document scan each).
class TIndiceTags {
public:
  void Limpar() { nomes_.clear(); }
  void Acrescentar(std::string_view texto) {
    size_t i = 0;
    while ((i = texto.find('<', i)) != std::string_view::npos) {
      const size_t inicio = ++i;
      while (i < texto.size() && !Fim(texto[i])) ++i;
      if (i < texto.size() && i > inicio && (texto[i] == '>' || texto[i] == ' ' || texto[i] == ':'))
        nomes_.emplace(texto.substr(inicio, i - inicio));
    }
  }
  bool Contem(std::string_view nome) const { return nomes_.count(std::string(nome)) != 0; }

private:
  static bool Fim(char c) {
    return c == '>' || c == ' ' || c == ':' || c == '<' || c == '/' || c == '=' ||
           static_cast<unsigned char>(c) < ' ';
  }
  std::unordered_set<std::string> nomes_;
};

}  // namespace nfe::leitura
