#pragma once
// Fiscal event types with their six-digit codes, and the small code sets of
// the event, consultation, distribution and CSC-administration messages.
#include <string>
#include <string_view>

namespace foundation {

// tpEvento. Ordinal order is the order of the event-code table.
enum TfisTpEvento {
  teNaoMapeado,
  teCCe,
  teCancelamento,
  teManifDestConfirmacao,
  teManifDestCiencia,
  teManifDestDesconhecimento,
  teManifDestOperNaoRealizada,
  teEncerramento,
  teEPEC,
  teInclusaoCondutor,
  teMultiModal,
  teRegistroPassagem,
  teRegistroPassagemBRId,
  teEPECNFe,
  teRegistroCTe,
  teRegistroPassagemNFeCancelado,
  teRegistroPassagemNFeRFID,
  teCTeCancelado,
  teMDFeCancelado,
  teVistoriaSuframa,
  tePedProrrog1,
  tePedProrrog2,
  teCanPedProrrog1,
  teCanPedProrrog2,
  teEventoFiscoPP1,
  teEventoFiscoPP2,
  teEventoFiscoCPP1,
  teEventoFiscoCPP2,
  teRegistroPassagemNFe,
  teConfInternalizacao,
  teCTeAutorizado,
  teMDFeAutorizado,
  tePrestDesacordo,
  teGTV,
  teMDFeAutorizado2,
  teNaoEmbarque,
  teMDFeCancelado2,
  teMDFeAutorizadoComCTe,
  teRegPasNfeProMDFe,
  teRegPasNfeProMDFeCte,
  teRegPasAutMDFeComCte,
  teCancelamentoMDFeAutComCTe,
  teAverbacaoExportacao,
  teAutCteComplementar,
  teCancCteComplementar,
  teCTeSubstituicao,
  teCTeAnulacao,
  teLiberacaoEPEC,
  teLiberacaoPrazoCanc,
  teAutorizadoRedespacho,
  teautorizadoRedespIntermed,
  teAutorizadoSubcontratacao,
  teautorizadoServMultimodal,
};

// tpAutor of the event details (there is no 4, 7 or 8).
enum TfisTipoAutor {
  tpaCodigo1,
  tpaCodigo2,
  tpaCodigo3,
  tpaCodigo5,
  tpaCodigo6,
  tpaCodigo9,
};

// cSitConf of the received-invoices answer.
enum TfisSituacaoManifestacao {
  smfCodigo0,
  smfCodigo1,
  smfCodigo2,
  smfCodigo3,
  smfCodigo4,
};

// cSitNFe of the received-invoices and distribution answers.
enum TfisSituacaoNFe {
  sitCodigo1,
  sitCodigo2,
  sitCodigo3,
  sitCodigo4,
};

// modal of the CT-e group inside a distributed event.
enum TfisModalCTe {
  modCodigo01,
  modCodigo02,
  modCodigo03,
  modCodigo04,
  modCodigo05,
  modCodigo06,
};

// indEmi of the received-invoices query.
enum TfisIndicadorEmissor {
  ieTodos,
  ieRaizCNPJDiferente,
};

// indCont of the received-invoices answer.
enum TfisIndicadorContinuacao {
  icNaoPossuiMaisDocumentos,
  icPossuiMaisDocumentos,
};

// indOp of the CSC administration request and answer.
enum TfisIndOperacao {
  ioConsultaCSC,
  ioNovoCSC,
  ioRevogaCSC,
};

// The event code at the value's position: never empty ("-99999" for teNaoMapeado).
std::string TpEventoToStr(TfisTpEvento v);
// The first type whose code equals the text; teNaoMapeado with ok false when none does.
TfisTpEvento StrToTpEvento(bool& ok, std::string_view s);
// The type's name without its leading "te", always capitalised ("CCe",
// "AutorizadoServMultimodal"); also the name of an event-file sub-folder.
std::string TpEventoToLiteral(TfisTpEvento v);

std::string TipoAutorToStr(TfisTipoAutor v);
TfisTipoAutor StrToTipoAutor(bool& ok, std::string_view s);

TfisSituacaoManifestacao StrToSituacaoManifestacao(bool& ok, std::string_view s);

std::string SituacaoNFeToStr(TfisSituacaoNFe v);
TfisSituacaoNFe StrToSituacaoNFe(bool& ok, std::string_view s);

TfisModalCTe StrToModal(bool& ok, std::string_view s);

std::string IndicadorEmissorToStr(TfisIndicadorEmissor v);
TfisIndicadorEmissor StrToIndicadorEmissor(bool& ok, std::string_view s);

std::string IndicadorContinuacaoToStr(TfisIndicadorContinuacao v);
TfisIndicadorContinuacao StrToIndicadorContinuacao(bool& ok, std::string_view s);

std::string IndOperacaoToStr(TfisIndOperacao v);
TfisIndOperacao StrToIndOperacao(bool& ok, std::string_view s);

}  // namespace foundation
