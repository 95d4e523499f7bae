/*
 * Drives the issued-invoice page through the real main window: buttons, menus, keys and the grid,
 * on a temporary demo database with three invoices added for the selected issuer. Dialogs are
 * answered by a scripted prompter, and an expected prompt has to be queued before the click that
 * raises it, because the click runs the command to its end. The grid, the labels and the menu
 * states are all checked against the page's one query, Qry_NFe, whose cursor they share. The
 * marked rows live outside the window in hostdb::utils, so the tests that use them clear them
 * themselves.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <string>

#include "hostdb/data_set_model.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "plugin/issued_invoices/nfe_complementar.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/grade.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/exception.h"

namespace {

using plugin::TTipoPrompt;

// The issued-invoice page of the main window on the demo database, the first issuer selected.
class PaginaNFeEmitidasTest : public ::testing::Test {
protected:
  // The issuers must be loaded before ChaveEmitente can supply the issuer for the inserts, and the
  // inserts must be committed before the page runs its own query.
  PaginaNFeEmitidasTest() {
    w.ConectarBancos(bancos.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    hostdb::TQuorIBTransaction tr;
    tr.SetDefaultDatabase(w.AIBZendro.get());
    hostdb::TQuorIBQuery ins;
    ins.Database = w.AIBZendro.get();
    ins.Transaction = &tr;
    const char* notas[] = {
        "201, 'AUTORIZADA', 'J', '45678901000175', 'RN', 1000.50, 6102, 0",
        "202, 'CANCELADA', 'J', '98765432000198', 'CE', 300.00, 6102, 0",
        "203, 'AUTORIZADA', 'F', '11144477735', 'PB', 99.50, 5102, 12.25",
    };
    tr.StartTransaction();
    for (const char* n : notas) {
      // The first three characters of the literal are the invoice number and are reused in CHAVE,
      // so a new row needs a three-digit number of its own.
      const std::string numero = std::string(n).substr(0, 3);
      ins.SetSQL({"INSERT INTO NFE (NUMERO, STATUS, PESSOA_F_J, CNPJ, UF_DESTINO, TOTAL_NFE, CFOP, TOTAL_MONOFASICO, "
                  "E_S, DATA_EMISSAO, "
                  "EMITENTE, CHAVE) VALUES (" + std::string(n) + ", 'S', '2024-03-05', :xEMITENTE, "
                  "'2403112223330001815500100000" + numero + "1000000" + numero + "1')"});
      // The issuer comes from the window and not from a literal, so the rows belong to whichever
      // issuer the window has selected.
      ins.ParamByName("xEMITENTE").SetAsString(w.ChaveEmitente());
      ins.ExecSQL();
    }
    tr.Commit();
    // All three invoices are dated 5 March 2024, so the page's period has to include that day.
    w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 3, 1));
    w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 3, 31));
  }

  // The window is declared last and so destroyed first, while the prompter and the demo databases
  // it was connected to still exist.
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
  // The three totals add up to 1000.50 + 300.00 + 99.50 = 1400.00. The split by state leaves out
  // the cancelled 202: company 201 goes to RN, outside PB, and person 203 stays inside PB.
  EXPECT_EQ(QStringLiteral("3"), p.LQuantidade->text());
  EXPECT_EQ(QStringLiteral("1.400,00"), p.Totais[3]->text());  // every row, the cancelled one too
  EXPECT_EQ(QStringLiteral("1.000,50"), p.LForaCnpj->text());
  EXPECT_EQ(QStringLiteral("99,50"), p.LDentroCpf->text());
  EXPECT_EQ(QStringLiteral("0,00"), p.LDentroCnpj->text());
  EXPECT_EQ(QStringLiteral("0,00"), p.LForaCpf->text());
  EXPECT_EQ(1, p.Qry_NFe->RecNo());

  // Dropping the cancelled 202 leaves company 201 and person 203, and choosing a kind of person
  // then leaves one row.
  p.CCanceladas->setChecked(false);
  p.CPessoa->setCurrentIndex(1);
  p.BtArquivosXML->click();
  EXPECT_EQ(QStringLiteral("1"), p.LQuantidade->text());

  for (QCheckBox* c : {p.CAutorizadas, p.CRejeitadas, p.CCanceladas, p.COutro}) c->setChecked(false);
  // With all four status boxes off the page warns, and the count falls to 0 instead of keeping the
  // previous result.
  prompter->Espera(TTipoPrompt::Aviso, "Selecione pelo menos um status de NFe para consultar.");
  p.BtArquivosXML->click();
  EXPECT_EQ(QStringLiteral("0"), p.LQuantidade->text());
}

TEST_F(PaginaNFeEmitidasTest, LocalizarMovesToTheInvoiceOrSaysItIsNotThere) {
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  p.BtArquivosXML->click();
  // Scripts the answer to the number question. The page then moves the query's cursor to invoice
  // 203 without changing the list.
  prompter->Espera(TTipoPrompt::Entrada, "Número:", {true, "203"});
  p.BtOperacaoNFe->click();
  EXPECT_EQ(203, p.Qry_NFe->FieldByName("NUMERO").AsInteger());
  // Two prompts are queued in the order they appear: the question, then the notice that 999 is not
  // in the list.
  prompter->Espera(TTipoPrompt::Entrada, "Número:", {true, "999"});
  prompter->Espera(TTipoPrompt::Aviso, "Não foi possível encontrar essa NF-e");
  p.BtOperacaoNFe->click();
}

TEST_F(PaginaNFeEmitidasTest, F5AndF6MarkTheRowsOfTheList) {
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  // The selection is shared state that this fixture does not reset, so marks left by an earlier
  // test would spoil the counts.
  hostdb::utils::LimparSelecao();
  p.BtArquivosXML->click();
  // Marks 201 and steps on to 202, which is why the record number becomes 2. The F5 key does the
  // same from the grid.
  p.LSelecaoIndividual->click();
  EXPECT_EQ(1, hostdb::utils::QuantidadeSelecionados());
  EXPECT_EQ(2, p.Qry_NFe->RecNo());
  p.LSelecaoTodos->click();  // a marked row: the whole selection is cleared
  EXPECT_EQ(0, hostdb::utils::QuantidadeSelecionados());
  // Nothing is marked at this point, so F6 marks all three rows and returns the cursor to the
  // first one.
  QTest::keyClick(p.Grade2, Qt::Key_F6);
  EXPECT_EQ(3, hostdb::utils::QuantidadeSelecionados());
  EXPECT_EQ(1, p.Qry_NFe->RecNo());
  // The cursor is on 201, which is marked, so F5 takes its mark away: 3 - 1 = 2.
  QTest::keyClick(p.Grade2, Qt::Key_F5);
  EXPECT_EQ(2, hostdb::utils::QuantidadeSelecionados());
  hostdb::utils::LimparSelecao();
}

TEST_F(PaginaNFeEmitidasTest, TheMenusHoldEveryEntryDisabledUntilItsCommandIsConnected) {
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  // Joins the entry texts in menu order, so one comparison covers wording, number and order. A
  // submenu counts as one entry under its title; its own entries are compared separately.
  auto textos = [](QMenu* m) {
    QStringList r;
    for (QAction* a : m->actions()) r << a->text();
    return r.join(QStringLiteral("|")).toStdString();
  };
  EXPECT_EQ(textos(p.MenuNFe),
            "Localizar NF-e|Emitir NF-e Complementar (CE)|Imprimir|Consultar|Consultar pela Chave|Consultar pelo XML|"
            "Imprimir pelo XML|Cancelar|Cancelar pelo XML|Inutilizar Faixa|Enviar por E-mail|"
            "Relatório Acessório de GNRE");
  EXPECT_EQ(textos(p.MenuEventos), "Carta de Correção|Imprimir|Manifestação do Destinatário|Enviar por E-mail");
  EXPECT_EQ(textos(p.MenuArquivos),
            "Consultar|Importar|Imprimir|Exportar|Saltos|Sub-Totais|Resumo de Faturamento - RN|"
            "Resumo de Faturamento - PB|Verificar Arquivos|Download|Destinadas|Atualizar Cadastros");
  EXPECT_EQ(textos(p.Importar1), "Todos|Arquivo XML|Pasta");
  EXPECT_EQ(textos(p.Exportar1), "Por E-mail|Para Aquivo|Para Pasta");
  EXPECT_EQ(p.Importar1->objectName(), "Importar1");
  EXPECT_EQ(p.ParaAquivo1->objectName(), "ParaAquivo1");
  EXPECT_EQ(p.BtEmitirMDFe->text(), "Emitir MDF-e");
  EXPECT_TRUE(p.BtEmitirMDFe->isEnabled());  // the manifest page connects it
  EXPECT_FALSE(p.Imprimir3->isEnabled());  // the file menu's "Imprimir" has no command
  EXPECT_TRUE(p.LocalizarNota1->isEnabled() && p.Consultar1->isEnabled());

  // A connected entry runs its command inside the guard.
  QAction avulsa(QStringLiteral("avulsa"));
  // Starts disabled, like an entry without a command; Ligar must both enable it and attach the
  // command.
  avulsa.setEnabled(false);
  plugin::TPaginaNFeEmitidas::Ligar(&avulsa, [] { throw rtl::Exception("falhou"); });
  EXPECT_TRUE(avulsa.isEnabled());
  // The exception thrown by the command has to end up as an error prompt and must not leave
  // trigger().
  prompter->EsperaComeco(TTipoPrompt::Erro, "falhou");
  avulsa.trigger();
  // The menu's "Consultar" runs the same check as the button, so it gives the same warning once
  // all statuses are off.
  prompter->Espera(TTipoPrompt::Aviso, "Selecione pelo menos um status de NFe para consultar.");
  for (QCheckBox* c : {p.CAutorizadas, p.CRejeitadas, p.CCanceladas, p.COutro}) c->setChecked(false);
  p.Consultar1->trigger();
  // The statuses are switched on again because the steps below need rows in the list.
  for (QCheckBox* c : {p.CAutorizadas, p.CRejeitadas, p.CCanceladas, p.COutro}) c->setChecked(true);

  // The complementary invoice: only on an interstate row.
  EXPECT_FALSE(p.EmitirNFeComplementar1->isEnabled());
  p.BtArquivosXML->click();  // 201, CFOP 6102
  EXPECT_TRUE(p.EmitirNFeComplementar1->isEnabled());
  // Choosing the third row in the grid moves the query's cursor to 203, and the menu entry is
  // updated from that row's CFOP.
  p.Grade2->setCurrentIndex(p.DS_NFe->index(2, 0));  // 203, CFOP 5102
  EXPECT_EQ(p.Qry_NFe->FieldByName("NUMERO").AsInteger(), 203);
  EXPECT_FALSE(p.EmitirNFeComplementar1->isEnabled());
  // This time the dataset is moved and not the grid, so the entry has to follow the query's cursor
  // whichever side moves it.
  p.Qry_NFe->Prior();  // 202, CFOP 6102
  EXPECT_TRUE(p.EmitirNFeComplementar1->isEnabled());

  prompter->Espera(TTipoPrompt::Informacao, "Em construção");
  w.PaginaPedidos->BtNFCe->click();
}

TEST_F(PaginaNFeEmitidasTest, Grade2ShowsItsColumnsAndPaintsItsRows) {
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  hostdb::utils::LimparSelecao();
  p.BtArquivosXML->click();
  hostdb::TDataSetModel& m = *p.DS_NFe;
  ASSERT_EQ(m.columnCount(), 30);
  auto titulo = [&](int c) { return m.headerData(c, Qt::Horizontal).toString().toStdString(); };
  EXPECT_EQ(titulo(0), "Número");
  EXPECT_EQ(titulo(3), "Nome/Razão Social");
  EXPECT_EQ(titulo(15), "Total NFe");
  EXPECT_EQ(titulo(29), "Recibo");
  auto texto = [&](int l, int c) { return m.data(m.index(l, c)).toString().toStdString(); };
  EXPECT_EQ(texto(0, 0), "201");
  EXPECT_EQ(texto(0, 2), "05/03/2024");
  EXPECT_EQ(texto(0, 3), "AUTO PEÇAS POTIGUAR LTDA");
  EXPECT_EQ(texto(0, 15), "1.000,50");
  EXPECT_EQ(texto(1, 8), "0,00");
  // No title is narrower than its text.
  const QHeaderView* h = p.Grade2->horizontalHeader();
  for (int c = 0; c < m.columnCount(); ++c) EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << titulo(c);

  // Reads the colours from the model by role, as the view does when it paints. An invalid
  // foreground value means the model sets no text colour of its own.
  auto fundo = [&](int l) { return m.data(m.index(l, 0), Qt::BackgroundRole).value<QColor>(); };
  auto fonte = [&](int l) { return m.data(m.index(l, 0), Qt::ForegroundRole); };
  // CorAlternada takes the row number counted from 1, while model rows count from 0.
  EXPECT_EQ(fundo(0), plugin::CorAlternada(1));
  EXPECT_EQ(fundo(1), plugin::CorAlternada(2));
  EXPECT_NE(plugin::CorAlternada(1), plugin::CorAlternada(2));
  EXPECT_FALSE(fonte(0).isValid());
  EXPECT_EQ(fonte(2).value<QColor>(), QColor(0, 0, 255));  // a monofásico total
  // The mark goes on the query's current row, so the cursor is first moved to 203. That row
  // already has blue text, which shows that red and white take precedence.
  p.Qry_NFe->Last();
  p.LSelecaoIndividual->click();  // the selection paints over both
  EXPECT_EQ(fundo(2), QColor(255, 0, 0));
  EXPECT_EQ(fonte(2).value<QColor>(), QColor(Qt::white));
  hostdb::utils::LimparSelecao();
  EXPECT_EQ(p.Grade2->palette().color(QPalette::Highlight), QColor(0, 0, 255));
  EXPECT_EQ(p.Grade2->palette().color(QPalette::HighlightedText), QColor(Qt::white));

  // A click on a title sorts the list by that column.
  p.Grade2->horizontalHeader()->sectionClicked(15);
  // The order is by value: 99.50, 300.00, 1000.50. Sorted as displayed text, "1.000,50" would come
  // first. The sort also puts the cursor back on record 1.
  EXPECT_EQ(texto(0, 0), "203");
  EXPECT_EQ(texto(2, 0), "201");
  EXPECT_EQ(p.Qry_NFe->RecNo(), 1);
}

}  // namespace
