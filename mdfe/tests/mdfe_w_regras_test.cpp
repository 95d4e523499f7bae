// The writer's rules by layout, modal and kind of issuer, and the parts of
// the model it writes back.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "mdfe/mdfe_w.h"
#include "mdfe_fixtures.h"
#include "mdfe_test_util.h"
#include "rtl/text.h"

namespace mdfe {

// Checks which groups the writer emits for a given layout, modal, issuer and set of data, mostly
// by searching the XML as plain text, so the expected pieces must match the writer's exact bytes.
// RegrasMDFe::Escrever keeps the alerts and the chosen layout of the latest write in alertas_ and
// versao_; they must be looked at before it is called again. It takes the model by reference
// because writing puts the key, the check digit and the signature URI back into it, and several
// tests go on from that state. The struct here sets the signature option straight in its field,
// for the one test that needs other values than the default.
struct TGeradorOpcoesAcesso {
  static void GerarTagAssinatura(TGeradorOpcoes& o, foundation::TfisTagAssinatura v) {
    o.GerarTagAssinatura_ = v;
  }
};

namespace {

bool Tem(const std::string& xml, const std::string& trecho) {
  return xml.find(trecho) != std::string::npos;
}

// The search goes on one character after each hit, so overlapping hits would count separately;
// whole tags cannot overlap. Pieces are given with their closing bracket, which keeps longer names
// with the same beginning out of the count.
int Contar(const std::string& xml, const std::string& trecho) {
  int n = 0;
  for (size_t p = xml.find(trecho); p != std::string::npos; p = xml.find(trecho, p + 1)) ++n;
  return n;
}

class RegrasMDFe : public ::testing::Test {
protected:
  // The writer is gone when this returns, so the alerts and the layout are copied out of it first.
  std::string Escrever(TMDFe& m) {
    TMDFeW w(m);
    w.GerarXML();
    alertas_ = w.Gerador().ListaDeAlertas.Text();
    versao_ = w.VersaoDF;
    return w.Gerador().ArquivoFormatoXML;
  }
  testing::FusoDosEstados fuso;
  std::string alertas_;
  TVersaoMDFe versao_ = ve100;
};

TEST_F(RegrasMDFe, LayoutOneLeavesOutTheLaterGroups) {
  TMDFe m = testing::MDFeRodoviario();
  m.infMDFe.versao = 1.0;
  // Layout 1.00 takes registration, operation code and vouchers from rodo itself, not from
  // infANTT, so they are filled in here.
  m.rodo.RNTRC = "12345678";
  m.rodo.CIOT = "123456789012";
  m.rodo.valePed.disp.Add() = m.rodo.infANTT.valePed.disp[1];  // a CPF payer
  const std::string xml = Escrever(m);
  EXPECT_FALSE(Tem(xml, "<tpTransp>"));
  EXPECT_FALSE(Tem(xml, "<seg>"));
  EXPECT_FALSE(Tem(xml, "<infRespTec>"));
  EXPECT_FALSE(Tem(xml, "<infANTT>"));
  EXPECT_FALSE(Tem(xml, "<peri>"));
  EXPECT_FALSE(Tem(xml, "<indReentrega>"));
  EXPECT_FALSE(Tem(xml, "<lacRodo>"));
  // The end tag right after the seconds shows that a 1.00 date carries no UTC offset.
  EXPECT_TRUE(Tem(xml, "<dhEmi>2025-03-10T08:30:00</dhEmi>"));
  // One piece across several elements checks their order as well as their presence.
  EXPECT_TRUE(Tem(xml, "<infModal versaoModal=\"1.00\"><rodo><RNTRC>12345678</RNTRC><CIOT>"));
  // The 1.00 vouchers come after the trailers, the payer always as CNPJPg (with its size alert).
  EXPECT_LT(xml.rfind("</veicReboque>"), xml.find("<valePed>"));
  EXPECT_TRUE(Tem(xml, "<CNPJPg>52998224725</CNPJPg>"));
  EXPECT_TRUE(Tem(alertas_, "ID:#26/CNPJPg"));
  EXPECT_FALSE(Tem(xml, "<vValePed>"));
}

TEST_F(RegrasMDFe, OnlyExactlyThreeSelectsTheLaterLayout) {
  TMDFe m = testing::MDFeAereo();
  // 3.5 tells two conditions apart. The layout must equal 3.00, so 3.5 falls to ve100, while the
  // green channel asks for 3.00 or more and is still written.
  m.infMDFe.versao = 3.5;
  m.Ide.indCanalVerde = foundation::tiSim;
  const std::string xml = Escrever(m);
  EXPECT_EQ(versao_, ve100);
  EXPECT_TRUE(Tem(xml, "<indCanalVerde>1</indCanalVerde>"));  // that test is 3.00 or more
  // The version attribute shows the model's own number, not the layout that was chosen.
  EXPECT_TRUE(Tem(xml, "versao=\"3.50\""));
}

TEST_F(RegrasMDFe, RandomNumericCodeIsWrittenBackWithTheCheckDigit) {
  TMDFe m = testing::MDFeAereo();
  // 0 asks the writer to draw a numeric code.
  m.Ide.cMDF = 0;
  const std::string xml = Escrever(m);
  EXPECT_GT(m.Ide.cMDF, 0);
  // The code fills 8 digits from position 35 of the key, which is 39 in the Id after the four
  // letters of its prefix. It is padded with zeros there: 1234 would stand as 00001234.
  EXPECT_EQ(m.infMDFe.Id.substr(39, 8), foundation::IntToStrZeros(m.Ide.cMDF, 8));
  EXPECT_EQ(m.Ide.cDV, m.infMDFe.Id.back() - '0');
  EXPECT_TRUE(Tem(xml, "<cMDF>" + m.infMDFe.Id.substr(39, 8) + "</cMDF>"));
}

TEST_F(RegrasMDFe, ProtocolMakesTheProcessedEnvelopeAndSignatureFollowsItsRule) {
  TMDFe m = testing::MDFeFerroviario();
  // Position 0 means that neither an envelope nor an XML declaration comes before the manifest.
  EXPECT_EQ(Escrever(m).find("<MDFe xmlns"), 0u);
  EXPECT_FALSE(Tem(Escrever(m), "<Signature"));
  // The signature group needs the digest, the signature value and the certificate; with two of
  // them it is left out.
  m.signature.DigestValue = "ZGln";
  m.signature.SignatureValue = "c2ln";
  EXPECT_FALSE(Tem(Escrever(m), "<Signature"));  // one value missing
  m.signature.X509Certificate = "Y2VydA==";
  std::string xml = Escrever(m);
  EXPECT_TRUE(Tem(xml, "<Reference URI=\"#" + m.infMDFe.Id + "\">"));
  // The model keeps the bare key as URI, while the Reference in the text has the hash sign and the
  // full Id.
  EXPECT_EQ(m.signature.URI, m.infMDFe.Id.substr(4));
  m.procMDFe.nProt = "935250000000045";
  m.procMDFe.xMotivo = "Autorizado <&>";
  xml = Escrever(m);
  EXPECT_EQ(xml.find("<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"), 0u);
  EXPECT_TRUE(xml.ends_with("<xMotivo>Autorizado &lt;&amp;&gt;</xMotivo></infProt></protMDFe></mdfeProc>"));

  TMDFeW w(m);
  TGeradorOpcoesAcesso::GerarTagAssinatura(w.Opcoes(), foundation::taNunca);
  w.GerarXML();
  EXPECT_FALSE(Tem(w.Gerador().ArquivoFormatoXML, "<Signature"));
  // The manifest already holds a complete signature, so an option meant for unsigned ones leaves
  // the group out as well.
  TGeradorOpcoesAcesso::GerarTagAssinatura(w.Opcoes(), foundation::taSomenteParaNaoAssinada);
  w.GerarXML();
  EXPECT_FALSE(Tem(w.Gerador().ArquivoFormatoXML, "<Signature"));
}

TEST_F(RegrasMDFe, DocumentsWrittenByKindOfIssuerAndModal) {
  TMDFe m = testing::MDFeRodoviario();
  // The manifest now holds three kinds of document at once; the kind of issuer and the modal
  // decide which of them are written.
  m.infDoc.infMunDescarga[0].infCTe.Add().chCTe = testing::Chave(57, 900);
  m.infDoc.infMunDescarga[0].infMDFeTransp.Add().chMDFe = testing::Chave(58, 901);
  std::string xml = Escrever(m);
  EXPECT_EQ(Contar(xml, "<infNFe>"), 4);
  EXPECT_FALSE(Tem(xml, "<infCTe>"));
  EXPECT_FALSE(Tem(xml, "<infMDFeTransp>"));  // never on the road
  m.Ide.tpEmit = teTransportadora;
  xml = Escrever(m);
  EXPECT_FALSE(Tem(xml, "<infNFe>"));
  EXPECT_EQ(Contar(xml, "<infCTe>"), 1);

  TMDFe a = testing::MDFeAquaviario();
  a.Ide.tpEmit = teTranspCargaPropria;
  EXPECT_TRUE(Tem(Escrever(a), "<infMDFeTransp>"));  // on the water for every issuer
}

TEST_F(RegrasMDFe, PartialDeliveryOnlyByAirAndWithAQuantity) {
  TMDFe m = testing::MDFeAereo();
  // The partial quantity alone decides: with a total of zero the group is still written, and it
  // goes once the partial quantity is zero too.
  m.infDoc.infMunDescarga[0].infCTe[0].infEntregaParcial.qtdTotal = rtl::Currency();
  std::string xml = Escrever(m);
  EXPECT_TRUE(Tem(xml, "<infEntregaParcial><qtdTotal>0.0000</qtdTotal><qtdParcial>2.5000</qtdParcial>"));
  m.infDoc.infMunDescarga[0].infCTe[0].infEntregaParcial.qtdParcial = rtl::Currency();
  EXPECT_EQ(Contar(Escrever(m), "<infEntregaParcial>"), 1);  // the second municipality's
}

TEST_F(RegrasMDFe, InsuranceAdditionalTextAndLimits) {
  TMDFe m = testing::MDFeRodoviario();
  m.seg[0].xSeg.clear();
  m.seg[0].aver.Add().nAver = "AV0003";
  m.infAdic.infAdFisco.clear();
  std::string xml = Escrever(m);
  EXPECT_FALSE(Tem(xml, "<infSeg>"));
  EXPECT_TRUE(Tem(xml, "<nApol>AP123456</nApol><nAver>AV0001</nAver><nAver>AV0002</nAver><nAver>AV0003</nAver></seg>"));
  EXPECT_TRUE(Tem(xml, "<infAdic><infCpl>ENTREGAR NA DOCA 3</infCpl></infAdic>"));
  m.infAdic.infCpl.clear();
  EXPECT_FALSE(Tem(Escrever(m), "<infAdic>"));

  while (m.infDoc.infMunDescarga.Count() < 101) m.infDoc.infMunDescarga.Add() = m.infDoc.infMunDescarga[0];
  xml = Escrever(m);
  // The limit of 100 raises an alert and does not cut the list: all 101 are written.
  EXPECT_EQ(Contar(xml, "<infMunDescarga>"), 101);
  EXPECT_EQ(Contar(alertas_, "Máximo 100"), 1);
}

TEST_F(RegrasMDFe, RoadOwnerAndRegistrationRules) {
  TMDFe m = testing::MDFeRodoviario();
  m.rodo.veicReboque[0].prop.IE = "ISENTO";
  m.rodo.veicReboque[0].prop.UF = "SP";  // only IE and UF: no owner group
  std::string xml = Escrever(m);
  // The two groups are those of the traction vehicle and the second trailer.
  EXPECT_EQ(Contar(xml, "<prop>"), 2);
  m.rodo.veicReboque[0].prop.xNome = "DONO";
  m.rodo.veicReboque[0].prop.RNTRC = "12341234";
  m.rodo.veicReboque[0].prop.CNPJCPF = testing::kCNPJOutro;
  xml = Escrever(m);
  // With a name, a registration and a tax number the trailer's owner is written, and its ISENTO
  // joins that of the traction vehicle's owner.
  EXPECT_EQ(Contar(xml, "<IE>ISENTO</IE>"), 2);

  TMDFe vazio = testing::MDFeRodoviario();
  vazio.rodo.infANTT = TinfANTT();
  xml = Escrever(vazio);
  EXPECT_FALSE(Tem(xml, "<infANTT>"));
  // Owners inside the vehicles may have an RNTRC of their own, so only one placed before
  // veicTracao, where the infANTT group would stand, counts against the rule.
  EXPECT_FALSE(Tem(xml, "<RNTRC>") && xml.find("<RNTRC>") < xml.find("<veicTracao>"));
}

TEST_F(RegrasMDFe, MunicipalityCompletedFromTheFilesButCheckedAsHeld) {
  TMDFe m = testing::MDFeAereo();
  m.emit.enderEmit.cMun = 0;
  TMDFeW w(m);
  w.Opcoes().NormatizarMunicipios = true;
  w.Opcoes().PathArquivoMunicipios = std::string(VST_DATA_DIR) + "/MunIBGE";
  w.GerarXML();
  // The code found in the files goes into the text, while the check looks at the 0 the model was
  // given, so a correct element and an alert come together.
  EXPECT_TRUE(Tem(w.Gerador().ArquivoFormatoXML, "<cMun>3550308</cMun>"));
  EXPECT_TRUE(Tem(w.Gerador().ListaDeAlertas.Text(), "ID:#035/cMun(Código do Município) - Conteúdo inválido."));
}

TEST_F(RegrasMDFe, KeyOnlyFromFieldsInTheirRangeAndDatesThatAreDates) {
  TMDFe m = testing::MDFeAereo();
  // A negative number cannot fill its digits of the key, so no key is made and the Id stays at its
  // prefix. The writing still finishes, with an alert that shows the value.
  m.Ide.nMDF = -5;
  Escrever(m);
  EXPECT_EQ(m.infMDFe.Id, "MDFe");
  EXPECT_TRUE(Tem(alertas_, "ID:#010/nMDF(Número do Manifesto) - Conteúdo inválido [-5]."));

  TMDFe d = testing::MDFeAereo();
  // NaN compares false with every number, so a check that only asks whether a date is too low or
  // too high would let it through.
  d.Ide.dhEmi = std::numeric_limits<double>::quiet_NaN();
  std::string xml;
  EXPECT_NO_THROW(xml = Escrever(d));
  EXPECT_EQ(d.infMDFe.Id, "MDFe");
  EXPECT_TRUE(Tem(alertas_, "ID:#014/dhEmi(Data de emissão) - Conteúdo inválido ["));

  // A train without its release time writes none (the element is optional).
  TMDFe f = testing::MDFeFerroviario();
  // 0 stands for a time not given, and leaving it out must raise no alert either.
  f.ferrov.dhTrem = 0;
  EXPECT_FALSE(Tem(Escrever(f), "<dhTrem>"));
  EXPECT_EQ(alertas_, "");
}

}  // namespace
}  // namespace mdfe
