/*
 * Loads the configured certificate twice: first through the base class, then as a
 * TCertificadoCapicom wrapped around a core of its own. The second object comes from a store
 * folder when a serial number is set, else from a PKCS#12 file, and ends up shared by FCertificado
 * and a one-item memory store. The base load must come first, because the second pass updates the
 * record it filled. The CNPJ travels as text: the extension printer writes other names as hex, and
 * CNPJDasExtensoes turns that hex back into digits. A failure in the second pass unloads both
 * layers.
 */
#include "dfe/backends/ssl_crypt_capicom.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

using foundation::EVstDFeException;

namespace {

constexpr const char* kOidCNPJ = "2.16.76.1.3.3";
constexpr const char* kNomeStoreMemoria = "VstStore";

// The last argument, 1, forces the dotted number instead of a registered name, which is the form
// CNPJDasExtensoes searches for. OBJ_obj2txt returns the full length needed, so 128 or more means
// the text was cut, and "" is returned rather than a partial identifier.
std::string Oid(const ASN1_OBJECT* o) {
  char texto[128];
  const int n = OBJ_obj2txt(texto, sizeof texto, o, 1);
  return n > 0 && n < static_cast<int>(sizeof texto) ? std::string(texto) : std::string();
}

// Two digits per byte with a blank between bytes and none at the ends: the bytes 4 and 14 give "04
// 0e".
std::string HexaComEspacos(const unsigned char* p, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  r.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) {
    if (i) r += ' ';
    r += kHex[p[i] >> 4];
    r += kHex[p[i] & 0x0F];
  }
  return r;
}

// The pointer obtained belongs to the BIO, so the text is copied out here, before the caller frees
// it.
std::string TextoDoBio(BIO* bio) {
  char* dados = nullptr;
  const long n = BIO_get_mem_data(bio, &dados);
  return n > 0 ? std::string(dados, static_cast<size_t>(n)) : std::string();
}

// Other names are written by hand, because CNPJDasExtensoes needs "<oid>=<hex>" together on one
// line. The remaining kinds use the library's own wording.
std::string TextoDoNomeAlternativo(const GENERAL_NAMES* nomes) {
  std::string r;
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
    const GENERAL_NAME* gn = sk_GENERAL_NAME_value(nomes, i);
    if (gn->type == GEN_OTHERNAME && gn->d.otherName) {
      unsigned char* der = nullptr;
      // With a null der the encoder allocates the buffer, hence the free below, which also accepts
      // null. The encoding includes the tag and length bytes: an octet string "12" comes out as 04
      // 02 31 32.
      const int n = gn->d.otherName->value ? i2d_ASN1_TYPE(gn->d.otherName->value, &der) : 0;
      r += "Other Name:\r\n     " + Oid(gn->d.otherName->type_id) + "=";
      if (n > 0) r += HexaComEspacos(der, static_cast<size_t>(n));
      OPENSSL_free(der);
      r += "\r\n";
      continue;
    }
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) continue;
    GENERAL_NAME_print(bio, const_cast<GENERAL_NAME*>(gn));
    r += TextoDoBio(bio) + "\r\n";
    BIO_free(bio);
  }
  return r;
}

std::string TextoDaExtensao(X509_EXTENSION* ext) {
  const ASN1_OBJECT* obj = X509_EXTENSION_get_object(ext);
  if (OBJ_obj2nid(obj) == NID_subject_alt_name) {
    // Null here means the value could not be decoded; the extension then falls through to the
    // generic printing below.
    auto* nomes = static_cast<GENERAL_NAMES*>(X509V3_EXT_d2i(ext));
    if (nomes) {
      std::string r = TextoDoNomeAlternativo(nomes);
      GENERAL_NAMES_free(nomes);
      return r;
    }
  }
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return {};
  std::string r;
  if (X509V3_EXT_print(bio, ext, X509V3_EXT_DUMP_UNKNOWN, 0) == 1) r = TextoDoBio(bio) + "\r\n";
  BIO_free(bio);
  // A failed decode or print leaves entries in the thread's OpenSSL error queue, where a later
  // call could take them for its own.
  ERR_clear_error();
  return r;
}

int ValorHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The folder of a store location, as CAPICOM numbers them; "" for memory.
std::string PastaDoLocal(TSSLStoreLocation Local) {
  switch (Local) {
    case slLocalMachine: return "LocalMachine";
    case slCurrentUser: return "CurrentUser";
    case slActiveDirectory: return "ActiveDirectory";
    case slSmartCard: return "SmartCard";
    case slMemory: break;
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// TCertificadoCapicom

TCertificadoCapicom::TCertificadoCapicom(std::unique_ptr<TCertificadoOpenSSL> Nucleo)
    : FNucleo(Nucleo ? std::move(Nucleo) : std::make_unique<TCertificadoOpenSSL>()) {}

// The new core replaces FNucleo only after it has loaded, so a failed Load keeps the certificate
// held before. An unreadable file, a wrong password and a file without a certificate all raise the
// same text.
void TCertificadoCapicom::Load(const std::string& Arquivo, const std::string& Senha) {
  const std::string erro = "Falha ao carregar o Certificado Digital do arquivo: " + Arquivo;
  std::string dados;
  try {
    dados = rtl::ReadFileBytes(Arquivo);
  } catch (const rtl::Exception&) {
    throw EVstDFeException(erro);
  }
  auto nucleo = std::make_unique<TCertificadoOpenSSL>();
  const TResultadoPKCS12 r = nucleo->CarregarPKCS12(dados, Senha.c_str());
  LimparSegredo(dados);
  if (r != TResultadoPKCS12::Ok || !nucleo->TemCertificado()) throw EVstDFeException(erro);
  FNucleo = std::move(nucleo);
}

std::string TCertificadoCapicom::SerialNumber() const { return FNucleo->NumeroSerie(); }
std::string TCertificadoCapicom::SubjectName() const { return FNucleo->TextoTitular(); }
std::string TCertificadoCapicom::IssuerName() const { return FNucleo->TextoEmissor(); }
rtl::TDateTime TCertificadoCapicom::ValidToDate() const { return FNucleo->ValidoAteLocal(); }
bool TCertificadoCapicom::TemChavePrivada() const { return FNucleo->Chave() != nullptr; }
bool TCertificadoCapicom::IsHardwareDevice() const { return FNucleo->ChaveEmHardware(); }

std::vector<TExtensaoCapicom> TCertificadoCapicom::Extensions() const {
  std::vector<TExtensaoCapicom> r;
  X509* cert = FNucleo->Certificado();
  if (!cert) return r;
  for (int i = 0; i < X509_get_ext_count(cert); ++i) {
    X509_EXTENSION* ext = X509_get_ext(cert, i);
    r.push_back({Oid(X509_EXTENSION_get_object(ext)), TextoDaExtensao(ext)});
  }
  return r;
}

// Finds the line holding the identifier, takes the hex after '=' and keeps the bytes that are
// ASCII digits. For "2.16.76.1.3.3=04 0e 31 32 ..." the tag 04 and the length 0e are dropped,
// while 31 and 32 become '1' and '2'. The search ends at the first extension that yields a digit.
std::string CNPJDasExtensoes(const TCertificadoCapicom& Certificado) {
  const std::vector<TExtensaoCapicom> extensoes = Certificado.Extensions();
  std::string cnpj;
  for (size_t i = 0; cnpj.empty() && i < extensoes.size(); ++i) {
    const std::string& texto = extensoes[i].TextoMultilinha;
    if (texto.find(kOidCNPJ) == std::string::npos) continue;
    std::string linha;
    for (const std::string& l : rtl::Split(texto, '\n')) {
      if (l.find(kOidCNPJ) != std::string::npos) {
        linha = l;
        break;
      }
    }
    const size_t igual = linha.find('=');
    if (igual == std::string::npos) continue;
    std::string hexa = linha.substr(igual + 1);
    // Splitting at '\n' leaves the '\r' on the line, and the blanks would put the digits out of
    // step with the pairs read below.
    std::erase_if(hexa, [](char c) { return c == ' ' || c == '\r' || c == '\t'; });
    for (size_t p = 0; p + 1 < hexa.size(); p += 2) {
      const int alto = ValorHexa(hexa[p]);
      const int baixo = ValorHexa(hexa[p + 1]);
      if (alto < 0 || baixo < 0) break;
      const char c = static_cast<char>(alto * 16 + baixo);
      if (c >= '0' && c <= '9') cnpj += c;
    }
  }
  return cnpj;
}

// ---------------------------------------------------------------------------
// TStoreCapicom

void TStoreCapicom::Open(TSSLStoreLocation Local, const std::string& Nome,
                         const std::string& Senha) {
  // Closing first means that a failed Open leaves the store empty and without a name, not with its
  // earlier contents.
  Close();
  const std::string local = PastaDoLocal(Local);
  if (local.empty()) {
    FNome = Nome;
    return;
  }
  const std::string pasta = PastaDoStore(local, Nome);
  const bool existe = !pasta.empty() && rtl::DirectoryExists(pasta);
  // A missing folder is tolerated for a smart card alone, and even there a name that PastaDoStore
  // rejected with "" still raises.
  if (!existe && !(Local == slSmartCard && !pasta.empty()))
    throw EVstDFeException("TDFeCapicom. Erro ao abrir StoreName: " + Nome +
                           " Location: " + rtl::IntToStr(static_cast<int>(Local)));
  FNome = Nome;
  if (!existe) return;
  for (auto& c : CertificadosDaPasta(pasta, Senha))
    FCertificados.push_back(std::make_shared<TCertificadoCapicom>(std::move(c)));
}

void TStoreCapicom::AbrirMemoria(const std::string& Nome) {
  Close();
  FNome = Nome;
}

void TStoreCapicom::Add(std::shared_ptr<TCertificadoCapicom> Certificado) {
  if (Certificado) FCertificados.push_back(std::move(Certificado));
}

void TStoreCapicom::Close() {
  FCertificados.clear();
  FNome.clear();
}

// Index 1 is the first element. Index 0 becomes -1, which as size_t is huge, so at() raises
// std::out_of_range for it as it does past the end. The reference holds until the store is changed
// or closed.
const std::shared_ptr<TCertificadoCapicom>& TStoreCapicom::Item(int Indice) const {
  return FCertificados.at(static_cast<size_t>(Indice - 1));
}

// ---------------------------------------------------------------------------
// TDFeCapicom

TDFeCapicom::TDFeCapicom(TDFeSSL* ADFeSSL) : TDFeWinCrypt(ADFeSSL) {}

// An exception leaving a destructor would end the process, so it is swallowed here.
TDFeCapicom::~TDFeCapicom() {
  try {
    DescarregarCertificado();
  } catch (...) {
  }
}

void TDFeCapicom::CarregarCertificado() {
  TDFeWinCrypt::CarregarCertificado();
  // The flag stays down until the CAPICOM object exists too; with the base layer alone the load is
  // half done.
  FpCertificadoCarregado = false;
  TDFeSSL& ssl = *FpDFeSSL;
  try {
    TTextoSecreto senha;
    senha.Texto() = ssl.Senha();
    std::shared_ptr<TCertificadoCapicom> cert;
    if (!ssl.NumeroSerie().empty()) {
      TStoreCapicom store;
      store.Open(ssl.StoreLocation, ssl.StoreName, senha.Texto());
      for (int i = 1; i <= store.Count(); ++i) {
        // The shared pointer keeps the certificate alive after this local store goes out of scope.
        if (store.Item(i)->SerialNumber() == ssl.NumeroSerie()) {
          cert = store.Item(i);
          break;
        }
      }
    } else if (ssl.ArquivoPFX().empty()) {
      // A serial number wins over a file. PKCS#12 data alone is refused here even if the base
      // layer accepted it, and the handler below then unloads that layer as well.
      if (ssl.DadosPFX().empty())
        throw EVstDFeException("Número de Série do Certificado Digital não especificado !");
      throw EVstDFeException(
          "TDFeCapicom não suporta carga de Certificado por DadosPFX.\r\n"
          "Utilize \"NumeroSerie\" ou \"ArquivoPFX\"");
    } else {
      cert = std::make_shared<TCertificadoCapicom>();
      cert->Load(ssl.ArquivoPFX(), senha.Texto());
    }
    if (!cert) throw EVstDFeException("Certificado Digital não encontrado!");

    // The record filled by the CryptoAPI layer is updated, not cleared.
    TDadosCertificado& d = FpDadosCertificado;
    d.NumeroSerie = cert->SerialNumber();
    d.SetTextoTitular(cert->SubjectName());
    // The CNPJ found by the base layer is kept; the extensions are searched just when it left the
    // field empty.
    if (d.CNPJTitular.empty()) d.CNPJTitular = CNPJDasExtensoes(*cert);
    d.ValidoAte = cert->ValidToDate();
    d.SetTextoEmissor(cert->IssuerName());
    if (cert->TemChavePrivada())
      d.TipoCertificado = cert->IsHardwareDevice() ? tcCartao : tcArquivo;
    else
      d.TipoCertificado = tcSemTipo;

    // The store is completed in a local before either member changes, so the two members are set
    // together by moves. Add receives a copy of the pointer, hence both refer to one object.
    auto store = std::make_unique<TStoreCapicom>();
    store->AbrirMemoria(kNomeStoreMemoria);
    store->Add(cert);
    FCertificado = std::move(cert);
    FStore = std::move(store);
  } catch (...) {
    DescarregarCertificado();
    throw;
  }
  FpCertificadoCarregado = true;
}

// Pointers obtained earlier from CertificadoCapicom() or StoreCapicom() must not be used after
// this, since both objects are released here.
void TDFeCapicom::DescarregarCertificado() {
  TDFeWinCrypt::DescarregarCertificado();
  FCertificado.reset();
  if (FStore) FStore->Close();
  FStore.reset();
}

// The inner block ends before the load, so the password copy and the listed certificates are gone
// by the time CarregarCertificado reads the store again.
std::string TDFeCapicom::SelecionarCertificado() {
  TDFeSSL& ssl = *FpDFeSSL;
  std::string escolhido;
  {
    TTextoSecreto senha;
    senha.Texto() = ssl.Senha();
    TStoreCapicom store;
    store.Open(ssl.StoreLocation, ssl.StoreName, senha.Texto());
    TListaCertificados lista;
    for (int i = 1; i <= store.Count(); ++i) store.Item(i)->Nucleo().PreencherDados(lista.Novo());
    const TDialogoSelecaoCertificado dialogo = DialogoSelecaoCertificado();
    const int i = dialogo ? dialogo("Certificado(s) Digital(is) disponível(is)",
                                    "Selecione o Certificado Digital para uso no aplicativo", lista)
                          : -1;
    // The dialog counts from 0 in store order and Item from 1, so answer 0 picks Item(1). A
    // missing dialog, -1 or an index past the end leaves the choice empty and the current
    // certificate untouched.
    if (i >= 0 && i < store.Count()) escolhido = store.Item(i + 1)->SerialNumber();
  }
  if (escolhido.empty()) return {};
  // The chosen serial number stays in the façade even if the load that follows raises.
  ssl.SetNumeroSerie(escolhido);
  CarregarCertificado();
  return FpDadosCertificado.NumeroSerie;
}

}  // namespace dfe
