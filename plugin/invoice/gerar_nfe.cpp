/*
 * Builds an NF-e from an order's rows and the dialog's values, then hands it to the component to
 * send. MontarNFe derives the tax flags once into a TContexto, and the Gerar steps read that
 * context and write the invoice through it. Their order matters: the recipient step overrides
 * defaults of the header step, transport reads the destination kind, and the closing text reads
 * the finished totals. Each item adds to the shared TTotais, which GerarTotais copies out at the
 * end. Data that cannot be invoiced raises an exception, while an unknown issuer returns false.
 */
#include "plugin/invoice/gerar_nfe.h"

#include <string>

#include "foundation/codes/fis_conversao.h"
#include "hostdb/utils.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/invoice/aliquotas_icms.h"
#include "plugin/shell/prompter.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

using rtl::Currency;
using namespace foundation;

namespace {

// ---- exact decimal arithmetic: every value is a fraction of raw Currency units ----

// num/den rounded to the nearest integer, ties to even.
int64_t ArredondarFracao(__int128 num, __int128 den) {
  // The divisor is made positive first, so that the remainder can be compared with it below; it
  // must not be zero.
  if (den < 0) num = -num, den = -den;
  __int128 q = num / den, r = num % den;
  // C++ division truncates toward zero; this turns it into a floor, so negative values round like
  // positive ones. For -5/2, q goes from -2 to -3 with remainder 1, a tie, and the odd -3 moves up
  // to -2.
  if (r < 0) r += den, --q;
  const __int128 dobro = 2 * r;
  if (dobro > den || (dobro == den && (q % 2 != 0))) ++q;
  return static_cast<int64_t>(q);
}

// A value of num/den raw units, rounded to `casas` decimals.
Currency Arredondar(__int128 num, __int128 den, int casas = 2) {
  // The step is one unit of the last kept decimal, in raw units of four decimals: 100 for two
  // decimals. Raw 12350 (1.2350) is 123.5 steps, a tie that goes to the even 124, giving 1.24;
  // 1.2250 gives 1.22.
  __int128 passo = 1;
  for (int i = casas; i < 4; ++i) passo *= 10;
  return Currency::FromRaw(ArredondarFracao(num, den * passo) * static_cast<int64_t>(passo));
}

Currency Arred2(Currency v) { return Arredondar(v.Raw(), 1); }

// (taxa × base / 100) rounded to 2.
Currency Percentual(Currency taxa, Currency base) {
  // Both factors carry the Currency scale, so one scale is divided out along with the 100. For 18%
  // of 50.00, 180000 × 500000 / 1000000 = 90000 raw, or 9.00. The 128-bit product keeps large
  // values from overflowing before the division.
  return Arredondar(static_cast<__int128>(taxa.Raw()) * base.Raw(), __int128(100) * Currency::kScale);
}

const Currency kZero;
const Currency kCem(100);

std::string Texto(const rtl::TClientDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsString(); }
Currency Valor(const rtl::TClientDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsCurrency(); }
int Inteiro(const rtl::TClientDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsInteger(); }

// The runtime's "integer of '0' followed by the digits".
int CEPDe(const std::string& texto) { return rtl::StrToInt("0" + hostdb::utils::SomenteNumeros(texto)); }

// The address columns that the issuer and the customer rows name alike.
void PreencherEndereco(nfe::TEndereco& end, const rtl::TClientDataSet& ds, const char* campoFone,
                       const std::string& numero, const std::string& uf) {
  end.fone = Texto(ds, campoFone);
  // The leading "0" added by CEPDe makes a CEP without digits come out as 0 instead of failing the
  // conversion.
  end.CEP = CEPDe(Texto(ds, "CEP"));
  end.xLgr = Texto(ds, "ENDERECO");
  end.nro = numero;
  end.xCpl = Texto(ds, "COMPLEMENTO");
  end.xBairro = Texto(ds, "BAIRRO");
  end.cMun = Inteiro(ds, "COD_CIDADE");
  end.xMun = Texto(ds, "CIDADE");
  end.UF = uf;
  end.cPais = 1058;
  end.xPais = "BRASIL";
}

// The same three codes are tested in AliquotaInterestadual; the two lists must stay equal, or the
// item's rate and its DIFAL rate would disagree.
bool Importada(int origem) { return origem == 1 || origem == 2 || origem == 7; }

// What the item steps of one invoice carry from item to item.
struct TTotais {
  // Running sums over the items. They are fed with amounts already rounded to cents, so the totals
  // equal the sum of what the items show.
  Currency baseICMS, valorICMS, baseST, valorST, valorIPI, desconto, produtos, valorPIS, valorCOFINS;
  Currency difalDestino, difalOrigem, tributos;
  // Net item value plus IPI, grouped by the product's own CST; the first two are quoted in the
  // additional information.
  Currency soma00, soma60, somaOutras;
};

// Holds references, not copies: the issuer and order datasets must stay open and on their current
// rows until the invoice is complete, because the steps read columns from them at any time.
struct TContexto {
  nfe::TNFe& NFe;
  const rtl::TClientDataSet& emitente;
  const rtl::TClientDataSet& pedido;
  const TDadosGeracaoNFe& dados;
  std::string ufEmitente, ufDestino;
  // empresa means a document of 14 digits and pessoaFisica one of 11, so both are false for any
  // other length and never true together.
  bool simples = false, empresa = false, pessoaFisica = false, semIE = false;
  // The first ignores letter case and picks the CFOP and rate columns; the second compares exactly
  // and governs the 12% cap, the DIFAL group and the additional texts.
  bool outraUFQualquerCaixa = false, outraUFExata = false;
  TTotais t;
};

// An origin outside 0 to 7 leaves the field as it was. The change from 1 to 2 applies where the
// caller passes regraCNPJ, and the CNPJ is compared as the column stores it, punctuation included.
void DefinirOrigem(nfe::TICMS& icms, int origem, const TContexto& c, bool regraCNPJ) {
  if (origem < 0 || origem > 7) return;
  if (regraCNPJ && origem == 1 && !c.dados.cnpjOrigemEstrangeira.empty() &&
      Texto(c.emitente, "CNPJ") == c.dados.cnpjOrigemEstrangeira)
    origem = 2;
  icms.orig = static_cast<TfisOrigemMercadoria>(origem);
}

// pICMS, vICMS and vBC of the rate, and the running ICMS base and value.
void ValoresAliquota(nfe::TICMS& icms, Currency aliquota, Currency vProd, TTotais& t) {
  // The shown rate is rounded, but the value is computed from the unrounded one. A zero rate also
  // zeroes the base: 18% on 200.00 gives base 200.00 and value 36.00, while 0% gives 0.00 for
  // both. The DIFAL group later starts from this base.
  icms.pICMS = Arred2(aliquota);
  icms.vICMS = Percentual(aliquota, vProd);
  icms.vBC = aliquota > kZero ? vProd : kZero;
  t.baseICMS += icms.vBC;
  t.valorICMS += icms.vICMS;
}

// Must run before GerarDest, which overrides the final-consumer flag and sets idDest on the same
// group.
void GerarIde(TContexto& c, nfe::TVstNFe& componente) {
  nfe::TIde& ide = c.NFe.Ide;
  const TDadosGeracaoNFe& d = c.dados;
  ide.cNF = d.numero;
  ide.nNF = d.numero;
  ide.natOp = d.naturezaOperacao;
  ide.modelo = 55;
  ide.serie = 1;
  ide.dEmi = rtl::Date();
  ide.dSaiEnt = rtl::Date();
  ide.hSaiEnt = rtl::Now();
  // The environment the component is configured for: an invoice marked for
  // production would be refused by a component set up for tests, and the reverse.
  ide.tpAmb = componente.Configuracoes().WebServices().Ambiente;
  ide.tpNF = d.indiceTipo == 1 ? nfe::tnEntrada : nfe::tnSaida;
  nfe::TVstNFeDANFEClass* danfe = componente.DANFE();
  // Portrait needs a linked DANFE printer set to it; with no printer linked the layout is
  // landscape.
  ide.tpImp = danfe && danfe->TipoDANFE == tiRetrato ? tiRetrato : tiPaisagem;
  // A Linux executable has no version resource: the list's default stays.
  const std::string versao = hostdb::utils::VersaoArquivo("/proc/self/exe");
  if (!versao.empty()) ide.verProc = versao;
  ide.cUF = UFParaCodigoIBGE(c.ufEmitente);
  ide.cMunFG = Inteiro(c.emitente, "COD_CIDADE");
  // The dialog's index is cast directly, so the enum's order must follow the order of the dialog's
  // list.
  ide.finNFe = static_cast<nfe::TfisFinalidadeNFe>(d.indiceFinalidade);
  // A complementary invoice takes its reference unconditionally, while a return gets one when both
  // the key and the number were given.
  if (d.indiceFinalidade == 1) {
    ide.NFref.New().refNFe = d.chaveComplementada;
  } else if (d.indiceFinalidade == 3 && !d.chaveDevolvida.empty() && !d.numeroDevolvida.empty()) {
    nfe::TNFrefCollectionItem& ref = ide.NFref.New();
    ref.refNFe = d.chaveDevolvida;
    ref.RefNF.cUF = ide.cUF;
    ref.RefNF.AAMM = rtl::FormatDateTime("yymm", rtl::Date());
    ref.RefNF.CNPJ = hostdb::utils::SomenteNumeros(Texto(c.emitente, "CNPJ"));
    ref.RefNF.modelo = 1;
    ref.RefNF.serie = 1;
    // A number that does not parse becomes 0 instead of stopping the invoice.
    ref.RefNF.nNF = rtl::StrToIntDef(d.numeroDevolvida, 0);
  }
  // A default; GerarDest and the "00" rule for RN can turn it into final consumer.
  ide.indFinal = cfNao;
  ide.indPres = pcPresencial;
}

// Runs before the payment group is filled, since MontarNFe copies the CNPJ written here into it.
void GerarEmit(TContexto& c) {
  const rtl::TClientDataSet& e = c.emitente;
  nfe::TEmit& emi = c.NFe.Emit;
  emi.CNPJCPF = hostdb::utils::SomenteNumeros(Texto(e, "CNPJ"));
  emi.IE = hostdb::utils::SomenteNumeros(Texto(e, "IE"));
  emi.xNome = Texto(e, "RAZAO");
  emi.xFant = Texto(e, "FANTASIA");
  PreencherEndereco(emi.EnderEmit, e, "TELEFONE", Texto(e, "NUMERO"), c.ufEmitente);
  emi.IEST.clear();
  emi.IM.clear();
  emi.CNAE.clear();
  emi.CRT = c.simples ? crtSimplesNacional : crtRegimeNormal;
}

void GerarDest(TContexto& c) {
  const rtl::TClientDataSet& p = c.pedido;
  nfe::TDest& dest = c.NFe.Dest;
  nfe::TIde& ide = c.NFe.Ide;
  dest.CNPJCPF = hostdb::utils::SomenteNumeros(Texto(p, "CPF_CNPJ"));
  // A person stays a final consumer even with a state registration, because the branch for a
  // filled registration changes indIEDest and leaves indFinal alone.
  if (c.pessoaFisica) {
    dest.indIEDest = inNaoContribuinte;
    ide.indFinal = cfConsumidorFinal;
  }
  const std::string ie = hostdb::utils::SomenteNumeros(Texto(p, "RG_IE"));
  if (!ie.empty()) {
    dest.IE = ie;
    dest.indIEDest = inContribuinte;
  } else {
    // Without a registration, a document of 11 or 14 digits makes a non-contributor and final
    // consumer; any other length stays exempt and not a final consumer.
    dest.IE.clear();
    dest.indIEDest = inIsento;
    ide.indFinal = cfNao;
    if (c.pessoaFisica || c.empresa) {
      dest.indIEDest = inNaoContribuinte;
      ide.indFinal = cfConsumidorFinal;
    }
  }
  dest.ISUF.clear();
  dest.xNome = Texto(p, "NOME_RAZAO");
  PreencherEndereco(dest.EnderDest, p, "TELEFONE_COMERCIAL", NumeroEnderecoDestinatario(Texto(p, "NUMERO")),
                    c.ufDestino);
  // "EX" is tested first, since it would otherwise count as just another state. GerarTransp
  // depends on the idDest chosen here.
  if (c.ufDestino == "EX")
    ide.idDest = doExterior;
  else if (c.ufDestino != c.ufEmitente)
    ide.idDest = doInterestadual;
  else
    ide.idDest = doInterna;
}

void GerarTransp(TContexto& c) {
  const TDadosGeracaoNFe& d = c.dados;
  nfe::TTransp& tr = c.NFe.Transp;
  tr.modFrete = d.indiceTransporte != 0 ? nfe::mfContaDestinatario : nfe::mfContaEmitente;
  // Without a plate neither carrier nor vehicle is written, even if a carrier name was given; the
  // freight mode above is set in any case.
  if (rtl::Trim(d.placa).empty()) return;
  tr.Transporta.CNPJCPF = d.cpfCnpjTransportador;
  tr.Transporta.xNome = d.transportador;
  tr.Transporta.IE.clear();
  tr.Transporta.xEnder.clear();
  // The carrier's city and state are taken from the issuer's row, as the dialog's values hold none
  // for the carrier.
  tr.Transporta.xMun = Texto(c.emitente, "CIDADE");
  tr.Transporta.UF = c.ufEmitente;
  tr.retTransp = nfe::TretTransp{};
  // The national rules refuse the vehicle of an interstate operation (868).
  if (c.NFe.Ide.idDest == doInterestadual) return;
  // The plate goes out without its hyphen: "ABC-1234" becomes "ABC1234".
  tr.veicTransp.placa = rtl::StringReplace(d.placa, "-", "");
  tr.veicTransp.UF = d.ufVeiculo;
  tr.veicTransp.RNTC.clear();
}

// An item is issued under its own situation or not at all: a situation the
// generator has no rule for would otherwise leave a fully taxed group behind.
[[noreturn]] void SituacaoSemRegra(const rtl::TClientDataSet& item, const std::string& cst, const char* motivo) {
  // The exception leaves the item loop and MontarNFe as well, so one product without a rule stops
  // the whole invoice. The message names the product so that the user can find it.
  throw rtl::Exception("O produto " + Texto(item, "CODIGO_REFERENCIA") + " - " + Texto(item, "NOME") +
                       (cst.empty() ? std::string(" não tem a CST do ICMS") : " tem a CST do ICMS " + cst) +
                       motivo + ": corrija a situação tributária do produto ou altere os dados fiscais da nota.");
}

// PIS and COFINS alike: "01" at the item's rate, "04" at zero on the value, "99" nothing.
template <class TCst>
void PisCofins(const std::string& codigo, Currency taxaItem, Currency vProd, const TCst (&cstDe)[3], TCst& cst,
               Currency& taxa, Currency& base, Currency& valor, Currency& total) {
  // Any other code leaves the group untouched and adds nothing to the total.
  if (codigo != "01" && codigo != "04" && codigo != "99") return;
  const Currency aliquota = codigo == "01" ? taxaItem : kZero;
  // The array must hold the constants in the order "01", "04", "99".
  cst = cstDe[codigo == "01" ? 0 : codigo == "04" ? 1 : 2];
  taxa = Arred2(aliquota);
  // With 1.65% on 200.00, "01" gives base 200.00 and value 3.30; "04" keeps the base with a zero
  // value, and "99" zeroes both.
  base = codigo == "99" ? kZero : vProd;
  valor = codigo == "99" ? kZero : Percentual(aliquota, vProd);
  total += valor;
}

// The ICMS situation rules, the DIFAL group, IPI, PIS and COFINS of one item.
void GerarImpostos(TContexto& c, const rtl::TClientDataSet& item, nfe::TDetCollectionItem& det, int cfop,
                   Currency aliquota) {
  // Runs after GerarItem has set vProd and vDesc. The CST branch comes first because the DIFAL
  // group reuses the ICMS base it leaves, and the item's tax sum at the end needs all the groups.
  TTotais& t = c.t;
  nfe::TImposto& imp = det.Imposto;
  nfe::TICMS& icms = imp.ICMS;
  // The taxes fall on the value after the item's discount.
  const Currency vProd = det.Prod.vProd - det.Prod.vDesc;
  const std::string cst = Texto(item, "CST_ICMS");
  const int origem = Inteiro(item, "ORIGEM_PRODUTO");
  if (cst.empty()) SituacaoSemRegra(item, cst, "");
  {
    if (cst == "00") {
      if (c.simples)
        icms.CSOSN = csosn102;
      else
        icms.CST = cst00;
      icms.modBC = dbiValorOperacao;
      DefinirOrigem(icms, origem, c, true);
      // Has to precede ValoresAliquota: a zero rate is what keeps base and value at zero for a
      // Simples issuer.
      if (c.simples) aliquota = kZero;
      ValoresAliquota(icms, aliquota, vProd, t);
      // For a buyer in RN who is not a company, 5.1% of tax substitution is added on top: 100.00
      // gives vICMSST 5.10. GerarItem has already taken the same 5.1% out of the unit price under
      // an equal condition, so the two tests must change together.
      if (rtl::SameText(c.ufDestino, "RN") && !c.empresa && !c.simples) {
        if (cfop == 5102) icms.CST = cst10;
        // These two fields belong to the whole invoice, so a single item of this kind changes the
        // recipient's and the header's flags for all items.
        c.NFe.Dest.indIEDest = inIsento;
        c.NFe.Ide.indFinal = cfConsumidorFinal;
        icms.vBCST = vProd;
        icms.vICMSST = Percentual(Currency(51) / Currency(10), vProd);
        t.baseST += icms.vBCST;
        t.valorST += icms.vICMSST;
      }
    } else if (cst == "60") {
      // Reads the flag as it stands at this item, which an earlier "00" item may have changed.
      if (c.NFe.Ide.indFinal != cfConsumidorFinal) {
        icms.vBCSTRet = kZero;
        icms.pST = kZero;
        icms.vICMSSubstituto = kZero;
        icms.vICMSSTRet = kZero;
      }
      if (c.simples)
        icms.CSOSN = csosn500;
      else
        icms.CST = cst60;
      icms.modBC = dbiValorOperacao;
      DefinirOrigem(icms, origem, c, true);
      if (c.simples) aliquota = kZero;
      icms.vBCST = kZero;
      icms.vICMSST = kZero;
      // Goods leaving RN with the tax already withheld are taxed again by a normal-regime issuer:
      // CST 00 at 12%, or 4% if imported, replacing the rate GerarItem passed in. A Simples issuer
      // keeps CSOSN 500 with CFOP 6404 and a zero rate. For other routes no rate, base or value is
      // written.
      if (c.ufDestino != "RN" && c.ufEmitente == "RN") {
        if (cfop == 6404) det.Prod.CFOP = "6102";
        if (!c.simples) {
          icms.CST = cst00;
          aliquota = Currency(12);
        } else {
          det.Prod.CFOP = "6404";
          icms.CSOSN = csosn500;
        }
        if (Importada(origem)) aliquota = Currency(4);
        if (c.simples) aliquota = kZero;
        ValoresAliquota(icms, aliquota, vProd, t);
      }
      t.baseST += icms.vBCST;
      t.valorST += icms.vICMSST;
    } else if (cst == "90") {
      // For a Simples issuer the CFOP decides the CSOSN: 5405 gives 500 and 5102 gives 900.
      if (c.simples && cfop == 5405)
        icms.CSOSN = csosn500;
      else if (c.simples && cfop == 5102)
        icms.CSOSN = csosn900;
      else
        icms.CST = cst90;
      icms.modBC = dbiValorOperacao;
      if (c.simples) aliquota = kZero;
      DefinirOrigem(icms, origem, c, false);
      ValoresAliquota(icms, aliquota, vProd, t);
    } else if (cst == "40" || cst == "41" || cst == "50") {
      // Exempt, not taxed or suspended: the group carries no value.
      if (c.simples) SituacaoSemRegra(item, cst, ", que não tem CSOSN definido para o emitente do Simples Nacional");
      icms.CST = cst == "40" ? cst40 : cst == "41" ? cst41 : cst50;
      DefinirOrigem(icms, origem, c, false);
    } else {
      SituacaoSemRegra(item, cst, ", para a qual a emissão não tem regra");
    }

    nfe::TICMSUFDest& uf = imp.ICMSUFDest;
    // The flags are fixed for the invoice, so all its items fall in the same case. A person buying
    // from a Simples issuer gets the group with rates but zero amounts; a person, or a company
    // without registration, buying from a normal-regime issuer gets computed amounts.
    const bool casoA = c.pessoaFisica && c.simples;
    const bool casoB = c.pessoaFisica && !c.simples;
    const bool casoC = c.empresa && c.semIE && !c.simples;
    if (c.outraUFExata && (casoA || casoB || casoC)) {
      uf.vBCUFDest = icms.vBC;
      uf.pFCPUFDest = kZero;
      uf.pICMSUFDest = AliquotaInternaUF(c.ufDestino);
      // Raises for a pair of states without a rate, which stops the invoice; this holds for the
      // zero-amount case too, since the lookup comes before it.
      uf.pICMSInter = AliquotaInterestadual(origem, c.ufEmitente, c.ufDestino);
      uf.pICMSInterPart = PercentualPartilhaDestino();
      uf.vFCPUFDest = kZero;
      if (casoA) {
        uf.vICMSUFDest = kZero;
        uf.vICMSUFRemet = kZero;
        t.difalDestino = kZero;
        t.difalOrigem = kZero;
      } else {
        // share/100 × (internal − interstate)/100 × base, rounded once.
        const __int128 diferenca = static_cast<__int128>((uf.pICMSUFDest - uf.pICMSInter).Raw()) *
                                   uf.vBCUFDest.Raw();
        // Takes out two percentages and two Currency scales, leaving raw units. From RN to SP on a
        // base of 100.00, (18 − 12)% is 6.00: a destination share of 100 gives 6.00 and 0.00, one
        // of 80 gives 4.80 and 1.20.
        const __int128 den = __int128(100) * Currency::kScale * 100 * Currency::kScale;
        uf.vICMSUFDest = Arredondar(diferenca * PercentualPartilhaDestino().Raw(), den);
        uf.vICMSUFRemet = Arredondar(diferenca * PercentualPartilhaOrigem().Raw(), den);
        t.difalDestino += uf.vICMSUFDest;
        t.difalOrigem += uf.vICMSUFRemet;
      }
    }
  }

  // For other IPI codes the group is not written; the sums below then count on vIPI being zero in
  // a new item.
  if (Texto(item, "CST_IPI") == "50") {
    const Currency taxa = Valor(item, "IPI");
    imp.IPI.CST = ipi50;
    imp.IPI.cEnq = "999";
    imp.IPI.vBC = vProd;
    imp.IPI.pIPI = Arred2(taxa);
    imp.IPI.vIPI = Percentual(taxa, vProd);
    t.valorIPI += imp.IPI.vIPI;
  }

  static const TfisCstPis kPis[3] = {pis01, pis04, pis99};
  static const TfisCstCofins kCofins[3] = {cof01, cof04, cof99};
  PisCofins(Texto(item, "CST_PIS"), Valor(item, "PIS"), vProd, kPis, imp.PIS.CST, imp.PIS.pPIS, imp.PIS.vBC,
            imp.PIS.vPIS, t.valorPIS);
  PisCofins(Texto(item, "CST_COFINS"), Valor(item, "COFINS"), vProd, kCofins, imp.COFINS.CST, imp.COFINS.pCOFINS,
            imp.COFINS.vBC, imp.COFINS.vCOFINS, t.valorCOFINS);

  // Grouped by the product's CST, not by the one written to the invoice: a "60" item sent out of
  // RN as CST 00 still counts in soma60.
  const Currency comIPI = vProd + imp.IPI.vIPI;
  if (cst == "00")
    t.soma00 += comIPI;
  else if (cst == "60")
    t.soma60 += comIPI;
  else
    t.somaOutras += comIPI;
  // Tax substitution and DIFAL are not part of this approximate tax total.
  imp.vTotTrib = icms.vICMS + imp.IPI.vIPI + imp.PIS.vPIS + imp.COFINS.vCOFINS;
  t.tributos += imp.vTotTrib;
}

// Works on the current row of the items dataset and appends one entry to the invoice. Price,
// discount and unit price are settled before GerarImpostos, which calculates on them.
void GerarItem(TContexto& c, const rtl::TClientDataSet& item, int nItem) {
  const TDadosGeracaoNFe& d = c.dados;
  TTotais& t = c.t;
  const int codigo = Inteiro(item, "CODIGO");
  const int qCom = Inteiro(item, "QUANTIDADE");
  // Quantity is also a divisor in the unit price formula further down, so zero has to stop here.
  if (qCom == 0)
    throw rtl::Exception("O produto " + Texto(item, "CODIGO_REFERENCIA") + " - " + Texto(item, "NOME") +
                         " está com quantidade zero no pedido.");

  int cfop;
  Currency aliquota;
  if (c.outraUFQualquerCaixa) {
    cfop = Inteiro(item, "CFOP_FORA_UF");
    aliquota = Valor(item, c.empresa ? "ICMS_FUF_CNPJ" : "ICMS_FUF_CPF");
    // Replaces the rate of the column whatever it holds, for company and person alike.
    if (Importada(Inteiro(item, "ORIGEM_PRODUTO"))) aliquota = Currency(4);
  } else {
    cfop = Inteiro(item, "CFOP_DENTRO_UF");
    aliquota = Valor(item, c.empresa ? "ICMS_DUF_CNPJ" : "ICMS_DUF_CPF");
  }
  // A cap, not a fixed rate: for a person in another state 18 becomes 12, while the 4 of imported
  // goods stays.
  if (c.outraUFExata && c.pessoaFisica && !c.simples && aliquota > Currency(12)) aliquota = Currency(12);
  const Currency taxaIPI = Valor(item, "IPI");
  (void)Valor(item, "ICMS_ST");  // read by the generator, used nowhere

  nfe::TDetCollectionItem& det = c.NFe.Det.New();
  nfe::TProd& prod = det.Prod;
  prod.nItem = nItem;
  prod.cProd = Texto(item, "CODIGO_REFERENCIA");
  prod.cEAN = Texto(item, "EAN");
  prod.NCM = Texto(item, "NCM");
  prod.EXTIPI.clear();
  // Provisional for CST "60": GerarImpostos may replace it when the goods leave RN.
  prod.CFOP = rtl::IntToStr(cfop);
  prod.uCom = Texto(item, "UNIDADE");
  prod.qCom = Currency(qCom);
  prod.cEANTrib = prod.cEAN;
  prod.uTrib = prod.uCom;
  prod.qTrib = prod.qCom;
  prod.vFrete = kZero;
  prod.vSeg = kZero;
  prod.vDesc = kZero;
  prod.CEST = Texto(item, "CEST");
  det.infAdProd.clear();
  prod.xProd = DescricaoProduto(codigo, Texto(item, "NOME"), Texto(item, "TIPO"), Texto(item, "FABRICANTE"),
                                Texto(item, "COR"));

  // The CAT column is a percentage of the price; zero or less counts as 100. A branch invoice
  // ignores it and takes 50% of CUSTO_FILIAL, so a cost of 80.00 gives 40.00.
  Currency fator = Valor(item, "CAT");
  if (!(fator > kZero)) fator = kCem;
  if (d.notaFilial) fator = Currency(50);
  const Currency preco = Valor(item, d.notaFilial ? "CUSTO_FILIAL" : "VALOR_UNITARIO");
  // With neither flag set the factor has no effect and the price is just rounded to cents.
  Currency vUnCom = d.notaFilial || d.fatorPreco
                        ? Arredondar(static_cast<__int128>(preco.Raw()) * fator.Raw(), __int128(100) * Currency::kScale)
                        : Arred2(preco);

  // Percentage × unit price × quantity, rounded once: 10% of 25.00 × 4 is 10.00. It uses the price
  // before IPI and substitution are taken out below, so moving it down would change the discount.
  if (d.desconto > kZero)
    prod.vDesc = Arredondar(static_cast<__int128>(d.desconto.Raw()) * vUnCom.Raw() * prod.qCom.Raw(),
                            __int128(100) * Currency::kScale * Currency::kScale);

  // Must match the condition and the 5.1 of the RN rule in GerarImpostos; otherwise the price
  // would be lowered without the tax being added, or the reverse.
  const Currency extra = Texto(item, "CST_ICMS") == "00" && rtl::SameText(c.ufDestino, "RN") && !c.empresa &&
                                 !c.simples
                             ? Currency(51) / Currency(10)
                             : kZero;
  // The order's price is taken as including IPI and the RN substitution, so both are divided out
  // here and added back as taxes. At 10% IPI, 110.00 for one unit becomes 100.00, and the 10.00 of
  // IPI restores 110.00. The 30 raw units, 0.003 spread over the quantity, push the rounding
  // slightly upward.
  if (taxaIPI + extra > kZero) {
    // vUnCom × 100 / (IPI + extra + 100) + 30 / (qCom × 10000), in raw units, rounded once.
    const __int128 divisor = static_cast<__int128>((taxaIPI + extra).Raw()) + 100 * Currency::kScale;
    const __int128 q = prod.qCom.Raw();
    const __int128 num = static_cast<__int128>(vUnCom.Raw()) * 100 * Currency::kScale * q +
                         __int128(30) * Currency::kScale * divisor;
    vUnCom = Arredondar(num, divisor * q);
  }
  // The invoice field is a double, but the item total below multiplies the exact decimal value, so
  // no binary error enters it.
  prod.vUnCom = vUnCom.ToDouble();
  prod.vUnTrib = prod.vUnCom;
  t.desconto += prod.vDesc;
  // vProd is quantity times unit price, as the authorities compute it; the discount is its own
  // field, taken off the invoice total once.
  prod.vProd = Arred2(prod.qCom * vUnCom);
  t.produtos = Arred2(t.produtos + prod.vProd);

  // Comes last because it reads vProd and vDesc and may overwrite the CFOP.
  GerarImpostos(c, item, det, cfop, aliquota);
}

void GerarTotais(TContexto& c) {
  const TTotais& t = c.t;
  nfe::TICMSTot& tot = c.NFe.Total.ICMSTot;
  tot.vBC = Arred2(t.baseICMS);
  tot.vICMS = Arred2(t.valorICMS);
  tot.vBCST = Arred2(t.baseST);
  tot.vST = Arred2(t.valorST);
  tot.vIPI = Arred2(t.valorIPI);
  tot.vDesc = Arred2(t.desconto);
  // The discount is subtracted here since vProd is gross: products 100.00, discount 10.00 and 10%
  // IPI on the remaining 90.00 give 99.00. MontarNFe repeats this formula for the payment, and the
  // two must agree.
  tot.vNF = Arred2(t.produtos - t.desconto + t.valorIPI + t.valorST);
  tot.vProd = Arred2(t.produtos);
  tot.vPIS = Arred2(t.valorPIS);
  tot.vCOFINS = Arred2(t.valorCOFINS);
  tot.vFrete = kZero;
  tot.vSeg = kZero;
  tot.vII = kZero;
  tot.vOutro = kZero;
  tot.vICMSUFDest = Arred2(t.difalDestino);
  tot.vICMSUFRemet = Arred2(t.difalOrigem);
  // Needs no rounding, being a sum of item values already in cents.
  tot.vTotTrib = t.tributos;
}

// Needs GerarTotais to have run, as the invoice value and the DIFAL amounts are read from the
// finished totals.
void GerarInformacoes(TContexto& c) {
  const TTotais& t = c.t;
  nfe::TInfAdic& inf = c.NFe.InfAdic;
  inf.infAdFisco.clear();
  inf.infCpl = rtl::Join(c.dados.informacoesAdicionais, ". ");
  if (!c.simples && c.outraUFExata) {
    const std::string a =
        t.soma00 > kZero ? "PRODUTOS TRIBUTADOS NOMALMENTE: " + FormatarValor("#,###,###,##0.00", t.soma00) : "";
    const std::string b = t.soma60 > kZero ? "PRODUTOS COM ICMS JA RECOLHIDO POR SUBST. TRIB.: " +
                                                 FormatarValor("#,###,###,##0.00", t.soma60)
                                           : "";
    inf.infCpl += " - " + a + ". " + b;
  }
  const Currency vNF = c.NFe.Total.ICMSTot.vNF;
  if (c.ufEmitente == "CE" && t.tributos > kZero) {
    // Guards the division for an invoice worth zero. Taxes of 30.00 on 200.00 show as 15.00%.
    const Currency percentual = vNF.IsZero() ? kZero : t.tributos / vNF * kCem;
    inf.infCpl += " - Total aproximado de tributos federais, estaduais e municipais: R$ " +
                  FormatarValor("#,###,##0.00", t.tributos) + " (" + FormatarValor("0.00", percentual) + "%)";
  }
  if (c.outraUFExata && c.pessoaFisica && c.simples)
    inf.infCpl +=
        ". Liminar concedida com base na  Ações Diretas de Inconstitucionalidade Numero 5.464 e "
        "5.469;Convênio ICMS nº 93/2015, cláusula nona isenta essa empresa Simples Nacional.";
  const nfe::TICMSTot& tot = c.NFe.Total.ICMSTot;
  // Stays out for a Simples issuer, whose DIFAL amounts are zero.
  if (tot.vICMSUFDest > kZero || tot.vICMSUFRemet > kZero)
    inf.infCpl += ". DIFAL => ORIGEM: " + FormatarValor("#,###,##0.00", tot.vICMSUFRemet) +
                  " - DESTINO: " + FormatarValor("#,###,##0.00", tot.vICMSUFDest);
}

}  // namespace

