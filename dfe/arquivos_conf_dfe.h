#pragma once
// What the file groups of the NF-e and MDF-e configurations share: the
// event folder, the download sub-group and its folder, the municipality
// look-up for the writer, and the family's keys of the settings file, each
// family naming its own keys and the fields they hold.
#include <memory>
#include <string>
#include <vector>

#include "dfe/configuracoes.h"
#include "foundation/codes/event_codes.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/ini.h"

namespace dfe {

// The download settings of a document family.
class TDownloadConfDFe {
public:
  std::string PathDownload;
  bool SepararPorNome = false;
  void Assign(const TDownloadConfDFe& Source) {
    PathDownload = Source.PathDownload;
    SepararPorNome = Source.SepararPorNome;
  }
};

// A key of the family's section and the field of the file group it holds:
// a Boolean or a text.
template <class Grupo>
struct TChaveArquivos {
  const char* Nome;
  bool Grupo::*Booleano = nullptr;
  std::string Grupo::*Texto = nullptr;
};

// The file group of a family: Grupo (the derived class) lists its keys in
// the order the settings file holds them as Grupo::ChavesIni(), a sequence
// of TChaveArquivos<Grupo>; the download sub-group's keys follow.
template <class Grupo>
class TArquivosConfDFe : public TArquivosConf {
public:
  explicit TArquivosConfDFe(TConfiguracoes* AConfiguracoes)
      : TArquivosConf(AConfiguracoes), FDownload(std::make_unique<TDownloadConfDFe>()) {}

  void SalvarIni(rtl::TMemIniFile& AIni) const override {
    TArquivosConf::SalvarIni(AIni);
    const std::string& s = fpConfiguracoes->SecaoIni;
    if (s.empty()) return;
    const Grupo& g = static_cast<const Grupo&>(*this);
    for (const TChaveArquivos<Grupo>& c : Grupo::ChavesIni()) {
      if (c.Booleano) AIni.WriteBool(s, c.Nome, g.*c.Booleano);
      else AIni.WriteString(s, c.Nome, g.*c.Texto);
    }
    AIni.WriteString(s, "Download.PathDownload", FDownload->PathDownload);
    AIni.WriteBool(s, "Download.SepararPorNome", FDownload->SepararPorNome);
  }

  // Each key read with the field's current value as its default.
  void CarregarIni(const rtl::TMemIniFile& AIni) override {
    TArquivosConf::CarregarIni(AIni);
    const std::string& s = fpConfiguracoes->SecaoIni;
    if (s.empty()) return;
    Grupo& g = static_cast<Grupo&>(*this);
    for (const TChaveArquivos<Grupo>& c : Grupo::ChavesIni()) {
      if (c.Booleano) g.*c.Booleano = AIni.ReadBool(s, c.Nome, g.*c.Booleano);
      else g.*c.Texto = AIni.ReadString(s, c.Nome, g.*c.Texto);
    }
    FDownload->PathDownload = AIni.ReadString(s, "Download.PathDownload", FDownload->PathDownload);
    FDownload->SepararPorNome = AIni.ReadBool(s, "Download.SepararPorNome", FDownload->SepararPorNome);
  }

  bool NormatizarMunicipios = false;
  std::string PathEvento;
  std::string PathArquivoMunicipios;

protected:
  TDownloadConfDFe& Download() const { return *FDownload; }

  // The folder of PathEvento with the literal "Evento" and the model name
  // Modelo; with AdicionarLiteral, a sub-folder named after the event type.
  // Created when missing.
  std::string PastaEvento(foundation::TfisTpEvento TipoEvento, const std::string& CNPJ, rtl::TDateTime Data,
                          const std::string& Modelo) {
    std::string pasta = MontarPasta(PathEvento, "Evento", CNPJ, Data, Modelo);
    if (AdicionarLiteral) {
      pasta = rtl::IncludeTrailingPathDelimiter(pasta) + foundation::TpEventoToLiteral(TipoEvento);
      if (!rtl::DirectoryExists(pasta) && !rtl::ForceDirectories(pasta))
        throw rtl::EInOutError("Não foi possível criar a pasta: " + pasta);
    }
    return pasta;
  }

  // The download folder of the sub-group (see TArquivosConf::PastaDownload).
  std::string PastaDownload(const std::string& Nome, const std::string& CNPJ, rtl::TDateTime Data,
                            const std::string& Modelo) {
    return TArquivosConf::PastaDownload(FDownload->PathDownload, FDownload->SepararPorNome, Nome, CNPJ, Data,
                                        Modelo);
  }

private:
  std::unique_ptr<TDownloadConfDFe> FDownload;
};

// The configuration of a family: its general and file groups, the section
// of its settings file and the name of its service-address table.
template <class TGeral, class TArquivos>
class TConfiguracoesDFe : public TConfiguracoes {
public:
  TConfiguracoesDFe(TVstDFe* AOwner, const char* Secao, const char* RecursoServicos) : TConfiguracoes(AOwner) {
    SecaoIni = Secao;
    WebServices().NomeRecurso = RecursoServicos;
  }

  TGeral& Geral() const { return static_cast<TGeral&>(TConfiguracoes::Geral()); }
  TArquivos& Arquivos() const { return static_cast<TArquivos&>(TConfiguracoes::Arquivos()); }

protected:
  std::unique_ptr<TGeralConf> CriarGeral() override { return std::make_unique<TGeral>(this); }
  std::unique_ptr<TArquivosConf> CriarArquivos() override { return std::make_unique<TArquivos>(this); }
};

}  // namespace dfe
