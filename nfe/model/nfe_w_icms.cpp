// The ICMS group of an item: one inner group chosen by the issuer's regime
// (CST for the normal regime, CSOSN for the Simples Nacional), the code and
// the layout version.
//
// Where the national schema in use nests or forbids what the plain field
// rules would write, the schema wins, so that the authority accepts the
// document:
// - ICMS10 carries no pRedBC, pBCOp or UFST (only ICMSPart does), and
//   ICMSPart carries no FCP fields;
// - in ICMSPart the own-ICMS and ST fields are always written (the schema
//   requires them);
// - in ICMS90 and ICMSSN900 the FCP fields travel inside the own-ICMS block
//   and the FCP-ST fields inside the ST block: the block is written when
//   they are, and the three fields of a written FCP/FCP-ST set are all
//   present;
// - ICMS60 (4.00) writes pST after vBCSTRet in both of its forms;
// - ICMSST (4.00) writes vICMSSubstituto between vBCSTRet and vICMSSTRet;
//   below 4.00 ICMSST has no such field and CST 60 of a repasse travels in
//   ICMS60 with its retained values only.
#include <string>

#include "nfe/model/nfe_w.h"
#include "nfe/model/nfe_w_campos.h"

namespace nfe {

using namespace foundation;

namespace {

// Each value is the index of its row in kCampos, so both lists must change together. The order is
// that of the catalogue and not of the XML: each group in GerarICMS passes its own sequence. A
// value appended after kVICMSEfet also requires the static_assert below the table to name the new
// last one.
enum Campo {
  kOrig,
  kCST,
  kCSOSN,
  kModBC,
  kPRedBC,
  kVBC,
  kPICMS,
  kVICMSOp,
  kPDif,
  kVICMSDif,
  kVICMS,
  kVBCFCP,
  kPFCP,
  kVFCP,
  kModBCST,
  kPMVAST,
  kPRedBCST,
  kVBCST,
  kPICMSST,
  kVICMSST,
  kVBCFCPST,
  kPFCPST,
  kVFCPST,
  kUFST,
  kPBCOp,
  kVBCSTRet,
  kPST,
  kVICMSSubstituto,
  kVICMSSTRet,
  kVBCFCPSTRet,
  kPFCPSTRet,
  kVFCPSTRet,
  kVICMSDeson,
  kMotDesICMS,
  kPCredSN,
  kVCredICMSSN,
  kVBCSTDest,
  kVICMSSTDest,
  kPRedBCEfet,
  kVBCEfet,
  kPICMSEfet,
  kVICMSEfet,
};

// Chooses how EscritorICMS obtains and formats a field: a coded text through Texto(), an amount
// with two decimals, or a rate whose decimals depend on the version.
enum class Tipo { Texto, Valor, Taxa };

// A catalogue row. The pointer to member names a field of TICMS without needing an object, so one
// constant table serves all items; EscritorICMS applies it to the item at hand. A row with nullptr
// must be of type Texto, because the other two types dereference the pointer.
struct Definicao {
  const char* tag;
  const char* id;
  Tipo tipo;
  int16_t min;
  int16_t max;  // texts and values; rates take theirs from the version
  rtl::Currency TICMS::*valor;  // amounts and rates; nullptr for the coded texts
  const char* descricao;
};

constexpr const char* kDescValorICMS = "Valor do ICMS";
constexpr const char* kDescAliquota = "Alíquota do imposto";
constexpr const char* kDescBCSTDest = "BC do ICMS ST da UF de destino";

// One row per Campo, in the enumeration's order.
const Definicao kCampos[] = {
    {"orig", "N11", Tipo::Texto, 1, 1, nullptr, "Origem da mercadoria"},
    {"CST", "N12", Tipo::Texto, 2, 2, nullptr, "Código da situação tributária "},
    {"CSOSN", "N12a", Tipo::Texto, 3, 3, nullptr,
     "Código de Situação da Operação – Simples Nacional"},
    {"modBC", "N13", Tipo::Texto, 1, 1, nullptr, "Modalidade de determinação da BC do ICMS"},
    {"pRedBC", "N14", Tipo::Taxa, 1, 0, &TICMS::pRedBC, "Percentual da Redução de BC"},
    {"vBC", "N15", Tipo::Valor, 1, 15, &TICMS::vBC, "Valor da BC do ICMS"},
    {"pICMS", "N16", Tipo::Taxa, 1, 0, &TICMS::pICMS, kDescAliquota},
    {"vICMSOp", "N16a", Tipo::Valor, 1, 15, &TICMS::vICMSOp, kDescValorICMS},
    {"pDif", "N16b", Tipo::Taxa, 1, 0, &TICMS::pDif, kDescAliquota},
    {"vICMSDif", "N16c", Tipo::Valor, 1, 15, &TICMS::vICMSDif, kDescValorICMS},
    {"vICMS", "N17", Tipo::Valor, 1, 15, &TICMS::vICMS, kDescValorICMS},
    {"vBCFCP", "N17a", Tipo::Valor, 1, 15, &TICMS::vBCFCP, "Valor da Base de Cálculo do FCP"},
    {"pFCP", "N17b", Tipo::Taxa, 1, 0, &TICMS::pFCP,
     "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    {"vFCP", "N17c", Tipo::Valor, 1, 15, &TICMS::vFCP,
     "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    {"modBCST", "N18", Tipo::Texto, 1, 1, nullptr,
     "Modalidade de determinação da BC do ICMS ST"},
    {"pMVAST", "N19", Tipo::Taxa, 1, 0, &TICMS::pMVAST,
     "Percentual da margem de valor Adicionado do ICMS ST"},
    {"pRedBCST", "N20", Tipo::Taxa, 1, 0, &TICMS::pRedBCST,
     "Percentual da Redução de BC do ICMS ST"},
    {"vBCST", "N21", Tipo::Valor, 1, 15, &TICMS::vBCST, "Valor da BC do ICMS ST"},
    {"pICMSST", "N22", Tipo::Taxa, 1, 0, &TICMS::pICMSST, "Alíquota do imposto do ICMS ST"},
    {"vICMSST", "N23", Tipo::Valor, 1, 15, &TICMS::vICMSST,
     "Valor do ICMS Substituição Tributaria"},
    {"vBCFCPST", "N23a", Tipo::Valor, 1, 15, &TICMS::vBCFCPST,
     "Valor da Base de Cálculo do FCP por Substituição Tributária"},
    {"pFCPST", "N23b", Tipo::Taxa, 1, 0, &TICMS::pFCPST,
     "Percentual do FCP retido por Substituição Tributária"},
    {"vFCPST", "N23d", Tipo::Valor, 1, 15, &TICMS::vFCPST,
     "Valor do FCP retido por Substituição Tributária"},
    {"UFST", "N24", Tipo::Texto, 2, 2, nullptr, "UF para qual é devido o ICMS ST"},
    {"pBCOp", "N25", Tipo::Taxa, 1, 0, &TICMS::pBCOp, "Percentual da BC operação própria"},
    {"vBCSTRet", "N26", Tipo::Valor, 1, 15, &TICMS::vBCSTRet, "Valor da BC do ICMS ST Retido"},
    {"pST", "N26.1", Tipo::Taxa, 1, 0, &TICMS::pST, "Alíquota suportada pelo Consumidor Final"},
    {"vICMSSubstituto", "N26b", Tipo::Valor, 1, 15, &TICMS::vICMSSubstituto,
     "Valor do ICMS Substituto"},
    {"vICMSSTRet", "N27", Tipo::Valor, 1, 15, &TICMS::vICMSSTRet,
     "Valor do ICMS Substituição Tributaria Retido"},
    {"vBCFCPSTRet", "N27a", Tipo::Valor, 1, 15, &TICMS::vBCFCPSTRet,
     "Valor da Base de Cálculo do FCP por Substituição Tributária"},
    {"pFCPSTRet", "N27b", Tipo::Taxa, 1, 0, &TICMS::pFCPSTRet,
     "Percentual do FCP retido anteriormente por Substituição Tributária"},
    {"vFCPSTRet", "N27d", Tipo::Valor, 1, 15, &TICMS::vFCPSTRet,
     "Valor do FCP retido por Substituição Tributária"},
    {"vICMSDeson", "N27a", Tipo::Valor, 1, 15, &TICMS::vICMSDeson, "Valor do ICMS Desoneração"},
    {"motDesICMS", "N28", Tipo::Texto, 1, 2, nullptr, "Motivo da desoneração do ICMS"},
    {"pCredSN", "N29", Tipo::Taxa, 1, 0, &TICMS::pCredSN,
     "Alíquota aplicável de cálculo do crédito (Simples Nacional)."},
    {"vCredICMSSN", "N30", Tipo::Valor, 1, 15, &TICMS::vCredICMSSN,
     "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples "
     "Nacional)"},
    {"vBCSTDest", "N31", Tipo::Valor, 1, 15, &TICMS::vBCSTDest, kDescBCSTDest},
    {"vICMSSTDest", "N32", Tipo::Valor, 1, 15, &TICMS::vICMSSTDest, kDescBCSTDest},
    {"pRedBCEfet", "N34", Tipo::Taxa, 1, 0, &TICMS::pRedBCEfet,
     "Percentual de redução da base de cálculo efetiva"},
    {"vBCEfet", "N35", Tipo::Valor, 1, 15, &TICMS::vBCEfet, "Valor da base de cálculo efetiva"},
    {"pICMSEfet", "N36", Tipo::Taxa, 1, 0, &TICMS::pICMSEfet, "Alíquota do ICMS efetiva"},
    {"vICMSEfet", "N37", Tipo::Valor, 1, 15, &TICMS::vICMSEfet, "Valor do ICMS efetivo"},
};
// With kVICMSEfet at 41 the table must have 42 rows. The check counts only: two swapped rows would
// compile and write one field under the tag of the other.
static_assert(sizeof(kCampos) / sizeof(kCampos[0]) == kVICMSEfet + 1);

// What a group may change of a catalogue row.
struct Ajuste {
  // Null keeps the ID of the catalogue. The call sites use designated initialisers, which must
  // follow the order in which these members are declared.
  const char* id = nullptr;
  // Fields are required unless a group says otherwise with 0.
  int16_t ocorrencia = 1;
  bool duasCasas = false;       // fcDecimal2, at most 5 characters, whatever the version
  int16_t maxTexto = 0;         // a shorter maximum for a text
  const char* descricao = nullptr;
};

// The writer of one item's ICMS fields.
class EscritorICMS {
public:
  // Keeps references and copies nothing, so the generator and the item must outlive it; GerarICMS
  // creates one for each item and drops it on return.
  EscritorICMS(TGerador& g, const TICMS& icms, bool desde310)
      : g_(g), icms_(icms), desde310_(desde310) {}

