/*
 * Maps the enum values of the MDF-e to the texts used for them, and back. The constant tables at
 * the top hold the pairs; the small public functions pass the right table to ParaCodigo or
 * ParaValor, which hand its two columns to the shared look-up in foundation. Schemas work by
 * position instead, so their two arrays depend on the order of the enums. A failed read shows in
 * ok or, for schema names, as -1.
 */
#include "mdfe/conversao_mdfe.h"

#include <array>

#include "foundation/codes/fis_conversao.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

using foundation::TabelaPares;

constexpr auto kTpEmitente = TabelaPares<TTpEmitenteMDFe>(
    {{"1", teTransportadora}, {"2", teTranspCargaPropria}, {"3", teTranspCTeGlobalizado}});
constexpr auto kModal = TabelaPares<TModalMDFe>(
    {{"1", moRodoviario}, {"2", moAereo}, {"3", moAquaviario}, {"4", moFerroviario}});
constexpr auto kTransportador =
    TabelaPares<TTransportadorMDFe>({{"0", ttNenhum}, {"1", ttETC}, {"2", ttTAC}, {"3", ttCTC}});
constexpr auto kRspSeg = TabelaPares<TRspSegMDFe>({{"1", rsEmitente}, {"2", rsTomadorServico}});
// A second table over the same enum, read only from value to text: rsTomadorServico gives "2"
// through kRspSeg and "TOMADOR SERVICO" through this one.
constexpr auto kRspSegDescricao =
    TabelaPares<TRspSegMDFe>({{"EMITENTE", rsEmitente}, {"TOMADOR SERVICO", rsTomadorServico}});

constexpr auto kServicos = TabelaPares<TLayoutMDFe>({
    {"MDFeRecepcao", lmRecepcao},
    {"MDFeRetRecepcao", lmRetRecepcao},
    {"MDFeConsultaProtocolo", lmConsultaProtocolo},
    {"MDFeStatusServico", lmStatusServico},
    {"RecepcaoEvento", lmRecepcaoEvento},
    {"MDFeConsNaoEnc", lmConsNaoEnc},
    {"MDFeDistDFeInt", lmDistDFeInt},
});

// Indexed by TLayoutMDFe, so the entries must keep that enum's order: lmRecepcaoEvento is 4 and
// picks schEventoMDFe. A new service needs its entry at the position of its enum value.
constexpr std::array<TSchemaMDFe, 7> kSchemaDoServico{
    schMDFe,          schconsReciMDFe,   schconsSitMDFe, schconsStatServMDFe,
    schEventoMDFe,    schconsMDFeNaoEnc, schdistDFeInt,
};

// The value names, in the order of the values.
constexpr std::array<std::string_view, 19> kSchemaNomes{
    "schErro",
    "schMDFe",
    "schEventoMDFe",
    "schresMDFe",
    "schresEvento",
    "schprocMDFe",
    "schprocEventoMDFe",
    "schconsReciMDFe",
    "schconsSitMDFe",
    "schconsStatServMDFe",
    "schmdfeModalAereo",
    "schmdfeModalAquaviario",
    "schmdfeModalFerroviario",
    "schmdfeModalRodoviario",
    "schevCancMDFe",
    "schevEncMDFe",
    "schevIncCondutorMDFe",
    "schdistDFeInt",
    "schconsMDFeNaoEnc",
};

template <class Tabela>
auto ParaValor(const Tabela& t, bool& ok, std::string_view s) {
  // The decltype expression is not evaluated; it only borrows the enum type from the table, so the
  // look-up runs once.
  return static_cast<decltype(t.ParaValor(ok, s))>(
      CodigoToEnumMDFe(ok, s, t.Codigos(), t.Valores()));
}

template <class Tabela, class E>
std::string ParaCodigo(const Tabela& t, E v) {
  return EnumToCodigoMDFe(static_cast<int>(v), t.Codigos(), t.Valores());
}

}  // namespace

