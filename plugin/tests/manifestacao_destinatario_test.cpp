// The recipient manifestation sent to the national environment of the local
// authority, and the received-invoice dialog and the download, whose services
// the component refuses without reaching the authority.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <string>

#include "dialogo_modal.h"
#include "envio_nfe_test_util.h"
#include "hostdb/controles_xp.h"
#include "nfe/model/tests/nfe_builder.h"
#include "nfe/services/env_evento.h"
#include "plugin/received_invoices/manifestacao_destinatario.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/guarda.h"
#include "prompter_roteirizado.h"

namespace {

using plugin::TFormDestinadas;
using plugin::TFormManifestacao;
using plugin::TTipoPrompt;

// Opens the main window on the demo database with one issuer selected and its query component
// configured. The tests then call the menu functions directly and play the user inside the dialogs
// these open.
class ManifestacaoTest : public vst_test::EnvioNFeTeste {
protected:
  ManifestacaoTest() {
    w.ConectarBancos(bancos_.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(vst_test::kRazaoRN), Qt::MatchEndsWith));
    w.ConfigurarNFe(*w.NfeConsulta);
    Configurar(*w.NfeConsulta, "SP");
  }

  // An invoice addressed to the issuer itself, authorised by the authority.
  std::string Recebida() {
    // The recipient is changed before AtualizarChave and the sending, so the key belongs to the
    // invoice as sent. The component's list is emptied before and after, because the dialogs under
    // test use the same component.
    nfe::TNFe n = nfe::testing::NFeDoCertificado();
    n.Dest.CNPJCPF = vst_test::kCNPJCertificado;
    nfe::testing::AtualizarChave(n);
    nfe::TVstNFe& c = *w.NfeConsulta;
    c.NotasFiscais().Clear();
    c.NotasFiscais().Add().NFe() = n;
    // A non-fatal check, since the fatal ASSERT macros work only in functions that return void.
    EXPECT_TRUE(c.Enviar(1, false));
    c.NotasFiscais().Clear();
    return rtl::KeepDigits(n.infNFe.ID);
  }

  plugin::TFormPrincipal w{nullptr};
};

TEST_F(ManifestacaoTest, TheFourEventsAreRegisteredAtTheNationalEnvironment) {
  const std::string chave = Recebida();
  // The position is the index in the type box: 0 gives 210200 and 3 gives 210240.
  const char* const codigos[] = {"210200", "210210", "210220", "210240"};
  for (int tipo = 0; tipo < 4; ++tipo) {
    vst_test::PrompterNoEscopo p;
    p->EsperaComeco(TTipoPrompt::Aviso, "Motivo: Evento registrado e vinculado a NF-e\nChave: " + chave +
                                            "\nTipo de Evento: " + codigos[tipo] + "\nData/Hora do Registro de Evento: ");
    // The handler must be in place before the menu function is called, since that call returns
    // only after the dialog has closed.
    vst_test::DialogosModais<TFormManifestacao> d([&](TFormManifestacao& f) {
      // Each pass opens a fresh dialog, so the type is back at the first entry and nothing of the
      // previous key or text remains.
      EXPECT_EQ(0, f.CTipo->currentIndex());
      EXPECT_FALSE(f.MJustificativa->isEnabled());
      EXPECT_TRUE(f.EChave->text().isEmpty());
      f.EChave->setText(QString::fromStdString(chave));
      f.CTipo->setCurrentIndex(3);
      EXPECT_TRUE(f.MJustificativa->isEnabled());
      f.MJustificativa->setPlainText(QStringLiteral("MERCADORIA DEVOLVIDA NA PORTARIA"));
      // The text has 32 characters, and 255 - 32 = 223 remain.
      EXPECT_EQ(QString::fromUtf8("Mínimo 15 - Restam: 223"), f.LCaracteres->text());
      f.CTipo->setCurrentIndex(tipo);  // another type: the text is not sent
      f.BtEnviar->click();
    });
    plugin::ManifestaodoDestinatrio1Click(w.Servicos);
    ASSERT_EQ(1, d.quantidade);
    // The event is still in the window's component after the dialog has gone, which lets the test
    // read what was sent.
    const nfe::TInfEvento& enviado = w.NfeConsulta->EventoNFe().Evento[0].InfEvento;
    EXPECT_EQ(tipo == 3 ? "MERCADORIA DEVOLVIDA NA PORTARIA" : "", enviado.detEvento.xJust);
    EXPECT_EQ(vst_test::kCNPJCertificado, enviado.CNPJ);
  }
  const auto pedidos = autoridade_.Pedidos("NFeRecepcaoEvento4");
  ASSERT_EQ(4u, pedidos.size());
  for (const auto& l : pedidos) {
    EXPECT_EQ("/AN/NFeRecepcaoEvento4", l.path);
    EXPECT_EQ((std::vector<int>{128, 135}), l.cstats);  // the lot, then the event
  }
}

