// The reader's own rules: defaults, corrections, item numbering, layout
// versions, quote characters and the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/time_zone.h"
#include "foundation/vst_dfe_exception.h"
#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_w.h"
#include "nfe_builder.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace nfe {
namespace {

using ::testing::HasSubstr;

// Feeds TNFeR small hand-made documents, most of them aimed at one reading rule. Doc wraps a body
// in NFe and infNFe, Item builds a det element for that body, and Ler runs the reader over a copy
// of a model and returns it. Handing Ler a filled model shows what a read replaces and what it
// leaves alone. Tests that expect an exception drive TNFeR directly, because Ler expects success.
// Those that also write with TNFeW hold a FusoDaTabela while they do so.
const std::string kId = "NFe35240347508211000101550010000012341123456780";

// A document with the given content of infNFe, its attributes in quotes `q`.
std::string Doc(const std::string& corpo, const std::string& versao = "4.00", char q = '"') {
  // A string rather than the bare char, because adding a char to a literal would move the pointer
  // instead of joining text.
  const std::string a(1, q);
  return "<NFe xmlns=" + a + "http://www.portalfiscal.inf.br/nfe" + a + "><infNFe versao=" + a +
         versao + a + " Id=" + a + kId + a + ">" + corpo + "</infNFe></NFe>";
}

// The UTC offsets of the state table for the tests that write, restored after.
class FusoDaTabela {
public:
  // Saves the current mode and text before switching, so the object must be a named local that
  // outlives the writing; a temporary would restore the old setting at once.
  FusoDaTabela() {
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);
  }
  // The mode goes back first, and the saved text is set again only when that mode is the manual
  // one.
  ~FusoDaTabela() {
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    if (modo_ == foundation::tzManual) foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
  }

private:
  foundation::TTimeZoneModoDeteccao modo_ = foundation::tzSistema;
  std::string texto_;
};

// The model is taken by value: the reader fills this local copy, and the caller's object stays
// available for comparison.
TNFe Ler(const std::string& xml, TNFe nfe = TNFe()) {
  TNFeR r(nfe);
  r.Leitor().Arquivo = xml;
  EXPECT_TRUE(r.LerXML());
  return nfe;
}

// The number n is written as given, so callers can leave gaps. The imposto element is present even
// when its content is empty.
std::string Item(int n, const std::string& cProd, const std::string& imposto = "",
                 char q = '"') {
  const std::string a(1, q);
  return "<det nItem=" + a + std::to_string(n) + a + "><prod><cProd>" + cProd +
         "</cProd></prod><imposto>" + imposto + "</imposto></det>";
}

// The numbers 1, 3 and 7 in the text must come out as 1, 2 and 3, with the products still in
// document order. Both quote characters are tried, since the attributes may use either.
TEST(TNFeRRegras, ItensRenumeradosPelaPosicao) {
  for (char q : {'"', '\''}) {
    SCOPED_TRACE(q);
    // With apostrophes nowhere a versao=" with double quote: items still found.
    const std::string corpo = "\r\n" + Item(1, "A", "", q) + "\r\n" + Item(3, "B", "", q) +
                              "\r\n" + Item(7, "C", "", q) + "\r\n<total></total>";
    const TNFe nfe = Ler(Doc(corpo, "4.00", q));
    ASSERT_EQ(nfe.Det.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nfe.Det[i].Prod.nItem, i + 1);
    EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
    EXPECT_EQ(nfe.Det[1].Prod.cProd, "B");
    EXPECT_EQ(nfe.Det[2].Prod.cProd, "C");
  }
}

