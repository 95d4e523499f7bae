#pragma once
// The schema validator's message (libxml2's, in English, with the namespaces
// spelled out) told the user first in Portuguese, by the field it names.
#include <string>

namespace dfe {

// "Campo <nome>: <motivo>" for a message of a known form; empty otherwise.
// The message may carry the validator's code in front ("1871 - Element …").
std::string DescreverErroSchema(const std::string& erro);

// The Portuguese description, a line break and the message as it came; the
// message alone when it is of no known form.
std::string TextoErroSchema(const std::string& erro);

}  // namespace dfe
