// The road modal: registration, transport-operation codes, toll vouchers and
// contracting parties, the traction vehicle with its owner and drivers, the
// trailers and the road seals.
#include "foundation/codigos_ibge.h"
#include "foundation/vst_validador.h"
#include "mdfe/mdfe_w.h"
#include "rtl/text.h"

namespace mdfe {

using foundation::fcDecimal2;
using foundation::fcInteiro;
using foundation::fcTexto;

namespace {

using foundation::kConteudoInvalido;
// Shared by the registration in both road layouts and by the one of the vehicle owner, so their
// messages name the field alike.
constexpr const char* kDescRNTRC = "Registro Nacional de Transportadores Rodoviários de Carga";
constexpr const char* kDescUF = "Código do UF (Unidade da Federação)";

// The ids of the owner group: group, CNPJ, CPF, RNTRC, xNome, IE, UF, tpProp.
constexpr const char* kIdsPropTracao[8] = {"#32", "#11", "#12", "#13", "#14", "#15", "#16", "#17"};
// Same positions as the traction table, because GerarProp reads both by index: ids[5] is the IE,
// "#35" here and "#15" there. Changing the order in one table would attach alerts to the wrong
// field without any compile error.
constexpr const char* kIdsPropReboque[8] = {"#30", "#31", "#32", "#33", "#34", "#35", "#36", "#37"};

}  // namespace

// Writes the road modal. Both layouts share the vehicles and the port scheduling code; the layout
// decides where registration, operation codes and toll vouchers go and whether road seals are
// written.
void TMDFeW::GerarRodo() {
  foundation::TGerador& g = Gerador();
  const Trodo& r = MDFe().rodo;
  g.GerarGrupo("rodo", "#01");
  // Layout 3.00 reads registration and operation codes from infANTT, where there can be several
  // codes; the older one reads the single fields of rodo itself. Data filled in for the other
  // layout is not carried over.
  if (V300()) {
    GerarInfANTT();
  } else {
    g.GerarCampo(fcTexto, "#02", "RNTRC", 8, 8, 0, rtl::KeepDigits(r.RNTRC), kDescRNTRC);
    g.GerarCampo(fcTexto, "#03", "CIOT", 12, 12, 0, r.CIOT,
                 "Código Identificador da Operação de Transporte");
  }
  GerarVeicTracao();
  GerarVeicReboque();
  // The older layout places the toll vouchers after the trailers and takes them from rodo. In 3.00
  // GerarInfANTT has already written its own from infANTT, so the condition keeps the group from
  // appearing twice.
  if (!V300()) GerarValePed(r.valePed);
  g.GerarCampo(fcTexto, "#45", "codAgPorto", 1, 16, 0, r.codAgPorto, "Código de Agendamento no Porto");
  // Road seals belong to layout 3.00; the check on their number stays inside the condition because
  // nothing is written otherwise.
  if (V300()) {
    for (const auto& l : r.lacRodo) {
      g.GerarGrupo("lacRodo", "#57");
      g.GerarCampo(fcTexto, "#58", "nLacre", 1, 20, 1, l.nLacre, "Número dos Lacres");
      g.GerarGrupo("/lacRodo");
    }
    AlertaOcorrencias("#57", "lacRodo", r.lacRodo.Count(), 990);
  }
  g.GerarGrupo("/rodo");
}

// Groups the data for the transport agency in layout 3.00: registration, operation codes, toll
// vouchers and contracting parties, in that order.
void TMDFeW::GerarInfANTT() {
  foundation::TGerador& g = Gerador();
  const TinfANTT& a = MDFe().rodo.infANTT;
  // The group is optional as a whole, and one filled part is enough to open it. With only a
  // contracting party, for instance, infANTT is written and the empty lists add nothing. A new
  // part must be added to this condition, or it would be lost when it stands alone.
  if (a.RNTRC.empty() && a.infCIOT.Empty() && a.valePed.disp.Empty() && a.infContratante.Empty())
    return;
  g.GerarGrupo("infANTT", "#02");
  g.GerarCampo(fcTexto, "#02", "RNTRC", 8, 8, 0, rtl::KeepDigits(a.RNTRC), kDescRNTRC);
  for (const auto& c : a.infCIOT) {
    g.GerarGrupo("infCIOT", "#04");
    g.GerarCampo(fcTexto, "#05", "CIOT", 12, 12, 0, c.CIOT,
                 "Código Identificador da Operação de Transporte");
    // Each operation code carries the CNPJ or CPF of its responsible party; two ids are passed
    // because each of the two tags has its own.
    g.GerarCampoCNPJCPF("#06", "#07", c.CNPJCPF, true, true);
    g.GerarGrupo("/infCIOT");
  }
  AlertaOcorrencias("#04", "infCIOT", a.infCIOT.Count(), 990);
  GerarValePed(a.valePed);
  for (const auto& c : a.infContratante) {
    g.GerarGrupo("infContratante", "#15");
    g.GerarCampoCNPJCPF("#16", "#17", c.CNPJCPF, true, true);
    g.GerarGrupo("/infContratante");
  }
  AlertaOcorrencias("#15", "infContratante", a.infContratante.Count(), 990);
  g.GerarGrupo("/infANTT");
}

// Serves both layouts with the same element: called from GerarRodo for the older one and from
// GerarInfANTT for 3.00, each with its own list.
void TMDFeW::GerarValePed(const TvalePed& valePed) {
  foundation::TGerador& g = Gerador();
  // Leaving before the group is opened keeps an empty valePed element out of the XML.
  if (valePed.disp.Empty()) return;
  const char* const kDescPg = "CNPJ do responsável pelo pagamento do Vale-Pedágio";
  g.GerarGrupo("valePed", "#23");
  for (const auto& d : valePed.disp) {
    g.GerarGrupo("disp", "#24");
    g.GerarCampo(fcTexto, "#25", "CNPJForn", 14, 14, 1, d.CNPJForn,
                 "CNPJ da empresa fornecedora do Vale-Pedágio");
    // The payer may be a person in layout 3.00 only. CNPJPg then holds either number, and its
    // length decides the tag: 14 characters give CNPJPg, anything else CPFPg. Punctuation counts
    // towards the length, so the value has to hold bare digits: a formatted CNPJ has 18 characters
    // and would take the CPF branch.
    if (!V300() || d.CNPJPg.size() == 14)
      g.GerarCampo(fcTexto, "#26", "CNPJPg", 14, 14, 0, d.CNPJPg, kDescPg);
    else
      g.GerarCampo(fcTexto, "#26", "CPFPg", 11, 11, 0, d.CNPJPg, kDescPg);
    g.GerarCampo(fcTexto, "#27", "nCompra", 1, 20, 1, d.nCompra, "Número do comprovante de compra");
    if (V300())
      g.GerarCampo(fcDecimal2, "#20", "vValePed", 1, 15, 1, d.vValePed, "Valor do Vale-Pedagio");
    g.GerarGrupo("/disp");
  }
  AlertaOcorrencias("#24", "disp", valePed.disp.Count(), 990);
  g.GerarGrupo("/valePed");
}

// Writes the owner of a vehicle, for the traction vehicle and the trailers alike; only the ids
// differ. Taking the array by reference fixes its size at 8, so a table of another length does not
// compile.
void TMDFeW::GerarProp(const Tprop& prop, const char* const (&ids)[8]) {
  foundation::TGerador& g = Gerador();
  // The owner is left out when tax number, registration and name are all empty. IE, state and
  // owner type do not count: filled in alone, they do not open the group.
  if (prop.CNPJCPF.empty() && prop.RNTRC.empty() && prop.xNome.empty()) return;
  g.GerarGrupo("prop", ids[0]);
  g.GerarCampoCNPJCPF(ids[1], ids[2], prop.CNPJCPF, true, true);
  g.GerarCampo(fcTexto, ids[3], "RNTRC", 8, 8, 1, rtl::KeepDigits(prop.RNTRC), kDescRNTRC);
  g.GerarCampo(fcTexto, ids[4], "xNome", 2, 60, 1, prop.xNome, "Razão Social ou Nome");
  // An exempt or absent registration is written as it stands, since keeping only digits would turn
  // ISENTO into an empty text. The minimum of 0 admits the empty value, and the state check is
  // skipped because there is no number to check.
  if (prop.IE.empty() || prop.IE == "ISENTO") {
    g.GerarCampo(fcTexto, ids[5], "IE", 0, 14, 1, prop.IE, "Inscrição Estadual");
  } else {
    g.GerarCampo(fcTexto, ids[5], "IE", 2, 14, 1, rtl::KeepDigits(prop.IE), "Inscrição Estadual");
    if (Opcoes().ValidarInscricoes() && !foundation::ValidarIE(prop.IE, prop.UF))
      g.GerarAlerta(ids[5], "IE", "Inscrição Estadual", kConteudoInvalido);
  }
  g.GerarCampo(fcTexto, ids[6], "UF", 2, 2, 1, prop.UF, kDescUF);
  if (!foundation::ValidarUF(prop.UF)) g.GerarAlerta(ids[6], "UF", "Sigla da UF", kConteudoInvalido);
  g.GerarCampo(fcTexto, ids[7], "tpProp", 1, 1, 1, foundation::TipoPropToStr(prop.tpProp),
               "Tipo de Proprietário");
  g.GerarGrupo("/prop");
}

// Writes the single traction vehicle. The group is opened without any test, so a road manifest
// contains it even when the vehicle data is empty.
void TMDFeW::GerarVeicTracao() {
  foundation::TGerador& g = Gerador();
  const TveicTracao& v = MDFe().rodo.veicTracao;
  g.GerarGrupo("veicTracao", "#04");
  g.GerarCampo(fcTexto, "#05", "cInt", 1, 10, 0, v.cInt, "Código interno do veículo");
  g.GerarCampo(fcTexto, "#06", "placa", 1, 7, 1, v.placa, "Placa do Veículo");
  g.GerarCampo(fcTexto, "#06a", "RENAVAM", 9, 11, 0, v.RENAVAM, "RENAVAM");
  g.GerarCampo(fcInteiro, "#07", "tara", 1, 6, 1, v.tara, "Tara em KG");
  g.GerarCampo(fcInteiro, "#08", "capKG", 1, 6, 0, v.capKG, "Capacidade em KG");
  g.GerarCampo(fcInteiro, "#09", "capM3", 1, 3, 0, v.capM3, "Capacidade em m3");
  // Owner and drivers sit between the capacities and the wheel and body types, as the schema
  // sequence has them. GerarProp may write nothing, and the drivers then follow the capacities
  // directly.
  GerarProp(v.prop, kIdsPropTracao);
  for (const auto& c : v.condutor) {
    g.GerarGrupo("condutor", "#18");
    g.GerarCampo(fcTexto, "#19", "xNome", 2, 60, 1, c.xNome, "Razão Social ou Nome");
    g.GerarCampo(fcTexto, "#20", "CPF", 11, 11, 1, c.CPF, "CPF");
    g.GerarGrupo("/condutor");
  }
  AlertaOcorrencias("#18", "condutor", v.condutor.Count(), 10);
  g.GerarCampo(fcTexto, "#21", "tpRod", 2, 2, 1, foundation::TipoRodadoToStr(v.tpRod),
               "Tipo de Rodado");
  g.GerarCampo(fcTexto, "#22", "tpCar", 2, 2, 1, foundation::TipoCarroceriaToStr(v.tpCar),
               "Tipo de Carroceria");
  g.GerarCampo(fcTexto, "#23", "UF", 2, 2, 1, v.UF, kDescUF);
  g.GerarGrupo("/veicTracao");
}

// Writes one group per trailer and none for an empty list. The layout resembles the traction
// vehicle, but a trailer has no drivers and no wheel type.
void TMDFeW::GerarVeicReboque() {
  foundation::TGerador& g = Gerador();
  const TveicReboqueCollection& lista = MDFe().rodo.veicReboque;
  for (const auto& v : lista) {
    g.GerarGrupo("veicReboque", "#24");
    g.GerarCampo(fcTexto, "#25", "cInt", 1, 10, 0, v.cInt, "Código interno do veículo");
    g.GerarCampo(fcTexto, "#26", "placa", 1, 7, 1, v.placa, "Placa do Veículo");
    g.GerarCampo(fcTexto, "#26a", "RENAVAM", 9, 11, 0, v.RENAVAM, "RENAVAM");
    g.GerarCampo(fcInteiro, "#27", "tara", 1, 6, 1, v.tara, "Tara em KG");
    // Required for a trailer, whereas the traction vehicle passes the same field as optional.
    g.GerarCampo(fcInteiro, "#28", "capKG", 1, 6, 1, v.capKG, "Capacidade em KG");
    g.GerarCampo(fcInteiro, "#29", "capM3", 1, 3, 0, v.capM3, "Capacidade em m3");
    // The trailer table makes owner alerts point to the trailer's ids; passing the traction table
    // would still compile and report the wrong ones.
    GerarProp(v.prop, kIdsPropReboque);
    g.GerarCampo(fcTexto, "#38", "tpCar", 2, 2, 1, foundation::TipoCarroceriaToStr(v.tpCar),
                 "Tipo de Carroceria");
    g.GerarCampo(fcTexto, "#39", "UF", 2, 2, 1, v.UF, kDescUF);
    g.GerarGrupo("/veicReboque");
  }
  AlertaOcorrencias("#15", "veicReboque", lista.Count(), 3);
}

}  // namespace mdfe
