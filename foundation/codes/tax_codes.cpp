/*
 * Converts the tax enums of an invoice item to their XML codes and back through constant tables,
 * with no state that changes at run time. ICMS CST and CSOSN use one table to write and another to
 * read, because their written codes are not a plain mirror of the read ones, plus write-only
 * tables for layout positions and group suffixes. IPI, PIS and COFINS use arrays whose row number
 * is the enum ordinal, so array and enum order must match. The remaining pairs share one table for
 * both directions. Readers report an unknown code through ok and still return a fallback value.
 */
#include "foundation/codes/tax_codes.h"

#include "foundation/codes/fis_conversao.h"
#include "foundation/codes/ordinais.h"

namespace foundation {

namespace {

// Code and ordinal coincide here ("3" is ordinal 3), but the lookup goes by the pairs, so a new
// origin needs its own row as well as its enum value.
constexpr auto kOrigemMercadoria = TabelaPares<TfisOrigemMercadoria>({
    {"0", oeNacional},
    {"1", oeEstrangeiraImportacaoDireta},
    {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40},
    {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", oeNacionalConteudoImportacaoSuperior70},
});

// The code each CST value is written with.
constexpr auto kCSTIcmsEscrita = TabelaPares<TfisCSTIcms>({
    {"00", cst00},
    {"10", cst10},
    {"20", cst20},
    {"30", cst30},
    {"40", cst40},
    {"41", cst41},
    {"", cst45},
    {"50", cst50},
    {"51", cst51},
    {"60", cst60},
    {"70", cst70},
    {"80", cst80},
    {"81", cst81},
    {"90", cst90},
    {"10", cstPart10},
    {"90", cstPart90},
    {"41", cstRep41},
    {"", cstVazio},
    {"90", cstICMSOutraUF},
    {"SN", cstICMSSN},
    {"60", cstRep60},
});

// The codes read back: one row per code, none empty; fallback cst00.
constexpr auto kCSTIcmsLeitura = TabelaPares<TfisCSTIcms>({
    {"00", cst00},
    {"10", cst10},
    {"20", cst20},
    {"30", cst30},
    {"40", cst40},
    {"41", cst41},
    {"50", cst50},
    {"51", cst51},
    {"60", cst60},
    {"70", cst70},
    {"80", cst80},
    {"81", cst81},
    {"90", cst90},
    {"91", cstICMSOutraUF},
    {"SN", cstICMSSN},
    {"10part", cstPart10},
    {"90part", cstPart90},
    {"41rep", cstRep41},
    {"60rep", cstRep60},
});

// Layout position of the ICMS group that carries each CST.
constexpr auto kCSTIcmsPosicao = TabelaPares<TfisCSTIcms>({
    {"02", cst00},
    {"03", cst10},
    {"04", cst20},
    {"05", cst30},
    {"06", cst40},
    {"06", cst41},
    {"06", cst50},
    {"07", cst51},
    {"08", cst60},
    {"09", cst70},
    {"10", cst80},
    {"11", cst81},
    {"12", cst90},
    {"10a", cstPart10},
    {"10a", cstPart90},
    {"10b", cstRep41},
    {"10b", cstRep60},
});

// Differs from the reading table only in its first row: csosnVazio is written "0", a text the
// reading table does not list. Reading "0" back therefore gives csosnVazio as the fallback, with
// ok false.
constexpr auto kCSOSNIcmsEscrita = TabelaPares<TfisCSOSNIcms>({
    {"0", csosnVazio},
    {"101", csosn101},
    {"102", csosn102},
    {"103", csosn103},
    {"201", csosn201},
    {"202", csosn202},
    {"203", csosn203},
    {"300", csosn300},
    {"400", csosn400},
    {"500", csosn500},
    {"900", csosn900},
});

// The empty text has a row of its own and that row comes first, so a missing code and an unknown
// one both give csosnVazio; ok is what tells them apart.
constexpr auto kCSOSNIcmsLeitura = TabelaPares<TfisCSOSNIcms>({
    {"", csosnVazio},
    {"101", csosn101},
    {"102", csosn102},
    {"103", csosn103},
    {"201", csosn201},
    {"202", csosn202},
    {"203", csosn203},
    {"300", csosn300},
    {"400", csosn400},
    {"500", csosn500},
    {"900", csosn900},
});

// Several codes travel in one group: 102, 103, 300 and 400 share suffix "102", and 202 and 203
// share "202". For csosn300 the group is thus ICMSSN102 while the code written inside it stays
// "300". The suffix cannot be turned back into a code.
constexpr auto kCSOSNIcmsGrupo = TabelaPares<TfisCSOSNIcms>({
    {"", csosnVazio},
    {"101", csosn101},
    {"102", csosn102},
    {"102", csosn103},
    {"201", csosn201},
    {"202", csosn202},
    {"202", csosn203},
    {"102", csosn300},
    {"102", csosn400},
    {"500", csosn500},
    {"900", csosn900},
});

// Follows the grouping of kCSOSNIcmsGrupo row by row: the values with suffix "102" all have "10d"
// and those with "202" have "10f". A change of group in one table needs the matching change in the
// other.
constexpr auto kCSOSNIcmsPosicao = TabelaPares<TfisCSOSNIcms>({
    {"", csosnVazio},
    {"10c", csosn101},
    {"10d", csosn102},
    {"10d", csosn103},
    {"10e", csosn201},
    {"10f", csosn202},
    {"10f", csosn203},
    {"10d", csosn300},
    {"10d", csosn400},
    {"10g", csosn500},
    {"10h", csosn900},
});

// Own numbering, not shared with the ST table below: the value-added margin is "0" here and "4"
// there, and the tabled price is "2" here and "0" there.
constexpr auto kDeterminacaoBaseIcms = TabelaPares<TfisDeterminacaoBaseIcms>({
    {"0", dbiMargemValorAgregado},
    {"1", dbiPauta},
    {"2", dbiPrecoTabelado},
    {"3", dbiValorOperacao},
});

// Must be used only with the ST enum, since the same digit names another mode in
// kDeterminacaoBaseIcms.
constexpr auto kDeterminacaoBaseIcmsST = TabelaPares<TfisDeterminacaoBaseIcmsST>({
    {"0", dbisPrecoTabelado},
    {"1", dbisListaNegativa},
    {"2", dbisListaPositiva},
    {"3", dbisListaNeutra},
    {"4", dbisMargemValorAgregado},
    {"5", dbisPauta},
});

// The code is the ordinal plus one only up to "12". After that the codes jump: mdiOlimpiadaRio2016
// is ordinal 12 but code "16", and mdiSolicitadoFisco is ordinal 13 but code "90", so neither can
// be computed from the other.
constexpr auto kMotivoDesoneracaoICMS = TabelaPares<TfisMotivoDesoneracaoICMS>({
    {"1", mdiTaxi},
    {"2", mdiDeficienteFisico},
    {"3", mdiProdutorAgropecuario},
    {"4", mdiFrotistaLocadora},
    {"5", mdiDiplomaticoConsular},
    {"6", mdiAmazoniaLivreComercio},
    {"7", mdiSuframa},
    {"8", mdiVendaOrgaosPublicos},
    {"9", mdiOutros},
    {"10", mdiDeficienteCondutor},
    {"11", mdiDeficienteNaoCondutor},
    {"12", mdiOrgaoFomento},
    {"16", mdiOlimpiadaRio2016},
    {"90", mdiSolicitadoFisco},
});

// IPI, PIS and COFINS: the codes in ordinal order, the value being the position.
constexpr std::string_view kCodigosCstIpi[] = {"00", "49", "50", "99", "01", "02", "03",
                                                "04", "05", "51", "52", "53", "54", "55"};
// Fourteen codes for ordinals 0 to 13. This stops the build when a row is added or dropped on one
// side only, but it cannot notice two rows that changed places: "99" must stay at index 3 because
// ipi99 is ordinal 3.
static_assert(std::size(kCodigosCstIpi) == ipi55 + 1);

// One array serves both PIS and COFINS, whose enums list the same codes in the same order. Index 9
// holds "49", which is pis49 and cof49 alike, although the codes themselves jump from 09 to 49.
constexpr std::string_view kCodigosCstPisCofins[] = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
    "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
    "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
// Both enums are checked against the shared array, so a code added for PIS alone does not build
// until COFINS has it too.
static_assert(std::size(kCodigosCstPisCofins) == pis99 + 1);
static_assert(std::size(kCodigosCstPisCofins) == cof99 + 1);

// Sized from the code arrays, so the ordinals handed to CodigoToEnum keep the same length as the
// codes when a row is added.
constexpr auto kOrdinaisIpi = Ordinais<std::size(kCodigosCstIpi)>();
constexpr auto kOrdinaisPisCofins = Ordinais<std::size(kCodigosCstPisCofins)>();

// Four rows for three values: the empty code also reads as crtRegimeNormal,
// which is written with the later code "3".
constexpr auto kCRT = TabelaPares<TfisCRT>({
    {"", crtRegimeNormal},
    {"1", crtSimplesNacional},
    {"2", crtSimplesExcessoReceita},
    {"3", crtRegimeNormal},
});

// The empty text is a row like the others and comes first, so it reads as ISSQNcSitTribVazio, the
// same value an unknown letter falls back to; only ok separates the two.
constexpr auto kISSQNcSitTrib = TabelaPares<TfisISSQNcSitTrib>({
    {"", ISSQNcSitTribVazio},
    {"N", ISSQNcSitTribNORMAL},
    {"R", ISSQNcSitTribRETIDA},
    {"S", ISSQNcSitTribSUBSTITUTA},
    {"I", ISSQNcSitTribISENTA},
});

// The first row (the fallback) is the last ordinal.
constexpr auto kRegTribISSQN = TabelaPares<TfisRegTribISSQN>({
    {"0", RTISSNenhum},
    {"1", RTISSMicroempresaMunicipal},
    {"2", RTISSEstimativa},
    {"3", RTISSSociedadeProfissionais},
    {"4", RTISSCooperativa},
    {"5", RTISSMEI},
    {"6", RTISSMEEPP},
});

// Codes start at "1" while ordinals start at 0, so casting the number read would land one value
// too far.
constexpr auto kindISS = TabelaPares<TfisindISS>({
    {"1", iiExigivel},
    {"2", iiNaoIncidencia},
    {"3", iiIsencao},
    {"4", iiExportacao},
    {"5", iiImunidade},
    {"6", iiExigSuspDecisaoJudicial},
    {"7", iiExigSuspProcessoAdm},
});

// "No" is "2" here, not "0". A "0" is unknown to this table and falls back to iiSim with ok false,
// so a caller that ignores ok would take it for a yes.
constexpr auto kindIncentivo = TabelaPares<TfisindIncentivo>({
    {"1", iiSim},
    {"2", iiNao},
});

}  // namespace

std::string OrigemMercadoriaToStr(TfisOrigemMercadoria v) { return kOrigemMercadoria.ParaCodigo(v); }
TfisOrigemMercadoria StrToOrigemMercadoria(bool& ok, std::string_view s) {
  return kOrigemMercadoria.ParaValor(ok, s);
}

// Values may share a code: cst90, cstPart90 and cstICMSOutraUF all give "90". Reading that text
// back gives cst90, so the distinction has to come from the group, not from the code.
std::string CSTIcmsToStr(TfisCSTIcms v) { return kCSTIcmsEscrita.ParaCodigo(v); }
TfisCSTIcms StrToCSTIcms(bool& ok, std::string_view s) { return kCSTIcmsLeitura.ParaValor(ok, s); }
// The position says more than the written code for the variants: cst10 and cstPart10 are both
// written "10" but sit at "03" and "10a". It says less elsewhere, as cst40, cst41 and cst50 share
// "06".
std::string CSTIcmsToPosicaoTag(TfisCSTIcms v) { return kCSTIcmsPosicao.ParaCodigo(v); }

std::string CSOSNIcmsToStr(TfisCSOSNIcms v) { return kCSOSNIcmsEscrita.ParaCodigo(v); }
TfisCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s) { return kCSOSNIcmsLeitura.ParaValor(ok, s); }
// Call it with the same value as CSOSNIcmsToStr: this one picks the enclosing group, that one the
// code inside it.
std::string CSOSNIcmsToGrupo(TfisCSOSNIcms v) { return kCSOSNIcmsGrupo.ParaCodigo(v); }
std::string CSOSNIcmsToPosicaoTag(TfisCSOSNIcms v) { return kCSOSNIcmsPosicao.ParaCodigo(v); }

std::string DeterminacaoBaseIcmsToStr(TfisDeterminacaoBaseIcms v) {
  return kDeterminacaoBaseIcms.ParaCodigo(v);
}
TfisDeterminacaoBaseIcms StrToDeterminacaoBaseIcms(bool& ok, std::string_view s) {
  return kDeterminacaoBaseIcms.ParaValor(ok, s);
}

std::string DeterminacaoBaseIcmsSTToStr(TfisDeterminacaoBaseIcmsST v) {
  return kDeterminacaoBaseIcmsST.ParaCodigo(v);
}
TfisDeterminacaoBaseIcmsST StrToDeterminacaoBaseIcmsST(bool& ok, std::string_view s) {
  return kDeterminacaoBaseIcmsST.ParaValor(ok, s);
}

std::string MotivoDesoneracaoICMSToStr(TfisMotivoDesoneracaoICMS v) {
  return kMotivoDesoneracaoICMS.ParaCodigo(v);
}
TfisMotivoDesoneracaoICMS StrToMotivoDesoneracaoICMS(bool& ok, std::string_view s) {
  return kMotivoDesoneracaoICMS.ParaValor(ok, s);
}

std::string CstIpiToStr(TfisCstIpi v) { return EnumToCodigoTabela(v, kCodigosCstIpi); }
TfisCstIpi StrToCstIpi(bool& ok, std::string_view s) {
  // CodigoToEnum returns a plain ordinal; the cast is valid because the array order is the enum
  // order. For "01" the row is 4, which is ipi01.
  return static_cast<TfisCstIpi>(CodigoToEnum(ok, s, kCodigosCstIpi, kOrdinaisIpi));
}

std::string CstPisToStr(TfisCstPis v) { return EnumToCodigoTabela(v, kCodigosCstPisCofins); }
TfisCstPis StrToCstPis(bool& ok, std::string_view s) {
  // Same array and ordinals as COFINS; only the type of the cast differs.
  return static_cast<TfisCstPis>(CodigoToEnum(ok, s, kCodigosCstPisCofins, kOrdinaisPisCofins));
}

std::string CstCofinsToStr(TfisCstCofins v) { return EnumToCodigoTabela(v, kCodigosCstPisCofins); }
TfisCstCofins StrToCstCofins(bool& ok, std::string_view s) {
  return static_cast<TfisCstCofins>(CodigoToEnum(ok, s, kCodigosCstPisCofins, kOrdinaisPisCofins));
}

std::string CRTToStr(TfisCRT v) { return kCRT.ParaCodigo(v); }
// A missing regime reads as crtRegimeNormal through the empty row, while an unknown code gives the
// fallback with ok false, so test ok before trusting the value.
TfisCRT StrToCRT(bool& ok, std::string_view s) { return kCRT.ParaValor(ok, s); }

std::string ISSQNcSitTribToStr(TfisISSQNcSitTrib v) { return kISSQNcSitTrib.ParaCodigo(v); }
TfisISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s) {
  return kISSQNcSitTrib.ParaValor(ok, s);
}

// RTISSNenhum is "0" but ordinal 6, and "1" is ordinal 0, so code and ordinal must never be mixed
// by a cast.
std::string RegTribISSQNToStr(TfisRegTribISSQN v) { return kRegTribISSQN.ParaCodigo(v); }
TfisRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s) { return kRegTribISSQN.ParaValor(ok, s); }

std::string indISSToStr(TfisindISS v) { return kindISS.ParaCodigo(v); }
TfisindISS StrToindISS(bool& ok, std::string_view s) { return kindISS.ParaValor(ok, s); }

std::string indIncentivoToStr(TfisindIncentivo v) { return kindIncentivo.ParaCodigo(v); }
TfisindIncentivo StrToindIncentivo(bool& ok, std::string_view s) { return kindIncentivo.ParaValor(ok, s); }

}  // namespace foundation
