// Identification and parties groups: ide with NFref, emit, avulsa, dest,
// retirada, entrega, autXML.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nfe/model/nfe_w.h"
#include "nfe_builder.h"
#include "nfe_w_test_util.h"

namespace nfe {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Contar;
using testing::Elemento;

// Checks the XML text that the invoice writer produces for the identification and party groups,
// and the alerts raised along the way. A test takes a builder document, changes a few fields,
// passes it to the fixture's Gerar, then looks at the returned XML, often cut down to one element
// by Elemento, or at Alertas. Alertas speaks for the latest Gerar, so it has to be read before the
// next one. Setting ajustar_ before Gerar changes the writer's options. Several tests reuse one
// document, so fields set early still act on later checks.
class TNFeWIde : public testing::EscritaNFeTeste {};

TEST_F(TNFeWIde, IdentificationByLayout) {
  TNFe nfe = testing::MakeNFe55();
  auto& ref = nfe.Ide.NFref.Add();
  ref.RefNFP.cUF = 35;
  ref.RefNFP.AAMM = "2402";
  ref.RefNFP.CNPJCPF = "39053344705";
  ref.RefNFP.IE = "110042490114";
  // The one-digit model is padded to two places, "4" becoming 04, while the zero series below is
  // still written as 0. The eleven-digit CNPJCPF comes out as CPF.
  ref.RefNFP.modelo = "4";
  ref.RefNFP.serie = 0;
  ref.RefNFP.nNF = 55;

  nfe.infNFe.SetVersao(2.00);
  // This time has no date of its own. Layout 2.00 writes it as a separate hSaiEnt, while 3.10
  // joins it to the exit date as dhSaiEnt, with the UTC offset.
  nfe.Ide.hSaiEnt = rtl::EncodeTime(14, 0, 0, 0);
  std::string ide = Elemento(Gerar(nfe), "ide");
  EXPECT_THAT(ide, HasSubstr("<indPag>0</indPag><mod>55</mod>"));
  // In 2.00 the references sit between cMunFG and tpImp, so the position is part of what is
  // checked.
  EXPECT_THAT(ide, HasSubstr("<dEmi>2024-03-15</dEmi><dSaiEnt>2024-03-15</dSaiEnt>"
                             "<hSaiEnt>14:00:00</hSaiEnt><tpNF>1</tpNF><cMunFG>3550308</cMunFG>"
                             "<NFref><refNFP><cUF>35</cUF><AAMM>2402</AAMM><CPF>39053344705</CPF>"
                             "<IE>110042490114</IE><mod>04</mod><serie>0</serie><nNF>55</nNF>"
                             "</refNFP></NFref><tpImp>1</tpImp>"));
  EXPECT_THAT(ide, Not(HasSubstr("idDest")));
  EXPECT_THAT(ide, Not(HasSubstr("indFinal")));

  nfe.infNFe.SetVersao(3.10);
  ide = Elemento(Gerar(nfe), "ide");
  EXPECT_THAT(ide, HasSubstr("<indPag>0</indPag>"));
  EXPECT_THAT(ide, HasSubstr("<dhEmi>2024-03-15T10:30:00-03:00</dhEmi>"
                             "<dhSaiEnt>2024-03-15T14:00:00-03:00</dhSaiEnt>"));
  // From 3.10 on the references move behind verProc and close the group. The EndsWith below works
  // because Elemento returns the content without the enclosing ide tags.
  EXPECT_THAT(ide, HasSubstr("<verProc>Vestrel 1.0</verProc><NFref>"));
  EXPECT_THAT(ide, ::testing::EndsWith("</NFref>"));

  nfe.Ide.modelo = 65;  // no exit date on a consumer invoice
  ide = Elemento(Gerar(nfe), "ide");
  EXPECT_THAT(ide, Not(HasSubstr("dhSaiEnt")));

  // The model is still 65 here; only indPag is looked at, which 3.10 wrote and 4.00 drops.
  nfe.infNFe.SetVersao(4.00);
  ide = Elemento(Gerar(nfe), "ide");
  EXPECT_THAT(ide, Not(HasSubstr("indPag")));
}

TEST_F(TNFeWIde, ContingencyDateAndJustification) {
  TNFe nfe = testing::MakeNFe55();
  nfe.Ide.tpEmis = foundation::teSVCAN;
  nfe.Ide.dhCont = rtl::EncodeDateTime(2024, 3, 15, 9, 0, 0);
  nfe.Ide.xJust = "FALHA DE COMUNICACAO COM A SEFAZ AUTORIZADORA";
  EXPECT_THAT(Gerar(nfe), HasSubstr("<dhCont>2024-03-15T09:00:00-03:00</dhCont><xJust>FALHA DE "
                                    "COMUNICACAO COM A SEFAZ AUTORIZADORA</xJust></ide>"));
  // The same moment loses its offset in 2.00, where the value ends at the seconds.
  nfe.infNFe.SetVersao(2.00);
  EXPECT_THAT(Gerar(nfe), HasSubstr("<dhCont>2024-03-15T09:00:00</dhCont>"));
  nfe.Ide.xJust.clear();
  // Zero stands for no date. The element must vanish even though tpEmis still names a contingency
  // mode.
  nfe.Ide.dhCont = 0;
  EXPECT_THAT(Gerar(nfe), Not(HasSubstr("dhCont")));
}

TEST_F(TNFeWIde, ReferencesAreCheckedAndCounted) {
  TNFe nfe = testing::MakeNFe55();
  auto& ruim = nfe.Ide.NFref.Add();
  // The document id has a three-character prefix before the access key, so the builder must
  // already have filled the id for this to give a usable key.
  ruim.refNFe = nfe.infNFe.ID.substr(3);
  // Stepping the last digit, with 9 wrapping to 0, keeps the key numeric and at full length, so
  // nothing but the check digit can be at fault.
  ruim.refNFe.back() = ruim.refNFe.back() == '9' ? '0' : ruim.refNFe.back() + 1;  // wrong check digit
  // The same item also gets a RefNF with three bad values: a state code of 99, month 13 in "2413",
  // and model 55. One run has to report them all, so a first error must not stop the later checks.
  ruim.RefNF.cUF = 99;
  ruim.RefNF.AAMM = "2413";
  ruim.RefNF.CNPJ = "47508211000101";
  ruim.RefNF.modelo = 55;
  ruim.RefNF.serie = 1;
  ruim.RefNF.nNF = 3;
  Gerar(nfe);
  const std::string alertas = Alertas();
  EXPECT_THAT(alertas, HasSubstr("ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - "
                                 "Conteúdo inválido."));
  EXPECT_THAT(alertas, HasSubstr("ID:B15/cUF(Código do UF (Unidade da Federação)) - Conteúdo "
                                 "inválido."));
  EXPECT_THAT(alertas, HasSubstr("ID:B16/AAMM(Ano e Mês) - Periodo inválido."));
  EXPECT_THAT(alertas, HasSubstr("ID:B18/mod(Modelo) - Modelo de documento inválido."));

  TNFe muitas = testing::MakeNFe55();
  // One more than the maximum of 500. The surplus is alerted but not cut: all 501 elements are
  // still expected in the XML.
  for (int i = 0; i < 501; ++i) muitas.Ide.NFref.Add().refCTe = "1";
  const std::string xml = Gerar(muitas);
  EXPECT_EQ(Contar(xml, "<NFref>"), 501);
  EXPECT_THAT(Alertas(),
              HasSubstr("ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de ocorrências "
                        "maior que o máximo permitido - Máximo 500."));
}

TEST_F(TNFeWIde, IssuerRegistrationAndMunicipalNumber) {
  struct Caso {
    const char* ie;
    const char* im;
    const char* esperado;
  };
  // Punctuation is stripped down to the digits, which leaves nothing of "isento" and gives an
  // empty element. In the second row CRT follows IE directly, so an empty IM takes CNAE out with
  // it.
  const Caso casos[] = {
      {"110.042.490-114", "123", "<IE>110042490114</IE><IM>123</IM><CNAE>4744001</CNAE>"},
      {"ISENTO", "", "<IE>ISENTO</IE><CRT>"},
      {"isento", "", "<IE/><CRT>"},  // only the exact word is kept
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ie);
    TNFe nfe = testing::MakeNFe55();
    nfe.Emit.IE = c.ie;
    nfe.Emit.IM = c.im;
    EXPECT_THAT(Elemento(Gerar(nfe), "emit"), HasSubstr(c.esperado));
  }
}

