/*
 * Exercises the TGerador writer: fields, groups, path, alerts and the TXT form. A single table of
 * field cases feeds two tests, one comparing the XML and alerts and one comparing validation-only
 * mode with normal mode. Independent references judge the output: libxml2 for well-formedness and
 * schema types, the rtl conversions for number texts, and a plain reimplementation of the
 * slot-filling rule for TXT. The writer gathers output, alerts, path and level as calls are made,
 * so most tests start with a new one and the order of calls inside a test matters.
 */
#include "foundation/gerador.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace {

using foundation::TFormatoCampo;
using foundation::TGerador;
using foundation::TValorCampo;
using namespace foundation;  // NOLINT: the field kinds

std::vector<std::string> Alertas(const TGerador& g) { return g.ListaDeAlertas.Items(); }

// ---- libxml2 oracles -------------------------------------------------------

void SemMensagens(void*, const char*, ...) {}

bool BemFormado(const std::string& xml) {
  // libxml2 prints its messages to stderr by default; the empty handler keeps the test log
  // readable.
  xmlSetGenericErrorFunc(nullptr, SemMensagens);
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "amostra.xml", "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return false;
  xmlFreeDoc(doc);
  return true;
}

// Owns a compiled libxml2 schema and validates fragments against it. A schema that fails to parse
// leaves the pointer null, which Carregado reports, so a caller can stop before drawing
// conclusions from Valido.
class EsquemaTiposBasicos {
public:
  EsquemaTiposBasicos() {
    std::string xsd = rtl::ReadFileBytes(std::string(VST_TEST_DATA_DIR) + "/gerador/tipos_basicos.xsd");
    // The schema text has a placeholder for the directory of the schemas, which has to be replaced
    // before libxml2 parses it from memory.
    xsd = rtl::StringReplace(xsd, "@SCHEMAS_DIR@", VST_SCHEMAS_DIR);
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewMemParserCtxt(xsd.data(), static_cast<int>(xsd.size()));
    schema_ = xmlSchemaParse(pc);
    // The parser context is needed only while parsing; the compiled schema outlives it and is
    // freed by the destructor.
    xmlSchemaFreeParserCtxt(pc);
  }
  ~EsquemaTiposBasicos() {
    if (schema_ != nullptr) xmlSchemaFree(schema_);
  }
  bool Carregado() const { return schema_ != nullptr; }
  // Validates <amostras> holding the given elements.
  bool Valido(const std::string& elementos) const {
    // The default namespace on the wrapper is inherited by the fragment's elements, which the
    // writer emits without one.
    const std::string xml =
        "<amostras xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + elementos + "</amostras>";
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "amostra.xml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // A fragment that is not even well-formed counts as invalid.
    if (doc == nullptr) return false;
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema_);
    // Null handlers leave the return code as the sole result taken from the validation.
    xmlSchemaSetValidErrors(vc, nullptr, nullptr, nullptr);
    const int r = xmlSchemaValidateDoc(vc, doc);
    xmlSchemaFreeValidCtxt(vc);
    xmlFreeDoc(doc);
    // libxml2 returns 0 for a valid document, a positive code for an invalid one and -1 for an
    // internal error, so both failures give false.
    return r == 0;
  }

private:
  xmlSchemaPtr schema_ = nullptr;
};

// The static is built on the first call and then shared, so the schema is read and compiled once
// for the tests that use it.
const EsquemaTiposBasicos& Esquema() {
  static EsquemaTiposBasicos e;
  return e;
}

// ---- the field table -------------------------------------------------------

struct Opcoes {
  // When set, a decimal with no fraction is written without its places: 7.0 gives 7, while 7.5
  // still gives 7.50.
  bool suprimir = false;
  char decimal = '.';
  // Chooses how an empty required field looks: <campo/> when true, <campo></campo> when false.
  bool resumida = true;
  bool acentos = true;
  bool espacos = true;
};

// One row of the field table: the arguments for GerarCampo, the writer options, and the XML and
// alerts expected. Fields with defaults come last so that most rows can leave them out.
struct CasoCampo {
  const char* nome;
  TFormatoCampo tipo;
  // min and max are sizes of the written text. obrig 0 omits an empty value, 1 writes an empty
  // element or a zero, and 2 also omits an empty text, without an alert.
  int min, max, obrig;
  TValorCampo valor;
  std::string xml;                  // what the field writes
  std::vector<std::string> alertas;  // messages, in order ("" = none)
  Opcoes opcoes = {};
  // False skips text preparation: "  a  b  " keeps its blanks, where a prepared field gives "a b".
  bool preparar = true;
};

// Builds the full alert expected for a message: the open group's path, then the ID, tag and
// description with outer blanks removed.
std::string Alerta(const std::string& msg) { return "TAG:<grupo> ID:X01/campo(Campo) - " + msg + "."; }

// Month, day, hour, minute and second are all single digits, so a format that forgets to pad with
// zeros shows up.
const rtl::TDateTime kDataHora = rtl::EncodeDateTime(2024, 3, 5, 8, 9, 7);

