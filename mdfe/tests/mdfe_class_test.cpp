// The manifest model: its initial values and its deep copy.
#include <gtest/gtest.h>

#include "mdfe/mdfe_class.h"
#include "mdfe_fixtures.h"
#include "rtl/exception.h"

namespace mdfe {
namespace {

// Pins the starting value of enumerated fields as well as empty texts and lists. Some of these are
// real choices, not blanks: the environment starts as production, so code that wants homologation
// must set it.
TEST(TMDFeModelo, ANewManifestIsEmptyButForTheGreenChannel) {
  const TMDFe m;
  EXPECT_EQ(m.infMDFe.Id, "");
  EXPECT_EQ(m.infMDFe.versao, 0.0);
  EXPECT_EQ(m.Ide.cUF, 0);
  EXPECT_EQ(m.Ide.modelo, "");
  EXPECT_EQ(m.Ide.tpEmit, teTransportadora);
  EXPECT_EQ(m.Ide.tpTransp, ttNenhum);
  EXPECT_EQ(m.Ide.modal, moRodoviario);
  EXPECT_EQ(m.Ide.tpAmb, foundation::taProducao);
  EXPECT_EQ(m.Ide.indCanalVerde, foundation::tiNao);
  EXPECT_EQ(m.Ide.dhEmi, 0.0);
  EXPECT_TRUE(m.Ide.infMunCarrega.Empty());
  EXPECT_TRUE(m.Ide.infPercurso.Empty());
  EXPECT_TRUE(m.infDoc.infMunDescarga.Empty());
  EXPECT_TRUE(m.seg.Empty());
  EXPECT_TRUE(m.lacres.Empty());
  EXPECT_TRUE(m.autXML.Empty());
  EXPECT_TRUE(m.rodo.veicReboque.Empty());
  EXPECT_TRUE(m.ferrov.vag.Empty());
  EXPECT_EQ(m.tot.qNFe, 0);
  EXPECT_TRUE(m.tot.vCarga.IsZero());
  // The unit has no empty state: a cargo given in kilograms must set uKG, as PreencherBase does.
  EXPECT_EQ(m.tot.cUnid, foundation::uM3);
  EXPECT_EQ(m.rodo.veicTracao.tpRod, foundation::trNaoAplicavel);
  EXPECT_EQ(m.signature.URI, "");
  EXPECT_EQ(m.procMDFe.nProt, "");
}

TEST(TMDFeModelo, VersionAttributeText) {
  TinfMDFe i;
  // Zero and negative versions fall back to 1.00, and the text has two decimals: 3.0 gives
  // versao="3.00".
  for (auto [versao, texto] : {std::pair{0.0, "versao=\"1.00\""}, std::pair{-2.0, "versao=\"1.00\""},
                               std::pair{1.0, "versao=\"1.00\""}, std::pair{3.0, "versao=\"3.00\""}}) {
    i.versao = versao;
    EXPECT_EQ(i.VersaoStr(), texto) << versao;
  }
}

TEST(TMDFeModelo, ListItemsComeWithTheirEmptyChildren) {
  TMDFe m;
  // Add returns a reference to the new item inside the list, so the children checked here are
  // those the manifest holds.
  auto& reb = m.rodo.veicReboque.Add();
  EXPECT_EQ(reb.prop.CNPJCPF, "");
  auto& mun = m.infDoc.infMunDescarga.Add();
  EXPECT_TRUE(mun.infCTe.Empty() && mun.infCT.Empty() && mun.infNFe.Empty() &&
              mun.infNF.Empty() && mun.infMDFeTransp.Empty());
  auto& cte = mun.infCTe.Add();
  EXPECT_TRUE(cte.infEntregaParcial.qtdTotal.IsZero());
  EXPECT_TRUE(cte.infEntregaParcial.qtdParcial.IsZero());
  auto& u = mun.infNF.Add().infUnidTransp.Add();
  EXPECT_TRUE(u.lacUnidTransp.Empty() && u.infUnidCarga.Empty());
  EXPECT_TRUE(m.seg.Add().aver.Empty());
  // valePed exists both directly under rodo and under infANTT. Filling one must leave the other
  // empty, so code has to pick the right one.
  m.rodo.valePed.disp.Add().CNPJForn = "11444777000161";
  EXPECT_TRUE(m.rodo.infANTT.valePed.disp.Empty());
  // The list has one item, at index 0, so index 1 is the first out of range and must throw rather
  // than give a blank item.
  EXPECT_THROW(m.rodo.veicReboque.Items(1), rtl::EListError);
}

// Each change on the copy, with the original's value before it.
TEST(TMDFeModelo, DeepCopyOfAFullManifestSharesNothing) {
  for (const auto& f : testing::Fixturas()) {
    SCOPED_TRACE(f.nome);
    const TMDFe original = f.Criar();
    // A second build that is never copied or changed. Comparing the original with it shows whether
    // a change to the copy leaked back, without repeating fixture values here.
    const TMDFe referencia = f.Criar();
    TMDFe copia = original;
    copia.Ide.infMunCarrega[0].xMunCarrega = "OUTRA";
    copia.emit.enderEmit.xMun = "OUTRA";
    copia.rodo.infANTT.infCIOT.Add().CIOT = "1";
    // Only the road fixture has trailers, and it has two; the others skip this change and its
    // check.
    if (copia.rodo.veicReboque.Count() > 1) copia.rodo.veicReboque[1].prop.xNome = "OUTRO";
    // Only the road fixture has drivers and only the railway one has wagons, so in the others
    // these Clear calls change nothing.
    copia.rodo.veicTracao.condutor.Clear();
    copia.aquav.infTermCarreg.Add();
    copia.ferrov.vag.Clear();
    auto& mun = copia.infDoc.infMunDescarga[0];
    mun.infNFe.Add();
    mun.infCTe.Add();
    // The Add above already put one blank item at the end, so a count over 1 means the fixture had
    // invoices of its own. Road and railway reach 2 + 1 = 3; air and water stop at 1, and their
    // blank item has no units to index.
    if (mun.infNFe.Count() > 1) mun.infNFe[0].infUnidTransp[0].infUnidCarga[0].lacUnidCarga[0].nLacre = "X";
    // The same guard for CT-e: air and water reach 1 + 1 = 2, while road and railway have just the
    // blank one.
    if (mun.infCTe.Count() > 1) mun.infCTe[0].peri[0].nONU = "0000";
    copia.seg[0].aver[0].nAver = "X";
    copia.lacres[0].nLacre = "X";
    copia.autXML.Clear();
    copia.signature.DigestValue = "X";
    copia.procMDFe.nProt = "X";

    EXPECT_EQ(original.Ide.infMunCarrega[0].xMunCarrega, referencia.Ide.infMunCarrega[0].xMunCarrega);
    EXPECT_EQ(original.emit.enderEmit.xMun, referencia.emit.enderEmit.xMun);
    EXPECT_EQ(original.rodo.infANTT.infCIOT.Count(), referencia.rodo.infANTT.infCIOT.Count());
    if (referencia.rodo.veicReboque.Count() > 1) {
      EXPECT_EQ(original.rodo.veicReboque[1].prop.xNome, referencia.rodo.veicReboque[1].prop.xNome);
    }
    EXPECT_EQ(original.rodo.veicTracao.condutor.Count(), referencia.rodo.veicTracao.condutor.Count());
    EXPECT_EQ(original.aquav.infTermCarreg.Count(), referencia.aquav.infTermCarreg.Count());
    EXPECT_EQ(original.ferrov.vag.Count(), referencia.ferrov.vag.Count());
    const auto& omun = original.infDoc.infMunDescarga[0];
    const auto& rmun = referencia.infDoc.infMunDescarga[0];
    EXPECT_EQ(omun.infNFe.Count(), rmun.infNFe.Count());
    EXPECT_EQ(omun.infCTe.Count(), rmun.infCTe.Count());
    // Nothing was added to the reference, so here a count over 0 is enough to show that the
    // fixture has invoices.
    if (rmun.infNFe.Count() > 0) {
      EXPECT_EQ(omun.infNFe[0].infUnidTransp[0].infUnidCarga[0].lacUnidCarga[0].nLacre,
                rmun.infNFe[0].infUnidTransp[0].infUnidCarga[0].lacUnidCarga[0].nLacre);
    }
    if (rmun.infCTe.Count() > 0) {
      EXPECT_EQ(omun.infCTe[0].peri[0].nONU, rmun.infCTe[0].peri[0].nONU);
    }
    // Fixed values will do from here on: PreencherBase writes the same insurance, seals and
    // authorised parties for each modal, and the fixtures leave the signature and protocol empty.
    EXPECT_EQ(original.seg[0].aver[0].nAver, "AV0001");
    EXPECT_EQ(original.lacres[0].nLacre, "L001");
    EXPECT_EQ(original.autXML.Count(), 2);
    EXPECT_EQ(original.signature.DigestValue, "");
    EXPECT_EQ(original.procMDFe.nProt, "");
    // The copy keeps writers of its own.
    EXPECT_NE(&copia.signature.Gerador(), &original.signature.Gerador());
    EXPECT_NE(&copia.procMDFe.Gerador(), &original.procMDFe.Gerador());
  }
}

}  // namespace
}  // namespace mdfe
