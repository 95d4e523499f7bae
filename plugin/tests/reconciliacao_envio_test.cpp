// A send whose answer is lost after the authority applied it: the invoice
// dialog, pressed again or opened anew (as after a restart), asks the
// authority about the key it may have and adopts the authorised invoice
// instead of issuing a second one; what the authority authorised and what the
// system holds (rows, processed files, numbers) then agree, each once.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>
#include <string>

#include "envio_nfe_test_util.h"
#include "nfe/services/configuracoes_nfe.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/shell/estado.h"
#include "prompter_roteirizado.h"
#include "rtl/files.h"

namespace {

using plugin::TTipoPrompt;
using vst_test::kRazaoRN;

class ReconciliacaoEnvioTest : public vst_test::EnvioNFeTeste {
protected:
  ReconciliacaoEnvioTest() {
    plugin::Estado().motoristaPadrao.clear();
    plugin::Estado().veiculoPadrao.clear();
  }

  // The dialog for the order, saving as the application does, with a short time-out.
  std::unique_ptr<plugin::TFormNFe> Dialogo(int pedido, int numero) {
    auto f = DialogoNFe(pedido, numero);
    nfe::TArquivosConfNFe& a = f->NfeEmissao->Configuracoes().Arquivos();
    a.Salvar = true;
    a.PathNFe = Docs();
    f->NfeEmissao->Configuracoes().Geral().Salvar = true;
    f->NfeEmissao->Configuracoes().WebServices().SetTimeOut(2000);
    f->NfeEmissao->Configuracoes().WebServices().SetTentativas(2);
    return f;
  }
  std::string Docs() const { return host_.Path() + "docs"; }

  // The processed files under the output folder: key → whether it holds the protocol.
  std::map<std::string, bool> Arquivos() {
    std::map<std::string, bool> r;
    for (auto& e : std::filesystem::recursive_directory_iterator(Docs())) {
      const std::string nome = e.path().filename().string();
      if (!nome.ends_with("-nfe.xml") || nome.size() != 52) continue;
      if (e.path().parent_path().filename() == "NFe" && e.path().parent_path().parent_path().filename() == "Pendentes")
        continue;
      const std::string t = rtl::ReadFileBytes(e.path().string());
      r[nome.substr(0, 44)] = t.find("<protNFe") != std::string::npos && t.find("<nProt>") != std::string::npos;
    }
    return r;
  }
};

TEST_F(ReconciliacaoEnvioTest, ALostAnswerIsAdoptedAtTheNextPressNeverIssuedTwice) {
  struct Caso {
    const char* cenario;
    bool aplicado;  // the authority applied the lot before the answer was lost
  };
  const Caso casos[] = {
      {"after close path=/SVRS/NFeAutorizacao4", true},
      {"after cut path=/SVRS/NFeAutorizacao4", true},
      {"after truncated path=/SVRS/NFeAutorizacao4", true},
      {"after 5xx 503 path=/SVRS/NFeAutorizacao4", true},
      {"after garbage path=/SVRS/NFeAutorizacao4", true},
      {"after gzip path=/SVRS/NFeAutorizacao4", true},
      {"after empty path=/SVRS/NFeAutorizacao4", true},
      {"after hang 5000 path=/SVRS/NFeAutorizacao4", true},
      {"after close path=/SVRS/NFeRetAutorizacao4", true},
      {"after truncated path=/SVRS/NFeRetAutorizacao4", true},
      {"pending forever path=/SVRS/NFeAutorizacao4", true},
      {"reset path=/SVRS/NFeAutorizacao4", false},
  };
  int numero = 1000;
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso& c = casos[i];
    SCOPED_TRACE(c.cenario);
    ++numero;
    const bool reabrir = i % 2 == 1;  // every other case: the next press comes from a new dialog
    ASSERT_TRUE(autoridade_.Processo().ScenarioOnce(c.cenario));
    auto f = Dialogo(5001, numero);
    {
      vst_test::PrompterNoEscopo p;
      p->EsperaComeco(TTipoPrompt::Erro, "Erro no envio da NF-e: ");
      f->BtCriarClick();
    }
    EXPECT_NE(f->result(), QDialog::Accepted);
    autoridade_.Processo().ClearScenarios();
    if (reabrir) f = Dialogo(5001, numero);
    {
      vst_test::PrompterNoEscopo p;
      if (c.aplicado) p->EsperaComeco(TTipoPrompt::Informacao, "A NF-e nº " + std::to_string(numero) + " (chave ");
      f->BtCriarClick();
    }
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(Valor("select count(*) from nfe where numero = " + std::to_string(numero)), "1");
    EXPECT_EQ(Valor("select status from nfe where numero = " + std::to_string(numero)), "AUTORIZADA");
    EXPECT_EQ(Valor("select numero_nfe from pedidos_mestre where pedido = 5001"), std::to_string(numero));
    EXPECT_EQ(Valor("select numero_nfe from emitente_nfe where cd = 'CORVAN'"), std::to_string(numero));
    // Nothing is left pending.
    EXPECT_TRUE(rtl::ListFiles(Docs() + "/Pendentes/NFe", "*.pendente").empty());
  }
  // One authorised invoice per case, each with its row and its processed file, none without protocol.
  const std::map<std::string, bool> arquivos = Arquivos();
  EXPECT_EQ(arquivos.size(), std::size(casos));
  for (const auto& [chave, processado] : arquivos) {
    EXPECT_TRUE(processado) << chave;
    EXPECT_EQ(Valor("select count(*) from nfe where chave = '" + chave + "'"), "1") << chave;
  }
  EXPECT_EQ(Valor("select count(*) from nfe"), std::to_string(std::size(casos)));
  // A lot that the authority applied was never posted again; one it never applied was posted once more.
  size_t lotes = 0;
  for (const Caso& c : casos) lotes += c.aplicado ? 1 : 2;
  EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), lotes);
}