// Returns the table by value, so each test that loops over it gets its own copy.
std::vector<CasoCampo> Casos() {
  // Raised for an empty required text with a minimum above 0 and for a zero date; with minimum 0
  // the empty element is written without an alert.
  const std::string nenhum = "Nenhum valor informado";
  // Too short is reported but still written: "AB" with minimum 3 goes out as it is. A single
  // character is exempt, as "A" with minimum 2 raises nothing.
  const std::string menor = "Tamanho menor que o mínimo permitido";
  // Too long is reported and never cut in these rows, and the message quotes the value as given,
  // such as [ ABCD ] with its blanks or [123.5] for 123.50. The separator is left out of the count
  // for 12.50, which passes maximum 4, but counted when decimals may be suppressed, where 7.50
  // fails maximum 3.
  const std::string maior = "Tamanho maior que o máximo permitido";
  // Bad text for a number becomes zero, so "12x" writes 0 when required and nothing when optional,
  // with the alert in both cases. The digits kind writes the bad text itself, leaves the value out
  // of the message, and alerts even for an empty optional field.
  const std::string invalido = "Conteúdo inválido";
  // Zero filling counts digits and not the separator: 1.5 with minimum 5 gives 001.50. Money is
  // held in ten-thousandths, so raw 26750 is 2.675 and rounds to 2.68. A date and time whose day
  // is zero counts as empty, and so does midnight for the time kind.
  return {
      // text
      {"texto brancos opcional", fcTexto, 0, 10, 0, "   ", "", {}},
      {"texto vazio obrigatorio", fcTexto, 1, 10, 1, "", "<campo/>", {nenhum}},
      {"texto vazio obrigatorio longo", fcTexto, 1, 10, 1, "", "<campo></campo>", {nenhum},
       Opcoes{.resumida = false}},
      {"texto vazio obrigatorio min 0", fcTexto, 0, 10, 1, "", "<campo/>", {}},
      {"texto vazio ocorrencia 2", fcTexto, 1, 10, 2, "", "", {}},
      {"texto um caractere", fcTexto, 2, 10, 1, "A", "<campo>A</campo>", {}},
      {"texto menor", fcTexto, 3, 10, 1, "AB", "<campo>AB</campo>", {menor + " [AB]"}},
      {"texto maior", fcTexto, 1, 3, 1, "ABCD", "<campo>ABCD</campo>", {maior + " [ABCD]"}},
      {"texto maior valor original", fcTexto, 1, 3, 0, " ABCD ", "<campo>ABCD</campo>",
       {maior + " [ ABCD ]"}},
      {"texto tamanho em caracteres", fcTexto, 1, 4, 1, "Ação", "<campo>Acao</campo>", {}},
      {"texto aparado", fcTexto, 1, 10, 1, "  abc  ", "<campo>abc</campo>", {}},
      {"texto de inteiro", fcTexto, 1, 10, 1, 42, "<campo>42</campo>", {}},
      // integers
      {"inteiro preenchido", fcInteiro, 3, 3, 1, 5, "<campo>005</campo>", {}},
      {"inteiro zero opcional", fcInteiro, 1, 3, 0, 0, "", {}},
      {"inteiro zero obrigatorio", fcInteiro, 1, 3, 1, 0, "<campo>0</campo>", {}},
      {"inteiro maior", fcInteiro, 1, 2, 1, 123, "<campo>123</campo>", {maior + " [123]"}},
      {"inteiro de texto", fcInteiro, 1, 3, 1, " 42 ", "<campo>42</campo>", {}},
      {"inteiro texto vazio", fcInteiro, 1, 3, 0, "", "", {}},
      {"inteiro texto invalido", fcInteiro, 1, 3, 1, "12x", "<campo>0</campo>", {invalido + " [12x]"}},
      {"inteiro texto invalido opcional", fcInteiro, 1, 3, 0, "abc", "", {invalido + " [abc]"}},
      // decimals
      {"decimal2 arredonda", fcDecimal2, 1, 15, 1, 12.345, "<campo>12.35</campo>", {}},
      {"decimal2 zero opcional", fcDecimal2, 1, 15, 0, 0.0, "", {}},
      {"decimal2 zero obrigatorio", fcDecimal2, 1, 15, 1, 0.0, "<campo>0.00</campo>", {}},
      {"decimal2 separador conta", fcDecimal2, 1, 4, 1, 12.5, "<campo>12.50</campo>", {}},
      {"decimal2 maior", fcDecimal2, 1, 4, 1, 123.5, "<campo>123.50</campo>", {maior + " [123.5]"}},
      {"decimal2 negativo", fcDecimal2, 1, 15, 1, -1.5, "<campo>-1.50</campo>", {}},
      {"decimal2 preenche minimo", fcDecimal2, 5, 15, 1, 1.5, "<campo>001.50</campo>", {}},
      {"decimal2 virgula", fcDecimal2, 1, 15, 1, 12.345, "<campo>12,35</campo>", {},
       Opcoes{.decimal = ','}},
      {"decimal2 texto com virgula", fcDecimal2, 1, 15, 1, "7,25", "<campo>7.25</campo>", {}},
      {"decimal2 moeda", fcDecimal2, 1, 15, 1, rtl::Currency::FromRaw(26750),
       "<campo>2.68</campo>", {}},
      {"decimal2 moeda zero", fcDecimal2, 1, 15, 0, rtl::Currency(), "", {}},
      // A separator that also stands for the sign is found before the places.
      {"decimal2 moeda separador menos", fcDecimal2, 1, 15, 1, rtl::Currency::FromRaw(-12500),
       "<campo>-1-25</campo>", {"Numero máximo de casas decimais permitidas 2"},
       Opcoes{.decimal = '-'}},
      {"decimal2 suprimir inteiro", fcDecimal2, 1, 4, 1, 7.0, "<campo>7</campo>", {},
       Opcoes{.suprimir = true}},
      {"decimal2 suprimir fracao", fcDecimal2, 1, 4, 1, 7.5, "<campo>7.50</campo>", {},
       Opcoes{.suprimir = true}},
      {"decimal2 suprimir sem folga", fcDecimal2, 1, 3, 1, 7.5, "<campo>7.50</campo>",
       {maior + " [7.5]"}, Opcoes{.suprimir = true}},
      {"decimal2 suprimir moeda", fcDecimal2, 1, 4, 1, rtl::Currency(12), "<campo>12</campo>", {},
       Opcoes{.suprimir = true}},
      {"decimal3 invalido obrigatorio", fcDecimal3, 1, 15, 1, "abc", "<campo>0.00</campo>",
       {invalido + " [abc]"}},
      {"decimal3 invalido opcional", fcDecimal3, 1, 15, 0, "abc", "", {invalido + " [abc]"}},
      {"decimal3", fcDecimal3, 1, 15, 1, 1.2345, "<campo>1.235</campo>", {}},
      {"decimal4", fcDecimal4, 1, 15, 1, 1234.5678, "<campo>1234.5678</campo>", {}},
      {"decimal6", fcDecimal6, 1, 15, 1, 1.5, "<campo>1.500000</campo>", {}},
      {"decimal10", fcDecimal10, 1, 15, 1, 0.1, "<campo>0.1000000000</campo>", {}},
      {"decimal6 moeda", fcDecimal6, 1, 15, 1, rtl::Currency::FromRaw(12345),
       "<campo>1.234500</campo>", {}},
      // dates and times
      {"data", fcData, 10, 10, 1, kDataHora, "<campo>2024-03-05</campo>", {}},
      {"data zero obrigatoria", fcData, 10, 10, 1, 0.0, "<campo/>", {nenhum}},
      {"data zero opcional", fcData, 10, 10, 0, 0.0, "", {}},
      {"data hora", fcDataHora, 19, 19, 1, kDataHora, "<campo>2024-03-05T08:09:07</campo>", {}},
      {"data hora dia zero", fcDataHora, 19, 19, 0, 10.0 / 24, "", {}},
      {"hora", fcHora, 8, 8, 1, kDataHora, "<campo>08:09:07</campo>", {}},
      {"hora meia-noite", fcHora, 8, 8, 0, rtl::EncodeDate(2024, 3, 5), "", {}},
      {"data compacta", fcDataCompacta, 8, 8, 1, kDataHora, "<campo>20240305</campo>", {}},
      {"hora compacta", fcHoraCompacta, 6, 6, 1, kDataHora, "<campo>080907</campo>", {}},
      {"data BR", fcDataBR, 10, 10, 1, kDataHora, "<campo>05/03/2024</campo>", {}},
      {"data hora compacta", fcDataHoraCompacta, 0, 14, 0, kDataHora, "<campo></campo>", {}},
      // booleans
      {"logico verdadeiro", fcLogico, 4, 5, 0, true, "<campo>true</campo>", {}},
      {"logico falso", fcLogico, 4, 5, 0, false, "<campo>false</campo>", {}},
      // digits
      {"digitos", fcDigitos, 1, 10, 1, " 0123 ", "<campo>0123</campo>", {}},
      {"digitos invalido", fcDigitos, 1, 10, 1, "12a", "<campo>12a</campo>", {invalido}},
      {"digitos vazio opcional", fcDigitos, 1, 10, 0, "", "", {invalido}},
      {"digitos invalido e maior", fcDigitos, 1, 3, 1, "12a45", "<campo>12a45</campo>",
       {invalido, maior + " [12a45]"}},
      // raw text and zero-filled numbers
      {"texto bruto preparado", fcTextoBruto, 1, 20, 1, "  a  b  ", "<campo>a b</campo>", {}},
      {"texto bruto sem preparo", fcTextoBruto, 1, 20, 1, "  a  b  ", "<campo>  a  b  </campo>", {},
       {}, false},
      {"texto bruto maior que o maximo", fcTextoBruto, 1, 3, 1, " ab ", "<campo>ab</campo>",
       {maior + " [ ab ]"}},
      {"numero com zeros", fcNumeroZeros, 5, 5, 1, " 12 ", "<campo>00012</campo>", {}},
      {"numero com zeros vazio", fcNumeroZeros, 5, 5, 0, "  ", "", {}},
  };
}

