// Write -> read -> write gives the same bytes: nothing the writer puts into a
// document is lost or changed by reading it back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_w.h"
#include "nfe_builder.h"
#include "nfe_fixtures.h"
#include "nfe_w_test_util.h"
#include "rtl/files.h"
#include "xml_schema.h"

namespace nfe {
namespace {

const std::string kSchemaNFe = std::string(VST_SCHEMAS_DIR) + "/ve400/nfe_v4.00.xsd";
const std::string kSchemaNFe310 = std::string(VST_SCHEMAS_DIR) + "/ve400/nfe_v3.10.xsd";
const std::string kSchemaProc = std::string(VST_SCHEMAS_DIR) + "/ve400/procNFe_v4.00.xsd";

// The UTC offsets come from the state table, whatever the machine's zone.
class TNFeRIdaVolta : public testing::EscritorNFeTeste {
 protected:
  static std::string Escrever(TNFe& nfe) {
    TNFeW w(nfe);
    w.GerarXML();
    return w.Gerador().ArquivoFormatoXML;
  }

  // Writes the document, reads it into a fresh model and writes that again.
  static void ConferirIdaVolta(TNFe original, const std::string& schema) {
    const std::string xml = Escrever(original);
    if (!schema.empty()) {
      EXPECT_EQ(testing::ErrosDeSchema(xml, schema), "");
    }
    TNFe lido;
    TNFeR r(lido);
    r.Leitor().Arquivo = xml;
    ASSERT_TRUE(r.LerXML());
    const std::string xml2 = Escrever(lido);
    EXPECT_EQ(xml2, xml);
    // A second read of the same text into the same model changes nothing.
    r.Leitor().Arquivo = xml;
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(Escrever(lido), xml);
  }

  // The signature values of a real document.
  static void Assinar(TNFe& nfe) {
    TNFe amostra;
    TNFeR r(amostra);
    r.Leitor().Arquivo = rtl::ReadFileBytes(std::string(VST_DATA_DIR) + "/samples/nfe_layout4.xml");
    r.LerXML();
    nfe.signature = amostra.signature;
  }

  static void Protocolar(TNFe& nfe) {
    TProcNFe& p = nfe.procNFe;
    p.tpAmb = foundation::taHomologacao;
    p.verAplic = "SP_NFE_PL009_V4";
    p.chNFe = nfe.infNFe.ID.substr(3);
    p.dhRecbto = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(10, 31, 7, 0);
    p.nProt = "135240000123456";
    p.digVal = "Hwr3X8T6PR7EUzdSHZYeHpn14e4=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
  }
};

struct TCaso {
  const char* nome;
  std::function<TNFe()> fazer;
};

const std::vector<TCaso>& Notas() {
  static const std::vector<TCaso> casos = {
      {"NFe55", [] { return testing::MakeNFe55(); }},
      {"NFe55Simples", [] { return testing::MakeNFe55Simples(); }},
      {"NFCe65", [] { return testing::MakeNFCe65(); }},
  };
  return casos;
}

TEST_F(TNFeRIdaVolta, NotasDoConstrutor) {
  for (const TCaso& c : Notas()) {
    SCOPED_TRACE(c.nome);
    // Unsigned: the schema asks for the signature, so only the bytes are compared.
    ConferirIdaVolta(c.fazer(), "");
  }
}

TEST_F(TNFeRIdaVolta, AssinadasEProtocoladas) {
  for (const TCaso& c : Notas()) {
    SCOPED_TRACE(c.nome);
    TNFe nfe = c.fazer();
    Assinar(nfe);
    ConferirIdaVolta(nfe, kSchemaNFe);
    Escrever(nfe);  // the Id, to key the protocol
    Protocolar(nfe);
    ConferirIdaVolta(nfe, kSchemaProc);
  }
}

// Every item and tax situation of the writer's fixture table, each signed as
// the schema asks, in 4.00 and 3.10: the rewrite is the same text and valid.
TEST_F(TNFeRIdaVolta, FixturasDeItens) {
  for (const auto& f : testing::FixturasItens()) {
    SCOPED_TRACE(f.nome);
    TNFe nfe = f.Criar();
    testing::AssinaturaFicticia(nfe);
    ConferirIdaVolta(nfe, kSchemaNFe);
    TNFe nfe310 = f.Criar();
    testing::AdaptarPara310(nfe310);
    testing::AssinaturaFicticia(nfe310);
    ConferirIdaVolta(nfe310, kSchemaNFe310);
  }
}

// Older layouts: what each version writes comes back (no schema at hand).
TEST_F(TNFeRIdaVolta, VersoesAnteriores) {
  for (double versao : {2.0, 3.10}) {
    for (const TCaso& c : Notas()) {
      SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(versao));
      TNFe nfe = c.fazer();
      nfe.infNFe.SetVersao(versao);
      ConferirIdaVolta(nfe, "");
    }
  }
}

}  // namespace
}  // namespace nfe
