// The invoice generator on orders held in memory: the document, parties and
// item values, the tax groups by situation and regime, the DIFAL group, the
// totals and the additional text; the invoices it builds validate against
// the official schema once signed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nfe/services/notas_fiscais.h"
#include "nfe/services/tests/nfe_services_test_util.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/invoice/gerar_nfe.h"
#include "plugin/services/salvar_nfe.h"
#include "prompter_roteirizado.h"
#include "rtl/data_set.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"

namespace {

using rtl::Currency;
using rtl::Variant;
using Linha = std::map<std::string, Variant>;

// A one-table data set of the given rows (the field types from the first row).
void Preencher(rtl::TClientDataSet& ds, const std::vector<Linha>& linhas) {
  // The first row fixes the columns, so linhas must not be empty and later rows can only use names
  // the first row has. Linha is a std::map, so fields are created in alphabetical order of their
  // names, not in the order a row is written.
  for (const auto& [nome, v] : linhas.front()) {
    switch (v.kind()) {
      case Variant::Kind::Integer: ds.FieldDefs().Add(nome, rtl::ftInteger); break;
      case Variant::Kind::Currency: ds.FieldDefs().Add(nome, rtl::ftCurrency); break;
      // A value's own kind decides the column: a Currency such as CUSTO_FILIAL gives ftCurrency,
      // and whatever is neither Integer nor Currency becomes text of up to 200 characters.
      default: ds.FieldDefs().Add(nome, rtl::ftString, 200); break;
    }
  }
  ds.CreateDataSet();
  for (const Linha& l : linhas) {
    ds.Append();
    for (const auto& [nome, v] : l) ds.FieldByName(nome).SetValue(v);
    ds.Post();
  }
  // Appending leaves the cursor on the last row, so it is moved back before the set is handed to
  // the generator.
  ds.First();
}

// RAZAO has to equal the dados_.emitente that Montar sets, or no issuer is found. CNPJ and CEP
// carry punctuation that the invoice drops, so 11.222.333/0001-81 comes out as 11222333000181.
// Tests that need another regime or state copy this row and change SIMPLES or UF.
Linha EmitenteRN() {
  return {{"RAZAO", "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA"},
          {"UF", "RN"},
          {"COD_CIDADE", 2408102},
          {"CNPJ", "11.222.333/0001-81"},
          {"IE", "20.000.001-2"},
          {"FANTASIA", "VESTREL DEMO"},
          {"TELEFONE", "8432000000"},
          {"CEP", "59000-000"},
          {"ENDERECO", "AVENIDA SALGADO FILHO"},
          {"NUMERO", "1500"},
          {"COMPLEMENTO", "LOJA 2"},
          {"BAIRRO", "LAGOA NOVA"},
          {"CIDADE", "Natal"},
          {"SIMPLES", "NÃO"}};
}

// uf is a char pointer, so it is compared through std::string; == between two pointers would
// compare addresses, not text.
Linha Cliente(const char* doc, const char* ie, const char* uf) {
  return {{"CPF_CNPJ", doc},        {"RG_IE", ie},        {"NOME_RAZAO", "CLIENTE DE TESTE"},
          {"TELEFONE_COMERCIAL", "8433330000"}, {"CEP", "59064-000"}, {"ENDERECO", "RUA A"},
          {"NUMERO", "7"},          {"COMPLEMENTO", ""},  {"BAIRRO", "CENTRO"},
          {"COD_CIDADE", uf == std::string("PB") ? 2507507 : 2408102},
          {"CIDADE", "CIDADE"},     {"UF", uf}};
}

// The reference code is 1000000 plus codigo, which is why error messages name item 101 as 1000101.
// The defaults are an untouched sale at 18 % inside the state and, for a CNPJ, 12 % outside it;
// tests overwrite single fields in the returned row.
Linha Item(int codigo, const char* cst, Currency preco, int quantidade = 1) {
  return {{"CODIGO", codigo},
          {"CODIGO_REFERENCIA", std::to_string(1000000 + codigo)},
          {"NOME", "PASTILHA"},
          {"TIPO", "FREIO"},
          {"FABRICANTE", "FREMAX"},
          {"COR", "PRETO"},
          {"EAN", ""},
          {"NCM", "87083090"},
          {"CEST", ""},
          {"UNIDADE", "UN"},
          {"QUANTIDADE", Currency(quantidade)},
          {"VALOR_UNITARIO", preco},
          {"CUSTO_FILIAL", Currency(40)},
          {"CAT", Currency(100)},
          {"CFOP_DENTRO_UF", 5102},
          {"CFOP_FORA_UF", 6102},
          {"ICMS_FUF_CNPJ", Currency(12)},
          {"ICMS_FUF_CPF", Currency(18)},
          {"ICMS_DUF_CNPJ", Currency(18)},
          {"ICMS_DUF_CPF", Currency(18)},
          {"ORIGEM_PRODUTO", 0},
          {"CST_ICMS", cst},
          {"CST_IPI", "99"},
          {"IPI", Currency(0)},
          {"CST_PIS", "99"},
          {"PIS", Currency(0)},
          {"CST_COFINS", "99"},
          {"COFINS", Currency(0)},
          {"ICMS_ST", Currency(0)}};
}

// gtest builds a new fixture for each test, so nothing passes from one test to the next. Within
// one test, however, the component, the data sets and dados_ are shared by successive Montar
// calls.
class GerarNFeTest : public ::testing::Test {
protected:
  // The body runs after the members declared further down are built, so nfe_ and dir_ are ready to
  // use here.
  GerarNFeTest() {
    nfe::testing::ConfigurarComponente(nfe_, dir_.Path());
    nfe_.Configuracoes().WebServices().SetUF("RN");
  }

