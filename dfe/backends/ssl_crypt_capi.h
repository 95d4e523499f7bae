#pragma once
// TDFeWinCrypt: the certificate back-end of the system certificate store
// (SSLCryptLib = cryWinCrypt), as a layer of ours over the OpenSSL core.
//
// The system store is a folder of PKCS#12 files (".pfx" or ".p12"):
//   <PastaStoreCertificados()>/<LocalMachine|CurrentUser>/<StoreName>/
// Each file is read with an empty password or, failing that, with the
// owner's Senha. A certificate is found by its serial number (upper-case hex
// pairs, no blanks). The selection dialog is a callback the application sets.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dfe/backends/certificado_openssl.h"
#include "dfe/dfe_ssl_classes.h"

namespace dfe {

// Root folder of the system store; the default is the host folder's
// "Certificados/". Ends with '/'.
std::string PastaStoreCertificados();
void SetPastaStoreCertificados(std::string Pasta);  // "" restores the default

// The certificate selection dialog: shows the certificates with the title and
// text given and returns the index of the one chosen, or -1 when none.
using TDialogoSelecaoCertificado = std::function<int(
    const std::string& Titulo, const std::string& Texto, const TListaCertificados& Certificados)>;
void SetDialogoSelecaoCertificado(TDialogoSelecaoCertificado Dialogo);
TDialogoSelecaoCertificado DialogoSelecaoCertificado();  // empty when none was set

// The folder of the store Nome in the location folder Local ("CurrentUser",
// "LocalMachine", ...) of the store root; "" when Nome is not a plain folder
// name. The folder may not exist.
std::string PastaDoStore(const std::string& Local, const std::string& Nome);
// The certificates of the PKCS#12 files (".pfx", ".p12") of a store folder,
// each read with an empty password or, failing that, with Senha; files that
// cannot be read are left out.
std::vector<std::unique_ptr<TCertificadoOpenSSL>> CertificadosDaPasta(const std::string& Pasta,
                                                                      const std::string& Senha);

// Serial numbers of the smart-card certificates whose PIN was given in this
// process, each followed by ",".
std::string CertificadosComPINDefinido();

class TDFeWinCrypt : public TDFeSSLCryptClass {
public:
  explicit TDFeWinCrypt(TDFeSSL* ADFeSSL);
  ~TDFeWinCrypt() override;

  const char* ClassName() const override { return "TDFeWinCrypt"; }

  X509* ContextoCertificado() override;  // loads the certificate when needed
  EVP_PKEY* ChavePrivada() override;
  // The owner's DadosPFX, or the certificate exported with its key.
  std::string DadosPFXCertificado() override;
  std::string CalcHash(std::string_view Dados, TSSLDgst Digest, bool ComAssinatura) override;
  bool ValidarHash(std::string_view Dados, TSSLDgst Digest, std::string_view Hash,
                   bool EhAssinatura) override;
  void CarregarCertificado() override;
  void DescarregarCertificado() override;
  std::string SelecionarCertificado() override;
  void LerCertificadosStore() override;
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

protected:
  // Whether the key of the certificate in hand is on hardware (a smart card
  // or token); only keys of the built-in software providers count as files.
  virtual bool ChaveEmHardware();
  // Gives a smart card its PIN. Raises the wrong-PIN and blocked-card texts,
  // and other failures only when RaiseOutrosErros.
  virtual void DefinirPINCertificado(const std::string& PIN, bool RaiseOutrosErros);

private:
  struct TStore;
  const EVP_MD* Digest(TSSLDgst Digest) const;
  void AbrirStore();
  void FecharStore();
  void CarregarDePFX(const std::string& Dados);
  std::string ExportCertStoreToPFXData();

  std::unique_ptr<TCertificadoOpenSSL> FContexto;
  std::unique_ptr<TStore> FStore;
  std::string FDadosPFXCache;
};

}  // namespace dfe
