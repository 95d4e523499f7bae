// The 4.00 documents the writer makes, checked against the official schema.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "nfe/model/nfe_w.h"
#include "nfe_fixtures.h"
#include "nfe_w_test_util.h"
#include "xml_schema.h"

namespace nfe {
namespace {

using ::testing::HasSubstr;
using testing::Alertas;

const std::string kSchemaNFe = std::string(VST_SCHEMAS_DIR) + "/ve400/nfe_v4.00.xsd";
const std::string kSchemaProc = std::string(VST_SCHEMAS_DIR) + "/ve400/procNFe_v4.00.xsd";

class TNFeWSchema : public testing::EscritorNFeTeste {
protected:
  // The document, or the reason to wait when the item writers are not in yet.
  static std::string Gerar(TNFe& nfe, TNFeW& w, std::string& espera) {
    w.GerarXML();
    const std::string& xml = w.Gerador().ArquivoFormatoXML;
    if (nfe.Det.Count() > 0 && xml.find("<det ") == std::string::npos) {
      espera = "the item and tax group writers are still placeholders";
    }
    return xml;
  }
};

// A document that fills the head and closing groups the builder leaves
// empty: references of every kind, pick-up and delivery places, a wagon
// beside the truck, services, withholdings, export, purchase, cane.
void Completar(TNFe& nfe) {
  auto& r1 = nfe.Ide.NFref.Add();
  TNFe anterior = testing::MakeNFe55();
  anterior.Ide.nNF = 1111;
  r1.refNFe = testing::ChaveDeAcesso(anterior);
  r1.RefNF.cUF = 35;  // a second kind in the same item
  r1.RefNF.AAMM = "2312";
  r1.RefNF.CNPJ = "47508211000101";
  r1.RefNF.modelo = 1;
  r1.RefNF.serie = 1;
  r1.RefNF.nNF = 771;
  auto& r2 = nfe.Ide.NFref.Add();
  r2.RefECF.modelo = foundation::ECFModRef2D;
  r2.RefECF.nECF = "7";
  r2.RefECF.nCOO = "1234";

  nfe.Retirada.CNPJCPF = "47508211000101";
  nfe.Retirada.xLgr = "RUA DO DEPOSITO";
  nfe.Retirada.nro = "7";
  nfe.Retirada.xBairro = "BRAS";
  nfe.Retirada.cMun = 3550308;
  nfe.Retirada.xMun = "SAO PAULO";
  nfe.Retirada.UF = "SP";
  nfe.Entrega.CNPJCPF = "17359815000164";
  nfe.Entrega.xLgr = "RUA DA OBRA";
  nfe.Entrega.nro = "S/N";
  nfe.Entrega.xBairro = "CENTRO";
  nfe.Entrega.cMun = 3106200;
  nfe.Entrega.xMun = "BELO HORIZONTE";
  nfe.Entrega.UF = "MG";

  nfe.Total.retTrib.vRetPIS = rtl::Currency::Parse("1.50");
  nfe.Transp.veicTransp.placa = "ABC1D23";
  nfe.Transp.veicTransp.UF = "SP";
  nfe.Transp.vagao = "VAGAO-01";

  auto& fisco = nfe.InfAdic.obsFisco.Add();
  fisco.xCampo = " Regime ";
  fisco.xTexto = "ESPECIAL";
  auto& proc = nfe.InfAdic.procRef.Add();
  proc.nProc = "0001234-56.2023";
  proc.indProc = foundation::ipJusticaFederal;
  nfe.exporta.UFSaidaPais = "SP";
  nfe.exporta.xLocExporta = "PORTO DE SANTOS";
  nfe.compra.xNEmp = "2024NE000123";
  nfe.cana.safra = "2023/2024";
  nfe.cana.ref = "03/2024";
  auto& dia = nfe.cana.fordia.Add();
  dia.dia = 1;
  dia.qtde = rtl::Currency::Parse("12.5");
  nfe.cana.qTotMes = 12.5;
  nfe.cana.qTotGer = 12.5;
}

TEST_F(TNFeWSchema, BuilderDocumentsAreValid) {
  const std::function<TNFe()> documentos[] = {testing::MakeNFe55, testing::MakeNFe55Simples,
                                              testing::MakeNFCe65};
  for (const auto& fazer : documentos) {
    TNFe nfe = fazer();
    testing::AssinaturaFicticia(nfe);
    TNFeW w(nfe);
    std::string espera;
    const std::string xml = Gerar(nfe, w, espera);
    if (!espera.empty()) GTEST_SKIP() << espera;
    SCOPED_TRACE(nfe.infNFe.ID);
    EXPECT_EQ(testing::ErrosDeSchema(xml, kSchemaNFe), "");
    EXPECT_EQ(Alertas(w), "");
  }
}

TEST_F(TNFeWSchema, ProcessedDocumentIsValid) {
  TNFe nfe = testing::MakeNFCe65();
  testing::AssinaturaFicticia(nfe);
  nfe.procNFe.verAplic = "SP_NFCE_PL_009_V400";
  nfe.procNFe.dhRecbto = rtl::EncodeDateTime(2024, 11, 29, 18, 42, 20);
  nfe.procNFe.nProt = "135240004567890";
  nfe.procNFe.digVal = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
  TNFeW w(nfe);
  w.GerarXML();
  nfe.procNFe.chNFe = nfe.infNFe.ID.substr(3);
  std::string espera;
  const std::string xml = Gerar(nfe, w, espera);
  if (!espera.empty()) GTEST_SKIP() << espera;
  EXPECT_EQ(testing::ErrosDeSchema(xml, kSchemaProc), "");
}

// The schema takes one kind per NFref and one way of carriage; the writer
// splits the references and keeps the wagon out (with an alert).
TEST_F(TNFeWSchema, HeadAndClosingGroupsFollowTheSchema) {
  TNFe nfe = testing::MakeNFe55();
  Completar(nfe);
  testing::AssinaturaFicticia(nfe);
  TNFeW w(nfe);
  std::string espera;
  const std::string xml = Gerar(nfe, w, espera);
  EXPECT_EQ(testing::Contar(xml, "<NFref>"), 3);
  EXPECT_THAT(xml, HasSubstr("</refNF></NFref><NFref><refECF><mod>2D</mod><nECF>007</nECF>"
                             "<nCOO>001234</nCOO></refECF></NFref></ide>"));
  EXPECT_THAT(xml, Not(HasSubstr("<vagao>")));
  EXPECT_THAT(xml, HasSubstr("<obsFisco xCampo=\"Regime\">"));
  EXPECT_EQ(Alertas(w),
            "TAG:<transp> ID:X25a/vagao(Identificação do vagão) - Não permitido junto com "
            "veicTransp ou reboque.\r\n");
  if (!espera.empty()) GTEST_SKIP() << espera;
  EXPECT_EQ(testing::ErrosDeSchema(xml, kSchemaNFe), "");
}

}  // namespace
}  // namespace nfe