TEST_F(TNFeWIde, RegistrationChecksWhenAsked) {
  ajustar_ = [](TNFeW& w) { TGeradorOpcoesAcesso::ValidarInscricoes(w.Opcoes(), true); };
  TNFe nfe = testing::MakeNFe55();
  Gerar(nfe);
  // A clean baseline with the checks on shows that the alerts below come from the fields changed
  // next.
  EXPECT_EQ(Alertas(), "");

  // Both registrations differ from valid ones in the last digit only: 114 becomes 115 and 081
  // becomes 082.
  nfe.Emit.IE = "110042490115";
  nfe.Dest.IE = "0623079040082";
  nfe.Dest.ISUF = "12345678";
  Gerar(nfe);
  EXPECT_THAT(Alertas(), HasSubstr("ID:C17/IE(Inscrição Estadual) - Conteúdo inválido."));
  EXPECT_THAT(Alertas(), HasSubstr("ID:E17/IE(Inscrição Estadual) - Conteúdo inválido."));
  EXPECT_THAT(Alertas(),
              HasSubstr("ID:E18/ISUF(Inscrição na SUFRAMA) - Conteúdo inválido."));

  nfe.Emit.IE.clear();
  Gerar(nfe);
  EXPECT_THAT(Alertas(),
              HasSubstr("ID:C17/IE(Inscrição Estadual) - Nenhum valor informado."));

  // The registration is still empty, but with this issuing process its absence raises no alert.
  nfe.Ide.procEmi = foundation::peAvulsaFisco;
  Gerar(nfe);
  EXPECT_THAT(Alertas(), Not(HasSubstr("ID:C17")));
}

