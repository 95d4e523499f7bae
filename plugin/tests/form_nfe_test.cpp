// The invoice-data dialog on the demo database, sending to the local
// authority: the send with its row and numbers, the carrier's CPF check,
// the retry on a number already used (204 and 539) and its bound.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>

#include "envio_nfe_test_util.h"
#include "foundation/chave_acesso.h"
#include "gravacao_teste.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/zendro_consts.h"
#include "nfe/services/notas_fiscais.h"
#include "plugin/invoice/gerar_nfe.h"
#include "plugin/orders/form_dados.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/services/gravacao_incompleta.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/tratar_excecao.h"
#include "prompter_roteirizado.h"
#include "rtl/ini.h"

namespace {

using plugin::TTipoPrompt;
using vst_test::kRazaoRN;
using vst_test::LerWin1252;

// Each test sends at least one earlier invoice through its own component, then opens the dialog on
// a second invoice and presses its button. Results are read from four places: the dialog's result,
// the ini file, the database rows, and the requests and answers kept by autoridade_.
class FormNFeTest : public vst_test::EnvioNFeTeste {
protected:
  FormNFeTest() {
    // Estado() is shared by the whole process and outlives the fixture. The first test leaves a
    // driver's name in it, which would otherwise be there when a later dialog opens in the same
    // run.
    plugin::Estado().motoristaPadrao.clear();
    plugin::Estado().veiculoPadrao.clear();
  }

  // The dialog as the NF-e command prepares it for the order.
  std::unique_ptr<plugin::TFormNFe> Dialogo(int pedido, int numero) { return DialogoNFe(pedido, numero); }

  // An invoice of `numero` sent before the dialog's, under the given clock.
  void EnviarAntes(int pedido, int numero, rtl::TDateTime quando) {
    // The emission month is part of an NF-e access key, so the clock decides the key: 10 May 2024
    // gives 2405 and 30 April gives 2404. The clock is restored when this helper returns, before
    // the dialog is created.
    rtl::ScopedClock c(std::make_shared<rtl::FixedClock>(quando, -180));
    // A component of its own, and no SalvarNFe afterwards: the authority knows the number, but the
    // database gets no row and the issuer's last number stays. Tests that count rows in nfe depend
    // on this.
    nfe::TVstNFe n;
    Configurar(n);
    Abrir(pedido);
    plugin::TDadosGeracaoNFe d;
    d.emitente = kRazaoRN;
    d.naturezaOperacao = "VENDA";
    d.numero = numero;
    ASSERT_TRUE(plugin::GerarNFe(n, pedido_, itens_, emitentes_, d));
  }

};

TEST_F(FormNFeTest, SendWritesTheRowTheNumbersAndTheDefaults) {
  EnviarAntes(5002, 990, rtl::EncodeDateTime(2024, 5, 10, 8, 0, 0, 0));  // another invoice of the issuer
  auto f = Dialogo(5001, 1001);
  // These three choices are what the send must remember: the DANFE option in the ini file, the
  // driver in both the ini file and Estado(), and the box that asks for the driver to be kept.
  f->CDanfe->setChecked(true);
  f->CTransportador->setCurrentText("JOSÉ CARLOS MOTORISTA");
  f->CRepetirTransportador->setChecked(true);
  {
    vst_test::PrompterNoEscopo p;
    // The handler is called directly and returns after the whole send, so its results can be
    // checked at once without waiting.
    f->BtCriarClick();
  }
  EXPECT_EQ(f->result(), QDialog::Accepted);
  // After a successful send the dialog's component holds no invoice, so anything needed later must
  // come from the database or from the saved XML.
  EXPECT_EQ(f->NfeEmissao->NotasFiscais().Count(), 0);
  EXPECT_EQ(plugin::Estado().motoristaPadrao, "JOSÉ CARLOS MOTORISTA");
  rtl::TMemIniFile ini(hostdb::ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  EXPECT_TRUE(ini.ReadBool(hostdb::kSecaoGeral, hostdb::kChaveDefDANFE, false));
  EXPECT_EQ(ini.ReadString(hostdb::kSecaoGeral, hostdb::kChaveDefMotorista, ""), "JOSÉ CARLOS MOTORISTA");
  // The default "(none)" tells a missing key from an empty value. No vehicle was chosen, so the
  // key itself must not have been written.
  EXPECT_EQ(ini.ReadString(hostdb::kSecaoGeral, hostdb::kChaveDefVeiculo, "(none)"), "(none)");
  // One send updates three tables: the invoice's row, the issuer's last number and the number on
  // the order.
  EXPECT_EQ(Valor("select status from nfe where numero = 1001"), "AUTORIZADA");
  EXPECT_EQ(Valor("select numero_nfe from emitente_nfe where cd = 'CORVAN'"), "1001");
  EXPECT_EQ(Valor("select numero_nfe from pedidos_mestre where pedido = 5001"), "1001");
}

TEST_F(FormNFeTest, AnInterstateSaleByTheIssuersFreightNeedsTheCarriersCPF) {
  EnviarAntes(5002, 990, rtl::EncodeDateTime(2024, 5, 10, 8, 0, 0, 0));  // another invoice of the issuer
  auto f = Dialogo(5003, 1001);
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Informacao,
              "O CPF do transportador é obrigatório quando o tipo de transporte é pelo Emitente");
    // The refusal comes before any request, and the dialog stays usable: the same object is
    // pressed again below once the freight type has changed.
    f->BtCriarClick();
  }
  EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), 1u);  // the earlier invoice only
  // Freight by the recipient: "O PROPRIO", no CPF asked, nothing to remember.
  f->CTipoTransp->setCurrentIndex(1);
  EXPECT_EQ(f->CTransportador->currentText(), "O PROPRIO");
  EXPECT_FALSE(f->CRepetirTransportador->isEnabled());
  {
    vst_test::PrompterNoEscopo p;
    f->BtCriarClick();
  }
  EXPECT_EQ(f->result(), QDialog::Accepted);
}