TEST(TNFeRRegras, ListasEsvaziadasAoLer) {
  TNFe antes = testing::MakeNFe55();
  // The old model needs more than one item and at least one instalment; otherwise the counts of 1
  // below could not tell a replaced list from a kept one.
  ASSERT_GT(antes.Det.Count(), 1);
  ASSERT_GT(antes.Cobr.Dup.Count(), 0);
  const TNFe nfe = Ler(Doc(Item(1, "X") + "<total></total><cobr><dup><nDup>9</nDup></dup></cobr>"),
                       antes);
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det[0].Prod.cProd, "X");
  ASSERT_EQ(nfe.Cobr.Dup.Count(), 1);
  EXPECT_EQ(nfe.Cobr.Dup[0].nDup, "9");
  // Groups absent from the text keep what the model held.
  EXPECT_EQ(nfe.Emit.CNPJCPF, antes.Emit.CNPJCPF);
}

TEST(TNFeRRegras, CodigoNumericoZero) {
  for (const char* cNF : {"<cNF>00000000</cNF>", ""}) {
    SCOPED_TRACE(cNF);
    const TNFe nfe = Ler(Doc(std::string("<ide><cUF>35</cUF>") + cNF + "</ide>"));
    // A code of zeros and a missing element give the same marker, -2, which the writer later turns
    // back into eight zeros.
    EXPECT_EQ(nfe.Ide.cNF, -2);
  }
  // Written again, the key keeps the numeric code 0.
  FusoDaTabela fuso;
  TNFe nfe = testing::MakeNFe55();
  TNFeW w(nfe);
  w.GerarXML();
  std::string xml = w.Gerador().ArquivoFormatoXML;
  const size_t p = xml.find("<cNF>");
  ASSERT_NE(p, std::string::npos);
  // Skips the 5 characters of <cNF> and overwrites its 8 digits. The Id attribute keeps the old
  // code, so the check on the ID further down proves that writing rebuilds the key from cNF.
  xml.replace(p + 5, 8, "00000000");
  TNFe lido = Ler(xml);
  EXPECT_EQ(lido.Ide.cNF, -2);
  TNFeW w2(lido);
  w2.GerarXML();
  // Skips the 3 letters of the prefix and the 35 digits ahead of the numeric code. In kId the same
  // cut would give 12345678.
  EXPECT_EQ(lido.infNFe.ID.substr(3 + 35, 8), "00000000");
  EXPECT_THAT(w2.Gerador().ArquivoFormatoXML, HasSubstr("<cNF>00000000</cNF>"));
}

TEST(TNFeRRegras, Versao200) {
  const std::string corpo =
      "<ide><indPag>1</indPag><dEmi>2010-05-04</dEmi><dSaiEnt>2010-05-06</dSaiEnt>"
      "<hSaiEnt>14:30:15</hSaiEnt><dhEmi>2011-01-01T00:00:00</dhEmi><idDest>2</idDest></ide>"
      "<pag><tPag>03</tPag><vPag>10.00</vPag></pag>";
  TNFe antes;
  // The 7 differs from the 10.00 in the text, which tells a kept payment from one that was read.
  antes.pag.Add().vPag = 7;
  const TNFe nfe = Ler(Doc(corpo, "2.00"), antes);
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 2.0);
  // In this layout the date comes from dEmi; the dhEmi of 2011 in the same group must have no
  // effect.
  EXPECT_DOUBLE_EQ(nfe.Ide.dEmi, rtl::EncodeDate(2010, 5, 4));
  EXPECT_DOUBLE_EQ(nfe.Ide.dSaiEnt, rtl::EncodeDate(2010, 5, 6));
  EXPECT_DOUBLE_EQ(nfe.Ide.hSaiEnt, rtl::EncodeTime(14, 30, 15, 0));
  EXPECT_EQ(nfe.Ide.indPag, foundation::ipPrazo);
  EXPECT_EQ(nfe.Ide.idDest, foundation::doInterna);  // not read before 3.10
  // No payment list in 2.00: the model's list stays as it was.
  ASSERT_EQ(nfe.pag.Count(), 1);
  EXPECT_EQ(nfe.pag[0].vPag, rtl::Currency(7));
}

