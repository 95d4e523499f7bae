// The NF-e command on the orders page of the demo database: the order's
// checks with their messages, the dialog's proposals, an order typed on the
// page sent through the dialog to the local authority with the process's
// DANFE printer, and the complementary invoice of an issued one.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "envio_nfe_test_util.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "plugin/issued_invoices/nfe_complementar.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_principal.h"
#include "prompter_roteirizado.h"

namespace {

using plugin::TTipoPrompt;

class EmitirNFeTest : public vst_test::EnvioNFeTeste {
protected:
  EmitirNFeTest() {
    AbrirJanelaRN(w);
    // A preview is counted and closed at once.
    danfe.dmDanfe().frxReport().OnPreview = [this](QDialog& d) {
      ++previas;
      QTimer::singleShot(0, &d, &QDialog::reject);
    };
  }
  ~EmitirNFeTest() override { danfe.dmDanfe().frxReport().OnPreview = nullptr; }

  // The dialog prepared for the order, pointed at the authority.
  std::unique_ptr<plugin::TFormNFe> Dialogo(int numero) { return DialogoPedido(w, numero); }

  void Pedido(int numero) {
    w.PaginaPedidos->ConsultarPedidos(numero, w.ChaveEmitente());
    w.PaginaPedidos->ConsultarProdutosPedido();
  }

  // Order 5001 sent through the dialog as the issuer's first invoice: authorised,
  // its row and both numbers written.
  void EnviarPrimeiraNota(int previasEsperadas) {
    std::unique_ptr<plugin::TFormNFe> f = Dialogo(5001);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ENumero->text(), "1001");
    f->BtCriarClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(previasEsperadas, previas);
    EXPECT_EQ("AUTORIZADA", Valor("select status from nfe where numero = 1001"));
    EXPECT_EQ("1001", Valor("select numero_nfe from emitente_nfe where cd = 'CORVAN'"));
    EXPECT_EQ("1001", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));
  }

  plugin::TFormPrincipal w{nullptr};
  nfe::TVstNFeDANFEFR& danfe = plugin::ImpressoraDANFE();
  int previas = 0;
};

TEST_F(EmitirNFeTest, AnOrderTypedOnThePageIsSentThroughTheDialog) {
  vst_test::PrompterNoEscopo p;
  std::unique_ptr<plugin::TFormNFe> f = Dialogo(5001);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->NfeEmissao.get(), danfe.VstNFe());
  EXPECT_EQ(&danfe, f->NfeEmissao->DANFE());
  EXPECT_EQ(f->ENumero->text(), "1001");
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("AUTO PEÇAS POTIGUAR LTDA"));
  EXPECT_EQ(f->ENumeracao->text(), "1");
  EXPECT_EQ(f->EQuantidade->text(), "3");
  EXPECT_EQ(f->COperacao->currentText(), "VENDA MERC. ADQ. TERC.");
  EXPECT_EQ(f->CVeiculo->count(), 2);
  EXPECT_FALSE(f->CRepetirVeiculo->isChecked());
  EXPECT_EQ(f->MInfo->toPlainText().toStdString(),
            "Srs.Clientes: Solicitem os .XML das suas NF-e, através do e-mail ");
  f->BtCriarClick();
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), 1u);
  EXPECT_EQ(1, previas) << "without direct printing the DANFE is previewed";
  Pedido(5001);
  EXPECT_EQ(w.PaginaPedidos->Qry_Pedidos->FieldByName("NUMERO_NFE").AsInteger(), 1001);
}

TEST_F(EmitirNFeTest, DirectPrintingSwitchesTheSharedPrinterForLaterPrints) {
  const std::string impresso = host_ / "impresso.pdf";
  danfe.dmDanfe().frxReport().PrintOptions.OutputFile = impresso;
  plugin::Estado().danfeDireto = true;
  {
    vst_test::PrompterNoEscopo p;
    std::unique_ptr<plugin::TFormNFe> f = Dialogo(5001);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->CDanfe->isChecked());
    f->BtCriarClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
  }
  EXPECT_EQ(0, previas);
  EXPECT_FALSE(danfe.MostrarPreview) << "the printer keeps the choice after the dialog";
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"), {QString::fromStdString(impresso), QStringLiteral("-")});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  const std::string texto = pdftotext.readAllStandardOutput().toStdString();
  // What the authority authorised is printed: in homologation the recipient's name is the layout's text.
  EXPECT_NE(texto.find("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("AUTO PEÇAS POTIGUAR LTDA"), std::string::npos) << texto;

  // The next dialog proposes the remembered choice; unticked, it previews again.
  vst_test::PrompterNoEscopo p;
  std::unique_ptr<plugin::TFormNFe> f = Dialogo(5002);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->CDanfe->isChecked());
  f->CTransportador->setCurrentText(QString::fromUtf8("JOSÉ CARLOS MOTORISTA"));  // an interstate sale names its carrier
  f->CDanfe->setChecked(false);
  f->BtCriarClick();
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(1, previas);
  EXPECT_TRUE(danfe.MostrarPreview);
}

