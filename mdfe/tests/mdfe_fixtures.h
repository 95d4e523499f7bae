/*
 * Builds complete manifests from fixed values, so two builds of the same modal are equal and
 * independent. Each modal function starts from an empty TMDFe, calls PreencherBase for the common
 * groups, fills its own modal group and then adds the unloading municipalities through
 * PreencherNFe or PreencherCTe. Those two also raise the document totals, which must agree with
 * the lists. Fixturas hands the four functions to tests that loop over the modals. The helpers
 * append to lists, so calling one twice on a manifest doubles its items.
 */
#pragma once
// Fixture manifests of the MDF-e tests, one per modal, filled as the manifest
// generator fills them and valid against the national 3.00 schemas once
// written: several loading and unloading municipalities, NF-e, CT-e and
// carried MDF-e documents with transport and cargo units, seals and
// dangerous goods, insurance, seals and authorised parties.
#include <functional>
#include <string>
#include <vector>

#include "foundation/chave_acesso.h"
#include "mdfe/mdfe_class.h"
#include "rtl/datetime.h"

namespace mdfe::testing {

// Digits only, with valid check digits: 14 for a CNPJ and 11 for a CPF. The CNPJCPF fields take
// either, and the fixtures use both forms.
inline constexpr const char* kCNPJEmitente = "11222333000181";
inline constexpr const char* kCNPJOutro = "11444777000161";
inline constexpr const char* kCPFMotorista = "52998224725";
inline constexpr const char* kCPFOutro = "11144477735";

// A valid access key of another document (model 55 NF-e, 57 CT-e, 58 MDF-e).
inline std::string Chave(int modelo, int numero) {
  // Adding 10000000 keeps the numeric code at eight digits and different for each number: 101
  // gives 10000101. The issuer is kCNPJOutro, so these keys never belong to the manifest's own
  // issuer.
  return foundation::GerarChaveAcesso(35, rtl::EncodeDate(2025, 3, 9), kCNPJOutro, 1, numero, 1,
                                      10000000 + numero, modelo);
}

// Fills one transport unit with a seal and one sealed pallet. The names derive from id, so they
// stay distinct as long as the ids do: "REB101" gives the seal "LUREB101", the pallet "PALREB101"
// and its seal "LCREB101".
inline void PreencherUnidade(TinfUnidTranspCollectionItem& u, const std::string& id,
                             bool comQuantidade) {
  u.tpUnidTransp = foundation::utRodoReboque;
  u.idUnidTransp = id;
  u.lacUnidTransp.Add().nLacre = "LU" + id;
  auto& carga = u.infUnidCarga.Add();
  carga.tpUnidCarga = foundation::ucPallet;
  carga.idUnidCarga = "PAL" + id;
  carga.lacUnidCarga.Add().nLacre = "LC" + id;
  carga.qtdRat = rtl::Currency::Parse("2");
  // Without the flag the unit keeps its initial quantity, so the fixtures cover units with and
  // without one. The pallet above has its quantity in both cases.
  if (comQuantidade) u.qtdRat = rtl::Currency::Parse("1.5");
}

inline void PreencherPerigoso(TPeriCollectionItem& p, const std::string& onu) {
  p.nONU = onu;
  p.xNomeAE = "ACETONA";
  p.xClaRisco = "3";
  p.grEmb = "II";
  p.qTotProd = "200 L";
  p.qVolTipo = "10 BOMBONAS";
}

// Fills what the modals share and leaves the modal group, the unloading municipalities and the
// document totals to the caller. It expects a new manifest, as it appends to the lists.
inline void PreencherBase(TMDFe& m, TModalMDFe modal, TTpEmitenteMDFe tpEmit, int numero) {
  m.infMDFe.versao = 3.0;
  Tide& ide = m.Ide;
  ide.cUF = 35;
  ide.tpAmb = foundation::taHomologacao;
  ide.tpEmit = tpEmit;
  // Only the road fixture passes teTranspCargaPropria and gets ttNenhum; the other three get
  // ttETC.
  ide.tpTransp = tpEmit == teTranspCargaPropria ? ttNenhum : ttETC;
  ide.modelo = "58";
  ide.serie = 1;
  ide.nMDF = numero;
  ide.cMDF = 87654321;
  ide.modal = modal;
  ide.dhEmi = rtl::EncodeDateTime(2025, 3, 10, 8, 30, 0);
  ide.tpEmis = foundation::teNormal;
  ide.procEmi = foundation::peAplicativoContribuinte;
  ide.verProc = "Vestrel 1.0";
  ide.UFIni = "SP";
  ide.UFFim = "MG";
  // The first item is filled before the next Add, so no reference is used after its list has
  // grown.
  auto& c1 = ide.infMunCarrega.Add();
  c1.cMunCarrega = 3550308;
  c1.xMunCarrega = "SAO PAULO";
  auto& c2 = ide.infMunCarrega.Add();
  c2.cMunCarrega = 3509502;
  c2.xMunCarrega = "CAMPINAS";
  // Only the state crossed between UFIni and UFFim is listed, not SP or MG themselves.
  ide.infPercurso.Add().UFPer = "RJ";
  ide.dhIniViagem = rtl::EncodeDateTime(2025, 3, 10, 10, 0, 0);

  Temit& e = m.emit;
  e.CNPJCPF = kCNPJEmitente;
  e.IE = "110042490114";
  e.xNome = "EMPRESA TESTE LTDA";
  e.xFant = "TESTE";
  e.enderEmit.xLgr = "RUA DAS FLORES";
  e.enderEmit.nro = "100";
  e.enderEmit.xCpl = "SALA 2";
  e.enderEmit.xBairro = "CENTRO";
  e.enderEmit.cMun = 3550308;
  e.enderEmit.xMun = "SAO PAULO";
  // Held as a number, the CEP 01001000 loses its leading zero; its text form needs padding to
  // eight digits.
  e.enderEmit.CEP = 1001000;
  e.enderEmit.UF = "SP";
  e.enderEmit.fone = "1133334444";
  e.enderEmit.email = "fiscal@teste.com.br";

  auto& seg = m.seg.Add();
  seg.respSeg = rsTomadorServico;
  seg.CNPJCPF = kCNPJOutro;
  seg.xSeg = "SEGURADORA TESTE";
  seg.CNPJ = kCNPJOutro;
  seg.nApol = "AP123456";
  // The deep copy test expects AV0001 and L001 as first items and two authorised parties, so
  // changes here must be made there too.
  seg.aver.Add().nAver = "AV0001";
  seg.aver.Add().nAver = "AV0002";

  m.tot.vCarga = rtl::Currency::Parse("15320.75");
  m.tot.cUnid = foundation::uKG;
  m.tot.qCarga = rtl::Currency::Parse("1250.5");
  m.lacres.Add().nLacre = "L001";
  m.lacres.Add().nLacre = "L002";
  m.autXML.Add().CNPJCPF = kCNPJOutro;
  // One party by CNPJ and one by CPF, so both kinds are covered.
  m.autXML.Add().CNPJCPF = kCPFOutro;
  m.infAdic.infAdFisco = "REGIME ESPECIAL 123";
  m.infAdic.infCpl = "ENTREGAR NA DOCA 3";
  m.infRespTec.CNPJ = kCNPJEmitente;
  m.infRespTec.xContato = "FULANO DE TAL";
  m.infRespTec.email = "suporte@teste.com.br";
  m.infRespTec.fone = "1133335555";
}

// Unloading in Belo Horizonte and Uberlandia, each with two invoices.
inline void PreencherNFe(TMDFe& m) {
  // Raised before use, so the invoices are 101 and 102 in the first city and 103 and 104 in the
  // second, with units REB101 to REB104.
  int n = 100;
  for (auto [cMun, xMun] : {std::pair{3106200, "BELO HORIZONTE"}, std::pair{3170206, "UBERLANDIA"}}) {
    auto& mun = m.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = cMun;
    mun.xMunDescarga = xMun;
    for (int i = 0; i < 2; ++i) {
      auto& nfe = mun.infNFe.Add();
      nfe.chNFe = Chave(55, ++n);
      nfe.indReentrega = "1";
      // Only the first invoice of each city has a unit quantity: 101 and 103.
      PreencherUnidade(nfe.infUnidTransp.Add(), "REB" + std::to_string(n), i == 0);
      PreencherPerigoso(nfe.peri.Add(), "1090");
      // Counted along with the items, so the total ends at 4 and matches the list, provided it
      // started at zero.
      ++m.tot.qNFe;
    }
  }
}

inline void PreencherCTe(TMDFe& m, bool entregaParcial) {
  // One CT-e in each city, numbered 201 and 202, which leaves qCTe at 2.
  int n = 200;
  for (auto [cMun, xMun] : {std::pair{3106200, "BELO HORIZONTE"}, std::pair{3170206, "UBERLANDIA"}}) {
    auto& mun = m.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = cMun;
    mun.xMunDescarga = xMun;
    auto& cte = mun.infCTe.Add();
    cte.chCTe = Chave(57, ++n);
    cte.SegCodBarra = "";
    PreencherUnidade(cte.infUnidTransp.Add(), "UN" + std::to_string(n), true);
    PreencherPerigoso(cte.peri.Add(), "1203");
    // Without partial delivery both quantities stay zero, as in the water fixture; the air fixture
    // fills them.
    if (entregaParcial) {
      cte.infEntregaParcial.qtdTotal = rtl::Currency::Parse("10");
      cte.infEntregaParcial.qtdParcial = rtl::Currency::Parse("2.5");
    }
    ++m.tot.qCTe;
  }
}

inline TMDFe MDFeRodoviario() {
  TMDFe m;
  PreencherBase(m, moRodoviario, teTranspCargaPropria, 45);
  Trodo& r = m.rodo;
  r.infANTT.RNTRC = "12345678";
  auto& ciot1 = r.infANTT.infCIOT.Add();
  ciot1.CIOT = "123456789012";
  ciot1.CNPJCPF = kCNPJEmitente;
  auto& ciot2 = r.infANTT.infCIOT.Add();
  ciot2.CIOT = "210987654321";
  // The second CIOT is held by a CPF where the first has a CNPJ; the two toll vouchers below vary
  // their payer in the same way.
  ciot2.CNPJCPF = kCPFMotorista;
  auto& d1 = r.infANTT.valePed.disp.Add();
  d1.CNPJForn = kCNPJOutro;
  d1.CNPJPg = kCNPJEmitente;
  d1.nCompra = "5551234";
  d1.vValePed = rtl::Currency::Parse("85.4");
  auto& d2 = r.infANTT.valePed.disp.Add();
  d2.CNPJForn = kCNPJOutro;
  d2.CNPJPg = kCPFMotorista;
  d2.nCompra = "5551235";
  d2.vValePed = rtl::Currency::Parse("12");
  r.infANTT.infContratante.Add().CNPJCPF = kCNPJOutro;
  r.infANTT.infContratante.Add().CNPJCPF = kCPFOutro;

  TveicTracao& v = r.veicTracao;
  v.cInt = "CAV01";
  v.placa = "ABC1D23";
  v.RENAVAM = "12345678901";
  v.tara = 8500;
  v.capKG = 25000;
  v.capM3 = 90;
  // The tractor's owner is not the manifest's issuer, so the owner group has data of its own.
  v.prop.CNPJCPF = kCNPJOutro;
  v.prop.RNTRC = "87654321";
  v.prop.xNome = "TRANSPORTES PROPRIOS LTDA";
  v.prop.IE = "ISENTO";
  v.prop.UF = "RJ";
  v.prop.tpProp = foundation::tpOutros;
  auto& c1 = v.condutor.Add();
  c1.xNome = "JOSE DA SILVA";
  c1.CPF = kCPFMotorista;
  auto& c2 = v.condutor.Add();
  c2.xNome = "MARIA SOUZA";
  c2.CPF = kCPFOutro;
  v.tpRod = foundation::trCavaloMecanico;
  v.tpCar = foundation::tcFechada;
  v.UF = "SP";
  for (int i = 1; i <= 2; ++i) {
    auto& reb = r.veicReboque.Add();
    reb.cInt = "REB0" + std::to_string(i);
    // The loop gives plates XYZ1001 and XYZ1002 and tares 6001 and 6002, so the two trailers can
    // be told apart.
    reb.placa = "XYZ" + std::to_string(1000 + i);
    reb.tara = 6000 + i;
    reb.capKG = 30000;
    reb.capM3 = 80;
    reb.tpCar = foundation::tcGraneleira;
    reb.UF = i == 1 ? "MG" : "PR";
    // Only the second trailer has an owner, which covers the group both absent and present. The
    // deep copy test changes this owner's name at index 1.
    if (i == 2) {
      reb.prop.CNPJCPF = kCPFOutro;
      reb.prop.RNTRC = "11223344";
      reb.prop.xNome = "JOAO PROPRIETARIO";
      reb.prop.IE = "0623079040081";
      reb.prop.UF = "MG";
      reb.prop.tpProp = foundation::tpTACIndependente;
    }
  }
  r.codAgPorto = "AG123";
  r.lacRodo.Add().nLacre = "LR01";
  r.lacRodo.Add().nLacre = "LR02";
  PreencherNFe(m);
  return m;
}

inline TMDFe MDFeAereo() {
  TMDFe m;
  PreencherBase(m, moAereo, teTransportadora, 46);
  // Takes out the RJ that PreencherBase added, so it must come after that call.
  m.Ide.infPercurso.Clear();
  m.aereo.nac = 1234;
  m.aereo.matr = 567890;
  m.aereo.nVoo = "AB1234";
  m.aereo.cAerEmb = "SBGR";
  m.aereo.cAerDes = "SBCF";
  m.aereo.dVoo = rtl::EncodeDate(2025, 3, 10);
  PreencherCTe(m, true);
  return m;
}

inline TMDFe MDFeAquaviario() {
  TMDFe m;
  PreencherBase(m, moAquaviario, teTransportadora, 47);
  Taquav& a = m.aquav;
  a.irin = "PP1234";
  a.tpEmb = "01";
  a.cEmbar = "EMB01";
  a.xEmbar = "NAVIO TESTE";
  a.nViagem = "123";
  a.cPrtEmb = "BRSSZ";
  a.cPrtDest = "BRRIG";
  a.prtTrans = "PORTO DE ITAJAI";
  a.tpNav = foundation::tnCabotagem;
  for (int i = 1; i <= 2; ++i) {
    auto& t = a.infTermCarreg.Add();
    t.cTermCarreg = "TC" + std::to_string(i);
    t.xTermCarreg = "TERMINAL CARGA " + std::to_string(i);
  }
  auto& td = a.infTermDescarreg.Add();
  td.cTermDescarreg = "TD1";
  td.xTermDescarreg = "TERMINAL DESCARGA";
  auto& comb = a.infEmbComb.Add();
  comb.cEmbComb = "CB01";
  comb.xBalsa = "BALSA 1";
  auto& cv = a.infUnidCargaVazia.Add();
  cv.idUnidCargaVazia = "CONT001";
  cv.tpUnidCargaVazia = foundation::ucContainer;
  auto& tv = a.infUnidTranspVazia.Add();
  tv.idUnidTranspVazia = "REB002";
  tv.tpUnidTranspVazia = foundation::utRodoReboque;
  // Must come before the carried manifest, which goes into infMunDescarga[0], a municipality
  // created by this call. The first city thus holds both a CT-e and an MDF-e.
  PreencherCTe(m, false);
  auto& transp = m.infDoc.infMunDescarga[0].infMDFeTransp.Add();
  transp.chMDFe = Chave(58, 301);
  transp.indReentrega = "1";
  PreencherUnidade(transp.infUnidTransp.Add(), "MDF301", false);
  PreencherPerigoso(transp.peri.Add(), "1993");
  // PreencherCTe counts only its CT-e, so the single carried manifest is counted by hand; the
  // totals are 2 and 1.
  m.tot.qMDFe = 1;
  return m;
}

inline TMDFe MDFeFerroviario() {
  TMDFe m;
  PreencherBase(m, moFerroviario, teTranspCTeGlobalizado, 48);
  Tferrov& f = m.ferrov;
  f.xPref = "PX123";
  f.dhTrem = rtl::EncodeDateTime(2025, 3, 10, 6, 15, 0);
  f.xOri = "SPO";
  f.xDest = "BHZ";
  // Has to equal the number of wagons the loop below adds; change both together.
  f.qVag = 3;
  for (int i = 1; i <= 3; ++i) {
    auto& v = f.vag.Add();
    v.pesoBC = rtl::Currency::Parse("60.5");
    v.pesoR = rtl::Currency::Parse("58.125");
    v.tpVag = "HFE";
    v.serie = "ABC";
    // Wagon numbers run from 1001 to 1003 and sequence numbers from 1 to 3, so the order in the
    // list can be checked.
    v.nVag = 1000 + i;
    v.nSeq = i;
    v.TU = rtl::Currency::Parse("80");
  }
  PreencherNFe(m);
  return m;
}

// Holds a function instead of a finished manifest, so each call to Criar builds a new one; the
// deep copy test relies on this for its untouched reference.
struct Fixtura {
  std::string nome;
  std::function<TMDFe()> Criar;
};

// A new modal has to be added here to reach the tests that loop over the fixtures. The name labels
// the failing case in their output.
inline std::vector<Fixtura> Fixturas() {
  return {{"Rodoviario", MDFeRodoviario},
          {"Aereo", MDFeAereo},
          {"Aquaviario", MDFeAquaviario},
          {"Ferroviario", MDFeFerroviario}};
}

}  // namespace mdfe::testing
