#pragma once
// TConfiguracoesNFe: the settings of the NF-e component. The general and file
// groups of the component core get the NF-e fields (model, layout, NFC-e
// security code, invoice, event, voiding and download folders); the web-service
// and certificate groups are the core's. The NFC-e security code (CSC) is a
// secret: it is held scrambled in memory and written to settings files only
// encrypted (dfe/secret_store.h).
#include <memory>
#include <string>
#include <vector>

#include "dfe/arquivos_conf_dfe.h"
#include "dfe/configuracoes.h"
#include "foundation/codes/event_codes.h"
#include "nfe/model/nfe_conversao.h"
#include "rtl/datetime.h"
#include "rtl/ini.h"

namespace nfe {

class TGeralConfNFe : public dfe::TGeralConf {
public:
  explicit TGeralConfNFe(dfe::TConfiguracoes* AConfiguracoes);
  ~TGeralConfNFe() override;

  void SalvarIni(rtl::TMemIniFile& AIni) const override;
  void CarregarIni(const rtl::TMemIniFile& AIni) override;

  TfisModeloDF ModeloDF() const { return FModeloDF; }
  void SetModeloDF(TfisModeloDF Value);
  int ModeloDFCodigo() const { return FModeloDFCodigo; }
  TfisVersaoDF VersaoDF = ve310;
  bool AtualizarXMLCancelado = false;
  // Stored as a 6-digit zero-filled number when it changes ("abc" -> "000000").
  const std::string& IdCSC() const { return FIdCSC; }
  void SetIdCSC(const std::string& Value);
  // A clear copy of the code, which the caller should not keep.
  std::string CSC() const;
  void SetCSC(const std::string& Value);  // stored trimmed when it changes
  TfisVersaoQrCode VersaoQRCode = veqr000;
  bool CamposFatObrigatorios = true;

private:
  TfisModeloDF FModeloDF = moNFe;
  int FModeloDFCodigo = 55;
  std::string FIdCSC;
  std::string FCSC;  // scrambled with FK
  std::string FK;
};

using TDownloadConfNFe = dfe::TDownloadConfDFe;

class TArquivosConfNFe : public dfe::TArquivosConfDFe<TArquivosConfNFe> {
public:
  using TArquivosConfDFe::TArquivosConfDFe;

  // The folders of invoices, events, voidings and downloads (created when missing).
  // Modelo: 55, 65, or 0 for the component's model.
  std::string MontarPastaNFe(rtl::TDateTime Data, const std::string& CNPJ, int Modelo = 0);
  std::string MontarPastaEvento(foundation::TfisTpEvento TipoEvento, const std::string& CNPJ,
                                rtl::TDateTime Data);
  std::string MontarPastaInutilizacao(const std::string& CNPJ);
  std::string MontarPastaDownload(const std::string& Nome, const std::string& CNPJ,
                                  rtl::TDateTime Data);

  bool EmissaoPathNFe = false;
  bool SalvarEvento = false;
  bool SalvarApenasNFeProcessadas = false;
  std::string PathNFe;
  std::string PathInu;
  TDownloadConfNFe& DownloadNFe() { return Download(); }
  const TDownloadConfNFe& DownloadNFe() const { return Download(); }

private:
  friend class dfe::TArquivosConfDFe<TArquivosConfNFe>;
  static const std::vector<dfe::TChaveArquivos<TArquivosConfNFe>>& ChavesIni();

  std::string NomeModeloDoComponente() const;
};

class TConfiguracoesNFe : public dfe::TConfiguracoesDFe<TGeralConfNFe, TArquivosConfNFe> {
public:
  explicit TConfiguracoesNFe(dfe::TVstDFe* AOwner)
      : TConfiguracoesDFe(AOwner, "NFe", "VstNFeServicos") {}
};

}  // namespace nfe
