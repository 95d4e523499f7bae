// A password stored in clear in the demo database's issuer row, read by the
// main window: rewritten protected on its own transaction, only for the issuer
// read, once; when the key file cannot be used the plain value stays usable
// and the failure is logged.
#include <gtest/gtest.h>

#include <QComboBox>
#include <sys/stat.h>

#include "dfe/secret_store.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/main/emitente.h"
#include "plugin/main/form_principal.h"
#include "plugin/main/tratar_excecao.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/files.h"

namespace {

class ProtecaoSenhasTest : public ::testing::Test {
protected:
  ProtecaoSenhasTest() {
    Executar("UPDATE EMITENTE_NFE SET CERTIFICADO_SENHA = 'senha do pfx', PROXY_SENHA = NULL");
  }

  ~ProtecaoSenhasTest() override { db.Close(); }

  // A statement on the test's own connection.
  std::unique_ptr<hostdb::TQuorIBQuery> Consulta(const std::string& sql) {
    if (!db.Connected()) {
      db.DatabaseName = bancos.Host();
      db.Params.Add("user_name=SYSDBA");
      db.UseRegProps = false;
      tr.SetDefaultDatabase(&db);
    }
    auto q = std::make_unique<hostdb::TQuorIBQuery>();
    q->Database = &db;
    q->Transaction = &tr;
    q->SetSQL({sql});
    return q;
  }
  void Executar(const std::string& sql) {
    Consulta(sql)->ExecSQL();
    tr.Commit();
  }
  std::string Senha(const std::string& cd, const char* coluna = plugin::kColunaSenhaCertificado) {
    auto q = Consulta(std::string("SELECT ") + coluna + " FROM EMITENTE_NFE WHERE CD = :xCD");
    q->ParamByName("xCD").SetAsString(cd);
    q->Open();
    const std::string v = q->Fields(0).AsString();
    q->Close();
    if (tr.InTransaction()) tr.Commit();
    return v;
  }

  // The main window on the RN issuer, its component configured from the row.
  void Abrir() {
    w = std::make_unique<plugin::TFormPrincipal>(nullptr);
    w->ConectarBancos(bancos.Host(), "SYSDBA", "");
    w->CarregarEmitentes();
    w->CRazao->setCurrentIndex(w->CRazao->findText(QString::fromUtf8("DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA"),
                                                   Qt::MatchEndsWith));
    w->ConfigurarNFe(*w->NfeConsulta);
  }

  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  hostdb::TQuorIBDatabase db;
  hostdb::TQuorIBTransaction tr;
  vst_test::PrompterNoEscopo prompter;
  std::unique_ptr<plugin::TFormPrincipal> w;
};

TEST_F(ProtecaoSenhasTest, APlainPasswordIsRewrittenProtectedOnce) {
  Abrir();
  const std::string guardada = Senha("CORVAN");
  EXPECT_TRUE(dfe::EhSegredoCifrado(guardada)) << guardada;
  EXPECT_EQ(guardada.find("senha do pfx"), std::string::npos);
  EXPECT_EQ(plugin::SenhaDoEmitente(guardada, plugin::kColunaSenhaCertificado), "senha do pfx");
  EXPECT_EQ(w->NfeConsulta->Configuracoes().Certificados().Senha(), "senha do pfx");
  // The other issuer was not read, an empty password stays empty.
  EXPECT_EQ(Senha("FILIAL PB"), "senha do pfx");
  EXPECT_EQ(Senha("CORVAN", plugin::kColunaSenhaProxy), "");

  // Read again: the protected value is kept as it is (a new encryption would differ).
  w->ConfigurarNFe(*w->NfeConsulta);
  EXPECT_EQ(Senha("CORVAN"), guardada);
  EXPECT_FALSE(rtl::FileExists(plugin::ArquivoLogErro()));
}

TEST_F(ProtecaoSenhasTest, AnUnusableKeyFileKeepsThePlainPasswordAndLogsTheFailure) {
  // A key file readable by others is refused by the secret store.
  const std::string chave = host / "segredos.chave";
  rtl::WriteFileBytes(chave, std::string(32, 'k'));
  ::chmod(chave.c_str(), 0644);
  Abrir();
  EXPECT_EQ(Senha("CORVAN"), "senha do pfx");
  EXPECT_EQ(w->NfeConsulta->Configuracoes().Certificados().Senha(), "senha do pfx");
  ASSERT_TRUE(rtl::FileExists(plugin::ArquivoLogErro()));
  EXPECT_NE(vst_test::LerWin1252(plugin::ArquivoLogErro()).find("EVstDFeException"), std::string::npos);
}

}  // namespace
