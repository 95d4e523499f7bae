/*
 * Checks how a customer is classed as wholesaler, retailer or other from its economic activities,
 * and the dialog that stores the class. The rule is tested alone; the dialog runs on a demo
 * database, built directly, offered for the listed invoices and opened from the orders page. The
 * fixture has a connection of its own beside the window's. Its helpers end their transaction after
 * each use, so that either side sees what the other has committed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "dialogo_modal.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "plugin/customers/form_consulta_cnpj.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/shell/form_principal.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"

namespace {

using plugin::TTipoPrompt;

TEST(ClassificarEstabelecimento, FromTheActivityTexts) {
  struct Caso {
    const char *cnae1, *cnae2, *classe;
  };
  // Case is ignored, and the second activity counts only if the first names neither trade.
  // "Fabricação de bicicletas" names none, so "atacadista" in the second text gives ATACADISTA.
  // When both are silent the class is OUTRO.
  const Caso casos[] = {
      {"46.30-0 - Comércio ATACADISTA de produtos alimentícios", "", "ATACADISTA"},
      {"47.63-6-01 - Comércio varejista de brinquedos", "", "VAREJISTA"},
      {"Comércio atacadista e varejista de peças", "", "VAREJISTA"},  // the second test wins
      {"Fabricação de bicicletas", "Comércio atacadista de bicicletas", "ATACADISTA"},
      {"Comércio varejista de bicicletas", "Comércio atacadista de peças", "VAREJISTA"},  // the first decides
      {"Fabricação de bicicletas", "Serviços de reparação", "OUTRO"},
      {"", "Comércio Varejista de calçados", "VAREJISTA"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(c.classe, plugin::ClassificarEstabelecimento(c.cnae1, c.cnae2)) << c.cnae1 << " / " << c.cnae2;
}

class ConsultaCNPJTest : public ::testing::Test {
protected:
  ConsultaCNPJTest() {
    w.ConectarBancos(bancos.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    db.DatabaseName = bancos.Host();
    db.Params.Add("user_name=SYSDBA");
    db.UseRegProps = false;
    tr.SetDefaultDatabase(&db);
  }
  // Closed here, while the transaction and the database object both still exist.
  ~ConsultaCNPJTest() override { db.Close(); }

  void Executar(const std::string& sql) {
    hostdb::TQuorIBQuery q;
    q.Database = &db;
    q.Transaction = &tr;
    q.SetSQL({sql});
    q.ExecSQL();
    tr.Commit();
  }
  // A missing customer gives "?" and an empty column "NULL", so a mistyped number is not taken for
  // an unclassified customer. The commit ends the reading transaction; the next call starts a new
  // one and sees what the dialog has saved since.
  std::string Tipo(const std::string& cnpj) {
    hostdb::TQuorIBQuery q;
    q.Database = &db;
    q.Transaction = &tr;
    q.SetSQL({"select tipo_estabelecimento from clientes where cpf_cnpj = :x"});
    q.ParamByName("x").SetAsString(cnpj);
    q.Open();
    const std::string t = q.IsEmpty() ? "?" : q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
    q.Close();
    if (tr.InTransaction()) tr.Commit();
    return t;
  }

  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  vst_test::PrompterNoEscopo prompter;
  plugin::TFormPrincipal w{nullptr};
  hostdb::TQuorIBDatabase db;
  hostdb::TQuorIBTransaction tr;
};

TEST_F(ConsultaCNPJTest, GravarWritesTheClassAndRefusesWithNoActivity) {
  // The dialog is never run modally, so its outcome is read from result() after each click.
  plugin::TFormConsultaCNPJ f(*w.AIBZendro, "24681357000140");
  EXPECT_EQ(QStringLiteral("24681357000140"), f.ECNPJ->text());
  EXPECT_TRUE(f.ECNAE1->isReadOnly() && f.ECNAE2->isReadOnly());
  prompter->Espera(TTipoPrompt::Informacao,
                   "Consulte o CPF ou CNPJ antes de gravar: nenhuma atividade econômica foi informada.");
  // Blanks alone count as no activity.
  f.ECNAE1->setText(QStringLiteral("   "));
  f.BtGravar->click();
  EXPECT_EQ("OUTRO", Tipo("24681357000140"));  // unchanged
  // Rejected is also what a QDialog starts with, so this says only that the refusal did not accept
  // the dialog.
  EXPECT_EQ(QDialog::Rejected, f.result());

  // The first box still holds blanks: one activity is enough, and here the second decides the
  // class.
  f.ECNAE2->setText(QString::fromUtf8("47.61-0-01 - Comércio varejista de livros"));
  f.BtGravar->click();
  EXPECT_EQ("VAREJISTA", Tipo("24681357000140"));
  EXPECT_EQ(QDialog::Accepted, f.result());
}

TEST_F(ConsultaCNPJTest, AtualizarCadastrosOffersOnlyUnclassifiedLegalPersons) {
  Executar("update clientes set tipo_estabelecimento = null where cpf_cnpj = '24681357000140'");
  const std::string razao = w.ChaveEmitente();
  // One customer for each case: a company not expected to be offered, the company whose class was
  // just cleared, and a person with an 11-digit CPF.
  const char* notas[][2] = {{"301", "45678901000175"}, {"302", "24681357000140"}, {"303", "11144477735"}};
  for (const auto& n : notas) {
    hostdb::TQuorIBQuery q;
    q.Database = &db;
    q.Transaction = &tr;
    q.SetSQL({"INSERT INTO NFE (NUMERO, STATUS, E_S, CNPJ, DATA_EMISSAO, EMITENTE, CHAVE) VALUES "
              "(:xN, 'AUTORIZADA', 'S', :xC, '2024-03-05', :xE, :xK)"});
    q.ParamByName("xN").SetAsInteger(std::stoi(n[0]));
    q.ParamByName("xC").SetAsString(n[1]);
    q.ParamByName("xE").SetAsString(razao);
    // The invoice number is part of the key, which keeps the three keys apart.
    q.ParamByName("xK").SetAsString(std::string("2403112223330001815500100000") + n[0] + "1000000" + n[0] + "1");
    q.ExecSQL();
  }
  // Committed before the page queries through the window's connection, which would not see the
  // rows otherwise.
  tr.Commit();
  // The range has to take in 5 March 2024, the issue date of the three invoices.
  w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 3, 1));
  w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 3, 31));
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;

  // Without the customer joined the type reads "-": nobody is offered.
  p.CCliente->setChecked(false);
  p.BtArquivosXML->click();
  {
    // The empty script does nothing to a dialog; only the count matters here.
    vst_test::DialogosModais<plugin::TFormConsultaCNPJ> d([](plugin::TFormConsultaCNPJ&) {});
    plugin::AtualizarCadastros1Click(*w.AIBZendro, *w.PaginaNFe->Qry_NFe, &w);
    EXPECT_EQ(0, d.quantidade);
  }

  // The box is set before the click, as the list has to be queried again with the customer joined.
  p.CCliente->setChecked(true);
  p.BtArquivosXML->click();
  std::vector<std::string> oferecidos;
  {
    vst_test::DialogosModais<plugin::TFormConsultaCNPJ> d([&](plugin::TFormConsultaCNPJ& f) {
      oferecidos.push_back(f.ECNPJ->text().toStdString());
      f.ECNAE1->setText(QStringLiteral("Comércio atacadista de artigos de escritório"));
      f.BtGravar->click();
    });
    plugin::AtualizarCadastros1Click(*w.AIBZendro, *w.PaginaNFe->Qry_NFe, &w);
  }
  // The whole list is compared, so a second dialog would fail the test even if the right customer
  // were among those offered.
  EXPECT_EQ(std::vector<std::string>{"24681357000140"}, oferecidos);
  EXPECT_EQ("ATACADISTA", Tipo("24681357000140"));
  EXPECT_EQ("NULL", Tipo("11144477735"));  // a CPF is never offered
}

}  // namespace

namespace {

TEST_F(ConsultaCNPJTest, TheOrdersPageOpensTheDialogForTheOrdersCustomer) {
  // The issuer is looked up by the end of the item's text and chosen first, because ChaveEmitente
  // is passed to the order query next.
  w.CRazao->setCurrentIndex(w.CRazao->findText(QStringLiteral("DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA"), Qt::MatchEndsWith));
  w.PaginaPedidos->ConsultarPedidos(5001, w.ChaveEmitente());
  // The button works on the order shown, so an empty result must stop the test here.
  ASSERT_FALSE(w.PaginaPedidos->Qry_Pedidos->IsEmpty());
  std::string mostrado;
  // The script notes the number and saves nothing.
  vst_test::DialogosModais<plugin::TFormConsultaCNPJ> d(
      [&](plugin::TFormConsultaCNPJ& f) { mostrado = f.ECNPJ->text().toStdString(); });
  w.PaginaPedidos->BtCadastro->click();
  EXPECT_EQ(1, d.quantidade);
  EXPECT_EQ("45678901000175", mostrado);
}

}  // namespace
