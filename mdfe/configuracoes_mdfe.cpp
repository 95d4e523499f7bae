/*
 * Adds the MDF-e settings to the core's groups: the layout version is saved and loaded with the
 * general group, while the file group supplies its key table and asks the core's folder builders
 * for its paths.
 */
#include "mdfe/configuracoes_mdfe.h"

#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace mdfe {

void TGeralConfMDFe::SalvarIni(rtl::TMemIniFile& AIni) const {
  TGeralConf::SalvarIni(AIni);
  // The base group is written even when the section name is empty; only VersaoDF is then skipped.
  // It is stored as the enum's number, so reordering TVersaoMDFe would change the meaning of
  // existing files.
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  AIni.WriteInteger(s, "VersaoDF", VersaoDF);
}

void TGeralConfMDFe::CarregarIni(const rtl::TMemIniFile& AIni) {
  TGeralConf::CarregarIni(AIni);
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  // The current value is handed over as the default and ve300 as the upper bound, so a new highest
  // version must be entered here too.
  VersaoDF = dfe::LerOrdinal(AIni, s, "VersaoDF", VersaoDF, ve300);
}

// ---------------------------------------------------------------------------

const std::vector<dfe::TChaveArquivos<TArquivosConfMDFe>>& TArquivosConfMDFe::ChavesIni() {
  using A = TArquivosConfMDFe;
  // Built on first use and shared by all instances. Flags fill the first member slot; text
  // settings leave it null and use the second.
  static const std::vector<dfe::TChaveArquivos<A>> k = {
      {"SalvarApenasMDFeProcessados", &A::SalvarApenasMDFeProcessados},
      {"EmissaoPathMDFe", &A::EmissaoPathMDFe},
      {"NormatizarMunicipios", &A::NormatizarMunicipios},
      {"PathMDFe", nullptr, &A::PathMDFe},
      {"PathEvento", nullptr, &A::PathEvento},
      {"PathArquivoMunicipios", nullptr, &A::PathArquivoMunicipios},
  };
  return k;
}

std::string TArquivosConfMDFe::GetPathMDFe(rtl::TDateTime Data, const std::string& CNPJ) {
  return MontarPasta(PathMDFe, "MDFe", CNPJ, Data, "MDFe");
}

std::string TArquivosConfMDFe::GetPathEvento(foundation::TfisTpEvento TipoEvento,
                                             const std::string& CNPJ, rtl::TDateTime Data) {
  return PastaEvento(TipoEvento, CNPJ, Data, "");
}

std::string TArquivosConfMDFe::GetPathDownload(const std::string& Nome, const std::string& CNPJ,
                                               rtl::TDateTime Data) {
  return PastaDownload(Nome, CNPJ, Data, "");
}

}  // namespace mdfe