// Filling the lists chooses nothing: the carrier, its CPF, the plate and the plate's state are
// what the user chose or the remembered defaults, never the first or last entry of a cache.
TEST_F(EmitirNFeTest, TheDialogFillsNoCarrierOrVehicleNobodyChose) {
  plugin::Estado().motoristaPadrao.clear();
  plugin::Estado().veiculoPadrao.clear();
  vst_test::PrompterNoEscopo p;
  std::unique_ptr<plugin::TFormNFe> f = Dialogo(5001);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->CTransportador->count(), 2);
  EXPECT_EQ(f->CTransportador->currentText(), "");
  EXPECT_EQ(f->ECPFTransportador->text(), "");
  EXPECT_EQ(f->CVeiculo->currentText(), "");
  EXPECT_EQ(f->CUFPlaca->currentText(), "RN") << "the dialog's own default, not the last vehicle's PB";

  f->CVeiculo->setCurrentText("QGH4C56");
  EXPECT_EQ(f->CUFPlaca->currentText(), "PB");
  f->CTransportador->setCurrentText(QString::fromUtf8("ANTÔNIO FRETEIRO"));
  EXPECT_EQ(f->ECPFTransportador->text(), "12345678909");
  // Another carrier typed over the driver: the driver's CPF goes; a CPF the user typed stays.
  f->CTransportador->setCurrentText("TRANSPORTADORA NOVA LTDA");
  EXPECT_EQ(f->ECPFTransportador->text(), "");
  f->ECPFTransportador->setText("52998224725");
  f->CTransportador->setCurrentText("TRANSPORTADORA NOVA LTDA ME");
  EXPECT_EQ(f->ECPFTransportador->text(), "52998224725");
  f->ECPFTransportador->clear();
  f->CTransportador->setCurrentText("TRANSPORTADORA NOVA LTDA");
  f->EPesoBruto->setText("25,5000");
  f->BtCriarClick();
  EXPECT_EQ(f->result(), QDialog::Accepted);
  const auto envios = autoridade_.Pedidos("NFeAutorizacao4");
  ASSERT_EQ(envios.size(), 1u);
  const std::string xml = autoridade_.Processo().RequestBody(envios[0].seq);
  EXPECT_NE(xml.find("<transporta><xNome>TRANSPORTADORA NOVA LTDA</xNome>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<veicTransp><placa>QGH4C56</placa><UF>PB</UF>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<pesoB>25.500</pesoB>"), std::string::npos) << xml;

  // The remembered driver and vehicle are proposed with their own CPF and state.
  plugin::Estado().motoristaPadrao = "JOSÉ CARLOS MOTORISTA";
  plugin::Estado().veiculoPadrao = "MXA1B23";
  std::unique_ptr<plugin::TFormNFe> g = Dialogo(5002);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->ECPFTransportador->text(), "52998224725");
  EXPECT_EQ(g->CUFPlaca->currentText(), "RN");
  EXPECT_TRUE(g->CRepetirVeiculo->isChecked());
}

// An issuer whose name holds a quote goes through every statement of the
// command and the dialog as a bound value.
TEST_F(EmitirNFeTest, AnIssuerNameWithAQuoteIsBoundInEveryStatement) {
  const std::string razao = "PEÇAS D'ÁVILA LTDA";
  Executar({"UPDATE EMITENTE_NFE SET RAZAO = 'PEÇAS D''ÁVILA LTDA' WHERE CD = 'CORVAN'"});
  w.CarregarEmitentes();
  w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromStdString(razao), Qt::MatchEndsWith));
  ASSERT_EQ(razao, w.ChaveEmitente());
  vst_test::PrompterNoEscopo p;
  EnviarPrimeiraNota(1);
}

TEST_F(EmitirNFeTest, ADANFEThatCannotBePrintedStillKeepsTheAuthorisedInvoice) {
  danfe.FastFile = host_ / "nao-existe.fr3";
  vst_test::PrompterNoEscopo p;
  p->EsperaComeco(TTipoPrompt::Aviso, "A NF-e foi autorizada, mas o DANFE não foi impresso: ");
  EnviarPrimeiraNota(0);
}