TEST(GeradorCampo, KindsOccurrenceSizesAndAlertsOverTable) {
  for (const CasoCampo& c : Casos()) {
    SCOPED_TRACE(c.nome);
    TGerador g;
    g.Opcoes.SuprimirDecimais = c.opcoes.suprimir;
    g.Opcoes.DecimalChar = c.opcoes.decimal;
    g.Opcoes.TagVaziaNoFormatoResumido = c.opcoes.resumida;
    g.GerarGrupo("grupo");
    // Marks the end of the opening tag, so the comparison below sees just what the field wrote.
    const size_t inicio = g.ArquivoFormatoXML.size();
    // The ID, tag and description carry outer blanks on purpose; the expected XML and alerts have
    // none, so GerarCampo has to trim all three.
    g.GerarCampo(c.tipo, " X01 ", " campo ", static_cast<int16_t>(c.min),
                 static_cast<int16_t>(c.max), static_cast<int16_t>(c.obrig), c.valor, " Campo ",
                 c.preparar);
    EXPECT_EQ(g.ArquivoFormatoXML.substr(inicio), c.xml);
    std::vector<std::string> esperados;
    for (const auto& m : c.alertas) esperados.push_back(Alerta(m));
    EXPECT_EQ(Alertas(g), esperados);
    // Closing the group completes the document, which lets the parser check it and shows that path
    // and level return to where they began.
    g.GerarGrupo("/grupo");
    EXPECT_TRUE(BemFormado(g.ArquivoFormatoXML)) << g.ArquivoFormatoXML;
    EXPECT_EQ(g.CaminhoTag, "");
    EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);
  }
}

// Compares the writer with Currency::ToString over five kinds and two separators. A maximum of 40
// leaves room for the longest text, 26 characters for a raw value near INT64_MAX at ten places, so
// no size alert may appear.
TEST(GeradorCampo, MoneyIsWrittenAsItsFixedPointText) {
  // Raw 49, 50 and 51 sit just below, on and just above the half at two places (0.0050). 99995 is
  // 9.9995, a tie at three places that carries into the integer part. INT64_MIN has no positive
  // counterpart in 64 bits, so negating it to write the sign would overflow.
  const int64_t raws[] = {0,      1,      49,     50,     51,     -1,      -49,
                          -50,    -51,    12345,  -12345, 99995,  -99995,  26750,
                          -10000, 999999, INT64_MAX, INT64_MIN, INT64_MAX - 49};
  const TFormatoCampo tipos[] = {fcDecimal2, fcDecimal3, fcDecimal4, fcDecimal6, fcDecimal10};
  // Runs parallel to tipos: the same index gives a kind and its number of places, so both lists
  // must change together.
  const int casas[] = {2, 3, 4, 6, 10};
  for (const char separador : {'.', ','}) {
    for (size_t t = 0; t < std::size(tipos); ++t) {
      for (const int64_t raw : raws) {
        SCOPED_TRACE(std::to_string(raw) + " places " + std::to_string(casas[t]) + separador);
        const rtl::Currency c = rtl::Currency::FromRaw(raw);
        TGerador g;
        g.Opcoes.DecimalChar = separador;
        g.GerarGrupo("grupo");
        g.GerarCampo(tipos[t], "X01", "campo", 1, 40, 1, c, "Campo");
        EXPECT_EQ(g.ArquivoFormatoXML, "<grupo><campo>" + c.ToString(casas[t], separador) + "</campo>");
        EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
      }
    }
  }
  for (const int64_t n : {INT64_MIN, INT64_MAX, int64_t{-5}}) {
    TGerador g;
    g.GerarCampo(fcInteiro, "X01", "campo", 3, 25, 1, n);
    // Zeros fill in front of the whole text, sign included, so -5 with minimum 3 gives 0-5. The
    // extremes are longer than the minimum and go out unfilled.
    EXPECT_EQ(g.ArquivoFormatoXML, "<campo>" + (n == -5 ? "0-5" : rtl::IntToStr(n)) + "</campo>");
  }
}

// Takes rtl::FloatToFixed as the reference for doubles. The 27 fixed values and 1368 generated
// ones run through five kinds, with a comma so that the separator differs from the default.
TEST(GeradorCampo, FloatingPointIsWrittenAsFloatToFixedWritesIt) {
  // Picked for the hard spots: decimal ties that binary cannot hold exactly (1.005, 2.675),
  // negative zero, the smallest subnormals, values around 1e20, and 4503599627370495.5, just below
  // 2^52, where a double can still hold a half.
  std::vector<double> valores = {0.0,     -0.0,      0.005,    1.005,    2.675,   0.125,
                                 9.995,   99.995,    -99.995,  0.5,      -0.5,    0.04999,
                                 1e-300,  5e-324,    -5e-324,  1e20,     -1e20,   9.99999999999999e19,
                                 1e21,    123456789012345678.0, 999999.9999995, 0.00000000005,
                                 0.00000000004999, 1.0 / 3, -2.0 / 3, 1e15 + 0.5, 4503599627370495.5};
  // A fixed seed repeats the same engine sequence on each run, so a failing value comes up again.
  std::mt19937_64 aleatorio(20);
  // Each exponent from -14 to 23 gives twelve rounds of a value, its negative and a tie. For m =
  // 1.2345 the tie is (1234 + 0.5) / 1000 = 1.2345, halfway at three places. The remainder e % 6
  // keeps the sign of e, so ties are scaled from 1e-5 to 1e5.
  for (int e = -14; e <= 23; ++e) {
    for (int k = 0; k < 12; ++k) {
      const double m = std::uniform_real_distribution<double>(1.0, 10.0)(aleatorio);
      valores.push_back(m * std::pow(10.0, e));
      valores.push_back(-m * std::pow(10.0, e));
      // Ties at the places written, as far as binary can hold them.
      valores.push_back((std::floor(m * 1000) + 0.5) / 1000 * std::pow(10.0, e % 6));
    }
  }
  const TFormatoCampo tipos[] = {fcDecimal2, fcDecimal3, fcDecimal4, fcDecimal6, fcDecimal10};
  const int casas[] = {2, 3, 4, 6, 10};
  for (size_t t = 0; t < std::size(tipos); ++t) {
    for (const double v : valores) {
      SCOPED_TRACE(rtl::FloatToStr(v) + " places " + std::to_string(casas[t]));
      TGerador g;
      g.Opcoes.DecimalChar = ',';
      // The field is required, so zeros are written too, and 80 is wide enough for 24 integer
      // digits with ten places.
      g.GerarCampo(tipos[t], "X01", "campo", 1, 80, 1, v);
      EXPECT_EQ(g.ArquivoFormatoXML, "<campo>" + rtl::FloatToFixed(v, casas[t], ',') + "</campo>");
    }
  }
}

