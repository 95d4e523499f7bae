#pragma once
// TIndiceTags: where the tags of a text stand, found by one pass over it.
//
// Every "<" of the text is a mark: "<" or "</", the name that follows (up to
// the first ">", blank, ":", "<", "/", "=" or control character) and the
// character that ends the name. A search for "<name>", "<name ", "<name:",
// "</name>" or "</name:" (a name holding none of those characters) gives
// the same first position as a search of the text itself, exact or ignoring
// ASCII case, without reading the text again.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace foundation {

class TIndiceTags {
public:
  static constexpr size_t npos = std::string_view::npos;

  // Indexes the text, which must stay alive and unchanged while the index
  // is used. A text too long for the index leaves it inactive.
  void Indexar(std::string_view Texto);
  void Limpar();

  bool Ativo() const { return ativo_; }
  std::string_view Texto() const { return texto_; }

  // True when the name can be searched through the index; then Hash is the
  // name's key for Primeira.
  static bool NomeIndexavel(std::string_view Nome, uint32_t& Hash);

  // The first position p >= Desde of "<" ["/"] Nome Terminador with the
  // whole mark before Ate (p + its size <= Ate); npos when none. The name is
  // compared exactly or ignoring ASCII case. Nome must be indexable, HashNome
  // its key.
  size_t Primeira(std::string_view Nome, uint32_t HashNome, bool Fechamento, char Terminador,
                  size_t Desde, size_t Ate, bool Exato) const;

  // True when a start tag of that exact name, followed by ">", a blank or
  // ":", occurs in the text.
  bool Contem(std::string_view Nome) const;

private:
  struct Registro {
    uint32_t pos;
    uint32_t hash;
    uint32_t chave;
  };
  struct Chave {
    uint32_t hash;
    uint32_t nome;     // where the name of its first mark starts
    uint32_t tamanho;  // size of the name
    bool fechamento;
    int terminador;    // -1 at the end of the text
    uint32_t inicio;   // its positions in posicoes_
    uint32_t fim;
  };

  struct Marca {
    uint32_t nome;
    uint32_t tamanho;
    bool fechamento;
    int terminador;
  };

  const Chave* Achar(std::string_view Nome, uint32_t HashNome, bool Fechamento, int Terminador) const;

  std::string_view texto_;
  bool ativo_ = false;
  std::vector<Registro> registros_;
  std::vector<Marca> marcas_;
  std::vector<Chave> chaves_;
  std::vector<int32_t> tabela_;
  std::vector<uint32_t> posicoes_;
};

}  // namespace foundation
