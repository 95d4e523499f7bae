#pragma once
// The local tax authority (tools/authority) started for one test on a free
// loopback port, and the MDF-e service table of the host folder pointed at
// its SVRS services for every state the tests use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authority_process.h"
#include "dfe/tests/opcoes_autoridade.h"
#include "rtl/files.h"

namespace mdfe::testing {

class AutoridadeMDFe {
public:
  AutoridadeMDFe(const std::string& pastaHost, std::vector<std::string> cenarios = {},
                 const std::string& relogio = "2025-03-10T09:00:00") {
    std::string erro;
    iniciada_ = processo_.Start(vst_test::OpcoesAutoridade(relogio, std::move(cenarios)), &erro);
    EXPECT_TRUE(iniciada_) << erro;
    auto url = [&](const char* s) { return processo_.Url("SVRS", s); };
    std::string tabela;
    for (const char* uf : {"SP", "RN", "PB"}) tabela += std::string("[MDFe_") + uf + "_H]\r\nUsar=MDFe_SVRS_H\r\n\r\n";
    rtl::WriteFileBytes(rtl::IncludeTrailingPathDelimiter(pastaHost) + "VstMDFeServicos.ini",
                        tabela + "[MDFe_SVRS_H]\r\n"
                        "MDFeStatusServico_3.00=" + url("MDFeStatusServico") + "\r\n"
                        "MDFeRecepcao_3.00=" + url("MDFeRecepcao") + "\r\n"
                        "MDFeRetRecepcao_3.00=" + url("MDFeRetRecepcao") + "\r\n"
                        "MDFeConsultaProtocolo_3.00=" + url("MDFeConsulta") + "\r\n"
                        "RecepcaoEvento_3.00=" + url("MDFeRecepcaoEvento") + "\r\n"
                        "MDFeConsNaoEnc_3.00=" + url("MDFeConsNaoEnc") + "\r\n"
                        "MDFeDistDFeInt_1.00=" + url("MDFeDistribuicaoDFe") + "\r\n\r\n");
  }
  bool Iniciada() const { return iniciada_; }
  authority::AuthorityProcess& Processo() { return processo_; }

private:
  authority::AuthorityProcess processo_;
  bool iniciada_ = false;
};

}  // namespace mdfe::testing
