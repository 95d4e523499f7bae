#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <string>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "plugin/main/form_principal.h"
#include "plugin/main/pagina_nfe_emitidas.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"

namespace {

using plugin::TTipoPrompt;

// The issued-invoice page of the main window on the demo database, the first issuer selected.
class PaginaNFeEmitidasTest : public ::testing::Test {
protected:
  PaginaNFeEmitidasTest() {
    w.ConectarBancos(bancos.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    hostdb::TQuorIBTransaction tr;
    tr.SetDefaultDatabase(w.AIBZendro.get());
    hostdb::TQuorIBQuery ins;
    ins.Database = w.AIBZendro.get();
    ins.Transaction = &tr;
    const char* notas[] = {
        "201, 'AUTORIZADA', 'J', '45678901000175', 'RN', 1000.50",
        "202, 'CANCELADA', 'J', '98765432000198', 'CE', 300.00",
        "203, 'AUTORIZADA', 'F', '11144477735', 'PB', 99.50",
    };
    tr.StartTransaction();
    for (const char* n : notas) {
      const std::string numero = std::string(n).substr(0, 3);
      ins.SetSQL({"INSERT INTO NFE (NUMERO, STATUS, PESSOA_F_J, CNPJ, UF_DESTINO, TOTAL_NFE, E_S, DATA_EMISSAO, "
                  "EMITENTE, CHAVE) VALUES (" + std::string(n) + ", 'S', '2024-03-05', :xEMITENTE, "
                  "'2403112223330001815500100000" + numero + "1000000" + numero + "1')"});
      ins.ParamByName("xEMITENTE").SetAsString(w.ChaveEmitente());
      ins.ExecSQL();
    }
    tr.Commit();
    w.DConsultaNFe1->setDate(QDate(2024, 3, 1));
    w.DConsultaNFe2->setDate(QDate(2024, 3, 31));
  }

  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  vst_test::PrompterNoEscopo prompter;
  plugin::TFormPrincipal w{nullptr};
};

TEST_F(PaginaNFeEmitidasTest, ConsultarListsAndTotalsTheIssuersInvoices) {
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  ASSERT_EQ("DEMO PARAÍBA DISTRIBUIDORA LTDA", w.ChaveEmitente());  // state PB
  EXPECT_TRUE(p.CAutorizadas->isChecked() && p.CCliente->isChecked() && !p.CSelecao->isChecked());
  EXPECT_EQ(QStringLiteral("TODOS"), p.CEstabelecimento->currentText());
  p.BtArquivosXML->click();
  EXPECT_EQ(QStringLiteral("3"), p.LQuantidade->text());
  EXPECT_EQ(QStringLiteral("1.400,00"), p.Totais[3]->text());  // every row, the cancelled one too
  EXPECT_EQ(QStringLiteral("1.000,50"), p.LForaCnpj->text());
  EXPECT_EQ(QStringLiteral("99,50"), p.LDentroCpf->text());
  EXPECT_EQ(QStringLiteral("0,00"), p.LDentroCnpj->text());
  EXPECT_EQ(QStringLiteral("0,00"), p.LForaCpf->text());
  EXPECT_EQ(1, p.Qry_NFe->RecNo());

  p.CCanceladas->setChecked(false);
  p.CPessoa->setCurrentIndex(1);
  p.BtArquivosXML->click();
  EXPECT_EQ(QStringLiteral("1"), p.LQuantidade->text());

  for (QCheckBox* c : {p.CAutorizadas, p.CRejeitadas, p.CCanceladas, p.COutro}) c->setChecked(false);
  prompter->Espera(TTipoPrompt::Aviso, "Selecione pelo menos um status de NFe para consultar.");
  p.BtArquivosXML->click();
  EXPECT_EQ(QStringLiteral("0"), p.LQuantidade->text());
}

TEST_F(PaginaNFeEmitidasTest, LocalizarMovesToTheInvoiceOrSaysItIsNotThere) {
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  p.BtArquivosXML->click();
  prompter->Espera(TTipoPrompt::Entrada, "Número:", {true, "203"});
  p.BtOperacaoNFe->click();
  EXPECT_EQ(203, p.Qry_NFe->FieldByName("NUMERO").AsInteger());
  prompter->Espera(TTipoPrompt::Entrada, "Número:", {true, "999"});
  prompter->Espera(TTipoPrompt::Aviso, "Não foi possível encontrar essa NF-e");
  p.BtOperacaoNFe->click();
}

TEST_F(PaginaNFeEmitidasTest, F5AndF6MarkTheRowsOfTheList) {
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  hostdb::utils::LimparSelecao();
  p.BtArquivosXML->click();
  p.LSelecaoIndividual->click();
  EXPECT_EQ(1, hostdb::utils::QuantidadeSelecionados());
  EXPECT_EQ(2, p.Qry_NFe->RecNo());
  p.LSelecaoTodos->click();  // a marked row: the whole selection is cleared
  EXPECT_EQ(0, hostdb::utils::QuantidadeSelecionados());
  QTest::keyClick(p.Grade2, Qt::Key_F6);
  EXPECT_EQ(3, hostdb::utils::QuantidadeSelecionados());
  EXPECT_EQ(1, p.Qry_NFe->RecNo());
  QTest::keyClick(p.Grade2, Qt::Key_F5);
  EXPECT_EQ(2, hostdb::utils::QuantidadeSelecionados());
  hostdb::utils::LimparSelecao();
}

}  // namespace
