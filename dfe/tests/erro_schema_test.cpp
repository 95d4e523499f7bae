/*
 * Feeds schema validation messages to DescreverErroSchema and TextoErroSchema and compares the
 * Portuguese text exactly. The first gives just the description, and the second puts that
 * description above the original message. A message the first can't describe gives an empty
 * description, and the second then returns it as it came.
 */
#include <gtest/gtest.h>

#include <string>

#include "dfe/erro_schema.h"

namespace {

// Messages as libxml2 writes them for the official schemas.
TEST(ErroSchemaTest, KnownMessagesNameTheFieldAndTheReasonInPortuguese) {
  // The messages carry names qualified as {namespace}name; the descriptions must show the bare
  // name, both for the field and for the expected ones.
  const std::string ns = "{http://www.portalfiscal.inf.br/nfe}";
  // Wording depends on details of the message: several expected names give "esperado um de:", a
  // single one "esperado:". A length of 0 reads as "está vazio" instead of a count. Lengths are
  // taken from the message and not counted from the value, as 'ABC' reported with 61 shows. The
  // last row names a field but has no specific wording, so it gets the general sentence about the
  // official layout.
  const struct {
    std::string erro, descricao;
  } casos[] = {
      {"1871 - Element '" + ns + "ICMSSN': This element is not expected. Expected is one of ( " + ns + "ICMS00, " +
           ns + "ICMS10 ).",
       "Campo ICMSSN: não é esperado neste ponto do documento (falta um campo antes dele ou ele sobra); esperado "
       "um de: ICMS00, ICMS10"},
      {"1871 - Element '" + ns + "xNome': This element is not expected. Expected is ( " + ns + "CNPJ ).",
       "Campo xNome: não é esperado neste ponto do documento (falta um campo antes dele ou ele sobra); esperado: "
       "CNPJ"},
      {"1871 - Element '" + ns + "emit': Missing child element(s). Expected is ( " + ns + "IE ).",
       "Campo emit: falta o campo IE"},
      {"1839 - Element '" + ns + "CSOSN': [facet 'enumeration'] The value '900x' is not an element of the set "
       "{'101', '102'}.",
       "Campo CSOSN: o valor \"900x\" não é um dos permitidos (101, 102)"},
      {"1839 - Element '" + ns + "CNPJ': [facet 'pattern'] The value '123' is not accepted by the pattern "
       "'[0-9]{14}'.",
       "Campo CNPJ: o valor \"123\" não tem o formato exigido"},
      {"1830 - Element '" + ns + "xNome': [facet 'maxLength'] The value 'ABC' has a length of '61'; this exceeds "
       "the allowed maximum length of '60'.",
       "Campo xNome: o valor \"ABC\" tem 61 caracteres, mais que o máximo de 60"},
      {"1831 - Element '" + ns + "xJust': [facet 'minLength'] The value '' has a length of '0'; this underruns "
       "the allowed minimum length of '15'.",
       "Campo xJust: está vazio; exige ao menos 15 caractere(s)"},
      {"1824 - Element '" + ns + "vProd': '1,00' is not a valid value of the local atomic type.",
       "Campo vProd: o valor \"1,00\" não é válido para este campo"},
      {"1868 - Element '" + ns + "infNFe': The attribute 'Id' is required but missing.",
       "Campo infNFe: falta o atributo Id"},
      {"1839 - Element '" + ns + "infNFe', attribute 'versao': [facet 'pattern'] The value '3.1' is not accepted "
       "by the pattern '4\\.00'.",
       "Campo infNFe (atributo versao): o valor \"3.1\" não tem o formato exigido"},
      {"1845 - Element '" + ns + "NFe': No matching global declaration available for the validation root.",
       "Campo NFe: não atende ao leiaute oficial"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(c.descricao, dfe::DescreverErroSchema(c.erro)) << c.erro;
    // The original message follows after a CR LF, so the technical detail is kept.
    EXPECT_EQ(c.descricao + "\r\n" + c.erro, dfe::TextoErroSchema(c.erro));
  }
  // Messages of no known form pass unchanged.
  for (const std::string erro : {"", "Erro ao ler o XML", "Schema não encontrado: nfe_v4.00.xsd"}) {
    // An empty description must not leave a stray line break in front of the message, not even
    // when the message itself is empty.
    EXPECT_EQ("", dfe::DescreverErroSchema(erro));
    EXPECT_EQ(erro, dfe::TextoErroSchema(erro));
  }
}

}  // namespace
