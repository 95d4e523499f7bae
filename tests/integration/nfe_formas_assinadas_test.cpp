// What the NF-e reader returns for wrapped and disguised forms of one signed
// invoice: every form the signature check accepts must read exactly the
// signed values; every other form is refused by the check.
#include <gtest/gtest.h>

#include <string>

#include "dfe/dfe_ssl.h"
#include "formas_assinatura.h"
#include "nfe/model/nfe_r.h"
#include "ssl_xmlsign_test_util.h"

namespace {

class FormasAssinadasLidas : public ::testing::Test {
protected:
  std::unique_ptr<dfe::TDFeSSL> ssl = vst_test::NovoAssinador();
  const std::vector<vst_test::FormaAssinada> formas =
      vst_test::FormasDaNFe(vst_test::NFeAmostraAssinada(*ssl));
};

TEST_F(FormasAssinadasLidas, OnlyTheDisguisedFormsKeepAValidSignature) {
  for (const vst_test::FormaAssinada& f : formas) {
    std::string msg;
    EXPECT_EQ(ssl->SSLXmlSignClass().ValidarAssinatura(f.xml, msg, "infNFe"), f.valida)
        << f.nome << ": " << msg;
  }
}

TEST_F(FormasAssinadasLidas, AcceptedFormsReadTheSignedValues) {
  for (const vst_test::FormaAssinada& f : formas) {
    if (!f.valida) continue;
    SCOPED_TRACE(f.nome);
    nfe::TNFe nota;
    nfe::TNFeR leitor(nota);
    leitor.Leitor().Arquivo = f.xml;
    ASSERT_TRUE(leitor.LerXML());
    EXPECT_EQ(nota.infNFe.ID, vst_test::kIdAssinado);
    EXPECT_EQ(nota.Ide.nNF, 26);
    EXPECT_EQ(nota.Total.ICMSTot.vNF.Raw(), 500 * rtl::Currency::kScale);
  }
}

}  // namespace
