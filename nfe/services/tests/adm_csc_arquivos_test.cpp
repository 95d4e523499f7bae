// The NFC-e security-code administration keeps its request and answer files
// (and their SOAP forms) with every code masked; the call itself sends and
// reads the real codes.
#include <gtest/gtest.h>

#include "nfe/services/tests/nfe_services_test_util.h"
#include "nfe/services/web_services.h"
#include "rtl/files.h"

namespace {

using nfe::testing::ComponenteNFeTeste;

// The fixture adds nothing of its own; the name groups the test.
class AdmCSCArquivosTest : public ComponenteNFeTeste {};

// Runs one revocation through a replaced transport, then checks the same two codes twice: present
// in what was sent and read, absent from the files on disk.
TEST_F(AdmCSCArquivosTest, SavedFilesHoldNoSecurityCode) {
  // The sent and the received code differ, so a failed search below tells whether the request or
  // the answer leaked.
  const std::string revogado = "A1B2C3D4E5F6G7H8I9J0K1L2M3N4O5P6Q7R8";
  const std::string novo = "Z9Y8X7W6V5U4T3S2R1Q0P9O8N7M6L5K4J3I2";
  nfe_.Configuracoes().Geral().SetModeloDF(nfe::moNFCe);
  nfe_.Configuracoes().WebServices().SetUF("AM");
  nfe_.Configuracoes().Arquivos().SetIniServicos(dir_ / "sem-tabela.ini");  // the compiled-in table
  // Both switches are on because the counts at the end expect the plain message and its SOAP form.
  nfe_.Configuracoes().Geral().Salvar = true;
  nfe_.Configuracoes().WebServices().Salvar = true;
  std::string enviado;
  // Takes the place of the network: it keeps the envelope for the checks and fills in the answer
  // and both result codes by reference.
  nfe_.OnTransmit = [&](const std::string& envelope, const std::string&, const std::string&, const std::string&,
                        std::string& r, int32_t& http, int32_t& interno) {
    enviado = envelope;
    // The second code sits in a prefixed tag and has an X added. The masking must therefore cope
    // with nfe:codigoCsc, and the search for novo finds either code, since novo is the beginning
    // of the second.
    r = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<cscNFCeResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe\">"
        "<retAdmCscNFCe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
        "<indOp>2</indOp><cStat>151</cStat><xMotivo>CSC gerado</xMotivo>"
        "<dadosCsc><idCsc>000002</idCsc><codigoCsc>" + novo + "</codigoCsc></dadosCsc>"
        "<dadosCsc><idCsc>000003</idCsc><nfe:codigoCsc xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\">" +
        novo + "X</nfe:codigoCsc></dadosCsc>"
        "</retAdmCscNFCe></cscNFCeResult></soap:Body></soap:Envelope>";
    http = 200;
    interno = 0;
  };
  nfe::TAdministrarCSCNFCe& csc = nfe_.WebServices().AdministrarCSCNFCe;
  csc.raizCNPJ = "11222333";
  csc.indOp = foundation::ioRevogaCSC;
  csc.idCsc = 1;
  csc.codigoCsc = revogado;
  csc.Executar();

  EXPECT_NE(enviado.find("<codigoCsc>" + revogado + "</codigoCsc>"), std::string::npos) << enviado;
  // An assertion that stops the test, because the next line reads item 0.
  ASSERT_GE(csc.RetAdmCSCNFCe().dadosCsc.Count(), 1);
  EXPECT_EQ(csc.RetAdmCSCNFCe().dadosCsc[0].codigoCsc, novo);
  const std::string pasta = nfe_.Configuracoes().Arquivos().PathSalvar();
  const auto arquivos = rtl::ListFiles(pasta, "*.xml");
  int pedidos = 0, respostas = 0;
  for (const std::string& nome : arquivos) {
    const std::string texto = rtl::ReadFileBytes(rtl::IncludeTrailingPathDelimiter(pasta) + nome);
    EXPECT_EQ(texto.find(revogado), std::string::npos) << nome;
    EXPECT_EQ(texto.find(novo), std::string::npos) << nome;
    // The pattern leaves out the opening bracket, so it matches the plain and the prefixed tag.
    // The mask is eight asterisks although the codes have 36 and 37 characters, so it does not
    // give away their length.
    EXPECT_NE(texto.find("codigoCsc>********</"), std::string::npos) << nome << ": " << texto;
    pedidos += nome.find("-ped-csc") != std::string::npos;
    // A request name also contains "-csc", so it has to be excluded here or it would count as an
    // answer too.
    respostas += nome.find("-csc") != std::string::npos && nome.find("-ped-csc") == std::string::npos;
  }
  EXPECT_EQ(pedidos, 2) << ::testing::PrintToString(arquivos);  // the message and its SOAP form
  EXPECT_EQ(respostas, 2) << ::testing::PrintToString(arquivos);
  // The envelope and answer stay whole for the rest of the call.
  EXPECT_NE(csc.Envelope.find(revogado), std::string::npos);
  EXPECT_NE(csc.Resposta.find(novo), std::string::npos);
}

}  // namespace