  // Merges the catalogue row with the adjustment of the group and writes one field. The tag always
  // comes from the row; ID, description, occurrence and, by type, length or decimals can be
  // overridden. maxTexto matters only for texts and duasCasas only for rates.
  void operator()(Campo c, const Ajuste& a = {}) const {
    const Definicao& d = kCampos[c];
    const char* id = a.id ? a.id : d.id;
    const char* descricao = a.descricao ? a.descricao : d.descricao;
    switch (d.tipo) {
      case Tipo::Texto:
        g_.GerarCampo(fcTexto, id, d.tag, d.min, a.maxTexto ? a.maxTexto : d.max, a.ocorrencia,
                      Texto(c), descricao);
        break;
      case Tipo::Valor:
        g_.GerarCampo(fcDecimal2, id, d.tag, d.min, d.max, a.ocorrencia, icms_.*d.valor,
                      descricao);
        break;
      case Tipo::Taxa:
        // From 3.10 a reduction of 10 is written as 10.0000, but as 10.00 when the group asks for
        // two decimals; below 3.10 it is 10.00 in either case.
        if (desde310_ && !a.duasCasas) {
          g_.GerarCampo(fcDecimal4, id, d.tag, 1, 7, a.ocorrencia, icms_.*d.valor, descricao);
        } else {
          g_.GerarCampo(fcDecimal2, id, d.tag, 1, 5, a.ocorrencia, icms_.*d.valor, descricao);
        }
        break;
    }
  }