std::string DescricaoProduto(int codigo, const std::string& nome, const std::string& tipo,
                             const std::string& fabricante, const std::string& cor) {
  // Tested from the highest band down, so the first match is the right one: 7500000 gives "(P70)",
  // and 9000000 or more gives "(P90)". Codes below 5000000 get no suffix, no manufacturer and no
  // length limit.
  const char* sufixo = codigo >= 9000000   ? "(P90)"
                       : codigo >= 8000000 ? "(P80)"
                       : codigo >= 7000000 ? "(P70)"
                       : codigo >= 6000000 ? "(P60)"
                       : codigo >= 5000000 ? "(P50)"
                                           : nullptr;
  if (!sufixo) return nome + "-" + tipo + "-" + cor;
  // Cut to 38 characters before the suffix of five is added, so the suffix survives a long name
  // and the whole fills exactly 43.
  const std::string texto = rtl::Utf8Copy(nome + "-" + tipo + "-" + fabricante + "-" + cor, 1, 38) + sufixo;
  return rtl::FillRightToWidth(texto, 43, ' ');
}

std::string NumeroEnderecoDestinatario(const std::string& numero) {
  // Filled, never cut: a longer number is the address.
  const int falta = 4 - rtl::Utf8Length(numero);
  // "12" becomes "0012" and an empty number "0000". The test also keeps a negative count from
  // being cast to a huge size.
  return falta > 0 ? std::string(static_cast<size_t>(falta), '0') + numero : numero;
}

