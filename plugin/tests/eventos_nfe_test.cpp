// The event commands and the number voiding of the issued-invoice page,
// run on the main window against the demo database and the local
// authority: an invoice is sent through the invoice dialog first, so its
// row, its file and its protocol are the real ones.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "envio_nfe_test_util.h"
#include "hostdb/controles_xp.h"
#include "hostdb/utils.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/inut_nfe.h"
#include "plugin/estado.h"
#include "plugin/guarda.h"
#include "plugin/impressoras.h"
#include "plugin/main/emitir_nfe.h"
#include "plugin/main/eventos_nfe.h"
#include "plugin/main/form_carta_correcao.h"
#include "plugin/main/form_eventos.h"
#include "plugin/main/form_nfe.h"
#include "plugin/main/form_principal.h"
#include "plugin/main/inutilizar_faixa.h"
#include "plugin/main/pagina_nfe_emitidas.h"
#include "prompter_roteirizado.h"
#include "report/pdf_export.h"
#include "report/tests/pdf_tools.h"
#include "rtl/data_set.h"

namespace {

using plugin::TResposta;
using plugin::TTipoPrompt;

class EventosNFeTest : public vst_test::EnvioNFeTeste {
protected:
  EventosNFeTest() {
    std::filesystem::create_directory_symlink(VST_SCHEMAS_DIR, host_ / "Schemas");
    std::filesystem::create_directory_symlink(VST_SOURCE_DIR "/share/Report", host_ / "Report");
    const auto& c = vst_test::TestCerts::Get();
    Executar({"UPDATE EMITENTE_NFE SET CERTIFICADO_CAMINHO = '" + c.Pfx("ecnpj") + "', CERTIFICADO_SENHA = '" +
              vst_test::kSenhaCertificados + "', CAMINHO_RESPOSTA = '" + host_.Path() + "docs' WHERE CD = 'CORVAN'"});
    plugin::Estado().motoristaPadrao.clear();
    plugin::Estado().veiculoPadrao.clear();
    plugin::Estado().danfeDireto = false;
    w.ConectarBancos(bancos_.Host(), "SYSDBA", "");
    w.AtualizarCaches();
    w.CarregarEmitentes();
    w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(vst_test::kRazaoRN), Qt::MatchEndsWith));
    w.ConfigurarNFe(*w.NfeConsulta);
    Configurar(*w.NfeConsulta);
    w.NfeConsulta->Configuracoes().Arquivos().SetPathSalvar(host_.Path() + "docs");
    w.DConsultaNFe1->setDate(QDate(2024, 5, 1));
    w.DConsultaNFe2->setDate(QDate(2024, 5, 31));
    // A preview shows what would be printed: the test keeps it as a PDF file.
    plugin::ImpressoraDANFE().dmDanfe().frxReport().OnPreview = [this](QDialog& d) {
      report::TPdfExport pdf;
      pdf.FileName = host_.Path() + "previa" + std::to_string(++previas_) + ".pdf";
      plugin::ImpressoraDANFE().dmDanfe().frxReport().Export(pdf);
      previa_ = pdf.FileName;
      QTimer::singleShot(0, &d, &QDialog::reject);
    };
  }
  ~EventosNFeTest() override {
    plugin::ImpressoraDANFE().dmDanfe().frxReport().OnPreview = nullptr;
    plugin::ImpressoraDANFE().SetVstNFe(nullptr);
  }

  void Configurar(nfe::TVstNFe& n) {
    autoridade_.Apontar(n);
    n.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
    n.WebServices().RetRecepcao.Dormir = [](uint32_t) {};
  }

  // Order 5001 sent through the invoice dialog; the list opened on its row. Its key.
  std::string Emitir() {
    w.ConsultarPedidos(5001, w.ChaveEmitente());
    w.ConsultarProdutosPedido();
    std::unique_ptr<plugin::TFormNFe> f = plugin::PrepararNFePedido(w);
    EXPECT_TRUE(f);
    if (!f) return {};
    Configurar(*f->NfeEmissao);
    f->BtCriarClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    Listar();
    return w.PaginaNFe->Qry_NFe->FieldByName("CHAVE").AsString();
  }
  void Listar() {
    w.PaginaNFe->Consultar1Click();
    EXPECT_FALSE(w.PaginaNFe->Qry_NFe->IsEmpty());
  }

  // Runs `acao` on the dialog of type D once the command shows it modally.
  template <class D>
  void NoDialogo(std::function<void(D&)> acao) {
    espera_.setInterval(5);
    espera_.disconnect();
    QObject::connect(&espera_, &QTimer::timeout, [this, acao] {
      if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
        espera_.stop();
        acao(*d);
      }
    });
    espera_.start();
  }

  // A correction letter typed into the dialog and sent; the dialog's proposed sequence.
  std::string Carta(const QString& texto) {
    std::string proposta;
    NoDialogo<plugin::TFormCartaCorrecao>([&](plugin::TFormCartaCorrecao& f) {
      proposta = f.ENumeroOcorrencia->text().toStdString();
      QTest::keyClicks(f.MCorrecao, texto);
      f.BtEnviar->click();
    });
    plugin::Proteger([&] { plugin::CartaCorrecaoNFe(w); });
    return proposta;
  }

  std::vector<int> Cstats(const std::string& servico) {
    std::vector<int> r;
    for (auto& l : autoridade_.Pedidos(servico)) r.insert(r.end(), l.cstats.begin(), l.cstats.end());
    return r;
  }

  plugin::TFormPrincipal w{nullptr};
  QTimer espera_;
  std::string previa_;
  int previas_ = 0;
};