int CodigoToEnumMDFe(bool& ok, std::string_view s, std::span<const std::string_view> codigos,
                     std::span<const int> valores) {
  return foundation::CodigoToEnum(ok, s, codigos, valores);
}

std::string EnumToCodigoMDFe(int valor, std::span<const std::string_view> codigos,
                             std::span<const int> valores) {
  return foundation::EnumToCodigo(valor, codigos, valores);
}

std::string TpEmitenteMDFeToStr(TTpEmitenteMDFe t) { return ParaCodigo(kTpEmitente, t); }
TTpEmitenteMDFe StrToTpEmitenteMDFe(bool& ok, std::string_view s) {
  return ParaValor(kTpEmitente, ok, s);
}
std::string ModalMDFeToStr(TModalMDFe t) { return ParaCodigo(kModal, t); }
TModalMDFe StrToModalMDFe(bool& ok, std::string_view s) { return ParaValor(kModal, ok, s); }
std::string TransportadorMDFeToStr(TTransportadorMDFe t) { return ParaCodigo(kTransportador, t); }
TTransportadorMDFe StrToTransportadorMDFe(bool& ok, std::string_view s) {
  return ParaValor(kTransportador, ok, s);
}
std::string RspSegMDFeToStr(TRspSegMDFe t) { return ParaCodigo(kRspSeg, t); }
TRspSegMDFe StrToRspSegMDFe(bool& ok, std::string_view s) { return ParaValor(kRspSeg, ok, s); }
std::string RspSegMDFeToDescricao(TRspSegMDFe t) { return ParaCodigo(kRspSegDescricao, t); }

double VersaoMDFeToDbl(TVersaoMDFe t) {
  switch (t) {
    case ve100: return 1.0;
    case ve300: return 3.0;
  }
  return 0.0;
}

TVersaoMDFe DblToVersaoMDFe(bool& ok, double d) {
  // The comparison is exact: 2.0 gives ve100 with ok false, and only ok tells that from a real
  // 1.0.
  ok = d == 1.0 || d == 3.0;
  return d == 3.0 ? ve300 : ve100;
}

std::string VersaoModalMDFe(TVersaoMDFe Versao, TModalMDFe Modal) {
  // The modal does not change the text; it is only checked to lie within the enum.
  if (Modal < moRodoviario || Modal > moFerroviario) return {};
  switch (Versao) {
    case ve100: return "1.00";
    case ve300: return "3.00";
  }
  return {};
}

std::string LayoutMDFeToServico(TLayoutMDFe t) { return ParaCodigo(kServicos, t); }
TLayoutMDFe ServicoToLayoutMDFe(bool& ok, std::string_view s) {
  return ParaValor(kServicos, ok, s);
}

TSchemaMDFe LayoutMDFeToSchema(TLayoutMDFe t) {
  // A negative value wraps to a huge size_t, so the one comparison below covers both ends of the
  // range.
  const auto i = static_cast<size_t>(t);
  return i < kSchemaDoServico.size() ? kSchemaDoServico[i] : schErro;
}

std::string SchemaMDFeToStr(TSchemaMDFe t) {
  const auto i = static_cast<size_t>(t);
  return i < kSchemaNomes.size() ? std::string(kSchemaNomes[i].substr(3)) : std::string();
}

// Cuts the text at the first underscore, adds "sch" when it is missing and looks for the position:
// "procEventoMDFe_v3.00.xsd" becomes "schprocEventoMDFe" and gives 6. The result is an int because
// -1 is not an enum value, and 0 already means schErro.
int StrToSchemaMDFe(std::string_view s) {
  std::string nome(s.substr(0, s.find('_')));
  if (!nome.starts_with("sch")) nome.insert(0, "sch");
  for (size_t i = 0; i < kSchemaNomes.size(); ++i)
    if (rtl::SameText(nome, kSchemaNomes[i])) return static_cast<int>(i);
  return -1;
}

}  // namespace mdfe