  // Sets the issuer name, operation, number and additional lines in dados_ and leaves its other
  // fields alone, so a test sets a discount, carrier or branch flag before calling this. The
  // result is a reference into nfe_, not a copy, and is read at index 0 on each call.
  nfe::TNFe& Montar(Linha emitente, Linha cliente, std::vector<Linha> itens) {
    Preencher(emitentes_, {std::move(emitente)});
    Preencher(pedido_, {std::move(cliente)});
    Preencher(itens_, itens);
    dados_.emitente = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";
    dados_.naturezaOperacao = "VENDA MERC. ADQ. TERC.";
    dados_.numero = 1234;
    dados_.informacoesAdicionais = {"PEDIDO 5001", "VENDEDOR ANA"};
    // This is EXPECT and not ASSERT because the fatal gtest macros can only be used in functions
    // returning void.
    EXPECT_TRUE(plugin::MontarNFe(nfe_, pedido_, itens_, emitentes_, dados_));
    return nfe_.NotasFiscais()[0].NFe();
  }

  // Signed and checked against nfe_v4.00.xsd by the component's own validation.
  void Validar() {
    // Signing has to come before validation, since the unsigned document does not satisfy the
    // schema. A test that reads XMLOriginal does so after this call. Alerts count as failures too,
    // even when validation raises nothing.
    nfe::NotaFiscal& n = nfe_.NotasFiscais()[0];
    n.Assinar();
    EXPECT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto;
    EXPECT_EQ(n.Alertas, "");
  }

  // The clock is fixed because the DIFAL split expected by the interstate test is the one for
  // 2024. Being the first member, it is in force before the component is built and until after it
  // is destroyed.
  rtl::ScopedClock relogio_{std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2024, 5, 10, 9, 0, 0, 0), -180)};
  vst_test::TempDir dir_;
  // Must stay below dir_: members are initialised in declaration order and this one takes its path
  // from dir_.
  vst_test::ScopedHostFolder host_{dir_.Path()};
  nfe::TVstNFe nfe_;
  rtl::TClientDataSet emitentes_, pedido_, itens_;
  plugin::TDadosGeracaoNFe dados_;
};

