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

// Texto.find(Marca, Desde) for a Marca that begins with "<": the text's
// "<" are found sixteen bytes at a time and compared there, without a call
// for each tag (a search for a tag stops at every "<" of a document).
size_t BuscarMarca(std::string_view Texto, std::string_view Marca, size_t Desde = 0);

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

  // As Primeira for any name: false when the name cannot be searched through
  // the index (the text must then be searched itself); otherwise Posicao is
  // the position or npos. The keys of the names asked for are remembered by
  // where the name lies and what it holds, so a reader asking for the same
  // names again and again finds them at once; the memory makes these calls
  // unfit for two threads at a time on one index.
  bool Buscar(std::string_view Nome, bool Fechamento, char Terminador, size_t Desde, size_t Ate, bool Exato,
              size_t& Posicao) const;

  // Buscar, ignoring case, for the start "<Nome>" and the end "</Nome>" of
  // a field at once; the end is looked for only when the start is found.
  bool BuscarCampo(std::string_view Nome, size_t Desde, size_t Ate, size_t& Abertura, size_t& Fechamento) const;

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
    bool exata;        // every mark of the key spells its name as the first does
    mutable uint32_t dica;  // of its positions, the one found last
  };

  // What the index learnt of a name asked for: its key, and the keys of its
  // marks ("<" or "</", and ">", " " or ":" after it) once looked up.
  static constexpr int32_t kAusente = -1, kPorBuscar = -2;
  static constexpr size_t kMaxLembrado = 24;
  struct Lembranca {
    const char* nome = nullptr;
    uint32_t geracao = 0;
    uint32_t uso = 0;  // when last asked for
    uint32_t hash = 0;
    uint16_t tamanho = 0;
    bool indexavel = false;
    int32_t chaves[6] = {};
    char copia[kMaxLembrado] = {};
  };
  Lembranca& Lembrar(std::string_view Nome) const;
  const Chave* ChaveDe(Lembranca& l, std::string_view Nome, bool Fechamento, char Terminador) const;

  struct Marca {
    uint32_t nome;
    uint32_t tamanho;
    bool fechamento;
    int terminador;
  };

  const Chave* Achar(std::string_view Nome, uint32_t HashNome, bool Fechamento, int Terminador) const;
  size_t PrimeiraDaChave(const Chave& k, std::string_view Nome, bool Fechamento, size_t Desde, size_t Ate,
                         bool Exato) const;

  std::string_view texto_;
  bool ativo_ = false;
  std::vector<Registro> registros_;
  std::vector<Marca> marcas_;
  std::vector<Chave> chaves_;
  std::vector<int32_t> tabela_;
  std::vector<uint32_t> posicoes_;
  mutable std::vector<Lembranca> lembrados_;
  mutable Lembranca avulsa_;  // a name too long to remember
  uint32_t geracao_ = 1;
  mutable uint32_t relogio_ = 0;
};

}  // namespace foundation