TEST(TNFeRRegras, Pagamentos) {
  const std::string v4 =
      "<ide><dhEmi>2024-03-15T10:30:00-03:00</dhEmi></ide>"
      "<pag><detPag><indPag>0</indPag><tPag>03</tPag><vPag>80.00</vPag><card><tpIntegra>1</tpIntegra>"
      "<CNPJ>01027058000191</CNPJ><tBand>02</tBand><cAut>ABC123</cAut></card></detPag>"
      "<detPag><tPag>01</tPag><vPag>25.00</vPag></detPag><vTroco>5.00</vTroco></pag>";
  TNFe nfe = Ler(Doc(v4));
  // The clock time is kept as written, 10:30, without shifting it by the -03:00 offset.
  EXPECT_DOUBLE_EQ(nfe.Ide.dEmi, rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(10, 30, 0, 0));
  ASSERT_EQ(nfe.pag.Count(), 2);
  // The change belongs to the list as a whole, not to one of its payments.
  EXPECT_EQ(nfe.pag.vTroco, rtl::Currency(5));
  EXPECT_EQ(nfe.pag[0].tPag, foundation::fpCartaoCredito);
  EXPECT_EQ(nfe.pag[0].vPag, rtl::Currency(80));
  EXPECT_EQ(nfe.pag[0].tpIntegra, foundation::tiPagIntegrado);
  EXPECT_EQ(nfe.pag[0].CNPJ, "01027058000191");
  EXPECT_EQ(nfe.pag[0].tBand, foundation::bcMasterCard);
  EXPECT_EQ(nfe.pag[0].cAut, "ABC123");
  EXPECT_EQ(nfe.pag[1].tPag, foundation::fpDinheiro);

  // 3.10: the list elements are the pag elements themselves.
  const std::string v3 =
      "<pag><tPag>01</tPag><vPag>1.50</vPag></pag><pag><tPag>03</tPag><vPag>2.50</vPag></pag>";
  nfe = Ler(Doc(v3, "3.10"));
  ASSERT_EQ(nfe.pag.Count(), 2);
  EXPECT_EQ(nfe.pag[1].vPag, rtl::Currency(2.5));
}

TEST(TNFeRRegras, CSTPorSubgrupo) {
  const struct {
    const char* icms;
    foundation::TfisCSTIcms cst;
  } casos[] = {
      {"<ICMSPart><orig>0</orig><CST>90</CST><UFST>MG</UFST></ICMSPart>", foundation::cstPart90},
      {"<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>", foundation::cstPart10},
      {"<ICMSST><orig>0</orig><CST>60</CST></ICMSST>", foundation::cstRep60},
      {"<ICMSST><orig>0</orig><CST>41</CST></ICMSST>", foundation::cstRep41},
      {"<ICMS90><orig>0</orig><CST>90</CST></ICMS90>", foundation::cst90},
      {"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", foundation::cst60},
  };
  // The digits alone do not decide the value, the enclosing group does: 90 gives cstPart90 inside
  // ICMSPart but cst90 inside ICMS90, and 60 gives cstRep60 inside ICMSST but cst60 inside ICMS60.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.icms);
    const TNFe nfe = Ler(Doc(Item(1, "A", std::string("<ICMS>") + c.icms + "</ICMS>") + "<total/>"));
    ASSERT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, c.cst);
  }
}

