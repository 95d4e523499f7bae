#pragma once
// TConfiguracoesMDFe: the settings of the MDF-e component. The general group
// of the component core gets the layout version, the file group the
// manifest, event and download folders; the web-service and certificate
// groups are the core's. The service-address table is "VstMDFeServicos" and
// the settings file section "MDFe".
#include <memory>
#include <string>
#include <vector>

#include "dfe/arquivos_conf_dfe.h"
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

using TDownloadConfMDFe = dfe::TDownloadConfDFe;

class TArquivosConfMDFe : public dfe::TArquivosConfDFe<TArquivosConfMDFe> {
public:
  using TArquivosConfDFe::TArquivosConfDFe;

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
  std::string PathMDFe;
  TDownloadConfMDFe& DownloadMDFe() { return Download(); }
  const TDownloadConfMDFe& DownloadMDFe() const { return Download(); }

private:
  friend class dfe::TArquivosConfDFe<TArquivosConfMDFe>;
  static const std::vector<dfe::TChaveArquivos<TArquivosConfMDFe>>& ChavesIni();
};

class TConfiguracoesMDFe : public dfe::TConfiguracoesDFe<TGeralConfMDFe, TArquivosConfMDFe> {
public:
  explicit TConfiguracoesMDFe(dfe::TVstDFe* AOwner)
      : TConfiguracoesDFe(AOwner, "MDFe", "VstMDFeServicos") {}
};

}  // namespace mdfe
