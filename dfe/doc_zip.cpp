/*
 * Turns the base64 text of a compressed document into its inflated bytes, and plain data into
 * gzip. Text passes from DescompactarElementoDocZip to TLimiteResposta::Descompactar, then
 * DescompactarDocZip decodes it and the free Descompactar inflates it block by block under a byte
 * cap. The TLimiteResposta object carries the budget left between documents, so one object has to
 * serve the whole answer. TDocZipItem::XML later cuts the main element out of the kept document.
 */
#include "dfe/doc_zip.h"

#include <zlib.h>

#include <algorithm>

#include "foundation/vst_dfe_exception.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace dfe {

namespace {

using foundation::EVstDFeException;

bool Gzip(std::string_view d) {
  return d.size() >= 2 && static_cast<unsigned char>(d[0]) == 0x1F &&
         static_cast<unsigned char>(d[1]) == 0x8B;
}

// Owns the inflate state, so each throw or return in Descompactar releases it. aberto turns true
// only after inflateInit2 succeeds, which keeps inflateEnd off a state that was never set up.
struct Fluxo {
  z_stream z{};
  bool aberto = false;
  ~Fluxo() {
    if (aberto) inflateEnd(&z);
  }
};

// A stream that inflates past the size allowed.
class EExcedido : public EVstDFeException {
public:
  using EVstDFeException::EVstDFeException;
};

// zlib leaves msg null for some failures, such as a stream that asks for a preset dictionary; the
// fixed text is used then.
[[noreturn]] void Corrompido(const z_stream& z) {
  std::string motivo = z.msg ? z.msg : "fluxo inválido";
  throw EVstDFeException("Documento compactado corrompido: " + motivo);
}

}  // namespace

std::string Descompactar(std::string_view Dados, std::size_t TamanhoMaximo) {
  const bool gzip = Gzip(Dados);
  Fluxo f;
  // 15 + 16: the gzip wrapper only; 15: the zlib wrapper only.
  if (inflateInit2(&f.z, gzip ? 15 + 16 : 15) != Z_OK)
    throw EVstDFeException("Falha ao iniciar a descompactação do documento");
  f.aberto = true;
  f.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Dados.data()));
  f.z.avail_in = static_cast<uInt>(Dados.size());

  std::string saida;
  char bloco[16384];
  for (;;) {
    f.z.next_out = reinterpret_cast<Bytef*>(bloco);
    f.z.avail_out = sizeof bloco;
    const int r = inflate(&f.z, Z_NO_FLUSH);
    const std::size_t produzidos = sizeof bloco - f.z.avail_out;
    // Checked before the append, so saida never grows past the cap; a document of exactly
    // TamanhoMaximo bytes passes. saida is kept across gzip members, so the cap covers their sum.
    if (saida.size() + produzidos > TamanhoMaximo)
      throw EExcedido("Documento descompactado maior que o máximo permitido de " +
                             rtl::IntToStr(static_cast<int64_t>(TamanhoMaximo)) + " bytes");
    saida.append(bloco, produzidos);
    if (r == Z_STREAM_END) {
      // A gzip file may hold further members, each a stream of its own.
      if (gzip && f.z.avail_in > 0 &&
          Gzip(std::string_view(reinterpret_cast<const char*>(f.z.next_in), f.z.avail_in))) {
        if (inflateReset(&f.z) != Z_OK) Corrompido(f.z);
        continue;
      }
      if (f.z.avail_in > 0)
        throw EVstDFeException("Documento compactado corrompido: dados após o fim do fluxo");
      return saida;
    }
    // No progress with room to write: the input ended before the stream did.
    if (r == Z_BUF_ERROR)
      throw EVstDFeException("Documento compactado incompleto");
    if (r != Z_OK) Corrompido(f.z);
  }
}

std::string DescompactarDocZip(std::string_view Base64, std::size_t TamanhoMaximo) {
  std::string dados;
  try {
    dados = rtl::DecodeBase64(Base64);
  } catch (const rtl::EConvertError&) {
    throw EVstDFeException("Documento compactado com conteúdo base64 inválido");
  }
  return Descompactar(dados, TamanhoMaximo);
}

std::string CompactarGzip(std::string_view Dados) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EVstDFeException("Falha ao compactar os dados");
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room to end
  // the stream.
  std::string saida(deflateBound(&z, static_cast<uLong>(Dados.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Dados.data()));
  z.avail_in = static_cast<uInt>(Dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int r = deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw EVstDFeException("Falha ao compactar os dados");
  return saida;
}

std::string TLimiteResposta::Descompactar(std::string_view Base64) {
  // The smaller of the two caps applies. After documents of 16, 16, 16 and 10 MiB, FRestante is 6
  // MiB, so a 7 MiB document fails here although it fits the cap for one.
  const std::size_t maximo = std::min(kTamanhoMaximoDocZip, FRestante);
  std::string documento;
  try {
    documento = DescompactarDocZip(Base64, maximo);
  } catch (const EExcedido&) {
    // When the document's own cap was the one exceeded, its message stands, since asking for it
    // alone would not help.
    if (maximo == kTamanhoMaximoDocZip) throw;
    throw EVstDFeException(
        "Documento não descompactado: os documentos da resposta passam do máximo permitido de " +
        rtl::IntToStr(static_cast<int64_t>(kTamanhoMaximoRespostaDocZip)) + " bytes descompactados; " +
        FComoPedir);
  }
  // Cannot wrap below zero, as the size is at most maximo; a document that failed takes nothing
  // from the budget.
  FRestante -= documento.size();
  return documento;
}

std::string DescompactarElementoDocZip(std::string_view Elemento, TLimiteResposta& Limite) {
  const size_t inicio = Elemento.find('>');
  const size_t fim = Elemento.find("</docZip");
  if (inicio == std::string_view::npos || fim == std::string_view::npos || fim < inicio)
    throw rtl::Exception("Documento compactado sem conteúdo");
  return Limite.Descompactar(Elemento.substr(inicio + 1, fim - inicio - 1));
}

std::string TDocZipItem::XML() const {
  if (FElemento.empty()) return {};
  foundation::TLeitor L;
  L.Arquivo = FInfZip;
  if (L.ExtrairGrupo(1, FElemento).empty()) return {};
  return ComDeclaracaoXML(L.Grupo);
}

std::string ComDeclaracaoXML(const std::string& Elemento) {
  if (Elemento.find("<?xml") != std::string::npos) return Elemento;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Elemento;
}

}  // namespace dfe
