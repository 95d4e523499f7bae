/*
 * Emulates a CryptoAPI certificate back-end with OpenSSL, where a system store is a folder of
 * PKCS#12 files. CarregarCertificado ends with at most one certificate in FContexto, taken from
 * PFX data in memory, from a PFX file or from the store by serial number; the accessors, CalcHash
 * and ValidarHash then work on it. A load begins by unloading, which drops the context, the open
 * store and the cached PFX bytes together. The store folder, the selection dialog and the list of
 * serials with a PIN are shared by the whole process under one mutex. Failures surface as
 * EVstDFeException with texts that name CryptoAPI calls.
 */
#include "dfe/backends/ssl_crypt_capi.h"

#include <mutex>
#include <vector>

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace dfe {

using foundation::EVstDFeException;

namespace {

// The CryptoAPI codes whose texts the back-end raises.
constexpr uint32_t kCryptENoKeyProperty = 0x8009200B;

// Guards the three globals below. It is not recursive, so code holding it must not call a function
// here that locks it again, nor run a callback that might.
std::mutex gMutex;
std::string gPastaStore;
TDialogoSelecaoCertificado gDialogo;
// Serial numbers, each followed by a comma: after "4F21" and "77" it holds "4F21,77,".
// CarregarCertificado appends an entry and DescarregarCertificado removes it.
std::string gPINsDefinidos;

// Keeps the low 32 bits, since unsigned long can be wider on some platforms, and pads to eight
// digits: 5 becomes "00000005".
std::string Codigo(unsigned long code) { return rtl::IntToHex(code & 0xFFFFFFFFu, 8); }

// Codes without a text of their own keep their number in the message: kCryptENoKeyProperty takes
// the default branch and ends in "Erro: 8009200B".
std::string TextoErroProvedor(uint32_t code) {
  switch (code) {
    case 0x80090019:
      return "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado";
    case 0x80090016:
      return "O recipiente da chave não pôde ser aberto";
    case 0x8009001A:
      return "Estrutura de Chave obtida no Provedor de Criptografia está corrompida";
    default:
      return "Falha em obter Provedor de Criptografia do Certificado. Erro: " + Codigo(code);
  }
}

// The error of a step of CalcHash/ValidarHash, raised again with its code.
struct EPasso {
  // Carries only the step's name; the catch blocks of CalcHash and ValidarHash append the OpenSSL
  // error code, so a throw site need not format it.
  std::string texto;
};

}  // namespace

std::string PastaStoreCertificados() {
  std::lock_guard<std::mutex> g(gMutex);
  if (!gPastaStore.empty()) return rtl::IncludeTrailingPathDelimiter(gPastaStore);
  return rtl::HostFolder() + "Certificados/";
}

// An empty Pasta brings back the default, the Certificados folder under the host folder. A store
// that is already open keeps its certificates until it is closed.
void SetPastaStoreCertificados(std::string Pasta) {
  std::lock_guard<std::mutex> g(gMutex);
  gPastaStore = std::move(Pasta);
}

void SetDialogoSelecaoCertificado(TDialogoSelecaoCertificado Dialogo) {
  std::lock_guard<std::mutex> g(gMutex);
  gDialogo = std::move(Dialogo);
}

TDialogoSelecaoCertificado DialogoSelecaoCertificado() {
  std::lock_guard<std::mutex> g(gMutex);
  return gDialogo;
}

// Nome must be a single folder name, so a separator, "." or ".." yields an empty result, which
// AbrirStore reports as an error. With the default root, "CurrentUser" and "MY" give
// Certificados/CurrentUser/MY under the host folder.
std::string PastaDoStore(const std::string& Local, const std::string& Nome) {
  const bool nomeValido = !Nome.empty() && Nome.find('/') == std::string::npos &&
                          Nome.find('\\') == std::string::npos && Nome != "." && Nome != "..";
  if (!nomeValido) return {};
  return PastaStoreCertificados() + Local + "/" + Nome;
}

std::vector<std::unique_ptr<TCertificadoOpenSSL>> CertificadosDaPasta(const std::string& Pasta,
                                                                      const std::string& Senha) {
  std::vector<std::unique_ptr<TCertificadoOpenSSL>> certificados;
  std::vector<std::string> arquivos = rtl::ListFiles(Pasta, "*.pfx");
  // The .p12 files go after the .pfx ones, so when two files hold the same serial number the
  // search in CarregarCertificado meets the .pfx first.
  for (auto& a : rtl::ListFiles(Pasta, "*.p12")) arquivos.push_back(a);
  for (const std::string& arquivo : arquivos) {
    std::string dados;
    try {
      dados = rtl::ReadFileBytes(Pasta + "/" + arquivo);
    } catch (const rtl::Exception&) {
      // One unreadable file must not hide the others, so it is skipped without an error.
      continue;
    }
    auto cert = std::make_unique<TCertificadoOpenSSL>();
    // The empty password goes first; Senha is tried only when the file rejects that one as wrong.
    // A file that still fails to open is left out of the list.
    TResultadoPKCS12 r = cert->CarregarPKCS12(dados, "");
    if (r == TResultadoPKCS12::SenhaErrada && !Senha.empty())
      r = cert->CarregarPKCS12(dados, Senha.c_str());
    // The raw bytes may contain a private key, so they are wiped whether or not the import
    // succeeded.
    LimparSegredo(dados);
    if (r == TResultadoPKCS12::Ok) certificados.push_back(std::move(cert));
  }
  return certificados;
}

std::string CertificadosComPINDefinido() {
  std::lock_guard<std::mutex> g(gMutex);
  return gPINsDefinidos;
}

// An open system store: the certificates of its PKCS#12 files.
struct TDFeWinCrypt::TStore {
  // An entry can be null: CarregarCertificado moves the chosen certificate out and leaves its slot
  // in place, so loops over a store that may have served a load must test each pointer.
  std::vector<std::unique_ptr<TCertificadoOpenSSL>> certificados;
};

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL* ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) {}