TEST_F(ReconciliacaoEnvioTest, AnUndefinedAnswerStopsEverySendUntilTheKeyIsKnown) {
  ASSERT_TRUE(autoridade_.Processo().ScenarioOnce("after close path=/SVRS/NFeAutorizacao4"));
  auto f = Dialogo(5001, 1001);
  {
    vst_test::PrompterNoEscopo p;
    p->EsperaComeco(TTipoPrompt::Erro, "Erro no envio da NF-e: ");
    f->BtCriarClick();
  }
  // The situation query fails too: nothing is sent, not even for another order.
  ASSERT_TRUE(autoridade_.Processo().ScenarioOnce("reset path=/SVRS/NFeConsultaProtocolo4"));
  auto g = Dialogo(5002, 1002);
  g->ECPFTransportador->setText("52998224725");
  {
    vst_test::PrompterNoEscopo p;
    p->EsperaComeco(TTipoPrompt::Erro, "A NF-e nº 1001 (chave ");
    g->BtCriarClick();
  }
  EXPECT_NE(g->result(), QDialog::Accepted);
  EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), 1u);
  // Once the authority answers, the other order's invoice is adopted and this one is sent.
  {
    vst_test::PrompterNoEscopo p;
    p->EsperaComeco(TTipoPrompt::Informacao, "A NF-e nº 1001 (chave ");
    g->BtCriarClick();
  }
  EXPECT_EQ(g->result(), QDialog::Accepted);
  EXPECT_EQ(Valor("select numero_nfe from pedidos_mestre where pedido = 5001"), "1001");
  EXPECT_EQ(Valor("select numero_nfe from pedidos_mestre where pedido = 5002"), "1002");
  EXPECT_EQ(Valor("select count(*) from nfe"), "2");
}

TEST_F(ReconciliacaoEnvioTest, ANumberSetBackNeverRewritesTheAuthorisedFileOfItsKey) {
  auto f = Dialogo(5001, 1001);
  {
    vst_test::PrompterNoEscopo p;
    f->BtCriarClick();
  }
  ASSERT_EQ(f->result(), QDialog::Accepted);
  const std::map<std::string, bool> antes = Arquivos();
  ASSERT_EQ(antes.size(), 1u);
  const std::string chave = antes.begin()->first;
  std::string arquivo;
  for (auto& e : std::filesystem::recursive_directory_iterator(Docs()))
    if (e.path().filename() == chave + "-nfe.xml") arquivo = e.path().string();
  const std::string conteudo = rtl::ReadFileBytes(arquivo);
  const std::string linha = "select total_nfe || '|' || cnpj || cpf || '|' || protocolo from nfe where chave = '" + chave + "'";
  const std::string registro = Valor(linha);

  // Another order under the same number, hence the same key: refused as a duplicate, it takes the next number.
  Executar({"UPDATE EMITENTE_NFE SET NUMERO_NFE = 1000 WHERE CD = 'CORVAN'"});
  auto g = Dialogo(5002, 1001);
  g->ECPFTransportador->setText("52998224725");
  {
    vst_test::PrompterNoEscopo p;
    g->BtCriarClick();
  }
  EXPECT_EQ(g->ENumero->text(), "1002");
  EXPECT_EQ(rtl::ReadFileBytes(arquivo), conteudo);
  EXPECT_EQ(Valor(linha), registro);
  EXPECT_EQ(Valor("select numero_nfe from pedidos_mestre where pedido = 5002"), "1002");
}

}  // namespace
#endif
