// The event model: types, codes and descriptions, the authority rule and the
// usage conditions of the correction letter.
#include "nfe/services/evento_nfe.h"

#include <gtest/gtest.h>

#include "mensagens_test_util.h"

namespace nfe {
namespace {

using namespace foundation;

// Checks the event model through its public getters, with no XML reader or network involved. One
// table drives the type tests: each row sets tpEvento on a fresh TInfEvento, compares the three
// texts derived from it, then converts the code back through StrToTpEvento. Two further tests
// cover values that fall back when nothing usable is stored: the authority code, taken from the
// access key, and the usage conditions of the correction letter. The latter are also validated
// against the official schema inside a hand-built detail group.
struct Tipo {
  TfisTpEvento valor;
  const char* codigo;
  const char* desc;      // DescEvento
  const char* impresso;  // DescricaoTipoEvento
};

// The printed text expected for types that have a code but no printed name, such as
// tePrestDesacordo (610110).
constexpr const char* N = "Não Definido";

// Codes must be unique, because the test converts each one back to a single type. Descriptions may
// repeat: teEPEC (110113) and teEPECNFe (110140) both read EPEC, and the four teEventoFisco rows
// share one text. DescEvento is unaccented, while the printed form may carry accents and capitals,
// so the two columns are not interchangeable.
const Tipo kTipos[] = {
    {teNaoMapeado, "-99999", "", N},
    {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teManifDestConfirmacao, "210200", "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "210210", "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "210220", "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {teEncerramento, "110112", "Encerramento", "ENCERRAMENTO"},
    {teEPEC, "110113", "EPEC", "EPEC"},
    {teInclusaoCondutor, "110114", "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {teMultiModal, "110160", "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {teRegistroPassagem, "310620", "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, "510620", "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {teEPECNFe, "110140", "EPEC", "EPEC"},
    {teRegistroCTe, "610600", "CT-e Autorizado para NF-e", "CT-e Autorizado para NF-e"},
    {teRegistroPassagemNFeCancelado, "610501", "Registro de Passagem para NF-e Cancelado",
     "Registro de Passagem para NF-e Cancelado"},
    {teRegistroPassagemNFeRFID, "610550", "Registro de Passagem para NF-e RFID",
     "Registro de Passagem para NF-e RFID"},
    {teCTeCancelado, "610601", "CT-e Cancelado", "CT-e Cancelado"},
    {teMDFeCancelado, "610611", "MDF-e Cancelado", "MDF-e Cancelado"},
    {teVistoriaSuframa, "990900", "Vistoria SUFRAMA", "Vistoria SUFRAMA"},
    {tePedProrrog1, "111500", "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {tePedProrrog2, "111501", "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {teCanPedProrrog1, "111502", "Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},
    {teCanPedProrrog2, "111503", "Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},
    {teEventoFiscoPP1, "411500", "Evento Fisco", "Evento Fisco"},
    {teEventoFiscoPP2, "411501", "Evento Fisco", "Evento Fisco"},
    {teEventoFiscoCPP1, "411502", "Evento Fisco", "Evento Fisco"},
    {teEventoFiscoCPP2, "411503", "Evento Fisco", "Evento Fisco"},
    {teRegistroPassagemNFe, "610500", "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {teConfInternalizacao, "990910", "Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
     "Confirmacao de Internalizacao da Mercadoria na SUFRAMA"},
    {teCTeAutorizado, "000000", "CT-e Autorizado", "CT-e Autorizado"},
    {teMDFeAutorizado, "610610", "MDF-e Autorizado", "MDF-e Autorizado"},
    {tePrestDesacordo, "610110", "", N},
    {teGTV, "110170", "", N},
    {teMDFeAutorizado2, "310610", "MDF-e Autorizado", "MDF-e Autorizado"},
    {teNaoEmbarque, "110115", "", N},
    {teMDFeCancelado2, "310611", "MDF-e Cancelado", "MDF-e Cancelado"},
    {teMDFeAutorizadoComCTe, "610614", "", N},
    {teRegPasNfeProMDFe, "610510", "", N},
    {teRegPasNfeProMDFeCte, "610514", "", N},
    {teRegPasAutMDFeComCte, "610554", "", N},
    {teCancelamentoMDFeAutComCTe, "610615", "", N},
    {teAverbacaoExportacao, "790700", "", N},
    {teAutCteComplementar, "240130", "", N},
    {teCancCteComplementar, "240131", "", N},
    {teCTeSubstituicao, "240140", "", N},
    {teCTeAnulacao, "240150", "", N},
    {teLiberacaoEPEC, "240160", "", N},
    {teLiberacaoPrazoCanc, "240170", "", N},
    {teAutorizadoRedespacho, "440130", "", N},
    {teautorizadoRedespIntermed, "440140", "", N},
    {teAutorizadoSubcontratacao, "440150", "", N},
    {teautorizadoServMultimodal, "440160", "", N},
};
// Adding or dropping a row stops the build until this count is changed too. It counts rows only
// and cannot tell whether the enum has a value the table lacks.
static_assert(std::size(kTipos) == 53);

TEST(InfEvento, OsCinquentaETresTiposComCodigosEDescricoes) {
  for (const Tipo& t : kTipos) {
    // Names the code in any failure message, since all rows run through the same assertions.
    SCOPED_TRACE(t.codigo);
    TInfEvento e;
    e.tpEvento = t.valor;
    EXPECT_EQ(e.TipoEvento(), t.codigo);
    EXPECT_EQ(e.DescEvento(), t.desc);
    EXPECT_EQ(e.DescricaoTipoEvento(), t.impresso);
    // Starts false so that the check below proves StrToTpEvento sets the flag on success.
    bool ok = false;
    EXPECT_EQ(StrToTpEvento(ok, t.codigo), t.valor);
    EXPECT_TRUE(ok);
  }
  // Starts true for the opposite reason: an unknown code has to clear it. The value returned for
  // 999999 is teNaoMapeado, which -99999 also gives with the flag set, so only the flag tells an
  // unknown code from the unmapped type.
  bool ok = true;
  EXPECT_EQ(StrToTpEvento(ok, "999999"), teNaoMapeado);
  EXPECT_FALSE(ok);
}

TEST(InfEvento, OrgaoDaChaveQuandoNaoGuardado) {
  TInfEvento e;
  e.chNFe = "35240611222333000181550010000000101123456786";
  // With no authority stored, the getter takes the first two digits of the key: 3524... gives 35.
  EXPECT_EQ(e.cOrgao(), 35);
  // A stored authority wins over the key, so 91 is returned although the key still begins with 35.
  e.SetcOrgao(91);
  EXPECT_EQ(e.cOrgao(), 91);
  // Storing 0 counts as not stored and brings the key back into play. The key X5 does not start
  // with two digits, so the result is 0 rather than an exception.
  e.SetcOrgao(0);
  e.chNFe = "X5";
  EXPECT_EQ(e.cOrgao(), 0);
}

TEST(DetEvento, CondicoesDeUsoDaCartaDeCorrecao) {
  TDetEvento d;
  // This compares with the constant, while the later check spells the text out, so an accidental
  // edit of the constant is still noticed.
  EXPECT_EQ(d.xCondUso(), kCondicaoUsoCCe);  // a new letter carries them without being told
  d.SetxCondUso("");
  // The text of the national layout, as the correction-letter schema enumerates it.
  EXPECT_EQ(d.xCondUso(),
            "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 "
            "de dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao "
            "de documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
            "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
            "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
            "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");
  // The group is validated as a document of its own, so it has to declare the namespace itself.
  // The text goes in unescaped, which works because it has no markup characters. This must run
  // before the text is replaced below.
  const std::string detalhe = "<detEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                              "<descEvento>Carta de Correcao</descEvento><xCorrecao>Corrigir o peso "
                              "bruto</xCorrecao><xCondUso>" + d.xCondUso() + "</xCondUso></detEvento>";
  EXPECT_EQ(testing::ErrosDeSchema(detalhe, testing::Schema("e110110_v1.00.xsd")), "");

  // A caller's own text is returned as given: the national wording is a default, and the setter
  // does not enforce it.
  d.SetxCondUso("Outro texto");
  EXPECT_EQ(d.xCondUso(), "Outro texto");
}

}  // namespace
}  // namespace nfe
