#pragma once
// The first step of every document reader (NF-e, MDF-e): a text that holds
// malformed UTF-8 or a character XML forbids is refused before anything is
// read, and the reading runs over the document's elements only (comments,
// processing instructions and declarations left out, CDATA as text), so the
// values read are the values a signature covers. The caller's text is given
// back in Arquivo as it was, however the reading ends.
#include <functional>

#include "foundation/leitor.h"

namespace foundation {

// Raises rtl::Exception "XML com caractere inválido na posição N"; otherwise
// the result of Ler, run with L.Arquivo (and L.Niveis[0]) holding the
// elements-only text.
bool LerSomenteElementos(TLeitor& L, const std::function<bool()>& Ler);

}  // namespace foundation
