// Reading the two real 4.00 documents (a bare NFe and an nfeProc).
#include <gtest/gtest.h>

#include <string>

#include "foundation/time_zone.h"
#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_w.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "xml_schema.h"

namespace nfe {
namespace {

// Both directories end in a slash because the callers append bare file names to them.
const std::string kAmostras = std::string(VST_DATA_DIR) + "/samples/";
const std::string kSchemas = std::string(VST_SCHEMAS_DIR) + "/ve400/";
// The 44 digits follow the national key layout, so the fields checked in ConferirNota can be read
// off it: state 43, year and month 1809, the issuer's CNPJ, model 55, series 001, number
// 000000026, emission type 1, code 00001030 and check digit 1.
const std::string kChave = "43180906929383000163550010000000261000010301";

// The reader is bound to the local invoice and LerXML fills it. A failed read is only recorded, so
// the caller still gets the model as far as it was filled and its own checks then fail too.
TNFe Ler(const std::string& arquivo, bool comoLinhas) {
  TNFe nfe;
  TNFeR r(nfe);
  // As a file read by lines (CR LF) and as the bytes given by a caller (LF).
  if (comoLinhas) r.Leitor().LerArquivo(kAmostras + arquivo);
  else r.Leitor().Arquivo = rtl::ReadFileBytes(kAmostras + arquivo);
  EXPECT_TRUE(r.LerXML());
  return nfe;
}

// Serves both samples, which hold the same invoice. It returns void because the ASSERT macros need
// that, and a failed ASSERT leaves only this function: the calling test carries on.
void ConferirNota(const TNFe& nfe) {
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + kChave);
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 4.0);

  EXPECT_EQ(nfe.Ide.cUF, 43);
  EXPECT_EQ(nfe.Ide.cNF, 1030);
  EXPECT_EQ(nfe.Ide.natOp, "Venda de producao do estabelecimento");
  EXPECT_EQ(nfe.Ide.modelo, 55);
  EXPECT_EQ(nfe.Ide.serie, 1);
  EXPECT_EQ(nfe.Ide.nNF, 26);
  // Dates are numbers with the time of day as the fraction, so this emission date means midnight,
  // which ReescritaValida expects back as T00:00:00.
  EXPECT_DOUBLE_EQ(nfe.Ide.dEmi, rtl::EncodeDate(2018, 9, 25));
  EXPECT_DOUBLE_EQ(nfe.Ide.dSaiEnt, rtl::EncodeDate(2018, 9, 25) + rtl::EncodeTime(15, 14, 0, 0));
  EXPECT_EQ(nfe.Ide.tpNF, tnSaida);
  EXPECT_EQ(nfe.Ide.idDest, foundation::doInterestadual);
  EXPECT_EQ(nfe.Ide.cDV, 1);
  EXPECT_EQ(nfe.Ide.tpAmb, foundation::taHomologacao);
  EXPECT_EQ(nfe.Ide.indPres, foundation::pcPresencial);
  EXPECT_EQ(nfe.Ide.verProc, "fernando");

  EXPECT_EQ(nfe.Emit.CNPJCPF, "06929383000163");
  EXPECT_EQ(nfe.Emit.CRT, foundation::crtSimplesNacional);
  EXPECT_EQ(nfe.Emit.EnderEmit.cMun, 4319901);
  EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 93800000);
  EXPECT_EQ(nfe.Dest.CNPJCPF, "58716523000119");
  EXPECT_EQ(nfe.Dest.indIEDest, foundation::inContribuinte);
  EXPECT_EQ(nfe.Dest.EnderDest.UF, "SP");
  // The CEP is held as an integer, so a leading zero is lost: 04207040 becomes 4207040.
  EXPECT_EQ(nfe.Dest.EnderDest.CEP, 4207040);

  // Fatal, since the item at index 0 is used next.
  ASSERT_EQ(nfe.Det.Count(), 1);
  const TDetCollectionItem& det = nfe.Det[0];
  EXPECT_EQ(det.Prod.nItem, 1);
  EXPECT_EQ(det.Prod.cProd, "11007");
  EXPECT_EQ(det.Prod.cEAN, "SEM GTIN");
  EXPECT_EQ(det.Prod.NCM, "64011000");
  EXPECT_EQ(det.Prod.CEST, "1234567");
  EXPECT_EQ(det.Prod.CFOP, "6101");
  EXPECT_EQ(det.Prod.qCom, rtl::Currency(10));
  EXPECT_DOUBLE_EQ(det.Prod.vUnCom, 50.0);
  EXPECT_EQ(det.Prod.vProd, rtl::Currency(500));
  EXPECT_EQ(det.Prod.IndTot, foundation::itSomaTotalNFe);
  EXPECT_EQ(det.Imposto.ICMS.CSOSN, foundation::csosn202);
  EXPECT_EQ(det.Imposto.ICMS.modBCST, foundation::dbisMargemValorAgregado);
  EXPECT_EQ(det.Imposto.PIS.CST, foundation::pis49);
  EXPECT_EQ(det.Imposto.COFINS.CST, foundation::cof49);

  EXPECT_EQ(nfe.Total.ICMSTot.vProd, rtl::Currency(500));
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, rtl::Currency(500));
  EXPECT_EQ(nfe.Transp.modFrete, mfSemFrete);
  EXPECT_EQ(nfe.Cobr.Fat.nFat, "173");
  ASSERT_EQ(nfe.Cobr.Dup.Count(), 1);
  EXPECT_EQ(nfe.Cobr.Dup[0].nDup, "001");
  EXPECT_DOUBLE_EQ(nfe.Cobr.Dup[0].dVenc, rtl::EncodeDate(2018, 12, 31));
  ASSERT_EQ(nfe.pag.Count(), 1);
  EXPECT_EQ(nfe.pag[0].tPag, foundation::fpDinheiro);
  EXPECT_EQ(nfe.pag[0].vPag, rtl::Currency(500));

  // The URI is held as the bare key, without the "NFe" that infNFe.ID has in front.
  EXPECT_EQ(nfe.signature.URI, kChave);
  EXPECT_EQ(nfe.signature.DigestValue, "Hwr3X8T6PR7EUzdSHZYeHpn14e4=");
  // Only the two ends of the long values are compared here; ReescritaValida compares them whole
  // with the written XML.
  EXPECT_TRUE(nfe.signature.SignatureValue.starts_with("EK204hk3Mb13cgAHaJlIXQB9"));
  EXPECT_TRUE(nfe.signature.SignatureValue.ends_with("PQGpiYBh4w=="));
  EXPECT_TRUE(nfe.signature.X509Certificate.starts_with("MIIH2DCCBcCgAwIBAgIIYLHfq3ww"));
  EXPECT_TRUE(nfe.signature.X509Certificate.ends_with("Edk="));
}