// The dialog starts at 1001, gets 204, moves to 1002, gets 539, and is authorised with 1003, all
// within one press and with no question to the user.
TEST_F(FormNFeTest, ANumberAlreadyUsedIsRetriedWithTheNext) {
  // 1001 under this key (204), 1002 under another month's key (539).
  EnviarAntes(5002, 1001, rtl::EncodeDateTime(2024, 5, 10, 8, 0, 0, 0));
  EnviarAntes(5002, 1002, rtl::EncodeDateTime(2024, 4, 30, 8, 0, 0, 0));
  auto f = Dialogo(5001, 1001);
  {
    vst_test::PrompterNoEscopo p;
    f->BtCriarClick();
  }
  EXPECT_EQ(f->ENumero->text(), "1003");
  EXPECT_EQ(f->result(), QDialog::Accepted);
  std::vector<int> cstats;
  // The codes are gathered from the answers to the receipt query, not from the submission. One
  // answer can carry several codes, so they are flattened into a single list before the search.
  for (auto& l : autoridade_.Pedidos("NFeRetAutorizacao4")) cstats.insert(cstats.end(), l.cstats.begin(), l.cstats.end());
  EXPECT_NE(std::find(cstats.begin(), cstats.end(), 204), cstats.end());
  EXPECT_NE(std::find(cstats.begin(), cstats.end(), 539), cstats.end());
  // The number stored is the one finally authorised, not the 1001 the dialog started with.
  EXPECT_EQ(Valor("select numero_nfe from emitente_nfe where cd = 'CORVAN'"), "1003");
  // Only the invoice numbered 1003 has a row; the refused attempts must leave none behind.
  EXPECT_EQ(Valor("select count(*) from nfe"), "1");
}

