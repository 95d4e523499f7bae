/*
 * Implements the NF-e additions to the general and file settings. Values pass between the INI
 * section named by the owning configuration and the fields, after the base class has handled its
 * own. The CSC takes a longer path: it is unscrambled with its key, encrypted for the file, and on
 * loading decrypted and scrambled again under a new key. The folder methods pick a name for the
 * document model and leave the path building to the base class.
 */
#include "nfe/services/configuracoes_nfe.h"

#include "dfe/dfe_ssl_util.h"
#include "dfe/secret_store.h"
#include "dfe/vst_dfe.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

namespace {

// Passed to both encryption and decryption of the CSC, so the two calls must keep using the same
// text; stored codes were written with it.
constexpr const char* kContextoCSC = "NFe/CSC";

}  // namespace

using dfe::LerOrdinal;

// ---------------------------------------------------------------------------

TGeralConfNFe::TGeralConfNFe(dfe::TConfiguracoes* AConfiguracoes) : TGeralConf(AConfiguracoes) {}

// Wipes the scrambled code and its key, since the two together give back the clear text.
TGeralConfNFe::~TGeralConfNFe() {
  dfe::LimparSegredo(FCSC);
  dfe::LimparSegredo(FK);
}

// Keeps the enum and its numeric code in step; assigning FModeloDF directly would leave
// ModeloDFCodigo() stale.
void TGeralConfNFe::SetModeloDF(TfisModeloDF Value) {
  FModeloDF = Value;
  FModeloDFCodigo = rtl::StrToIntDef(ModeloDFToStr(Value), 0);
}

// The comparison uses the raw text: with "000001" stored, "1" passes it and is formatted to the
// same value. An empty value on a still empty field returns early and stays empty, but over a
// stored number it becomes "000000".
void TGeralConfNFe::SetIdCSC(const std::string& Value) {
  if (Value == FIdCSC) return;
  FIdCSC = rtl::FillLeftToWidth(rtl::IntToStr(rtl::StrToIntDef(Value, 0)), 6, '0');
}

// The same XOR routine scrambles and unscrambles, so applying it with the key in FK restores the
// text.
std::string TGeralConfNFe::CSC() const { return dfe::XorScramble(FCSC, FK); }

// Does nothing when the value equals the current code. Otherwise code and key are replaced
// together, because FCSC can be read only with the FK that scrambled it. The comparison result is
// taken before the temporary clear copy is wiped.
void TGeralConfNFe::SetCSC(const std::string& Value) {
  std::string atual = CSC();
  const bool igual = atual == Value;
  dfe::LimparSegredo(atual);
  if (igual) return;
  std::string aparado = rtl::Trim(Value);
  dfe::LimparSegredo(FCSC);
  dfe::LimparSegredo(FK);
  FK = dfe::ChaveHoraDoDia();
  FCSC = dfe::XorScramble(aparado, FK);
  dfe::LimparSegredo(aparado);
}

// Without a section name only the base class settings are handled; the fields here are neither
// saved nor, in CarregarIni, loaded.
void TGeralConfNFe::SalvarIni(rtl::TMemIniFile& AIni) const {
  TGeralConf::SalvarIni(AIni);
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  AIni.WriteString(s, "IdCSC", FIdCSC);
  std::string csc = CSC();
  AIni.WriteString(s, "CSC", dfe::CifrarSegredo(csc, kContextoCSC));
  dfe::LimparSegredo(csc);
  AIni.WriteInteger(s, "ModeloDF", FModeloDF);
  AIni.WriteInteger(s, "VersaoDF", VersaoDF);
  AIni.WriteBool(s, "AtualizarXMLCancelado", AtualizarXMLCancelado);
  AIni.WriteInteger(s, "VersaoQRCode", VersaoQRCode);
  AIni.WriteBool(s, "CamposFatObrigatorios", CamposFatObrigatorios);
}