TEST(TNFeRRegras, CSTdoIPIpelaOperacao) {
  const std::string soEnquadramento = "<IPI><clEnq>00001</clEnq><cEnq>999</cEnq></IPI>";
  const struct {
    const char* tpNF;
    std::string ipi;
    foundation::TfisCstIpi cst;
  } casos[] = {
      {"1", soEnquadramento, foundation::ipi03},
      {"0", soEnquadramento, foundation::ipi53},
      {"1", "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>", foundation::ipi52},
      {"1", "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>5.0000</pIPI>"
            "<vIPI>5.00</vIPI></IPITrib></IPI>",
       foundation::ipi50},
  };
  // Without IPINT or IPITrib the CST follows tpNF: 1 gives ipi03 and 0 gives ipi53. When a
  // subgroup is present its own CST wins, as 52 and 50 do here with tpNF 1.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ipi);
    const TNFe nfe = Ler(Doc(std::string("<ide><tpNF>") + c.tpNF + "</tpNF></ide>" +
                             Item(1, "A", c.ipi) + "<total/>"));
    ASSERT_EQ(nfe.Det.Count(), 1);
    const TIPI& ipi = nfe.Det[0].Imposto.IPI;
    EXPECT_EQ(ipi.CST, c.cst);
    // The first two cases also hold clEnq with 00001, which must not be taken for cEnq.
    EXPECT_EQ(ipi.cEnq, "999");
  }
}

TEST(TNFeRRegras, DestinatarioEPais) {
  // There is no dest group here; model 65 alone is enough to set the recipient as a
  // non-contributor.
  TNFe nfe = Ler(Doc("<ide><mod>65</mod></ide>"));
  EXPECT_EQ(nfe.Dest.indIEDest, foundation::inNaoContribuinte);

  TNFe antes;
  // A foreign country is set beforehand to show that an enderDest without cPais and xPais resets
  // both to Brazil instead of keeping the old values.
  antes.Dest.EnderDest.cPais = 1600;
  antes.Dest.EnderDest.xPais = "CHINA";
  nfe = Ler(Doc("<dest><CPF>12345678909</CPF><xNome>FULANO</xNome><enderDest><xLgr>RUA A</xLgr>"
                "<UF>SP</UF></enderDest><indIEDest>9</indIEDest></dest>"),
            antes);
  EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
  EXPECT_EQ(nfe.Dest.indIEDest, foundation::inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
}

TEST(TNFeRRegras, QrCodeSemCDATA) {
  // Doc does not fit here because infNFeSupl stands beside infNFe, not inside it. The CDATA
  // wrapper must vanish while the address and its bars stay whole.
  const TNFe nfe = Ler(
      "<NFe><infNFe versao=\"4.00\" Id=\"" + kId + "\"></infNFe><infNFeSupl><qrCode><![CDATA["
      "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35240347508211000101650010000012341123456780|2|2|1|AB12"
      "]]></qrCode><urlChave>https://www.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl></NFe>");
  EXPECT_EQ(nfe.infNFeSupl.qrCode,
            "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35240347508211000101650010000012341123456780|2|2|1|AB12");
  EXPECT_EQ(nfe.infNFeSupl.urlChave, "https://www.nfce.fazenda.sp.gov.br/consulta");
}

// Layouts before 4.00 carry the natural-gas share as pMixGN.
TEST(TNFeRRegras, PercentualDaMisturaDeGas) {
  for (double versao : {2.0, 3.10}) {
    SCOPED_TRACE(versao);
    FusoDaTabela fuso;
    TNFe nfe = testing::MakeNFe55();
    nfe.infNFe.SetVersao(versao);
    TComb& c = nfe.Det[0].Prod.comb;
    c.cProdANP = 210203001;
    c.descANP = "GLP";
    c.pMixGN = rtl::Currency(12.5);
    c.UFcons = "MG";
    TNFeW w(nfe);
    w.GerarXML();
    // Stops the test if the writer left the element out, since the read below would then prove
    // nothing. The closing tag is not part of the match, so further decimals are accepted.
    ASSERT_THAT(w.Gerador().ArquivoFormatoXML, HasSubstr("<pMixGN>12.50"));
    const TNFe lido = Ler(w.Gerador().ArquivoFormatoXML);
    EXPECT_EQ(lido.Det[0].Prod.comb.pMixGN, rtl::Currency(12.5));
  }
}

TEST(TNFeRRegras, AtributosAusentes) {
  const struct {
    std::string xml;
    const char* mensagem;
  } casos[] = {
      {"<NFe><infNFe versao=\"4.00\"><ide/></infNFe></NFe>", "Não encontrei o atributo: Id"},
      {"<NFe><infNFe versao=\"4.00\" Id=\"NFe\"></infNFe></NFe>", "Não encontrei o atributo: Id"},
      {"<NFe><infNFe Id=\"" + kId + "\"></infNFe></NFe>", "Não encontrei o atributo: versao"},
      {"<NFe><infNFe versao=\"quatro\" Id=\"" + kId + "\"></infNFe></NFe>",
       "Não encontrei o atributo: versao"},
      {"", "Não encontrei o atributo: Id"},
  };
  // An Id holding just the prefix and a versao that is no number count as missing. The empty text
  // lacks both attributes and reports Id, so that one is checked first.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.xml);
    TNFe nfe;
    // A marker value: if it is still 77 after the failure, the reader stopped before touching the
    // ide group.
    nfe.Ide.nNF = 77;
    TNFeR r(nfe);
    r.Leitor().Arquivo = c.xml;
    try {
      r.LerXML();
      ADD_FAILURE() << "sem exceção";
    } catch (const foundation::EVstDFeException&) {
      ADD_FAILURE() << "classe errada";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), c.mensagem);
      // The exact class matters as well as the message: callers get the plain base exception, not
      // a derived one.
      EXPECT_STREQ(e.ClassName(), "Exception");
    }
    EXPECT_EQ(nfe.Ide.nNF, 77);  // nothing else written
  }
}

