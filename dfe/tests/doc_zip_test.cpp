/*
 * Runs DescompactarDocZip over base64 text of gzip and zlib data and checks the bytes it returns
 * or the message it raises. PorPython compresses kDocumento through a python3 process, so the
 * tests need that interpreter. The failure cases damage those same compressed bytes, and Msg turns
 * a raised exception into text that can be compared.
 */
#include "dfe/doc_zip.h"

#include <gtest/gtest.h>

#include "rtl/strings.h"
#include "doc_zip_test_util.h"

namespace {

using vst_test::Msg;

// Accented UTF-8 letters and an &amp; entity make the comparison show any character conversion or
// unescaping.
constexpr const char* kDocumento =
    "<resNFe versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>"
    "35240611222333000181550010000000101123456786</chNFe><xNome>Açúcar &amp; Cia</xNome></resNFe>";

// The base64 text that Python's compressor gives for the document.
std::string PorPython(const std::string& expressao) {
  return vst_test::CompactarPorPython(kDocumento, expressao);
}

TEST(DocZip, GzipEZlibDoPythonDescompactam) {
  // The last expression joins two gzip members, the first with 40 bytes of the document; the
  // expected result is both parts in order, not just the first.
  for (const char* expr : {"gzip.compress(d)", "zlib.compress(d)", "zlib.compress(d, 9)",
                           "gzip.compress(d[:40]) + gzip.compress(d[40:])"}) {
    SCOPED_TRACE(expr);
    const std::string b64 = PorPython(expr);
    ASSERT_FALSE(b64.empty());
    EXPECT_EQ(dfe::DescompactarDocZip(b64), kDocumento);
  }
}

TEST(DocZip, ConteudoInvalidoLevantaComMotivo) {
  const std::string gz = rtl::DecodeBase64(PorPython("gzip.compress(d)"));
  std::string corrompido = gz;
  corrompido[gz.size() / 2] = static_cast<char>(corrompido[gz.size() / 2] ^ 0x55);
  std::string crcErrado = gz;
  // A gzip stream ends with four CRC bytes and four length bytes, so size - 6 falls inside the
  // CRC. The compressed data stay intact and just the checksum can reveal the change.
  crcErrado[gz.size() - 6] = static_cast<char>(crcErrado[gz.size() - 6] ^ 1);

  struct Caso {
    const char* nome;
    std::string base64;
    const char* inicio;
  } casos[] = {
      {"base64", "H4sI@@@", "Documento compactado com conteúdo base64 inválido"},
      {"vazio", "", "Documento compactado incompleto"},
      {"texto puro", rtl::EncodeBase64(kDocumento), "Documento compactado corrompido: "},
      {"cortado", rtl::EncodeBase64(gz.substr(0, gz.size() / 2)), "Documento compactado incompleto"},
      {"corrompido", rtl::EncodeBase64(corrompido), "Documento compactado corrompido: "},
      {"crc", rtl::EncodeBase64(crcErrado), "Documento compactado corrompido: "},
      {"lixo no fim", rtl::EncodeBase64(rtl::DecodeBase64(PorPython("zlib.compress(d)")) + "xx"),
       "Documento compactado corrompido: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_TRUE(Msg([&] { dfe::DescompactarDocZip(c.base64); }).starts_with(c.inicio))
        << Msg([&] { dfe::DescompactarDocZip(c.base64); });
  }
}

TEST(DocZip, TamanhoDescompactadoLimitado) {
  // 64 MiB of one repeated character pack into less than 200000 base64 characters, so the size of
  // the input gives no hint of the output. The default limit is 16777216 bytes, a quarter of that
  // output.
  const std::string bomba = PorPython("gzip.compress(b\"0\" * (64 * 1024 * 1024))");
  ASSERT_LT(bomba.size(), 200000u);
  EXPECT_EQ(Msg([&] { dfe::DescompactarDocZip(bomba); }),
            "Documento descompactado maior que o máximo permitido de 16777216 bytes");
  const std::string b64 = PorPython("zlib.compress(d)");
  const std::string doc = kDocumento;
  // The limit is inclusive: a document of exactly that many bytes passes, and a limit one byte
  // smaller raises.
  EXPECT_EQ(dfe::DescompactarDocZip(b64, doc.size()), doc);
  EXPECT_NE(Msg([&] { dfe::DescompactarDocZip(b64, doc.size() - 1); }), "(nothing raised)");
}

}  // namespace