// The status event fires while the first press is still being handled, so a click made inside it
// re-enters the dialog in the middle of the send.
TEST_F(FormNFeTest, AClickDuringTheSendDoesNotSendAgain) {
  EnviarAntes(5002, 990, rtl::EncodeDateTime(2024, 5, 10, 8, 0, 0, 0));  // another invoice of the issuer
  auto f = Dialogo(5001, 1001);
  // Both clicks go through the button itself, so its enabled state counts; calling BtCriarClick
  // directly would bypass it. The dialog is shown first so that the button can receive mouse
  // events.
  f->show();
  int cliques = 0;
  f->NfeEmissao->OnStatusChange = [&](dfe::TVstDFe*) {
    // The counter goes up at every status change but clicks only at the first, so the nested click
    // cannot repeat itself without end.
    if (cliques++ == 0) QTest::mouseClick(f->BtCriar, Qt::LeftButton);
  };
  {
    vst_test::PrompterNoEscopo p;
    QTest::mouseClick(f->BtCriar, Qt::LeftButton);
  }
  // Without this check the test could pass with no second click ever tried, if no status change
  // were reported.
  EXPECT_GT(cliques, 0);
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), 2u);  // the earlier invoice and this one
  EXPECT_EQ(Valor("select count(*) from nfe"), "1");
  EXPECT_TRUE(f->BtCriar->isEnabled()) << "the hold ends with the send";
}

TEST_F(FormNFeTest, TheRetryStopsAfterItsBound) {
  // All the numbers the dialog may try are used up beforehand. The loop follows the constant, but
  // the expected message names 1001 to 1005, so a bound other than 5 needs that text changed too.
  for (int n = 1001; n < 1001 + plugin::TFormNFe::kMaximoTentativasNumero; ++n)
    EnviarAntes(5002, n, rtl::EncodeDateTime(2024, 5, 10, 8, 0, 0, 0));
  auto f = Dialogo(5001, 1001);
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Erro,
              "Erro no envio da NF-e: os números 1001 a 1005 já foram usados. Confira o último número do emitente.");
    f->BtCriarClick();
  }
  EXPECT_NE(f->result(), QDialog::Accepted);
  // The issuer's last number stays at 1000: a series of refused attempts must not move it.
  EXPECT_EQ(Valor("select numero_nfe from emitente_nfe where cd = 'CORVAN'"), "1000");
}

// The order's row refused (a trigger), or held by another connection past
// the wait: the invoice is authorised, nothing of it is written, the user is
// told which invoice and what was not recorded, the log has it; the next
// press writes row and numbers together, without sending again.
TEST_F(FormNFeTest, AFailedWriteAfterAuthorisationIsToldAndTheNextPressCompletesIt) {
  EnviarAntes(5002, 990, rtl::EncodeDateTime(2024, 5, 10, 8, 0, 0, 0));  // another invoice of the issuer
  vst_test::EsperaDeBloqueio(host_ / "Zendro.ini", 1);
  // Created once, outside the loop, because creating it again for the second case would fail. It
  // must exist before the trigger that names it.
  Executar({"CREATE EXCEPTION E_RECUSA 'pedido bloqueado'"});
  // `nome` labels the trace and also chooses how the write is blocked; `motivo` is the database's
  // own text that must reach the user.
  struct Caso {
    const char* nome;
    std::string motivo;
  } const casos[] = {{"trigger", "pedido bloqueado"}, {"lock", "update conflicts with concurrent update"}};
  // Each case ends with its number authorised and recorded, so the second one must use 1002; with
  // 1001 again it would run into the retry instead.
  int numero = 1001;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Stays null in the trigger case, which is how the release step further down knows what to
    // undo.
    std::unique_ptr<vst_test::BloqueioDeLinha> bloqueio;
    // The conversion to std::string makes this a comparison of text; two char pointers would be
    // compared by address. The lock case sets the column to its own value, which holds the row
    // without changing its data.
    if (std::string(c.nome) == "trigger")
      Executar({"CREATE TRIGGER T_RECUSA FOR PEDIDOS_MESTRE BEFORE UPDATE AS BEGIN EXCEPTION E_RECUSA; END"});
    else
      bloqueio = std::make_unique<vst_test::BloqueioDeLinha>(
          bancos_.Host(), "UPDATE PEDIDOS_MESTRE SET NUMERO_NFE = NUMERO_NFE WHERE PEDIDO = 5001");
    auto f = Dialogo(5001, numero);
    // Counted anew in each case, since requests add up over the loop: 1 before the first case and
    // 2 before the second.
    const size_t enviadas = autoridade_.Pedidos("NFeAutorizacao4").size();
    {
      vst_test::PrompterNoEscopo p;
      // Only the beginning is matched, because the access key that follows is not known until the
      // invoice has been generated.
      p->EsperaComeco(TTipoPrompt::Erro, "A NF-e " + std::to_string(numero) + " (chave ");
      f->BtCriarClick();
      // An assertion that stops the test, since the next line reads the first element.
      ASSERT_EQ(p->vistos.size(), 1u);
      const std::string& texto = p->vistos[0].texto;
      EXPECT_NE(texto.find("foi autorizada, mas o banco de dados não gravou a linha da NF-e, o último número do "
                           "emitente e o número da NF-e no pedido 5001."),
                std::string::npos)
          << texto;
      EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
      EXPECT_NE(texto.find(plugin::kCompletarEnvio), std::string::npos) << texto;
    }
    // The dialog must not close as accepted here, since the authorised invoice is still waiting to
    // be recorded by the next press.
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), enviadas + 1);
    EXPECT_EQ(Valor("select count(*) from nfe where numero = " + std::to_string(numero)), "0");
    // The issuer's number is still the previous one, 1000 in the first case and 1001 in the
    // second, although only the order's row was blocked. The three writes therefore stand or fall
    // together.
    EXPECT_EQ(Valor("select numero_nfe from emitente_nfe where cd = 'CORVAN'"), std::to_string(numero - 1));
    EXPECT_NE(LerWin1252(plugin::ArquivoLogErro()).find("A NF-e " + std::to_string(numero) + " (chave "),
              std::string::npos);

    // The obstacle has to go before the second press, or the write would be refused again.
    if (bloqueio) bloqueio->Liberar();
    else Executar({"DROP TRIGGER T_RECUSA"});
    {
      vst_test::PrompterNoEscopo p;
      f->BtCriarClick();
    }
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The count is the same as after the first press: the invoice already authorised is written,
    // with no new request and no new number.
    EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), enviadas + 1) << "sent once";
    EXPECT_EQ(Valor("select status from nfe where numero = " + std::to_string(numero)), "AUTORIZADA");
    EXPECT_EQ(Valor("select numero_nfe from emitente_nfe where cd = 'CORVAN'"), std::to_string(numero));
    EXPECT_EQ(Valor("select numero_nfe from pedidos_mestre where pedido = 5001"), std::to_string(numero));
    ++numero;
  }
}