TEST_F(TNFeWIde, NumberOfTheAddressIsPadded) {
  TNFe nfe = testing::MakeNFe55();
  // Blanks are trimmed before padding to three places, so " 7 " gives 007. "12A" already fills
  // three places and stays as it is.
  nfe.Emit.EnderEmit.nro = " 7 ";
  nfe.Dest.EnderDest.nro = "12A";
  EXPECT_THAT(Gerar(nfe), HasSubstr("<nro>007</nro>"));
  EXPECT_THAT(Gerar(nfe), HasSubstr("<nro>12A</nro>"));
  // Turning the option off stops the padding but not the trimming.
  ajustar_ = [](TNFeW& w) { TGeradorOpcoesAcesso::AjustarTagNro(w.Opcoes(), false); };
  EXPECT_THAT(Gerar(nfe), HasSubstr("<nro>7</nro>"));
}

TEST_F(TNFeWIde, RecipientNameAndIdentification) {
  struct Caso {
    int modelo;
    foundation::TfisTipoAmbiente amb;
    const char* nome;
    const char* esperado;  // the text between the id and enderDest/indIEDest
  };
  const char* homolog = "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>";
  // In homologation the fixed text replaces the name for both models, even when none was given. In
  // production an empty name on model 65 leaves xNome out, so indIEDest follows the CPF directly.
  const Caso casos[] = {
      {65, foundation::taProducao, "", "<CPF>12345678909</CPF><indIEDest>"},
      {65, foundation::taHomologacao, "", homolog},
      {55, foundation::taProducao, "MARIA", "<CPF>12345678909</CPF><xNome>MARIA</xNome>"},
      {55, foundation::taHomologacao, "MARIA", homolog},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.modelo) + "/" + std::to_string(c.amb));
    TNFe nfe = testing::MakeNFCe65();
    nfe.Ide.modelo = c.modelo;
    nfe.Ide.tpAmb = c.amb;
    nfe.Dest.xNome = c.nome;
    EXPECT_THAT(Elemento(Gerar(nfe), "dest"), HasSubstr(c.esperado));
  }
}

TEST_F(TNFeWIde, ForeignRecipientWithoutIdWritesAnEmptyForeignId) {
  TNFe nfe = testing::MakeNFe55();
  // The builder's CNPJ stays set, as the 2.00 output below shows, yet the foreign country code
  // alone makes the writer put the empty idEstrangeiro in its place.
  nfe.Dest.EnderDest.cPais = 2496;
  EXPECT_THAT(Gerar(nfe), HasSubstr("<dest><idEstrangeiro/><xNome>"));
  nfe.infNFe.SetVersao(2.00);  // no foreign id before 3.00
  EXPECT_THAT(Gerar(nfe), HasSubstr("<dest><CNPJ>17359815000164</CNPJ>"));
}

