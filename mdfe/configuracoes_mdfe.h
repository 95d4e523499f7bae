#pragma once
// TConfiguracoesMDFe: the settings of the MDF-e component. The general group
// of the component core gets the layout version, the file group the
// manifest, event and download folders; the web-service and certificate
// groups are the core's. The service-address table is "VstMDFeServicos" and
// the settings file section "MDFe".
#include <memory>
#include <string>

#include "dfe/configuracoes.h"
#include "foundation/codes/event_codes.h"
#include "mdfe/conversao_mdfe.h"
#include "rtl/datetime.h"
#include "rtl/ini.h"

namespace mdfe {

class TGeralConfMDFe : public dfe::TGeralConf {
public:
  explicit TGeralConfMDFe(dfe::TConfiguracoes* AConfiguracoes) : TGeralConf(AConfiguracoes) {}

  void SalvarIni(rtl::TMemIniFile& AIni) const override;
  void CarregarIni(const rtl::TMemIniFile& AIni) override;

  TVersaoMDFe VersaoDF = ve100;
};

class TDownloadConfMDFe {
public:
  std::string PathDownload;
  bool SepararPorNome = false;
  void Assign(const TDownloadConfMDFe& Source) {
    PathDownload = Source.PathDownload;
    SepararPorNome = Source.SepararPorNome;
  }
};

class TArquivosConfMDFe : public dfe::TArquivosConf {
public:
  explicit TArquivosConfMDFe(dfe::TConfiguracoes* AConfiguracoes);
  ~TArquivosConfMDFe() override;

  void SalvarIni(rtl::TMemIniFile& AIni) const override;
  void CarregarIni(const rtl::TMemIniFile& AIni) override;

  // The folders of manifests, events and downloads, created when missing.
  // Data 0 stands for now.
  std::string GetPathMDFe(rtl::TDateTime Data = 0, const std::string& CNPJ = "");
  std::string GetPathEvento(foundation::TfisTpEvento TipoEvento, const std::string& CNPJ = "",
                            rtl::TDateTime Data = 0);
  // An empty PathDownload becomes PathSalvar (and stays so). With
  // SepararPorNome, a sub-folder of the name's ASCII letters and digits.
  std::string GetPathDownload(const std::string& Nome = "", const std::string& CNPJ = "",
                              rtl::TDateTime Data = 0);

  bool EmissaoPathMDFe = false;
  bool SalvarApenasMDFeProcessados = false;
  bool NormatizarMunicipios = false;
  std::string PathMDFe;
  std::string PathEvento;
  std::string PathArquivoMunicipios;
  TDownloadConfMDFe& DownloadMDFe() { return *FDownloadMDFe; }
  const TDownloadConfMDFe& DownloadMDFe() const { return *FDownloadMDFe; }

private:
  std::unique_ptr<TDownloadConfMDFe> FDownloadMDFe;
};

class TConfiguracoesMDFe : public dfe::TConfiguracoes {
public:
  explicit TConfiguracoesMDFe(dfe::TVstDFe* AOwner);

  TGeralConfMDFe& Geral() const { return static_cast<TGeralConfMDFe&>(TConfiguracoes::Geral()); }
  TArquivosConfMDFe& Arquivos() const {
    return static_cast<TArquivosConfMDFe&>(TConfiguracoes::Arquivos());
  }

protected:
  std::unique_ptr<dfe::TGeralConf> CriarGeral() override;
  std::unique_ptr<dfe::TArquivosConf> CriarArquivos() override;
};

}  // namespace mdfe
