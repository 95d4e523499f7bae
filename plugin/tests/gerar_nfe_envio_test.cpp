// The generator on the demo database's orders, sent to the local authority,
// and the invoice row written from the authorised invoice, read back with
// isql-fb.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "envio_nfe_test_util.h"
#include "nfe/services/notas_fiscais.h"
#include "plugin/invoice/gerar_nfe.h"
#include "plugin/services/salvar_nfe.h"

namespace {

using vst_test::kRazaoPB;
using vst_test::kRazaoRN;

class GerarNFeEnvioTest : public vst_test::EnvioNFeTeste {
protected:
  plugin::TDadosGeracaoNFe Dados(const char* emitente, int numero) {
    plugin::TDadosGeracaoNFe d;
    d.emitente = emitente;
    d.naturezaOperacao = "VENDA MERC. ADQ. TERC.";
    d.numero = numero;
    d.quantidadeVolumes = 1;
    d.especie = "CAIXA";
    d.pesoBruto = rtl::Currency(12.5);
    d.pesoLiquido = rtl::Currency(11);
    d.informacoesAdicionais = {"PEDIDO DE TESTE"};
    return d;
  }

  nfe::TVstNFe nfe_;
};

TEST_F(GerarNFeEnvioTest, EveryDemoOrderIsAuthorisedAndItsRowWritten) {
  Configurar(nfe_, "RN");
  // A consumer of RN (the state's substitution) and an order for each demo customer.
  Executar({"INSERT INTO CLIENTES (CODIGO, NOME_RAZAO, CPF_CNPJ, RG_IE, CEP, ENDERECO, NUMERO, BAIRRO, UF, CIDADE,"
            " COD_CIDADE) VALUES (6, 'JOANA CONSUMIDORA', '529.982.247-25', '', '59000-000', 'RUA B', '7', 'CENTRO',"
            " 'RN', 'Natal', 2408102)",
            "INSERT INTO PEDIDOS_MESTRE (PEDIDO, DATA, COD_VENDEDOR, COD_CLIENTE) VALUES (5006, '2024-05-10', 1, 6)",
            "INSERT INTO PEDIDOS_PRODUTOS (COD_PEDIDO, SEQUENCIA, CODIGO, CODIGO_REFERENCIA, QUANTIDADE, VALOR_UNITARIO)"
            " VALUES (5006, 1, 101, 101, 2, 59.9)",
            "INSERT INTO PEDIDOS_PRODUTOS (COD_PEDIDO, SEQUENCIA, CODIGO, CODIGO_REFERENCIA, QUANTIDADE, VALOR_UNITARIO)"
            " VALUES (5006, 2, 107, 107, 1, 1899.9)",
            "INSERT INTO PEDIDOS_MESTRE (PEDIDO, DATA, COD_VENDEDOR, COD_CLIENTE) VALUES (5007, '2024-05-10', 1, 3)",
            "INSERT INTO PEDIDOS_PRODUTOS (COD_PEDIDO, SEQUENCIA, CODIGO, CODIGO_REFERENCIA, QUANTIDADE, VALOR_UNITARIO)"
            " VALUES (5007, 1, 101, 101, 3, 59.9)"});
  int numero = 1001;
  for (int pedido : {5001, 5002, 5003, 5004, 5005, 5006, 5007}) {
    SCOPED_TRACE(pedido);
    Abrir(pedido);
    ASSERT_TRUE(plugin::GerarNFe(nfe_, pedido_, itens_, emitentes_, Dados(kRazaoRN, numero))) << pedido;
    nfe::NotaFiscal& n = nfe_.NotasFiscais()[0];
    ASSERT_TRUE(n.Confirmada());
    const nfe::TNFe& f = n.NFe();
    // The totals are the sums of the items, to the cent.
    rtl::Currency prod, ipi, icms, bc;
    for (int i = 0; i < f.Det.Count(); ++i) {
      prod += f.Det[i].Prod.vProd;
      ipi += f.Det[i].Imposto.IPI.vIPI;
      icms += f.Det[i].Imposto.ICMS.vICMS;
      bc += f.Det[i].Imposto.ICMS.vBC;
    }
    EXPECT_EQ(f.Total.ICMSTot.vProd, prod);
    EXPECT_EQ(f.Total.ICMSTot.vIPI, ipi);
    EXPECT_EQ(f.Total.ICMSTot.vICMS, icms);
    EXPECT_EQ(f.Total.ICMSTot.vBC, bc);
    EXPECT_TRUE(rtl::FileExists(nfe_.Configuracoes().Arquivos().PathSalvar() + n.NumID() + "-nfe.xml"));

    plugin::SalvarNFe(db_, nfe_, {}, "Zendro.Net", kRazaoRN, true);
    auto row = Linha("select * from nfe where chave = '" + n.NumID() + "'");
    EXPECT_EQ(row["NUMERO"], std::to_string(numero));
    EXPECT_EQ(row["SERIE"], "1");
    EXPECT_EQ(row["DATA_EMISSAO"], "2024-05-10");
    EXPECT_EQ(row["PRODUTOS"], prod.ToString(2));
    EXPECT_EQ(row["TOTAL_NFE"], f.Total.ICMSTot.vNF.ToString(2));
    EXPECT_EQ(row["ICMS"], icms.ToString(2));
    EXPECT_EQ(row["TIPO"], "NORMAL");
    EXPECT_EQ(row["E_S"], "S");
    EXPECT_EQ(row["MENSAGEM"], "Autorizado o uso da NF-e - Zendro.Net");
    EXPECT_EQ(row["PROTOCOLO"], f.procNFe.nProt);
    EXPECT_EQ(row["RECIBO"], rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", f.procNFe.dhRecbto));
    EXPECT_EQ(row["STATUS"], "AUTORIZADA");
    EXPECT_EQ(row["UF_DESTINO"], f.Dest.EnderDest.UF);
    EXPECT_EQ(row["CNPJ"], f.Dest.CNPJCPF);
    EXPECT_EQ(row["CPF"], f.Dest.CNPJCPF);
    EXPECT_EQ(row["PESSOA_F_J"], f.Dest.CNPJCPF.size() == 11 ? "F" : "J");
    EXPECT_EQ(row["CFOP"], f.Det[0].Prod.CFOP);
    EXPECT_EQ(row["EMITENTE"], kRazaoRN);
    EXPECT_EQ(row["PESO_TOTAL"], "12.5000");
    EXPECT_EQ(row["CPF_CNPJ_MOTORISTA"], "");
    EXPECT_EQ(row["VEICULO"], "");
    ++numero;
  }

  // The tyres and inner tubes of order 5004 (imported, ST paid, sold to SP) and the group sums.
  auto sp = Linha("select * from nfe where numero = 1004");
  EXPECT_EQ(sp["UF_DESTINO"], "SP");
  EXPECT_EQ(sp["TOTAL_ORIGEM_1"], "659.60");
  EXPECT_EQ(sp["JMOTOFUF"], "659.60");
  EXPECT_EQ(sp["TOTAL_MONOFASICO"], "0.00");
  auto pb = Linha("select * from nfe where numero = 1007");
  EXPECT_EQ(pb["PESSOA_F_J"], "F");
  // Order 5006 names its products by their own codes: the bicycle's group is found.
  // 1899.90 × 100 / 115.1 + 0.003 = 1650.65; IPI 10 % = 165.065, to even 165.06.
  auto rn = Linha("select * from nfe where numero = 1006");
  EXPECT_EQ(rn["FBIKEDUF"], "1815.71");

  // Written again with replace: one row.
  plugin::SalvarNFe(db_, nfe_, {}, "Zendro.Net", kRazaoRN, true);
  EXPECT_EQ(Linha("select count(*) as N from nfe")["N"], "7");
}

// What the authority adds up and checks beyond the schema, through the generator: a discount
// comes off vNF once (610, 564) and an interstate invoice carries its carrier but no vehicle (868).
TEST_F(GerarNFeEnvioTest, ADiscountedInterstateInvoiceWithAPlateIsAuthorised) {
  Configurar(nfe_, "RN");
  Abrir(5002);  // a customer in CE
  plugin::TDadosGeracaoNFe d = Dados(kRazaoRN, 1101);
  d.desconto = rtl::Currency(10);
  d.placa = "MXA-1B23";
  d.ufVeiculo = "RN";
  d.transportador = "JOSÉ CARLOS MOTORISTA";
  d.cpfCnpjTransportador = "52998224725";
  ASSERT_TRUE(plugin::GerarNFe(nfe_, pedido_, itens_, emitentes_, d));
  nfe::NotaFiscal& n = nfe_.NotasFiscais()[0];
  ASSERT_TRUE(n.Confirmada()) << n.Msg();
  const nfe::TICMSTot& t = n.NFe().Total.ICMSTot;
  EXPECT_GT(t.vDesc, rtl::Currency(0));
  EXPECT_EQ(t.vNF, t.vProd - t.vDesc + t.vIPI + t.vST);
  const std::string& xml = n.XMLOriginal();
  EXPECT_EQ(xml.find("<veicTransp>"), std::string::npos);
  EXPECT_NE(xml.find("<transporta><CPF>52998224725</CPF>"), std::string::npos) << xml;
}

TEST_F(GerarNFeEnvioTest, ASimplesIssuerSendsItsSTPaidGoods) {
  // The PB issuer signs with the test certificate's company.
  Executar({"UPDATE EMITENTE_NFE SET CNPJ = '11222333000181' WHERE CD = 'FILIAL PB'"});
  Configurar(nfe_, "PB");
  Abrir(5004);
  ASSERT_TRUE(plugin::GerarNFe(nfe_, pedido_, itens_, emitentes_, Dados(kRazaoPB, 300)));
  const nfe::TNFe& f = nfe_.NotasFiscais()[0].NFe();
  EXPECT_EQ(f.Emit.CRT, foundation::crtSimplesNacional);
  EXPECT_EQ(f.Det[0].Imposto.ICMS.CSOSN, foundation::csosn500);
  EXPECT_EQ(f.Total.ICMSTot.vICMS, rtl::Currency(0));
}

TEST_F(GerarNFeEnvioTest, AFailedWriteKeepsTheOldRow) {
  Configurar(nfe_, "RN");
  Abrir(5001);
  ASSERT_TRUE(plugin::GerarNFe(nfe_, pedido_, itens_, emitentes_, Dados(kRazaoRN, 2001)));
  const std::string chave = nfe_.NotasFiscais()[0].NumID();
  plugin::SalvarNFe(db_, nfe_, {}, "Zendro.Net", kRazaoRN, true);
  // The database refuses the second write of the row (a trigger stands for any failure).
  Executar({"CREATE EXCEPTION E_FALHA 'falha de teste'"});
  Executar({"CREATE TRIGGER T_FALHA FOR NFE BEFORE INSERT OR UPDATE AS BEGIN "
            "IF (NEW.MENSAGEM CONTAINING 'FALHA') THEN EXCEPTION E_FALHA; END"});
  EXPECT_ANY_THROW(plugin::SalvarNFe(db_, nfe_, {}, "FALHA", kRazaoRN, true));
  auto row = Linha("select * from nfe where chave = '" + chave + "'");
  EXPECT_EQ(row["MENSAGEM"], "Autorizado o uso da NF-e - Zendro.Net");
  // The issuer key travels as a value: a quote in it is stored, not run.
  plugin::SalvarNFe(db_, nfe_, {}, "Zendro.Net", "O'NEIL LTDA", true);
  EXPECT_EQ(Linha("select emitente from nfe where chave = '" + chave + "'")["EMITENTE"],
            "O'NEIL LTDA");
}

}  // namespace
#endif