TEST_F(TNFeWIde, RecipientRegistrationByIndicatorAndVersion) {
  struct Caso {
    double versao;
    foundation::TfisindIEDest ind;
    const char* ie;
    int modelo;
    const char* esperado;  // "" means no IE element
  };
  // Layout 4.00 drops the registration for an exempt recipient, while 2.00 writes it. For a
  // non-contributor an empty value is left out in 4.00, but three blanks still give an empty
  // element on model 55 and nothing on model 65.
  const Caso casos[] = {
      {4.00, foundation::inIsento, "0623079040081", 55, ""},
      {2.00, foundation::inIsento, "0623079040081", 55, "<IE>0623079040081</IE>"},
      {4.00, foundation::inNaoContribuinte, "", 55, ""},
      {2.00, foundation::inNaoContribuinte, "", 55, "<IE/>"},
      {4.00, foundation::inContribuinte, "ISENTO", 55, "<IE>ISENTO</IE>"},
      {4.00, foundation::inNaoContribuinte, "   ", 65, ""},
      {4.00, foundation::inNaoContribuinte, "   ", 55, "<IE/>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.versao) + "/" + std::to_string(c.ind) + "/[" + c.ie + "]");
    // A fresh document per row is needed because Gerar can change the one it is given, as the
    // indicator check at the end of the loop shows.
    TNFe nfe = testing::MakeNFe55();
    nfe.infNFe.SetVersao(c.versao);
    nfe.Ide.modelo = c.modelo;
    nfe.Dest.indIEDest = c.ind;
    nfe.Dest.IE = c.ie;
    const std::string dest = Elemento(Gerar(nfe), "dest");
    if (*c.esperado) {
      EXPECT_THAT(dest, HasSubstr(c.esperado));
    } else {
      // The opening bracket matters: a bare "IE" would also match indIEDest. Without a closing
      // bracket the pattern catches both the filled and the empty form.
      EXPECT_THAT(dest, Not(HasSubstr("<IE")));
    }
    if (c.versao < 3.10) {
      // Below 3.10 the writer resets the indicator in the caller's own document, so the 2.00 rows
      // that started as exempt or non-contributor end as inContribuinte.
      EXPECT_EQ(nfe.Dest.indIEDest, foundation::inContribuinte);
      EXPECT_THAT(dest, Not(HasSubstr("indIEDest")));
    }
  }
}

TEST_F(TNFeWIde, AvulsaPickUpDeliveryAndAuthorisedParties) {
  TNFe nfe = testing::MakeNFe55();
  nfe.Avulsa.CNPJ = "46377222000129";
  nfe.Avulsa.xOrgao = "SECRETARIA DA FAZENDA";
  nfe.Avulsa.matr = "12345";
  nfe.Avulsa.xAgente = "FISCAL";
  nfe.Avulsa.UF = "SP";
  nfe.Avulsa.dEmi = rtl::EncodeDate(2024, 3, 14);
  nfe.Avulsa.vDAR = rtl::Currency::Parse("10.5");
  nfe.Avulsa.repEmi = "DRT-1";
  nfe.Retirada.CNPJCPF = "47508211000101";
  nfe.Retirada.xLgr = "RUA A";
  nfe.Retirada.nro = "1";
  nfe.Retirada.xBairro = "B";
  nfe.Retirada.xMun = "SAO PAULO";
  nfe.Retirada.cMun = 3550308;
  nfe.Retirada.UF = "SP";
  nfe.Entrega.CNPJCPF = "123";  // not zero-filled: alerted
  nfe.Entrega.xLgr = "RUA B";
  nfe.Entrega.nro = "2";
  nfe.Entrega.xBairro = "C";
  nfe.Entrega.cMun = 1234567;
  nfe.Entrega.xMun = "X";
  nfe.Entrega.UF = "XX";
  // Emptying the list first makes the counts below exact, whatever the builder put there.
  nfe.autXML.Clear();
  for (int i = 0; i < 10; ++i) nfe.autXML.Add().CNPJCPF = "17359815000164";
  const std::string xml = Gerar(nfe);
  EXPECT_THAT(xml, HasSubstr("</emit><avulsa><CNPJ>46377222000129</CNPJ><xOrgao>SECRETARIA DA "
                             "FAZENDA</xOrgao><matr>12345</matr><xAgente>FISCAL</xAgente><UF>SP</UF>"
                             "<dEmi>2024-03-14</dEmi><vDAR>10.50</vDAR><repEmi>DRT-1</repEmi>"
                             "</avulsa><dest>"));
  // The short number "123" is written as a CPF despite its alert, so a failed check does not
  // remove the value.
  EXPECT_THAT(xml, HasSubstr("</dest><retirada><CNPJ>47508211000101</CNPJ><xLgr>RUA A</xLgr>"
                             "<nro>001</nro><xBairro>B</xBairro><cMun>3550308</cMun>"
                             "<xMun>SAO PAULO</xMun><UF>SP</UF></retirada><entrega><CPF>123</CPF>"));
  EXPECT_EQ(Contar(xml, "<autXML>"), 10);
  const std::string alertas = Alertas();
  EXPECT_THAT(alertas, HasSubstr("ID:G07/cMun(Código do Município) - Conteúdo inválido."));
  EXPECT_THAT(alertas, HasSubstr("ID:G09/UF(Sigla da UF) - Conteúdo inválido."));
  EXPECT_THAT(alertas, HasSubstr("ID:G02a/CPF(CPF) - Conteúdo inválido."));
  // Ten entries are exactly the limit and must pass; the eleventh added below raises the alert and
  // is still written.
  EXPECT_THAT(alertas, Not(HasSubstr("Máximo 10")));

  nfe.autXML.Add().CNPJCPF = "17359815000164";
  EXPECT_EQ(Contar(Gerar(nfe), "<autXML>"), 11);
  EXPECT_THAT(Alertas(),
              HasSubstr("ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - "
                        "Máximo 10."));
}

}  // namespace
}  // namespace nfe