std::string FormatarValor(const char* mascara, Currency valor) {
  // The mask is written with "," for thousands and "." for decimals, while the output swaps them:
  // 1234.5 under "#,###,##0.00" gives "1.234,50".
  return rtl::FormatFloat(mascara, valor.ToDouble(), ',', '.');
}

bool MontarNFe(nfe::TVstNFe& nfe, rtl::TClientDataSet& pedido, rtl::TClientDataSet& itens,
               rtl::TClientDataSet& emitentes, const TDadosGeracaoNFe& dados) {
  emitentes.First();
  // Besides checking the key, this leaves the dataset on the issuer's row, which the steps below
  // read through the context.
  if (!emitentes.Locate("RAZAO", rtl::Variant(dados.emitente))) {
    MostrarInformacao("Emitente não encontrado");
    return false;
  }
  // Cleared after the issuer check, so a failed lookup keeps the previous list. An exception
  // further on leaves a partly filled invoice here, which the next call clears.
  nfe.NotasFiscais().Clear();
  nfe::NotaFiscal& nota = nfe.NotasFiscais().Add();
  // The values follow the field order of TContexto; a field added there in the middle needs its
  // place here.
  TContexto c{nota.NFe(), emitentes, pedido, dados, {}, {}, false, false, false, false, false, false, {}};
  c.ufEmitente = Texto(emitentes, "UF");
  c.ufDestino = Texto(pedido, "UF");
  c.simples = Texto(emitentes, "SIMPLES") == "SIM";
  const std::string documento = hostdb::utils::SomenteNumeros(Texto(pedido, "CPF_CNPJ"));
  c.empresa = documento.size() == 14;
  c.pessoaFisica = documento.size() == 11;
  c.semIE = hostdb::utils::SomenteNumeros(Texto(pedido, "RG_IE")).empty();
  c.outraUFQualquerCaixa = !rtl::SameText(c.ufEmitente, c.ufDestino);
  c.outraUFExata = c.ufEmitente != c.ufDestino;

  GerarIde(c, nfe);
  GerarEmit(c);
  GerarDest(c);
  GerarTransp(c);

  int nItem = 0;
  // Items are numbered from 1 in dataset order; an empty dataset yields an invoice without items.
  for (itens.First(); !itens.Eof(); itens.Next()) GerarItem(c, itens, ++nItem);

  nfe::TVolCollectionItem& vol = c.NFe.Transp.Vol.New();
  vol.qVol = dados.quantidadeVolumes;
  vol.esp = dados.especie;
  vol.marca = dados.marca;
  vol.nVol = dados.numeracao;
  // Weights keep three decimals, unlike the money fields, with ties going to the even digit.
  vol.pesoL = dados.pesoLiquido.Round(3, rtl::RoundMode::HalfEven);
  vol.pesoB = dados.pesoBruto.Round(3, rtl::RoundMode::HalfEven);

  nfe::TpagCollectionItem& pag = c.NFe.pag.New();
  pag.tPag = fpDinheiro;
  // Taken from the running sums because GerarTotais has not run yet; this line must therefore stay
  // after the item loop.
  pag.vPag = Arred2(c.t.produtos - c.t.desconto + c.t.valorIPI + c.t.valorST);
  pag.CNPJ = c.NFe.Emit.CNPJCPF;

  GerarTotais(c);
  GerarInformacoes(c);
  return true;
}

