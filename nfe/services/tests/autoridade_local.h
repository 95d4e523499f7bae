#pragma once
// The local tax authority (tools/authority) started for one test on a free
// loopback port with the test certificates, and the component pointed at it
// through the service-table override file beside the host folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authority_process.h"
#include "dfe/tests/opcoes_autoridade.h"
#include "dfe/tests/test_certs.h"
#include "foundation/time_zone.h"
#include "nfe/services/web_services.h"
#include "nfe_services_test_util.h"
#include "nfe/services/vst_nfe.h"
#include "rtl/files.h"

namespace nfe::testing {

class AutoridadeLocal {
public:
  // Writes the override table into pastaHost; the component must read its
  // service table after this (its first service look-up).
  explicit AutoridadeLocal(const std::string& pastaHost, std::vector<std::string> cenarios = {}) {
    std::string erro;
    iniciada_ = processo_.Start(vst_test::OpcoesAutoridade("2024-05-10T12:00:00", std::move(cenarios)), &erro);
    EXPECT_TRUE(iniciada_) << erro;
    rtl::WriteFileBytes(rtl::IncludeTrailingPathDelimiter(pastaHost) + "VstNFeServicos.ini", Tabela());
  }

  authority::AuthorityProcess& Processo() { return processo_; }
  bool Iniciada() const { return iniciada_; }

  // The component trusts the test CA for the authority's server certificate.
  void Apontar(TVstNFe& nfe) const {
    nfe.Configuracoes().WebServices().SetArquivoCAs(vst_test::TestCerts::Get().Pem("ca"));
    nfe.Configuracoes().WebServices().SetTimeOut(15000);
  }

  // The requests whose path ends with the service name, in order.
  std::vector<authority::AuthorityProcess::LogLine> Pedidos(const std::string& servico) {
    std::vector<authority::AuthorityProcess::LogLine> r;
    for (auto& l : processo_.Log())
      if (l.path.size() >= servico.size() && l.path.ends_with("/" + servico)) r.push_back(l);
    return r;
  }

private:
  std::string Secao(const std::string& nome, const std::string& autoridade) {
    auto url = [&](const char* s) { return processo_.Url(autoridade, s); };
    return "[" + nome + "]\r\n" + "NfeStatusServico_4.00=" + url("NFeStatusServico4") + "\r\n" +
           "NFeAutorizacao_4.00=" + url("NFeAutorizacao4") + "\r\n" + "NFeRetAutorizacao_4.00=" +
           url("NFeRetAutorizacao4") + "\r\n" + "NfeConsultaProtocolo_4.00=" + url("NFeConsultaProtocolo4") +
           "\r\n" + "NfeInutilizacao_4.00=" + url("NFeInutilizacao4") + "\r\n" + "RecepcaoEvento_1.00=" +
           url("NFeRecepcaoEvento4") + "\r\n" + "NfeConsultaCadastro_2.00=" + url("CadConsultaCadastro4") +
           "\r\n\r\n";
  }
  std::string Tabela() {
    return Secao("NFe_SP_H", "SP") + Secao("NFe_SVRS_H", "SVRS") + "[NFe_PB_H]\r\nUsar=NFe_SVRS_H\r\n\r\n" +
           Secao("NFe_SVC-AN_H", "SVCAN") + Secao("NFe_SVC-RS_H", "SVCRS") + "[NFe_AN_H]\r\n" +
           "RecepcaoEvento_1.00=" + processo_.Url("AN", "NFeRecepcaoEvento4") + "\r\n" +
           "NFeDistribuicaoDFe_1.01=" + processo_.Url("AN", "NFeDistribuicaoDFe") + "\r\n" +
           "NfeConsultaDest_1.01=" + processo_.Url("AN", "NFeConsultaDest") + "\r\n" +
           "NfeDownloadNF_4.00=" + processo_.Url("AN", "NfeDownloadNF") + "\r\n\r\n";
  }

  authority::AuthorityProcess processo_;
  bool iniciada_ = false;
};

// A component of the fixtures pointed at a local authority of its own, with
// the receipt waits and the status changes recorded.
class ComponenteComAutoridade : public ComponenteNFeTeste {
protected:
  void SetUp() override {
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    nfe_.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
    ASSERT_TRUE(autoridade_.Iniciada());
    autoridade_.Apontar(nfe_);
    nfe_.WebServices().RetRecepcao.Dormir = [this](uint32_t ms) { esperas_.push_back(ms); };
    nfe_.OnStatusChange = [this](dfe::TVstDFe*) { status_.push_back(nfe_.Status()); };
  }
  void TearDown() override {
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
  }
  nfe::NotaFiscal& Adicionar(int nNF = 1, int cNF = 0) {
    nfe::TNFe n = nfe::testing::MakeNFe55();
    n.Ide.nNF = nNF;
    if (cNF) n.Ide.cNF = cNF;
    nfe::NotaFiscal& nota = nfe_.NotasFiscais().Add();
    nota.NFe() = NFeDoCertificado(n);
    return nota;
  }
  std::vector<int> Cstats(const std::string& servico) {
    std::vector<int> r;
    for (auto& l : autoridade_.Pedidos(servico)) r.insert(r.end(), l.cstats.begin(), l.cstats.end());
    return r;
  }

  AutoridadeLocal autoridade_{dir_.Path()};
  std::vector<uint32_t> esperas_;
  std::vector<nfe::TStatusNFe> status_;
  foundation::TTimeZoneModoDeteccao modo_;
  std::string texto_;
};

}  // namespace nfe::testing