TEST_F(EventosNFeTest, CorrectionLettersAreNumberedByTheAuthoritysCountAndOneOutsideTheLimitsIsRefused) {
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  vst_test::PrompterNoEscopo p;
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
  p->EsperaComeco(TTipoPrompt::Aviso, "Data/Hora: 10/05/2024 ");
  EXPECT_EQ(Carta("onde se le rua das flores, leia-se rua das palmeiras"), "1");
  const std::string aviso = p->vistos.back().texto;
  EXPECT_NE(aviso.find("\r\nStatus: 135\r\nMotivo: "), std::string::npos) << aviso;
  EXPECT_NE(aviso.find("\r\nProtocolo: 1"), std::string::npos) << aviso;
  // The memo writes capitals; the letter goes as typed there.
  EXPECT_EQ(w.NfeConsulta->EventoNFe().Evento[0].InfEvento.detEvento.xCorrecao,
            "ONDE SE LE RUA DAS FLORES, LEIA-SE RUA DAS PALMEIRAS");
  EXPECT_EQ(w.NfeConsulta->EventoNFe().idLote, 2405100900);

  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
  p->EsperaComeco(TTipoPrompt::Aviso, "Data/Hora: ");
  EXPECT_EQ(Carta("quantidade de volumes: onde se le 3, leia-se 4"), "2");
  EXPECT_EQ(Cstats("NFeRecepcaoEvento4"), (std::vector<int>{128, 135, 128, 135}));
  const std::string pasta = host_.Path() + "docs/Evento/CCe/";
  for (const char* seq : {"01", "02"})
    EXPECT_TRUE(rtl::FileExists(pasta + "110110" + chave + seq + "-procEventoNFe.xml")) << seq;

  // Below the 15 characters the letter must have: the authority refuses it and the command says why.
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
  p->EsperaComeco(TTipoPrompt::Informacao, "Ocorreu o seguinte erro ao enviar a carta de correção:\r\nCódigo:");
  EXPECT_EQ(Carta("curta"), "3");
  const std::string erro = p->vistos.back().texto;
  EXPECT_NE(erro.find("Código:493\r\nMotivo: "), std::string::npos) << erro;
  EXPECT_FALSE(rtl::FileExists(pasta + "110110" + chave + "03-procEventoNFe.xml"));

  // Closing the dialog sends nothing.
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
  NoDialogo<plugin::TFormCartaCorrecao>([](plugin::TFormCartaCorrecao& f) { f.BtFechar->click(); });
  plugin::Proteger([&] { plugin::CartaCorrecaoNFe(w); });
  EXPECT_EQ(Cstats("NFeRecepcaoEvento4").size(), 6u);
}

}  // namespace
#endif