  // A run of fields with the same adjustment.
  void operator()(std::initializer_list<Campo> campos, const Ajuste& a = {}) const {
    // The order of the list is the order in the XML. The adjustment applies to each field of the
    // run, so an ID override belongs in a call for a single field.
    for (Campo c : campos) (*this)(c, a);
  }

private:
  // Turns the coded members into the layout's codes. A new row of type Texto needs its case here,
  // or the default hands an empty text to the field.
  std::string Texto(Campo c) const {
    switch (c) {
      case kOrig: return OrigemMercadoriaToStr(icms_.orig);
      case kCST: return CSTIcmsToStr(icms_.CST);
      case kCSOSN: return CSOSNIcmsToStr(icms_.CSOSN);
      case kModBC: return DeterminacaoBaseIcmsToStr(icms_.modBC);
      case kModBCST: return DeterminacaoBaseIcmsSTToStr(icms_.modBCST);
      case kUFST: return icms_.UFST;
      case kMotDesICMS: return MotivoDesoneracaoICMSToStr(icms_.motDesICMS);
      default: return {};
    }
  }

  TGerador& g_;
  const TICMS& icms_;
  bool desde310_;
};

using escrita::Positivo;

}  // namespace

// Gives only the suffix of the tag, and several codes share one: 40, 41 and 50 all travel in
// ICMS40, where the CST field tells them apart.
std::string TNFeW::CSTIcmsToGrupo(TfisCSTIcms CST) const {
  switch (CST) {
    case cst00: return "00";
    case cst10: return "10";
    case cst20: return "20";
    case cst30: return "30";
    case cst40:
    case cst41:
    case cst50: return "40";
    case cst51: return "51";
    case cst60: return "60";
    case cst70: return "70";
    case cst80: return "80";
    case cst81: return "81";
    case cst90: return "90";
    case cstPart10:
    case cstPart90: return "Part";
    case cstRep41: return "ST";
    // The cstRep60 case of GerarICMS tests the same version to choose its fields, so tag and
    // content must be changed together.
    case cstRep60: return DesdeVersao(4.0) ? "ST" : "60";
    default: return {};
  }
}

// Works out first which optional sets the item has, then opens ICMS and writes a single inner
// group inside it, by CST or by CSOSN. Each case lists its fields in the order of its group in the
// schema, which differs between groups, so cases that look alike cannot be merged without checking
// that order.
void TNFeW::GerarICMS(int i) {
  TGerador& g = Gerador();
  const TICMS& icms = NFe().Det[i].Imposto.ICMS;
  const TIde& ide = NFe().Ide;
  const EscritorICMS campo(g, icms, DesdeVersao(3.10));
  const bool v400 = DesdeVersao(4.0);

  // One positive value is enough for the whole set: with vFCP 2.00 and a base of zero all three
  // fields are written. The version is part of the test, so the cases that use fcp or fcpST need
  // not repeat it.
  const bool fcp = v400 && (Positivo(icms.vBCFCP) || Positivo(icms.pFCP) || Positivo(icms.vFCP));
  const bool fcpST =
      v400 && (Positivo(icms.vBCFCPST) || Positivo(icms.pFCPST) || Positivo(icms.vFCPST));
  // Unlike the two flags above, this one and the next do not look at the version; the cases that
  // use them do so under a test for 4.00.
  const bool fcpSTRet =
      Positivo(icms.vBCFCPSTRet) || Positivo(icms.pFCPSTRet) || Positivo(icms.vFCPSTRet);
  const bool efet = Positivo(icms.pRedBCEfet) || Positivo(icms.vBCEfet) ||
                    Positivo(icms.pICMSEfet) || Positivo(icms.vICMSEfet);
  const bool deson = Positivo(icms.vICMSDeson);

  // pMVAST and pRedBCST are optional in every group that has them.
  const auto camposST = [&](bool mvaDuasCasas) {
    campo(kModBCST);
    // The caller decides whether the margin keeps two decimals: from 3.10 a margin of 40 is 40.00
    // with true and 40.0000 with false. pRedBCST has no such choice and follows the version.
    campo(kPMVAST, {.ocorrencia = 0, .duasCasas = mvaDuasCasas});
    campo(kPRedBCST, {.ocorrencia = 0});
    campo({kVBCST, kPICMSST, kVICMSST});
  };
  const auto camposFCPST = [&] { campo({kVBCFCPST, kPFCPST, kVFCPST}); };
  // Amount and reason are written as a pair, and the callers use it only when the amount is above
  // zero.
  const auto camposDeson = [&] { campo({kVICMSDeson, kMotDesICMS}); };
  const auto camposEfet = [&] { campo({kPRedBCEfet, kVBCEfet, kPICMSEfet, kVICMSEfet}); };
  const auto camposFCPSTRet = [&](const char* idBase) {
    // Only the first ID varies: ICMS60 passes N23a and the group of CSOSN 500 passes N27a, while
    // the other two fields keep those of the catalogue.
    campo(kVBCFCPSTRet, {.id = idBase});
    campo({kPFCPSTRet, kVFCPSTRet});
  };

  g.GerarGrupo("ICMS", "N01");

  // Only this exact regime leads to the CSOSN groups; any other value of CRT is written with CST.
  if (NFe().Emit.CRT != crtSimplesNacional) {
    const TfisCSTIcms cst = icms.CST;
    // The name is kept in a variable because the closing tag at the end of the branch is built
    // from it.
    std::string grupo = "ICMS" + CSTIcmsToGrupo(cst);
    g.GerarGrupo(grupo, "N" + CSTIcmsToPosicaoTag(cst));
    campo({kOrig, kCST});

    switch (cst) {
      case cst00:
        campo({kModBC, kVBC, kPICMS, kVICMS});
        // This group has no field for the FCP base, so the test leaves vBCFCP out: a base alone
        // writes nothing here, although it would set fcp.
        if (v400 && (Positivo(icms.pFCP) || Positivo(icms.vFCP))) campo({kPFCP, kVFCP});
        break;

      case cst10:
        campo({kModBC, kVBC, kPICMS, kVICMS});
        if (fcp) {
          // The tags are those of the catalogue; only the IDs change. CST 10 and 70 number these
          // fields N23a, N23b and N23d, while 20, 51 and 90 keep N17a to N17c.
          campo(kVBCFCP, {.id = "N23a"});
          campo(kPFCP, {.id = "N23b"});
          campo(kVFCP, {.id = "N23d"});
        }
        camposST(false);
        if (fcpST) camposFCPST();
        break;

      case cstPart10:
      case cstPart90: {
        // Both partition codes write the same fields and differ only in decimals. From 3.10,
        // cstPart10 has pRedBC with two decimals and pMVAST with four, and cstPart90 has it the
        // other way round.
        const bool de10 = cst == cstPart10;
        campo({kModBC, kVBC});
        if (de10) {
          campo(kPRedBC, {.ocorrencia = 0, .duasCasas = true});
        } else {
          campo(kPRedBC, {.ocorrencia = 0});
        }
        campo({kPICMS, kVICMS});
        camposST(!de10);
        if (fcpST) camposFCPST();
        campo({kPBCOp, kUFST});
        break;
      }

      case cst20:
        // The reduction is what defines this code, so pRedBC is required here and comes before the
        // base.
        campo({kModBC, kPRedBC, kVBC, kPICMS, kVICMS});
        if (fcp) campo({kVBCFCP, kPFCP, kVFCP});
        if (DesdeVersao(3.10) && deson) camposDeson();
        break;

      case cst30:
        // The own operation bears no tax, so the group goes from the code straight to the ST
        // fields.
        camposST(false);
        if (fcpST) camposFCPST();
        if (DesdeVersao(3.10) && deson) camposDeson();
        break;

      case cst40:
      case cst41:
      case cst50:
        // Below 3.10 the relieved amount travels in vICMS, with a reason of one character at most.
        // From 3.10 it has its own field, and the pair is written only when that amount is above
        // zero.
        if (!DesdeVersao(3.10)) {
          campo(kVICMS, {.ocorrencia = 0});
          if (Positivo(icms.vICMS)) campo(kMotDesICMS, {.ocorrencia = 0, .maxTexto = 1});
        } else if (deson) {
          campo(kVICMSDeson, {.id = "N13a"});
          campo(kMotDesICMS, {.id = "N13b"});
        }
        break;

      case cst51: {
        // Under deferral the calculation may be left out altogether, so each field up to vICMSDif
        // is optional.
        campo({kModBC, kPRedBC, kVBC, kPICMS}, {.ocorrencia = 0});
        campo({kVICMSOp, kPDif, kVICMSDif}, {.ocorrencia = 0});
        // A rate or a deferral percentage makes vICMS required, so that a result of zero is still
        // stated: 18% fully deferred (pDif 100) leaves no tax due, yet the field must appear.
        const bool comImposto = !icms.pICMS.IsZero() || !icms.pDif.IsZero();
        campo(kVICMS, {.ocorrencia = static_cast<int16_t>(comImposto ? 1 : 0)});
        if (fcp) campo({kVBCFCP, kPFCP, kVFCP});
        break;
      }

      case cst60:
        if (DesdeVersao(2.0)) {
          // In a model 55 document whose buyer is not a final consumer the retained values are
          // written even when they are all zero. In the other documents they appear only when the
          // base or the tax is above zero, and without vICMSSubstituto.
          if (ide.modelo == 55 && ide.indFinal != cfConsumidorFinal) {
            campo(kVBCSTRet);
            if (v400) campo({kPST, kVICMSSubstituto});
            campo(kVICMSSTRet);
          } else if (Positivo(icms.vBCSTRet) || Positivo(icms.vICMSSTRet)) {
            campo(kVBCSTRet);
            if (v400) campo(kPST);
            campo(kVICMSSTRet);
          }
          // Independent of the block above: a sale to a final consumer with no retained values can
          // still carry the effective ones.
          if (v400) {
            if (fcpSTRet) camposFCPSTRet("N23a");
            if (efet) camposEfet();
          }
        } else {
          // Below 2.00 the values are read from vBCST and vICMSST instead of the retained fields,
          // so the model must be filled accordingly.
          campo({kVBCST, kVICMSST});
        }
        break;

      case cst70:
        // Combines the reduced base of CST 20 with the ST block of CST 10, including the FCP IDs
        // of the latter.
        campo({kModBC, kPRedBC, kVBC, kPICMS, kVICMS});
        if (fcp) {
          campo(kVBCFCP, {.id = "N23a"});
          campo(kPFCP, {.id = "N23b"});
          campo(kVFCP, {.id = "N23d"});
        }
        camposST(false);
        if (fcpST) camposFCPST();
        if (DesdeVersao(3.0) && deson) camposDeson();
        break;

      case cst90:
        // Each block is optional as a whole. A positive vFCP with base and tax at zero still opens
        // this one, because the FCP fields are written inside it.
        if (Positivo(icms.vBC) || Positivo(icms.vICMS) || fcp) {
          campo({kModBC, kVBC});
          // Here the base comes before the reduction, the reverse of CST 20, 51 and 70; ICMSPart
          // and CSOSN 900 share this order.
          campo(kPRedBC, {.ocorrencia = 0});
          campo({kPICMS, kVICMS});
          if (fcp) campo({kVBCFCP, kPFCP, kVFCP});
        }
        if (Positivo(icms.vBCST) || Positivo(icms.vICMSST) || fcpST) {
          // The margin keeps two decimals in this group even from 3.10 on, unlike CST 10, 30 and
          // 70.
          camposST(true);
          if (fcpST) camposFCPST();
        }
        if (DesdeVersao(3.10) && deson) camposDeson();
        break;

      case cstRep41:
      case cstRep60: {
        // Changes only the description used for the field; the tag and the ID stay those of the
        // catalogue.
        const Ajuste bcRetido{.descricao = "BC do ICMS ST retido"};
        campo(kVBCSTRet, bcRetido);
        if (v400) {
          campo(kVICMSSubstituto);
          campo(kVICMSSTRet);
          campo({kVBCSTDest, kVICMSSTDest});
        } else if (cst == cstRep41) {
          campo(kVICMSSTRet);
          campo({kVBCSTDest, kVICMSSTDest});
        } else {
          campo(kVICMSSTRet);  // ICMS60 of the older layouts holds no destination values
        }
        break;
      }

      default:  // cst80, cst81 and the codes without a group of their own
        break;
    }
    g.GerarGrupo("/" + grupo);
  } else {
    const TfisCSOSNIcms csosn = icms.CSOSN;
    std::string grupo = "ICMSSN" + CSOSNIcmsToGrupo(csosn);
    g.GerarGrupo(grupo, "N" + CSOSNIcmsToPosicaoTag(csosn));
    campo({kOrig, kCSOSN});

    switch (csosn) {
      case csosn101:
        campo({kPCredSN, kVCredICMSSN});
        break;

      case csosn201:
        // The same ST fields as for 202 and 203, followed by the credit pair, which is always
        // written for this code.
        camposST(false);
        if (fcpST) camposFCPST();
        campo({kPCredSN, kVCredICMSSN});
        break;

      case csosn202:
      case csosn203:
        camposST(false);
        if (fcpST) camposFCPST();
        break;

      case csosn500:
        // Model and buyer play no part here, unlike CST 60: the values alone decide, and one above
        // zero brings in both.
        if (Positivo(icms.vBCSTRet) || Positivo(icms.vICMSSTRet)) {
          campo(kVBCSTRet);
          if (v400) campo(kPST);
          campo(kVICMSSTRet);
        }
        // The FCP and effective values do not depend on the retained block and can appear without
        // it.
        if (v400) {
          if (fcpSTRet) camposFCPSTRet("N27a");
          if (efet) camposEfet();
        }
        break;

      case csosn900:
        if (Positivo(icms.vBC) || Positivo(icms.vICMS)) {
          campo({kModBC, kVBC});
          campo(kPRedBC, {.ocorrencia = 0});
          campo({kPICMS, kVICMS});
        }
        // A positive FCP-ST value opens the block even with base and tax at zero, since its fields
        // are nested here.
        if (Positivo(icms.vBCST) || Positivo(icms.vICMSST) || fcpST) {
          // The margin follows the version, so from 3.10 it has four decimals here, against two in
          // CST 90.
          camposST(false);
          if (fcpST) camposFCPST();
        }
        // The rate decides for the pair: a credit amount without a rate is not written.
        if (Positivo(icms.pCredSN)) campo({kPCredSN, kVCredICMSSN});
        break;

      default:  // 102, 103, 300, 400 and the empty code: no further field
        break;
    }
    // Must come before the closing of ICMS below, since the inner group is nested in it.
    g.GerarGrupo("/" + grupo);
  }

  g.GerarGrupo("/ICMS");
}

}  // namespace nfe
