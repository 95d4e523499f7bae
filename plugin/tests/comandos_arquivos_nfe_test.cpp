/*
 * Triggers entries of the issued-invoices page's menu on a real main window with demo databases,
 * and checks that each one reaches its prompt or dialog.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <string>

#include "dialogo_modal.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/received_invoices/manifestacao_destinatario.h"
#include "plugin/shell/form_principal.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"

namespace {

using plugin::TTipoPrompt;

TEST(ComandosArquivosNFe, TheMenuEntriesRunTheirCommands) {
  // The order of these declarations matters: locals are destroyed in reverse, so the window goes
  // before the prompter, the databases and the host folder it uses.
  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  vst_test::PrompterNoEscopo prompter;
  plugin::TFormPrincipal w{nullptr};
  w.ConectarBancos(bancos.Host(), "SYSDBA", "");
  w.CarregarEmitentes();
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  for (QAction* a : {p.odos1, p.ArquivoXML1, p.Pasta1, p.VerificarArquivos1, p.Destinadas1, p.Download2,
                     p.ManifestaodoDestinatrio1, p.AtualizarCadastros1})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

  // The answer is set before the trigger, because the command asks during that call. A refused
  // answer with no value stands for Cancel.
  prompter->Espera(TTipoPrompt::EscolherPasta, "Selecione a Pasta", {false, {}});
  p.Pasta1->trigger();
  prompter->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {false, {}});
  p.ArquivoXML1->trigger();
  prompter->Espera(TTipoPrompt::Entrada, "Chave da NF-e:", {false, {}});
  p.Download2->trigger();
  {
    // The callback clicks BtFechar, without which the modal dialog would hold trigger() and the
    // test would not go on.
    vst_test::DialogosModais<plugin::TFormDestinadas> d([](plugin::TFormDestinadas& f) { f.BtFechar->click(); });
    p.Destinadas1->trigger();
    EXPECT_EQ(1, d.quantidade);
  }
  vst_test::DialogosModais<plugin::TFormManifestacao> m([](plugin::TFormManifestacao& f) { f.BtFechar->click(); });
  p.ManifestaodoDestinatrio1->trigger();
  EXPECT_EQ(1, m.quantidade);
}

}  // namespace
