/*
 * Translates the NF-e enumerations to and from text, numbers and printed wording, using constant
 * tables and switches only, so the functions share no mutable state and may be called in any
 * order. Three kinds of look-up are used. XML codes go through pair tables that serve both
 * directions; services and schemas sit in arrays whose position is the enum ordinal; printed
 * wording comes from a switch or from a numbered list reached through Indexado. Adding or moving
 * an enum value therefore means changing the matching array in the same place.
 */
#include "nfe/model/nfe_conversao.h"

#include <array>

#include "foundation/codes/fis_conversao.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

namespace {

// Each pair table names a code beside its value, and its first row doubles as the result for an
// unknown code. StrToTipoNFe with "7" thus gives tnEntrada with ok false, which is why callers
// must look at ok before they rely on the value.
constexpr auto kTipoNFe = foundation::TabelaPares<TfisTipoNFe>({{"0", tnEntrada}, {"1", tnSaida}});
constexpr auto kFinalidadeNFe = foundation::TabelaPares<TfisFinalidadeNFe>(
    {{"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}});
constexpr auto kModeloDF = foundation::TabelaPares<TfisModeloDF>({{"55", moNFe}, {"65", moNFCe}});
constexpr auto kVersaoDF = foundation::TabelaPares<TfisVersaoDF>(
    {{"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}});
constexpr auto kIndicadorNFe = foundation::TabelaPares<TfisIndicadorNFe>(
    {{"0", inTodas}, {"1", inSemManifestacaoComCiencia}, {"2", inSemManifestacaoSemCiencia}});
constexpr auto kVersaoQrCode =
    foundation::TabelaPares<TfisVersaoQrCode>({{"0", veqr000}, {"1", veqr100}, {"2", veqr200}});
// Code "0" stands last, as toOutros does in the enum. Since the first row is the fallback, an
// unknown code gives toVendaConcessionaria and not toOutros; moving the "0" row to the front would
// change that result.
constexpr auto kTipoOperacao =
    foundation::TabelaPares<TfisTipoOperacao>({{"1", toVendaConcessionaria},
                                               {"2", toFaturamentoDireto},
                                               {"3", toVendaDireta},
                                               {"0", toOutros}});
constexpr auto kCondicaoVeiculo = foundation::TabelaPares<TfisCondicaoVeiculo>(
    {{"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}});
constexpr auto kTipoArma =
    foundation::TabelaPares<TfisTipoArma>({{"0", taUsoPermitido}, {"1", taUsoRestrito}});
// An unknown code falls back to ieRelevante, the first row, and not to ieNenhum.
constexpr auto kIndEscala = foundation::TabelaPares<TfisIndEscala>(
    {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}});
// The codes jump from 4 to 9, so an ordinal can't stand in for a code: mfSemFrete has ordinal 5
// but is written "9".
constexpr auto kModalidadeFrete =
    foundation::TabelaPares<TfisModalidadeFrete>({{"0", mfContaEmitente},
                                                  {"1", mfContaDestinatario},
                                                  {"2", mfContaTerceiros},
                                                  {"3", mfProprioRemetente},
                                                  {"4", mfProprioDestinatario},
                                                  {"9", mfSemFrete}});

// One row per TLayoutNFe value; the row holds no key because its position is the key.
struct Layout {
  std::string_view servico;
  TSchemaNFe schema;
};
// Rows must keep the order of TLayoutNFe, since the look-ups index this array with the enum value.
// Positions 7, 8 and 9 carry the same service name for the reserved, the ordinary and the AN event
// layouts. Schemas repeat as well: NfeRecepcao at 0 and NfeAutorizacao at 12 both use schNfe, so a
// schema doesn't identify a layout. A row left out at the end would still compile, and would read
// as an empty service with schErro.
constexpr std::array<Layout, 17> kLayouts{{
    {"NfeRecepcao", schNfe},
    {"NfeRetRecepcao", schconsReciNFe},
    {"NfeCancelamento", schcancNFe},
    {"NfeInutilizacao", schInutNFe},
    {"NfeConsultaProtocolo", schconsSitNFe},
    {"NfeStatusServico", schconsStatServ},
    {"NfeConsultaCadastro", schconsCad},
    {"RecepcaoEvento", schenvEvento},
    {"RecepcaoEvento", schenvEvento},
    {"RecepcaoEvento", schenvEvento},
    {"NfeConsultaDest", schconsNFeDest},
    {"NfeDownloadNF", schdownloadNFe},
    {"NfeAutorizacao", schNfe},
    {"NfeRetAutorizacao", schretEnviNFe},
    {"AdministrarCSCNFCe", schadmCscNFCe},
    {"NFeDistribuicaoDFe", schdistDFeInt},
    {"EventoEPEC", scheventoEPEC},
}};

// Spelled exactly like the TSchemaNFe values and in their order, because the position found here
// is returned as the ordinal. Every entry needs the three-letter prefix, which SchemaNFeToStr cuts
// off by length without checking it.
constexpr std::array<std::string_view, 23> kSchemaNomes{
    "schErro",           "schNfe",        "schcancNFe",
    "schInutNFe",        "schEnvCCe",     "schEnvEventoCancNFe",
    "schEnvConfRecebto", "schEnvEPEC",    "schresNFe",
    "schresEvento",      "schprocNFe",    "schprocEventoNFe",
    "schconsReciNFe",    "schconsSitNFe", "schconsStatServ",
    "schconsCad",        "schenvEvento",  "schconsNFeDest",
    "schdownloadNFe",    "schretEnviNFe", "schadmCscNFCe",
    "schdistDFeInt",     "scheventoEPEC"};

// Text of a table indexed from `first`; any other number gives the fallback.
template <size_t N>
const std::string_view* Indexado(const std::array<std::string_view, N>& t, int first, int n) {
  // The range is tested on signed numbers before the cast, as a negative difference would become a
  // huge index. With first 1 and n 3 the result points at t[2]; n 0 gives a null pointer, and the
  // caller then builds its own fallback text. The pointer leads into a constant table, so it stays
  // valid.
  if (n < first || n >= first + static_cast<int>(N)) return nullptr;
  return &t[static_cast<size_t>(n - first)];
}

// The number printed in each text is its position plus one, which is why the callers pass 1 as the
// first index. The same holds for the three lists below; an entry inserted in the middle would
// shift all the later ones away from their numbers.
constexpr std::array<std::string_view, 16> kCores{
    "01-AMARELO", "02-AZUL",    "03-BEGE",     "04-BRANCA",  "05-CINZA", "06-DOURADA",
    "07-GRENÁ",   "08-LARANJA", "09-MARROM",   "10-PRATA",   "11-PRETA", "12-ROSA",
    "13-ROXA",    "14-VERDE",   "15-VERMELHA", "16-FANTASIA"};

constexpr std::array<std::string_view, 7> kEspecies{"01-PASSAGEIRO", "02-CARGA",  "03-MISTO",
                                                    "04-CORRIDA",    "05-TRAÇÃO", "06-ESPECIAL",
                                                    "07-COLEÇÃO"};

constexpr std::array<std::string_view, 26> kTiposVeiculo{"01-BICICLETA",
                                                         "02-CICLOMOTOR",
                                                         "03-MOTONETA",
                                                         "04-MOTOCICLETA",
                                                         "05-TRICICLO",
                                                         "06-AUTOMÓVEL",
                                                         "07-MICROONIBUS",
                                                         "08-ONIBUS",
                                                         "09-BONDE",
                                                         "10-REBOQUE",
                                                         "11-SEMI-REBOQUE",
                                                         "12-CHARRETE",
                                                         "13-CAMIONETA",
                                                         "14-CAMINHÃO",
                                                         "15-CARROÇA",
                                                         "16-CARRO DE MÃO",
                                                         "17-CAMINHÃO TRATOR",
                                                         "18-TRATOR DE RODAS",
                                                         "19-TRATOR DE ESTEIRAS",
                                                         "20-TRATOR MISTO",
                                                         "21-QUADRICICLO",
                                                         "22-CHASSI/PLATAFORMA",
                                                         "23-CAMINHONETE",
                                                         "24-SIDE-CAR",
                                                         "25-UTILITÁRIO",
                                                         "26-MOTOR-CASA"};

constexpr std::array<std::string_view, 18> kCombustiveis{"01-ÁLCOOL",
                                                         "02-GASOLINA",
                                                         "03-DIESEL",
                                                         "04-GASOGÊNIO",
                                                         "05-GÁS METANO",
                                                         "06-ELETRICO/F INTERNA",
                                                         "07-ELETRICO/F EXTERNA",
                                                         "08-GASOLINA/GNC",
                                                         "09-ÁLCOOL/GNC",
                                                         "10-DIESEL / GNC",
                                                         "11-VIDE CAMPO OBSERVAÇÃO",
                                                         "12-ÁLCOOL/GNV",
                                                         "13-GASOLINA/GNV",
                                                         "14-DIESEL/GNV",
                                                         "15-GÁS NATURAL VEICULAR",
                                                         "16-ÁLCOOL/GASOLINA",
                                                         "17-GASOLINA/ÁLCOOL/GNV",
                                                         "18-GASOLINA/ELÉTRICO"};

}  // namespace

// The functions from here to VersaoQrCodeToStr only pick the table; the matching rules and the
// handling of unknown input are the same for all of them.
std::string TipoNFeToStr(TfisTipoNFe t) { return kTipoNFe.ParaCodigo(t); }
TfisTipoNFe StrToTipoNFe(bool& ok, std::string_view s) { return kTipoNFe.ParaValor(ok, s); }
std::string FinalidadeNFeToStr(TfisFinalidadeNFe t) { return kFinalidadeNFe.ParaCodigo(t); }
TfisFinalidadeNFe StrToFinalidadeNFe(bool& ok, std::string_view s) {
  return kFinalidadeNFe.ParaValor(ok, s);
}
std::string ModeloDFToStr(TfisModeloDF t) { return kModeloDF.ParaCodigo(t); }
TfisModeloDF StrToModeloDF(bool& ok, std::string_view s) { return kModeloDF.ParaValor(ok, s); }
std::string IndicadorNFeToStr(TfisIndicadorNFe t) { return kIndicadorNFe.ParaCodigo(t); }
TfisIndicadorNFe StrToIndicadorNFe(bool& ok, std::string_view s) {
  return kIndicadorNFe.ParaValor(ok, s);
}
std::string TipoOperacaoToStr(TfisTipoOperacao t) { return kTipoOperacao.ParaCodigo(t); }
TfisTipoOperacao StrToTipoOperacao(bool& ok, std::string_view s) {
  return kTipoOperacao.ParaValor(ok, s);
}
std::string CondicaoVeiculoToStr(TfisCondicaoVeiculo t) { return kCondicaoVeiculo.ParaCodigo(t); }
TfisCondicaoVeiculo StrToCondicaoVeiculo(bool& ok, std::string_view s) {
  return kCondicaoVeiculo.ParaValor(ok, s);
}
std::string TipoArmaToStr(TfisTipoArma t) { return kTipoArma.ParaCodigo(t); }
TfisTipoArma StrToTipoArma(bool& ok, std::string_view s) { return kTipoArma.ParaValor(ok, s); }
std::string IndEscalaToStr(TfisIndEscala t) { return kIndEscala.ParaCodigo(t); }
TfisIndEscala StrToIndEscala(bool& ok, std::string_view s) { return kIndEscala.ParaValor(ok, s); }
std::string ModalidadeFreteToStr(TfisModalidadeFrete t) { return kModalidadeFrete.ParaCodigo(t); }
TfisModalidadeFrete StrToModalidadeFrete(bool& ok, std::string_view s) {
  return kModalidadeFrete.ParaValor(ok, s);
}
// The two version enums are turned into text here but not read back from it; a numeric layout
// version becomes a TfisVersaoDF through DblToVersaoDF.
std::string VersaoDFToStr(TfisVersaoDF t) { return kVersaoDF.ParaCodigo(t); }
std::string VersaoQrCodeToStr(TfisVersaoQrCode t) { return kVersaoQrCode.ParaCodigo(t); }

std::string LayoutNFeToServico(TLayoutNFe t) {
  // The cast to an unsigned type lets one comparison catch both ends: a negative value turns into
  // a very large one and fails the same test, giving the empty text.
  const auto i = static_cast<size_t>(t);
  return i < kLayouts.size() ? std::string(kLayouts[i].servico) : std::string();
}

TLayoutNFe ServicoToLayoutNFe(bool& ok, std::string_view s) {
  // Splits the rows into parallel arrays of names and ordinals, the form CodigoToEnum takes, so
  // that services are matched by the same routine as other codes. Because three rows share
  // "RecepcaoEvento", going from a layout to its service and back can return the starting value
  // for only one of those three.
  std::array<std::string_view, kLayouts.size()> codes{};
  std::array<int, kLayouts.size()> ords{};
  for (size_t i = 0; i < kLayouts.size(); ++i) {
    codes[i] = kLayouts[i].servico;
    ords[i] = static_cast<int>(i);
  }
  return static_cast<TLayoutNFe>(foundation::CodigoToEnum(ok, s, codes, ords));
}

TSchemaNFe LayoutNFeToSchema(TLayoutNFe t) {
  const auto i = static_cast<size_t>(t);
  // A value outside the table gives schErro, the value that stands for no schema, so the result
  // can be used without a separate success flag.
  return i < kLayouts.size() ? kLayouts[i].schema : schErro;
}

std::string SchemaNFeToStr(TSchemaNFe t) {
  const auto i = static_cast<size_t>(t);
  if (i >= kSchemaNomes.size()) return {};
  // Drops the "sch" prefix: schInutNFe gives "InutNFe", and schErro gives "Erro" and not an empty
  // text.
  return std::string(kSchemaNomes[i].substr(3));
}

// Reduces a file name to a schema name and searches the list. For "resEvento_v1.01.xsd" the
// underscore is at 10, so the first 9 characters, "resEvento", are kept; the prefix makes it
// "schresEvento", found at position 9, the ordinal of schresEvento. A text without an underscore
// is taken whole, including any file extension.
int StrToSchemaNFe(std::string_view s) {
  const int p = rtl::Pos("_", s);
  std::string nome = p > 0 ? rtl::Copy(s, 1, p - 1) : std::string(s);
  // Accepts the name with or without its prefix: "schresNFe" and "resNFe" both give 8.
  if (rtl::Copy(nome, 1, 3) != "sch") nome = "sch" + nome;
  for (size_t i = 0; i < kSchemaNomes.size(); ++i)
    if (rtl::SameText(nome, kSchemaNomes[i])) return static_cast<int>(i);
  // The failure result can't be 0, because that is the ordinal of schErro, which the text "Erro"
  // legitimately finds.
  return -1;
}

double VersaoDFToDbl(TfisVersaoDF t) {
  switch (t) {
    case ve200:
      return 2.0;
    case ve300:
      return 3.0;
    case ve310:
      return 3.1;
    case ve400:
      return 4.0;
  }
  // Reached only by a value outside the enum; 0 is no layout version.
  return 0.0;
}

TfisVersaoDF DblToVersaoDF(bool& ok, double d) {
  ok = true;
  // Each version covers the numbers from its own up to the next one, so the tests must stay in
  // rising order: 2.5 gives ve200, 3.05 gives ve300, 3.1 gives ve310 and 5 gives ve400. Anything
  // below 3, zero and negatives included, is ve200. The limits are the same literals VersaoDFToDbl
  // returns, so a value converted there comes back unchanged.
  if (d < 3.0) return ve200;
  if (d < 3.1) return ve300;
  if (d < 4.0) return ve310;
  return ve400;
}

double VersaoQrCodeToDbl(TfisVersaoQrCode t) {
  switch (t) {
    case veqr100:
      return 1.0;
    case veqr200:
      return 2.0;
    // Covers veqr000 as well as values outside the enum, so 0 doesn't tell the two apart.
    default:
      return 0.0;
  }
}

// Only moNFCe is tested; any other value gets the NF-e prefix.
std::string ModeloDFToPrefixo(TfisModeloDF t) { return t == moNFCe ? "NFCe" : "NFe"; }

std::string RestricaoVeiculoToDescricao(int tpRest) {
  switch (tpRest) {
    case 0:
      return "0-NÃO HÁ";
    case 1:
      return "1-ALIENAÇÃO FIDUCIÁRIA";
    case 2:
      return "2-RESERVA DE DOMICÍLIO";
    case 3:
      return "3-RESERVA DE DOMÍNIO";
    case 4:
      return "4-PENHOR DE VEÍCULOS";
    case 9:
      return "9-OUTRAS";
    default:
      // A number without a case stays visible in front of the wording, so 5 gives "5NÃO DEFINIDO".
      return rtl::IntToStr(tpRest) + "NÃO DEFINIDO";
  }
}

std::string CorDENATRANToDescricao(std::string_view cCorDENATRAN) {
  // The default 0 lies just below the first entry, so text that isn't a number takes the same path
  // as an unknown number. "04" becomes 4 and finds "04-BRANCA"; the fallback repeats the text as
  // it was received, leading zeros included.
  if (const auto* d = Indexado(kCores, 1, rtl::StrToIntDef(cCorDENATRAN, 0)))
    return std::string(*d);
  return std::string(cCorDENATRAN) + "NÃO DEFINIDA";
}

std::string CondicaoVeiculoToDescricao(TfisCondicaoVeiculo t) {
  switch (t) {
    case cvAcabado:
      return "1-ACABADO";
    case cvInacabado:
      return "2-INACABADO";
    case cvSemiAcabado:
      return "3-SEMI-ACABADO";
  }
  return {};
}

// Compares the exact letter, so a lower-case "r" is undefined too. The fallback leaves the input
// out, unlike those for colour or fuel.
std::string VINToDescricao(std::string_view VIN) {
  if (VIN == "R") return "R-REMARCADO";
  if (VIN == "N") return "N-NORMAL";
  return "NÃO DEFINIDA";
}

std::string EspecieVeiculoToDescricao(int espVeic) {
  if (const auto* d = Indexado(kEspecies, 1, espVeic)) return std::string(*d);
  return rtl::IntToStr(espVeic) + "NÃO DEFINIDA";
}

std::string TipoVeiculoToDescricao(int tpVeic) {
  // The type arrives as a number and needs no parsing: 17 reads position 16, "17-CAMINHÃO TRATOR",
  // while 0 and 27 give the fallback.
  if (const auto* d = Indexado(kTiposVeiculo, 1, tpVeic)) return std::string(*d);
  return rtl::IntToStr(tpVeic) + "NÃO DEFINIDO";
}

std::string TipoCombustivelToDescricao(std::string_view tpComb) {
  // Parsed like the colour, with 0 as the value no fuel has: "16" finds "16-ÁLCOOL/GASOLINA".
  if (const auto* d = Indexado(kCombustiveis, 1, rtl::StrToIntDef(tpComb, 0)))
    return std::string(*d);
  return std::string(tpComb) + "NÃO DEFINIDO";
}

// The digit in the wording is the XML code and not the ordinal: toOutros is the fourth value but
// prints as 0.
std::string TipoOperacaoToDescricao(TfisTipoOperacao t) {
  switch (t) {
    case toVendaConcessionaria:
      return "1-VENDA CONCESSIONÁRIA";
    case toFaturamentoDireto:
      return "2-FAT. DIRETO CONS. FINAL";
    case toVendaDireta:
      return "3-VENDA DIRETA";
    case toOutros:
      return "0-OUTROS";
  }
  return {};
}

std::string TipoArmaToDescricao(TfisTipoArma t) {
  switch (t) {
    case taUsoPermitido:
      return "0-USO PERMITIDO";
    case taUsoRestrito:
      return "1-USO RESTRITO";
  }
  return {};
}

std::string ModalidadeFreteToDescricao(TfisModalidadeFrete t, TfisVersaoDF versao) {
  // Only the first two wordings depend on the version; every version other than ve400 shares the
  // other form.
  const bool v4 = versao == ve400;
  switch (t) {
    case mfContaEmitente:
      return v4 ? "0 - REMETENTE" : "0 - EMITENTE";
    case mfContaDestinatario:
      return v4 ? "1 - DESTINATARIO" : "1 - DEST/REM";
    case mfContaTerceiros:
      return "2 - TERCEIROS";
    case mfProprioRemetente:
      return "3 - PROP/REMT";
    case mfProprioDestinatario:
      return "4 - PROP/DEST";
    case mfSemFrete:
      return "9 - SEM FRETE";
  }
  return {};
}

}  // namespace nfe
