/*
 * Encrypts texts for storage with AES-256-GCM and turns them back, under one key kept in a file.
 * The key's path comes from a process-wide setting guarded by a mutex, else from the environment,
 * else from the user's home folder, and is worked out anew on each call. Encrypting may create a
 * missing key file, while decrypting only reads it. The context is authenticated with the value,
 * so decrypting needs the same context that encrypting was given.
 */
#include "dfe/secret_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "dfe/dfe_ssl_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "rtl/strings.h"

namespace dfe {

using foundation::EVstDFeException;

namespace {

// Both the check for an encrypted value and the decoder rely on this prefix; changing it would
// leave values already stored unreadable.
constexpr std::string_view kMarca = "vst-aes256gcm:";
constexpr size_t kTamChave = 32;
constexpr size_t kTamNonce = 12;
constexpr size_t kTamTag = 16;

// Guards the path and the creation flag below, which are one setting: read or change them only
// while holding it.
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
std::string& CaminhoDefinido() {
  static std::string c;
  return c;
}
bool& CriarDefinido() {
  static bool c = true;
  return c;
}

std::string PastaPessoal() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}

std::string CaminhoChave(bool* criar = nullptr) {
  {
    std::lock_guard<std::mutex> l(Mutex());
    // Creation is refused only when a path was set together with false; with an empty path the
    // flag has no effect.
    if (criar) *criar = CriarDefinido() || CaminhoDefinido().empty();
    if (!CaminhoDefinido().empty()) return CaminhoDefinido();
  }
  if (const char* e = std::getenv("VESTREL_CHAVE_SEGREDOS"); e && *e) return e;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
    return rtl::IncludeTrailingPathDelimiter(x) + "vestrel/segredos.chave";
  const std::string casa = PastaPessoal();
  if (casa.empty())
    throw EVstDFeException("Pasta do usuário não encontrada para guardar a chave dos segredos");
  return rtl::IncludeTrailingPathDelimiter(casa) + ".config/vestrel/segredos.chave";
}

[[noreturn]] void ErroChave(const std::string& texto, const std::string& caminho) {
  throw EVstDFeException(texto + ": " + caminho);
}

// Reads the key; false when the file does not exist.
bool LerChave(const std::string& caminho, TTextoSecreto& chave) {
  // A symbolic link as the last path component makes the open fail, and that raises an error
  // instead of counting as a missing file.
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    ErroChave("Arquivo de chave dos segredos não pode ser lido", caminho);
  }
  struct Fechar {
    int fd;
    ~Fechar() { ::close(fd); }
  } fechar{fd};
  // The checks run on the open descriptor, so they concern the very file that is read. With the
  // mask 027, mode 0640 passes, while 0660 and 0644 are refused.
  struct stat st {};
  // Group read only: the users of one company share the key through its group.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0) ||
      (st.st_mode & 027) != 0 || st.st_size != static_cast<off_t>(kTamChave))
    ErroChave("Arquivo de chave dos segredos inseguro ou inválido", caminho);
  chave.Texto().assign(kTamChave, '\0');
  size_t lido = 0;
  // A read may give fewer bytes than asked, so it continues until all 32 are in.
  while (lido < kTamChave) {
    const ssize_t n = ::read(fd, chave.Texto().data() + lido, kTamChave - lido);
    if (n <= 0) ErroChave("Arquivo de chave dos segredos não pode ser lido", caminho);
    lido += static_cast<size_t>(n);
  }
  return true;
}