TEST_F(EmitirNFeTest, AComplementaryInvoiceOfAnIssuedOneIsAuthorised) {
  {
    vst_test::PrompterNoEscopo p;
    std::unique_ptr<plugin::TFormNFe> f = Dialogo(5001);
    ASSERT_TRUE(f);
    f->BtCriarClick();
    ASSERT_EQ(f->result(), QDialog::Accepted);
  }
  // The main window's component as the start-up leaves it, with the printer.
  danfe.SetVstNFe(w.NfeConsulta.get());
  Apontar(*w.NfeConsulta);
  w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 5, 1));
  w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 5, 31));
  w.PaginaNFe->BtArquivosXML->click();
  hostdb::TQuorIBQuery& lista = *w.PaginaNFe->Qry_NFe;
  ASSERT_TRUE(lista.Locate("NUMERO", rtl::Variant(1001)));
  const std::string complementada = lista.FieldByName("CHAVE").AsString();
  const std::string total = lista.FieldByName("TOTAL_NFE").AsString();
  ASSERT_EQ(44u, complementada.size());

  previas = 0;
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Entrada, "Número:", {true, "1002"});
    p->Espera(TTipoPrompt::Informacao,
              "LEMBRETE: Se essa nf-e somada a outras fazem parte de um \n"
              "carregamento que deverá ser entregue pela Empresa. Emita o MDF-e");
    plugin::EmitirNFeComplementar(*w.PaginaNFe, *w.PaginaPedidos->Qry_Pedidos, *w.PaginaPedidos->Qry_Produtos_Pedido);
    ASSERT_FALSE(p->vistos.empty());
    EXPECT_EQ("NF-e", p->vistos[0].titulo);
    EXPECT_EQ("1002", p->vistos[0].valor) << "the issuer's last number plus one";
  }
  EXPECT_EQ(2u, autoridade_.Pedidos("NFeAutorizacao4").size());
  EXPECT_EQ(1, previas);
  EXPECT_EQ("1002", Valor("select numero_nfe from emitente_nfe where razao = '" + std::string(vst_test::kRazaoRN) + "'"));
  EXPECT_EQ("1001", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));
  EXPECT_EQ("AUTORIZADA", Valor("select status from nfe where numero = 1002"));
  const std::string chave = Valor("select chave from nfe where numero = 1002");
  const std::string xml = rtl::ReadFileBytes(w.NfeConsulta->LocalizarArquivoNFe(chave));
  for (const std::string& parte :
       {std::string("<natOp>NOTA COMPLEMENTAR</natOp>"), std::string("<finNFe>2</finNFe>"),
        "<refNFe>" + complementada + "</refNFe>", std::string("<xProd>NOTA COMPLEMENTAR A NOTA FISCAL N 1001"),
        std::string("<infCpl>NOTA FISCAL COMPLEMENTAR A NOTA FISCAL N 1001. NOTA EMITIDA EM CONFORMIDADE"),
        std::string("<cStat>100</cStat>"), std::string("<dest><CNPJ>45678901000175</CNPJ>")})
    EXPECT_NE(xml.find(parte), std::string::npos) << parte;
  EXPECT_NE(xml.find("<vProd>" + rtl::StringReplace(total, ",", ".")), std::string::npos) << total;
}

TEST_F(EmitirNFeTest, AComplementaryInvoiceNeedsTheSavedFile) {
  Executar({"INSERT INTO NFE (NUMERO, STATUS, PESSOA_F_J, CNPJ, UF_DESTINO, TOTAL_NFE, E_S, DATA_EMISSAO, "
            "EMITENTE, CHAVE) VALUES (77, 'AUTORIZADA', 'J', '45678901000175', 'RN', 10, 'S', '2024-05-10', '" +
            std::string(vst_test::kRazaoRN) + "', '24240511222333000181550010000000771000000771')"});
  w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 5, 1));
  w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 5, 31));
  w.PaginaNFe->BtArquivosXML->click();
  ASSERT_EQ(77, w.PaginaNFe->Qry_NFe->FieldByName("NUMERO").AsInteger());
  vst_test::PrompterNoEscopo p;
  p->Espera(TTipoPrompt::Informacao, "Arquivo não encontrado");
  plugin::EmitirNFeComplementar(*w.PaginaNFe, *w.PaginaPedidos->Qry_Pedidos, *w.PaginaPedidos->Qry_Produtos_Pedido);
  EXPECT_TRUE(autoridade_.Pedidos("NFeAutorizacao4").empty());
}

