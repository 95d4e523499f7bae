#pragma once
// The invoice tests that send to the local authority: a fresh host folder
// with the demo databases, the authority on a free port with the demo
// issuers' states in its table, the clock at the authority's day, a
// connection of the test with the order, products and issuer queries, and
// isql-fb to read the rows back from outside.
#include <gtest/gtest.h>

#include <QProcess>
#include <map>
#include <string>
#include <vector>

#include "foundation/time_zone.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/tests/autoridade_local.h"
#include "nfe/services/tests/nfe_services_test_util.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>
#include <memory>

#include "nfe/services/danfe/danfe_fr.h"
#include "plugin/orders/consulta_pedidos.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_principal.h"
#include "plugin_test_util.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace vst_test {

inline const char* kRazaoRN = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";
inline const char* kRazaoPB = "DEMO PARAÍBA DISTRIBUIDORA LTDA";

class EnvioNFeTeste : public ::testing::Test {
protected:
  EnvioNFeTeste() {
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    // The demo issuers are in RN and PB, both served by SVRS.
    const std::string tabela = host_ / "VstNFeServicos.ini";
    rtl::WriteFileBytes(tabela, rtl::ReadFileBytes(tabela) + "[NFe_RN_H]\r\nUsar=NFe_SVRS_H\r\n\r\n" +
                                    "[NFCe_RN_H]\r\nURL-QRCode=http://hom.nfce.set.rn.gov.br/consultarNFCe.aspx\r\n" +
                                    "URL-ConsultaNFCe=www.set.rn.gov.br/nfce/consulta\r\n\r\n");
    db_.DatabaseName = bancos_.Host();
    db_.Params.Add("user_name=SYSDBA");
    db_.Params.Add("password=masterkey");
    db_.UseRegProps = false;
    tr_.SetDefaultDatabase(&db_);
    for (hostdb::TQuorIBQuery* q : {&pedido_, &itens_, &emitentes_}) {
      q->Database = &db_;
      q->Transaction = &tr_;
    }
  }
  ~EnvioNFeTeste() override {
    db_.Close();
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
  }
  void SetUp() override { ASSERT_TRUE(autoridade_.Iniciada()); }

  // A component as the application configures it, pointed at the authority.
  void Configurar(nfe::TVstNFe& n, const std::string& uf = "RN") {
    nfe::testing::ConfigurarComponente(n, host_.Path());
    n.Configuracoes().WebServices().SetUF(uf);
    n.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
    autoridade_.Apontar(n);
    n.WebServices().RetRecepcao.Dormir = [](uint32_t) {};
  }