// Runs the table through two writers that differ in SomenteValidar. Validation must give the same
// alerts in the same order, and these quote the open group, which is why groups are still tracked
// and written while fields are not.
TEST(GeradorCampo, SomenteValidarRaisesTheSameAlertsAndWritesOnlyGroups) {
  for (const CasoCampo& c : Casos()) {
    SCOPED_TRACE(c.nome);
    TGerador normal, validar;
    validar.Opcoes.SomenteValidar = true;
    for (TGerador* g : {&normal, &validar}) {
      g->Opcoes.SuprimirDecimais = c.opcoes.suprimir;
      g->Opcoes.DecimalChar = c.opcoes.decimal;
      g->GerarGrupo("grupo");
      g->GerarCampo(c.tipo, "X01", "campo", static_cast<int16_t>(c.min), static_cast<int16_t>(c.max),
                    static_cast<int16_t>(c.obrig), c.valor, "Campo", c.preparar);
      g->GerarGrupo("/grupo");
    }
    EXPECT_EQ(Alertas(validar), Alertas(normal));
    EXPECT_EQ(validar.ArquivoFormatoXML, "<grupo></grupo>");
  }
}

// Unlike numbers, where bad text becomes an alert and a zero, dates and booleans let the
// conversion error out to the caller.
TEST(GeradorCampo, ConversionErrorsOfDatesAndBooleansReachTheCaller) {
  TGerador g;
  EXPECT_THROW(g.GerarCampo(fcData, "X", "d", 10, 10, 1, "31/02/2024"), rtl::EConvertError);
  EXPECT_THROW(g.GerarCampo(fcDataHora, "X", "d", 19, 19, 1, "amanhã"), rtl::EConvertError);
  EXPECT_THROW(g.GerarCampo(fcLogico, "X", "b", 4, 5, 1, "talvez"), rtl::EConvertError);
  // A date given as text in the runtime's short form converts.
  g.GerarCampo(fcData, "X", "d", 10, 10, 1, "05/03/2024");
  // Nothing else is in the output, so the three calls that threw left no partial element behind.
  EXPECT_EQ(g.ArquivoFormatoXML, "<d>2024-03-05</d>");
}

TEST(GeradorCampo, AttributeIsWrittenInsideTheStartTag) {
  TGerador g;
  // Outer blanks of the attribute text are trimmed, leaving a single blank after the tag name.
  g.GerarCampo(fcTexto, "X", "campo", 0, 10, 1, "v", "", true, "  moeda=\"BRL\" ");
  // An empty required field keeps its attribute in the self-closing form.
  g.GerarCampo(fcTexto, "X", "campo", 0, 10, 1, "", "", true, "moeda=\"BRL\"");
  EXPECT_EQ(g.ArquivoFormatoXML, "<campo moeda=\"BRL\">v</campo><campo moeda=\"BRL\"/>");
}

// Tags and texts are joined on the stack up to a size; longer ones are
// written piece by piece, the same text either way.
TEST(GeradorCampo, TextsAndTagsOfAnySizeAreWrittenWhole) {
  const std::string longo(300, 'x');
  // The character to escape comes after 4000 others, so escaping has to work at the end of a long
  // text as well.
  const std::string muitoLongo = std::string(4000, 'y') + " & z";
  TGerador g;
  g.GerarCampo(fcTexto, "X", "t", 0, 5000, 1, longo);
  g.GerarCampo(fcTexto, "X", "t", 0, 5000, 1, muitoLongo);
  g.GerarCampo(fcTexto, "X", "t", 0, 5000, 1, longo, "", true, "a=\"1\"");
  g.GerarCampo(fcTexto, "X", "t", 0, 10, 1, " a & b ", "", true, "a=\"1\"");
  g.GerarCampo(fcTextoBruto, "X", "t", 0, 5000, 1, longo);
  // A group given with attributes is closed by its bare name; the path must match the two even
  // when the name has 300 characters.
  g.GerarGrupo(longo + " b=\"2\"");
  EXPECT_EQ(g.CaminhoTag, "<" + longo + " b=\"2\">");
  g.GerarGrupo("/" + longo);
  EXPECT_EQ(g.CaminhoTag, "");
  // Long and short names mixed: closing an outer group drops those inside.
  TGerador c;
  const std::string outro(40, 'z');
  c.GerarGrupo(longo);
  c.GerarGrupo("a");
  c.GerarGrupo(outro);
  // Closes the outermost group while "a" and the 40-character group are still open, and the path
  // loses all three at once.
  c.GerarGrupo("/" + longo);
  EXPECT_EQ(c.CaminhoTag, "");
  c.GerarGrupo(outro);
  // The attribute is part of the path entry but not of the name that closes it, so "/b" must
  // remove the entry and leave the outer one.
  c.GerarGrupo("b x=\"1\"");
  c.GerarGrupo("/b");
  EXPECT_EQ(c.CaminhoTag, "<" + outro + ">");
  c.GerarGrupo("/" + outro);
  EXPECT_EQ(c.CaminhoTag, "");
  EXPECT_EQ(g.ArquivoFormatoXML, "<t>" + longo + "</t><t>" + std::string(4000, 'y') +
                                     " &amp; z</t><t a=\"1\">" + longo +
                                     "</t><t a=\"1\">a &amp; b</t><t>" + longo + "</t><" + longo +
                                     " b=\"2\"></" + longo + ">");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
  // Numbers filled with zeros beyond what the number's own buffer holds.
  TGerador n;
  // The sign takes one of the 120 positions, giving 118 zeros and "-5". The decimal below counts
  // 120 digits besides the separator: 117 zeros and the three of 1.50.
  n.GerarCampo(fcInteiro, "X", "i", 120, 200, 1, -5);
  n.GerarCampo(fcDecimal2, "X", "d", 120, 200, 1, rtl::Currency(1.5));
  EXPECT_EQ(n.ArquivoFormatoXML, "<i>" + std::string(118, '0') + "-5</i><d>" +
                                     std::string(117, '0') + "1.50</d>");
}

// Writes samples of several kinds and lets the schema judge the text, so the formats are checked
// against the types and not against strings in this test.
TEST(GeradorCampo, DecimalAndTextKindsSatisfyTheNationalBasicTypes) {
  const auto& esquema = Esquema();
  // Stops here if the schema did not load, since the checks below would say nothing about the
  // writer.
  ASSERT_TRUE(esquema.Carregado());
  struct Amostra {
    TFormatoCampo tipo;
    const char* tag;
    TValorCampo valor;
    bool suprimir;
  };
  // Covers rounding, zero, suppressed decimals, invalid text turned into zero, and texts with
  // markup, line breaks, control characters, repeated blanks and symbols outside ASCII.
  const Amostra amostras[] = {
      {fcDecimal2, "dec2", 12.345, false},
      {fcDecimal2, "dec2", 0.0, false},
      {fcDecimal2, "dec2", 1234567890123.45, false},
      {fcDecimal2, "dec2", rtl::Currency::FromRaw(999999), false},
      {fcDecimal2, "dec2", 7.0, true},
      {fcDecimal2, "dec2", "abc", false},
      {fcDecimal3, "dec3", 0.0005, false},
      {fcDecimal3, "dec3", 12.5, false},
      {fcDecimal4, "dec4", 0.0, false},
      {fcDecimal4, "dec4", 99.99995, false},
      {fcDecimal6, "dec6", 3.1415926, false},
      {fcDecimal10, "dec10", 1.0 / 3, false},
      {fcTexto, "texto", "Pão de queijo & café \"forte\" <já>", false},
      {fcTexto, "texto", "linha 1\r\nlinha 2\n\nfim", false},
      {fcTexto, "texto", "controle\x01\x02\x08 no\x1Fmeio", false},
      {fcTexto, "texto", "   muitos     brancos   ", false},
      {fcTexto, "texto", "Preço: 10 € ou ¥", false},
      {fcData, "data", kDataHora, false},
      {fcHora, "hora", kDataHora, false},
  };
  for (const auto& a : amostras) {
    SCOPED_TRACE(a.valor.AsString());
    TGerador g;
    g.Opcoes.SuprimirDecimais = a.suprimir;
    // Some texts exceed the maximum of 20; they are reported but written whole, and this test
    // looks at the XML alone.
    g.GerarCampo(a.tipo, "X", a.tag, 1, 20, 1, a.valor);
    EXPECT_TRUE(esquema.Valido(g.ArquivoFormatoXML)) << g.ArquivoFormatoXML;
  }
  // The oracle rejects what it must: a comma separator, an empty text, a
  // padded decimal.
  EXPECT_FALSE(esquema.Valido("<dec2>1,50</dec2>"));
  EXPECT_FALSE(esquema.Valido("<texto></texto>"));
  EXPECT_FALSE(esquema.Valido("<dec2>01.50</dec2>"));
}

