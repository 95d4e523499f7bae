#pragma once
// The enumerations that only the MDF-e documents and services use, with the
// codes written in the XML, the web services of the MDF-e with the schema of
// each request, and the layout versions.
#include <span>
#include <string>
#include <string_view>

namespace mdfe {

inline constexpr const char* NAME_SPACE_MDFE = "http://www.portalfiscal.inf.br/mdfe";

enum TTpEmitenteMDFe { teTransportadora, teTranspCargaPropria, teTranspCTeGlobalizado };
enum TModalMDFe { moRodoviario, moAereo, moAquaviario, moFerroviario };
enum TTransportadorMDFe { ttNenhum, ttETC, ttTAC, ttCTC };
enum TRspSegMDFe { rsEmitente, rsTomadorServico };
enum TVersaoMDFe { ve100, ve300 };

enum TSchemaMDFe {
  schErro,
  schMDFe,
  schEventoMDFe,
  schresMDFe,
  schresEvento,
  schprocMDFe,
  schprocEventoMDFe,
  schconsReciMDFe,
  schconsSitMDFe,
  schconsStatServMDFe,
  schmdfeModalAereo,
  schmdfeModalAquaviario,
  schmdfeModalFerroviario,
  schmdfeModalRodoviario,
  schevCancMDFe,
  schevEncMDFe,
  schevIncCondutorMDFe,
  schdistDFeInt,
  schconsMDFeNaoEnc,
};

enum TLayoutMDFe {
  lmRecepcao,
  lmRetRecepcao,
  lmConsultaProtocolo,
  lmStatusServico,
  lmRecepcaoEvento,
  lmConsNaoEnc,
  lmDistDFeInt,
};

// The table look-ups of the conversions below: the value of the matching code
// (letter case ignored) with ok true, or the table's first value with ok
// false; a value without a code gives the empty text.
int CodigoToEnumMDFe(bool& ok, std::string_view s, std::span<const std::string_view> codigos,
                     std::span<const int> valores);
std::string EnumToCodigoMDFe(int valor, std::span<const std::string_view> codigos,
                             std::span<const int> valores);

std::string TpEmitenteMDFeToStr(TTpEmitenteMDFe t);
TTpEmitenteMDFe StrToTpEmitenteMDFe(bool& ok, std::string_view s);
std::string ModalMDFeToStr(TModalMDFe t);
TModalMDFe StrToModalMDFe(bool& ok, std::string_view s);
std::string TransportadorMDFeToStr(TTransportadorMDFe t);
TTransportadorMDFe StrToTransportadorMDFe(bool& ok, std::string_view s);
std::string RspSegMDFeToStr(TRspSegMDFe t);
TRspSegMDFe StrToRspSegMDFe(bool& ok, std::string_view s);
// The printed description: "EMITENTE", "TOMADOR SERVICO".
std::string RspSegMDFeToDescricao(TRspSegMDFe t);

// ve100 1, ve300 3, anything else 0.
double VersaoMDFeToDbl(TVersaoMDFe t);
// Exactly 1 gives ve100 and 3 gives ve300 (ok true); anything else ve100 with ok false.
TVersaoMDFe DblToVersaoMDFe(bool& ok, double d);
// The versaoModal of the modal group: "1.00" or "3.00" (empty for an unknown version or modal).
std::string VersaoModalMDFe(TVersaoMDFe Versao, TModalMDFe Modal);

std::string LayoutMDFeToServico(TLayoutMDFe t);
TLayoutMDFe ServicoToLayoutMDFe(bool& ok, std::string_view s);
TSchemaMDFe LayoutMDFeToSchema(TLayoutMDFe t);
std::string SchemaMDFeToStr(TSchemaMDFe t);
// A schema name or file name ("procEventoMDFe_v3.00.xsd") to its value; -1 when none.
int StrToSchemaMDFe(std::string_view s);

}  // namespace mdfe