// The suffix uses only the leading digit of the code followed by 0, so 9500000 gives P90 and not
// P95. It takes 5 of the 43 characters, so the name is cut at 38 and the suffix survives whole.
TEST(GeradorNFePecas, DescriptionNumberAndFormats) {
  // Codes from 5000000 carry their price-list suffix, cut and padded to 43 characters.
  EXPECT_EQ(plugin::DescricaoProduto(6000105, "PNEU TRASEIRO 90/90-18 SUPER RESISTENTE", "PNEU", "PIRELLI", "PRETO"),
            "PNEU TRASEIRO 90/90-18 SUPER RESISTENT(P60)");
  // When the name leaves room, type, manufacturer and colour follow it: 10 characters of text, 5
  // of suffix and 28 spaces make 43.
  EXPECT_EQ(plugin::DescricaoProduto(6000105, "PNEU", "A", "B", "C"),
            std::string("PNEU-A-B-C(P60)") + std::string(28, ' '));
  EXPECT_EQ(plugin::DescricaoProduto(9500000, "X", "Y", "Z", "W"), "X-Y-Z-W(P90)" + std::string(31, ' '));
  EXPECT_EQ(plugin::DescricaoProduto(5000000, "X", "Y", "Z", "W").substr(0, 12), "X-Y-Z-W(P50)");
  // Below 5000000: no manufacturer, nothing cut or padded.
  EXPECT_EQ(plugin::DescricaoProduto(4999999, std::string(50, 'N'), "T", "F", "C"), std::string(50, 'N') + "-T-C");

  // Zeros are added on the left up to four characters, whether or not the text is numeric, and
  // longer numbers are left uncut.
  EXPECT_EQ(plugin::NumeroEnderecoDestinatario("7"), "0007");
  EXPECT_EQ(plugin::NumeroEnderecoDestinatario("S/N"), "0S/N");
  EXPECT_EQ(plugin::NumeroEnderecoDestinatario("12345"), "12345");

  // The pattern is written with a comma for thousands and a point for decimals, while the result
  // uses the Brazilian separators, the other way round.
  EXPECT_EQ(plugin::FormatarValor("#,###,##0.00", Currency(1234567.5)), "1.234.567,50");
  EXPECT_EQ(plugin::FormatarValor("#,###,##0.00", Currency(0)), "0,00");

  // The status is derived from the reason text regardless of case. The fourth case contains both
  // words and shows that a cancellation outranks an authorisation; a denied use matches none of
  // the named states and falls to OUTRO.
  struct {
    const char* motivo;
    const char* status;
  } casos[] = {{"Autorizado o uso da NF-e", "AUTORIZADA"},
               {"AUTORIZADO O USO", "AUTORIZADA"},
               {"Rejeicao: Duplicidade de NF-e", "REJEITADA"},
               {"Autorizado ... cancelamento", "CANCELADA"},
               {"Uso Denegado : Irregularidade fiscal do destinatario", "OUTRO"}};
  for (const auto& c : casos) EXPECT_EQ(plugin::StatusNFe(c.motivo), c.status) << c.motivo;
}

TEST_F(GerarNFeTest, IssuerNotFoundChangesNothing) {
  // The sets are filled directly because Montar expects the build to succeed and would overwrite
  // the issuer name.
  Preencher(emitentes_, {EmitenteRN()});
  Preencher(pedido_, {Cliente("11144477735", "", "RN")});
  Preencher(itens_, {Item(101, "00", 100)});
  // An invoice is put in the list beforehand so that a count of 1 afterwards shows the failed call
  // neither cleared the list nor added to it.
  nfe_.NotasFiscais().Add();
  vst_test::PrompterNoEscopo p;
  p->Espera(plugin::TTipoPrompt::Informacao, "Emitente não encontrado");
  dados_.emitente = "OUTRA EMPRESA";
  EXPECT_FALSE(plugin::MontarNFe(nfe_, pedido_, itens_, emitentes_, dados_));
  EXPECT_EQ(nfe_.NotasFiscais().Count(), 1);
}