  // The main window on the demo databases with the RN issuer selected, which
  // signs with the test certificate and saves under the host folder's "docs";
  // the schemas and the shipped report templates where the program looks for
  // them, and the process's printer as the start-up sets it.
  void AbrirJanelaRN(plugin::TFormPrincipal& w) {
    std::filesystem::create_directory_symlink(VST_SCHEMAS_DIR, host_ / "Schemas");
    std::filesystem::create_directory_symlink(VST_SOURCE_DIR "/share/Report", host_ / "Report");
    plugin::ConfigurarImpressoraDANFE(plugin::ImpressoraDANFE());
    const auto& c = TestCerts::Get();
    Executar({"UPDATE EMITENTE_NFE SET CERTIFICADO_CAMINHO = '" + c.Pfx("ecnpj") + "', CERTIFICADO_SENHA = '" +
              kSenhaCertificados + "', CAMINHO_RESPOSTA = '" + host_.Path() + "docs' WHERE CD = 'CORVAN'"});
    plugin::Estado().motoristaPadrao.clear();
    plugin::Estado().veiculoPadrao.clear();
    plugin::Estado().danfeDireto = false;
    w.ConectarBancos(bancos_.Host(), "SYSDBA", "");
    w.AtualizarCaches();
    w.CarregarEmitentes();
    w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(kRazaoRN), Qt::MatchEndsWith));
  }

  // The invoice dialog prepared for the order, its component pointed at the authority.
  std::unique_ptr<plugin::TFormNFe> DialogoPedido(plugin::TFormPrincipal& w, int numero) {
    w.PaginaPedidos->ConsultarPedidos(numero, w.ChaveEmitente());
    w.PaginaPedidos->ConsultarProdutosPedido();
    std::unique_ptr<plugin::TFormNFe> f = plugin::PrepararNFePedido(*w.PaginaPedidos);
    if (!f) return f;
    Apontar(*f->NfeEmissao);
    return f;
  }

  // An application-configured component sent to the authority, without waits between its polls.
  void Apontar(nfe::TVstNFe& n) {
    autoridade_.Apontar(n);
    n.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
    n.WebServices().RetRecepcao.Dormir = [](uint32_t) {};
  }

  // The dialog as the NF-e command prepares it for the order, on the test's queries.
  std::unique_ptr<plugin::TFormNFe> DialogoNFe(int pedido, int numero) {
    Abrir(pedido);
    auto f = std::make_unique<plugin::TFormNFe>();
    Configurar(*f->NfeEmissao);
    f->BancoHost = &db_;
    f->Emitente = kRazaoRN;
    f->Pedido = &pedido_;
    f->Produtos = &itens_;
    f->Emitentes = &emitentes_;
    f->ENumero->setText(QString::number(numero));
    f->COperacao->addItem("VENDA MERC. ADQ. TERC.");
    f->EQuantidade->setText("1");
    f->MInfo->setPlainText("PEDIDO DE TESTE");
    return f;
  }

  void Abrir(int pedido) {
    pedido_.Close();
    pedido_.SetSQL({"select p.pedido, p.numero_nfe, c.* from pedidos_mestre p",
                    "join clientes c on c.codigo = p.cod_cliente where p.pedido = :xPEDIDO"});
    pedido_.ParamByName("xPEDIDO").SetAsInteger(pedido);
    pedido_.Open();
    itens_.Close();
    itens_.SetSQL(plugin::LinhasProdutosPedido());
    itens_.ParamByName("xPEDIDO").SetAsInteger(pedido);
    itens_.Open();
    emitentes_.Close();
    emitentes_.SetSQL({"select * from emitente_nfe"});
    emitentes_.Open();
  }

  // Statements on the test's connection, committed together.
  void Executar(const std::vector<std::string>& comandos) {
    hostdb::TQuorIBQuery q;
    q.Database = &db_;
    q.Transaction = &tr_;
    for (const std::string& c : comandos) {
      q.SetSQL({c});
      q.ExecSQL();
    }
    tr_.Commit();
  }

  // isql-fb on the host database (UTF-8 connection); its output.
  std::string Isql(const std::string& sql) {
    db_.Close();  // the embedded engine holds the file while connected
    QProcess p;
    p.start(QStringLiteral("isql-fb"),
            {"-q", "-ch", "UTF8", "-user", "SYSDBA", QString::fromStdString(bancos_.Host())});
    p.write(QByteArray::fromStdString(sql));
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
  }

  // The columns of one row as isql's list mode prints them ("NAME  value").
  std::map<std::string, std::string> Linha(const std::string& sql) {
    std::map<std::string, std::string> r;
    for (const std::string& l : rtl::Split(Isql("SET LIST ON;\n" + sql + ";\n"), '\n')) {
      const size_t esp = l.find(' ');
      if (esp == std::string::npos) continue;
      r[l.substr(0, esp)] = rtl::Trim(l.substr(esp));
    }
    return r;
  }
  // The first column of the first row, read on the test's connection.
  std::string Valor(const std::string& sql) {
    hostdb::TQuorIBQuery q;
    q.Database = &db_;
    q.Transaction = &tr_;
    q.SetSQL({sql});
    q.Open();
    const std::string v = q.IsEmpty() ? std::string() : q.Fields(0).AsString();
    q.Close();
    if (tr_.InTransaction()) tr_.Commit();
    return v;
  }

  rtl::ScopedClock relogio_{std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2024, 5, 10, 9, 0, 0, 0), -180)};
  HostTemporario host_;
  BancosDemo bancos_{host_};
  nfe::testing::AutoridadeLocal autoridade_{host_.Path()};
  hostdb::TQuorIBDatabase db_;
  hostdb::TQuorIBTransaction tr_;
  hostdb::TQuorIBQuery pedido_, itens_, emitentes_;
  foundation::TTimeZoneModoDeteccao modo_;
  std::string texto_;
};

}  // namespace vst_test
