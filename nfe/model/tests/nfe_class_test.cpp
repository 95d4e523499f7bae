/*
 * Checks the in-memory invoice tree rooted at TNFe: the values a fresh tree starts with, how its
 * version is read and printed, what its lists do at their bounds, and that a copy duplicates the
 * nested data. The last two tests turn to the sample invoices from the testing::Make functions and
 * check that their identifiers are valid and their sums agree. The copy test uses those samples
 * too and counts on three items, a first volume with two seals and a single payment in MakeNFe55,
 * so a change to that sample has to be matched here. Each test builds its own objects, so their
 * order does not matter.
 */
#include "nfe/model/nfe_class.h"

#include <gtest/gtest.h>

#include "foundation/cpf_cnpj.h"
#include "foundation/inscricao_estadual.h"
#include "nfe_builder.h"
#include "rtl/exception.h"

namespace nfe {
namespace {

using rtl::Currency;

// Zero and negative versions count as unset and read as 2, while a positive number comes back as
// it was given. The text form always has two decimals, so 3.1 prints as 3.10 and 10 as 10.00.
TEST(TNFe, VersionUnsetReadsAsTwo) {
  struct Caso {
    double versao;
    double lida;
    const char* texto;
  };
  const Caso casos[] = {
      {0, 2, "versao=\"2.00\""},  {4, 4, "versao=\"4.00\""},    {3.1, 3.1, "versao=\"3.10\""},
      {-1, 2, "versao=\"2.00\""}, {10, 10, "versao=\"10.00\""}, {2, 2, "versao=\"2.00\""},
  };
  // This object never sees SetVersao, which separates the starting state from an explicit 0 in the
  // table below.
  TNFe nova;
  EXPECT_EQ(nova.infNFe.Versao(), 2.0);
  EXPECT_EQ(nova.infNFe.VersaoStr(), "versao=\"2.00\"");
  for (const auto& c : casos) {
    TNFe nfe;
    nfe.infNFe.SetVersao(c.versao);
    EXPECT_EQ(nfe.infNFe.Versao(), c.lida) << c.versao;
    EXPECT_EQ(nfe.infNFe.VersaoStr(), c.texto) << c.versao;
  }
}

// Pins the state that code filling an invoice can count on before it sets a field. Reordering an
// enumeration or dropping an initial value shows up here.
TEST(TNFe, Defaults) {
  const TNFe nfe;
  // Addresses start in Brazil, the issuer under the normal regime.
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(nfe.Emit.CRT, foundation::crtRegimeNormal);
  // Every other enumeration at its first value, numbers 0, texts empty.
  EXPECT_EQ(nfe.Ide.tpNF, tnEntrada);
  EXPECT_EQ(nfe.Ide.tpAmb, foundation::taProducao);
  EXPECT_EQ(nfe.Ide.tpEmis, foundation::teNormal);
  EXPECT_EQ(nfe.Ide.indPag, foundation::ipVista);
  EXPECT_EQ(nfe.Ide.finNFe, fnNormal);
  EXPECT_EQ(nfe.Ide.modelo, 0);
  EXPECT_EQ(nfe.Ide.dEmi, 0.0);
  EXPECT_EQ(nfe.Dest.indIEDest, foundation::inContribuinte);
  EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
  EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, foundation::RTISSMicroempresaMunicipal);
  EXPECT_TRUE(nfe.Total.ICMSTot.vNF.IsZero());
  EXPECT_TRUE(nfe.pag.vTroco.IsZero());
  EXPECT_TRUE(nfe.infNFe.ID.empty());
  EXPECT_EQ(nfe.procNFe.tpAmb, foundation::taProducao);
  EXPECT_TRUE(nfe.procNFe.nProt.empty());
  EXPECT_TRUE(nfe.signature.DigestValue.empty());
  // Every list starts empty.
  EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
  EXPECT_EQ(nfe.autXML.Count(), 0);
  EXPECT_EQ(nfe.Det.Count(), 0);
  EXPECT_EQ(nfe.pag.Count(), 0);
  EXPECT_EQ(nfe.Cobr.Dup.Count(), 0);
  EXPECT_EQ(nfe.Transp.Vol.Count(), 0);
  EXPECT_EQ(nfe.Transp.Reboque.Count(), 0);
  EXPECT_EQ(nfe.InfAdic.obsCont.Count(), 0);
  EXPECT_EQ(nfe.InfAdic.obsFisco.Count(), 0);
  EXPECT_EQ(nfe.InfAdic.procRef.Count(), 0);
  EXPECT_EQ(nfe.cana.fordia.Count(), 0);
  EXPECT_EQ(nfe.cana.deduc.Count(), 0);
}

// List items carry defaults of their own, which exist only once Add has created the item. Add
// returns a reference to the stored item, so the checks read the object inside the list and not a
// copy.
TEST(TNFe, NewItemDefaults) {
  TNFe nfe;
  auto& det = nfe.Det.Add();
  auto& p = det.Prod;
  // The starting value is ieNenhum, which the conversion tests map to an empty text, so an item
  // without this indicator differs from one marked S or N.
  EXPECT_EQ(p.indEscala, ieNenhum);
  EXPECT_EQ(p.IndTot, foundation::itSomaTotalNFe);
  // A count cannot be negative, so a sum of 0 proves that all six lists are empty.
  EXPECT_EQ(p.DI.Count() + p.NVE.Count() + p.detExport.Count() + p.rastro.Count() + p.med.Count() +
                p.arma.Count(),
            0);
  EXPECT_EQ(p.veicProd.tpOP, toVendaConcessionaria);
  EXPECT_EQ(p.veicProd.condVeic, cvAcabado);
  EXPECT_EQ(p.DI.Add().tpViaTransp, foundation::tvMaritima);
  EXPECT_EQ(det.Prod.arma.Add().tpArma, taUsoPermitido);

  const auto& i = det.Imposto;
  EXPECT_EQ(i.ICMS.orig, foundation::oeNacional);
  EXPECT_EQ(i.ICMS.CST, foundation::cst00);
  EXPECT_EQ(i.ICMS.CSOSN, foundation::csosnVazio);
  EXPECT_EQ(i.ICMS.modBC, foundation::dbiMargemValorAgregado);
  EXPECT_EQ(i.ICMS.modBCST, foundation::dbisPrecoTabelado);
  EXPECT_EQ(i.ICMS.motDesICMS, foundation::mdiTaxi);
  EXPECT_EQ(i.IPI.CST, foundation::ipi00);
  EXPECT_EQ(i.PIS.CST, foundation::pis01);
  EXPECT_EQ(i.COFINS.CST, foundation::cof01);
  EXPECT_EQ(i.ISSQN.cSitTrib, foundation::ISSQNcSitTribVazio);
  EXPECT_EQ(i.ISSQN.indISSRet, foundation::iirSim);
  EXPECT_EQ(i.ISSQN.indISS, foundation::iiExigivel);
  EXPECT_EQ(i.ISSQN.indIncentivo, foundation::iiSim);
  EXPECT_TRUE(i.ICMS.vICMS.IsZero());
  EXPECT_TRUE(i.ICMSUFDest.vICMSUFDest.IsZero());

  auto& pag = nfe.pag.Add();
  // A payment starts at ipNenhum, unlike Ide.indPag, which starts at ipVista; the two fields share
  // an enumeration but not a default.
  EXPECT_EQ(pag.indPag, foundation::ipNenhum);
  EXPECT_EQ(pag.tPag, foundation::fpDinheiro);
  EXPECT_EQ(pag.tpIntegra, foundation::tiNaoInformado);
  EXPECT_EQ(pag.tBand, foundation::bcVisa);
  EXPECT_EQ(nfe.InfAdic.procRef.Add().indProc, foundation::ipSEFAZ);
}

// The unit price is a double and keeps all ten decimals, while quantities are held to four places.
// Storing 2.34567 as a quantity therefore rounds it to 2.3457, and the fifth decimal is lost at
// the assignment, not when printing.
TEST(TNFe, ValuesKeepTheirPlaces) {
  TProd p;
  p.vUnCom = 18.7551234567;
  p.qCom = Currency::Parse("1.2345");
  EXPECT_EQ(p.vUnCom, 18.7551234567);
  EXPECT_EQ(p.qCom.ToString(4), "1.2345");
  p.qTrib = 2.34567;  // a quantity keeps four places
  EXPECT_EQ(p.qTrib.ToString(4), "2.3457");
}

// Fills places at different depths before copying: a list within a list (DI and adi), plain
// members of an item, the signature, the protocol and the change on the payment list. A member
// left out of a copy constructor would then show up as a missing value.
TEST(TNFe, CopyIsDeepAndIndependent) {
  TNFe original = testing::MakeNFe55();
  original.Ide.NFref.Add().refNFe = "35240347508211000101550010000012001402135871";
  auto& di = original.Det[0].Prod.DI.Add();
  di.nDi = "2401234567";
  di.adi.Add().nAdicao = 1;
  di.adi.Add().nAdicao = 2;
  auto& comb = original.Det[1].Prod.comb;
  comb.pGLP = Currency::Parse("60.1234");
  comb.pGNn = 25;
  comb.pGNi = 14;
  comb.vPart = Currency::Parse("3.5");
  original.Det[1].Prod.med.Add().cProdANVISA = "1234567890123";
  original.Det[2].Imposto.ICMS.vICMSSubstituto = Currency::Parse("7.77");
  original.Det[2].Imposto.ICMS.CST = foundation::cst60;
  original.signature.DigestValue = "digest";
  original.procNFe.nProt = "135240000012345";
  // vTroco belongs to the payment list itself and not to one of its entries, so copying the
  // entries alone would lose it.
  original.pag.vTroco = Currency::Parse("1.50");

  TNFe copia(original);
  EXPECT_EQ(copia.infNFe.ID, original.infNFe.ID);
  EXPECT_EQ(copia.Det.Count(), 3);
  EXPECT_EQ(copia.Det[0].Prod.DI[0].adi.Count(), 2);
  EXPECT_EQ(copia.Det[1].Prod.comb.pGLP, Currency::Parse("60.1234"));
  EXPECT_EQ(copia.Det[1].Prod.comb.vPart, Currency::Parse("3.5"));
  EXPECT_EQ(copia.Det[1].Prod.med[0].cProdANVISA, "1234567890123");
  EXPECT_EQ(copia.Det[2].Imposto.ICMS.vICMSSubstituto, Currency::Parse("7.77"));
  EXPECT_EQ(copia.Transp.Vol[0].Lacres.Count(), 2);
  EXPECT_EQ(copia.pag.vTroco, Currency::Parse("1.50"));
  EXPECT_EQ(copia.pag.Count(), 1);
  EXPECT_EQ(copia.signature.DigestValue, "digest");
  EXPECT_EQ(copia.procNFe.nProt, "135240000012345");
  // Separate objects, not shared ones.
  EXPECT_NE(&copia.Det[0], &original.Det[0]);
  EXPECT_NE(&copia.Transp.Vol[0].Lacres[0], &original.Transp.Vol[0].Lacres[0]);
  // Gerador gives access to an object held by the signature; two invoices must not end up with the
  // same one.
  EXPECT_NE(&copia.signature.Gerador(), &original.signature.Gerador());

  // Changing the copy leaves the original as it was.
  copia.Det[0].Prod.xProd = "OUTRO";
  copia.Det[0].Prod.DI[0].adi[1].nAdicao = 99;
  copia.Det.Delete(2);
  // The seal is edited before the list is cleared because the two steps catch different mistakes:
  // the edit reveals a shared item, the clearing a shared list.
  copia.Transp.Vol[0].Lacres[0].nLacre = "X";
  copia.Transp.Vol[0].Lacres.Clear();
  copia.pag[0].vPag = 1;
  copia.pag.vTroco = 0;
  copia.Ide.NFref.Clear();
  copia.Emit.EnderEmit.xMun = "CAMPINAS";
  copia.procNFe.nProt.clear();
  EXPECT_EQ(original.Det.Count(), 3);
  EXPECT_EQ(original.Det[0].Prod.xProd, "PARAFUSO SEXTAVADO ACO 1/4 X 2 CX 100");
  EXPECT_EQ(original.Det[0].Prod.DI[0].adi[1].nAdicao, 2);
  EXPECT_EQ(original.Transp.Vol[0].Lacres.Count(), 2);
  EXPECT_EQ(original.Transp.Vol[0].Lacres[0].nLacre, "LAC0001");
  EXPECT_EQ(original.pag[0].vPag, Currency::Parse("1149.09"));
  EXPECT_EQ(original.pag.vTroco, Currency::Parse("1.50"));
  EXPECT_EQ(original.Ide.NFref.Count(), 1);
  EXPECT_EQ(original.Emit.EnderEmit.xMun, "SAO PAULO");
  EXPECT_EQ(original.procNFe.nProt, "135240000012345");

  // Assignment replaces every list of the target with copies.
  TNFe alvo = testing::MakeNFCe65();
  // The target begins as another invoice with its own items and payments, so anything the
  // assignment skipped or appended would show in the counts, the model or the QR code text.
  alvo = original;
  EXPECT_EQ(alvo.Det.Count(), 3);
  EXPECT_EQ(alvo.pag.Count(), 1);
  EXPECT_EQ(alvo.Ide.modelo, 55);
  EXPECT_TRUE(alvo.infNFeSupl.qrCode.empty());
}

// A copy of an invoice with no version set still reads 2.0, and a later assignment over that copy
// must bring the new 3.1 along instead of keeping the earlier value.
TEST(TNFe, CopyGivesAnUnsetVersionExplicitly) {
  TNFe original;
  TNFe copia(original);
  EXPECT_EQ(copia.infNFe.Versao(), 2.0);
  EXPECT_EQ(copia.infNFe.VersaoStr(), "versao=\"2.00\"");
  original.infNFe.SetVersao(3.1);
  copia = original;
  EXPECT_EQ(copia.infNFe.VersaoStr(), "versao=\"3.10\"");
}

// Items and Delete accept 0 to Count - 1, so on an empty list even index 0 raises. Insert takes a
// position: 1 is refused on an empty list, while 0 works on a list of one and moves the old entry
// to index 1.
TEST(TNFe, ListIndexOutsideRaises) {
  TNFe nfe;
  nfe.Ide.NFref.Add();
  EXPECT_NO_THROW(nfe.Ide.NFref.Items(0));
  EXPECT_THROW(nfe.Ide.NFref.Items(1), rtl::EListError);
  EXPECT_THROW(nfe.Ide.NFref.Items(-1), rtl::EListError);
  EXPECT_THROW(nfe.Det.Items(0), rtl::EListError);
  EXPECT_THROW(nfe.pag.Delete(0), rtl::EListError);
  EXPECT_THROW(nfe.Transp.Vol.Insert(1), rtl::EListError);
  // Insert keeps the order of the items.
  nfe.autXML.Add().CNPJCPF = "B";
  nfe.autXML.Insert(0).CNPJCPF = "A";
  EXPECT_EQ(nfe.autXML[0].CNPJCPF, "A");
  EXPECT_EQ(nfe.autXML[1].CNPJCPF, "B");
}

// A one-digit code is padded before the lookup, so 2 and 02 give the same text. A code that is not
// found comes back unchanged, and an empty one stays empty. TipoCombustivelToDescricao has another
// format, without spaces around the hyphen and with a suffix for unknown codes.
TEST(TveicProd, CombDescricao) {
  struct Caso {
    const char* tpComb;
    const char* descricao;
  };
  const Caso casos[] = {
      {"02", "02 - GASOLINA"},
      {"2", "02 - GASOLINA"},
      {"1", "01 - ALCOOL"},
      {"18", "18 - GASOLINA/ELETRICO"},
      {"19", "19"},
      {"", ""},
      {"FLEX", "FLEX"},
  };
  for (const auto& c : casos) {
    TveicProd v;
    v.tpComb = c.tpComb;
    EXPECT_EQ(v.CombDescricao(), c.descricao) << c.tpComb;
  }
}

// The shared test invoices must carry valid identifiers: the writer and
// reader tests rely on them.
TEST(NFeBuilder, IdentifiersAreValid) {
  for (const TNFe& nfe :
       {testing::MakeNFe55(), testing::MakeNFe55Simples(), testing::MakeNFCe65()}) {
    // The ID is the prefix NFe followed by the 44-character access key, so the key starts at index
    // 3.
    const std::string chave = nfe.infNFe.ID.substr(3);
    // This has to be an ASSERT: substr throws when its start lies beyond the end, so the checks
    // below must not run on a key that is too short.
    ASSERT_EQ(chave.size(), 44u) << nfe.infNFe.ID;
    EXPECT_EQ(nfe.infNFe.ID.substr(0, 3), "NFe");
    // The last character of the key, at index 43, is the check digit and must agree with cDV.
    // Characters 6 to 19 are the issuer's CNPJ.
    EXPECT_EQ(chave.substr(43), rtl::IntToStr(nfe.Ide.cDV));
    EXPECT_EQ(chave.substr(6, 14), nfe.Emit.CNPJCPF);
    EXPECT_TRUE(foundation::ValidarCNPJ(nfe.Emit.CNPJCPF)) << nfe.Emit.CNPJCPF;
    const std::string& dest = nfe.Dest.CNPJCPF;
    // Eleven characters mean a CPF; any other length is checked as a CNPJ.
    EXPECT_TRUE(dest.size() == 11 ? foundation::ValidarCPF(dest) : foundation::ValidarCNPJ(dest))
        << dest;
    struct IE {
      std::string numero, uf;
    };
    // A state registration is checked against the rules of its state, so the number travels with
    // its UF. The issuer's is always checked, the recipient's and the carrier's when filled in.
    std::vector<IE> ies = {{nfe.Emit.IE, nfe.Emit.EnderEmit.UF}};
    if (!nfe.Dest.IE.empty()) ies.push_back({nfe.Dest.IE, nfe.Dest.EnderDest.UF});
    if (!nfe.Transp.Transporta.IE.empty())
      ies.push_back({nfe.Transp.Transporta.IE, nfe.Transp.Transporta.UF});
    for (const auto& ie : ies) {
      foundation::TVerificacaoIE v;
      v.Documento = ie.numero;
      v.UF = ie.uf;
      foundation::VerificarInscricaoEstadual(v);
      // The verdict comes back in the same structure: an empty Mensagem means the number was
      // accepted.
      EXPECT_EQ(v.Mensagem, "") << ie.numero << " " << ie.uf;
    }
    for (const auto& p : nfe.pag) {
      if (!p.CNPJ.empty()) {
        EXPECT_TRUE(foundation::ValidarCNPJ(p.CNPJ)) << p.CNPJ;
      }
    }
  }
}

TEST(NFeBuilder, TotalsAddUp) {
  for (const TNFe& nfe :
       {testing::MakeNFe55(), testing::MakeNFe55Simples(), testing::MakeNFCe65()}) {
    // Declared inside the loop so that the sums restart from zero for each invoice.
    Currency vProd, vDesc, vBC, vICMS, vIPI, vPIS, vCOFINS, vTotTrib, vPag;
    for (const auto& d : nfe.Det) {
      // The product is worked out in double because the unit price can have more places than
      // Currency keeps. For example, 3 units at 18.7551234567 give 56.2653703701, which must be
      // stored as 56.27.
      EXPECT_EQ(d.Prod.vProd, Currency(d.Prod.qCom.ToDouble() * d.Prod.vUnCom).Round(2))
          << d.Prod.cProd;
      vProd += d.Prod.vProd;
      vDesc += d.Prod.vDesc;
      vBC += d.Imposto.ICMS.vBC;
      vICMS += d.Imposto.ICMS.vICMS;
      vIPI += d.Imposto.IPI.vIPI;
      vPIS += d.Imposto.PIS.vPIS;
      vCOFINS += d.Imposto.COFINS.vCOFINS;
      vTotTrib += d.Imposto.vTotTrib;
    }
    const auto& t = nfe.Total.ICMSTot;
    EXPECT_EQ(t.vProd, vProd);
    EXPECT_EQ(t.vDesc, vDesc);
    EXPECT_EQ(t.vBC, vBC);
    EXPECT_EQ(t.vICMS, vICMS);
    EXPECT_EQ(t.vIPI, vIPI);
    EXPECT_EQ(t.vPIS, vPIS);
    EXPECT_EQ(t.vCOFINS, vCOFINS);
    EXPECT_EQ(t.vTotTrib, vTotTrib);
    // The invoice total starts from the goods less discounts and adds vST, freight, insurance,
    // other costs, vII and vIPI. vICMS, vPIS, vCOFINS and vTotTrib are left out of it.
    EXPECT_EQ(t.vNF, t.vProd - t.vDesc + t.vST + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI);
    for (const auto& p : nfe.pag) vPag += p.vPag;
    // Payments may exceed the total by the change given: 50.00 paid with 1.50 returned settles an
    // invoice of 48.50.
    EXPECT_EQ(vPag - nfe.pag.vTroco, t.vNF);
    // With instalments present, their sum, the net billed amount and the invoice total must all be
    // equal, so a rounding remainder has to go into one of the instalments.
    if (nfe.Cobr.Dup.Count() > 0) {
      Currency vDup;
      for (const auto& d : nfe.Cobr.Dup) vDup += d.vDup;
      EXPECT_EQ(vDup, nfe.Cobr.Fat.vLiq);
      EXPECT_EQ(nfe.Cobr.Fat.vLiq, t.vNF);
    }
  }
}

}  // namespace
}  // namespace nfe
