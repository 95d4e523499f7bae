// The manifest dialog as "Emitir MDF-e" opens it on the demo database, and
// its checks before anything is sent: the number, the unloading state, the
// drivers and the route.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <string>

#include "gravacao_teste.h"
#include "hostdb/utils.h"
#include "plugin/issued_invoices/manifest/emitir_mdfe.h"
#include "plugin/issued_invoices/manifest/form_mdfe.h"
#include "plugin/issued_invoices/nfe_emitidas.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/shell/form_principal.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"

namespace {

using plugin::TTipoPrompt;

// Stored as the issuer of the invoices and used to find the item in the issuer box; if the two
// differed, the list would come up without them.
const char* const kRazaoRN = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";

class FormMDFeTest : public ::testing::Test {
protected:
  FormMDFeTest() {
    w.ConectarBancos(bancos.Host(), "SYSDBA", "");
    vst_test::GravacaoTeste g(*w.AIBZendro);
    // A customer of Natal whose city is written in capitals.
    g.Executar("INSERT INTO CLIENTES (CODIGO, NOME_RAZAO, CPF_CNPJ, UF, CIDADE, COD_CIDADE, ATIVO) "
               "VALUES (90, 'OFICINA NATAL', '11444777000161', 'RN', 'NATAL', 2408102, 'SIM')");
    // Each text fills the first four columns of the INSERT below. The number must have three
    // digits, as its first three characters are cut out for the key.
    const char* notas[] = {"401, 'AUTORIZADA', '45678901000175', 'RN'", "402, 'AUTORIZADA', '13579246000101', 'RN'",
                           "403, 'AUTORIZADA', '11444777000161', 'RN'", "404, 'REJEITADA', '45678901000175', 'RN'"};
    for (const char* n : notas) {
      const std::string numero = std::string(n).substr(0, 3);
      g.q.SetSQL({"INSERT INTO NFE (NUMERO, STATUS, CNPJ, UF_DESTINO, TOTAL_NFE, PESO_TOTAL, E_S, DATA_EMISSAO, "
                  "EMITENTE, CHAVE) VALUES (" + std::string(n) + ", 10, 1, 'S', '2025-03-05', :xEMITENTE, "
                  "'240305112223330001815500100000" + numero + "1000000" + numero + "1')"});
      g.q.ParamByName("xEMITENTE").SetAsString(kRazaoRN);
      g.q.ExecSQL();
    }
    // Committed before the caches are refreshed, so that the new customer 90 can be found in them.
    g.tr.Commit();
    w.AtualizarCaches();
    w.CarregarEmitentes();
    w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(kRazaoRN), Qt::MatchEndsWith));
    // The month has to cover 5 March 2025, the issue date written above.
    w.PaginaNFe->DConsultaNFe1->setDate(QDate(2025, 3, 1));
    w.PaginaNFe->DConsultaNFe2->setDate(QDate(2025, 3, 31));
    // The selection is kept outside the fixture, so one left by an earlier test would count here.
    // It is emptied before and after each test.
    hostdb::utils::IniciarSelecao("NFE");
    hostdb::utils::LimparSelecao();
  }
  ~FormMDFeTest() override { hostdb::utils::LimparSelecao(); }

  // Queries the list, marks the rows in it and prepares the dialog from them. Invoices added by a
  // test before this call are thus included. The result is null when the selection is refused, and
  // the dialog is not run: the tests call its handlers themselves.
  std::unique_ptr<plugin::TFormMDFe> Abrir() {
    w.PaginaNFe->Consultar1Click();
    plugin::SelecaoTodosNFe(*w.PaginaNFe->Qry_NFe);
    return plugin::PrepararMDFe(*w.PaginaNFe);
  }

  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  vst_test::PrompterNoEscopo prompter;
  plugin::TFormPrincipal w{nullptr};
};

