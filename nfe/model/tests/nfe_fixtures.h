#pragma once
// Fixture invoices for the item and tax writers: one realistic document per
// tax situation and per kind of product, built on the invoices of
// nfe_builder.h. Each is a whole NF-e or NFC-e with a placeholder signature,
// ready to be written and checked against the national schema.
//
//   for (const auto& f : nfe::testing::FixturasItens()) { TNFe nfe = f.Criar(); ... }
#include <string>
#include <vector>

#include "nfe/model/tests/nfe_builder.h"

namespace nfe::testing {

// Values of the right shape (base64) in place of a real signature, so that
// the writer emits the Signature element the schema requires. Nothing here
// is signed; the signature itself is the signer's business and its tests'.
inline void AssinaturaFicticia(TNFe& nfe) {
  nfe.signature.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
  nfe.signature.SignatureValue = "AAECAwQFBgcICQoLDA0ODw==";
  nfe.signature.X509Certificate = "MIIBfTCCASOgAwIBAgIUAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
}

namespace fixturas {

using foundation::TfisCSTIcms;
using foundation::TfisCSOSNIcms;

inline Currency C(const char* v) { return Currency::Parse(v); }

// Keeps only the first item and makes totals, bill and payment match it.
inline void SomenteItem1(TNFe& nfe) {
  while (nfe.Det.Count() > 1) nfe.Det.Delete(nfe.Det.Count() - 1);
  const TDetCollectionItem& d = nfe.Det[0];
  const TImposto& i = d.Imposto;
  auto& t = nfe.Total.ICMSTot;
  t = TICMSTot{};
  t.vBC = i.ICMS.vBC;
  t.vICMS = i.ICMS.vICMS;
  t.vBCST = i.ICMS.vBCST;
  t.vST = i.ICMS.vICMSST;
  t.vProd = d.Prod.vProd;
  t.vDesc = d.Prod.vDesc;
  t.vII = i.II.vII;
  t.vIPI = i.IPI.vIPI;
  t.vPIS = i.PIS.vPIS;
  t.vCOFINS = i.COFINS.vCOFINS;
  t.vNF = d.Prod.vProd - d.Prod.vDesc + i.ICMS.vICMSST + i.IPI.vIPI;
  t.vTotTrib = i.vTotTrib;
  if (nfe.Cobr.Dup.Count() > 0) {
    nfe.Cobr.Fat.vOrig = t.vNF;
    nfe.Cobr.Fat.vLiq = t.vNF;
    while (nfe.Cobr.Dup.Count() > 1) nfe.Cobr.Dup.Delete(nfe.Cobr.Dup.Count() - 1);
    nfe.Cobr.Dup[0].vDup = t.vNF;
  }
  if (nfe.pag.Count() > 0) nfe.pag[0].vPag = t.vNF;
}

// A recipient abroad (import supplier or export customer).
inline void DestinatarioExterior(TNFe& nfe, const char* idEstrangeiro, const char* nome,
                                 const char* rua, int cPais, const char* xPais) {
  auto& d = nfe.Dest;
  d = TDest{};
  d.idEstrangeiro = idEstrangeiro;
  d.xNome = nome;
  d.EnderDest.xLgr = rua;
  d.EnderDest.nro = "100";
  d.EnderDest.xBairro = "CENTRO";
  d.EnderDest.cMun = 9999999;
  d.EnderDest.xMun = "EXTERIOR";
  d.EnderDest.UF = "EX";
  d.EnderDest.cPais = cPais;
  d.EnderDest.xPais = xPais;
  d.indIEDest = foundation::inNaoContribuinte;
  nfe.Ide.idDest = foundation::doExterior;
}

// The normal-regime NF-e (SP to a contributor in MG) with the first item's
// ICMS replaced; the other two items stay at CST 00.
template <class Ajuste>
TNFe NormalComICMS(TfisCSTIcms cst, Ajuste ajustar) {
  TNFe nfe = MakeNFe55();
  TICMS& icms = nfe.Det[0].Imposto.ICMS;
  icms = TICMS{};
  icms.orig = foundation::oeNacional;
  icms.CST = cst;
  icms.modBC = foundation::dbiValorOperacao;
  icms.modBCST = foundation::dbisMargemValorAgregado;
  ajustar(icms);
  return nfe;
}

// The Simples Nacional NF-e (RS, final consumer) with the first item's CSOSN replaced.
template <class Ajuste>
TNFe SimplesComCSOSN(TfisCSOSNIcms csosn, Ajuste ajustar) {
  TNFe nfe = MakeNFe55Simples();
  TICMS& icms = nfe.Det[0].Imposto.ICMS;
  icms = TICMS{};
  icms.orig = foundation::oeNacional;
  icms.CST = foundation::cstICMSSN;
  icms.CSOSN = csosn;
  icms.modBC = foundation::dbiValorOperacao;
  icms.modBCST = foundation::dbisMargemValorAgregado;
  ajustar(icms);
  return nfe;
}

// Own ICMS on the first item (R$ 459.00 at 12%).
inline void ICMSProprio(TICMS& i) {
  i.vBC = C("459.00");
  i.pICMS = 12;
  i.vICMS = C("55.08");
}

// ICMS ST with a 40% margin at the destination's 18%.
inline void ICMSST(TICMS& i) {
  i.pMVAST = 40;
  i.vBCST = C("642.60");
  i.pICMSST = 18;
  i.vICMSST = C("60.59");
}

// ICMS ST withheld before and passed on to the destination state.
inline void RetidoERepassado(TICMS& i) {
  i.vBCSTRet = C("459.00");
  i.vICMSSubstituto = C("27.54");
  i.vICMSSTRet = C("55.08");
  i.vBCSTDest = C("459.00");
  i.vICMSSTDest = C("82.62");
}

inline TNFe Servico() {
  TNFe nfe = MakeNFe55();
  SomenteItem1(nfe);
  auto& det = detail::NovoItem(
      nfe, detail::ItemDados{"SRV-010", "INSTALACAO E MONTAGEM DE PRATELEIRAS METALICAS", "00",
                             "6933", "UN", 1, 300, 300, 0});
  auto& iss = det.Imposto.ISSQN;
  iss.vBC = 300;
  iss.vAliq = 5;
  iss.vISSQN = 15;
  iss.cMunFG = 3550308;
  iss.cListServ = "14.06";
  iss.indISS = foundation::iiExigivel;
  iss.indIncentivo = foundation::iiNao;
  det.Imposto.PIS.CST = foundation::pis01;
  det.Imposto.PIS.vBC = 300;
  det.Imposto.PIS.pPIS = C("1.65");
  det.Imposto.PIS.vPIS = C("4.95");
  det.Imposto.COFINS.CST = foundation::cof01;
  det.Imposto.COFINS.vBC = 300;
  det.Imposto.COFINS.pCOFINS = C("7.60");
  det.Imposto.COFINS.vCOFINS = C("22.80");
  auto& s = nfe.Total.ISSQNtot;
  s.vServ = 300;
  s.vBC = 300;
  s.vISS = 15;
  s.vPIS = C("4.95");
  s.vCOFINS = C("22.80");
  s.dCompet = rtl::EncodeDate(2024, 3, 15);
  s.cRegTrib = foundation::RTISSMEEPP;
  nfe.Total.ICMSTot.vNF += 300;
  nfe.Cobr.Fat.vOrig = nfe.Cobr.Fat.vLiq = nfe.Cobr.Dup[0].vDup = nfe.Total.ICMSTot.vNF;
  nfe.pag[0].vPag = nfe.Total.ICMSTot.vNF;
  return nfe;
}

// Hardware tools imported from China through the port of Santos.
inline TNFe Importacao() {
  TNFe nfe = MakeNFe55();
  nfe.Ide.tpNF = tnEntrada;
  nfe.Ide.natOp = "COMPRA PARA COMERCIALIZACAO - IMPORTACAO";
  DestinatarioExterior(nfe, "91440300MA5DA1234X", "SHENZHEN HARDWARE TOOLS CO LTD",
                       "BAOAN AVENUE 88", 1600, "CHINA, REPUBLICA POPULAR");
  auto& det = nfe.Det[0];
  det.Prod.CFOP = "3102";
  det.Imposto.II.vBc = C("459.00");
  det.Imposto.II.vDespAdu = C("35.00");
  det.Imposto.II.vII = C("72.00");
  auto& di = det.Prod.DI.Add();
  di.nDi = "250123456789";
  di.dDi = rtl::EncodeDate(2024, 3, 8);
  di.xLocDesemb = "PORTO DE SANTOS";
  di.UFDesemb = "SP";
  di.dDesemb = rtl::EncodeDate(2024, 3, 12);
  di.tpViaTransp = foundation::tvMaritima;
  di.vAFRMM = C("45.90");
  di.tpIntermedio = foundation::tiContaPropria;
  di.cExportador = "SZHT-0091";
  auto& adi = di.adi.Add();
  adi.nAdicao = 1;
  adi.nSeqAdi = 1;
  adi.cFabricante = "SZHT-0091";
  SomenteItem1(nfe);
  nfe.Cobr = TCobr{};
  nfe.Transp.modFrete = mfContaEmitente;
  return nfe;
}

// Tools bought for export (indirect export through this trading company)
// and shipped to Buenos Aires.
inline TNFe Exportacao() {
  TNFe nfe = MakeNFe55();
  nfe.Ide.natOp = "EXPORTACAO DE MERCADORIA COM FIM ESPECIFICO DE EXPORTACAO";
  DestinatarioExterior(nfe, "30712345679", "FERRETERIA DEL PLATA SA", "AVENIDA CORRIENTES 1234",
                       639, "ARGENTINA");
  auto& det = nfe.Det[0];
  det.Prod.CFOP = "7102";
  det.Imposto.ICMS = TICMS{};
  det.Imposto.ICMS.CST = foundation::cst41;
  det.Imposto.IPI = TIPI{};
  det.Imposto.IPI.CST = foundation::ipi54;
  det.Imposto.IPI.cEnq = "301";
  det.Imposto.PIS = TPIS{};
  det.Imposto.PIS.CST = foundation::pis08;
  det.Imposto.COFINS = TCOFINS{};
  det.Imposto.COFINS.CST = foundation::cof08;
  auto& e = det.Prod.detExport.Add();
  e.nRE = "250012345001";
  e.chNFe = MakeNFe55Simples().infNFe.ID.substr(3);
  e.qExport = 10;
  SomenteItem1(nfe);
  nfe.exporta.UFSaidaPais = "SP";
  nfe.exporta.xLocExporta = "PORTO DE SANTOS";
  return nfe;
}

// A new car sold by the dealer.
inline TNFe Veiculo() {
  TNFe nfe = MakeNFe55();
  auto& p = nfe.Det[0].Prod;
  p.cProd = "POLO-TSI-25";
  p.xProd = "AUTOMOVEL POLO HIGHLINE 1.0 TSI FLEX 2024/2025";
  p.NCM = "87032100";
  p.uCom = p.uTrib = "UN";
  p.qCom = p.qTrib = 1;
  p.vUnCom = p.vUnTrib = 459;
  auto& v = p.veicProd;
  v.tpOP = toVendaConcessionaria;
  v.chassi = "9BWAG5BZ8SP012345";
  v.cCor = "0001";
  v.xCor = "BRANCO PURO";
  v.pot = "116";
  v.Cilin = "0999";
  v.pesoL = "1081";
  v.pesoB = "1181";
  v.nSerie = "AB1234567";
  v.tpComb = "16";
  v.nMotor = "DLAA12345";
  v.CMT = "0001.5000";
  v.dist = "2566";
  v.anoMod = 2025;
  v.anoFab = 2024;
  v.tpPint = "S";
  v.tpVeic = 6;
  v.espVeic = 1;
  v.VIN = "N";
  v.condVeic = cvAcabado;
  v.cMod = "123456";
  v.cCorDENATRAN = "04";
  v.lota = 5;
  v.tpRest = 0;
  SomenteItem1(nfe);
  return nfe;
}

// An antibiotic from a pharmaceutical distributor, with its batch.
inline TNFe Medicamento() {
  TNFe nfe = MakeNFe55();
  auto& p = nfe.Det[0].Prod;
  p.cProd = "AMOX-500";
  p.xProd = "AMOXICILINA 500MG CAPSULAS CX 21";
  p.NCM = "30041012";
  auto& m = p.med.Add();
  m.cProdANVISA = "1004300890017";
  m.nLote = "L2403A";
  m.qLote = 10;
  m.dFab = rtl::EncodeDate(2024, 1, 10);
  m.dVal = rtl::EncodeDate(2026, 1, 10);
  m.vPMC = C("45.30");
  auto& r = p.rastro.Add();
  r.nLote = "L2403A";
  r.qLote = 10;
  r.dFab = rtl::EncodeDate(2024, 1, 10);
  r.dVal = rtl::EncodeDate(2026, 1, 10);
  SomenteItem1(nfe);
  return nfe;
}

// A pistol sold to a registered dealer.
inline TNFe Arma() {
  TNFe nfe = MakeNFe55();
  auto& p = nfe.Det[0].Prod;
  p.cProd = "PST-380";
  p.xProd = "PISTOLA SEMIAUTOMATICA CAL .380 ACP";
  p.NCM = "93020000";
  p.uCom = p.uTrib = "UN";
  auto& a = p.arma.Add();
  a.tpArma = taUsoPermitido;
  a.nSerie = "KBS123456";
  a.nCano = "C789012";
  a.descr = "PISTOLA SEMIAUTOMATICA CALIBRE .380 ACP, 15 TIROS, ACABAMENTO OXIDADO";
  SomenteItem1(nfe);
  return nfe;
}

// Petrol from a distributor, with the CIDE per litre.
inline TNFe Combustivel() {
  TNFe nfe = MakeNFe55();
  auto& p = nfe.Det[0].Prod;
  p.cProd = "GAS-C";
  p.xProd = "GASOLINA C COMUM";
  p.NCM = "27101259";
  p.CFOP = "6102";
  p.uCom = p.uTrib = "L";
  p.qCom = p.qTrib = 5000;
  p.vUnCom = p.vUnTrib = 0.0918;
  p.vProd = C("459.00");
  auto& c = p.comb;
  c.cProdANP = 320102001;
  c.descANP = "GASOLINA C COMUM";
  c.pMixGN = 0;
  c.UFcons = "MG";
  c.CIDE.qBCProd = 5000;
  c.CIDE.vAliqProd = C("0.1000");
  c.CIDE.vCIDE = C("500.00");
  SomenteItem1(nfe);
  return nfe;
}

// Bottled LPG: the share of petroleum-derived gas is exactly 100%.
inline TNFe GLP() {
  TNFe nfe = Combustivel();
  auto& p = nfe.Det[0].Prod;
  p.cProd = "GLP-P13";
  p.xProd = "GAS LIQUEFEITO DE PETROLEO P13";
  p.NCM = "27111910";
  p.uCom = p.uTrib = "KG";
  auto& c = p.comb;
  c.cProdANP = 210203001;
  c.descANP = "GLP";
  c.pGLP = 100;
  c.vPart = C("120.00");
  c.CIDE = TCIDE{};
  return nfe;
}

// A sale from São Paulo to a consumer in Minas Gerais: the destination
// state's share of the ICMS and its poverty fund.
inline TNFe InterestadualConsumidorFinal() {
  TNFe nfe = MakeNFe55();
  nfe.Ide.indFinal = foundation::cfConsumidorFinal;
  nfe.Ide.indPres = foundation::pcInternet;
  auto& d = nfe.Dest;
  d.CNPJCPF = "12345678909";
  d.xNome = "MARIA APARECIDA DOS SANTOS";
  d.IE.clear();
  d.indIEDest = foundation::inNaoContribuinte;
  auto& u = nfe.Det[0].Imposto.ICMSUFDest;
  u.vBCUFDest = C("459.00");
  u.vBCFCPUFDest = C("459.00");
  u.pFCPUFDest = 2;
  u.pICMSUFDest = 18;
  u.pICMSInter = 12;
  u.pICMSInterPart = 100;
  u.vFCPUFDest = C("9.18");
  u.vICMSUFDest = C("27.54");
  u.vICMSUFRemet = 0;
  SomenteItem1(nfe);
  nfe.Total.ICMSTot.vFCPUFDest = u.vFCPUFDest;
  nfe.Total.ICMSTot.vICMSUFDest = u.vICMSUFDest;
  return nfe;
}

}  // namespace fixturas

// The same invoice as a layout 3.10 document would have held it: items
// without a GTIN leave cEAN empty ("SEM GTIN" came with 4.00), carriage by the
// issuer's own vehicle is written as "by the issuer" (modFrete 3 and 4 came
// with 4.00), Mercosul plates in the older form, and the NFC-e QR code in
// its first version.
inline void AdaptarPara310(TNFe& nfe) {
  nfe.infNFe.SetVersao(3.10);
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    auto& p = nfe.Det[i].Prod;
    if (p.cEAN == "SEM GTIN") p.cEAN.clear();
    if (p.cEANTrib == "SEM GTIN") p.cEANTrib.clear();
  }
  auto& tr = nfe.Transp;
  if (tr.modFrete == mfProprioRemetente || tr.modFrete == mfProprioDestinatario) {
    tr.modFrete = mfContaEmitente;
  }
  // ABC1D23 -> ABC1323: the fifth character's letter A..J becomes 0..9.
  const auto placaAntiga = [](std::string& placa) {
    if (placa.size() == 7 && placa[4] >= 'A' && placa[4] <= 'J') placa[4] = static_cast<char>('0' + (placa[4] - 'A'));
  };
  placaAntiga(tr.veicTransp.placa);
  for (int i = 0; i < tr.Reboque.Count(); ++i) placaAntiga(tr.Reboque[i].placa);
  if (!nfe.infNFeSupl.qrCode.empty()) {
    const auto hex = [](std::string_view s) {
      static const char* d = "0123456789abcdef";
      std::string h;
      for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
      }
      return h;
    };
    nfe.infNFeSupl.qrCode =
        "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
        "ConsultaQRCode.aspx?chNFe=" + nfe.infNFe.ID.substr(3) +
        "&nVersao=100&tpAmb=2&dhEmi=" + hex("2024-11-29T18:42:17-02:00") +
        "&vNF=67.80&vICMS=12.20&digVal=" + hex("2jmj7l5rSw0yVb/vlWAYkK/YBwk=") +
        "&cIdToken=000001&cHashQRCode=" + hex("0123456789abcdefghij");
    nfe.infNFeSupl.urlChave.clear();
  }
}

