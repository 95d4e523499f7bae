// The issuers' passwords under the company's key, named by the host's
// settings: two users (two key settings) on one database both issue with the
// company's key; a user whose setting names another key still gets the window
// and the issuer, the issuer's sends refuse with the text that says what to
// do, and the password typed again in "Configurações" lets the send through.
// Afterwards the database file's raw pages hold no clear password.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <openssl/rand.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "dfe/dfe_ssl.h"
#include "dfe/secret_store.h"
#include "dialogo_modal.h"
#include "envio_nfe_test_util.h"
#include "mdfe/vst_mdfe.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "plugin/configuration/emitente.h"
#include "plugin/configuration/form_config_nfe.h"
#include "plugin/configuration/protecao_senhas.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/inicio.h"
#include "prompter_roteirizado.h"
#include "rtl/files.h"
#include "rtl/ini.h"

namespace {

using plugin::TTipoPrompt;
using vst_test::kRazaoPB;
using vst_test::kRazaoRN;

void CriarChave(const std::string& arquivo, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(arquivo).parent_path());
  rtl::WriteFileBytes(arquivo, bytes);
  ASSERT_EQ(::chmod(arquivo.c_str(), 0640), 0);
}

std::string BytesAleatorios() {
  std::string b(32, '\0');
  EXPECT_EQ(RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), 32), 1);
  return b;
}

class SenhasEmpresaTest : public vst_test::EnvioNFeTeste {
protected:
  SenhasEmpresaTest() {
    std::filesystem::create_directory_symlink(VST_SCHEMAS_DIR, host_ / "Schemas");
    std::filesystem::create_directory_symlink(VST_SOURCE_DIR "/share/Report", host_ / "Report");
    plugin::ConfigurarImpressoraDANFE(danfe);
    danfe.dmDanfe().frxReport().OnPreview = [](QDialog& d) { QTimer::singleShot(0, &d, &QDialog::reject); };
    // The company's key, its copy on a second workstation, and a key of nobody's company.
    const std::string chave = BytesAleatorios();
    CriarChave(empresa, chave);
    CriarChave(segundaEstacao, chave);
    CriarChave(outra, BytesAleatorios());

    UsarChave(empresa);
    plugin::DefinirChaveDaEmpresa();
    const std::string protegida = plugin::ProtegerSenha(vst_test::kSenhaCertificados, plugin::kColunaSenhaCertificado);
    const auto& c = vst_test::TestCerts::Get();
    Executar({"UPDATE EMITENTE_NFE SET CERTIFICADO_CAMINHO = '" + c.Pfx("ecnpj") + "', CERTIFICADO_SENHA = '" +
              protegida + "', CAMINHO_RESPOSTA = '" + host_.Path() + "docs' WHERE CD = 'CORVAN'"});
  }
  ~SenhasEmpresaTest() override {
    danfe.dmDanfe().frxReport().OnPreview = nullptr;
    dfe::SetArquivoChaveSegredos("");
  }

  // The key file this user's settings name (Zendro.ini of the host folder).
  void UsarChave(const std::string& arquivo) {
    rtl::TMemIniFile ini(host_ / "Zendro.ini", rtl::TextEncoding::Win1252);
    ini.WriteString("DFe", plugin::kChaveArquivoChaveSegredos, arquivo);
    ini.UpdateFile();
  }

  // The plug-in opened as the host opens it, on the RN issuer; no message may appear.
  plugin::TFormPrincipal* Abrir() {
    vst_test::PrompterNoEscopo p;
    QPointer<plugin::TFormPrincipal> w =
        plugin::IniciarPlugin({"Emissão NF-e", nullptr, 7, bancos_.Host(), "SYSDBA", "masterkey"});
    if (!w) return nullptr;
    janelas.push_back(w);
    std::vector<std::string> emitentes;
    for (int i = 0; i < w->CRazao->count(); ++i) emitentes.push_back(w->CRazao->itemText(i).toStdString());
    EXPECT_EQ(emitentes.size(), 2u);
    w->CRazao->setCurrentIndex(w->CRazao->findText(QString::fromUtf8(kRazaoRN), Qt::MatchEndsWith));
    w->CRazaoChange();
    return w;
  }