TEST_F(FormNFeTest, FiscalDataReplaceTheChosenFieldsOfEveryItem) {
  // Declared before the dialog, which keeps a plain pointer to it in BancoSuporte: locals are
  // destroyed in reverse order, so the database outlives the dialog.
  hostdb::TQuorIBDatabase suporte;
  suporte.DatabaseName = bancos_.Suporte();
  suporte.Params.Add("user_name=SYSDBA");
  suporte.UseRegProps = false;
  auto f = Dialogo(5001, 1001);
  f->BancoSuporte = &suporte;
  plugin::TFormDados d;
  f->PrepararDados(d);
  // A sale inside the state: the CFOP of 5000 to 5999.
  ASSERT_EQ(d.CCFOP->count(), 5);
  EXPECT_EQ(d.CCFOP->currentText(), "Manter os dados atuais");
  EXPECT_EQ(d.CCFOP->itemText(1).toStdString(), "5102 - Venda de mercadoria adquirida ou recebida de terceiros");
  EXPECT_EQ(d.CCSTPIS->count(), d.CCSTCOFINS->count());
  {
    vst_test::PrompterNoEscopo p;
    EXPECT_FALSE(f->AplicarDados(d));  // nothing chosen, nothing asked
  }
  // A snapshot of two fields that are not chosen, one string for each item, to be compared after
  // the change. The vectors also differ if an item is lost or added.
  std::vector<std::string> antes;
  for (itens_.First(); !itens_.Eof(); itens_.Next())
    antes.push_back(itens_.FieldByName("CST_IPI").AsString() + itens_.FieldByName("CFOP_DENTRO_UF").AsString());
  // The check box is what marks a field as chosen; it also enables the edit beside it. Only IPI is
  // marked, so the other fields must keep their values.
  d.CIPI->setChecked(true);
  EXPECT_TRUE(d.EIPI->isEnabled());
  // Typed with a decimal comma; each item must then hold the number 5.5.
  d.EIPI->setText("5,5");
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente alterar esses índices para todos os produtos do pedido?");
    EXPECT_TRUE(f->AplicarDados(d));
  }
  std::vector<std::string> depois;
  for (itens_.First(); !itens_.Eof(); itens_.Next()) {
    EXPECT_EQ(itens_.FieldByName("IPI").AsCurrency(), rtl::Currency(5.5));
    depois.push_back(itens_.FieldByName("CST_IPI").AsString() + itens_.FieldByName("CFOP_DENTRO_UF").AsString());
  }
  EXPECT_EQ(antes, depois);
  // The weights still come from the host database.
  Executar({"UPDATE PRODUTOS SET PESO = 125, UNIDADEPESO = 'g' WHERE CODIGO = 101",
            "UPDATE PRODUTOS SET PESO = 1.5, UNIDADEPESO = 'KG' WHERE CODIGO = 102",
            "UPDATE PRODUTOS SET PESO = 9, UNIDADEPESO = 'LB' WHERE CODIGO = 104"});
  // That is 0.5 kg plus 18 kg, giving 18.5, written with a comma and four decimals. Gross and net
  // weight receive the same sum.
  f->BtPesoClick();  // 4 × 125 g + 12 × 1.5 kg; pounds count nowhere
  EXPECT_EQ(f->EPesoBruto->text(), "18,5000");
  EXPECT_EQ(f->EPesoLiquido->text(), "18,5000");
}

