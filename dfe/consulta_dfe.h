#pragma once
// What the protocol queries of both document families share: the text that
// holds a processed document together with the events of its answer.
#include <string>

namespace dfe {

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
