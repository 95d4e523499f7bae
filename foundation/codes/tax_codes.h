#pragma once
// Tax situation codes of an invoice item and the issuer's tax regime: goods
// origin, ICMS CST and its Simples Nacional counterpart (CSOSN), ICMS base
// modes and relief reasons, IPI/PIS/COFINS CST, CRT and the ISSQN codes.
//
// XxxToStr(v) gives the code written in the XML (empty when the value has
// none); StrToXxx(ok, s) gives the value read from a code, or the table's
// fallback with ok false (see fis_conversao.h for the matching rules).
#include <string>
#include <string_view>

namespace foundation {

// orig
enum TfisOrigemMercadoria {
  oeNacional,
  oeEstrangeiraImportacaoDireta,
  oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40,
  oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40,
  oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar,
  oeNacionalConteudoImportacaoSuperior70,
};

// CST of the ICMS groups.
enum TfisCSTIcms {
  cst00,
  cst10,
  cst20,
  cst30,
  cst40,
  cst41,
  cst45,
  cst50,
  cst51,
  cst60,
  cst70,
  cst80,
  cst81,
  cst90,
  cstPart10,
  cstPart90,
  cstRep41,
  cstVazio,
  cstICMSOutraUF,
  cstICMSSN,
  cstRep60,
};

// CSOSN of the ICMSSN groups.
enum TfisCSOSNIcms {
  csosnVazio,
  csosn101,
  csosn102,
  csosn103,
  csosn201,
  csosn202,
  csosn203,
  csosn300,
  csosn400,
  csosn500,
  csosn900,
};

// modBC
enum TfisDeterminacaoBaseIcms {
  dbiMargemValorAgregado,
  dbiPauta,
  dbiPrecoTabelado,
  dbiValorOperacao,
};

// modBCST
enum TfisDeterminacaoBaseIcmsST {
  dbisPrecoTabelado,
  dbisListaNegativa,
  dbisListaPositiva,
  dbisListaNeutra,
  dbisMargemValorAgregado,
  dbisPauta,
};

// motDesICMS
enum TfisMotivoDesoneracaoICMS {
  mdiTaxi,
  mdiDeficienteFisico,
  mdiProdutorAgropecuario,
  mdiFrotistaLocadora,
  mdiDiplomaticoConsular,
  mdiAmazoniaLivreComercio,
  mdiSuframa,
  mdiVendaOrgaosPublicos,
  mdiOutros,
  mdiDeficienteCondutor,
  mdiDeficienteNaoCondutor,
  mdiOrgaoFomento,
  mdiOlimpiadaRio2016,
  mdiSolicitadoFisco,
};

// CST of the IPI groups: 00, 49, 50 and 99 first, then 01-05 and 51-55.
enum TfisCstIpi {
  ipi00,
  ipi49,
  ipi50,
  ipi99,
  ipi01,
  ipi02,
  ipi03,
  ipi04,
  ipi05,
  ipi51,
  ipi52,
  ipi53,
  ipi54,
  ipi55,
};

// CST of the PIS groups.
enum TfisCstPis {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09,
  pis49, pis50, pis51, pis52, pis53, pis54, pis55, pis56,
  pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67,
  pis70, pis71, pis72, pis73, pis74, pis75,
  pis98, pis99,
};

// CST of the COFINS groups (the same codes as PIS).
enum TfisCstCofins {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09,
  cof49, cof50, cof51, cof52, cof53, cof54, cof55, cof56,
  cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67,
  cof70, cof71, cof72, cof73, cof74, cof75,
  cof98, cof99,
};

// CRT of the issuer.
enum TfisCRT {
  crtSimplesNacional,
  crtSimplesExcessoReceita,
  crtRegimeNormal,
};

// cSitTrib of the item's ISSQN group.
enum TfisISSQNcSitTrib {
  ISSQNcSitTribVazio,
  ISSQNcSitTribNORMAL,
  ISSQNcSitTribRETIDA,
  ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA,
};

// cRegTrib of the ISSQN totals.
enum TfisRegTribISSQN {
  RTISSMicroempresaMunicipal,
  RTISSEstimativa,
  RTISSSociedadeProfissionais,
  RTISSCooperativa,
  RTISSMEI,
  RTISSMEEPP,
  RTISSNenhum,
};

// indISS
enum TfisindISS {
  iiExigivel,
  iiNaoIncidencia,
  iiIsencao,
  iiExportacao,
  iiImunidade,
  iiExigSuspDecisaoJudicial,
  iiExigSuspProcessoAdm,
};

// indIncentivo
enum TfisindIncentivo {
  iiSim,
  iiNao,
};

// indISSRet of the object model's ISSQN group; no code conversion.
enum TfisindISSRet {
  iirSim,
  iirNao,
};

std::string OrigemMercadoriaToStr(TfisOrigemMercadoria v);
TfisOrigemMercadoria StrToOrigemMercadoria(bool& ok, std::string_view s);

// Written and read through different tables: cstPart10 is written "10" but
// read only from "10part", cstICMSOutraUF written "90" and read from "91" ...
std::string CSTIcmsToStr(TfisCSTIcms v);
TfisCSTIcms StrToCSTIcms(bool& ok, std::string_view s);
// Layout position of the ICMS group that carries the code ("02" .. "12",
// "10a", "10b"); empty for cst45, cstVazio, cstICMSOutraUF and cstICMSSN.
std::string CSTIcmsToPosicaoTag(TfisCSTIcms v);

// csosnVazio is written "0" but read from the empty text.
std::string CSOSNIcmsToStr(TfisCSOSNIcms v);
TfisCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s);
// Suffix of the group "ICMSSN" + suffix that carries the code; empty for csosnVazio.
std::string CSOSNIcmsToGrupo(TfisCSOSNIcms v);
// Layout position of that group ("10c" .. "10h"); empty for csosnVazio.
std::string CSOSNIcmsToPosicaoTag(TfisCSOSNIcms v);

