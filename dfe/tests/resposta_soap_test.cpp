// The answer element of a SOAP answer and the receipt-polling loop that the
// NF-e and MDF-e clients share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dfe/resposta_soap.h"

namespace {

TEST(RespostaSoap, ContentOfTheFirstNamedElement) {
  const std::string r =
      "<soap:Envelope xmlns:soap=\"x\"><soap:Body><ns2:nfeResultMsg xmlns:ns2=\"y\">"
      "<retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ>"
      "</ns2:nfeResultMsg></soap:Body></soap:Envelope>";
  EXPECT_EQ(dfe::ConteudoDoElemento(r, {"nfeStatusServicoNF2Result", "nfeResultMsg"}),
            "<retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ>");
  // A name that only begins like the wanted one does not count.
  EXPECT_EQ(dfe::ConteudoDoElemento("<nfeResultMsgX>a</nfeResultMsgX>", {"nfeResultMsg"}), "");
  EXPECT_EQ(dfe::ConteudoDoElemento(r, {"outro"}), "");
  EXPECT_EQ(dfe::ConteudoDoElemento("<a><nfeResultMsg/></a>", {"nfeResultMsg"}), "");
  // An answer carried as escaped text is unescaped once.
  EXPECT_EQ(dfe::ConteudoDoElemento("<r>&lt;ret&gt;A &amp;amp; B&lt;/ret&gt;</r>", {"r"}), "<ret>A &amp; B</ret>");
}

TEST(RespostaSoap, ReceiptPollingRespectsAttemptsAndInterval) {
  struct Caso {
    std::vector<int> respostas;
    int tentativas;
    uint32_t aguardar, intervalo;
    size_t consultas;
    std::vector<uint32_t> esperas;
  };
  const Caso casos[] = {
      {{104}, 5, 0, 1000, 1, {}},
      {{105, 105, 104}, 5, 0, 1000, 3, {1000, 1000}},
      {{105, 105, 105, 105, 105, 105, 105, 105}, 5, 0, 1000, 6, {1000, 1000, 1000, 1000, 1000}},
      {{105, 225}, 5, 3000, 200, 2, {3000, 1000}},  // the interval is never below one second
      {{105, 105}, 0, 0, 1500, 1, {}},
  };
  for (const Caso& k : casos) {
    size_t i = 0;
    std::vector<uint32_t> esperas;
    dfe::TConsultaRecibo p;
    p.Consultar = [&] { return k.respostas[std::min(i++, k.respostas.size() - 1)]; };
    p.EmProcessamento = {105};
    p.AguardarAntes = k.aguardar;
    p.Tentativas = k.tentativas;
    p.Intervalo = k.intervalo;
    p.Dormir = [&](uint32_t ms) { esperas.push_back(ms); };
    const int ultimo = dfe::ConsultarRecibo(p);
    EXPECT_EQ(i, k.consultas);
    EXPECT_EQ(esperas, k.esperas);
    EXPECT_EQ(ultimo, k.respostas[k.consultas - 1]);
  }
}

}  // namespace