TEST_F(GerarNFeTest, HeaderPartiesAndTheConfiguredEnvironment) {
  Linha c = Cliente("111.444.777-35", "", "RN");
  dados_.placa = "MXA-1B23";
  dados_.cpfCnpjTransportador = "52998224725";
  dados_.transportador = "JOSÉ";
  dados_.ufVeiculo = "RN";
  dados_.quantidadeVolumes = 3;
  // Weights are rounded to three decimals on the invoice: 12.3456 becomes 12.346.
  dados_.pesoBruto = Currency(12.3456);
  nfe::TNFe& n = Montar(EmitenteRN(), c, {Item(101, "90", 100)});
  EXPECT_EQ(n.Ide.tpAmb, foundation::taHomologacao);
  EXPECT_EQ(n.Ide.nNF, 1234);
  EXPECT_EQ(n.Ide.cNF, 1234);
  EXPECT_EQ(n.Ide.cUF, 24);
  EXPECT_EQ(n.Ide.tpImp, foundation::tiPaisagem);  // no DANFE printer attached
  EXPECT_EQ(n.Ide.idDest, foundation::doInterna);
  EXPECT_EQ(n.Emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(n.Emit.EnderEmit.CEP, 59000000);
  EXPECT_EQ(n.Emit.CRT, foundation::crtRegimeNormal);
  EXPECT_EQ(n.Dest.CNPJCPF, "11144477735");
  // A CPF with an empty RG_IE makes a non-contributor here, and with it a final consumer.
  EXPECT_EQ(n.Dest.indIEDest, foundation::inNaoContribuinte);
  EXPECT_EQ(n.Ide.indFinal, foundation::cfConsumidorFinal);
  EXPECT_EQ(n.Dest.EnderDest.nro, "0007");
  EXPECT_EQ(n.Transp.veicTransp.placa, "MXA1B23");
  // The carrier's city agrees with the issuer's row; the customer's row has the text CIDADE
  // instead.
  EXPECT_EQ(n.Transp.Transporta.xMun, "Natal");
  // Fatal, because the next line indexes the first volume.
  ASSERT_EQ(n.Transp.Vol.Count(), 1);
  EXPECT_EQ(n.Transp.Vol[0].pesoB, Currency(12.346));
  EXPECT_EQ(n.Det[0].Prod.xProd, "PASTILHA-FREIO-PRETO");
  EXPECT_EQ(n.InfAdic.infCpl, "PEDIDO 5001. VENDEDOR ANA");
  Validar();
}

// Both the document and the state registration decide the outcome. A CNPJ with a registration is a
// contributor, the same CNPJ marked ISENTO becomes a final consumer, and a seven-digit document,
// neither CPF nor CNPJ, is taken as exempt and not final.
TEST_F(GerarNFeTest, RecipientKinds) {
  struct {
    const char* doc;
    const char* ie;
    foundation::TfisindIEDest ind;
    foundation::TfisConsumidorFinal final;
  } casos[] = {{"45.678.901/0001-75", "200123456", foundation::inContribuinte, foundation::cfNao},
               {"45678901000175", "ISENTO", foundation::inNaoContribuinte, foundation::cfConsumidorFinal},
               {"1234567", "", foundation::inIsento, foundation::cfNao}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.doc);
    // Preencher adds field definitions each time it runs, so the sets are closed and their
    // definitions cleared first; otherwise the same names would be added twice.
    emitentes_.Close(), pedido_.Close(), itens_.Close();
    emitentes_.FieldDefs().Clear(), pedido_.FieldDefs().Clear(), itens_.FieldDefs().Clear();
    nfe::TNFe& n = Montar(EmitenteRN(), Cliente(c.doc, c.ie, "RN"), {Item(101, "90", 100)});
    EXPECT_EQ(n.Dest.indIEDest, c.ind);
    EXPECT_EQ(n.Ide.indFinal, c.final);
  }
}