std::string DeterminacaoBaseIcmsToStr(TfisDeterminacaoBaseIcms v);
TfisDeterminacaoBaseIcms StrToDeterminacaoBaseIcms(bool& ok, std::string_view s);

std::string DeterminacaoBaseIcmsSTToStr(TfisDeterminacaoBaseIcmsST v);
TfisDeterminacaoBaseIcmsST StrToDeterminacaoBaseIcmsST(bool& ok, std::string_view s);

std::string MotivoDesoneracaoICMSToStr(TfisMotivoDesoneracaoICMS v);
TfisMotivoDesoneracaoICMS StrToMotivoDesoneracaoICMS(bool& ok, std::string_view s);

std::string CstIpiToStr(TfisCstIpi v);
TfisCstIpi StrToCstIpi(bool& ok, std::string_view s);

std::string CstPisToStr(TfisCstPis v);
TfisCstPis StrToCstPis(bool& ok, std::string_view s);

std::string CstCofinsToStr(TfisCstCofins v);
TfisCstCofins StrToCstCofins(bool& ok, std::string_view s);

// crtRegimeNormal is written "3"; the empty text also reads as crtRegimeNormal (ok true).
std::string CRTToStr(TfisCRT v);
TfisCRT StrToCRT(bool& ok, std::string_view s);

std::string ISSQNcSitTribToStr(TfisISSQNcSitTrib v);
TfisISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s);

// Fallback RTISSNenhum ("0"), the last ordinal.
std::string RegTribISSQNToStr(TfisRegTribISSQN v);
TfisRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s);

std::string indISSToStr(TfisindISS v);
TfisindISS StrToindISS(bool& ok, std::string_view s);

std::string indIncentivoToStr(TfisindIncentivo v);
TfisindIncentivo StrToindIncentivo(bool& ok, std::string_view s);

}  // namespace foundation
