// The NF-e command on the orders page of the demo database: the order's
// checks with their messages, the dialog's proposals, and an order typed on
// the page sent through the dialog to the local authority.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <filesystem>

#include "envio_nfe_test_util.h"
#include "plugin/estado.h"
#include "plugin/main/emitir_nfe.h"
#include "plugin/main/form_nfe.h"
#include "plugin/main/form_principal.h"
#include "prompter_roteirizado.h"

namespace {

using plugin::TTipoPrompt;

class EmitirNFeTest : public vst_test::EnvioNFeTeste {
protected:
  EmitirNFeTest() {
    std::filesystem::create_directory_symlink(VST_SCHEMAS_DIR, host_ / "Schemas");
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
  }

  void Pedido(int numero) {
    w.ConsultarPedidos(numero, w.ChaveEmitente());
    w.ConsultarProdutosPedido();
  }

  plugin::TFormPrincipal w{nullptr};
};

TEST_F(EmitirNFeTest, AnOrderTypedOnThePageIsSentThroughTheDialog) {
  vst_test::PrompterNoEscopo p;
  Pedido(5001);
  std::unique_ptr<plugin::TFormNFe> f = plugin::PrepararNFePedido(w);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->ENumero->text(), "1001");
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("AUTO PEÇAS POTIGUAR LTDA"));
  EXPECT_EQ(f->ENumeracao->text(), "1");
  EXPECT_EQ(f->EQuantidade->text(), "3");
  EXPECT_EQ(f->COperacao->currentText(), "VENDA MERC. ADQ. TERC.");
  EXPECT_EQ(f->CVeiculo->count(), 2);
  EXPECT_FALSE(f->CRepetirVeiculo->isChecked());
  EXPECT_EQ(f->MInfo->toPlainText().toStdString(),
            "Srs.Clientes: Solicitem os .XML das suas NF-e, através do e-mail ");
  autoridade_.Apontar(*f->NfeEmissao);
  f->NfeEmissao->Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
  f->NfeEmissao->WebServices().RetRecepcao.Dormir = [](uint32_t) {};
  f->BtCriarClick();
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), 1u);
  Pedido(5001);
  EXPECT_EQ(w.Qry_Pedidos->FieldByName("NUMERO_NFE").AsInteger(), 1001);
}

TEST_F(EmitirNFeTest, TheChecksOfTheOrderStopTheCommand) {
  // The warehouse has not checked order 5002.
  Executar({"UPDATE CONFIGURACOES SET USA_WMS = 'SIM'", "UPDATE PEDIDOS_MESTRE SET NUMERO_NFE = 77 WHERE PEDIDO = 5001"});
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Informacao,
              "Esse pedido ainda não foi conferido no sistema WMS. A nota não poderá ser gerada.");
    Pedido(5002);
    EXPECT_FALSE(plugin::PrepararNFePedido(w));
  }
  // Order 5001 is checked but already has an invoice.
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, "Já existe uma nota associada a esse pedido. Deseja continuar?",
              plugin::TResposta{false, {}});
    Pedido(5001);
    EXPECT_FALSE(plugin::PrepararNFePedido(w));
  }
  EXPECT_TRUE(autoridade_.Pedidos("NFeAutorizacao4").empty());
}

}  // namespace
#endif
