// One TLS connection to the authority carries the sends of every transport
// kind while the client certificate, the trusted roots and the host stay the
// same; a change of any opens another. A request is never sent a second time
// behind the caller's back when a kept connection dies under it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "autoridade_local.h"
#include "nfe/services/web_services.h"
#include "rtl/files.h"

namespace {

class ConexaoReutilizadaTest : public nfe::testing::ComponenteComAutoridade {
protected:
  bool Status(nfe::TVstNFe& n) { return n.WebServices().StatusServico.Executar(); }

  // The connection of each status request, in order.
  std::vector<int> Conexoes() {
    std::vector<int> r;
    for (const auto& l : autoridade_.Pedidos("NFeStatusServico4")) r.push_back(l.conn);
    return r;
  }
};

TEST_F(ConexaoReutilizadaTest, OneConnectionWhileCertificateRootsAndHostStayTheSame) {
  // Each kind's sends share one connection (the kinds differ in their proxy rule, so
  // not every kind can take another kind's connection).
  for (dfe::TSSLHttpLib kind : {dfe::httpWinINet, dfe::httpWinHttp, dfe::httpIndy, dfe::httpOpenSSL}) {
    nfe_.Configuracoes().Geral().SetSSLHttpLib(kind);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Status(nfe_)) << kind << ": " << nfe_.WebServices().StatusServico.Msg;
  }
  std::vector<int> c = Conexoes();
  ASSERT_EQ(12u, c.size());
  for (size_t k = 0; k < 4; ++k)
    EXPECT_TRUE(c[3 * k] == c[3 * k + 1] && c[3 * k] == c[3 * k + 2]) << ::testing::PrintToString(c);
  EXPECT_LE(std::set<int>(c.begin(), c.end()).size(), 2u) << ::testing::PrintToString(c);
  const int primeira = c.back();

  // Another client certificate: another connection; back to the first, the first one again.
  auto& certs = nfe_.Configuracoes().Certificados();
  certs.SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecpf"));
  ASSERT_TRUE(Status(nfe_)) << nfe_.WebServices().StatusServico.Msg;
  certs.SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecnpj"));
  ASSERT_TRUE(Status(nfe_));
  c = Conexoes();
  EXPECT_NE(c[12], primeira);
  EXPECT_EQ(c[13], primeira);

  // Other trusted roots (the same file under another name): another connection.
  const std::string copia = dir_.Path() + "/ca-copia.pem";
  rtl::WriteFileBytes(copia, rtl::ReadFileBytes(vst_test::TestCerts::Get().Pem("ca")));
  nfe_.Configuracoes().WebServices().SetArquivoCAs(copia);
  ASSERT_TRUE(Status(nfe_));
  c = Conexoes();
  EXPECT_NE(c[14], primeira);
  EXPECT_NE(c[14], c[12]);
}

TEST_F(ConexaoReutilizadaTest, ARequestLostOnAKeptConnectionIsNotSentAgain) {
  ASSERT_TRUE(Status(nfe_));
  autoridade_.Processo().ScenarioOnce("reset path=/SP/NFeStatusServico4");
  EXPECT_ANY_THROW(Status(nfe_));
  EXPECT_EQ(Conexoes().size(), 2u) << "the request the server took before it reset the connection went once";
  ASSERT_TRUE(Status(nfe_)) << "the next send opens a fresh connection";
  const std::vector<int> c = Conexoes();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], c[1]);
  EXPECT_NE(c[2], c[1]);
}

TEST_F(ConexaoReutilizadaTest, ComponentsOnSeveralThreadsShareTheKeptConnections) {
  constexpr int kThreads = 4, kEnvios = 3;
  std::vector<std::unique_ptr<nfe::TVstNFe>> componentes;
  for (int i = 0; i < kThreads; ++i) {
    componentes.push_back(std::make_unique<nfe::TVstNFe>());
    nfe::testing::ConfigurarComponente(*componentes.back(), dir_.Path());
    componentes.back()->Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
    autoridade_.Apontar(*componentes.back());
  }
  std::vector<int> respostas(kThreads * kEnvios, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEnvios; ++i) {
        nfe::TNFeStatusServico& s = componentes[t]->WebServices().StatusServico;
        respostas[t * kEnvios + i] = s.Executar() ? s.cStat : -1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(respostas, std::vector<int>(kThreads * kEnvios, 107));
  const std::vector<int> c = Conexoes();
  ASSERT_EQ(c.size(), static_cast<size_t>(kThreads * kEnvios));
  EXPECT_LE(std::set<int>(c.begin(), c.end()).size(), static_cast<size_t>(kThreads))
      << "at most one connection per send in progress at once";
}

}  // namespace
