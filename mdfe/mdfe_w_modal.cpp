// infModal and the air, waterway and rail modals (the road modal has a file
// of its own).
#include "foundation/time_zone.h"
#include "mdfe/mdfe_w.h"

namespace mdfe {

using foundation::fcData;
using foundation::fcDataHora;
using foundation::fcDecimal3;
using foundation::fcInteiro;
using foundation::fcTexto;

// Writes the wrapper around the data of the manifest's single modal and hands over to the writer
// for it. Data held for the other modals is ignored, even when filled in.
void TMDFeW::GerarInfModal() {
  foundation::TGerador& g = Gerador();
  const TModalMDFe modal = MDFe().Ide.modal;
  const std::string codigo = ModalMDFeToStr(modal);
  // A modal without a code leaves before the group is opened, so no half-open infModal results. No
  // writer is called in that case.
  if (codigo.empty()) return;
  // The version attribute is part of the opening text, while the closing call below names the
  // element alone. The version depends on both the document layout and the modal.
  g.GerarGrupo("infModal versaoModal=\"" + VersaoModalMDFe(VersaoDF, modal) + "\"", "#041");
  // There is no default branch, so a new modal needs a case here as well as a code in
  // ModalMDFeToStr; with the code alone, infModal would be written empty.
  switch (modal) {
    case moRodoviario: GerarRodo(); break;
    case moAereo: GerarAereo(); break;
    case moAquaviario: GerarAquav(); break;
    case moFerroviario: GerarFerrov(); break;
  }
  g.GerarGrupo("/infModal");
}

// The air modal is a flat group: no lists, no occurrence limits and no difference between layouts.
// Partial deliveries by air are written with each CT-e, not here.
void TMDFeW::GerarAereo() {
  foundation::TGerador& g = Gerador();
  const Taereo& a = MDFe().aereo;
  g.GerarGrupo("aereo", "#01");
  g.GerarCampo(fcInteiro, "#02", "nac", 1, 4, 1, a.nac, "Marca da Nacionalidade da Aeronave");
  g.GerarCampo(fcInteiro, "#03", "matr", 1, 6, 1, a.matr, "Marca da Matricula da Aeronave");
  g.GerarCampo(fcTexto, "#04", "nVoo", 5, 9, 1, a.nVoo, "Número do Vôo");
  g.GerarCampo(fcTexto, "#05", "cAerEmb", 3, 4, 1, a.cAerEmb, "Aeródromo de Embarque");
  g.GerarCampo(fcTexto, "#06", "cAerDes", 3, 4, 1, a.cAerDes, "Aeródromo de Destino");
  // The flight date is the one field of this group passed as optional; the others are required.
  g.GerarCampo(fcData, "#07", "dVoo", 10, 10, 0, a.dVoo, "Data do Vôo");
  g.GerarGrupo("/aereo");
}

// Writes the waterway modal: vessel and voyage first, then terminals, convoy vessels and empty
// units. Each list is followed by its own occurrence check, and the order of the blocks is the
// order in the XML.
void TMDFeW::GerarAquav() {
  foundation::TGerador& g = Gerador();
  const Taquav& a = MDFe().aquav;
  g.GerarGrupo("aquav", "#01");
  // The layouts identify the ship's side differently: 3.00 takes the irin, the older one the CNPJ
  // of the shipping agency. Exactly one of them is written, and the other is ignored if filled in.
  if (V300())
    g.GerarCampo(fcTexto, "#03", "irin", 1, 10, 1, a.irin, "Irin do navio sempre deverá ser informado");
  else
    g.GerarCampo(fcTexto, "#02", "CNPJAgeNav", 14, 14, 1, a.CNPJAgeNav, "CNPJ da Agência de Navegação");
  g.GerarCampo(fcTexto, "#04", "tpEmb", 2, 2, 1, a.tpEmb, "Tipo de Embarcação");
  g.GerarCampo(fcTexto, "#05", "cEmbar", 1, 10, 1, a.cEmbar, "Código da Embarcação");
  g.GerarCampo(fcTexto, "#06", "xEmbar", 1, 60, 1, a.xEmbar, "Nome da Embarcação");
  // The tag is nViag although the member is nViagem; the text in quotes is what reaches the XML.
  g.GerarCampo(fcTexto, "#07", "nViag", 1, 10, 1, a.nViagem, "Número da Viagem");
  g.GerarCampo(fcTexto, "#08", "cPrtEmb", 1, 5, 1, a.cPrtEmb, "Código do Porto de Embarque");
  g.GerarCampo(fcTexto, "#09", "cPrtDest", 1, 5, 1, a.cPrtDest, "Código do Porto de Destino");
  // Transshipment port and navigation type exist only in layout 3.00 and sit between the
  // destination port and the terminals.
  if (V300()) {
    g.GerarCampo(fcTexto, "#10", "prtTrans", 1, 60, 0, a.prtTrans, "Porto de Transbordo");
    g.GerarCampo(fcTexto, "#11", "tpNav", 1, 1, 0, foundation::TipoNavegacaoToStr(a.tpNav),
                 "Tipo de Navegação");
  }
  // Loading and unloading terminals are kept in separate lists with a limit of 5 each, so 5 of one
  // and 5 of the other are within bounds.
  for (const auto& t : a.infTermCarreg) {
    g.GerarGrupo("infTermCarreg", "#12");
    g.GerarCampo(fcTexto, "#13", "cTermCarreg", 1, 8, 1, t.cTermCarreg,
                 "Código do Terminal de Carregamento");
    g.GerarCampo(fcTexto, "#13", "xTermCarreg", 1, 60, 1, t.xTermCarreg,
                 "Nome do Terminal de Carregamento");
    g.GerarGrupo("/infTermCarreg");
  }
  AlertaOcorrencias("#12", "infTermCarreg", a.infTermCarreg.Count(), 5);
  for (const auto& t : a.infTermDescarreg) {
    g.GerarGrupo("infTermDescarreg", "#14");
    g.GerarCampo(fcTexto, "#15", "cTermDescarreg", 1, 8, 1, t.cTermDescarreg,
                 "Código do Terminal de Descarregamento");
    g.GerarCampo(fcTexto, "#15", "xTermDescarreg", 1, 60, 1, t.xTermDescarreg,
                 "Nome do Terminal de Descarregamento");
    g.GerarGrupo("/infTermDescarreg");
  }
  AlertaOcorrencias("#14", "infTermDescarreg", a.infTermDescarreg.Count(), 5);
  // The convoy vessels are written in both layouts, but the barge identifier inside each group
  // only in 3.00, where it is required.
  for (const auto& e : a.infEmbComb) {
    g.GerarGrupo("infEmbComb", "#16");
    g.GerarCampo(fcTexto, "#17", "cEmbComb", 1, 10, 1, e.cEmbComb, "Código da Embarcação do comboio");
    if (V300()) g.GerarCampo(fcTexto, "#18", "xBalsa", 1, 60, 1, e.xBalsa, "Identificador da Balsa");
    g.GerarGrupo("/infEmbComb");
  }
  AlertaOcorrencias("#16", "infEmbComb", a.infEmbComb.Count(), 30);
  // Units travelling empty are listed here, apart from the loaded ones, which GerarUnidades writes
  // under their documents. In these groups the identification precedes the type, the reverse of
  // the order used there.
  for (const auto& u : a.infUnidCargaVazia) {
    g.GerarGrupo("infUnidCargaVazia", "#019");
    g.GerarCampo(fcTexto, "#020", "idUnidCargaVazia", 1, 20, 1, u.idUnidCargaVazia,
                 "Identificação da Unidade de Carga");
    g.GerarCampo(fcTexto, "#021", "tpUnidCargaVazia", 1, 1, 1,
                 foundation::UnidCargaToStr(u.tpUnidCargaVazia), "Tipo de Unidade de Carga");
    g.GerarGrupo("/infUnidCargaVazia");
  }
  AlertaOcorrencias("#19", "infUnidCargaVazia", a.infUnidCargaVazia.Count(), 999);
  // The loop and its occurrence check stay under the same condition: in the older layout empty
  // transport units are not written, so their number must not raise an alert either.
  if (V300()) {
    for (const auto& u : a.infUnidTranspVazia) {
      g.GerarGrupo("infUnidTranspVazia", "#022");
      g.GerarCampo(fcTexto, "#023", "idUnidTranspVazia", 1, 20, 1, u.idUnidTranspVazia,
                   "Identificação da Unidade de Transporte");
      g.GerarCampo(fcTexto, "#024", "tpUnidTranspVazia", 1, 1, 1,
                   foundation::UnidTranspToStr(u.tpUnidTranspVazia), "Tipo de Unidade de Transporte");
      g.GerarGrupo("/infUnidTranspVazia");
    }
    AlertaOcorrencias("#22", "infUnidTranspVazia", a.infUnidTranspVazia.Count(), 999);
  }
  g.GerarGrupo("/aquav");
}

// Writes the rail modal in two parts: a single trem group with the data of the whole train, closed
// before the wagons start, then one vag group per wagon as its sibling.
void TMDFeW::GerarFerrov() {
  foundation::TGerador& g = Gerador();
  const Tferrov& f = MDFe().ferrov;
  const char* const kDescTrem = "Data e Hora de liberação do Trem na origem";
  g.GerarGrupo("ferrov", "#01");
  g.GerarGrupo("trem", "#02");
  g.GerarCampo(fcTexto, "#03", "xPref", 1, 10, 1, f.xPref, "Prefixo do Trem");
  // Only a release time given is written: the schema takes the element as optional
  // and no date of the nineteenth century.
  if (V300()) {
    // The text is built by DataHoraComFuso only after this test, so a date of zero never reaches
    // the conversion.
    if (f.dhTrem > 0)
      g.GerarCampo(fcTexto, "#04", "dhTrem", 25, 25, 0,
                   DataHoraComFuso(f.dhTrem, "#04", "dhTrem", kDescTrem), kDescTrem);
  } else
    g.GerarCampo(fcDataHora, "#04", "dhTrem", 19, 19, 0, f.dhTrem, kDescTrem);
  g.GerarCampo(fcTexto, "#05", "xOri", 1, 3, 1, f.xOri, "Origem do Trem");
  g.GerarCampo(fcTexto, "#06", "xDest", 1, 3, 1, f.xDest, "Destino do Trem");
  // The wagon count is the value given in the manifest, not the size of the list below, and the
  // two are not compared here.
  g.GerarCampo(fcInteiro, "#07", "qVag", 1, 3, 1, f.qVag, "Quantidade de vagões carregados");
  g.GerarGrupo("/trem");
  // Wagons are written in list order, and nSeq is copied from the wagon rather than counted by the
  // loop.
  for (const auto& v : f.vag) {
    g.GerarGrupo("vag", "#08");
    // The two weights and the wagon type open the group from version 3.00 on; earlier layouts
    // begin with the series.
    if (MDFe().infMDFe.versao >= 3.0) {
      g.GerarCampo(fcDecimal3, "#09", "pesoBC", 1, 7, 1, v.pesoBC, "****");
      g.GerarCampo(fcDecimal3, "#10", "pesoR", 1, 7, 1, v.pesoR, "****");
      g.GerarCampo(fcTexto, "#11", "tpVag", 1, 3, 0, v.tpVag, "****");
    }
    // The wagon series is text of exactly three characters, unlike the integer document series of
    // ide, so leading zeros can be kept.
    g.GerarCampo(fcTexto, "#12", "serie", 3, 3, 1, v.serie, "Número de série");
    g.GerarCampo(fcInteiro, "#13", "nVag", 1, 8, 1, v.nVag, "Número de Identificação do vagão");
    g.GerarCampo(fcInteiro, "#14", "nSeq", 1, 3, 0, v.nSeq, "Sequência do vagão na composição");
    g.GerarCampo(fcDecimal3, "#15", "TU", 1, 7, 1, v.TU, "Tonelada Útil");
    g.GerarGrupo("/vag");
  }
  // The limit of 990 concerns the vag groups alone; the single trem group is not part of the
  // count.
  AlertaOcorrencias("#08", "vag", f.vag.Count(), 990);
  g.GerarGrupo("/ferrov");
}

}  // namespace mdfe