TDFeWinCrypt::~TDFeWinCrypt() {
  // Unloading may throw, and an exception leaving a destructor would end the program.
  try {
    DescarregarCertificado();
  } catch (...) {
  }
}

// ---- store ----

void TDFeWinCrypt::AbrirStore() {
  // An open store is reused as it is. A new StoreName, location or file in the folder is seen only
  // after FecharStore.
  if (FStore) return;
  const TDFeSSL& ssl = *FpDFeSSL;
  const std::string nome = ssl.StoreName;
  const std::string local = ssl.StoreLocation == slLocalMachine ? "LocalMachine" : "CurrentUser";
  const std::string pasta = PastaDoStore(local, nome);
  if (pasta.empty() || !rtl::DirectoryExists(pasta))
    throw EVstDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + nome +
                           " Location: " + rtl::IntToStr(static_cast<int>(ssl.StoreLocation)));

  // Filled in a local and handed to FStore last, so a failure while reading leaves the store
  // closed rather than open and half filled.
  auto store = std::make_unique<TStore>();
  TTextoSecreto senha;
  senha.Texto() = ssl.Senha();
  store->certificados = CertificadosDaPasta(pasta, senha.Texto());
  FStore = std::move(store);
}

void TDFeWinCrypt::FecharStore() { FStore.reset(); }

// ---- loading ----

