// The groups after the items: total, transp, cobr, pag, infAdic, exporta,
// compra and cana.
#include "foundation/codigos_ibge.h"
#include "foundation/vst_validador.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/nfe_w_campos.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

using foundation::fcData;
using foundation::fcDecimal10;
using foundation::fcDecimal2;
using foundation::fcDecimal3;
using foundation::fcDigitos;
using foundation::fcInteiro;
using foundation::fcTexto;

namespace {

using foundation::kConteudoInvalido;
// Shared by the 4.00 payment group without entries and by observations whose field name is blank.
constexpr const char* kNenhumValor = "Nenhum valor informado";
// One text for two fields: vServ of the service totals and vServ of the transport retention.
constexpr const char* kDescServ =
    "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço";

using escrita::Positivo;
using escrita::Vazio;

// Callers pass the limit, not the number found, so six trailers are reported with a text ending in
// "Máximo 5".
std::string MaximoOcorrencias(int maximo) {
  return "Número de ocorrências maior que o máximo permitido - Máximo " + rtl::IntToStr(maximo);
}

// An attribute value in double quotes: the markup characters escaped and the
// characters that XML forbids turned into blanks; other blanks kept as they are.
std::string ValorDeAtributo(std::string_view valor) {
  std::string fonte;
  // Text that is not valid UTF-8 is rebuilt by a round trip through UTF-32. The result is held in
  // fonte, declared outside this block, because valor is only a view and is read by the loop
  // below.
  if (!rtl::IsValidUtf8(valor)) {
    fonte = rtl::FromU32(rtl::ToU32(valor));
    valor = fonte;
  }
  std::string out;
  // The spare eight bytes cover a few escapes without a new allocation; longer results just grow.
  // A&B, for example, goes from three bytes to seven.
  out.reserve(valor.size() + 8);
  // Walking byte by byte is sound for UTF-8, since every byte of a multi-byte character is 0x80 or
  // higher and cannot be mistaken for one of the four markup characters.
  for (char c : valor) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // The cast matters where char is signed: the first byte of "é", 0xC3, would otherwise be
        // negative, count as below 0x20 and be replaced by a blank. Tabs and line breaks do become
        // spaces, as an XML parser would make of them in an attribute.
        out.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// total

void TNFeW::GerarTotal() {
  // The total group and its ICMSTot are written for every document. The other two look at their
  // own amounts and may add nothing, so they need no condition here.
  Gerador().GerarGrupo("total", "W01");
  GerarICMSTot();
  GerarISSQNtot();
  GerarRetTrib();
  Gerador().GerarGrupo("/total");
}

// Nothing is added up here: the amounts are taken as they stand in Total.ICMSTot and must have
// been totalled beforehand. Fields with occurrence 1 are required, so their zeros belong in the
// document.
void TNFeW::GerarICMSTot() {
  const TICMSTot& t = NFe().Total.ICMSTot;
  foundation::TGerador& g = Gerador();
  // Fixes the format shared by all amounts of this group, two decimals and a width of 1 to 15,
  // leaving only the occurrence to vary.
  const auto campo = [&g](const char* id, const char* tag, int occ, rtl::Currency v,
                          const char* desc) {
    g.GerarCampo(fcDecimal2, id, tag, 1, 15, static_cast<int16_t>(occ), v, desc);
  };
  const bool v310 = DesdeVersao(3.10);
  const bool v400 = DesdeVersao(4.00);

  g.GerarGrupo("ICMSTot", "W02");
  campo("W03", "vBC", 1, t.vBC, "Valor da BC do ICMS");
  campo("W04", "vICMS", 1, t.vICMS, "Valor do ICMS");
  // Of the four fields that came with 3.10, the relief amount is required and the three on the
  // split between states are optional.
  if (v310) {
    campo("W04a", "vICMSDeson", 1, t.vICMSDeson, "Valor do ICMS Desoneração");
    campo("W04c", "vFCPUFDest", 0, t.vFCPUFDest, "Valor do ICMS");
    campo("W04e", "vICMSUFDest", 0, t.vICMSUFDest, "Valor do ICMS");
    campo("W04g", "vICMSUFRemet", 0, t.vICMSUFRemet, "Valor do ICMS");
  }
  // The 4.00 fields are spread over three places instead of one block because they stand between
  // older ones in the layout: W04h before W05, W06a and W06b after W06, and W12a after W12.
  if (v400) {
    campo("W04h", "vFCP", 1, t.vFCP,
          "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  }
  campo("W05", "vBCST", 1, t.vBCST, "Valor da BC do ICMS ST");
  campo("W06", "vST", 1, t.vST, "Valor TOTAL Icms substituição Tributária");
  if (v400) {
    campo("W06a", "vFCPST", 1, t.vFCPST, "Valor do FCP retido por Substituição Tributária");
    campo("W06b", "vFCPSTRet", 1, t.vFCPSTRet, "Valor do FCP retido por Substituição Tributária");
  }
  campo("W07", "vProd", 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  campo("W08", "vFrete", 1, t.vFrete, "Valor Total do Frete");
  campo("W09", "vSeg", 1, t.vSeg, "Valor Total do Seguro");
  campo("W10", "vDesc", 1, t.vDesc, "Valor do desconto");
  campo("W11", "vII", 1, t.vII, "Valor do Imposto de Importação");
  campo("W12", "vIPI", 1, t.vIPI, "Valor do Imposto sobre Produtos Industrializados");
  if (v400) campo("W12a", "vIPIDevol", 1, t.vIPIDevol, "Valor do IPI Devolvido");
  campo("W13", "vPIS", 1, t.vPIS, "Valor do PIS");
  campo("W14", "vCOFINS", 1, t.vCOFINS, "Valor do COFINS");
  campo("W15", "vOutro", 1, t.vOutro, "Outras Despesas Acessórias");
  campo("W16", "vNF", 1, t.vNF, "Valor Total do DF-e");
  campo("W16a", "vTotTrib", 0, t.vTotTrib, "Valor Aproximado Total de Tributos");
  g.GerarGrupo("/ICMSTot");
}

void TNFeW::GerarISSQNtot() {
  const TISSQNtot& t = NFe().Total.ISSQNtot;
  // Only these five amounts open the group. The fields added in 3.10, such as vISSRet or vDeducao,
  // do not count: a retention of 50.00 with the five at zero writes nothing.
  if (!(Positivo(t.vServ) || Positivo(t.vBC) || Positivo(t.vISS) || Positivo(t.vPIS) ||
        Positivo(t.vCOFINS))) {
    return;
  }
  foundation::TGerador& g = Gerador();
  const auto campo = [&g](const char* id, const char* tag, rtl::Currency v, const char* desc) {
    g.GerarCampo(fcDecimal2, id, tag, 1, 15, 0, v, desc);
  };
  g.GerarGrupo("ISSQNtot", "W17");
  campo("W18", "vServ", t.vServ, kDescServ);
  campo("W19", "vBC", t.vBC, "Valor da BC do ICMS");
  campo("W20", "vISS", t.vISS, "Valor do Imposto sobre Serviço");
  campo("W21", "vPIS", t.vPIS, "Valor do PIS");
  campo("W22", "vCOFINS", t.vCOFINS, "Valor do COFINS");
  if (DesdeVersao(3.10)) {
    // Required as soon as the group exists from 3.10 on, while the amounts around it are optional.
    // A document with service totals therefore needs its dCompet filled in.
    g.GerarCampo(fcData, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço");
    campo("W22b", "vDeducao", t.vDeducao, "Valor da Dedução");
    campo("W22c", "vOutro", t.vOutro, "Valor Outras Deduções");
    campo("W22d", "vDescIncond", t.vDescIncond, "Valor Desconto Incondicionado");
    campo("W22e", "vDescCond", t.vDescCond, "Valor Desconto Condicionado");
    campo("W22f", "vISSRet", t.vISSRet, "Valor Retenção ISS");
    // The value for no special regime is left out before the conversion to text, so it is never
    // offered as a field.
    if (t.cRegTrib != foundation::RTISSNenhum) {
      g.GerarCampo(fcTexto, "W22g", "cRegTrib", 1, 1, 0, foundation::RegTribISSQNToStr(t.cRegTrib),
                   "Código do Regime Especial de Tributação");
    }
  }
  g.GerarGrupo("/ISSQNtot");
}

void TNFeW::GerarRetTrib() {
  const TretTrib& t = NFe().Total.retTrib;
  // All seven amounts the group can hold are tested, so it is opened only when at least one of its
  // optional fields has something to show. A new field here belongs in this condition as well.
  if (!(Positivo(t.vRetPIS) || Positivo(t.vRetCOFINS) || Positivo(t.vRetCSLL) ||
        Positivo(t.vBCIRRF) || Positivo(t.vIRRF) || Positivo(t.vBCRetPrev) ||
        Positivo(t.vRetPrev))) {
    return;
  }
  foundation::TGerador& g = Gerador();
  const auto campo = [&g](const char* id, const char* tag, rtl::Currency v, const char* desc) {
    g.GerarCampo(fcDecimal2, id, tag, 1, 15, 0, v, desc);
  };
  g.GerarGrupo("retTrib", "W23");
  campo("W24", "vRetPIS", t.vRetPIS, "Valor Retido do PIS");
  campo("W25", "vRetCOFINS", t.vRetCOFINS, "Valor Retido do COFINS");
  campo("W26", "vRetCSLL", t.vRetCSLL,
        "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
  campo("W27", "vBCIRRF", t.vBCIRRF, "Base de Cálculo do IRRF");
  campo("W28", "vIRRF", t.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
  campo("W29", "vBCRetPrev", t.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
  campo("W30", "vRetPrev", t.vRetPrev, "Valor da Retenção da Previdência Social");
  g.GerarGrupo("/retTrib");
}

// ---------------------------------------------------------------------------
// transp

void TNFeW::GerarTransp() {
  // transp goes out for every document, since modFrete is required even when no carrier, vehicle
  // or volume is given. The helpers between its opening and closing each decide whether they add
  // anything.
  const TTransp& t = NFe().Transp;
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("transp", "X01");
  g.GerarCampo(fcTexto, "X02", "modFrete", 1, 1, 1, ModalidadeFreteToStr(t.modFrete),
               "Modalidade do Frete");
  GerarTransporta();
  GerarRetTransp();
  GerarVeicTransp();
  GerarReboque();

  // The layout takes one way of carriage: the road vehicle with its
  // trailers, or the wagon, or the barge.
  const bool veiculo = !Vazio(t.veicTransp.placa) || !Vazio(t.veicTransp.UF) ||
                       !Vazio(t.veicTransp.RNTC) || t.Reboque.Count() > 0;
  // Together with veiculo above, this decides which way of carriage stands. The conditions in
  // veiculo repeat the test of GerarVeicTransp and add the trailer count, so it is true exactly
  // when a vehicle or trailer group has just been written; the two tests must change together.
  const bool vagao = !Vazio(t.vagao);
  // The vehicle wins: its groups are already written, so the wagon is withheld and reported.
  // Without a conflict the field is passed on even when empty, as an optional one.
  if (vagao && veiculo) {
    g.GerarAlerta("X25a", "vagao", "Identificação do vagão",
                  "Não permitido junto com veicTransp ou reboque");
  } else {
    g.GerarCampo(fcTexto, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
  }
  // The barge gives way to both others, even to a wagon that was itself withheld. Wagon and barge
  // without a vehicle: the wagon is written and the barge reported. All three together: two alerts
  // and only the vehicle groups.
  if (!Vazio(t.balsa) && (veiculo || vagao)) {
    g.GerarAlerta("X25b", "balsa", "Identificação da balsa",
                  "Não permitido junto com veicTransp, reboque ou vagao");
  } else {
    g.GerarCampo(fcTexto, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
  }
  GerarVol();
  g.GerarGrupo("/transp");
}

void TNFeW::GerarTransporta() {
  const TTransporta& t = NFe().Transp.Transporta;
  // Any one of the six fields is enough to open the group, and whatever else is missing is then
  // passed on as optional.
  if (Vazio(t.CNPJCPF) && Vazio(t.xNome) && Vazio(t.IE) && Vazio(t.xEnder) && Vazio(t.xMun) &&
      Vazio(t.UF)) {
    return;
  }
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("transporta", "X03");
  if (!Vazio(t.CNPJCPF)) g.GerarCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
  g.GerarCampo(fcTexto, "X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");
  // The word ISENTO has to be kept out of the branch below, where KeepDigits would leave nothing
  // of it. There a number such as 123.456.789 goes out as 123456789.
  if (rtl::TrimView(t.IE) == "ISENTO") {
    g.GerarCampo(fcTexto, "X07", "IE", 2, 14, 0, t.IE, "Inscrição Estadual");
  } else {
    g.GerarCampo(fcTexto, "X07", "IE", 2, 14, 0, rtl::KeepDigits(t.IE), "Inscrição Estadual");
    // The check runs only when the option is on and a registration is present. It receives the
    // text as entered, not the digits written above, along with the state, whose rules decide the
    // format.
    if (Opcoes().ValidarInscricoes() && !t.IE.empty() && !foundation::ValidarIE(t.IE, t.UF)) {
      g.GerarAlerta("X07", "IE", "Inscrição Estadual", kConteudoInvalido);
    }
  }
  g.GerarCampo(fcTexto, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
  g.GerarCampo(fcTexto, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
  // The carrier's state may be missing, so the check against the known states is made only when
  // there is something to check. Vehicles differ: their state is required and checked in every
  // case.
  if (!Vazio(t.UF)) {
    g.GerarCampo(fcTexto, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
    if (!foundation::ValidarUF(t.UF)) g.GerarAlerta("X10", "UF", "Sigla da UF", kConteudoInvalido);
  }
  g.GerarGrupo("/transporta");
}

void TNFeW::GerarRetTransp() {
  const TretTransp& r = NFe().Transp.retTransp;
  // A CFOP or a municipality code opens the group as well as an amount. Once open, all six fields
  // are required, so amounts left at zero are passed on too.
  if (!(Positivo(r.vServ) || Positivo(r.vBCRet) || Positivo(r.pICMSRet) ||
        Positivo(r.vICMSRet) || !Vazio(r.CFOP) || r.cMunFG > 0)) {
    return;
  }
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("retTransp", "X11");
  g.GerarCampo(fcDecimal2, "X12", "vServ", 1, 15, 1, r.vServ, kDescServ);
  g.GerarCampo(fcDecimal2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
  g.GerarCampo(fcDecimal2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
  g.GerarCampo(fcDecimal2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
  // Separators are removed first because the field holds exactly four digits: 5.353 becomes 5353.
  g.GerarCampo(fcDigitos, "X16", "CFOP", 4, 4, 1, rtl::KeepDigits(r.CFOP), "CFOP");
  g.GerarCampo(fcTexto, "X17", "cMunFG", 7, 7, 1, rtl::IntToStr(r.cMunFG),
               "Código do Município FG");
  if (!foundation::ValidarCodigoMunicipio(r.cMunFG)) {
    g.GerarAlerta("X17", "cMunFG", "Código do Município FG", kConteudoInvalido);
  }
  g.GerarGrupo("/retTransp");
}

namespace {

// The truck and each trailer: one group of plate, state and carrier registration.
template <class Veiculo>
void GerarVeiculo(foundation::TGerador& g, const char* grupo, const char* idGrupo,
                  const char* idPlaca, const char* idUF, const char* idRNTC, const Veiculo& v) {
  // A template, because the truck and the trailer are separate types that share just the members
  // placa, UF and RNTC used here. The ids come from the caller, so an alert on the state names X20
  // for the truck and X24 for a trailer.
  g.GerarGrupo(grupo, idGrupo);
  g.GerarCampo(fcTexto, idPlaca, "placa", 6, 7, 1, v.placa, "Placa do Veículo");
  g.GerarCampo(fcTexto, idUF, "UF", 2, 2, 1, v.UF, "Sigla da UF");
  if (!foundation::ValidarUF(v.UF)) g.GerarAlerta(idUF, "UF", "Sigla da UF", kConteudoInvalido);
  g.GerarCampo(fcTexto, idRNTC, "RNTC", 1, 20, 0, v.RNTC,
               "Registro Nacional de Transportador de Carga (ANTT)");
  g.GerarGrupo(std::string("/") + grupo);
}

}  // namespace

void TNFeW::GerarVeicTransp() {
  const TveicTransp& v = NFe().Transp.veicTransp;
  // A single truck object exists in every document, so blank fields are what tells that there is
  // none.
  if (Vazio(v.placa) && Vazio(v.UF) && Vazio(v.RNTC)) return;
  GerarVeiculo(Gerador(), "veicTransp", "X18", "X19", "X20", "X21", v);
}

void TNFeW::GerarReboque() {
  const TreboqueCollection& reboques = NFe().Transp.Reboque;
  foundation::TGerador& g = Gerador();
  // Raised once, before the loop, and nothing is cut off: a sixth trailer is still written.
  // Entries are not tested for blanks either, so each one in the list produces a group.
  if (reboques.Count() > 5) g.GerarAlerta("X22", "reboque", "Reboque", MaximoOcorrencias(5));
  for (const TreboqueCollectionItem& r : reboques) {
    GerarVeiculo(g, "reboque", "X22", "X23", "X24", "X25", r);
  }
}

void TNFeW::GerarVol() {
  const TVolCollection& vols = NFe().Transp.Vol;
  foundation::TGerador& g = Gerador();
  // Runs by index rather than by element because GerarLacres finds the volume again through its
  // position.
  for (int i = 0; i < vols.Count(); ++i) {
    const TVolCollectionItem& v = vols[i];
    g.GerarGrupo("vol", "X26");
    g.GerarCampo(fcInteiro, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados");
    g.GerarCampo(fcTexto, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados");
    g.GerarCampo(fcTexto, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados");
    g.GerarCampo(fcTexto, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados");
    g.GerarCampo(fcDecimal3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso Líquido (em kg)");
    g.GerarCampo(fcDecimal3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso Bruto (em kg)");
    // Must stay before the closing of vol, since the seals are nested inside the volume they
    // belong to.
    GerarLacres(i);
    g.GerarGrupo("/vol");
  }
}

// iVol has to be a valid position in Transp.Vol; GerarVol passes its own loop index. Each seal
// gets a lacres group of its own, so three seals give three groups.
void TNFeW::GerarLacres(int iVol) {
  foundation::TGerador& g = Gerador();
  for (const TLacresCollectionItem& l : NFe().Transp.Vol[iVol].Lacres) {
    g.GerarGrupo("lacres", "X33");
    g.GerarCampo(fcTexto, "X34", "nLacre", 1, 60, 1, l.nLacre, "Número dos Lacres");
    g.GerarGrupo("/lacres");
  }
}

// ---------------------------------------------------------------------------
// cobr

void TNFeW::GerarCobr() {
  const TCobr& c = NFe().Cobr;
  // This is the condition of GerarFat plus the presence of instalments, which keeps cobr from
  // being opened with nothing inside. A change to one condition has to be carried over to the
  // other.
  if (!(!Vazio(c.Fat.nFat) || Positivo(c.Fat.vOrig) || Positivo(c.Fat.vDesc) ||
        Positivo(c.Fat.vLiq) || c.Dup.Count() > 0)) {
    return;
  }
  Gerador().GerarGrupo("cobr", "Y01");
  GerarFat();
  GerarDup();
  Gerador().GerarGrupo("/cobr");
}

void TNFeW::GerarFat() {
  const TFat& f = NFe().Cobr.Fat;
  // Tested again because cobr may have been opened by the instalments alone, in which case no fat
  // group is due.
  if (!(!Vazio(f.nFat) || Positivo(f.vOrig) || Positivo(f.vDesc) || Positivo(f.vLiq))) return;
  foundation::TGerador& g = Gerador();
  // Both conditions are needed for the four fields to become required: the option and a version of
  // at least 4.00. With either one missing they remain optional.
  const int16_t r = Opcoes().CamposFatObrigatorios && DesdeVersao(4.00) ? 1 : 0;
  g.GerarGrupo("fat", "Y02");
  g.GerarCampo(fcTexto, "Y03", "nFat", 1, 60, r, f.nFat, "Número da fatura");
  g.GerarCampo(fcDecimal2, "Y04", "vOrig", 1, 15, r, f.vOrig, "Valor Original da Fatura");
  g.GerarCampo(fcDecimal2, "Y05", "vDesc", 1, 15, r, f.vDesc, "Valor do desconto");
  g.GerarCampo(fcDecimal2, "Y06", "vLiq", 1, 15, r, f.vLiq, "Valor Líquido da Fatura");
  g.GerarGrupo("/fat");
}

void TNFeW::GerarDup() {
  const TDupCollection& dups = NFe().Cobr.Dup;
  foundation::TGerador& g = Gerador();
  // Number and due date of an instalment become required with 4.00; its amount is required in
  // every version.
  const int16_t occ = DesdeVersao(4.00) ? 1 : 0;
  for (const TDupCollectionItem& d : dups) {
    g.GerarGrupo("dup", "Y07");
    g.GerarCampo(fcTexto, "Y08", "nDup", 1, 60, occ, d.nDup, "Número da duplicata");
    g.GerarCampo(fcData, "Y09", "dVenc", 10, 10, occ, d.dVenc, "Data de vencimento");
    g.GerarCampo(fcDecimal2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata");
    g.GerarGrupo("/dup");
  }
  if (dups.Count() > 120) g.GerarAlerta("Y07", "dup", "Numero do item", MaximoOcorrencias(120));
}

// ---------------------------------------------------------------------------
// pag

void TNFeW::GerarPag() {
  const TpagCollection& pag = NFe().pag;
  foundation::TGerador& g = Gerador();
  // The nesting changes with the version. Two payments make one pag holding two detPag groups in
  // 4.00, but two separate pag groups in 3.10. GerarDetPag supplies the common contents in both
  // cases and relies on the caller for the surrounding group.
  if (DesdeVersao(4.00)) {
    g.GerarGrupo("pag", "YA01");
    // The layout asks for at least one payment in every 4.00 document.
    if (pag.Count() == 0) {
      // The alert does not stop the output: pag is still opened, receives vTroco and is closed.
      g.GerarAlerta("YA01a", "detPag", "Grupo Detalhamento do Pagamento", kNenhumValor);
    }
    for (int i = 0; i < pag.Count(); ++i) {
      g.GerarGrupo("detPag", "YA01a");
      g.GerarCampo(fcTexto, "YA01b", "indPag", 1, 1, 0,
                   foundation::IndicadorPagamentoToStr(pag[i].indPag),
                   "Indicador da forma de pagamento");
      GerarDetPag(i);
      g.GerarGrupo("/detPag");
    }
    // The change belongs to the payment list as a whole, not to one entry, so it follows the last
    // detPag. Earlier versions do not write it.
    g.GerarCampo(fcDecimal2, "YA09", "vTroco", 1, 15, 0, pag.vTroco, "Valor do Pagamento");
    g.GerarGrupo("/pag");
  } else {
    for (int i = 0; i < pag.Count(); ++i) {
      g.GerarGrupo("pag", "YA01");
      GerarDetPag(i);
      g.GerarGrupo("/pag");
    }
  }
  // Applies to both layouts and counts payments, not groups: 101 entries raise it in 4.00 although
  // there is just one pag.
  if (pag.Count() > 100) g.GerarAlerta("YA01", "pag", "", MaximoOcorrencias(100));
}

void TNFeW::GerarDetPag(int i) {
  const TpagCollectionItem& p = NFe().pag[i];
  foundation::TGerador& g = Gerador();
  g.GerarCampo(fcTexto, "YA02", "tPag", 2, 2, 1, foundation::FormaPagamentoToStr(p.tPag),
               "Forma de Pagamento");
  g.GerarCampo(fcDecimal2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
  const bool cartao =
      p.tPag == foundation::fpCartaoCredito || p.tPag == foundation::fpCartaoDebito;
  // Card data is written for credit and debit cards only, and then only if a CNPJ or the kind of
  // integration is known. Any other means of payment ignores these fields even when they are
  // filled.
  if (cartao && (!p.CNPJ.empty() || p.tpIntegra != foundation::tiNaoInformado)) GerarCard(i);
}

void TNFeW::GerarCard(int i) {
  const TpagCollectionItem& p = NFe().pag[i];
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("card", "YA04");
  g.GerarCampo(fcTexto, "YA04a", "tpIntegra", 1, 1, 1, foundation::tpIntegraToStr(p.tpIntegra),
               "Tipo de Integração para pagamento");
  // Brand and authorization depend on the CNPJ. If the integration kind alone opened the group,
  // card contains nothing but tpIntegra.
  if (!p.CNPJ.empty()) {
    g.GerarCampo(fcTexto, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
    g.GerarCampo(fcTexto, "YA06", "tBand", 2, 2, 0, foundation::BandeiraCartaoToStr(p.tBand),
                 "Bandeira da Operadora de Cartão");
    g.GerarCampo(fcTexto, "YA07", "cAut", 1, 20, 0, p.cAut, "Número da Autorização");
  }
  g.GerarGrupo("/card");
}

// ---------------------------------------------------------------------------
// infAdic

void TNFeW::GerarInfAdic() {
  const TInfAdic& a = NFe().InfAdic;
  // Two texts and three lists can open the group. The same five are written below, so infAdic does
  // not appear without content.
  if (Vazio(a.infAdFisco) && Vazio(a.infCpl) && a.obsCont.Count() == 0 &&
      a.obsFisco.Count() == 0 && a.procRef.Count() == 0) {
    return;
  }
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("infAdic", "Z01");
  g.GerarCampo(fcTexto, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
               "Informações adicionais de interesse do Fisco");
  g.GerarCampo(fcTexto, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
               "Informações complementares de interesse do contribuinte");
  GerarObsCont();
  GerarObsFisco();
  GerarProcRef();
  g.GerarGrupo("/infAdic");
}

namespace {

// The observation groups share their shape; only the ids, the attribute's
// trimming and the texts differ.
struct TObservacao {
  const char* tag;
  const char* idGrupo;
  const char* idCampo;
  const char* idTexto;
  const char* descricao;
  // When set, the attribute is written without its outer blanks. The checks on length and on blank
  // names use the trimmed text either way.
  bool aparar;
};

// Works for both observation lists because it needs only xCampo and xTexto from an item. Over ten
// entries there is one alert, and all of them are still written.
template <class Lista>
void GerarObservacoes(foundation::TGerador& g, const Lista& lista, const TObservacao& o) {
  if (lista.Count() > 10) g.GerarAlerta(o.idGrupo, o.tag, o.descricao, MaximoOcorrencias(10));
  for (const auto& item : lista) {
    // Just a view into the item, which the loop keeps alive; ValorDeAtributo builds its own string
    // from it. Both arms have to be string_view, or the choice could create a temporary copy.
    const std::string_view campo =
        o.aparar ? rtl::TrimView(item.xCampo) : std::string_view(item.xCampo);
    // The group name carries the attribute with it, which is why the value must be escaped first.
    // The closing name is built again from o.tag alone, because an end tag in XML takes no
    // attributes.
    std::string tag = o.tag;
    tag += " xCampo=\"";
    tag += ValorDeAtributo(campo);
    tag += '"';
    g.GerarGrupo(tag, o.idGrupo);
    const std::string_view aparado = rtl::TrimView(item.xCampo);
    // Length is counted in characters, not bytes, so twenty accented letters pass although they
    // fill forty bytes. Outer blanks do not count, even for the list that writes them.
    if (rtl::Utf8Length(aparado) > 20) {
      g.GerarAlerta(o.idCampo, "xCampo", "Identificação do Campo",
                    "Tamanho maior que o máximo permitido");
    }
    if (aparado.empty()) {
      g.GerarAlerta(o.idCampo, "xCampo", "Identificação do Campo", kNenhumValor);
    }
    g.GerarCampo(fcTexto, o.idTexto, "xTexto", 1, 60, 1, item.xTexto, "Conteúdo do Campo");
    std::string fecho = "/";
    fecho += o.tag;
    g.GerarGrupo(fecho);
  }
}

}  // namespace

// The contributor's field names keep their outer blanks in the attribute, while GerarObsFisco has
// them trimmed.
void TNFeW::GerarObsCont() {
  GerarObservacoes(Gerador(), NFe().InfAdic.obsCont,
                   TObservacao{"obsCont", "Z04", "ZO5", "Z06",
                               "Observações de interesse do contribuite", false});
}

void TNFeW::GerarObsFisco() {
  GerarObservacoes(Gerador(), NFe().InfAdic.obsFisco,
                   TObservacao{"obsFisco", "Z07", "ZO8", "Z09",
                               "Observações de interesse do fisco", true});
}

void TNFeW::GerarProcRef() {
  foundation::TGerador& g = Gerador();
  for (const TprocRefCollectionItem& p : NFe().InfAdic.procRef) {
    g.GerarGrupo("procRef", "Z10");
    g.GerarCampo(fcTexto, "Z11", "nProc", 1, 60, 1, p.nProc,
                 "Identificador do processo ou ato concessório");
    g.GerarCampo(fcTexto, "Z12", "indProc", 1, 1, 1, foundation::IndicadorProcessoToStr(p.indProc),
                 "Indicador da origem do processo");
    g.GerarGrupo("/procRef");
  }
}

// ---------------------------------------------------------------------------
// exporta, compra, cana

void TNFeW::GerarExporta() {
  const TExporta& e = NFe().exporta;
  foundation::TGerador& g = Gerador();
  static constexpr const char* kDescUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
  static constexpr const char* kDescLocal = "Local onde ocorrerá o embarque dos produtos";
  // The two layouts read different members, although the ids ZA02 and ZA03 stay the same. A 3.10
  // document with only UFembarq and xLocEmbarq filled gets no exporta group, because those belong
  // to the older layout.
  if (!DesdeVersao(3.10)) {
    if (Vazio(e.UFembarq) && Vazio(e.xLocEmbarq)) return;
    g.GerarGrupo("exporta", "ZA01");
    g.GerarCampo(fcTexto, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, kDescUF);
    if (!foundation::ValidarUF(e.UFembarq)) g.GerarAlerta("ZA02", "UFEmbarq", kDescUF, kConteudoInvalido);
    g.GerarCampo(fcTexto, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq, kDescLocal);
  } else {
    // xLocDespacho does not count here: on its own it opens no group, and it is written only
    // beside the exit state or the export place.
    if (Vazio(e.UFSaidaPais) && Vazio(e.xLocExporta)) return;
    g.GerarGrupo("exporta", "ZA01");
    g.GerarCampo(fcTexto, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, kDescUF);
    if (!foundation::ValidarUF(e.UFSaidaPais)) {
      g.GerarAlerta("ZA02", "UFSaidaPais", kDescUF, kConteudoInvalido);
    }
    g.GerarCampo(fcTexto, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta, kDescLocal);
    g.GerarCampo(fcTexto, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho");
  }
  g.GerarGrupo("/exporta");
}

void TNFeW::GerarCompra() {
  const TCompra& c = NFe().compra;
  // All three fields are optional, so without this test an order-less document would get an empty
  // compra group.
  if (Vazio(c.xNEmp) && Vazio(c.xPed) && Vazio(c.xCont)) return;
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("compra", "ZB01");
  g.GerarCampo(fcTexto, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
  g.GerarCampo(fcTexto, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
  g.GerarCampo(fcTexto, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
  g.GerarGrupo("/compra");
}

void TNFeW::GerarCana() {
  const TCana& c = NFe().cana;
  // The quantities and amounts do not open the group: a qTotMes of 100 without harvest, month,
  // daily supplies or deductions writes nothing.
  if (Vazio(c.safra) && Vazio(c.ref) && c.fordia.Count() == 0 && c.deduc.Count() == 0) return;
  foundation::TGerador& g = Gerador();
  // The 4.00 layout requires the harvest and the reference month.
  const int16_t occ = DesdeVersao(4.00) ? 1 : 0;
  g.GerarGrupo("cana", "ZC01");
  g.GerarCampo(fcTexto, "ZC02", "safra", 4, 9, occ, c.safra, "Identificação da safra");
  g.GerarCampo(fcTexto, "ZC03", "ref", 4, 9, occ, c.ref, "Mês e ano de referência");
  // The daily supplies and, further down, the deductions are called from between the fields
  // because their ids, ZC04 to ZC06 and ZC10 to ZC12, lie there in the layout. Moving the calls
  // would change the order of the elements.
  GerarForDia();
  g.GerarCampo(fcDecimal10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
  g.GerarCampo(fcDecimal10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
  g.GerarCampo(fcDecimal10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
  GerarDeduc();
  g.GerarCampo(fcDecimal2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
  g.GerarCampo(fcDecimal2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
  // Taken from the data like the other totals; it is not worked out here as vFor less vTotDed.
  g.GerarCampo(fcDecimal2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor,
               "Valor Líquido dos Fornecimentos");
  g.GerarGrupo("/cana");
}

void TNFeW::GerarForDia() {
  const TForDiaCollection& dias = NFe().cana.fordia;
  foundation::TGerador& g = Gerador();
  // Equivalent to more than 31, one supply for each day of the longest month. The alert does not
  // drop the extra entries.
  if (dias.Count() >= 32) {
    g.GerarAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana", MaximoOcorrencias(31));
  }
  for (const TForDiaCollectionItem& d : dias) {
    // The day is a number, so it can go into the attribute directly, without the escaping that
    // free text such as xCampo needs.
    g.GerarGrupo("forDia dia=\"" + rtl::IntToStr(d.dia) + "\"", "ZC04");
    g.GerarCampo(fcDecimal10, "ZC06", "qtde", 11, 21, 1, d.qtde, "Quantidade");
    g.GerarGrupo("/forDia");
  }
}

void TNFeW::GerarDeduc() {
  const TDeducCollection& deducoes = NFe().cana.deduc;
  foundation::TGerador& g = Gerador();
  // Eleven deductions give one alert followed by eleven groups, in the order of the list.
  if (deducoes.Count() > 10) {
    g.GerarAlerta("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições",
                  MaximoOcorrencias(10));
  }
  for (const TDeducCollectionItem& d : deducoes) {
    g.GerarGrupo("deduc", "ZC10");
    g.GerarCampo(fcTexto, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução");
    g.GerarCampo(fcDecimal2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução");
    g.GerarGrupo("/deduc");
  }
}

}  // namespace nfe
