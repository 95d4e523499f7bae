#pragma once
// Enumerations that belong to the NF-e alone, with their conversions to and
// from the codes of the NF-e XML, the web-service and schema names, the layout
// version numbers and the wording printed on the DANFE.
//
// Code conversions follow the generic table look-ups of the fiscal codes: a
// value without a code gives the empty text; a text that matches no code
// (letter case ignored) gives the first value of the table with `ok` false.
// No function here raises.
#include <string>
#include <string_view>

namespace nfe {

// The XML namespace of the national NF-e layout.
inline constexpr const char* NAME_SPACE = "http://www.portalfiscal.inf.br/nfe";

enum TfisTipoNFe { tnEntrada, tnSaida };
enum TfisFinalidadeNFe { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
enum TfisModeloDF { moNFe, moNFCe };
enum TfisVersaoDF { ve200, ve300, ve310, ve400 };
enum TfisIndicadorNFe { inTodas, inSemManifestacaoComCiencia, inSemManifestacaoSemCiencia };
enum TfisVersaoQrCode { veqr000, veqr100, veqr200 };
enum TfisTipoOperacao { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum TfisCondicaoVeiculo { cvAcabado, cvInacabado, cvSemiAcabado };
enum TfisTipoArma { taUsoPermitido, taUsoRestrito };
enum TfisIndEscala { ieRelevante, ieNaoRelevante, ieNenhum };
enum TfisModalidadeFrete {
  mfContaEmitente,
  mfContaDestinatario,
  mfContaTerceiros,
  mfProprioRemetente,
  mfProprioDestinatario,
  mfSemFrete
};

// The XML schemas; schErro stands for no schema. The value names are part of
// the behaviour: the schema text is the name without its first three letters.
enum TSchemaNFe {
  schErro,
  schNfe,
  schcancNFe,
  schInutNFe,
  schEnvCCe,
  schEnvEventoCancNFe,
  schEnvConfRecebto,
  schEnvEPEC,
  schresNFe,
  schresEvento,
  schprocNFe,
  schprocEventoNFe,
  schconsReciNFe,
  schconsSitNFe,
  schconsStatServ,
  schconsCad,
  schenvEvento,
  schconsNFeDest,
  schdownloadNFe,
  schretEnviNFe,
  schadmCscNFCe,
  schdistDFeInt,
  scheventoEPEC
};

// The web-service layout of a service call. Service names and schemas are part
// of the service-address table's format and of the schema file names.
enum TLayoutNFe {
  lyNfeRecepcao,
  lyNfeRetRecepcao,
  lyNfeCancelamento,
  lyNfeInutilizacao,
  lyNfeConsultaProtocolo,
  lyNfeStatusServico,
  lyNfeConsultaCadastro,
  lyRecepcaoEventoReservado,
  lyRecepcaoEvento,
  lyRecepcaoEventoAN,
  lyNfeConsultaDest,
  lyNfeDownloadNF,
  lyNfeAutorizacao,
  lyNfeRetAutorizacao,
  lyAdministrarCSCNFCe,
  lyNFeDistribuicaoDFe,
  lyEventoEPEC
};

// ---- XML codes ----
std::string TipoNFeToStr(TfisTipoNFe t);
TfisTipoNFe StrToTipoNFe(bool& ok, std::string_view s);
std::string FinalidadeNFeToStr(TfisFinalidadeNFe t);
TfisFinalidadeNFe StrToFinalidadeNFe(bool& ok, std::string_view s);
std::string ModeloDFToStr(TfisModeloDF t);
TfisModeloDF StrToModeloDF(bool& ok, std::string_view s);
std::string IndicadorNFeToStr(TfisIndicadorNFe t);
TfisIndicadorNFe StrToIndicadorNFe(bool& ok, std::string_view s);
std::string TipoOperacaoToStr(TfisTipoOperacao t);
TfisTipoOperacao StrToTipoOperacao(bool& ok, std::string_view s);
std::string CondicaoVeiculoToStr(TfisCondicaoVeiculo t);
TfisCondicaoVeiculo StrToCondicaoVeiculo(bool& ok, std::string_view s);
std::string TipoArmaToStr(TfisTipoArma t);
TfisTipoArma StrToTipoArma(bool& ok, std::string_view s);
std::string IndEscalaToStr(TfisIndEscala t);
TfisIndEscala StrToIndEscala(bool& ok, std::string_view s);
std::string ModalidadeFreteToStr(TfisModalidadeFrete t);
TfisModalidadeFrete StrToModalidadeFrete(bool& ok, std::string_view s);
std::string VersaoDFToStr(TfisVersaoDF t);
std::string VersaoQrCodeToStr(TfisVersaoQrCode t);

// ---- services, schemas, versions, models ----
std::string LayoutNFeToServico(TLayoutNFe t);
// "RecepcaoEvento" names three layouts; the last one (lyRecepcaoEventoAN) wins.
TLayoutNFe ServicoToLayoutNFe(bool& ok, std::string_view s);
TSchemaNFe LayoutNFeToSchema(TLayoutNFe t);
std::string SchemaNFeToStr(TSchemaNFe t);
// Ordinal of the schema named by a schema name or a schema file name
// ("resEvento_v1.01.xsd"), -1 when no schema has that name.
int StrToSchemaNFe(std::string_view s);
double VersaoDFToDbl(TfisVersaoDF t);
// `ok` is always true: every number maps to a version.
TfisVersaoDF DblToVersaoDF(bool& ok, double d);
double VersaoQrCodeToDbl(TfisVersaoQrCode t);
std::string ModeloDFToPrefixo(TfisModeloDF t);

// ---- wording printed on the DANFE ----
std::string RestricaoVeiculoToDescricao(int tpRest);
std::string CorDENATRANToDescricao(std::string_view cCorDENATRAN);
std::string CondicaoVeiculoToDescricao(TfisCondicaoVeiculo t);
std::string VINToDescricao(std::string_view VIN);
std::string EspecieVeiculoToDescricao(int espVeic);
std::string TipoVeiculoToDescricao(int tpVeic);
std::string TipoCombustivelToDescricao(std::string_view tpComb);
std::string TipoOperacaoToDescricao(TfisTipoOperacao t);
std::string TipoArmaToDescricao(TfisTipoArma t);
std::string ModalidadeFreteToDescricao(TfisModalidadeFrete t, TfisVersaoDF versao);

}  // namespace nfe
