/*
 * Checks the text summaries built from the fields of a service-status answer and of a lot receipt.
 * They are compared whole, so order, blanks and line ends count.
 */
#include <gtest/gtest.h>

#include "dfe/recibo_lote.h"
#include "dfe/status_servico_dfe.h"

namespace {

// The fields of an answer as the clients hold them.
struct Cliente {
  std::string versao = "3.00";
  foundation::TfisTipoAmbiente tpAmb = foundation::taHomologacao;
  std::string verAplic = "SVRS202401";
  int cStat = 107;
  std::string xMotivo = "Servico em Operacao";
  rtl::TDateTime dhRecbto = rtl::EncodeDateTime(2024, 6, 11, 8, 5, 9);
  int tMed = 2;
  // Zero means no date: the summary keeps the "Retorno: " label and writes nothing after it.
  rtl::TDateTime dhRetorno = 0;
  std::string xObs = "Aviso";
  int cMsg = 0;
  std::string xMsg;
};

TEST(Resumos, StatusDoServicoLinhaALinha) {
  // Only the two version lines have a blank before the line end here; in the receipt summary below
  // every line has one.
  EXPECT_EQ(dfe::ResumoStatusServico(Cliente{}, "RS"),
            "Versão Layout: 3.00 \r\nAmbiente: 2\r\nVersão Aplicativo: SVRS202401 \r\nStatus Código: 107\r\n"
            "Status Descrição: Servico em Operacao\r\nUF: RS\r\nRecebimento: 11/06/2024 08:05:09\r\n"
            "Tempo Médio: 2\r\nRetorno: \r\nObservação: Aviso\r\n");
}

TEST(Resumos, ReciboComESemAMensagemDaAutoridade) {
  Cliente c;
  c.cStat = 104;
  c.xMotivo = "Lote processado";
  c.cMsg = 200;
  c.xMsg = "Aviso da SEFAZ";
  const std::string base =
      "Versão Layout: 3.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: SVRS202401 \r\nRecibo: 431000000000001 \r\n"
      "Status Código: 104 \r\nStatus Descrição: Lote processado \r\nUF: RS \r\n";
  // The last argument alone decides on the cMsg and xMsg lines: both fields are filled here and
  // still left out.
  EXPECT_EQ(dfe::ResumoDoRecibo(c, "431000000000001", "RS", false), base);
  EXPECT_EQ(dfe::ResumoDoRecibo(c, "431000000000001", "RS", true),
            base + "cMsg: 200 \r\nxMsg: Aviso da SEFAZ \r\n");
}

}  // namespace
