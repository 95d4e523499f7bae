// The reader's rules beyond the round trip: layout 1.00 against 3.00, the
// old traction-vehicle group, the vehicle's own state in indented files, the
// transport unit's quantity, and the failures it raises.
#include <gtest/gtest.h>

#include <string>

#include "mdfe/mdfe_r.h"
#include "mdfe/mdfe_w.h"
#include "mdfe_fixtures.h"
#include "mdfe_test_util.h"
#include "rtl/exception.h"

namespace mdfe {
namespace {

// Writes a fixture manifest with the real writer, changes the resulting text by plain string
// replacement and reads it back, so each case starts from XML the writer itself produced. Escrever
// takes the manifest by value because writing fills in fields of the model, and the caller's
// object has to stay as it was. Ler serves the texts that must be readable; tests that expect a
// failure, or look at the reader afterwards, build their own TMDFeR. The test class holds the
// fixed clock and time zone mode for as long as a test runs.
std::string Escrever(TMDFe m, bool identar = false) {
  TMDFeW w(m);
  w.Gerador().Opcoes.IdentarXML = identar;
  w.GerarXML();
  return w.Gerador().ArquivoFormatoXML;
}

// A false result is recorded without stopping the test, since ASSERT_TRUE cannot be used in a
// function that returns a value. The model comes back however far the reading got.
TMDFe Ler(const std::string& xml) {
  TMDFe m;
  TMDFeR r(m);
  r.Leitor().Arquivo = xml;
  EXPECT_TRUE(r.LerXML());
  return m;
}

// The search resumes after the inserted text, so a replacement that contains the searched text, as
// when an element is put in front of dhIniViagem, still ends. An absent de leaves the text as it
// is, with no failure. An empty de must not be passed: it matches at every position and the loop
// would not end.
std::string Trocar(std::string s, const std::string& de, const std::string& para) {
  for (size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size()))
    s.replace(p, de.size(), para);
  return s;
}

class LeituraMDFe : public ::testing::Test {
protected:
  testing::FusoDosEstados fuso;
};

// A vehicle and the owner inside it both have a UF. The fixture gives them different values, SP
// against RJ and PR against MG, so taking one for the other shows.
TEST_F(LeituraMDFe, IndentedRoadManifestKeepsEachVehiclesOwnState) {
  const TMDFe m = Ler(Escrever(testing::MDFeRodoviario(), true));
  EXPECT_EQ(m.rodo.veicTracao.UF, "SP");
  EXPECT_EQ(m.rodo.veicTracao.prop.UF, "RJ");
  EXPECT_EQ(m.rodo.veicReboque[1].UF, "PR");
  EXPECT_EQ(m.rodo.veicReboque[1].prop.UF, "MG");
  EXPECT_EQ(m.rodo.veicTracao.prop.IE, "ISENTO");
  EXPECT_EQ(m.rodo.veicTracao.condutor.Count(), 2);
  // In 3.00 the registration and the first operation code come from infANTT.
  EXPECT_EQ(m.rodo.RNTRC, "12345678");
  EXPECT_EQ(m.rodo.CIOT, "123456789012");
  EXPECT_EQ(m.rodo.infANTT.valePed.disp[1].CNPJPg, testing::kCPFMotorista);  // read from CPFPg
  EXPECT_EQ(m.rodo.infANTT.valePed.disp[0].vValePed, rtl::Currency::Parse("85.40"));
  EXPECT_EQ(m.rodo.lacRodo.Count(), 2);
  // Covers the fields not named above: a value lost in reading but written from the fixture would
  // make the two texts differ.
  EXPECT_EQ(Escrever(m, true), Escrever(testing::MDFeRodoviario(), true));
}

TEST_F(LeituraMDFe, TheOldTractionGroupFillsTheVehicle) {
  // Without its opening bracket the pattern matches the start tag and the end tag alike, so one
  // call renames the whole group.
  const std::string xml =
      Trocar(Escrever(testing::MDFeRodoviario()), "veicTracao>", "veicPrincipal>");
  const TMDFe m = Ler(xml);
  EXPECT_EQ(m.rodo.veicTracao.placa, "ABC1D23");
  EXPECT_EQ(m.rodo.veicTracao.condutor.Count(), 2);
}

TEST_F(LeituraMDFe, LayoutOneLeavesTheLaterGroupsAlone) {
  TMDFe origem = testing::MDFeRodoviario();
  origem.infMDFe.versao = 1.0;
  // Layout 1.00 keeps vouchers and registration directly in rodo, so they are set there besides
  // the infANTT group the fixture fills.
  origem.rodo.valePed.disp.Add() = origem.rodo.infANTT.valePed.disp[0];
  origem.rodo.RNTRC = "12345678";
  // The 3.00 elements placed in a 1.00 text are not read.
  std::string xml = Escrever(origem);
  // The writer leaves these two elements out of a 1.00 text, so they are spliced in beside
  // elements that it does write.
  xml = Trocar(xml, "<UFFim>MG</UFFim>", "<UFFim>MG</UFFim><tpTransp>1</tpTransp>");
  xml = Trocar(xml, "<dhIniViagem>", "<indCanalVerde>1</indCanalVerde><dhIniViagem>");
  const TMDFe m = Ler(xml);
  EXPECT_EQ(m.infMDFe.versao, 1.0);
  EXPECT_EQ(m.Ide.tpTransp, ttNenhum);
  EXPECT_EQ(m.Ide.indCanalVerde, foundation::tiNao);
  EXPECT_TRUE(m.seg.Empty());
  EXPECT_TRUE(m.rodo.infANTT.infCIOT.Empty());
  EXPECT_EQ(m.rodo.valePed.disp.Count(), 1);
  EXPECT_EQ(m.rodo.RNTRC, "12345678");

  // A 3.00 text with vouchers directly in rodo gives none.
  std::string em300 = Escrever(testing::MDFeRodoviario());
  // codAgPorto must be in the text for this to test anything: without it Trocar changes nothing,
  // and the count of 0 would hold anyway.
  em300 = Trocar(em300, "<codAgPorto>",
                 "<valePed><disp><CNPJForn>11444777000161</CNPJForn><nCompra>1</nCompra></disp>"
                 "</valePed><codAgPorto>");
  EXPECT_EQ(Ler(em300).rodo.valePed.disp.Count(), 0);
}

TEST_F(LeituraMDFe, TransportUnitQuantityIsItsOwnAfterTheCargoUnits) {
  const TMDFe m = Ler(Escrever(testing::MDFeRodoviario()));
  const auto& nfes = m.infDoc.infMunDescarga[0].infNFe;
  // The nested cargo unit's qtdRat comes first in the text; taking the first one found would give
  // 2 here instead of 1.5.
  EXPECT_EQ(nfes[0].infUnidTransp[0].qtdRat, rtl::Currency::Parse("1.5"));
  EXPECT_EQ(nfes[0].infUnidTransp[0].infUnidCarga[0].qtdRat, rtl::Currency::Parse("2"));
  EXPECT_TRUE(nfes[1].infUnidTransp[0].qtdRat.IsZero());  // only the cargo unit has one
  EXPECT_EQ(nfes[1].infUnidTransp[0].infUnidCarga[0].qtdRat, rtl::Currency::Parse("2"));
}

TEST_F(LeituraMDFe, GreenChannelOnlyForOne) {
  const std::string xml = Escrever(testing::MDFeAereo());
  EXPECT_EQ(Ler(xml).Ide.indCanalVerde, foundation::tiNao);
  const std::string com0 = Trocar(xml, "<dhIniViagem>", "<indCanalVerde>0</indCanalVerde><dhIniViagem>");
  EXPECT_EQ(Ler(com0).Ide.indCanalVerde, foundation::tiNao);
  const std::string com1 = Trocar(xml, "<dhIniViagem>", "<indCanalVerde>1</indCanalVerde><dhIniViagem>");
  EXPECT_EQ(Ler(com1).Ide.indCanalVerde, foundation::tiSim);
}

TEST_F(LeituraMDFe, FailuresRaiseTheirMessages) {
  const std::string xml = Escrever(testing::MDFeAereo());
  struct Caso {
    std::string nome;
    std::string texto;
    std::string mensagem;
  };
  // Renaming Id to Ix hides the attribute and keeps the XML well formed. A versao that is not a
  // number must give the same message as a missing one.
  const Caso casos[] = {
      {"SemId", Trocar(xml, "Id=\"MDFe", "Ix=\"MDFe"), "Não encontrei o atributo: Id"},
      {"SemVersao", Trocar(xml, "<infMDFe versao=\"3.00\"", "<infMDFe"),
       "Não encontrei o atributo: versao"},
      {"VersaoNaoNumero", Trocar(xml, "<infMDFe versao=\"3.00\"", "<infMDFe versao=\"x\""),
       "Não encontrei o atributo: versao"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TMDFe m;
    TMDFeR r(m);
    r.Leitor().Arquivo = c.texto;
    try {
      r.LerXML();
      // Reached when LerXML returns normally. An exception of another type is not caught below and
      // fails the test through the framework.
      ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
  }
  TMDFe m;
  TMDFeR r(m);
  // An empty numeric code is not taken as 0: its conversion raises.
  r.Leitor().Arquivo = Trocar(xml, "<cMDF>87654321</cMDF>", "<cMDF></cMDF>");
  EXPECT_THROW(r.LerXML(), rtl::EConvertError);
  EXPECT_FALSE(m.infMDFe.Id.empty());  // what was read before stays
}

TEST_F(LeituraMDFe, OnlyElementsAreReadAndForbiddenTextIsRefused) {
  const std::string xml = Escrever(testing::MDFeAereo());
  // A forged value in a comment or a processing instruction before the real one.
  std::string disfarcado = Trocar(xml, "<emit>", "<emit><!-- <xNome>FORJADO</xNome> --><?x <IE>1</IE>?>");
  // Inside a CDATA section the ampersand and the brackets are plain text, so xFant must come back
  // with them unchanged.
  disfarcado = Trocar(disfarcado, "<xFant>TESTE</xFant>", "<xFant><![CDATA[A & B <C>]]></xFant>");
  TMDFe m;
  TMDFeR r(m);
  r.Leitor().Arquivo = disfarcado;
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(m.emit.xNome, "EMPRESA TESTE LTDA");
  EXPECT_EQ(m.emit.IE, "110042490114");
  EXPECT_EQ(m.emit.xFant, "A & B <C>");
  EXPECT_EQ(r.Leitor().Arquivo, disfarcado);  // the caller's text as given

  TMDFe n;
  TMDFeR rn(n);
  // The length is given because a string built from the literal alone would stop at the NUL: 7
  // letters, the NUL and 5 letters make 13.
  rn.Leitor().Arquivo = Trocar(xml, "EMPRESA TESTE", std::string("EMPRESA\0TESTE", 13));
  // The refusal comes before a field is filled, unlike the failed conversion in the test above,
  // which leaves the Id set.
  EXPECT_THROW(rn.LerXML(), rtl::Exception);
  EXPECT_EQ(n.infMDFe.Id, "");  // nothing read
}

}  // namespace
}  // namespace mdfe
