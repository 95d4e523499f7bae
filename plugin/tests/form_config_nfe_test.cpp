/*
 * Opens the issuer's settings dialog on a demo database, works its controls and compares the
 * stored row before and after. The dialog is modal, so its script is registered first and runs
 * while BtNotaClick waits. The row is read by isql-fb, a separate program, which means that
 * changes have to be committed and the test's own connection closed for the reading. Passwords are
 * encrypted with a key file that the fixture sets at the start and clears at the end.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <map>
#include <string>

#include "dfe/secret_store.h"
#include "dialogo_modal.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "plugin/configuration/emitente.h"
#include "plugin/configuration/form_config_nfe.h"
#include "plugin/shell/form_principal.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace {

using plugin::TFormConfigNFe;
using plugin::TTipoPrompt;

// Linha builds its SELECT from this table, taking index 15 as the last column and expecting 16
// values back. A column added here changes both numbers.
const char* const kColunas[] = {"CERTIFICADO_CAMINHO", "CERTIFICADO_SENHA", "DANFE_PAGINA",   "FORMA_EMISSAO",
                                "LOGOMARCA",           "SALVAR_RESPOSTA",   "CAMINHO_RESPOSTA", "WEBSERVICE_UF",
                                "WEBSERVICE_AMBIENTE", "VISUALIZAR_MSG",    "PROXY_HOST",     "PROXY_PORTA",
                                "PROXY_USUARIO",       "PROXY_SENHA",       "CAT",            "NUMERO_NFE"};

class ConfigNFeTest : public ::testing::Test {
protected:
  ConfigNFeTest() {
    // Set before the window connects, so no password is read or saved without it. The destructor
    // clears it while the temporary folder still exists, as members are destroyed after its body.
    dfe::SetArquivoChaveSegredos(host / "segredos.chave");
    w.ConectarBancos(bancos.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    razao = w.ChaveEmitente();
  }
  ~ConfigNFeTest() override { dfe::SetArquivoChaveSegredos(""); }

  // The issuer's row read by isql-fb: the stored texts, as another program sees them.
  std::map<std::string, std::string> Linha() {
    w.AIBZendro->SetConnected(false);  // the embedded engine holds the file while connected
    QProcess p;
    // -ch UTF8 keeps accented values such as NÃO readable, and SET LIST prints one column a line,
    // as name and value.
    p.start(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-user", "SYSDBA", QString::fromStdString(bancos.Host())});
    std::string sql = "SET LIST ON;\nSELECT ";
    // This compares pointers, not texts. It works because c is a copy of the very pointer held in
    // the table, and it leaves the last column without a comma.
    for (const char* c : kColunas) sql += std::string(c) + (c == kColunas[15] ? " " : ", ");
    sql += "FROM EMITENTE_NFE WHERE CD = 'FILIAL PB';\n";
    p.write(QByteArray::fromStdString(sql));
    // The end of its input makes isql-fb quit; otherwise it would wait for more statements until
    // the time runs out.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    std::map<std::string, std::string> r;
    for (const std::string& l : rtl::Split(p.readAllStandardOutput().toStdString(), '\n')) {
      // The first blank ends the name and the trimmed rest is the value: "NUMERO_NFE      251"
      // gives 251, and a column of blanks gives an empty text. Blanks inside a value survive.
      const size_t esp = l.find(' ');
      if (esp != std::string::npos) r[l.substr(0, esp)] = rtl::Trim(l.substr(esp));
    }
    // Connected again before returning, since Executar and the dialog use this same connection.
    w.AIBZendro->SetConnected(true);
    EXPECT_EQ(16u, r.size());
    return r;
  }

  // Runs one statement in its own transaction and commits it, so isql-fb can see the result. An
  // empty password is not bound: a statement that names :xSC or :xSP must be given a text for it.
  void Executar(const std::string& sql, const std::string& senhaCert = {}, const std::string& senhaProxy = {}) {
    hostdb::TQuorIBTransaction tr;
    tr.SetDefaultDatabase(w.AIBZendro.get());
    hostdb::TQuorIBQuery q;
    q.Database = w.AIBZendro.get();
    q.Transaction = &tr;
    q.SetSQL({sql});
    if (!senhaCert.empty()) q.ParamByName("xSC").SetAsString(senhaCert);
    if (!senhaProxy.empty()) q.ParamByName("xSP").SetAsString(senhaProxy);
    q.ExecSQL();
    tr.Commit();
  }

  // The order matters: the databases are made in the host folder, and w is destroyed before either
  // of them.
  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  vst_test::PrompterNoEscopo prompter;
  plugin::TFormPrincipal w{nullptr};
  std::string razao;
};

TEST_F(ConfigNFeTest, OpeningAndSavingKeepsEveryColumnAndProtectsPlainPasswords) {
  Executar("UPDATE EMITENTE_NFE SET CERTIFICADO_CAMINHO = '/certs/pb.pfx', CERTIFICADO_SENHA = :xSC, "
           "LOGOMARCA = '/img/logo.jpg', CAMINHO_RESPOSTA = '/dados/nfe/', FORMA_EMISSAO = '6', "
           "WEBSERVICE_AMBIENTE = 'Producao', VISUALIZAR_MSG = 'SIM', PROXY_HOST = 'proxy.lan', PROXY_PORTA = 3128, "
           "PROXY_USUARIO = 'joao', PROXY_SENHA = :xSP WHERE CD = 'FILIAL PB'",
           "SenhaDoPfx1", "SenhaProxy2");
  const auto antes = Linha();
  // Shows that the row starts with a plain password, without which the later check for encryption
  // would prove nothing.
  ASSERT_EQ("SenhaDoPfx1", antes.at("CERTIFICADO_SENHA"));

  vst_test::DialogosModais<TFormConfigNFe> d([](TFormConfigNFe& f) {
    EXPECT_EQ(QStringLiteral("/certs/pb.pfx"), f.edtCaminho->text());
    EXPECT_TRUE(f.edtSenha->text().isEmpty() && f.edtProxySenha->text().isEmpty());  // never shown
    EXPECT_EQ(QLineEdit::Password, f.edtSenha->echoMode());
    // The page layout, the state, the saved answers and CAT are not in the UPDATE above; their
    // values come from the demo row.
    EXPECT_EQ(QStringLiteral("Paisagem"), f.cbDanfe->currentText());
    // The column holds a number, and 6 selects teSVCRS.
    EXPECT_EQ(QStringLiteral("teSVCRS"), f.cbFormaEmissao->currentText());
    EXPECT_EQ(QStringLiteral("/img/logo.jpg"), f.edtLogoMarca->text());
    EXPECT_TRUE(f.ckSalvar->isChecked());
    EXPECT_EQ(QStringLiteral("/dados/nfe/"), f.edtPathLogs->text());
    EXPECT_EQ(QStringLiteral("PB"), f.cbUF->currentText());
    EXPECT_EQ(QStringLiteral("Producao"), f.cbAmbiente->currentText());
    EXPECT_TRUE(f.ckVisualizar->isChecked());
    EXPECT_EQ(QStringLiteral("proxy.lan"), f.edtProxyHost->text());
    EXPECT_EQ(QStringLiteral("3128"), f.edtProxyPorta->text());
    EXPECT_EQ(QStringLiteral("joao"), f.edtProxyUser->text());
    EXPECT_EQ(QStringLiteral("SIM"), f.CCat->currentText());
    // Both password boxes are still empty at this point. Saving then keeps the stored passwords
    // and only changes them from plain to encrypted.
    f.BtSalvar->click();
  });
  plugin::BtNotaClick(w.Servicos);
  ASSERT_EQ(1, d.quantidade);

  const auto depois = Linha();
  for (const char* c : kColunas) {
    if (std::string(c) != "CERTIFICADO_SENHA" && std::string(c) != "PROXY_SENHA") {
      EXPECT_EQ(antes.at(c), depois.at(c)) << c;
    }
  }
  for (const char* c : {"CERTIFICADO_SENHA", "PROXY_SENHA"}) {
    EXPECT_TRUE(dfe::EhSegredoCifrado(depois.at(c))) << depois.at(c);
    // Both plain passwords contain "Senha", so one search covers the two columns.
    EXPECT_EQ(std::string::npos, depois.at(c).find("Senha")) << c;
  }
  // The column's name is passed along with the stored text, and the passwords come back as they
  // were before the save.
  EXPECT_EQ("SenhaDoPfx1", plugin::SenhaDoEmitente(depois.at("CERTIFICADO_SENHA"), "CERTIFICADO_SENHA"));
  EXPECT_EQ("SenhaProxy2", plugin::SenhaDoEmitente(depois.at("PROXY_SENHA"), "PROXY_SENHA"));
}

TEST_F(ConfigNFeTest, SavingWritesEveryControlButNeverTheNumberReadAtOpening) {
  // Neither value matches an item. They take different paths: the emission form falls back to item
  // 0 and is saved as 0, while the state stays unchosen and is saved empty.
  Executar("UPDATE EMITENTE_NFE SET FORMA_EMISSAO = 'teNormal', WEBSERVICE_UF = 'XX' WHERE CD = 'FILIAL PB'");
  vst_test::DialogosModais<TFormConfigNFe> d([&](TFormConfigNFe& f) {
    EXPECT_EQ(0, f.cbFormaEmissao->currentIndex());  // not a number: the first item
    EXPECT_EQ(-1, f.cbUF->currentIndex());           // no item matches: none chosen
    // Each answer is queued right before its button, because the click raises the prompt at once.
    prompter->Espera(TTipoPrompt::AbrirArquivo, "Selecione o Certificado", {true, "/novo/cert.pfx"});
    f.sbtnCaminhoCert->click();
    prompter->Espera(TTipoPrompt::AbrirArquivo, "Selecione o Logo", {true, "/novo/logo.jpg"});
    f.sbtnLogoMarca->click();
    prompter->Espera(TTipoPrompt::EscolherPasta, "Selecione a Pasta", {true, "/novo/saida/"});
    f.sbtnPathSalvar->click();
    f.edtSenha->setText(QStringLiteral("NovaSenha#9"));
    f.cbDanfe->setCurrentIndex(0);
    f.ckSalvar->setChecked(false);
    f.cbAmbiente->setCurrentIndex(0);
    f.ckVisualizar->setChecked(true);
    f.edtProxyHost->clear();
    f.edtProxyPorta->clear();
    f.edtProxyUser->setText(QStringLiteral("maria"));
    f.edtProxySenha->setText(QStringLiteral("Proxy#7"));
    f.CCat->setCurrentIndex(1);
    Executar("UPDATE EMITENTE_NFE SET NUMERO_NFE = 251 WHERE CD = 'FILIAL PB'");  // an invoice sent meanwhile
    f.BtSalvar->click();
  });
  plugin::BtNotaClick(w.Servicos);

  const auto r = Linha();
  EXPECT_EQ("/novo/cert.pfx", r.at("CERTIFICADO_CAMINHO"));
  EXPECT_EQ("NovaSenha#9", plugin::SenhaDoEmitente(r.at("CERTIFICADO_SENHA"), "CERTIFICADO_SENHA"));
  EXPECT_EQ(std::string::npos, r.at("CERTIFICADO_SENHA").find("NovaSenha"));
  EXPECT_EQ("Retrato", r.at("DANFE_PAGINA"));
  EXPECT_EQ("0", r.at("FORMA_EMISSAO"));
  EXPECT_EQ("/novo/logo.jpg", r.at("LOGOMARCA"));
  EXPECT_EQ("NÃO", r.at("SALVAR_RESPOSTA"));
  EXPECT_EQ("/novo/saida/", r.at("CAMINHO_RESPOSTA"));
  EXPECT_EQ("", r.at("WEBSERVICE_UF"));
  EXPECT_EQ("Teste", r.at("WEBSERVICE_AMBIENTE"));
  EXPECT_EQ("SIM", r.at("VISUALIZAR_MSG"));
  EXPECT_EQ("", r.at("PROXY_HOST"));
  EXPECT_EQ("0", r.at("PROXY_PORTA"));  // an empty port
  EXPECT_EQ("maria", r.at("PROXY_USUARIO"));
  EXPECT_EQ("Proxy#7", plugin::SenhaDoEmitente(r.at("PROXY_SENHA"), "PROXY_SENHA"));
  EXPECT_EQ("NÃO", r.at("CAT"));
  // 251 was committed while the dialog was open. It survives only if the save leaves NUMERO_NFE
  // alone; writing back the number read at opening would let a used number come up again.
  EXPECT_EQ("251", r.at("NUMERO_NFE"));
}

TEST_F(ConfigNFeTest, CancelOrABadPortWritesNothing) {
  const auto antes = Linha();
  {
    // The block ends this script before the next one is registered for the same dialog type.
    vst_test::DialogosModais<TFormConfigNFe> d([](TFormConfigNFe& f) {
      f.edtCaminho->setText(QStringLiteral("/outro.pfx"));
      f.edtSenha->setText(QStringLiteral("x"));
      f.BtFechar->click();
    });
    plugin::BtNotaClick(w.Servicos);
  }
  EXPECT_EQ(antes, Linha());

  {
    vst_test::DialogosModais<TFormConfigNFe> d([](TFormConfigNFe& f) {
      f.edtCaminho->setText(QStringLiteral("/outro.pfx"));
      // 31a8 is no number, and the conversion error comes out of BtNotaClick. The certificate path
      // is changed too, so comparing the whole row shows that no part of it was saved.
      f.edtProxyPorta->setText(QStringLiteral("31a8"));
      f.BtSalvar->click();
    });
    EXPECT_THROW(plugin::BtNotaClick(w.Servicos), rtl::EConvertError);
  }
  EXPECT_EQ(antes, Linha());

  // A valid port is saved after the failed attempt, so the error leaves the dialog and the
  // connection usable.
  vst_test::DialogosModais<TFormConfigNFe> d([](TFormConfigNFe& f) {
    f.edtProxyPorta->setText(QStringLiteral("8080"));
    f.BtSalvar->click();
  });
  plugin::BtNotaClick(w.Servicos);
  EXPECT_EQ("8080", Linha().at("PROXY_PORTA"));
}

}  // namespace
