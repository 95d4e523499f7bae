// The taxpayer-registry query and the DF-e distribution against the local
// authority, and a distribution answer whose documents name themselves with
// something other than a key or an event Id.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include "autoridade_local.h"
#include "dfe/doc_zip.h"
#include "nfe/services/web_services.h"
#include "rtl/files.h"
#include "rtl/strings.h"

namespace {

using nfe::testing::ComponenteComAutoridade;

// Each test fills the inputs of a service object owned by nfe_, calls Executar and reads the
// outcome from that same object. The first two need an invoice authorised beforehand, because the
// registry and the distribution answer from what the authority already holds. The last one
// supplies the whole answer through OnTransmit, so it can contain documents with unusable names.
class NFeConsultaDistTest : public ComponenteComAutoridade {};

TEST_F(NFeConsultaDistTest, RegistryKnowsTheIssuersItAuthorised) {
  Adicionar(50);
  ASSERT_TRUE(nfe_.Enviar(1, false));
  // A reference to the component's own object: both queries below reuse it, and cStat holds the
  // code of the latest call.
  nfe::TNFeConsultaCadastro& c = nfe_.WebServices().ConsultaCadastro;
  c.CNPJ = vst_test::kCNPJCertificado;
  EXPECT_TRUE(c.Executar()) << c.Msg;
  EXPECT_EQ(c.cStat, 111);
  EXPECT_EQ(c.UF, "SP");
  ASSERT_GE(c.RetConsCad().InfCad.Count(), 1);
  EXPECT_EQ(c.RetConsCad().InfCad[0].CNPJ, vst_test::kCNPJCertificado);

  // A registry refusal makes Executar return false instead of raising, and cStat still carries the
  // authority's code.
  c.CNPJ = "11444777000161";
  EXPECT_FALSE(c.Executar());
  EXPECT_EQ(c.cStat, 259);
}

TEST_F(NFeConsultaDistTest, DistributionDeliversTheInvoicesAddressedToTheCompany) {
  nfe::TNFe n = nfe::testing::MakeNFe55();
  n.Ide.nNF = 51;
  n.Dest.CNPJCPF = vst_test::kCNPJCertificado;  // the company receives its own invoice
  // NFeDoCertificado sets the issuer and then calls AtualizarChave, so the number has to be set
  // before this line for the key to agree with it.
  nfe_.NotasFiscais().Add().NFe() = nfe::testing::NFeDoCertificado(n);
  ASSERT_TRUE(nfe_.Enviar(1, false));
  const std::string chave = nfe_.NotasFiscais()[0].NumID();

  nfe::TDistribuicaoDFe& d = nfe_.WebServices().DistribuicaoDFe;
  d.cUFAutor = 35;
  d.CNPJCPF = vst_test::kCNPJCertificado;
  // Starting from zero puts the invoice just authorised within the range asked for.
  d.ultNSU = "0";
  ASSERT_TRUE(d.Executar()) << d.Msg;
  EXPECT_EQ(d.RetDistDFeInt().cStat, 138);
  // The request goes to the national path although the author state is 35.
  EXPECT_EQ(autoridade_.Pedidos("NFeDistribuicaoDFe").front().path, "/AN/NFeDistribuicaoDFe");
  ASSERT_GE(d.ListaArquivos.IndexOf(chave + "-nfe.xml"), 0) << d.ListaArquivos.Text();
  const std::string pasta = nfe_.Configuracoes().Arquivos().DownloadNFe().PathDownload;
  EXPECT_FALSE(rtl::ListFiles(pasta, "*.xml").empty());

  // Past the last number: nothing more.
  d.ultNSU = d.RetDistDFeInt().ultNSU;
  // With the answer's own ultNSU as the new start, 137 still counts as success. The list describes
  // the latest call only: a name kept from the first query would make the count at least 1.
  EXPECT_TRUE(d.Executar());
  EXPECT_EQ(d.RetDistDFeInt().cStat, 137);
  EXPECT_EQ(d.ListaArquivos.Count(), 0);
}

TEST_F(NFeConsultaDistTest, DocumentsWithoutAValidKeyOrIdAreNotSaved) {
  // The event's chNFe has 44 digits, so only its Id, with path parts where digits belong, is unfit
  // for a file name.
  const std::string evento =
      "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\">"
      "<infEvento Id=\"ID../../../fora\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
      "<chNFe>35240511222333000181550010000000511000000016</chNFe><dhEvento>2024-05-10T11:00:00-03:00</dhEvento>"
      "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento></infEvento></evento>"
      "</procEventoNFe>";
  // In the summary it is the key itself that holds path parts.
  const std::string resumo =
      "<resNFe versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>../../x</chNFe>"
      "<CNPJ>11222333000181</CNPJ><xNome>A</xNome><IE>1</IE><dhEmi>2024-05-10T11:00:00-03:00</dhEmi>"
      "<tpNF>1</tpNF><vNF>1.00</vNF><dhRecbto>2024-05-10T11:00:00-03:00</dhRecbto><nProt>1</nProt>"
      "<cSitNFe>1</cSitNFe></resNFe>";
  // Apart from the two names this is an ordinary successful answer: status 138, ultNSU equal to
  // maxNSU, and each document gzipped and then encoded in base64 inside its docZip.
  const std::string resposta =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
      "<nfeDistDFeInteresseResponse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\">"
      "<nfeDistDFeInteresseResult><retDistDFeInt versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "<tpAmb>2</tpAmb><verAplic>AN</verAplic><cStat>138</cStat><xMotivo>Documento(s) localizado(s)</xMotivo>"
      "<dhResp>2024-05-10T12:00:00-03:00</dhResp><ultNSU>000000000000002</ultNSU><maxNSU>000000000000002</maxNSU>"
      "<loteDistDFeInt><docZip NSU=\"000000000000001\" schema=\"procEventoNFe_v1.00.xsd\">" +
      rtl::EncodeBase64(dfe::CompactarGzip(evento)) +
      "</docZip><docZip NSU=\"000000000000002\" schema=\"resNFe_v1.01.xsd\">" +
      rtl::EncodeBase64(dfe::CompactarGzip(resumo)) +
      "</docZip></loteDistDFeInt></retDistDFeInt></nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse>"
      "</soap:Body></soap:Envelope>";
  // The handler sets the text, the HTTP status and the internal code. It holds resposta by
  // reference, so that string must outlive Executar.
  nfe_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                        std::string& r, int32_t& http, int32_t& interno) {
    r = resposta;
    http = 200;
    interno = 0;
  };
  // With event saving on, the event's absence from the list comes from its Id and not from the
  // setting.
  nfe_.Configuracoes().Arquivos().SalvarEvento = true;
  nfe::TDistribuicaoDFe& d = nfe_.WebServices().DistribuicaoDFe;
  d.CNPJCPF = vst_test::kCNPJCertificado;
  d.ultNSU = "0";
  // An unusable document is left out without failing the whole answer. Msg identifies it by NSU,
  // the one identifier here that does not come from the document itself.
  ASSERT_TRUE(d.Executar());
  EXPECT_EQ(d.ListaArquivos.Count(), 0) << d.ListaArquivos.Text();
  EXPECT_NE(d.Msg.find("NSU 000000000000001"), std::string::npos) << d.Msg;
  EXPECT_NE(d.Msg.find("NSU 000000000000002"), std::string::npos) << d.Msg;
  EXPECT_FALSE(rtl::FileExists(dir_ / "fora-procEventoNFe.xml"));
  EXPECT_TRUE(rtl::ListFiles(dir_.Path(), "*fora*").empty());
}

}  // namespace
#endif
