/*
 * Fills declarations in a fixed sequence: the shared sale header, then issuer, recipient, items,
 * totals, transport and payments, with the access key derived last because it is computed from
 * header and issuer fields. Amounts are literals, not calculations, so changing a quantity, price
 * or rate means correcting by hand the item's taxes, the totals and any bill or payment that
 * depends on them. The fillers assign and append but clear nothing, so they expect an empty
 * declaration; a second call on the same object would add another set of items and payments.
 */
#pragma once
// Test data: whole, realistic invoices for the writer, reader and envelope
// tests. Every identifier carries correct check digits (CNPJ, CPF, state
// registrations, access key), municipalities are real IBGE codes, and the
// totals, bills and payments add up to the items.
//
//   nfe::TNFe nfe = nfe::testing::MakeNFe55();       // normal regime, SP -> MG, 3 items
//   nfe::testing::PreencherNFe55Simples(outra);     // Simples Nacional, RS, 2 items
//   nfe::TNFe cupom = nfe::testing::MakeNFCe65();   // consumer invoice, SP, card and cash
#include <string>
#include <string_view>

#include "nfe/model/nfe_class.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe::testing {

using rtl::Currency;

// 44-digit access key: cUF, AAMM, CNPJ, model, series, number, issue type,
// numeric code and the modulo-11 check digit (weights 2..9 from the right).
inline std::string ChaveDeAcesso(const TNFe& nfe) {
  // Reads the issue date, the issuer's number and most of the identification, so all of these must
  // be set beforehand. The padded widths 2+2+2+14+2+3+9+1+8 give 43 digits, and the check digit
  // makes 44. The issuer number must hold digits only, since each character is turned into a
  // number by subtracting '0'. A year such as 2024 contributes just 24.
  const auto parts = rtl::DecodeDateTime(nfe.Ide.dEmi);
  std::string chave = rtl::FillLeftToWidth(rtl::IntToStr(nfe.Ide.cUF), 2, '0') +
                      rtl::FillLeftToWidth(rtl::IntToStr(parts.year % 100), 2, '0') +
                      rtl::FillLeftToWidth(rtl::IntToStr(parts.month), 2, '0') +
                      rtl::FillLeftToWidth(nfe.Emit.CNPJCPF, 14, '0') +
                      rtl::FillLeftToWidth(rtl::IntToStr(nfe.Ide.modelo), 2, '0') +
                      rtl::FillLeftToWidth(rtl::IntToStr(nfe.Ide.serie), 3, '0') +
                      rtl::FillLeftToWidth(rtl::IntToStr(nfe.Ide.nNF), 9, '0') +
                      foundation::TipoEmissaoToStr(nfe.Ide.tpEmis) +
                      rtl::FillLeftToWidth(rtl::IntToStr(nfe.Ide.cNF), 8, '0');
  // The sum runs from the last digit to the first. The weight starts at 2, rises by one per digit
  // and falls back to 2 after 9, so the ninth digit from the right weighs 2 again.
  int soma = 0;
  int peso = 2;
  for (auto it = chave.rbegin(); it != chave.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0. A
  // remainder of 5 gives 6.
  const int dv = resto < 2 ? 0 : 11 - resto;
  return chave + rtl::IntToStr(dv);
}

// Sets cDV and infNFe.ID from the identification already filled in.
inline void AtualizarChave(TNFe& nfe) {
  // The key is computed once and feeds both fields, so cDV always matches the last digit of the
  // ID. Nothing refreshes them later: a test that changes the number, series, date or issuer
  // afterwards has to call this again, or the ID will describe the old values.
  const std::string chave = ChaveDeAcesso(nfe);
  nfe.Ide.cDV = chave.back() - '0';
  nfe.infNFe.ID = "NFe" + chave;
}

namespace detail {

// Shared by PreencherNFe55 and PreencherNFCe65, so an edit here changes the access keys or
// contents of both. The CEP is an integer and loses its leading zero: 01208000 is held as 1208000.
inline void EmitentePaulista(TNFe& nfe) {
  auto& e = nfe.Emit;
  e.CNPJCPF = "47508211000101";
  e.xNome = "COMERCIAL PAULISTA DE FERRAGENS LTDA";
  e.xFant = "FERRAGENS PAULISTA";
  e.EnderEmit.xLgr = "RUA DOS ANDRADAS";
  e.EnderEmit.nro = "1250";
  e.EnderEmit.xCpl = "SALA 3";
  e.EnderEmit.xBairro = "SANTA IFIGENIA";
  e.EnderEmit.cMun = 3550308;
  e.EnderEmit.xMun = "SAO PAULO";
  e.EnderEmit.UF = "SP";
  e.EnderEmit.CEP = 1208000;
  e.EnderEmit.cPais = 1058;
  e.EnderEmit.xPais = "BRASIL";
  e.EnderEmit.fone = "1133214455";
  e.IE = "110042490114";
  e.IM = "12345678";
  e.CNAE = "4744001";
  e.CRT = foundation::crtRegimeNormal;
}

// The per-item values passed to NovoItem, initialised by position, so the order of the fields
// matters to every call. vProd is the gross value, before vDesc is taken off.
struct ItemDados {
  const char* cProd;
  const char* xProd;
  const char* NCM;
  const char* CFOP;
  const char* uCom;
  Currency qCom;
  double vUnCom;
  Currency vProd;
  Currency vDesc;
};

// Appends an item and fills its product part only; taxes, vTotTrib and additional text are left to
// the caller through the returned reference. The fillers finish with one item before adding the
// next, so they do not depend on a reference surviving a later Add.
inline TDetCollectionItem& NovoItem(TNFe& nfe, const ItemDados& d) {
  auto& det = nfe.Det.Add();
  auto& p = det.Prod;
  // Read after the Add, so the count already includes this item and numbering starts at 1.
  p.nItem = nfe.Det.Count();
  p.cProd = d.cProd;
  p.cEAN = "SEM GTIN";
  p.xProd = d.xProd;
  p.NCM = d.NCM;
  p.CFOP = d.CFOP;
  p.uCom = d.uCom;
  p.qCom = d.qCom;
  p.vUnCom = d.vUnCom;
  p.vProd = d.vProd;
  p.cEANTrib = "SEM GTIN";
  // The taxable unit, quantity and price repeat the commercial ones, so both pairs multiply to the
  // same vProd.
  p.uTrib = d.uCom;
  p.qTrib = d.qCom;
  p.vUnTrib = d.vUnCom;
  p.vDesc = d.vDesc;
  p.IndTot = foundation::itSomaTotalNFe;
  return det;
}

// ICMS at the normal regime (CST 00) and PIS/COFINS at the basic rates.
inline void TributarNormal(TDetCollectionItem& det, Currency vBC, Currency pICMS,
                           Currency vICMS, Currency vPIS, Currency vCOFINS) {
  // One base serves ICMS, PIS and COFINS, and the tax amounts are stored as given, without
  // checking them against the rates. Callers pass values already rounded to cents: a base of
  // 459.00 gives 55.08 at 12%, 7.5735 or 7.57 at 1.65%, and 34.884 or 34.88 at 7.60%.
  auto& i = det.Imposto;
  i.ICMS.orig = foundation::oeNacional;
  i.ICMS.CST = foundation::cst00;
  i.ICMS.modBC = foundation::dbiValorOperacao;
  i.ICMS.vBC = vBC;
  i.ICMS.pICMS = pICMS;
  i.ICMS.vICMS = vICMS;
  i.PIS.CST = foundation::pis01;
  i.PIS.vBC = vBC;
  // Parsed from text, so the decimal rate does not pass through a binary double.
  i.PIS.pPIS = Currency::Parse("1.65");
  i.PIS.vPIS = vPIS;
  i.COFINS.CST = foundation::cof01;
  i.COFINS.vBC = vBC;
  i.COFINS.pCOFINS = Currency::Parse("7.60");
  i.COFINS.vCOFINS = vCOFINS;
}

// What every invoice here shares: a layout 4.00 sale, issued the normal way
// by this program, in homologation.
inline TIde& VendaEmHomologacao(TNFe& nfe) {
  // Must run before AtualizarChave, because tpEmis is part of the access key. The returned
  // reference lets each filler complete the same identification with its state, model, series,
  // number and dates.
  nfe.infNFe.SetVersao(4.0);
  auto& ide = nfe.Ide;
  ide.tpNF = tnSaida;
  ide.tpEmis = foundation::teNormal;
  ide.tpAmb = foundation::taHomologacao;
  ide.finNFe = fnNormal;
  ide.procEmi = foundation::peAplicativoContribuinte;
  ide.verProc = "Vestrel 1.0";
  return ide;
}

// The rate is fixed at 5, so vIPI has to be 5% of vBC rounded to cents: 459.00 gives 22.95, and
// 450.12 gives 22.506, stored as 22.51.
inline void IPI(TDetCollectionItem& det, Currency vBC, Currency vIPI) {
  auto& ipi = det.Imposto.IPI;
  ipi.cEnq = "999";
  ipi.CST = foundation::ipi50;
  ipi.vBC = vBC;
  ipi.pIPI = 5;
  ipi.vIPI = vIPI;
}

}  // namespace detail

// A normal-regime NF-e 4.00 (model 55) from a São Paulo wholesaler to a
// distributor in Belo Horizonte: three items with ICMS, IPI, PIS and COFINS,
// a carrier paid by the recipient, two volumes with seals, a bill in three
// instalments paid by bank slip.
inline void PreencherNFe55(TNFe& nfe) {
  auto& ide = detail::VendaEmHomologacao(nfe);
  // State code 35 agrees with the issuer's SP and with the first two digits of cMunFG. The
  // recipient is in MG, which is why idDest is interstate and the items use CFOP 6102.
  ide.cUF = 35;
  ide.cNF = 40213587;
  ide.natOp = "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS";
  ide.modelo = 55;
  ide.serie = 1;
  ide.nNF = 1234;
  ide.dEmi = rtl::EncodeDateTime(2024, 3, 15, 10, 30, 0);
  ide.dSaiEnt = rtl::EncodeDateTime(2024, 3, 15, 14, 0, 0);
  ide.idDest = foundation::doInterestadual;
  ide.cMunFG = 3550308;
  ide.tpImp = foundation::tiRetrato;
  ide.indFinal = foundation::cfNao;
  ide.indPres = foundation::pcTeleatendimento;

  detail::EmitentePaulista(nfe);

  auto& d = nfe.Dest;
  d.CNPJCPF = "17359815000164";
  d.xNome = "DISTRIBUIDORA MINEIRA DE MATERIAIS LTDA";
  d.EnderDest.xLgr = "AVENIDA AFONSO PENA";
  d.EnderDest.nro = "3000";
  d.EnderDest.xBairro = "CENTRO";
  d.EnderDest.cMun = 3106200;
  d.EnderDest.xMun = "BELO HORIZONTE";
  d.EnderDest.UF = "MG";
  d.EnderDest.CEP = 30130009;
  d.EnderDest.cPais = 1058;
  d.EnderDest.xPais = "BRASIL";
  d.EnderDest.fone = "3132105500";
  d.indIEDest = foundation::inContribuinte;
  d.IE = "0623079040081";
  d.Email = "compras@distmineira.com.br";

  nfe.autXML.Add().CNPJCPF = "39053344705";  // the issuer's accountant

  using detail::ItemDados;
  auto& i1 = detail::NovoItem(nfe, ItemDados{"FER-001", "PARAFUSO SEXTAVADO ACO 1/4 X 2 CX 100",
                                              "73181500", "6102", "CX", 10, 45.90,
                                              Currency::Parse("459.00"), 0});
  detail::TributarNormal(i1, Currency::Parse("459.00"), 12, Currency::Parse("55.08"),
                         Currency::Parse("7.57"), Currency::Parse("34.88"));
  detail::IPI(i1, Currency::Parse("459.00"), Currency::Parse("22.95"));
  // The sum of this item's taxes: 55.08 + 7.57 + 34.88 + 22.95 = 120.48. The other two items
  // follow the same rule.
  i1.Imposto.vTotTrib = Currency::Parse("120.48");

  // A unit value with more than four places, as the layout allows.
  auto& i2 = detail::NovoItem(nfe, ItemDados{"FER-002", "CHAVE COMBINADA 13MM CROMO VANADIO",
                                              "82041100", "6102", "UN", 24, 18.755,
                                              Currency::Parse("450.12"), 0});
  // 24 x 18.755 is exactly 450.12, so the gross value needs no rounding, but its taxes do: 54.0144
  // is stored as 54.01 and 7.42698 as 7.43.
  detail::TributarNormal(i2, Currency::Parse("450.12"), 12, Currency::Parse("54.01"),
                         Currency::Parse("7.43"), Currency::Parse("34.21"));
  detail::IPI(i2, Currency::Parse("450.12"), Currency::Parse("22.51"));
  i2.Imposto.vTotTrib = Currency::Parse("118.16");

  // The only discounted item: 5% of 195.00 is 9.75. vProd stays gross, while the tax calls below
  // use the net base of 185.25; using 195.00 there would break both the taxes and the total base.
  auto& i3 = detail::NovoItem(nfe, ItemDados{"FER-003", "TRENA EMBORRACHADA 5M", "90178010",
                                              "6102", "UN", 6, 32.50, Currency::Parse("195.00"),
                                              Currency::Parse("9.75")});
  detail::TributarNormal(i3, Currency::Parse("185.25"), 12, Currency::Parse("22.23"),
                         Currency::Parse("3.06"), Currency::Parse("14.08"));
  detail::IPI(i3, Currency::Parse("185.25"), Currency::Parse("9.26"));
  i3.Imposto.vTotTrib = Currency::Parse("48.63");
  i3.infAdProd = "DESCONTO PROMOCIONAL DE 5%";

  // Each total adds the rounded item amounts instead of applying a rate to the summed base. For
  // vBC, 459.00 + 450.12 + 185.25 = 1094.37, and for vIPI, 22.95 + 22.51 + 9.26 = 54.72. vProd
  // adds the gross values, which is why it exceeds vBC by the discount.
  auto& t = nfe.Total.ICMSTot;
  t.vBC = Currency::Parse("1094.37");
  t.vICMS = Currency::Parse("131.32");
  t.vProd = Currency::Parse("1104.12");
  t.vDesc = Currency::Parse("9.75");
  t.vIPI = Currency::Parse("54.72");
  t.vPIS = Currency::Parse("18.06");
  t.vCOFINS = Currency::Parse("83.17");
  // 1104.12 - 9.75 + 54.72 = 1149.09, the figure repeated in the bill and the payment.
  t.vNF = Currency::Parse("1149.09");  // vProd - vDesc + vIPI
  t.vTotTrib = Currency::Parse("287.27");

  auto& tr = nfe.Transp;
  tr.modFrete = mfContaDestinatario;
  tr.Transporta.CNPJCPF = "02319876000120";
  tr.Transporta.xNome = "TRANSPORTES RODOMINAS LTDA";
  tr.Transporta.IE = "147087317039";
  tr.Transporta.xEnder = "RODOVIA ANHANGUERA KM 25";
  tr.Transporta.xMun = "SAO PAULO";
  tr.Transporta.UF = "SP";
  auto& v1 = tr.Vol.Add();
  v1.qVol = 5;
  v1.esp = "CAIXA";
  v1.marca = "FERPAU";
  v1.nVol = "1/5";
  v1.pesoL = Currency::Parse("62.500");
  v1.pesoB = Currency::Parse("65.000");
  v1.Lacres.Add().nLacre = "LAC0001";
  v1.Lacres.Add().nLacre = "LAC0002";
  auto& v2 = tr.Vol.Add();
  v2.qVol = 1;
  v2.esp = "PACOTE";
  v2.marca = "FERPAU";
  v2.nVol = "6";
  v2.pesoL = Currency::Parse("3.200");
  v2.pesoB = Currency::Parse("3.450");

  auto& c = nfe.Cobr;
  c.Fat.nFat = "1234";
  c.Fat.vOrig = Currency::Parse("1149.09");
  c.Fat.vLiq = Currency::Parse("1149.09");
  const rtl::TDateTime vencimentos[] = {rtl::EncodeDate(2024, 4, 15), rtl::EncodeDate(2024, 5, 15),
                                        rtl::EncodeDate(2024, 6, 14)};
  const char* numeros[] = {"001", "002", "003"};
  // Number and due date are paired by index, so both arrays need three entries. The value divides
  // without a remainder: 3 x 383.03 = 1149.09.
  for (int k = 0; k < 3; ++k) {
    auto& dup = c.Dup.Add();
    dup.nDup = numeros[k];
    dup.dVenc = vencimentos[k];
    dup.vDup = Currency::Parse("383.03");
  }

  auto& pag = nfe.pag.Add();
  pag.indPag = foundation::ipPrazo;
  pag.tPag = foundation::fpBoletoBancario;
  pag.vPag = Currency::Parse("1149.09");

  nfe.InfAdic.infCpl = "PEDIDO DE COMPRA 4521. MERCADORIA ENTREGUE PELA TRANSPORTADORA.";
  auto& obs = nfe.InfAdic.obsCont.Add();
  obs.xCampo = "Vendedor";
  obs.xTexto = "JOAO DA SILVA";
  nfe.compra.xPed = "4521";

  AtualizarChave(nfe);
}

// An NF-e 4.00 of a Simples Nacional issuer in Porto Alegre to a final
// consumer company in Caxias do Sul: CSOSN 101 (with the credit) and 102,
// delivered by the issuer's own vehicle and trailer, paid in cash.
inline void PreencherNFe55Simples(TNFe& nfe) {
  auto& ide = detail::VendaEmHomologacao(nfe);
  // State code 43 agrees with RS and the municipality prefix. Issuer and recipient share the
  // state, so idDest is internal and the items use CFOP 5102.
  ide.cUF = 43;
  ide.cNF = 73019462;
  ide.natOp = "VENDA";
  ide.modelo = 55;
  ide.serie = 2;
  ide.nNF = 587;
  ide.dEmi = rtl::EncodeDateTime(2024, 7, 2, 9, 5, 0);
  ide.dSaiEnt = ide.dEmi;
  ide.idDest = foundation::doInterna;
  ide.cMunFG = 4314902;
  ide.tpImp = foundation::tiRetrato;
  ide.indFinal = foundation::cfConsumidorFinal;
  ide.indPres = foundation::pcPresencial;

  auto& e = nfe.Emit;
  e.CNPJCPF = "93254874000156";
  e.xNome = "PAPELARIA GAUCHA LTDA ME";
  e.xFant = "PAPELARIA GAUCHA";
  e.EnderEmit.xLgr = "AVENIDA IPIRANGA";
  e.EnderEmit.nro = "6681";
  e.EnderEmit.xBairro = "PARTENON";
  e.EnderEmit.cMun = 4314902;
  e.EnderEmit.xMun = "PORTO ALEGRE";
  e.EnderEmit.UF = "RS";
  e.EnderEmit.CEP = 90619900;
  e.EnderEmit.cPais = 1058;
  e.EnderEmit.xPais = "BRASIL";
  e.EnderEmit.fone = "5133206000";
  e.IE = "0960000186";
  e.CRT = foundation::crtSimplesNacional;

  auto& d = nfe.Dest;
  d.CNPJCPF = "88012654000186";
  d.xNome = "ESCRITORIO CONTABIL SERRANO LTDA";
  d.EnderDest.xLgr = "RUA SINIMBU";
  d.EnderDest.nro = "1878";
  d.EnderDest.xCpl = "CONJ 502";
  d.EnderDest.xBairro = "CENTRO";
  d.EnderDest.cMun = 4305108;
  d.EnderDest.xMun = "CAXIAS DO SUL";
  d.EnderDest.UF = "RS";
  d.EnderDest.CEP = 95020002;
  d.EnderDest.cPais = 1058;
  d.EnderDest.xPais = "BRASIL";
  d.indIEDest = foundation::inNaoContribuinte;
  d.Email = "financeiro@contabilserrano.com.br";

  using detail::ItemDados;
  auto& i1 = detail::NovoItem(nfe, ItemDados{"7891", "PAPEL SULFITE A4 75G RESMA 500 FOLHAS",
                                              "48025610", "5102", "PCT", 20, 27.90,
                                              Currency::Parse("558.00"), 0});
  // This item carries the credit: 2.56% of 558.00 is 14.2848, stored as 14.28. The additional
  // information text below quotes the same rate and amount, so they must change together. No ICMS,
  // PIS or COFINS base is set on it.
  i1.Imposto.ICMS.orig = foundation::oeNacional;
  i1.Imposto.ICMS.CST = foundation::cstICMSSN;
  i1.Imposto.ICMS.CSOSN = foundation::csosn101;
  i1.Imposto.ICMS.pCredSN = Currency::Parse("2.56");
  i1.Imposto.ICMS.vCredICMSSN = Currency::Parse("14.28");
  i1.Imposto.PIS.CST = foundation::pis99;
  i1.Imposto.COFINS.CST = foundation::cof99;
  i1.Imposto.vTotTrib = Currency::Parse("75.61");

  auto& i2 = detail::NovoItem(nfe, ItemDados{"4410", "CANETA ESFEROGRAFICA AZUL CX 50",
                                              "96081000", "5102", "CX", 3, 42.50,
                                              Currency::Parse("127.50"), 0});
  i2.Imposto.ICMS.orig = foundation::oeNacional;
  i2.Imposto.ICMS.CST = foundation::cstICMSSN;
  i2.Imposto.ICMS.CSOSN = foundation::csosn102;
  i2.Imposto.PIS.CST = foundation::pis99;
  i2.Imposto.COFINS.CST = foundation::cof99;
  i2.Imposto.vTotTrib = Currency::Parse("17.28");

  // With no discount or IPI, vNF equals vProd: 558.00 + 127.50 = 685.50. The ICMS, PIS and COFINS
  // totals are left untouched because no item has such an amount.
  auto& t = nfe.Total.ICMSTot;
  t.vProd = Currency::Parse("685.50");
  t.vNF = Currency::Parse("685.50");
  t.vTotTrib = Currency::Parse("92.89");

  // Delivered by the issuer's own truck and trailer.
  auto& tr = nfe.Transp;
  tr.modFrete = mfProprioRemetente;
  tr.veicTransp.placa = "IXY4J07";
  tr.veicTransp.UF = "RS";
  auto& reboque = tr.Reboque.Add();
  reboque.placa = "IAB1C23";
  reboque.UF = "RS";
  auto& vol = tr.Vol.Add();
  // One volume per unit sold: 20 from the first item and 3 from the second.
  vol.qVol = 23;
  vol.esp = "VOLUME";
  vol.pesoL = Currency::Parse("52.300");
  vol.pesoB = Currency::Parse("54.000");

  auto& pag = nfe.pag.Add();
  pag.indPag = foundation::ipVista;
  pag.tPag = foundation::fpDinheiro;
  pag.vPag = Currency::Parse("685.50");

  nfe.InfAdic.infCpl =
      "DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL. NAO GERA DIREITO A "
      "CREDITO FISCAL DE IPI. PERMITE O APROVEITAMENTO DO CREDITO DE ICMS NO VALOR DE R$ 14,28 "
      "CORRESPONDENTE A ALIQUOTA DE 2,56%, NOS TERMOS DO ART. 23 DA LC 123/2006.";

  AtualizarChave(nfe);
}

// A consumer invoice NFC-e 4.00 (model 65) in São Paulo: two items at the
// internal 18% rate, paid partly by credit card and partly in cash with change.
inline void PreencherNFCe65(TNFe& nfe) {
  auto& ide = detail::VendaEmHomologacao(nfe);
  ide.cUF = 35;
  ide.cNF = 58120934;
  ide.natOp = "VENDA AO CONSUMIDOR";
  ide.modelo = 65;
  ide.serie = 1;
  ide.nNF = 90412;
  ide.dEmi = rtl::EncodeDateTime(2024, 11, 29, 18, 42, 17);
  ide.idDest = foundation::doInterna;
  ide.cMunFG = 3550308;
  ide.tpImp = foundation::tiNFCe;
  ide.indFinal = foundation::cfConsumidorFinal;
  ide.indPres = foundation::pcPresencial;

  detail::EmitentePaulista(nfe);

  nfe.Dest.CNPJCPF = "12345678909";  // the consumer asked for the CPF on the receipt
  nfe.Dest.indIEDest = foundation::inNaoContribuinte;

  using detail::ItemDados;
  auto& i1 = detail::NovoItem(nfe, ItemDados{"FER-010", "FITA VEDA ROSCA 18MM X 10M", "39191010",
                                              "5102", "UN", 2, 6.45, Currency::Parse("12.90"), 0});
  // Same rules as in PreencherNFe55, with the 18% rate: 12.90 gives 2.322, stored as 2.32, and the
  // four-figure check becomes 2.32 + 0.21 + 0.98 = 3.51 because there is no IPI.
  detail::TributarNormal(i1, Currency::Parse("12.90"), 18, Currency::Parse("2.32"),
                         Currency::Parse("0.21"), Currency::Parse("0.98"));
  i1.Imposto.vTotTrib = Currency::Parse("3.51");

  auto& i2 = detail::NovoItem(nfe, ItemDados{"FER-011", "ALICATE UNIVERSAL 8 POL", "82032010",
                                              "5102", "UN", 1, 54.90, Currency::Parse("54.90"), 0});
  detail::TributarNormal(i2, Currency::Parse("54.90"), 18, Currency::Parse("9.88"),
                         Currency::Parse("0.91"), Currency::Parse("4.17"));
  i2.Imposto.vTotTrib = Currency::Parse("14.96");

  auto& t = nfe.Total.ICMSTot;
  t.vBC = Currency::Parse("67.80");
  t.vICMS = Currency::Parse("12.20");
  t.vProd = Currency::Parse("67.80");
  t.vPIS = Currency::Parse("1.12");
  t.vCOFINS = Currency::Parse("5.15");
  t.vNF = Currency::Parse("67.80");
  t.vTotTrib = Currency::Parse("18.47");

  nfe.Transp.modFrete = mfSemFrete;

  // The integration type, CNPJ, brand and authorisation code are filled for the card payment only.
  // The change is held once on the payment collection, not on the cash entry, so the entries add
  // up to more than vNF.
  auto& cartao = nfe.pag.Add();
  cartao.indPag = foundation::ipVista;
  cartao.tPag = foundation::fpCartaoCredito;
  cartao.vPag = Currency::Parse("40.00");
  cartao.tpIntegra = foundation::tiPagNaoIntegrado;
  cartao.CNPJ = "01425987000159";
  cartao.tBand = foundation::bcMasterCard;
  cartao.cAut = "A1B2C3";
  auto& dinheiro = nfe.pag.Add();
  dinheiro.indPag = foundation::ipVista;
  dinheiro.tPag = foundation::fpDinheiro;
  dinheiro.vPag = Currency::Parse("30.00");
  nfe.pag.vTroco = Currency::Parse("2.20");  // 70.00 paid for 67.80

  AtualizarChave(nfe);
  // The key has to be current before this point, as the QR code text embeds it. Dropping the three
  // characters of "NFe" leaves the 44 digits; a later change to the key leaves qrCode holding the
  // old one.
  const std::string chave = nfe.infNFe.ID.substr(3);
  nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica";
  nfe.infNFeSupl.qrCode =
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave +
      "|2|2|1|3A1F6C0E2B9D4478A5C1E0F2B7D93C4A5E6F7081";
}

// Returns a new declaration each time, so a test may alter it without affecting others. The TXT
// layout test compares this invoice with a stored text file, so editing its data means updating
// that file too.
inline TNFe MakeNFe55() {
  TNFe nfe;
  PreencherNFe55(nfe);
  return nfe;
}

// Starts from an empty declaration, which keeps item numbering at 1 and the literal totals true.
inline TNFe MakeNFe55Simples() {
  TNFe nfe;
  PreencherNFe55Simples(nfe);
  return nfe;
}

// The QR code and consultation address are already filled in; a test that renumbers this invoice
// must refresh the key and then qrCode.
inline TNFe MakeNFCe65() {
  TNFe nfe;
  PreencherNFCe65(nfe);
  return nfe;
}

}  // namespace nfe::testing