// Current values serve as the defaults, so a key missing from the file leaves its setting as it
// was.
void TGeralConfNFe::CarregarIni(const rtl::TMemIniFile& AIni) {
  TGeralConf::CarregarIni(AIni);
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  SetIdCSC(AIni.ReadString(s, "IdCSC", FIdCSC));
  // Only the encrypted form is read: a code in clear is never taken from a file.
  const std::string v = AIni.ReadString(s, "CSC", "");
  // An absent or unencrypted entry leaves the code already in memory untouched.
  if (dfe::EhSegredoCifrado(v)) {
    try {
      std::string claro = dfe::DecifrarSegredo(v, kContextoCSC);
      SetCSC(claro);
      dfe::LimparSegredo(claro);
    } catch (const rtl::Exception&) {
      // A code that cannot be decrypted is recorded by section and key, and loading goes on with
      // the remaining settings.
      fpConfiguracoes->RegistrarSegredoIlegivel(s + "/CSC");
    }
  }
  // Goes through the setter so that the numeric model code follows the loaded enum.
  SetModeloDF(LerOrdinal(AIni, s, "ModeloDF", FModeloDF, moNFCe));
  VersaoDF = LerOrdinal(AIni, s, "VersaoDF", VersaoDF, ve400);
  AtualizarXMLCancelado = AIni.ReadBool(s, "AtualizarXMLCancelado", AtualizarXMLCancelado);
  VersaoQRCode = LerOrdinal(AIni, s, "VersaoQRCode", VersaoQRCode, veqr200);
  CamposFatObrigatorios = AIni.ReadBool(s, "CamposFatObrigatorios", CamposFatObrigatorios);
}

// ---------------------------------------------------------------------------

const std::vector<dfe::TChaveArquivos<TArquivosConfNFe>>& TArquivosConfNFe::ChavesIni() {
  using A = TArquivosConfNFe;
  // Maps INI keys to members: flags use the second position, and texts use the third with a null
  // flag pointer.
  static const std::vector<dfe::TChaveArquivos<A>> k = {
      {"SalvarEvento", &A::SalvarEvento},
      {"SalvarApenasNFeProcessadas", &A::SalvarApenasNFeProcessadas},
      {"EmissaoPathNFe", &A::EmissaoPathNFe},
      {"NormatizarMunicipios", &A::NormatizarMunicipios},
      {"PathNFe", nullptr, &A::PathNFe},
      {"PathInu", nullptr, &A::PathInu},
      {"PathEvento", nullptr, &A::PathEvento},
      {"PathArquivoMunicipios", nullptr, &A::PathArquivoMunicipios},
  };
  return k;
}

std::string TArquivosConfNFe::NomeModeloDoComponente() const {
  dfe::TVstDFe* o = Owner();
  return o ? o->NomeModelo() : "NFe";
}

// Modelo 65 gives "NFCe" and 0 asks the owning component; a number other than 55, 65 or 0 leaves
// the name empty.
std::string TArquivosConfNFe::MontarPastaNFe(rtl::TDateTime Data, const std::string& CNPJ,
                                             int Modelo) {
  std::string nome;
  if (Modelo == 55) nome = "NFe";
  else if (Modelo == 65) nome = "NFCe";
  else if (Modelo == 0) nome = NomeModeloDoComponente();
  return MontarPasta(PathNFe, nome, CNPJ, Data, nome);
}

std::string TArquivosConfNFe::MontarPastaEvento(foundation::TfisTpEvento TipoEvento,
                                                const std::string& CNPJ, rtl::TDateTime Data) {
  return PastaEvento(TipoEvento, CNPJ, Data, NomeModeloDoComponente());
}

// Takes no date, so the current time is what MontarPasta receives.
std::string TArquivosConfNFe::MontarPastaInutilizacao(const std::string& CNPJ) {
  return MontarPasta(PathInu, "Inu", CNPJ, rtl::Now(), NomeModeloDoComponente());
}

std::string TArquivosConfNFe::MontarPastaDownload(const std::string& Nome, const std::string& CNPJ,
                                                  rtl::TDateTime Data) {
  return PastaDownload(Nome, CNPJ, Data, NomeModeloDoComponente());
}

}  // namespace nfe
