// The identification (ide) and the issuer (emit) of the manifest.
#include "foundation/codigos_ibge.h"
#include "foundation/vst_validador.h"
#include "foundation/time_zone.h"
#include "mdfe/mdfe_w.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

using foundation::fcDataHora;
using foundation::fcInteiro;
using foundation::fcTexto;

namespace {

using foundation::kConteudoInvalido;

}  // namespace

// Writes the ide group in schema order: codes and numbering, emission data, first and last state,
// loading municipalities, route and the optional closing fields. Values are written first and
// checked afterwards, so an alert never removes a field from the XML.
void TMDFeW::GerarIde() {
  foundation::TGerador& g = Gerador();
  const TMDFe& m = MDFe();
  const Tide& ide = m.Ide;
  const char* const kDescUF = "Código do UF (Unidade da Federação)";

  g.GerarGrupo("ide", "#004");
  g.GerarCampo(fcInteiro, "#005", "cUF", 2, 2, 1, ide.cUF, kDescUF);
  // The width alone would let a code such as 10 through, which has two digits but belongs to no
  // state.
  if (!foundation::ValidarCodigoUF(ide.cUF)) g.GerarAlerta("#005", "cUF", kDescUF, kConteudoInvalido);
  g.GerarCampo(fcTexto, "#006", "tpAmb", 1, 1, 1, foundation::TipoAmbienteToStr(ide.tpAmb),
               "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "#007", "tpEmit", 1, 1, 1, TpEmitenteMDFeToStr(ide.tpEmit),
               "Tipo do Emitente");
  // ttNenhum stands for no carrier type given, so the tag is left out instead of being written
  // with an empty value. Older layouts do not get it at all.
  if (V300() && ide.tpTransp != ttNenhum)
    g.GerarCampo(fcTexto, "#007", "tpTransp", 1, 1, 0, TransportadorMDFeToStr(ide.tpTransp),
                 "Tipo de Transportador");
  g.GerarCampo(fcInteiro, "#008", "mod", 2, 2, 1, rtl::StrToInt(ide.modelo), "Modelo");
  g.GerarCampo(fcInteiro, "#009", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  g.GerarCampo(fcInteiro, "#010", "nMDF", 1, 9, 1, ide.nMDF, "Número do Manifesto");
  // Passed as text because the key takes eight fixed positions: 123 has to appear as 00000123, and
  // an integer field would not carry the leading zeros.
  g.GerarCampo(fcTexto, "#011", "cMDF", 8, 8, 1, foundation::IntToStrZeros(ide.cMDF, 8),
               "Código numérico que compõe a Chave de Acesso");
  g.GerarCampo(fcInteiro, "#012", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  g.GerarCampo(fcTexto, "#013", "modal", 2, 2, 1, ModalMDFeToStr(ide.modal), "Tipo de Modal");
  // Layout 3.00 takes the time with its zone offset, the older one without: 2020-01-31T08:00:00
  // has 19 characters, and an offset such as -03:00 adds 6 to make 25. That is why the widths and
  // the field type change together.
  if (V300())
    g.GerarCampo(fcTexto, "#014", "dhEmi", 25, 25, 1,
                 DataHoraComFuso(ide.dhEmi, "#014", "dhEmi", "Data de emissão"), "Data de emissão");
  else
    g.GerarCampo(fcDataHora, "#014", "dhEmi", 19, 19, 1, ide.dhEmi, "Data de emissão");
  g.GerarCampo(fcTexto, "#015", "tpEmis", 1, 1, 1, foundation::TipoEmissaoToStr(ide.tpEmis),
               "Forma de Emissão do DF-e");
  g.GerarCampo(fcTexto, "#016", "procEmi", 1, 1, 1, foundation::ProcessoEmissaoToStr(ide.procEmi),
               "Processo de emissão do DF-e");
  // A manifest without a program version is written with this program's own.
  g.GerarCampo(fcTexto, "#017", "verProc", 1, 20, 1,
               rtl::Trim(ide.verProc).empty() ? std::string(kVersaoProcesso) : ide.verProc,
               "Versão do Processo de emissão do DF-e");
  g.GerarCampo(fcTexto, "#018", "UFIni", 2, 2, 1, ide.UFIni, "Sigla da UF");
  // Two letters fit the width even when they name no state, such as XX, hence the separate check.
  // UFFim below is treated alike.
  if (!foundation::ValidarUF(ide.UFIni)) g.GerarAlerta("#018", "UFIni", "Sigla da UF", kConteudoInvalido);
  g.GerarCampo(fcTexto, "#019", "UFFim", 2, 2, 1, ide.UFFim, "Sigla da UF");
  if (!foundation::ValidarUF(ide.UFFim)) g.GerarAlerta("#019", "UFFim", "Sigla da UF", kConteudoInvalido);

  // One group per loading municipality; an empty list writes no group but still hands a count of 0
  // to the occurrence check.
  for (const auto& c : ide.infMunCarrega) {
    g.GerarGrupo("infMunCarrega", "#020");
    g.GerarCampo(fcInteiro, "#021", "cMunCarrega", 7, 7, 1, c.cMunCarrega,
                 "Código do Município de Carregamento");
    g.GerarCampo(fcTexto, "#022", "xMunCarrega", 2, 60, 1, c.xMunCarrega,
                 "Nome do Município de Carregamento");
    g.GerarGrupo("/infMunCarrega");
  }
  AlertaOcorrencias("#020", "infMunCarrega", ide.infMunCarrega.Count(), 50);
  // The states crossed on the way are written in the order of the list. No sorting or removal of
  // duplicates takes place, so the caller's order is the one in the XML.
  for (const auto& p : ide.infPercurso) {
    g.GerarGrupo("infPercurso", "#023");
    g.GerarCampo(fcTexto, "#024", "UFPer", 2, 2, 1, p.UFPer, "Sigla da UF do percurso do veículo");
    g.GerarGrupo("/infPercurso");
  }
  AlertaOcorrencias("#023", "infPercurso", ide.infPercurso.Count(), 25);
  // A zero date means that no start of the trip was given. The test keeps it from being formatted
  // as a real date, and the same choice between 25 and 19 characters as for dhEmi follows.
  if (ide.dhIniViagem > 0) {
    if (V300())
      g.GerarCampo(fcTexto, "#024a", "dhIniViagem", 25, 25, 0,
                   DataHoraComFuso(ide.dhIniViagem, "#024a", "dhIniViagem",
                                   "Data e Hora previstas de Inicio da Viagem"),
                   "Data e Hora previstas de Inicio da Viagem");
    else
      g.GerarCampo(fcDataHora, "#024a", "dhIniViagem", 19, 19, 0, ide.dhIniViagem,
                   "Data e Hora previstas de Inicio da Viagem");
  }
  // Only a yes is written: any other value leaves the tag out, so its absence is the negative
  // answer.
  if (m.infMDFe.versao >= 3.0 && ide.indCanalVerde == foundation::tiSim)
    g.GerarCampo(fcTexto, "#024b", "indCanalVerde", 1, 1, 0,
                 foundation::IndicadorToStr(ide.indCanalVerde), "Indicador de Canal Verde");
  g.GerarGrupo("/ide");
}

// Writes the issuer with its tax numbers and names, then nests the address by calling
// GerarEnderEmit before the group is closed. That method opens and closes enderEmit itself.
void TMDFeW::GerarEmit() {
  foundation::TGerador& g = Gerador();
  const Temit& e = MDFe().emit;
  g.GerarGrupo("emit", "#025");
  g.GerarCampoCNPJCPF("#026", "026a", e.CNPJCPF, true, true);
  // Punctuation is dropped before the width applies: 123.456.789 goes out as 123456789, nine
  // digits within the 2 to 14 allowed.
  g.GerarCampo(fcTexto, "#027", "IE", 2, 14, 1, rtl::KeepDigits(e.IE), "Inscrição Estadual");
  // The rules for a state registration differ from state to state, so the check needs the state of
  // the address. It runs only when the option asks for it.
  if (Opcoes().ValidarInscricoes() && !foundation::ValidarIE(e.IE, e.enderEmit.UF))
    g.GerarAlerta("#027", "IE", "Inscrição Estadual", kConteudoInvalido);
  g.GerarCampo(fcTexto, "#028", "xNome", 2, 60, 1, e.xNome, "Razão Social ou Nome");
  g.GerarCampo(fcTexto, "#029", "xFant", 1, 60, 0, e.xFant, "Nome de Fantasia");
  GerarEnderEmit();
  g.GerarGrupo("/emit");
}

// Writes the issuer's address, first completing a missing municipality code or name from the other
// when normalisation is switched on.
void TMDFeW::GerarEnderEmit() {
  foundation::TGerador& g = Gerador();
  const TenderEmit& end = MDFe().emit.enderEmit;
  // The issuer is always in Brazil: only the municipality files may complete the address.
  int cMun = end.cMun;
  // The code and the name are local copies because they may be completed below; the manifest
  // itself stays unchanged. The state is only read, so a reference is enough.
  std::string xMun = end.xMun;
  const std::string& UF = end.UF;
  // At most one of the two is completed: code 0 with a name looks up the code, a code with an
  // empty name looks up the name. EXTERIOR and 9999999 are the markers for abroad and are not
  // looked up, and a pair already complete is left alone.
  if (Opcoes().NormatizarMunicipios) {
    if (cMun == 0 && xMun != "EXTERIOR")
      cMun = foundation::CodigoMunicipioPorNome(xMun, UF, Opcoes().PathArquivoMunicipios);
    else if (xMun.empty() && cMun != 9999999)
      xMun = foundation::NomeMunicipioPorCodigo(UF, cMun, Opcoes().PathArquivoMunicipios);
  }
  g.GerarGrupo("enderEmit", "#030");
  g.GerarCampo(fcTexto, "#031", "xLgr", 2, 60, 1, end.xLgr, "Logradouro");
  // The number is text, since it may hold letters; the option decides how AjustarNro treats it
  // before it is written.
  g.GerarCampo(fcTexto, "#032", "nro", 1, 60, 1,
               foundation::AjustarNro(Opcoes().AjustarTagNro(), end.nro), "Número");
  g.GerarCampo(fcTexto, "#033", "xCpl", 1, 60, 0, end.xCpl, "Complemento (Endereço)");
  g.GerarCampo(fcTexto, "#034", "xBairro", 2, 60, 1, end.xBairro, "Bairro");
  g.GerarCampo(fcInteiro, "#035", "cMun", 7, 7, 1, cMun, "Código do Município");
  if (!foundation::ValidarCodigoMunicipio(end.cMun))
    g.GerarAlerta("#035", "cMun", "Código do Município", kConteudoInvalido);
  g.GerarCampo(fcTexto, "#036", "xMun", 1, 60, 1, xMun, "Nome do Município");
  g.GerarCampo(fcInteiro, "#037", "CEP", 8, 8, 0, end.CEP, "CEP");
  g.GerarCampo(fcTexto, "#038", "UF", 2, 2, 1, UF, "Sigla da UF");
  if (!foundation::ValidarUF(UF)) g.GerarAlerta("#038", "UF", "Sigla da UF", kConteudoInvalido);
  // The 7 to 12 positions count digits only: (11) 3333-4444 becomes 1133334444, which has ten.
  g.GerarCampo(fcTexto, "#039", "fone", 7, 12, 0, rtl::KeepDigits(end.fone), "Telefone");
  g.GerarCampo(fcTexto, "#040", "email", 1, 60, 0, end.email, "Endereço de Email");
  g.GerarGrupo("/enderEmit");
}

}  // namespace mdfe