// Makes a new key file without ever replacing one: the key is written to a
// private temporary file that is then linked under the final name.
void CriarChave(const std::string& caminho) {
  const std::string pasta = rtl::ExtractFileDir(caminho);
  if (!pasta.empty() && !rtl::DirectoryExists(pasta)) {
    const std::string avo = rtl::ExtractFileDir(pasta);
    if (!avo.empty() && !rtl::DirectoryExists(avo) && !rtl::ForceDirectories(avo))
      ErroChave("Não foi possível criar a pasta da chave dos segredos", pasta);
    // EEXIST is accepted because another process may have made the folder since the check above.
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST)
      ErroChave("Não foi possível criar a pasta da chave dos segredos", pasta);
  }
  TTextoSecreto chave;
  chave.Texto().assign(kTamChave, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(chave.Texto().data()), kTamChave) != 1)
    ErroChave("Não foi possível gerar a chave dos segredos", caminho);

  // The temporary file sits beside the final one because a hard link cannot cross file systems.
  std::string temp = caminho + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) ErroChave("Não foi possível criar o arquivo de chave dos segredos", caminho);
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t escrito = 0;
  while (ok && escrito < kTamChave) {
    const ssize_t n = ::write(fd, chave.Texto().data() + escrito, kTamChave - escrito);
    if (n <= 0) ok = false;
    else escrito += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  // EEXIST counts as success: another process has put its key there first, and the one made here
  // is dropped.
  if (ok && ::link(temp.c_str(), caminho.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(temp.c_str());
  if (!ok) ErroChave("Não foi possível criar o arquivo de chave dos segredos", caminho);
}

void ObterChave(bool criar, TTextoSecreto& chave) {
  bool podeCriar = true;
  const std::string caminho = CaminhoChave(&podeCriar);
  if (LerChave(caminho, chave)) return;
  if (!criar || !podeCriar) ErroChave("Arquivo de chave dos segredos não encontrado", caminho);
  CriarChave(caminho);
  // The key is read back from the file, since the one that stands there may be another process's.
  if (!LerChave(caminho, chave))
    ErroChave("Arquivo de chave dos segredos não encontrado", caminho);
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

void SetArquivoChaveSegredos(std::string caminho, bool criar) {
  std::lock_guard<std::mutex> l(Mutex());
  CaminhoDefinido() = std::move(caminho);
  CriarDefinido() = criar;
}

std::string ArquivoChaveSegredos() { return CaminhoChave(); }

bool EhSegredoCifrado(std::string_view valor) { return valor.starts_with(kMarca); }

std::string CifrarSegredo(std::string_view texto, std::string_view contexto) {
  if (texto.empty()) return "";
  TTextoSecreto chave;
  ObterChave(true, chave);
  // The layout is nonce, ciphertext, tag. GCM keeps the text's length, so 5 bytes of text give 12
  // + 5 + 16 = 33 before Base64.
  std::string saida(kTamNonce + texto.size() + kTamTag, '\0');
  auto* out = reinterpret_cast<unsigned char*>(saida.data());
  // Each call draws a new nonce, because GCM loses its protection when one repeats under the same
  // key.
  if (RAND_bytes(out, kTamNonce) != 1) throw EVstDFeException("Não foi possível cifrar o segredo");
  Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0, fim = 0;
  // The update with a null output feeds the context as authenticated data and must precede the
  // text; the tag exists only after the final step.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(chave.Texto()), out) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, U(contexto), static_cast<int>(contexto.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), out + kTamNonce, &n, U(texto), static_cast<int>(texto.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), out + kTamNonce + n, &fim) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTamTag,
                          out + kTamNonce + texto.size()) == 1;
  if (!ok) {
    LimparSegredo(saida);
    throw EVstDFeException("Não foi possível cifrar o segredo");
  }
  return std::string(kMarca) + rtl::EncodeBase64(saida);
}

std::string DecifrarSegredo(std::string_view valor, std::string_view contexto) {
  if (valor.empty()) return "";
  const std::string erro = "Não foi possível decifrar o valor de \"" + std::string(contexto) +
                           "\": chave diferente ou dado alterado";
  if (!EhSegredoCifrado(valor)) throw EVstDFeException(erro);
  std::string dados;
  try {
    dados = rtl::DecodeBase64(valor.substr(kMarca.size()));
  } catch (const rtl::Exception&) {
    throw EVstDFeException(erro);
  }
  // Below 28 bytes the subtraction for tam would wrap around; exactly 28 gives an empty text.
  if (dados.size() < kTamNonce + kTamTag) throw EVstDFeException(erro);
  TTextoSecreto chave;
  ObterChave(false, chave);
  const size_t tam = dados.size() - kTamNonce - kTamTag;
  std::string texto(tam, '\0');
  auto* in = reinterpret_cast<unsigned char*>(dados.data());
  Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0, fim = 0;
  // The tag must be set before the final step, which verifies it; until then the decrypted bytes
  // are unverified.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(chave.Texto()), in) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, U(contexto), static_cast<int>(contexto.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(texto.data()), &n,
                        in + kTamNonce, static_cast<int>(tam)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTamTag, in + kTamNonce + tam) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(texto.data()) + n, &fim) == 1;
  LimparSegredo(dados);
  if (!ok) {
    // The buffer may already hold decrypted bytes that failed verification, so it is cleared
    // before raising.
    LimparSegredo(texto);
    throw EVstDFeException(erro);
  }
  return texto;
}

}  // namespace dfe