struct FixturaItem {
  const char* nome;
  TNFe (*Criar)();
};

// Every fixture, named for the test output. A name ending in "(4.00)" marks
// a situation that exists only from layout 4.00.
inline const std::vector<FixturaItem>& FixturasItens() {
  using namespace fixturas;
  using namespace foundation;
  static const std::vector<FixturaItem> lista = {
      {"ICMS00", [] {
         return NormalComICMS(cst00, [](TICMS& i) {
           ICMSProprio(i);
           i.pFCP = 2;
           i.vFCP = C("9.18");
         });
       }},
      {"ICMS10", [] {
         return NormalComICMS(cst10, [](TICMS& i) {
           ICMSProprio(i);
           ICMSST(i);
           i.vBCFCPST = C("642.60");
           i.pFCPST = 2;
           i.vFCPST = C("12.85");
         });
       }},
      {"ICMS20", [] {
         return NormalComICMS(cst20, [](TICMS& i) {
           i.pRedBC = C("33.33");
           i.vBC = C("306.02");
           i.pICMS = 12;
           i.vICMS = C("36.72");
           i.vICMSDeson = C("18.36");
           i.motDesICMS = mdiOutros;
         });
       }},
      {"ICMS30", [] {
         return NormalComICMS(cst30, [](TICMS& i) {
           ICMSST(i);
           i.vICMSST = C("115.67");
           i.vICMSDeson = C("55.08");
           i.motDesICMS = mdiSuframa;
         });
       }},
      {"ICMS40", [] {
         return NormalComICMS(cst40, [](TICMS& i) {
           i.vICMSDeson = C("55.08");
           i.motDesICMS = mdiSuframa;
         });
       }},
      {"ICMS41", [] { return NormalComICMS(cst41, [](TICMS&) {}); }},
      {"ICMS50", [] { return NormalComICMS(cst50, [](TICMS&) {}); }},
      {"ICMS51", [] {
         return NormalComICMS(cst51, [](TICMS& i) {
           i.vBC = C("459.00");
           i.pICMS = 18;
           i.vICMSOp = C("82.62");
           i.pDif = C("33.33");
           i.vICMSDif = C("27.54");
           i.vICMS = C("55.08");
         });
       }},
      {"ICMS60", [] {
         return NormalComICMS(cst60, [](TICMS& i) {
           i.vBCSTRet = C("459.00");
           i.pST = 18;
           i.vICMSSubstituto = C("27.54");
           i.vICMSSTRet = C("55.08");
           i.vBCFCPSTRet = C("459.00");
           i.pFCPSTRet = 2;
           i.vFCPSTRet = C("9.18");
         });
       }},
      {"ICMS70", [] {
         return NormalComICMS(cst70, [](TICMS& i) {
           i.pRedBC = 20;
           i.vBC = C("367.20");
           i.pICMS = 12;
           i.vICMS = C("44.06");
           i.pMVAST = 40;
           i.pRedBCST = 20;
           i.vBCST = C("514.08");
           i.pICMSST = 18;
           i.vICMSST = C("48.47");
           i.vICMSDeson = C("11.02");
           i.motDesICMS = mdiOutros;
         });
       }},
      {"ICMS90", [] {
         return NormalComICMS(cst90, [](TICMS& i) {
           ICMSProprio(i);
           i.vBCFCP = C("459.00");
           i.pFCP = 1;
           i.vFCP = C("4.59");
           i.pMVAST = 30;
           i.vBCST = C("596.70");
           i.pICMSST = 18;
           i.vICMSST = C("52.33");
           i.vICMSDeson = 5;
           i.motDesICMS = mdiOutros;
         });
       }},
      {"ICMSPart10", [] {
         return NormalComICMS(cstPart10, [](TICMS& i) {
           ICMSProprio(i);
           i.pRedBC = 10;
           ICMSST(i);
           i.pBCOp = 50;
           i.UFST = "MG";
         });
       }},
      {"ICMSPart90", [] {
         return NormalComICMS(cstPart90, [](TICMS& i) {
           ICMSProprio(i);
           ICMSST(i);
           i.pBCOp = 50;
           i.UFST = "MG";
         });
       }},
      {"ICMSST41", [] { return NormalComICMS(cstRep41, RetidoERepassado); }},
      {"ICMSST60", [] { return NormalComICMS(cstRep60, RetidoERepassado); }},
      {"CSOSN101", [] { return MakeNFe55Simples(); }},
      {"CSOSN102", [] { return SimplesComCSOSN(csosn102, [](TICMS&) {}); }},
      {"CSOSN201", [] {
         return SimplesComCSOSN(csosn201, [](TICMS& i) {
           i.pMVAST = 40;
           i.vBCST = C("781.20");
           i.pICMSST = 17;
           i.vICMSST = C("37.94");
           i.vBCFCPST = C("781.20");
           i.pFCPST = 2;
           i.vFCPST = C("15.62");
           i.pCredSN = C("2.56");
           i.vCredICMSSN = C("14.28");
         });
       }},
      {"CSOSN202", [] {
         return SimplesComCSOSN(csosn202, [](TICMS& i) {
           i.pMVAST = 40;
           i.pRedBCST = 10;
           i.vBCST = C("703.08");
           i.pICMSST = 17;
           i.vICMSST = C("24.66");
         });
       }},
      {"CSOSN500", [] {
         return SimplesComCSOSN(csosn500, [](TICMS& i) {
           i.vBCSTRet = C("558.00");
           i.pST = 17;
           i.vICMSSTRet = C("94.86");
           i.vBCEfet = C("558.00");
           i.pICMSEfet = 17;
           i.vICMSEfet = C("94.86");
         });
       }},
      {"CSOSN900", [] {
         return SimplesComCSOSN(csosn900, [](TICMS& i) {
           i.vBC = C("558.00");
           i.pICMS = 17;
           i.vICMS = C("94.86");
           i.vBCST = C("700.00");
           i.pICMSST = 17;
           i.vICMSST = C("24.14");
           i.pCredSN = C("2.56");
           i.vCredICMSSN = C("14.28");
         });
       }},
      {"ServicoISSQN", Servico},
      {"ImportacaoDI", Importacao},
      {"Exportacao", Exportacao},
      {"VeiculoNovo", Veiculo},
      {"Medicamento", Medicamento},
      {"Arma", Arma},
      {"CombustivelCIDE", Combustivel},
      {"GLP", GLP},
      {"NFCeCartao", MakeNFCe65},
      {"InterestadualConsumidorFinal", InterestadualConsumidorFinal},
  };
  return lista;
}

}  // namespace nfe::testing
