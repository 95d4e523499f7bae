/*
 * Rewrites a schema validator message in Portuguese, naming the field. DescreverErroSchema splits
 * the message into element, attribute and reason, then tries the patterns of Regras in order, and
 * the first match builds the sentence from its capture groups. TextoErroSchema puts that sentence
 * before the original message. The patterns are static locals, compiled once on first use, as
 * building a regex is costly.
 */
#include "dfe/erro_schema.h"

#include <regex>
#include <vector>

namespace dfe {

namespace {

// "{http://…}ICMS00" → "ICMS00".
std::string SemNamespace(const std::string& nome) {
  // A name with no namespace has no brace and is returned unchanged.
  const size_t fim = nome.rfind('}');
  return fim == std::string::npos ? nome : nome.substr(fim + 1);
}

// The names of an "Expected is ( {ns}A, {ns}B )" list, namespaces dropped.
std::string ListaEsperada(const std::string& lista) {
  // The optional first group swallows the namespace, so its words are not taken for names. The
  // list {ns}CST, {ns}orig gives CST, orig.
  static const std::regex kNome(R"((\{[^}]*\})?([A-Za-z_][\w.-]*))");
  std::string r;
  for (auto it = std::sregex_iterator(lista.begin(), lista.end(), kNome); it != std::sregex_iterator(); ++it) {
    if (!r.empty()) r += ", ";
    r += (*it)[2].str();
  }
  return r;
}

// Pairs a pattern with the function that words it. The function reads groups by number, so
// changing the parentheses of padrao means changing motivo as well.
struct TRegra {
  std::regex padrao;
  std::string (*motivo)(const std::smatch&);
};

// Each pattern is tied to the end of the text, so the bare not-expected rule does not take a
// message that goes on to list the expected fields. Quoted values are captured greedily, so an
// apostrophe inside a value does not cut it short.
const std::vector<TRegra>& Regras() {
  static const std::vector<TRegra> regras = {
      {std::regex(R"(This element is not expected\. Expected is one of \((.*)\)\.?$)"),
       [](const std::smatch& m) {
         return "não é esperado neste ponto do documento (falta um campo antes dele ou ele sobra); esperado um de: " +
                ListaEsperada(m[1].str());
       }},
      {std::regex(R"(This element is not expected\. Expected is \((.*)\)\.?$)"),
       [](const std::smatch& m) {
         return "não é esperado neste ponto do documento (falta um campo antes dele ou ele sobra); esperado: " +
                ListaEsperada(m[1].str());
       }},
      {std::regex(R"(This element is not expected\.?$)"),
       [](const std::smatch&) { return std::string("não é esperado neste ponto do documento"); }},
      {std::regex(R"(Missing child element\(s\)\. Expected is one of \((.*)\)\.?$)"),
       [](const std::smatch& m) { return "falta um dos campos: " + ListaEsperada(m[1].str()); }},
      {std::regex(R"(Missing child element\(s\)\. Expected is \((.*)\)\.?$)"),
       [](const std::smatch& m) { return "falta o campo " + ListaEsperada(m[1].str()); }},
      {std::regex(R"(\[facet 'enumeration'\] The value '(.*)' is not an element of the set \{(.*)\}\.?$)"),
       [](const std::smatch& m) {
         // Drops the apostrophes around the values: '1', '2' becomes 1, 2.
         std::string valores = m[2].str();
         std::string limpo;
         for (char c : valores)
           if (c != '\'') limpo += c;
         return "o valor \"" + m[1].str() + "\" não é um dos permitidos (" + limpo + ")";
       }},
      {std::regex(R"(\[facet 'pattern'\] The value '(.*)' is not accepted by the pattern '.*'\.?$)"),
       [](const std::smatch& m) { return "o valor \"" + m[1].str() + "\" não tem o formato exigido"; }},
      {std::regex(R"(\[facet 'maxLength'\] The value '(.*)' has a length of '(\d+)'; this exceeds the allowed maximum length of '(\d+)'\.?$)"),
       [](const std::smatch& m) {
         // Group 2 is the actual length and group 3 the limit: 61 characters against 60 reads "tem
         // 61 caracteres, mais que o máximo de 60".
         return "o valor \"" + m[1].str() + "\" tem " + m[2].str() + " caracteres, mais que o máximo de " +
                m[3].str();
       }},
      {std::regex(R"(\[facet 'minLength'\] The value '(.*)' has a length of '(\d+)'; this underruns the allowed minimum length of '(\d+)'\.?$)"),
       [](const std::smatch& m) {
         // Length 0 is worded as an empty field, since quoting an empty value would tell the user
         // little.
         return m[2].str() == "0" ? "está vazio; exige ao menos " + m[3].str() + " caractere(s)"
                                  : "o valor \"" + m[1].str() + "\" tem " + m[2].str() +
                                        " caracteres, menos que o mínimo de " + m[3].str();
       }},
      {std::regex(R"(\[facet 'length'\] The value '(.*)' has a length of '(\d+)'; this differs from the allowed length of '(\d+)'\.?$)"),
       [](const std::smatch& m) {
         return "o valor \"" + m[1].str() + "\" tem " + m[2].str() + " caracteres; exige exatamente " + m[3].str();
       }},
      {std::regex(R"(\[facet '(?:totalDigits|fractionDigits)'\] The value '(.*)' has more digits than are allowed .*$)"),
       [](const std::smatch& m) { return "o valor \"" + m[1].str() + "\" tem mais dígitos do que o permitido"; }},
      {std::regex(R"(\[facet '(?:minInclusive|minExclusive)'\] The value '(.*)' is less than .*$)"),
       [](const std::smatch& m) { return "o valor \"" + m[1].str() + "\" está abaixo do mínimo permitido"; }},
      {std::regex(R"(\[facet '(?:maxInclusive|maxExclusive)'\] The value '(.*)' is greater than .*$)"),
       [](const std::smatch& m) { return "o valor \"" + m[1].str() + "\" está acima do máximo permitido"; }},
      {std::regex(R"('(.*)' is not a valid value of the (?:local )?(?:atomic|union|list) type.*$)"),
       [](const std::smatch& m) { return "o valor \"" + m[1].str() + "\" não é válido para este campo"; }},
      {std::regex(R"(The attribute '(.*)' is required but missing\.?$)"),
       [](const std::smatch& m) { return "falta o atributo " + m[1].str(); }},
      {std::regex(R"(The attribute '(.*)' is not allowed\.?$)"),
       [](const std::smatch& m) { return "o atributo " + m[1].str() + " não é permitido"; }},
      {std::regex(R"(Element content is not allowed, because the content type is a simple type definition\.?$)"),
       [](const std::smatch&) { return std::string("deve conter só um valor, não outros campos"); }},
  };
  return regras;
}

}  // namespace

std::string DescreverErroSchema(const std::string& erro) {
  // "1871 - Element '{ns}nome'[, attribute 'a']: texto"
  static const std::regex kInicio(R"(^\s*(?:\d+\s*-\s*)?Element '([^']*)'(?:, attribute '([^']*)')?: (.*?)\s*$)");
  std::smatch m;
  // The whole message has to fit, with the numeric code optional; trailing blanks and line breaks
  // are left out of group 3. Otherwise the result is empty, which TextoErroSchema takes as no
  // description.
  if (!std::regex_match(erro, m, kInicio)) return {};
  std::string campo = SemNamespace(m[1].str());
  if (m[2].matched) campo += " (atributo " + m[2].str() + ")";
  // A named string, because d keeps iterators into it while motivo reads the groups.
  const std::string texto = m[3].str();
  for (const TRegra& r : Regras()) {
    std::smatch d;
    if (std::regex_search(texto, d, r.padrao)) return "Campo " + campo + ": " + r.motivo(d);
  }
  // Reached when the message was split but no rule fits; the result still names the field.
  return "Campo " + campo + ": não atende ao leiaute oficial";
}

std::string TextoErroSchema(const std::string& erro) {
  const std::string descricao = DescreverErroSchema(erro);
  return descricao.empty() ? erro : descricao + "\r\n" + erro;
}

}  // namespace dfe