// ---- text preparation ------------------------------------------------------

// A character that XML forbids is never dropped without a word: the field is
// written with a blank in its place and alerted, whether prepared or not.
TEST(GeradorTexto, CharactersXMLForbidsAreBlanksAndAlerted) {
  struct Caso {
    // A std::string and not a C string, because one value has a zero byte inside. Its explicit
    // length of 13 covers "Venda", the zero and "FORJADO"; without it the text would end at
    // "Venda".
    std::string valor;
    bool preparar;
    const char* xml;
  };
  // \xE9 alone is not valid UTF-8. At the end of "CAF" its blank is trimmed away, and before "
  // LTDA" it merges with the blank already there. \xEF\xBF\xBE is one character, U+FFFE, and gives
  // one blank. The literal "A\x01" "B" is split because B would otherwise be read as part of the
  // hex escape.
  const Caso casos[] = {
      {"CAF\xE9", true, "<xNome>CAF</xNome>"},
      {"CAF\xE9 LTDA", true, "<xNome>CAF LTDA</xNome>"},
      {std::string("Venda\0FORJADO", 13), true, "<xNome>Venda FORJADO</xNome>"},
      {"A\x01" "B", false, "<xNome>A B</xNome>"},
      {"\xEF\xBF\xBE" "fim", true, "<xNome>fim</xNome>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.xml);
    TGerador g;
    g.GerarCampo(fcTexto, "C03", "xNome", 2, 60, 1, c.valor, "Razão Social", c.preparar);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    // Asserted and not just expected, because the next check reads the first alert. One alert is
    // raised per field even where the XML shows no trace of the blank.
    ASSERT_EQ(g.ListaDeAlertas.Count(), 1);
    EXPECT_EQ(g.ListaDeAlertas[0],
              "TAG: ID:C03/xNome(Razão Social) - Caractere inválido substituído por espaço.");
  }
  // Valid accented UTF-8 is changed but not forbidden, so it raises no alert.
  TGerador limpo;
  limpo.GerarCampo(fcTexto, "C03", "xNome", 2, 60, 1, "Café Ltda", "Razão Social");
  EXPECT_EQ(limpo.ListaDeAlertas.Count(), 0);
}

// Each row goes through the PrepararTextoXML function and then through a field with the same
// options, so the two routes must agree.
TEST(GeradorTexto, EscapesEntitiesLineBreaksBlanksAndAccents) {
  struct Caso {
    const char* entrada;
    bool espacos, acentos;
    const char* saida;
  };
  // Existing entities are escaped again: "&amp;" becomes "&amp;amp;". CRLF counts as one break and
  // gives one separator, but a text of nothing except blanks and breaks ends up empty. Three
  // control characters in a row become one blank when blanks are collapsed and three when they are
  // not. A tab stays when accents are kept and becomes a blank when they are removed.
  const Caso casos[] = {
      {"a & b < c > d \" e ' f", true, true, "a &amp; b &lt; c &gt; d &quot; e &#39; f"},
      {"já &amp; escapado", true, true, "ja &amp;amp; escapado"},
      {"l1\r\nl2\rl3\nl4", true, true, "l1;l2;l3;l4"},
      {"  \r\n  ", true, true, ""},
      {"Ação Çé ñ ü", true, true, "Acao Ce n u"},
      {"Ação Çé ñ ü", true, false, "Ação Çé ñ ü"},
      {"a    b  c", true, true, "a b c"},
      {"a    b  c", false, true, "a    b  c"},
      {"a \r\n b", true, true, "a ; b"},
      {"tab\taqui", true, false, "tab\taqui"},
      {"tab\taqui", true, true, "tab aqui"},
      // Characters that XML 1.0 forbids become blanks whatever RetirarAcentos says.
      {"a\x01" "b\x08" "c\x1F" "d", true, false, "a b c d"},
      {"a\x01" "b\x08" "c\x1F" "d", true, true, "a b c d"},
      {"x\x01\x02\x03y", true, false, "x y"},
      {"x\x01\x02\x03y", false, false, "x   y"},
      {"mal\xC3" "formado", true, false, "mal formado"},
      {"\xEF\xBF\xBE" "fim", true, false, "fim"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(foundation::PrepararTextoXML(c.espacos, c.entrada, c.acentos, true, ";"), c.saida);
    TGerador g;
    g.Opcoes.RetirarEspacos = c.espacos;
    g.Opcoes.RetirarAcentos = c.acentos;
    g.GerarCampo(fcTexto, "X", "t", 0, 100, 1, c.entrada);
    // An empty result is expected as <t/>, because the field is required and the short form is the
    // default.
    EXPECT_EQ(g.ArquivoFormatoXML, std::string(*c.saida ? "<t>" : "<t/>") + c.saida +
                                       (*c.saida ? "</t>" : ""));
    EXPECT_TRUE(BemFormado(g.ArquivoFormatoXML)) << g.ArquivoFormatoXML;
  }
}

TEST(GeradorTexto, OtherSeparatorsAndNoLineBreakReplacement) {
  EXPECT_EQ(TGerador::PrepararTextoXML(true, "a\r\nb", true, true, " | "), "a | b");
  // With replacement off the break survives, even though blanks are being collapsed.
  EXPECT_EQ(TGerador::PrepararTextoXML(true, "a\r\nb", true, false, ";"), "a\r\nb");
  EXPECT_EQ(TGerador::PrepararTextoXML(true, "", true, true, ";"), "");
  // Breaks at the ends are replaced before trimming.
  EXPECT_EQ(TGerador::PrepararTextoXML(true, "\r\nl1\r\n", true, true, ";"), ";l1;");
}

TEST(GeradorTexto, WithoutPreparationTheTextGoesOutUnchangedExceptForbiddenCharacters) {
  TGerador g;
  // Without preparation the ampersand is not escaped, so a caller that turns it off has to supply
  // text that is already valid XML.
  g.GerarCampo(fcTexto, "X", "t", 0, 100, 1, "a & b\nc", "", false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<t>a & b\nc</t>");
  g.ArquivoFormatoXML.clear();
  g.GerarCampo(fcTexto, "X", "t", 0, 100, 1, "a\x02" "b", "", false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<t>a b</t>");
  g.ArquivoFormatoXML.clear();
  // AdicionarTexto writes markup as given, such as a CDATA section, and still replaces the
  // forbidden character inside it.
  g.AdicionarTexto("<![CDATA[x\x07y]]>");
  EXPECT_EQ(g.ArquivoFormatoXML, "<![CDATA[x y]]>");
}

// ---- CNPJ and CPF fields ---------------------------------------------------

TEST(GeradorCNPJCPF, WritesCPFOrCNPJByNumberOfDigits) {
  struct Caso {
    const char* nome;
    const char* valor;
    // zeros asks for padding on the left to the full length, 11 or 14.
    bool obrig, zeros;
    const char* xml;
    std::vector<std::string> alertas;
  };
  const std::string cnpjInv = "TAG:<emit> ID:C02/CNPJ(CNPJ) - Conteúdo inválido.";
  const std::string cpfInv = "TAG:<emit> ID:C02a/CPF(CPF) - Conteúdo inválido.";
  // Comes in addition to the specific message when a number is left short of its full length, and
  // names both IDs and both tags.
  const std::string ambos = "TAG:<emit> ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.";
  // Nine digits pad to an 11-digit CPF and twelve to a 14-digit CNPJ. An empty required value
  // becomes fourteen zeros and an alert when padding is on, but a bare <CNPJ/> without an alert
  // when it is off. Fifteen digits are written whole, with a size alert before the content one.
  const Caso casos[] = {
      {"cpf de 9 digitos completado", "000000191", true, true, "<CPF>00000000191</CPF>", {}},
      {"cpf formatado", " 529.982.247-25 ", true, true, "<CPF>52998224725</CPF>", {}},
      {"cpf invalido", "52998224724", true, true, "<CPF>52998224724</CPF>", {cpfInv}},
      {"cpf curto sem completar", "191", true, false, "<CPF>191</CPF>", {cpfInv, ambos}},
      {"cnpj de 12 digitos completado", "000000000191", true, true,
       "<CNPJ>00000000000191</CNPJ>", {}},
      {"cnpj de 12 digitos sem completar", "000000000191", true, false,
       "<CNPJ>000000000191</CNPJ>", {cnpjInv, ambos}},
      {"cnpj formatado", "11.222.333/0001-81", false, false, "<CNPJ>11222333000181</CNPJ>", {}},
      {"cnpj invalido", "11222333000182", true, true, "<CNPJ>11222333000182</CNPJ>", {cnpjInv}},
      {"vazio obrigatorio completado", "", true, true, "<CNPJ>00000000000000</CNPJ>", {cnpjInv}},
      {"vazio obrigatorio", "", true, false, "<CNPJ/>", {}},
      {"vazio opcional", "", false, true, "", {}},
      {"longo demais nao e cortado", "112223330001811", true, true,
       "<CNPJ>112223330001811</CNPJ>",
       {"TAG:<emit> ID:C02/CNPJ() - Tamanho maior que o máximo permitido [112223330001811].",
        cnpjInv}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TGerador g;
    g.GerarGrupo("emit");
    const size_t inicio = g.ArquivoFormatoXML.size();
    g.GerarCampoCNPJCPF("C02", "C02a", c.valor, c.obrig, c.zeros);
    EXPECT_EQ(g.ArquivoFormatoXML.substr(inicio), c.xml);
    EXPECT_EQ(Alertas(g), c.alertas);
    // An empty element is the caller's to avoid (the schema rejects it);
    // every number written without alerts satisfies the national types.
    if (c.alertas.empty() && *c.xml && !std::string(c.xml).ends_with("/>")) {
      EXPECT_TRUE(Esquema().Valido(g.ArquivoFormatoXML.substr(inicio))) << c.xml;
    }
  }
}

// With country 1058 the number is cleaned and checked; with 5860 the number given is not written,
// and the required element goes out empty without alerts.
TEST(GeradorCNPJCPF, CNPJOnlyForBrazil) {
  TGerador g;
  g.GerarCampoCNPJ("C02", "", 1058, true);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ/>");
  // An empty required number is reported three times, and the order is part of what is checked.
  const std::vector<std::string> tres = {
      "TAG: ID:C02/CNPJ(CNPJ(MF)) - Conteúdo inválido.",
      "TAG: ID:C02/CNPJ(CNPJ(MF)) - Nenhum valor informado.",
      "TAG: ID:C02/CNPJ(CNPJ(MF)) - Conteúdo inválido.",
  };
  EXPECT_EQ(Alertas(g), tres);

  TGerador opcional;
  opcional.GerarCampoCNPJ("C02", "", 1058, false);
  EXPECT_EQ(opcional.ArquivoFormatoXML, "");
  // Nothing is written for the optional field, yet two alerts remain.
  EXPECT_EQ(opcional.ListaDeAlertas.Count(), 2);

  TGerador valido;
  valido.GerarCampoCNPJ("C02", " 11.222.333/0001-81 ", 1058, true);
  EXPECT_EQ(valido.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ>");
  EXPECT_EQ(valido.ListaDeAlertas.Count(), 0);

  TGerador exterior;
  exterior.GerarCampoCNPJ("C02", "11222333000181", 5860, true);
  EXPECT_EQ(exterior.ArquivoFormatoXML, "<CNPJ/>");
  EXPECT_EQ(exterior.ListaDeAlertas.Count(), 0);
}

// ---- groups, path, indentation, alerts --------------------------------------

TEST(GeradorGrupo, PathFollowsOpenGroupsAndDetCutsBack) {
  TGerador g;
  // Groups whose tag begins with an entry between bars stay out of the path, so alerts start at
  // the groups below them.
  g.IgnorarNoCaminho = "|NFe xmlns|infNFe versao|";
  g.GerarGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
  g.GerarGrupo("infNFe versao=\"4.00\" Id=\"NFe1\"");
  EXPECT_EQ(g.CaminhoTag, "");
  g.GerarGrupo("det nItem=\"1\"");
  g.GerarGrupo("prod");
  EXPECT_EQ(g.CaminhoTag, "<det nItem=\"1\"><prod>");
  g.GerarCampo(fcTexto, "I04", "xProd", 1, 120, 1, "", "Descrição do Produto");
  // The alert quotes the path as it stands when the field is written, attributes included, which
  // tells one item from another.
  EXPECT_EQ(g.ListaDeAlertas[0],
            "TAG:<det nItem=\"1\"><prod> ID:I04/xProd(Descrição do Produto) - Nenhum valor informado.");
  g.GerarGrupo("/prod");
  EXPECT_EQ(g.CaminhoTag, "<det nItem=\"1\">");
  g.GerarGrupo("/det");
  EXPECT_EQ(g.CaminhoTag, "");
  // A group opened with attributes leaves the path when it closes, and so do
  // the groups still open inside the one that closes.
  g.GerarGrupo("infAdic");
  g.GerarGrupo("obsCont xCampo=\"a\"");
  EXPECT_EQ(g.CaminhoTag, "<infAdic><obsCont xCampo=\"a\">");
  // The closing tag has the bare name, while the path entry has attributes; the name alone must
  // find it.
  g.GerarGrupo("/obsCont");
  EXPECT_EQ(g.CaminhoTag, "<infAdic>");
  g.GerarGrupo("forDia dia=\"1\"");
  g.GerarGrupo("Reference URI=\"#x\"/");  // self-closing: never in the path
  EXPECT_EQ(g.CaminhoTag, "<infAdic><forDia dia=\"1\">");
  // forDia was never closed; closing the group around it removes both entries.
  g.GerarGrupo("/infAdic");
  EXPECT_EQ(g.CaminhoTag, "");
  // A closing tag of a group that is not open leaves the path as it is.
  g.GerarGrupo("pag");
  // The XML still gets this closing tag; the path is left alone because no open group has that
  // name.
  g.GerarGrupo("/detPag");
  EXPECT_EQ(g.CaminhoTag, "<pag>");
  g.GerarGrupo("/pag");
  g.GerarGrupo("/infNFe");
  g.GerarGrupo("/NFe");
  EXPECT_EQ(g.CaminhoTag, "");
  // A path the owner sets is where the next groups start from.
  g.CaminhoTag = "<x>";
  g.GerarGrupo("y");
  g.GerarGrupo("/y");
  EXPECT_EQ(g.CaminhoTag, "<x>");
}

// The default step is three blanks per level, and each line ends in CRLF. Opening a group raises
// the level for what follows, and closing lowers it before the tag is written.
TEST(GeradorGrupo, IndentationByLevelWithCRLF) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.GerarGrupo("a");
  g.GerarGrupo("b");
  g.GerarCampo(fcTexto, "X", "c", 0, 10, 1, "v");
  g.GerarCampo(fcTexto, "X", "d", 0, 10, 1, "");
  g.GerarGrupo("/b");
  // The self-closing group has no closing call, and /a right after it is back in the first column,
  // so it leaves the level unchanged.
  g.GerarGrupo("e/", "", false);
  g.GerarGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<a>\r\n"
            "   <b>\r\n"
            "      <c>v</c>\r\n"
            "      <d/>\r\n"
            "   </b>\r\n"
            "   <e/>\r\n"
            "</a>\r\n");
  EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);
  EXPECT_TRUE(BemFormado(g.ArquivoFormatoXML));

  TGerador t;
  t.Opcoes.IdentarXML = true;
  t.Opcoes.TamanhoIdentacao = 2;
  // A group on this list is written from the first column and does not raise the level, which
  // stays at the 1 set by "s".
  t.IgnorarNaIdentacao = "|Reference URI|";
  t.GerarGrupo("s");
  t.GerarGrupo("Reference URI=\"#x\"");
  EXPECT_EQ(t.Opcoes.NivelIdentacao, 1);
  EXPECT_EQ(t.ArquivoFormatoXML, "<s>\r\n<Reference URI=\"#x\">\r\n");
}

TEST(GeradorGrupo, LevelMayGoBelowZero) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.GerarGrupo("/x");
  g.GerarGrupo("/y");
  // The level is not clamped at zero; a negative one simply writes no blanks.
  EXPECT_EQ(g.Opcoes.NivelIdentacao, -2);
  g.GerarCampo(fcTexto, "X", "c", 0, 10, 1, "v");
  EXPECT_EQ(g.ArquivoFormatoXML, "</x>\r\n</y>\r\n<c>v</c>\r\n");
}

// Checks the prefix rule directly and then through the path that GerarGrupo builds. An entry must
// match from the start of the tag, so "Reference" does not match "xReference", and an empty entry
// matches nothing.
TEST(GeradorGrupo, IgnoreListMatchesTagBeginnings) {
  struct Caso {
    const char* tag;
    const char* lista;
    bool esperado;
  };
  // The first character of the list is skipped as if it were a bar: "abc|" is read as "bc", which
  // misses "abc", while "xbc|" is also read as "bc" and matches "bcd".
  const Caso casos[] = {
      {"infNFe versao=\"4.00\"", "|infNFe versao|", true},
      {"infNFe", "|infNFe versao|", false},
      {"NFe xmlns=\"x\"", "|?xml version|NFe xmlns|infNFe versao|", true},
      {"/Reference", "|Reference URI|/Reference|", true},
      {"Reference URI=\"#a\"", "|Reference URI|/Reference|", true},
      {"xReference", "|Reference|", false},
      {"abc", "", false},
      {"abc", "||", false},
      {"abc", "abc|", false},  // a list without its first "|" loses a character
      {"bcd", "xbc|", true},
      {"Abc", "|abc|", false},  // case-sensitive
  };
  // The writer's own groups follow the list as it is at each call.
  TGerador g;
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.tag) + " in " + c.lista);
    EXPECT_EQ(TGerador::ContemPrefixoDaLista(c.tag, c.lista), c.esperado);
    // A tag that starts with a slash would close a group and not open one, so the path would say
    // nothing about the list.
    if (c.tag[0] == '/') continue;
    g.IgnorarNoCaminho = c.lista;
    // The same writer serves every row, so the path left by the previous one must go first.
    g.CaminhoTag.clear();
    g.GerarGrupo(c.tag);
    EXPECT_EQ(g.CaminhoTag.empty(), c.esperado);
  }
  g.IgnorarNoCaminho = "|a|b|c|";
  g.CaminhoTag.clear();
  // A tag with a bar inside is left out of the path too, although it begins with none of the three
  // entries.
  g.GerarGrupo("x|b");
  EXPECT_EQ(g.CaminhoTag, "");
}

