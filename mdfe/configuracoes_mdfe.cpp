#include "mdfe/configuracoes_mdfe.h"

#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace mdfe {

void TGeralConfMDFe::SalvarIni(rtl::TMemIniFile& AIni) const {
  TGeralConf::SalvarIni(AIni);
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  AIni.WriteInteger(s, "VersaoDF", VersaoDF);
}

void TGeralConfMDFe::CarregarIni(const rtl::TMemIniFile& AIni) {
  TGeralConf::CarregarIni(AIni);
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  VersaoDF = dfe::LerOrdinal(AIni, s, "VersaoDF", VersaoDF, ve300);
}

// ---------------------------------------------------------------------------

TArquivosConfMDFe::TArquivosConfMDFe(dfe::TConfiguracoes* AConfiguracoes)
    : TArquivosConf(AConfiguracoes), FDownloadMDFe(std::make_unique<TDownloadConfMDFe>()) {}

TArquivosConfMDFe::~TArquivosConfMDFe() = default;

std::string TArquivosConfMDFe::GetPathMDFe(rtl::TDateTime Data, const std::string& CNPJ) {
  return MontarPasta(PathMDFe, "MDFe", CNPJ, Data, "MDFe");
}

std::string TArquivosConfMDFe::GetPathEvento(foundation::TfisTpEvento TipoEvento,
                                             const std::string& CNPJ, rtl::TDateTime Data) {
  std::string pasta = MontarPasta(PathEvento, "Evento", CNPJ, Data, "");
  if (AdicionarLiteral) {
    pasta = rtl::IncludeTrailingPathDelimiter(pasta) + foundation::TpEventoToLiteral(TipoEvento);
    if (!rtl::DirectoryExists(pasta) && !rtl::ForceDirectories(pasta))
      throw rtl::EInOutError("Não foi possível criar a pasta: " + pasta);
  }
  return pasta;
}

std::string TArquivosConfMDFe::GetPathDownload(const std::string& Nome, const std::string& CNPJ,
                                               rtl::TDateTime Data) {
  return PastaDownload(FDownloadMDFe->PathDownload, FDownloadMDFe->SepararPorNome, Nome, CNPJ, Data,
                       "");
}

void TArquivosConfMDFe::SalvarIni(rtl::TMemIniFile& AIni) const {
  TArquivosConf::SalvarIni(AIni);
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  AIni.WriteBool(s, "SalvarApenasMDFeProcessados", SalvarApenasMDFeProcessados);
  AIni.WriteBool(s, "EmissaoPathMDFe", EmissaoPathMDFe);
  AIni.WriteBool(s, "NormatizarMunicipios", NormatizarMunicipios);
  AIni.WriteString(s, "PathMDFe", PathMDFe);
  AIni.WriteString(s, "PathEvento", PathEvento);
  AIni.WriteString(s, "PathArquivoMunicipios", PathArquivoMunicipios);
  AIni.WriteString(s, "Download.PathDownload", FDownloadMDFe->PathDownload);
  AIni.WriteBool(s, "Download.SepararPorNome", FDownloadMDFe->SepararPorNome);
}

void TArquivosConfMDFe::CarregarIni(const rtl::TMemIniFile& AIni) {
  TArquivosConf::CarregarIni(AIni);
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  SalvarApenasMDFeProcessados =
      AIni.ReadBool(s, "SalvarApenasMDFeProcessados", SalvarApenasMDFeProcessados);
  EmissaoPathMDFe = AIni.ReadBool(s, "EmissaoPathMDFe", EmissaoPathMDFe);
  NormatizarMunicipios = AIni.ReadBool(s, "NormatizarMunicipios", NormatizarMunicipios);
  PathMDFe = AIni.ReadString(s, "PathMDFe", PathMDFe);
  PathEvento = AIni.ReadString(s, "PathEvento", PathEvento);
  PathArquivoMunicipios = AIni.ReadString(s, "PathArquivoMunicipios", PathArquivoMunicipios);
  auto& d = *FDownloadMDFe;
  d.PathDownload = AIni.ReadString(s, "Download.PathDownload", d.PathDownload);
  d.SepararPorNome = AIni.ReadBool(s, "Download.SepararPorNome", d.SepararPorNome);
}

// ---------------------------------------------------------------------------

TConfiguracoesMDFe::TConfiguracoesMDFe(dfe::TVstDFe* AOwner) : TConfiguracoes(AOwner) {
  SecaoIni = "MDFe";
  WebServices().NomeRecurso = "VstMDFeServicos";
}

std::unique_ptr<dfe::TGeralConf> TConfiguracoesMDFe::CriarGeral() {
  return std::make_unique<TGeralConfMDFe>(this);
}

std::unique_ptr<dfe::TArquivosConf> TConfiguracoesMDFe::CriarArquivos() {
  return std::make_unique<TArquivosConfMDFe>(this);
}

}  // namespace mdfe
