#pragma once
// The compressed documents of the distribution and download answers
// (docZip, procNFeZip, ...): base64 text of a gzip or zlib stream. The
// inflated size is capped, so a small answer can never expand into a huge
// allocation.
#include <cstddef>
#include <string>
#include <string_view>

namespace dfe {

// Far above the largest fiscal document the authorities accept.
inline constexpr std::size_t kTamanhoMaximoDocZip = 16u * 1024u * 1024u;

// The document carried by a base64 docZip text. Raises EVstDFeException
// with the reason (bad base64, damaged or incomplete stream, inflated size
// above TamanhoMaximo).
std::string DescompactarDocZip(std::string_view Base64,
                               std::size_t TamanhoMaximo = kTamanhoMaximoDocZip);

// Inflates a gzip stream (recognised by its first bytes 1F 8B) or, failing
// that, a zlib stream. Raises as DescompactarDocZip.
std::string Descompactar(std::string_view Dados, std::size_t TamanhoMaximo = kTamanhoMaximoDocZip);

// The gzip stream of the data (messages sent compressed, nfeDadosMsgZip).
std::string CompactarGzip(std::string_view Dados);

}  // namespace dfe
