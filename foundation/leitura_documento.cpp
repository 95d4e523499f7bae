/*
 * Scans for a forbidden character before touching the reader, then runs the callback between a
 * swap of its text and a guard that undoes it.
 */
#include "foundation/leitura_documento.h"

#include <string>
#include <utility>

#include "rtl/exception.h"
#include "rtl/format.h"
#include "rtl/text.h"

namespace foundation {

bool LerSomenteElementos(TLeitor& L, const std::function<bool()>& Ler) {
  const size_t proibido = rtl::FindNonXmlChar(L.Arquivo);
  if (proibido != std::string::npos) {
    throw rtl::Exception(rtl::Format("XML com caractere inválido na posição %d",
                                     {static_cast<int64_t>(proibido) + 1}));
  }
  // Being a local destructor, this also runs when Ler throws; Niveis[0] is refreshed from Arquivo
  // even when nothing was swapped.
  struct Restaurar {
    TLeitor& L;
    std::string original;
    bool trocado = false;
    ~Restaurar() {
      if (trocado) L.Arquivo = std::move(original);
      L.Niveis[0] = L.Arquivo;
    }
  } restaurar{L, {}};
  if (TLeitor::TemMarcacaoEspecial(L.Arquivo)) {
    std::string somente = TLeitor::SomenteElementos(L.Arquivo);
    restaurar.original = std::exchange(L.Arquivo, std::move(somente));
    restaurar.trocado = true;
  }
  L.Niveis[0] = L.Arquivo;
  return Ler();
}

}  // namespace foundation
