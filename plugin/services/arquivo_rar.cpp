#include "plugin/services/arquivo_rar.h"

#include <zlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/exception.h"
#include "rtl/files.h"

namespace plugin {

namespace fs = std::filesystem;

namespace {

constexpr unsigned char kMarcador[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint16_t kLongBlock = 0x8000, kArquivoGrande = 0x0100, kNomeUnicode = 0x0200;

void Le16(std::string& b, uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}
void Le32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// HEAD_CRC is the low half of the CRC-32 of the header from HEAD_TYPE on.
std::string Cabecalho(unsigned char tipo, uint16_t flags, const std::string& resto) {
  std::string corpo;
  corpo += static_cast<char>(tipo);
  Le16(corpo, flags);
  Le16(corpo, static_cast<uint16_t>(corpo.size() + 2 + 2 + resto.size()));
  corpo += resto;
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(corpo.data()), static_cast<uInt>(corpo.size()));
  std::string h;
  Le16(h, static_cast<uint16_t>(crc & 0xFFFF));
  return h + corpo;
}

uint32_t HoraDos(const fs::path& p) {
  std::error_code ec;
  const auto t = fs::last_write_time(p, ec);
  std::time_t s = ec ? std::time(nullptr)
                     : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
  std::tm tm{};
  localtime_r(&s, &tm);
  if (tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01, the earliest DOS date
  return (static_cast<uint32_t>(tm.tm_year - 80) << 25) | (static_cast<uint32_t>(tm.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(tm.tm_mday) << 16) | (static_cast<uint32_t>(tm.tm_hour) << 11) |
         (static_cast<uint32_t>(tm.tm_min) << 5) | static_cast<uint32_t>(tm.tm_sec / 2);
}

bool SoAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string LerTudo(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) throw rtl::EInOutError("Não foi possível ler o arquivo: " + arquivo);
  // A read error inside the stream buffer comes out as the library's own exception.
  try {
    std::string dados((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f.bad()) return dados;
  } catch (const std::ios_base::failure&) {
  }
  throw rtl::EInOutError("Não foi possível ler o arquivo: " + arquivo);
}

// The process's umask, read without changing it (umask() cannot read it alone, and
// setting it even for a moment would touch the files other threads create meanwhile).
mode_t MascaraDoProcesso() {
  std::ifstream status("/proc/self/status");
  std::string linha;
  while (std::getline(status, linha))
    if (linha.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(linha.c_str() + 6, nullptr, 8));
  const mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

}  // namespace

void TArquivoRar::Adicionar(const std::string& arquivo) {
  const std::string nome = fs::path(arquivo).filename().string();
  for (std::string& a : arquivos_)
    if (fs::path(a).filename().string() == nome) {
      a = arquivo;
      return;
    }
  arquivos_.push_back(arquivo);
}

void TArquivoRar::Gravar() const {
  const fs::path destino(caminho_);
  fs::path pasta = destino.parent_path();
  if (pasta.empty()) pasta = ".";
  std::string modelo = (pasta / (destino.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(modelo.data());
  if (fd < 0) throw rtl::EInOutError("Não foi possível criar o arquivo compactado: " + caminho_);
  // mkstemp creates the file for its owner alone; the archive gets the mode of any new file of the user.
  const mode_t mascara = MascaraDoProcesso();
  const bool modoPosto = ::fchmod(fd, 0666 & ~mascara) == 0;
  ::close(fd);
  const std::string temporario = modelo;
  try {
    if (!modoPosto) throw rtl::EInOutError("Não foi possível criar o arquivo compactado: " + caminho_);
    std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(kMarcador), sizeof kMarcador);
    std::string principal;
    Le16(principal, 0);
    Le32(principal, 0);
    out << Cabecalho(0x73, 0, principal);
    for (const std::string& arquivo : arquivos_) {
      const std::string dados = LerTudo(arquivo);
      const std::string nome = fs::path(arquivo).filename().string();
      const uint64_t tamanho = dados.size();
      uint16_t flags = kLongBlock;
      if (tamanho > 0xFFFFFFFFull) flags |= kArquivoGrande;
      // Without a zero byte in the name field, a Unicode name is read as UTF-8.
      if (!SoAscii(nome)) flags |= kNomeUnicode;
      const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(dados.data()),
                              static_cast<uInt>(dados.size()));
      std::string r;
      Le32(r, static_cast<uint32_t>(tamanho));  // PACK_SIZE
      Le32(r, static_cast<uint32_t>(tamanho));  // UNP_SIZE
      r += static_cast<char>(3);                // host OS: Unix
      Le32(r, static_cast<uint32_t>(crc));
      Le32(r, HoraDos(arquivo));
      r += static_cast<char>(20);    // version needed: 2.0
      r += static_cast<char>(0x30);  // method: store
      Le16(r, static_cast<uint16_t>(nome.size()));
      Le32(r, 0100644);  // regular file, rw-r--r--
      if (flags & kArquivoGrande) {
        Le32(r, static_cast<uint32_t>(tamanho >> 32));
        Le32(r, static_cast<uint32_t>(tamanho >> 32));
      }
      r += nome;
      out << Cabecalho(0x74, flags, r);
      out.write(dados.data(), static_cast<std::streamsize>(dados.size()));
    }
    out << Cabecalho(0x7B, 0x4000, "");
    out.close();
    if (!out) throw rtl::EInOutError("Não foi possível gravar o arquivo compactado: " + caminho_);
    std::error_code ec;
    fs::rename(temporario, destino, ec);
    if (ec) throw rtl::EInOutError("Não foi possível gravar o arquivo compactado: " + caminho_);
  } catch (...) {
    std::error_code ec;
    fs::remove(temporario, ec);
    throw;
  }
}

}  // namespace plugin