TEST_F(GerarNFeTest, RNConsumerSubstitutionAndPricesWithIPI) {
  Linha a = Item(101, "00", 100);
  Linha b = Item(102, "00", 100);
  // Items a and b differ only in code and this CFOP. Both are charged the 5.1 % ST, but a becomes
  // CST 10 while b stays at 00.
  b["CFOP_DENTRO_UF"] = 5405;
  Linha ipi = Item(103, "90", 110);
  ipi["CST_IPI"] = "50";
  ipi["IPI"] = Currency(10);
  nfe::TNFe& n = Montar(EmitenteRN(), Cliente("11144477735", "", "RN"), {a, b, ipi});
  // The 5.1 inside the price: 100 × 100 / 105.1 + 0.003 = 95.15.
  const nfe::TICMS& i1 = n.Det[0].Imposto.ICMS;
  EXPECT_DOUBLE_EQ(n.Det[0].Prod.vUnCom, 95.15);
  EXPECT_EQ(n.Det[0].Prod.vProd, Currency(95.15));
  EXPECT_EQ(i1.CST, foundation::cst10);
  EXPECT_EQ(i1.vBC, Currency(95.15));
  EXPECT_EQ(i1.vICMS, Currency(17.13));  // 18 % of 95.15 = 17.127
  EXPECT_EQ(i1.vBCST, Currency(95.15));
  EXPECT_EQ(i1.vICMSST, Currency(4.85));  // 5.1 % of 95.15 = 4.85265
  // The same customer is a non-contributor in the header test, where the sole item has CST 90, so
  // this indicator also depends on the items being sold.
  EXPECT_EQ(n.Dest.indIEDest, foundation::inIsento);
  EXPECT_EQ(n.Det[1].Imposto.ICMS.CST, foundation::cst00);
  EXPECT_EQ(n.Det[1].Imposto.ICMS.vICMSST, Currency(4.85));
  // IPI 10 %: 110 × 100 / 110 + 0.003 = 100.00.
  EXPECT_DOUBLE_EQ(n.Det[2].Prod.vUnCom, 100.0);
  EXPECT_EQ(n.Det[2].Imposto.IPI.vIPI, Currency(10));
  EXPECT_EQ(n.Det[2].Imposto.IPI.cEnq, "999");
  const nfe::TICMSTot& t = n.Total.ICMSTot;
  // 95.15 + 95.15 + 100.00, the prices after the taxes were taken out of them.
  EXPECT_EQ(t.vProd, Currency(290.30));
  EXPECT_EQ(t.vST, Currency(9.70));
  EXPECT_EQ(t.vIPI, Currency(10));
  // 290.30 of goods, 9.70 of ST and 10.00 of IPI add up to 310.00, exactly the 100 + 100 + 110 the
  // customer was quoted. This is the purpose of taking the taxes out of the unit prices first.
  EXPECT_EQ(t.vNF, Currency(310.00));
  EXPECT_EQ(t.vBC, Currency(290.30));
  // The total adds item values already rounded, giving 52.26; rounding the sum of the exact
  // values, 17.127 twice plus 18, would give 52.25.
  EXPECT_EQ(t.vICMS, Currency(17.13 + 17.13 + 18));
  EXPECT_EQ(n.pag[0].vPag, t.vNF);
  EXPECT_EQ(n.pag[0].CNPJ, "11222333000181");
  Validar();
}

TEST_F(GerarNFeTest, InterstateSaleToAConsumerCarriesTheDifal) {
  // 2024: the whole difference goes to the destination state.
  Linha a = Item(101, "00", 100);
  Linha b = Item(102, "00", 100);
  // With CST 04 the PIS rate in the row is ignored and comes out as zero, although the base is
  // still filled in; COFINS with CST 01 applies its 7.6 %.
  a["CST_PIS"] = "04", a["PIS"] = Currency(1.65);
  a["CST_COFINS"] = "01", a["COFINS"] = Currency(7.6);
  nfe::TNFe& n = Montar(EmitenteRN(), Cliente("11144477735", "", "PB"), {a, b});
  EXPECT_EQ(n.Ide.idDest, foundation::doInterestadual);
  for (int i = 0; i < 2; ++i) {
    const nfe::TDetCollectionItem& d = n.Det[i];
    EXPECT_EQ(d.Prod.CFOP, "6102");
    EXPECT_EQ(d.Imposto.ICMS.pICMS, Currency(12));  // 18 % capped at 12 for a consumer
    const nfe::TICMSUFDest& u = d.Imposto.ICMSUFDest;
    EXPECT_EQ(u.vBCUFDest, Currency(100));
    EXPECT_EQ(u.pICMSUFDest, Currency(18));
    EXPECT_EQ(u.pICMSInter, Currency(12));
    EXPECT_EQ(u.pICMSInterPart, Currency(100));
    // The 18 % of the destination less the 12 % interstate rate leaves 6 % of 100.00. With a share
    // of 100 % all of it goes to the destination and nothing to the origin.
    EXPECT_EQ(u.vICMSUFDest, Currency(6));
    EXPECT_EQ(u.vICMSUFRemet, Currency(0));
  }
  EXPECT_EQ(n.Det[0].Imposto.PIS.pPIS, Currency(0));
  EXPECT_EQ(n.Det[0].Imposto.PIS.vBC, Currency(100));
  EXPECT_EQ(n.Det[0].Imposto.COFINS.vCOFINS, Currency(7.6));
  // ICMS of 12.00 plus COFINS of 7.60; the DIFAL is not part of this figure. The second item adds
  // its 12.00 of ICMS, which gives the total of 31.60.
  EXPECT_EQ(n.Det[0].Imposto.vTotTrib, Currency(19.6));
  EXPECT_EQ(n.Total.ICMSTot.vICMSUFDest, Currency(12));
  EXPECT_EQ(n.Total.ICMSTot.vTotTrib, Currency(31.6));
  EXPECT_EQ(n.InfAdic.infCpl,
            "PEDIDO 5001. VENDEDOR ANA - PRODUTOS TRIBUTADOS NOMALMENTE: 200,00. . DIFAL => ORIGEM: 0,00 - "
            "DESTINO: 12,00");
  Validar();
}