TEST(TNFeRAmostras, NotaSemProtocolo) {
  for (bool linhas : {true, false}) {
    SCOPED_TRACE(linhas);
    const TNFe nfe = Ler("nfe_layout4.xml", linhas);
    ConferirNota(nfe);
    EXPECT_TRUE(nfe.procNFe.nProt.empty());
  }
}

TEST(TNFeRAmostras, NotaComProtocolo) {
  for (bool linhas : {true, false}) {
    SCOPED_TRACE(linhas);
    const TNFe nfe = Ler("nfe_layout4_com_prot.xml", linhas);
    ConferirNota(nfe);
    const TProcNFe& p = nfe.procNFe;
    EXPECT_EQ(p.tpAmb, foundation::taHomologacao);
    EXPECT_EQ(p.verAplic, "RS201809141107");
    EXPECT_EQ(p.chNFe, kChave);
    EXPECT_DOUBLE_EQ(p.dhRecbto, rtl::EncodeDate(2018, 9, 25) + rtl::EncodeTime(16, 21, 5, 0));
    EXPECT_EQ(p.nProt, "143180006932433");
    // Same digest as the invoice's signature, which ties the protocol to this document.
    EXPECT_EQ(p.digVal, "Hwr3X8T6PR7EUzdSHZYeHpn14e4=");
    EXPECT_EQ(p.cStat, 100);
    EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
  }
}

// Written again from the model read, each document is valid 4.00 XML with the
// same key, signature values and protocol.
TEST(TNFeRAmostras, ReescritaValida) {
  // The time zone setting is global to the process, so mode and text are saved here and put back
  // at the end.
  foundation::TTimeZoneModoDeteccao modo = foundation::tzSistema;
  std::string texto;
  foundation::TimeZoneConfGlobal().Ler(modo, texto);
  // Fixes how the offset is found, so that the -03:00 expected below does not depend on the
  // machine's zone.
  foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);
  const struct {
    const char* arquivo;
    const char* schema;
  } casos[] = {{"nfe_layout4.xml", "nfe_v4.00.xsd"},
               {"nfe_layout4_com_prot.xml", "procNFe_v4.00.xsd"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    TNFe nfe = Ler(c.arquivo, false);
    TNFeW w(nfe);
    w.GerarXML();
    // A reference into the writer, valid only while w lives.
    const std::string& xml = w.Gerador().ArquivoFormatoXML;
    EXPECT_EQ(testing::ErrosDeSchema(xml, kSchemas + c.schema), "");
    EXPECT_EQ(nfe.infNFe.ID, "NFe" + kChave);
    EXPECT_EQ(testing::TextoDoElemento(xml, "DigestValue"), nfe.signature.DigestValue);
    EXPECT_EQ(testing::TextoDoElemento(xml, "SignatureValue"), nfe.signature.SignatureValue);
    EXPECT_EQ(testing::TextoDoElemento(xml, "X509Certificate"), nfe.signature.X509Certificate);
    // For the bare NFe the model's nProt is empty, so no protocol text may appear in the output.
    EXPECT_EQ(testing::TextoDoElemento(xml, "nProt"), nfe.procNFe.nProt);
    EXPECT_EQ(testing::TextoDoElemento(xml, "dhEmi"), "2018-09-25T00:00:00-03:00");
  }
  // Reached after failed checks too, as the loop uses only EXPECT; an ASSERT there would return
  // early and leave the changed mode to later tests.
  foundation::TimeZoneConfGlobal().SetModoDeteccao(modo);
  if (modo == foundation::tzManual) foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto);
}

}  // namespace
}  // namespace nfe