TEST(GeradorAlerta, TemplateFillingAndOrder) {
  TGerador g;
  g.GerarGrupo("ide");
  g.GerarAlerta(" B02 ", "cUF", "  Código da UF  ", "Primeiro");
  g.GerarAlerta("B03", "cNF", "", "   ");  // a blank message adds nothing
  g.GerarAlerta("B03", "cNF", "", "Segundo");
  // Called directly, GerarAlerta trims the description but keeps the blanks around the ID.
  EXPECT_EQ(Alertas(g), (std::vector<std::string>{"TAG:<ide> ID: B02 /cUF(Código da UF) - Primeiro.",
                                                  "TAG:<ide> ID:B03/cNF() - Segundo."}));

  TGerador fixo;
  // A template without placeholders is used as it stands, once for each alert.
  fixo.Opcoes.FormatoAlerta = "Erro de preenchimento";
  fixo.GerarCampo(fcTexto, "X", "a", 1, 2, 1, "");
  fixo.GerarCampo(fcTexto, "X", "b", 1, 2, 1, "abc");
  EXPECT_EQ(Alertas(fixo), (std::vector<std::string>{"Erro de preenchimento", "Erro de preenchimento"}));

  TGerador proprio;
  // Each occurrence of %TAG% is replaced, not just the first. The value has ten digits against a
  // maximum of nine.
  proprio.Opcoes.FormatoAlerta = "%MSG% em %TAG% (%ID%) %TAG%";
  proprio.GerarCampo(fcInteiro, "B12", "nNF", 1, 9, 1, 1234567890);
  EXPECT_EQ(Alertas(proprio),
            (std::vector<std::string>{"Tamanho maior que o máximo permitido [1234567890] em nNF (B12) nNF"}));
}