TEST_F(GerarNFeTest, SituationsOfASimplesIssuerAndTheCourtOrderText) {
  Linha e = EmitenteRN();
  e["SIMPLES"] = "SIM";
  Linha s60 = Item(105, "60", 100);
  s60["CFOP_FORA_UF"] = 6404;
  Linha s00 = Item(101, "00", 100);
  Linha s90 = Item(108, "90", 100);
  // Shows that the CFOP can decide the CSOSN on its own, since the item's CST is 90 and not 60.
  s90["CFOP_FORA_UF"] = 5405;  // a CFOP that picks CSOSN 500
  nfe::TNFe& n = Montar(e, Cliente("11144477735", "", "PB"), {s60, s00, s90});
  EXPECT_EQ(n.Emit.CRT, foundation::crtSimplesNacional);
  EXPECT_EQ(n.Det[0].Prod.CFOP, "6404");
  EXPECT_EQ(n.Det[0].Imposto.ICMS.CSOSN, foundation::csosn500);
  EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, Currency(0));
  EXPECT_EQ(n.Det[1].Imposto.ICMS.CSOSN, foundation::csosn102);
  EXPECT_EQ(n.Det[2].Imposto.ICMS.CSOSN, foundation::csosn500);
  // The customer is a consumer in another state, yet a Simples issuer owes no DIFAL here; the
  // additional text gives the legal ground instead.
  EXPECT_EQ(n.Total.ICMSTot.vICMSUFDest, Currency(0));
  EXPECT_EQ(n.InfAdic.infCpl,
            "PEDIDO 5001. VENDEDOR ANA. Liminar concedida com base na  Ações Diretas de Inconstitucionalidade "
            "Numero 5.464 e 5.469;Convênio ICMS nº 93/2015, cláusula nona isenta essa empresa Simples Nacional.");
  Validar();
}

TEST_F(GerarNFeTest, SaleFromRNOfGoodsWithSTAlreadyPaid) {
  Linha nac = Item(105, "60", 100);
  nac["CFOP_FORA_UF"] = 6404;
  Linha imp = Item(106, "60", 100);
  imp["ORIGEM_PRODUTO"] = 1;
  nfe::TNFe& n = Montar(EmitenteRN(), Cliente("45678901000175", "160000017", "PB"), {nac, imp});
  // A normal-regime issuer selling to a contributor in PB has the row's 6404 replaced by 6102 and
  // CST 60 by 00, so ICMS is charged again. The Simples test keeps 6404 for the same item.
  EXPECT_EQ(n.Det[0].Prod.CFOP, "6102");
  EXPECT_EQ(n.Det[0].Imposto.ICMS.CST, foundation::cst00);
  EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, Currency(12));
  // Origin 1, an imported product, brings the interstate rate down to 4 %, while the domestic item
  // keeps 12 %.
  EXPECT_EQ(n.Det[1].Imposto.ICMS.pICMS, Currency(4));
  EXPECT_EQ(n.Det[1].Imposto.ICMS.orig, foundation::oeEstrangeiraImportacaoDireta);
  EXPECT_EQ(n.InfAdic.infCpl,
            "PEDIDO 5001. VENDEDOR ANA - . PRODUTOS COM ICMS JA RECOLHIDO POR SUBST. TRIB.: 200,00");
  Validar();
}