// The references the purpose asks for reach the invoice; a cancelled
// complementary key box sends nothing and remembers nothing.
TEST_F(FormNFeTest, ThePurposeAsksItsReferencedInvoice) {
  EnviarAntes(5002, 990, rtl::EncodeDateTime(2024, 5, 10, 8, 0, 0, 0));  // another invoice of the issuer
  // The key of an invoice numbered 880 and dated April 2024, a month before the invoices sent
  // here, so it cannot be mistaken for one of theirs.
  const std::string referenciada =
      foundation::GerarChaveAcesso(24, rtl::EncodeDateTime(2024, 4, 2, 8, 0, 0, 0), "11222333000181", 1, 880, 1, 12345678);
  // Reads back the saved XML through the key in the invoice's row, because the dialog's own
  // component is empty after a send. The key's length is checked with EXPECT, as a lambda that
  // returns a value cannot use ASSERT.
  const auto xmlEnviado = [&](int numero) {
    const std::string chave = Valor("select chave from nfe where numero = " + std::to_string(numero));
    EXPECT_EQ(44u, chave.size()) << numero;
    nfe::TVstNFe n;
    Configurar(n);
    return rtl::ReadFileBytes(n.LocalizarArquivoNFe(chave));
  };

  auto f = Dialogo(5001, 1001);
  // For this purpose the key is asked when the button is pressed, not when the purpose is
  // selected. The index is one less than the finNFe written: 1 gives 2 here, and 3 gives 4 for the
  // return.
  f->CFinalidade->setCurrentIndex(1);  // COMPLEMENTAR
  {
    vst_test::PrompterNoEscopo p;
    // The first member of the scripted answer is whether the box is accepted, the second its text;
    // this one is cancelled.
    p->Espera(TTipoPrompt::Entrada, "Especificar a Chave da NF-e anterior", {false, {}});
    f->BtCriarClick();
    ASSERT_EQ(1u, p->vistos.size());
    EXPECT_EQ("NF-e Complementar", p->vistos[0].titulo);
  }
  EXPECT_NE(f->result(), QDialog::Accepted);
  EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), 1u);  // the earlier invoice only
  rtl::TMemIniFile antes(hostdb::ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  EXPECT_EQ(antes.ReadString(hostdb::kSecaoGeral, hostdb::kChaveDefDANFE, "(none)"), "(none)");
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Entrada, "Especificar a Chave da NF-e anterior", {true, referenciada});
    f->BtCriarClick();
  }
  ASSERT_EQ(f->result(), QDialog::Accepted);
  std::string xml = xmlEnviado(1001);
  // The cStat of 100 shows that the file holds the authority's answer as well as the invoice.
  for (const std::string& parte : {std::string("<finNFe>2</finNFe>"), "<NFref><refNFe>" + referenciada + "</refNFe></NFref>",
                                   std::string("<cStat>100</cStat>")})
    EXPECT_NE(xml.find(parte), std::string::npos) << parte;

  // A return: the key and the number, asked when the purpose is chosen; emptied when the dialog is shown.
  f = Dialogo(5001, 1002);
  // Setting the index in code asks nothing by itself, so the handler of the user's choice is
  // called by hand below.
  f->CFinalidade->setCurrentIndex(3);
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Entrada, "Chave da NF-e Referenciada", {true, referenciada});
    // The box carries a text but is cancelled, so 999 must be dropped, while the key accepted just
    // before is kept.
    p->Espera(TTipoPrompt::Entrada, "Número da NF-e Referenciada", {false, "999"});
    f->CFinalidadeClick();
    EXPECT_EQ("Devolução", p->vistos.at(0).titulo);
    EXPECT_EQ("Devolução", p->vistos.at(1).titulo);
  }
  EXPECT_EQ(referenciada, f->ChaveDevolucao);
  EXPECT_EQ("", f->NumeroDevolucao) << "a cancelled box leaves its text empty";
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Entrada, "Chave da NF-e Referenciada", {true, referenciada});
    p->Espera(TTipoPrompt::Entrada, "Número da NF-e Referenciada", {true, "880"});
    f->CFinalidadeClick();
  }
  // Showing the dialog empties both references, so they must be entered after it. That is why the
  // same two questions are answered once more below.
  f->show();
  EXPECT_EQ("", f->ChaveDevolucao);
  f->hide();
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Entrada, "Chave da NF-e Referenciada", {true, referenciada});
    p->Espera(TTipoPrompt::Entrada, "Número da NF-e Referenciada", {true, "880"});
    f->CFinalidadeClick();
  }
  {
    vst_test::PrompterNoEscopo p;
    // No question is scripted for this press: a return uses the references already entered.
    f->BtCriarClick();
  }
  ASSERT_EQ(f->result(), QDialog::Accepted);
  xml = xmlEnviado(1002);
  // A return carries both references, one by key and one by number. The AAMM in refNF is 2405
  // although the key was made for April 2024, so it does not come from the key.
  for (const std::string& parte :
       {std::string("<finNFe>4</finNFe>"), "<NFref><refNFe>" + referenciada + "</refNFe></NFref>",
        std::string("<refNF><cUF>24</cUF><AAMM>2405</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod><serie>1</serie>"
                    "<nNF>880</nNF></refNF>"),
        std::string("<cStat>100</cStat>")})
    EXPECT_NE(xml.find(parte), std::string::npos) << parte;
}