TEST_F(ManifestacaoTest, ClosingTheDialogSendsNothing) {
  vst_test::PrompterNoEscopo p;
  vst_test::DialogosModais<TFormManifestacao> d([](TFormManifestacao& f) { f.BtFechar->click(); });
  plugin::ManifestaodoDestinatrio1Click(w.Servicos);
  EXPECT_EQ(1, d.quantidade);
  // The whole log can be checked because this test never calls Recebida, which would itself send
  // an invoice.
  EXPECT_TRUE(autoridade_.Processo().Log().empty());
}

TEST_F(ManifestacaoTest, TheWithdrawnQueriesAnswerTheirFixedTextsAndNeverReachTheAuthority) {
  struct Caso {
    const char *ultnsu, *mostrado;
  };
  // Text that is not a number, and an empty value, are shown as "0". A numeric value keeps its
  // leading zeros, so it must not pass through an integer on the way to the screen.
  for (const Caso& c : {Caso{"abc", "0"}, Caso{"", "0"}, Caso{"000000000000123", "000000000000123"}}) {
    Executar({std::string("UPDATE EMITENTE_NFE SET ULTNSU = '") + c.ultnsu + "' WHERE CD = 'CORVAN'"});
    vst_test::PrompterNoEscopo p;
    vst_test::DialogosModais<TFormDestinadas> d([&](TFormDestinadas& f) {
      EXPECT_EQ(QString::fromLatin1(c.mostrado), f.ENSU->text());
      f.BtFechar->click();
    });
    plugin::Destinadas1Click(w.Servicos);
    EXPECT_EQ(1, d.quantidade);
  }

  vst_test::PrompterNoEscopo p;
  p->EsperaComeco(TTipoPrompt::Erro,
                  "Após 02/05/2017 o Web Service ConsultaNFeDest foi desativado pela SEFAZ.\r"
                  "Favor utilizar o método DistribuicaoDFe.");
  int manifestacoes = 0;
  // Both handlers must exist before the menu function runs: the manifestation dialog opens from a
  // button of the received-invoice dialog, while that dialog's own handler is still running.
  vst_test::DialogosModais<TFormManifestacao> m([&](TFormManifestacao& f) {
    ++manifestacoes;
    EXPECT_TRUE(f.EChave->text().isEmpty());  // the grid is empty: the user types the key
    f.BtFechar->click();
  });
  vst_test::DialogosModais<TFormDestinadas> d([&](TFormDestinadas& f) {
    EXPECT_EQ(0, f.CNFe->currentIndex());
    EXPECT_EQ(0, f.CEmissor->currentIndex());
    // The columns are there before any query, and the refused query that follows adds no rows.
    EXPECT_EQ(7, f.GradeNFE->model()->columnCount());
    f.BtEnviar->click();
    EXPECT_EQ(0, f.GradeNFE->model()->rowCount());
    f.BtDownload->click();  // an empty grid: nothing happens
    f.BtManifestacao->click();
    f.BtFechar->click();
  });
  plugin::Destinadas1Click(w.Servicos);
  EXPECT_EQ(1, manifestacoes);

  // The scripted answer is an accepted input box with this key typed in; the refusal is expected
  // only after it.
  p->Espera(TTipoPrompt::Entrada, "Chave da NF-e:", {true, "35240511222333000181550010000000441000000011"});
  p->EsperaComeco(TTipoPrompt::Erro,
                  "Após 02/05/2017 o Web Service DownloadNFe foi desativado pela SEFAZ.\r"
                  "Favor utilizar o método DistribuicaoDFe.");
  // The command runs inside Proteger, so the refusal has to arrive as the scripted error prompt
  // instead of leaving the test as an exception.
  plugin::Proteger([&] { plugin::Download2Click(w.Servicos); });
  // The typed key reached the component before the service was refused.
  EXPECT_EQ("35240511222333000181550010000000441000000011", w.NfeConsulta->Download().Chaves[0].chNFe);
  EXPECT_TRUE(autoridade_.Processo().Log().empty());
}

}  // namespace
#endif