TEST_F(EmitirNFeTest, TheChecksOfTheOrderStopTheCommand) {
  // The warehouse has not checked order 5002.
  Executar({"UPDATE CONFIGURACOES SET USA_WMS = 'SIM'", "UPDATE PEDIDOS_MESTRE SET NUMERO_NFE = 77 WHERE PEDIDO = 5001"});
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Informacao,
              "Esse pedido ainda não foi conferido no sistema WMS. A nota não poderá ser gerada.");
    Pedido(5002);
    EXPECT_FALSE(plugin::PrepararNFePedido(*w.PaginaPedidos));
  }
  // Order 5001 is checked but already has an invoice.
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, "Já existe uma nota associada a esse pedido. Deseja continuar?",
              plugin::TResposta{false, {}});
    Pedido(5001);
    EXPECT_FALSE(plugin::PrepararNFePedido(*w.PaginaPedidos));
  }
  EXPECT_TRUE(autoridade_.Pedidos("NFeAutorizacao4").empty());
}

// Invoices to a natural person of PB by a PB issuer are capped at 2,000.00 a
// month, counting the authorised invoices of every issuer in the server's month.
TEST_F(EmitirNFeTest, ThePBMonthlyLimitForANaturalPerson) {
  w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(vst_test::kRazaoPB), Qt::MatchEndsWith));
  Pedido(5003);  // customer 3: PB, CPF of 11 digits
  ASSERT_FALSE(w.PaginaPedidos->Qry_Pedidos->IsEmpty());
  const rtl::Currency pedido = w.PaginaPedidos->Qry_Pedidos->FieldByName("TOTAL").AsCurrency();
  const rtl::Currency restante = rtl::Currency(2000) - pedido;
  const auto nota = [](int numero, const std::string& valor, const std::string& status, const std::string& data) {
    return "INSERT INTO NFE (NUMERO, CHAVE, CNPJ, TOTAL_NFE, STATUS, DATA_EMISSAO, EMITENTE) VALUES (" +
           std::to_string(numero) + ", '" + std::string(44, static_cast<char>('0' + numero % 10)) +
           "', '11144477735', " + valor + ", '" + status + "', " + data + ", 'OUTRO EMITENTE')";
  };
  const std::string valor = restante.ToString();
  // Exactly the limit, with invoices that do not count: voided, of last month, of another customer.
  Executar({nota(1, valor, "AUTORIZADA", "CURRENT_DATE"), nota(2, "900", "CANCELADA", "CURRENT_DATE"),
            nota(3, "900", "AUTORIZADA", "DATEADD(-1 MONTH TO CURRENT_DATE)"),
            "INSERT INTO NFE (NUMERO, CHAVE, CNPJ, TOTAL_NFE, STATUS, DATA_EMISSAO) VALUES (4, '" +
                std::string(44, '4') + "', '99988877766', 900, 'AUTORIZADA', CURRENT_DATE)"});
  {
    vst_test::PrompterNoEscopo p;
    std::unique_ptr<plugin::TFormNFe> f = plugin::PrepararNFePedido(*w.PaginaPedidos);
    ASSERT_TRUE(f) << "exactly 2,000.00 is within the limit";
    // A Simples issuer's lines, with their spelling.
    EXPECT_EQ(0, f->MInfo->toPlainText().indexOf(
                     QString::fromUtf8("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL\n"
                                       "NÃO GERA DIREITO A CRÉDIDO FISCAL DE ICMS\nSrs.Clientes: ")))
        << f->MInfo->toPlainText().toStdString();
  }
  Executar({"UPDATE NFE SET TOTAL_NFE = TOTAL_NFE + 0.01 WHERE NUMERO = 1"});
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Informacao,
              "Com a emissão dessa nf-e para esse cliente pessoa física, fará com que sua cota ultrapasse 2.000,00, "
              "que é o limite mensal");
    EXPECT_FALSE(plugin::PrepararNFePedido(*w.PaginaPedidos));
  }
  // A CPF stored with its punctuation is not taken for a natural person's.
  Executar({"UPDATE CLIENTES SET CPF_CNPJ = '111.444.777-35' WHERE CODIGO = 3"});
  Pedido(5003);
  {
    vst_test::PrompterNoEscopo p;
    EXPECT_TRUE(plugin::PrepararNFePedido(*w.PaginaPedidos));
  }
  // The RN issuer: no limit.
  w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(vst_test::kRazaoRN), Qt::MatchEndsWith));
  Executar({"UPDATE CLIENTES SET CPF_CNPJ = '11144477735' WHERE CODIGO = 3"});
  Pedido(5003);
  {
    vst_test::PrompterNoEscopo p;
    EXPECT_TRUE(plugin::PrepararNFePedido(*w.PaginaPedidos));
  }
  EXPECT_TRUE(autoridade_.Pedidos("NFeAutorizacao4").empty());
}

}  // namespace
#endif
