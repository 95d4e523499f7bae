// The auxiliary clients: the generic sender posts the caller's XML unchanged
// and gives back the SOAP body; the download client saves only the invoices
// answered 140 under a valid key.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include "autoridade_local.h"
#include "nfe/services/web_services.h"
#include "rtl/files.h"

namespace {

using nfe::testing::ComponenteComAutoridade;

// Runs two auxiliary clients on the component supplied by the fixture. The generic sender talks to
// the fixture's authority process, which shows what was posted and answered. The download client
// instead gets a canned answer through OnTransmit, so the test can mix accepted, rejected and
// malformed items in one reply. Both tests end by looking at the folders, since what is written to
// disk matters as much as the returned status.
class NFeAuxiliaresTest : public ComponenteComAutoridade {};

TEST_F(NFeAuxiliaresTest, GenericSenderPostsTheXMLUnchanged) {
  // A reference, not a copy: Executar must act on the component's own client, and its results are
  // read from the same object.
  nfe::TNFeEnvioWebService& e = nfe_.WebServices().EnvioWebService;
  e.XMLPedido =
      "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
      "<xServ>STATUS</xServ></consStatServ>";
  e.URLPedido = autoridade_.Processo().Url("SP", "NFeStatusServico4");
  e.SoapActionPedido = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
  ASSERT_TRUE(e.Executar());
  // Finding the request as an exact substring of the envelope proves that it was not reformatted
  // or re-encoded.
  EXPECT_NE(e.Envelope.find(e.XMLPedido), std::string::npos);
  EXPECT_NE(e.RetornoServico.find("<cStat>107</cStat>"), std::string::npos) << e.RetornoServico;
  // The list holds a single 107, so the service was called exactly once.
  EXPECT_EQ(Cstats("NFeStatusServico4"), std::vector<int>{107});
  EXPECT_TRUE(rtl::ListFiles(nfe_.Configuracoes().Arquivos().PathSalvar(), "*.xml").empty());
}

TEST_F(NFeAuxiliaresTest, DownloadSavesOnlyTheInvoicesAnswered140UnderAValidKey) {
  const std::string chave = "35240511222333000181550010000000601000000603";
  const std::string resposta =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg>"
      "<retDownloadNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
      "<verAplic>AN</verAplic><cStat>139</cStat><xMotivo>Pedido de Download processado</xMotivo>"
      "<dhResp>2024-05-10T12:00:00-03:00</dhResp>"
      "<retNFe><chNFe>" + chave + "</chNFe><cStat>140</cStat><xMotivo>Disponibilizado</xMotivo>"
      "<procNFe><nfeProc versao=\"4.00\"/></procNFe></retNFe>"
      "<retNFe><chNFe>35240511222333000181550010000000611000000611</chNFe><cStat>632</cStat>"
      "<xMotivo>Rejeicao</xMotivo></retNFe>"
      "<retNFe><chNFe>../../fora</chNFe><cStat>140</cStat><xMotivo>x</xMotivo><procNFe><a/></procNFe></retNFe>"
      "</retDownloadNFe></nfeResultMsg></soap:Body></soap:Envelope>";
  // Stands in for the transport by filling the answer, HTTP status 200 and internal error 0. The
  // lambda captures by reference, so resposta must stay alive until Executar returns.
  nfe_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                        std::string& r, int32_t& http, int32_t& interno) {
    r = resposta;
    http = 200;
    interno = 0;
  };
  nfe_.Configuracoes().Geral().Salvar = false;  // only the invoices in the folder
  nfe_.Download().CNPJ = vst_test::kCNPJCertificado;
  // One key is requested, but the answer has three items: this key with 140, another with 632, and
  // a 140 whose chNFe is a path instead of a key.
  nfe_.Download().Chaves.New().chNFe = chave;
  nfe::TNFeDownloadNFe& d = nfe_.WebServices().DownloadNFe;
  EXPECT_TRUE(d.Executar()) << d.Msg;
  const std::string pasta = nfe_.Configuracoes().Arquivos().DownloadNFe().PathDownload;
  const auto salvos = rtl::ListFiles(pasta, "*-nfe.xml");
  // Exact equality rules out the other two items: the second fails on its status, the third on its
  // key.
  EXPECT_EQ(salvos, std::vector<std::string>{chave + "-nfe.xml"});
  EXPECT_TRUE(rtl::ListFiles(dir_.Path(), "*fora*").empty());
}

}  // namespace
#endif