bool GerarNFe(nfe::TVstNFe& nfe, rtl::TClientDataSet& pedido, rtl::TClientDataSet& itens,
              rtl::TClientDataSet& emitentes, const TDadosGeracaoNFe& dados) {
  // False can thus mean an unknown issuer, already reported to the user, or the result of the send
  // itself.
  if (!MontarNFe(nfe, pedido, itens, emitentes, dados)) return false;
  return nfe.Enviar(0, true, false, false);
}

bool LiberadoPeloWMS(const hostdb::TIBDatabase& banco, const rtl::TClientDataSet& pedido) {
  // Any setting other than exactly "SIM" counts as no integration and releases the order.
  if (hostdb::utils::ConsultarTexto(banco, "select usa_wms from configuracoes") != "SIM") return true;
  // A closed or empty dataset asks for order 0 instead of reading a field that has no row.
  const int numeroPedido = pedido.Active() && !pedido.IsEmpty() ? pedido.FieldByName("PEDIDO").AsInteger() : 0;
  // The order is released by the value 1 alone; any other result shows the message and refuses it.
  if (hostdb::utils::ConsultarInteiro(banco, "select zendro_done from orders where id = " +
                                             rtl::IntToStr(numeroPedido)) == 1)
    return true;
  MostrarInformacao("Esse pedido ainda não foi conferido no sistema WMS. A nota não poderá ser gerada.");
  return false;
}


}  // namespace plugin