// Uses a dialog with no order and no database, since only the keyboard filters and the focus are
// checked.
TEST(FormNFe, NumericFieldsTakeOnlyDigitsAndEnterMovesOn) {
  plugin::TFormNFe f;
  f.show();
  // The volume's kind and brand are texts; weights and the discount take one decimal comma.
  QTest::keyClicks(f.EEspecie, " CX");
  EXPECT_EQ(f.EEspecie->text(), "VOLUMES CX");
  QTest::keyClicks(f.EMarca, "FREMAX-1");
  EXPECT_EQ(f.EMarca->text(), "FREMAX-1");
  f.EPesoBruto->clear();
  // The second comma and the letter are dropped while the digits after them still enter: 25,50
  // followed by 00 becomes 25,5000.
  QTest::keyClicks(f.EPesoBruto, "25,50,00x");
  EXPECT_EQ(f.EPesoBruto->text(), "25,5000");
  // With the initial text selected, the first key typed replaces it instead of adding to it.
  f.EPesoLiquido->selectAll();
  QTest::keyClicks(f.EPesoLiquido, "8,1");
  EXPECT_EQ(f.EPesoLiquido->text(), "8,1");
  f.EQuantidade->setFocus();
  QTest::keyClicks(f.EQuantidade, "1x2");
  EXPECT_EQ(f.EQuantidade->text(), "12");
  QTest::keyClick(f.EQuantidade, Qt::Key_Return);
  EXPECT_FALSE(f.EQuantidade->hasFocus());
  // The carrier's name takes any text.
  QTest::keyClicks(f.CTransportador, "ANA");
  EXPECT_EQ(f.CTransportador->currentText(), "ANA");
}

}  // namespace
#endif