TEST_F(FormMDFeTest, NoSelectedInvoiceOpensNothing) {
  QPushButton* emitir = w.PaginaNFe->BtEmitirMDFe;
  ASSERT_TRUE(emitir->isEnabled());
  prompter->Espera(TTipoPrompt::Aviso, "Selecione pelo menos uma nf-e para emitir o MDF-e");
  // Abrir is not called in this test, so the selection is still empty as the fixture left it.
  emitir->click();
}

TEST_F(FormMDFeTest, MunicipalitiesShareARootIgnoringCaseAndTheirStateIsTheUnloadingState) {
  auto f = Abrir();
  ASSERT_TRUE(f);
  // Three of the four invoices are left and share two cities. Customer 90 has its city as NATAL,
  // yet its invoice joins the root 2408102 | Natal, which therefore has two children.
  ASSERT_EQ(f->LNFe->topLevelItemCount(), 2);  // the rejected invoice is left out
  EXPECT_EQ(f->LNFe->topLevelItem(0)->text(0).toStdString(), "2408102 | Natal");
  EXPECT_EQ(f->LNFe->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(f->LNFe->topLevelItem(1)->text(0).toStdString(), "2408003 | Mossoró");
  // The total of 10 and the weight of 1 from the fixture: two decimals with a comma, and a
  // one-digit value gets a leading zero.
  EXPECT_EQ(f->LNFe->topLevelItem(1)->child(0)->child(0)->text(0).toStdString(), "TOTAL = 10,00");
  EXPECT_EQ(f->LNFe->topLevelItem(1)->child(0)->child(1)->text(0).toStdString(), "PESO = 01,00");
  EXPECT_EQ(f->CUFDest->count(), 1);
  EXPECT_EQ(f->CUFDest->currentText().toStdString(), "RN");
  // The route can pass through any of the 27 federal units, whereas the unloading state offers
  // only RN, taken from the invoices.
  EXPECT_EQ(f->CUFs->count(), 27);
  EXPECT_EQ(f->CUFs->currentText().toStdString(), "AC");
  EXPECT_EQ(f->ENumero->text().toStdString(), "11");

  // A number other than the next one: No sends with the next and shows it.
  f->ENumero->setText("15");
  prompter->Espera(TTipoPrompt::Confirmacao,
                   "Foi digitado um número diferente para o MDF-e. Deseja continuar com esse núemro?", {false, {}});
  // The number is settled before the drivers are checked, so the prompts are queued in that order.
  // After No the sending goes on with 11 and stops at the empty driver list.
  prompter->Espera(TTipoPrompt::Erro, "Informe o(s) condutor(es)");
  f->BtEnviarClick();
  EXPECT_EQ(f->ENumero->text().toStdString(), "11");
  EXPECT_NE(f->result(), QDialog::Accepted);
}

// One manifest per unloading state (UFFim): invoices unloaded in two states open no dialog.
TEST_F(FormMDFeTest, InvoicesOfTwoUnloadingStatesAreRefused) {
  // Added to the invoices of RN from the fixture. Abrir queries the list again and so picks it up.
  vst_test::GravacaoTeste g(*w.AIBZendro);
  g.q.SetSQL({"INSERT INTO NFE (NUMERO, STATUS, CNPJ, UF_DESTINO, TOTAL_NFE, PESO_TOTAL, E_S, DATA_EMISSAO, "
              "EMITENTE, CHAVE) VALUES (405, 'AUTORIZADA', '98765432000198', 'CE', 10, 1, 'S', '2025-03-05', "
              ":xEMITENTE, '24030511222333000181550010000040510000004051')"});
  g.q.ParamByName("xEMITENTE").SetAsString(kRazaoRN);
  g.q.ExecSQL();
  g.tr.Commit();
  // The states come in alphabetical order, CE before RN, although the invoice for CE was inserted
  // last.
  prompter->Espera(TTipoPrompt::Informacao,
                   "As NF-e selecionadas são descarregadas em mais de uma UF (CE, RN). Emita um MDF-e por UF de "
                   "descarregamento: selecione só as NF-e de uma UF.");
  EXPECT_FALSE(Abrir());
}

TEST_F(FormMDFeTest, DriversAndRouteAreCheckedAsTheyAreAdded) {
  auto f = Abrir();
  ASSERT_TRUE(f);
  // The box holds 11; typing adds the 2 at its end and drops the a.
  QTest::keyClicks(f->ENumero, "a2");
  EXPECT_EQ(f->ENumero->text().toStdString(), "112");  // the letter is swallowed
  f->ECPF->clear();
  // Typed with its punctuation, the CPF keeps its 11 digits and loses the dots and the dash.
  QTest::keyClicks(f->ECPF, "529.982.247-25");
  EXPECT_EQ(f->ECPF->text().toStdString(), "52998224725");

  // The first CPF ends in 6 where the check digit is 5. " JOÃO " is as long as "JOÃO B", but its
  // outer blanks do not count and the name is refused. The fourth case repeats the third, which is
  // already in the list.
  struct Caso {
    const char* cpf;
    const char* nome;
    const char* aviso;  // nullptr: added
  } casos[] = {{"52998224726", "JOSÉ CARLOS MOTORISTA", "CPF/Motorista inválido"},
               {"52998224725", " JOÃO ", "CPF/Motorista inválido"},
               {"52998224725", "JOSÉ CARLOS MOTORISTA", nullptr},
               {"52998224725", "JOSÉ CARLOS MOTORISTA", "CPF/Motorista já inserido"},
               {"12345678909", "JOÃO B", nullptr}};
  for (const Caso& c : casos) {
    f->CMotoristas->setCurrentText(QString::fromUtf8(c.nome));
    f->ECPF->setText(c.cpf);
    // A driver who is added raises no prompt, so none is queued for that case.
    if (c.aviso) prompter->Espera(TTipoPrompt::Aviso, c.aviso);
    f->BtAdicionarCondutorClick();
  }
  // Two of the five attempts were added; the refused ones left the list as it was.
  ASSERT_EQ(f->LCondutores->count(), 2);
  EXPECT_EQ(f->LCondutores->item(1)->text().toStdString(), "12345678909 | JOÃO B");

  // Row -1 clears the selection, in case adding the drivers left one.
  f->LCondutores->setCurrentRow(-1);
  prompter->Espera(TTipoPrompt::Aviso, "Selecione um condutor?");
  f->BtExcluirCondutorClick();
  f->LCondutores->setCurrentRow(0);
  // No is answered first to show that both drivers stay, then Yes removes one.
  prompter->Espera(TTipoPrompt::Confirmacao, "Deseja realmente excluir esse condutor?", {false, {}});
  f->BtExcluirCondutorClick();
  EXPECT_EQ(f->LCondutores->count(), 2);
  prompter->Espera(TTipoPrompt::Confirmacao, "Deseja realmente excluir esse condutor?", {true, {}});
  f->BtExcluirCondutorClick();
  EXPECT_EQ(f->LCondutores->count(), 1);

  f->CUFs->setCurrentText("PB");
  EXPECT_EQ(f->LPercurso->count(), 0);  // choosing a state adds nothing
  // The first click adds PB. The second finds the box still on PB and is refused.
  f->BtAdicionarPerClick();
  prompter->Espera(TTipoPrompt::Aviso, "UF já inserida");
  f->BtAdicionarPerClick();
  f->CUFs->setCurrentText("PE");
  f->BtAdicionarPerClick();
  ASSERT_EQ(f->LPercurso->count(), 2);
  f->LPercurso->setCurrentRow(-1);
  prompter->Espera(TTipoPrompt::Aviso, "Selecione uma UF?");
  f->BtExcluirPerClick();
  // PB was added first and stands in row 0, so PE is the one that remains.
  f->LPercurso->setCurrentRow(0);
  prompter->Espera(TTipoPrompt::Confirmacao, "Deseja realmente excluir essa UF?", {true, {}});
  f->BtExcluirPerClick();
  ASSERT_EQ(f->LPercurso->count(), 1);
  EXPECT_EQ(f->LPercurso->item(0)->text().toStdString(), "PE");
}

}  // namespace