TEST_F(GerarNFeTest, DiscountBranchPricesAndTheCearaTaxText) {
  Linha e = EmitenteRN();
  e["UF"] = "CE";
  Linha a = Item(101, "90", 50, 3);
  a["CST_PIS"] = "01", a["PIS"] = Currency(1.65);
  // The discount is a percentage: 10 % of 3 × 50.00 is 15.00. The percentage in the tax text is
  // measured against the discounted total, 26.53 / 135.00 = 19.65 %.
  dados_.desconto = Currency(10);
  nfe::TNFe& n = Montar(e, Cliente("45678901000175", "061234567", "CE"), {a});
  // vProd is quantity times price and the discount comes off the total once, as the authority adds it up.
  EXPECT_EQ(n.Det[0].Prod.vDesc, Currency(15));
  EXPECT_EQ(n.Det[0].Prod.vProd, Currency(150));
  EXPECT_EQ(n.Det[0].Imposto.ICMS.vBC, Currency(135));
  EXPECT_EQ(n.Total.ICMSTot.vProd, Currency(150));
  EXPECT_EQ(n.Total.ICMSTot.vDesc, Currency(15));
  EXPECT_EQ(n.Total.ICMSTot.vNF, Currency(135));
  EXPECT_EQ(n.pag[0].vPag, Currency(135));
  // 18 % of 135 = 24.30; PIS 1.65 % = 2.2275 → 2.23.
  EXPECT_EQ(n.InfAdic.infCpl,
            "PEDIDO 5001. VENDEDOR ANA - Total aproximado de tributos federais, estaduais e municipais: R$ "
            "26,53 (19,65%)");

  // A branch invoice takes the branch cost at half.
  emitentes_.Close(), pedido_.Close(), itens_.Close();
  emitentes_.FieldDefs().Clear(), pedido_.FieldDefs().Clear(), itens_.FieldDefs().Clear();
  // dados_ still holds the first invoice's discount, so it is reset before the second one is
  // built.
  dados_.desconto = Currency(0);
  dados_.notaFilial = true;
  nfe::TNFe& f = Montar(EmitenteRN(), Cliente("45678901000175", "200123456", "RN"), {Item(101, "90", 50)});
  // Half of CUSTO_FILIAL, 40 / 2; the item's selling price of 50 plays no part.
  EXPECT_DOUBLE_EQ(f.Det[0].Prod.vUnCom, 20.0);
}

TEST_F(GerarNFeTest, AnItemOfQuantityZeroIsRefusedByName) {
  Preencher(emitentes_, {EmitenteRN()});
  Preencher(pedido_, {Cliente("11144477735", "", "RN")});
  Preencher(itens_, {Item(101, "00", 100, 0)});
  dados_.emitente = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";
  // The message is compared in full, so a plain EXPECT_THROW would not do; the explicit failure
  // covers the case where nothing is raised.
  try {
    plugin::MontarNFe(nfe_, pedido_, itens_, emitentes_, dados_);
    ADD_FAILURE() << "nothing raised";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "O produto 1000101 - PASTILHA está com quantidade zero no pedido.");
  }
}

}  // namespace