// ---- TXT form ---------------------------------------------------------------

TEST(GeradorTXT, LayoutLinesAreSelectedFilledAndFinished) {
  // In a layout line the selector in angle brackets names the group that brings the line in, and
  // each slot is a field name followed by the two-byte mark \xC2\xA8. Opening a group with an ID
  // copies its lines, fields fill them by name, and FinalizarTXT cleans up.
  TGerador g;
  for (const char* l : {"<A01>   A|VERSAO\xC2\xA8|^ID^", "<B01>   B|CUF\xC2\xA8|CNF\xC2\xA8|NATOP\xC2\xA8",
                        "<C02A>  C02A|CNPJ\xC2\xA8", "<C02A>  C02B|CPF\xC2\xA8",
                        "<E01>   E|XNOME\xC2\xA8", "<B>     NOTA FISCAL|1"})
    g.LayoutArquivoTXT.Add(l);
  // The versao attribute fills the VERSAO slot; ^ID^ waits for the text given to FinalizarTXT.
  g.GerarGrupo("infNFe versao=\"4.00\" Id=\"NFe35\"", "A01");
  g.GerarGrupo("ide", "B01");
  g.GerarCampo(fcInteiro, "B02", "cUF", 2, 2, 1, 35);
  g.GerarCampo(fcTexto, "B04", "natOp", 1, 60, 1, "Venda à vista");
  g.GerarGrupo("/ide");
  // The ID is given in lower case and matched in upper case, and it selects two lines here, one
  // for each kind of number.
  g.GerarGrupo("emit", "c02a");
  EXPECT_EQ(g.IDNivel, "C02A");
  g.GerarCampoCNPJCPF("C02", "C02a", "11222333000181", true, true);
  g.GerarGrupo("/emit");
  g.GerarGrupo("dest", "E01");  // selected but never filled
  g.GerarGrupo("/dest");
  g.FinalizarTXT("NFe35");
  // Finishing removes the selectors, blanks the unfilled CNF slot (hence the double bar) and drops
  // lines where no slot was filled, such as CPF and XNOME. The TXT keeps the accent that the XML
  // loses.
  EXPECT_EQ(g.ArquivoFormatoTXT,
            "A|4.00|NFe35\r\n"
            "B|35||Venda à vista\r\n"
            "C02a|11222333000181\r\n");
  // The XML is written as usual beside it.
  EXPECT_NE(g.ArquivoFormatoXML.find("<natOp>Venda a vista</natOp>"), std::string::npos);
}