  void Fechar(plugin::TFormPrincipal* w) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Order 5001 sent through its invoice dialog: true when authorised; `erro` is the error box expected instead.
  bool Enviar(plugin::TFormPrincipal& w, const std::string& erro = {}) {
    vst_test::PrompterNoEscopo p;
    if (enviadas > 0)
      p->Espera(TTipoPrompt::Confirmacao, "Já existe uma nota associada a esse pedido. Deseja continuar?", {true, {}});
    if (!erro.empty()) p->Espera(TTipoPrompt::Erro, "Erro no envio da NF-e: " + erro);
    std::unique_ptr<plugin::TFormNFe> f = DialogoPedido(w, 5001);
    if (!f) return false;
    f->BtCriarClick();
    const bool ok = f->result() == QDialog::Accepted;
    enviadas += ok;
    return ok;
  }

  std::string empresa = host_ / "empresa/segredos.chave";
  std::string segundaEstacao = host_ / "estacao2/segredos.chave";
  std::string outra = host_ / "outra/segredos.chave";
  nfe::TVstNFeDANFEFR& danfe = plugin::ImpressoraDANFE();
  std::vector<QPointer<plugin::TFormPrincipal>> janelas;
  int enviadas = 0;
};

TEST_F(SenhasEmpresaTest, TheCompanysKeyServesEveryUserAndAPasswordUnderAnotherKeyIsTypedAgain) {
  // The first user, with the company's key.
  plugin::TFormPrincipal* w = Abrir();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->NfeConsulta->SSL().SegredoIlegivel(), "");
  EXPECT_TRUE(Enviar(*w));
  Fechar(w);

  // The second user, on another workstation with its copy of the company's key.
  UsarChave(segundaEstacao);
  w = Abrir();
  ASSERT_TRUE(w);
  EXPECT_TRUE(Enviar(*w));
  Fechar(w);

  // A user whose settings name another key: the window opens with the issuer, whose sends refuse.
  UsarChave(outra);
  w = Abrir();
  ASSERT_TRUE(w);
  const std::string texto =
      "A senha do certificado do emitente \"" + std::string(kRazaoRN) +
      "\" não pode ser lida com a chave dos segredos desta estação (chave diferente ou dado alterado: " + outra +
      "). Use o arquivo de chave da empresa, que o Zendro.ini indica em [DFe] ArquivoChaveSegredos, ou digite a "
      "senha novamente em Configurações.";
  EXPECT_EQ(w->NfeConsulta->SSL().SegredoIlegivel(), texto);
  EXPECT_EQ(w->MDFeConsulta->SSL().SegredoIlegivel(), texto);
  const size_t pedidos = autoridade_.Pedidos("NFeAutorizacao4").size();
  EXPECT_FALSE(Enviar(*w, texto));
  EXPECT_EQ(autoridade_.Pedidos("NFeAutorizacao4").size(), pedidos);

  // Typed again in "Configurações", the password is stored protected with this installation's key.
  {
    vst_test::PrompterNoEscopo p;
    vst_test::DialogosModais<plugin::TFormConfigNFe> d([](plugin::TFormConfigNFe& f) {
      EXPECT_EQ(f.edtSenha->placeholderText().toStdString(),
                "senha gravada ilegível nesta estação: digite-a novamente");
      EXPECT_EQ(f.edtProxySenha->placeholderText().toStdString(), "em branco: mantém a senha gravada");
      f.edtSenha->setText(QString::fromStdString(vst_test::kSenhaCertificados));
      f.BtSalvar->click();
    });
    plugin::BtNotaClick(w->Servicos);
    EXPECT_EQ(d.quantidade, 1);
  }
  const std::string guardada = Valor("select certificado_senha from emitente_nfe where cd = 'CORVAN'");
  EXPECT_TRUE(dfe::EhSegredoCifrado(guardada)) << guardada;
  EXPECT_TRUE(Enviar(*w));
  EXPECT_EQ(Valor("select count(*) from nfe where status = 'AUTORIZADA'"), "3");
  Fechar(w);

  // The database file's pages, read as bytes once every connection is closed: no clear password,
  // where the stored texts are seen as they are.
  db_.Close();
  const std::string paginas = rtl::ReadFileBytes(bancos_.Host());
  EXPECT_EQ(paginas.find(vst_test::kSenhaCertificados), std::string::npos);
  EXPECT_NE(paginas.find(host_.Path() + "docs"), std::string::npos);
}

}  // namespace
#endif
