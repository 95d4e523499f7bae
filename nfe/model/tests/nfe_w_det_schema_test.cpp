// Whole invoices, one per tax situation and kind of product, written by the
// NF-e writer and validated against the national schemas (nfe_v4.00.xsd and
// nfe_v3.10.xsd) with libxml2. The schemas ask for a Signature: the fixtures
// carry placeholder signature values (base64 of the right shape), so the
// writer emits a Signature element; its content is not verified here.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "nfe/model/nfe_w.h"
#include "nfe/model/tests/nfe_fixtures.h"
#include "nfe/model/tests/nfe_w_test_util.h"
#include "nfe/model/tests/xml_schema.h"

namespace nfe::testing {
namespace {

const std::string kSchema400 = std::string(VST_SCHEMAS_DIR) + "/ve400/nfe_v4.00.xsd";
const std::string kSchema310 = std::string(VST_SCHEMAS_DIR) + "/ve400/nfe_v3.10.xsd";

struct Caso {
  size_t fixtura;
  double versao;
};

void PrintTo(const Caso& c, std::ostream* os) {
  *os << FixturasItens()[c.fixtura].nome << (c.versao >= 4 ? " 4.00" : " 3.10");
}

class EsquemaNFe : public EscritorNFeTeste, public ::testing::WithParamInterface<Caso> {};

TEST_P(EsquemaNFe, DocumentoValidoSemAlertas) {
  const Caso caso = GetParam();
  TNFe nfe = FixturasItens()[caso.fixtura].Criar();
  if (caso.versao < 4) AdaptarPara310(nfe);
  AssinaturaFicticia(nfe);

  TNFeW w(nfe);
  const bool ok = w.GerarXML();
  const std::string& xml = w.Gerador().ArquivoFormatoXML;

  EXPECT_TRUE(ok) << Alertas(w);
  const std::string erros = ErrosDeSchema(xml, caso.versao >= 4 ? kSchema400 : kSchema310);
  EXPECT_EQ(erros, "");
  if (!erros.empty()) ADD_FAILURE() << xml;
}

std::vector<Caso> TodosOsCasos() {
  std::vector<Caso> casos;
  for (size_t i = 0; i < FixturasItens().size(); ++i) {
    casos.push_back({i, 4.0});
    casos.push_back({i, 3.10});
  }
  return casos;
}

INSTANTIATE_TEST_SUITE_P(Fixturas, EsquemaNFe, ::testing::ValuesIn(TodosOsCasos()),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                           return std::string(FixturasItens()[info.param.fixtura].nome) +
                                  (info.param.versao >= 4 ? "_400" : "_310");
                         });

}  // namespace
}  // namespace nfe::testing