namespace {

TEST_F(GerarNFeTest, ExemptUntaxedAndSuspendedItemsKeepTheirOwnSituation) {
  nfe::TNFe& n = Montar(EmitenteRN(), Cliente("45678901000175", "200123456", "RN"),
                        {Item(101, "40", 100), Item(102, "41", 50), Item(103, "50", 25), Item(104, "00", 10)});
  const foundation::TfisCSTIcms esperadas[] = {foundation::cst40, foundation::cst41, foundation::cst50,
                                               foundation::cst00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(n.Det[i].Imposto.ICMS.CST, esperadas[i]) << i;
  // Stops before the fourth item, which is taxed. That one alone makes up the totals below: a base
  // of 10.00 and 18 % of it, 1.80.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(n.Det[i].Imposto.ICMS.vBC, Currency(0)) << i;
    EXPECT_EQ(n.Det[i].Imposto.ICMS.vICMS, Currency(0)) << i;
  }
  EXPECT_EQ(n.Total.ICMSTot.vBC, Currency(10));
  EXPECT_EQ(n.Total.ICMSTot.vICMS, Currency(1.8));
  Validar();
  const std::string xml = nfe_.NotasFiscais()[0].XMLOriginal();
  // The three situations share the ICMS40 group in the XML and are told apart only by the CST
  // inside it.
  EXPECT_NE(xml.find("<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<ICMS40><orig>0</orig><CST>41</CST></ICMS40>"), std::string::npos);
  EXPECT_NE(xml.find("<ICMS40><orig>0</orig><CST>50</CST></ICMS40>"), std::string::npos);
  // Catches an untaxed item written as a taxed one with a zero base. The real ICMS00 item has a
  // base of 10.00 and so does not match.
  EXPECT_EQ(xml.find("<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC>"), std::string::npos);
}

TEST_F(GerarNFeTest, ASituationWithoutARuleIsRefusedNamingTheProduct) {
  Linha simples = EmitenteRN();
  simples["SIMPLES"] = "SIM";
  const struct {
    Linha emitente;
    const char* cst;
    // Holds only the part that differs between cases; the advice on how to correct the product is
    // appended in the comparison.
    std::string mensagem;
  } casos[] = {
      {EmitenteRN(), "10", "O produto 1000101 - PASTILHA tem a CST do ICMS 10, para a qual a emissão não tem regra"},
      {EmitenteRN(), "20", "O produto 1000101 - PASTILHA tem a CST do ICMS 20, para a qual a emissão não tem regra"},
      {EmitenteRN(), "", "O produto 1000101 - PASTILHA não tem a CST do ICMS"},
      {simples, "40",
       "O produto 1000101 - PASTILHA tem a CST do ICMS 40, que não tem CSOSN definido para o emitente do Simples "
       "Nacional"},
  };
  for (const auto& caso : casos) {
    // New sets for each case, so no definitions need clearing between them.
    rtl::TClientDataSet emitentes, pedido, itens;
    Preencher(emitentes, {caso.emitente});
    Preencher(pedido, {Cliente("45678901000175", "200123456", "RN")});
    // The valid item comes first, so the message has to name the second product, not simply the
    // first one in the order.
    Preencher(itens, {Item(104, "00", 10), Item(101, caso.cst, 100)});
    dados_.emitente = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";
    try {
      plugin::MontarNFe(nfe_, pedido, itens, emitentes, dados_);
      ADD_FAILURE() << "CST " << caso.cst << ": nothing raised";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(std::string(e.what()), caso.mensagem +
                                           ": corrija a situação tributária do produto ou altere os dados fiscais "
                                           "da nota.");
    }
  }
}

TEST_F(GerarNFeTest, AnInterstateInvoiceCarriesTheCarrierButNoVehicle) {
  dados_.placa = "MXA-1B23";
  dados_.cpfCnpjTransportador = "52998224725";
  dados_.transportador = "JOSÉ";
  dados_.ufVeiculo = "RN";
  nfe::TNFe& n = Montar(EmitenteRN(), Cliente("11144477735", "", "PB"), {Item(101, "90", 100)});
  EXPECT_EQ(n.Ide.idDest, foundation::doInterestadual);
  EXPECT_EQ(n.Transp.Transporta.CNPJCPF, "52998224725");
  // The header test gives the same plate on a sale inside the state and finds it on the invoice;
  // here only the destination differs.
  EXPECT_EQ(n.Transp.veicTransp.placa, "");
  Validar();
  // The whole element has to be absent from the XML, not merely empty.
  EXPECT_EQ(nfe_.NotasFiscais()[0].XMLOriginal().find("<veicTransp>"), std::string::npos);
}

}  // namespace
