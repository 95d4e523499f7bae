#pragma once
// What the protocol queries of both document families share: the key they
// ask for, and the text that holds a processed document together with the
// events of its answer.
#include <string>

#include "foundation/chave_acesso.h"
#include "rtl/text.h"

namespace dfe {

// The digits of the access key Valor given to a query; raises Excecao
// "Chave "<Valor as given>" inválida." when they are no valid key.
template <class Excecao>
std::string DigitosDaChave(const std::string& Valor) {
  std::string digitos = rtl::KeepDigits(Valor);
  if (!foundation::ValidarChaveAcesso(digitos)) throw Excecao("Chave \"" + Valor + "\" inválida.");
  return digitos;
}

// The element names of that text, each family's own.
struct TNomesDocumentoComEventos {
  const char* Raiz;      // the text's root
  const char* Proc;      // holds the processed envelope's content
  const char* Envelope;  // the processed envelope of the document
  const char* Eventos;   // the answer's processed events
  const char* Resposta;  // the answer's root
  bool Declaracao;       // the text opens with the UTF-8 XML declaration
};

// Raiz holding Proc (attribute versao) with the content of the Envelope
// element of Processado, then Eventos (versao) with the answer's text from
// its first Eventos element up to the end tag of its root Resposta, taken as
// it stands. Empty when the answer carries no event.
std::string DocumentoComEventos(const TNomesDocumentoComEventos& Nomes, const std::string& versao,
                                const std::string& Processado, const std::string& Resposta);

}  // namespace dfe