void TDFeWinCrypt::CarregarDePFX(const std::string& Dados) {
  auto cert = std::make_unique<TCertificadoOpenSSL>();
  TResultadoPKCS12 r;
  {
    // The inner block ends the life of the password before the result is examined and any
    // exception is built.
    TTextoSecreto senha;
    senha.Texto() = FpDFeSSL->Senha();
    r = cert->CarregarPKCS12(Dados, senha.c_str());
  }
  switch (r) {
    case TResultadoPKCS12::Ok:
      break;
    case TResultadoPKCS12::DadosInvalidos:
      throw EVstDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case TResultadoPKCS12::SenhaErrada:
      throw EVstDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    case TResultadoPKCS12::FalhaImportacao:
      throw EVstDFeException(
          "PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: " +
          Codigo(cert->CodigoErro()));
    case TResultadoPKCS12::SemCertificado:
      throw EVstDFeException(
          "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
  }
  // An import can succeed without a private key; this path insists on one, whereas a store
  // certificate is accepted without it.
  if (!cert->Chave())
    throw EVstDFeException(
        "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
  // The members change only after all checks have passed, so a rejected PFX leaves no context
  // behind. The empty store makes AbrirStore treat the store as open.
  FStore = std::make_unique<TStore>();
  FContexto = std::move(cert);
}

void TDFeWinCrypt::CarregarCertificado() {
  DescarregarCertificado();
  Clear();
  TDFeSSL& ssl = *FpDFeSSL;

  // PFX data in memory wins over a file, and a file over the serial number, which is consulted
  // only when the other two are empty.
  if (!ssl.DadosPFX().empty()) {
    CarregarDePFX(ssl.DadosPFX());
  } else if (ssl.ArquivoPFX().empty()) {
    if (ssl.NumeroSerie().empty())
      throw EVstDFeException("DadosPFX, ArquivoPFX ou NumeroSerie não especificados !");
    AbrirStore();
    for (auto& c : FStore->certificados) {
      if (c && c->NumeroSerie() == ssl.NumeroSerie()) {
        // Ownership passes to FContexto, so the certificate outlives FecharStore; the slot in the
        // store becomes null.
        FContexto = std::move(c);
        break;
      }
    }
    if (!FContexto)
      throw EVstDFeException("Certificado \"" + ssl.NumeroSerie() + "\" não encontrado!");
  } else {
    if (!rtl::FileExists(ssl.ArquivoPFX()))
      throw EVstDFeException("Arquivo: " + ssl.ArquivoPFX() + " não encontrado");
    std::string dados;
    try {
      dados = rtl::ReadFileBytes(ssl.ArquivoPFX());
    } catch (const rtl::Exception&) {
      throw EVstDFeException("Arquivo: " + ssl.ArquivoPFX() + " não encontrado");
    }
    // The bytes go through the component, and the load below reads them back from there, so the
    // local copy can be wiped first.
    ssl.SetDadosPFX(dados);
    LimparSegredo(dados);
    CarregarDePFX(ssl.DadosPFX());
  }

  if (!FContexto || !FContexto->TemCertificado())
    throw EVstDFeException("Certificado Digital não encontrado!");

  FpDadosCertificado.Clear();
  try {
    // ChaveEmHardware throws when the certificate has no private key. That is no failure here: the
    // type becomes tcSemTipo and loading goes on.
    FpDadosCertificado.TipoCertificado = ChaveEmHardware() ? tcCartao : tcArquivo;
  } catch (const EVstDFeException&) {
    FpDadosCertificado.TipoCertificado = tcSemTipo;
  }
  FContexto->PreencherDados(FpDadosCertificado);
  TDFeSSLCryptClass::CarregarCertificado();

  // A smart card gets its PIN once per certificate and process.
  if (FpDadosCertificado.TipoCertificado == tcCartao) {
    TTextoSecreto pin;
    pin.Texto() = ssl.Senha();
    const std::string marca = FpDadosCertificado.NumeroSerie + ",";
    bool definido;
    {
      std::lock_guard<std::mutex> g(gMutex);
      // The lock covers only the lookup and is released before DefinirPINCertificado runs; it is
      // taken again to append the mark.
      definido = gPINsDefinidos.find(marca) != std::string::npos;
    }
    if (!pin.empty() && !definido) {
      try {
        DefinirPINCertificado(pin.Texto(), false);
      } catch (const EVstDFeException&) {
        // A wrong PIN is not tried again: the next attempt needs a new one.
        ssl.SetSenha("");
        throw;
      }
      std::lock_guard<std::mutex> g(gMutex);
      gPINsDefinidos += marca;
    }
  }
}

void TDFeWinCrypt::DescarregarCertificado() {
  // Copied up front because the serial is needed to find the mark, and the base class call at the
  // end may reset the data.
  const std::string serie = FpDadosCertificado.NumeroSerie;
  if (!serie.empty()) {
    const std::string marca = serie + ",";
    bool definido;
    {
      std::lock_guard<std::mutex> g(gMutex);
      definido = gPINsDefinidos.find(marca) != std::string::npos;
    }
    if (definido) {
      try {
        // Has to come before FContexto is reset: with true as the second argument, a missing key
        // raises an exception and the mark would stay in the list.
        DefinirPINCertificado("", true);
        std::lock_guard<std::mutex> g(gMutex);
        gPINsDefinidos = rtl::StringReplace(gPINsDefinidos, marca, "");
      } catch (const EVstDFeException&) {
      }
    }
  }
  FContexto.reset();
  FecharStore();
  // The cache belongs to the certificate being dropped; kept, it would make DadosPFXCertificado
  // return the previous certificate's bytes.
  LimparSegredo(FDadosPFXCache);
  TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeWinCrypt::ChaveEmHardware() {
  if (!FContexto || !FContexto->Chave()) throw EVstDFeException(TextoErroProvedor(kCryptENoKeyProperty));
  return FContexto->ChaveEmHardware();
}

// RaiseOutrosErros decides whether a missing key is an error or is ignored. With a key present the
// call returns normally without using the PIN.
void TDFeWinCrypt::DefinirPINCertificado(const std::string&, bool RaiseOutrosErros) {
  if (!FContexto || !FContexto->Chave()) {
    if (RaiseOutrosErros) throw EVstDFeException(TextoErroProvedor(kCryptENoKeyProperty));
    return;
  }
  // Keys read from PKCS#12 files live in software: there is no card to
  // give a PIN to. A key of a hardware provider is unlocked by that
  // provider when it is loaded.
}

// ---- accessors ----

X509* TDFeWinCrypt::ContextoCertificado() {
  GarantirCertificado();
  return FContexto ? FContexto->Certificado() : nullptr;
}

// Unlike ContextoCertificado, this does not trigger a load: it returns null until a certificate
// with a key is in place. The key remains owned by FContexto.
EVP_PKEY* TDFeWinCrypt::ChavePrivada() { return FContexto ? FContexto->Chave() : nullptr; }

std::string TDFeWinCrypt::DadosPFXCertificado() {
  if (FDadosPFXCache.empty()) {
    // Must precede filling the cache, because a load starts with DescarregarCertificado, which
    // wipes it.
    GarantirCertificado();
    if (!FpDFeSSL->DadosPFX().empty())
      FDadosPFXCache = FpDFeSSL->DadosPFX();
    else
      FDadosPFXCache = ExportCertStoreToPFXData();
  }
  return FDadosPFXCache;
}

std::string TDFeWinCrypt::ExportCertStoreToPFXData() {
  if (!FContexto || !FContexto->Chave())
    throw foundation::EVstDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
  TTextoSecreto senha;
  // The exported PFX is protected with the component's current Senha, so whoever reads the bytes
  // needs that same password.
  senha.Texto() = FpDFeSSL->Senha();
  std::string r = FContexto->ExportarPKCS12(senha.c_str());
  if (r.empty())
    throw EVstDFeException("ExportCertStoreToPFXData: Falha em \"PFXExportCertStoreEx\" Erro: " +
                           Codigo(UltimoErroOpenSSL()));
  return r;
}

// ---- selection and listing ----

std::string TDFeWinCrypt::SelecionarCertificado() {
  std::string resultado;
  // Unloading first closes the store, so AbrirStore reads the folder afresh and no slot has been
  // emptied by an earlier load.
  DescarregarCertificado();
  AbrirStore();
  TListaCertificados lista;
  for (const auto& c : FStore->certificados) {
    TDadosCertificado& d = lista.Novo();
    c->PreencherDados(d);
  }
  TDialogoSelecaoCertificado dialogo;
  {
    std::lock_guard<std::mutex> g(gMutex);
    // The dialog is copied and then called without the lock; a callback that used
    // SetDialogoSelecaoCertificado would otherwise deadlock.
    dialogo = gDialogo;
  }
  if (dialogo) {
    const int i = dialogo("Selecione um Certificado", "Selecione o Certificado que deseja utilizar:",
                          lista);
    // An index outside the list, such as -1, counts as no choice: the result stays empty and no
    // certificate is loaded.
    if (i >= 0 && i < lista.Count()) resultado = lista[i].NumeroSerie;
  }
  // Runs on cancellation too, so the store opened for the listing does not stay open.
  DescarregarCertificado();
  if (!resultado.empty()) {
    FpDFeSSL->SetNumeroSerie(resultado);
    CarregarCertificado();
  }
  return resultado;
}

void TDFeWinCrypt::LerCertificadosStore() {
  FpListaCertificados.Clear();
  // Remembers who opened the store, so that the listing closes it only if it opened it itself.
  const bool estavaAberto = FStore != nullptr;
  AbrirStore();
  for (const auto& c : FStore->certificados) {
    if (!c) continue;
    TDadosCertificado& d = FpListaCertificados.Novo();
    c->PreencherDados(d);
  }
  if (!estavaAberto) FecharStore();
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  // The previous certificate goes first, so a false return from a failed decode leaves none
  // loaded.
  DescarregarCertificado();
  auto cert = std::make_unique<TCertificadoOpenSSL>();
  if (!cert->CarregarDERBase64(DadosX509Base64)) return false;
  FContexto = std::move(cert);
  FpDadosCertificado.Clear();
  FContexto->PreencherDados(FpDadosCertificado);
  // Decoding alone is not enough for success: without a holder text the result is false, though
  // the certificate stays in FContexto.
  return !FpDadosCertificado.TextoTitular().empty();
}

// ---- digests and signatures ----

const EVP_MD* TDFeWinCrypt::Digest(TSSLDgst Digest) const {
  // A digest without an OpenSSL counterpart ends in an exception, so callers can use the result
  // without a null check.
  const EVP_MD* md = DigestOpenSSL(Digest);
  if (!md)
    throw EVstDFeException("Digest " + std::string(GetEnumName(Digest)) + " não suportado em " +
                           ClassName());
  return md;
}

std::string TDFeWinCrypt::CalcHash(std::string_view Dados, TSSLDgst Digest, bool ComAssinatura) {
  // The parameter hides the method of the same name, hence this->. The call sits outside the try,
  // so an unsupported digest is reported without an error code appended.
  const EVP_MD* md = this->Digest(Digest);
  try {
    std::string r;
    if (ComAssinatura) {
      // Only signing needs a certificate; a plain digest works with none loaded.
      GarantirCertificado();
      if (!FContexto || !FContexto->TemCertificado())
        throw EPasso{"Certificado não pode ser carregado po MS CryptoAPI"};
      if (!FContexto->Chave()) throw EPasso{TextoErroProvedor(kCryptENoKeyProperty)};
      if (!FContexto->Assinar(Dados, md, r)) throw EPasso{"CryptSignHash"};
    } else if (!TCertificadoOpenSSL::CalcularDigest(Dados, md, r)) {
      throw EPasso{"CryptGetHashParam"};
    }
    return r;
  } catch (const EPasso& e) {
    throw EVstDFeException(e.texto + " , erro: $" + Codigo(UltimoErroOpenSSL()));
  } catch (const rtl::Exception& e) {
    throw EVstDFeException(e.Message() + " , erro: $" + Codigo(UltimoErroOpenSSL()));
  }
}

bool TDFeWinCrypt::ValidarHash(std::string_view Dados, TSSLDgst Digest, std::string_view Hash,
                               bool EhAssinatura) {
  const EVP_MD* md = this->Digest(Digest);
  // Loading stays outside the try, so its errors reach the caller with their own text.
  if (EhAssinatura && !FContexto) CarregarCertificado();
  try {
    if (EhAssinatura) {
      const int r = FContexto->Verificar(Dados, md, Hash);
      // A negative result means the check could not be carried out and is raised; 1 is a match,
      // and 0 returns false as a signature that does not match.
      if (r < 0) throw EPasso{"CryptImportPublicKeyInfo"};
      return r == 1;
    }
    std::string calculado;
    if (!TCertificadoOpenSSL::CalcularDigest(Dados, md, calculado))
      throw EPasso{"CryptGetHashParam"};
    return Hash.find(calculado) != std::string_view::npos;
  } catch (const EPasso& e) {
    throw EVstDFeException(e.texto + " , erro: $" + Codigo(UltimoErroOpenSSL()));
  }
}

}  // namespace dfe