// The TXT rule applied to the whole text at every call, as a reference for the
// writer, which fills only the lines a field can reach.
class TXTReferencia {
public:
  explicit TXTReferencia(const rtl::TStringList& layout) : layout_(layout) {}
  void Selecionar(const std::string& id) {
    nivel_ = rtl::UpperCase(id);
    // Appends at each call, so a repeated group gets a new set of lines after the earlier ones.
    for (const std::string& l : layout_)
      if (rtl::UpperCase(l).find("<" + nivel_ + ">") != std::string::npos) texto_ += l + "\r";
  }
  void Preencher(const std::string& tag, const std::string& valor) {
    rtl::TStringList linhas;
    // Splitting the text again at each call means that a line break inside an earlier value
    // creates new lines, which later fields may then fill.
    linhas.SetText(texto_);
    const std::string marca = "\xC2\xA8";
    for (std::string& l : linhas.Items()) {
      // A line takes part when it holds the current selector and the slot, wherever they stand,
      // even inside a value written earlier.
      if (l.find("<" + nivel_ + ">") == std::string::npos ||
          rtl::UpperCase(l).find("|" + rtl::UpperCase(tag) + marca) == std::string::npos)
        continue;
      const size_t p = l.find("|" + rtl::UpperCase(tag) + marca);
      // Replaces the slot with its bar and mark, 1 + 4 + 2 = 7 bytes for CEST, by the bar and the
      // value. The mark goes away, so the slot cannot be filled twice; just the first match in a
      // line is replaced.
      if (p != std::string::npos) l.replace(p, tag.size() + 1 + marca.size(), "|" + valor);
    }
    texto_ = linhas.Text();
  }
  // Finishing is done by the writer itself, so the comparison tests the filling and not the
  // cleanup.
  std::string Final(const std::string& id) const {
    TGerador g;
    g.LayoutArquivoTXT = layout_;
    g.ArquivoFormatoTXT = texto_;
    g.FinalizarTXT(id);
    return g.ArquivoFormatoTXT;
  }

private:
  rtl::TStringList layout_;
  std::string texto_;
  std::string nivel_;
};

// Repeated groups, fields never written, and values that hold slots,
// selectors and line breaks: the writer's TXT equals the rule's.
TEST(GeradorTXT, FillsAsTheWholeTextRuleDoes) {
  TGerador g;
  // I01 selects two lines that both have a CPROD slot, so one field fills two lines. CEST is a
  // slot in the second of them and in the I05C line.
  for (const char* l : {"<H01>   H|NITEM\xC2\xA8|INFADPROD\xC2\xA8", "<I01>   I|CPROD\xC2\xA8|XPROD\xC2\xA8|NFCI\xC2\xA8",
                        "<I05C>  I05C|CEST\xC2\xA8", "<I01>   J|CPROD\xC2\xA8|CEST\xC2\xA8"})
    g.LayoutArquivoTXT.Add(l);
  TXTReferencia ref(g.LayoutArquivoTXT);
  // The lambdas send each step to the writer and to the reference, which keeps the two in the same
  // sequence.
  const auto grupo = [&](const char* id) {
    g.SelecionarLinhasTXT(id);
    ref.Selecionar(id);
  };
  const auto campo = [&](const char* tag, const std::string& valor) {
    g.PreencherCampoTXT(tag, valor);
    ref.Preencher(tag, valor);
  };
  // Values that look like layout: a slot, a selector with a slot, and breaks that push a slot or
  // selector onto a line of its own. The last literal is split because "cd" would be read as part
  // of the hex escape.
  const std::string valores[] = {"A1", "|NFCI\xC2\xA8", "x<I01>|CEST\xC2\xA8", "linha\r\n|XPROD\xC2\xA8",
                                 "fim\r", "", "\n<I01> I|CPROD\xC2\xA8", "ab\xC2\xA8" "cd"};
  // Twenty-four items use each of the eight values three times for cProd. The other fields are
  // skipped at different intervals, so filled and unfilled slots occur in varied combinations.
  for (int item = 0; item < 24; ++item) {
    grupo("H01");
    campo("nItem", std::to_string(item + 1));
    grupo("I01");
    campo("cProd", valores[item % 8]);
    if (item % 3 != 0) campo("xProd", valores[(item + 3) % 8]);
    if (item % 5 == 0) campo("nFCI", valores[(item + 1) % 8]);
    grupo("I05C");
    if (item % 2 == 0) campo("CEST", valores[(item + 2) % 8]);
  }
  g.FinalizarTXT("NFe1");
  EXPECT_EQ(g.ArquivoFormatoTXT, ref.Final("NFe1"));
  // Guards against the comparison above passing because both texts are empty or nearly so.
  EXPECT_GT(g.ArquivoFormatoTXT.size(), 500u);
}

TEST(GeradorTXT, EmptyLayoutDoesNothing) {
  TGerador g;
  g.GerarGrupo("ide", "B01");
  g.GerarCampo(fcInteiro, "B02", "cUF", 2, 2, 1, 35);
  g.PreencherCampoTXT("cUF", "35");
  g.FinalizarTXT("x");
  EXPECT_EQ(g.ArquivoFormatoTXT, "");
  // The group's ID is recorded even though there is no layout to select from.
  EXPECT_EQ(g.IDNivel, "B01");
}

}  // namespace