TEST(TNFeRRegras, ErrosDeConversao) {
  const std::string casos[] = {
      Doc("<det nItem=\"x\"><prod/></det><total/>"),
      Doc("<det nItem=\"\"><prod/></det><total/>"),
      Doc("<ide><dhEmi>2024-13-01T10:00:00-03:00</dhEmi></ide>"),
      Doc("<ide><dhEmi>2024-03-AAT10:00:00</dhEmi></ide>"),
      Doc("<cobr><dup><dVenc>31/12/2024</dVenc></dup></cobr>"),
      Doc("<cana><forDia><qtde>1.0</qtde></forDia></cana>"),
      Doc("<cana><forDia dia=\"um\"><qtde>1.0</qtde></forDia></cana>"),
      Doc("<total><ICMSTot><vNF>1E300</vNF></ICMSTot></total>"),
  };
  // Item numbers, the dia attribute and dates are strict: empty, missing or malformed ones raise
  // an error instead of falling back to 0. The last case is a well-formed number, but 1E300 is far
  // too large for an amount.
  for (const std::string& xml : casos) {
    SCOPED_TRACE(xml);
    TNFe nfe;
    TNFeR r(nfe);
    r.Leitor().Arquivo = xml;
    EXPECT_THROW(r.LerXML(), rtl::EConvertError);
  }
}

// Numbers that are not numbers read as 0, as the field reader gives them.
TEST(TNFeRRegras, NumerosInvalidosValemZero) {
  // A lone comma works as the decimal separator, so 12,5 is 12.5, but 1.234,56 mixes both
  // separators and gives 0. The fourteen-digit serie does not fit its integer field and also gives
  // 0 instead of raising an error.
  const TNFe nfe = Ler(Doc(
      "<ide><nNF>abc</nNF><serie>99999999999999</serie></ide>"
      "<total><ICMSTot><vProd>12,5</vProd><vNF>dez</vNF><vBC>1.234,56</vBC></ICMSTot></total>"));
  EXPECT_EQ(nfe.Ide.nNF, 0);
  EXPECT_EQ(nfe.Ide.serie, 0);
  EXPECT_EQ(nfe.Total.ICMSTot.vProd, rtl::Currency(12.5));
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, rtl::Currency(0));
  EXPECT_EQ(nfe.Total.ICMSTot.vBC, rtl::Currency(0));
}

}  // namespace
}  // namespace nfe
