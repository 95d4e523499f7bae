#pragma once
// TDFeCapicom: the certificate back-end of the CAPICOM kind
// (SSLCryptLib = cryCapicom). It loads the certificate through the CryptoAPI
// layer (TDFeWinCrypt), whose context then serves the digests, signatures,
// PKCS#12 export, store listing and public certificate, and also as a CAPICOM
// certificate held in a memory store, which the MSXML+CAPICOM signer signs
// with.
//
// CAPICOM is a layer of ours over the same OpenSSL core: a certificate object
// and a certificate store. A store of a location is the folder
// <PastaStoreCertificados()>/<location>/<StoreName>, the location named by its
// ordinal as CAPICOM does: LocalMachine, CurrentUser, ActiveDirectory or
// SmartCard; the memory location is an empty store of its own, and a
// smart-card folder that does not exist is a store without certificates (no
// card inserted). COM needs no initialisation here.
#include <memory>
#include <string>
#include <vector>

#include "dfe/backends/certificado_openssl.h"
#include "dfe/backends/ssl_crypt_capi.h"
#include "rtl/datetime.h"

namespace dfe {

// One extension of a certificate as CAPICOM shows it.
struct TExtensaoCapicom {
  std::string Oid;
  // The decoded value as multi-line text (lines end with "\r\n"). A subject
  // alternative name gives one entry per line; an other name is the line
  // "Other Name:" and then "     <oid>=<DER bytes of its value as lower-case
  // hex pairs separated by blanks>".
  std::string TextoMultilinha;
};

// A certificate object of the CAPICOM layer.
class TCertificadoCapicom {
public:
  TCertificadoCapicom() = default;
  explicit TCertificadoCapicom(std::unique_ptr<TCertificadoOpenSSL> Nucleo);

  // Loads the certificate and its key from a PKCS#12 file; raises
  // EVstDFeException when the file cannot be read with that password.
  void Load(const std::string& Arquivo, const std::string& Senha);

  std::string SerialNumber() const;  // upper-case hex pairs
  std::string SubjectName() const;
  std::string IssuerName() const;
  rtl::TDateTime ValidToDate() const;  // local time
  bool TemChavePrivada() const;
  bool IsHardwareDevice() const;  // of the private key
  std::vector<TExtensaoCapicom> Extensions() const;

  const TCertificadoOpenSSL& Nucleo() const { return *FNucleo; }

private:
  std::unique_ptr<TCertificadoOpenSSL> FNucleo = std::make_unique<TCertificadoOpenSSL>();
};

// The CNPJ that the extensions carry in the other name 2.16.76.1.3.3, read
// from their multi-line text; "" when none does.
std::string CNPJDasExtensoes(const TCertificadoCapicom& Certificado);

// A certificate store of the CAPICOM layer.
class TStoreCapicom {
public:
  // Opens the store of that location and name read-only (the certificate
  // files are read with an empty password or, failing that, with Senha).
  // Raises "TDFeCapicom. Erro ao abrir StoreName: <name> Location: <ordinal>"
  // when the store does not exist.
  void Open(TSSLStoreLocation Local, const std::string& Nome, const std::string& Senha);
  // Opens an empty memory store with that name.
  void AbrirMemoria(const std::string& Nome);
  void Add(std::shared_ptr<TCertificadoCapicom> Certificado);
  void Close();

  const std::string& Nome() const { return FNome; }
  int Count() const { return static_cast<int>(FCertificados.size()); }
  // 1-based, as CAPICOM counts.
  const std::shared_ptr<TCertificadoCapicom>& Item(int Indice) const;

private:
  std::string FNome;
  std::vector<std::shared_ptr<TCertificadoCapicom>> FCertificados;
};

class TDFeCapicom : public TDFeWinCrypt {
public:
  explicit TDFeCapicom(TDFeSSL* ADFeSSL);
  ~TDFeCapicom() override;

  const char* ClassName() const override { return "TDFeCapicom"; }

  // Loads through the CryptoAPI layer and then as a CAPICOM certificate: by
  // NumeroSerie from the store, else from ArquivoPFX (PKCS#12 data alone is
  // refused). A failure leaves the back-end unloaded.
  void CarregarCertificado() override;
  void DescarregarCertificado() override;
  // Lets the user choose a certificate of the store through the application's
  // selection dialog; returns its serial number, "" when none was chosen.
  std::string SelecionarCertificado() override;

  // The CAPICOM certificate and the memory store "VstStore" holding it; null
  // while unloaded.
  const TCertificadoCapicom* CertificadoCapicom() const { return FCertificado.get(); }
  const TStoreCapicom* StoreCapicom() const { return FStore.get(); }

private:
  std::shared_ptr<TCertificadoCapicom> FCertificado;
  std::unique_ptr<TStoreCapicom> FStore;
};

}  // namespace dfe
