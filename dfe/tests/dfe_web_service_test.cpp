// The web-service call template: the SOAP 1.2 envelope, the saved request and
// answer, the certificate check, the transport through TDFeSSL against a
// loopback HTTPS server, the application's hooks and the error path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dfe/backends/ssl_http_comum.h"
#include "dfe/dfe_web_service.h"
#include "dfe/vst_dfe.h"
#include "family_doubles.h"
#include "foundation/time_zone.h"
#include "foundation/vst_dfe_exception.h"
#include "https_test_server.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "ssl_test_util.h"
#include "test_certs.h"

namespace {

using dfe::testing::HttpsTestServer;
using foundation::EVstDFeException;

// The two document families keep their schemas in different folders below the directory given by
// the build.
const std::string kSchemasNFe = std::string(VST_SCHEMAS_DIR) + "/ve400/";
const std::string kSchemasMDFe = std::string(VST_SCHEMAS_DIR) + "/";
// A plain C string, so joining it to another one needs a std::string on one side, as the tests do.
constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The order and spacing count, because envelopes are compared byte for byte and not as parsed XML.
constexpr const char* kAtributos =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
// The expected status request for state 35 in environment 2. It has no declaration: inside the
// envelope it stands bare, and the saved copy gets kDecl in front.
constexpr const char* kConsStatServ =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";
// The tests read 107 and its text back from the service object, and compare the saved answer with
// this string.
constexpr const char* kRetorno =
    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>";

// Wraps a result as a server would. Its declaration says "utf-8" in small letters, unlike kDecl,
// so the two can be told apart in the saved files.
std::string SoapResposta(const std::string& corpo) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                     "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>") +
         "<nfeResultMsg>" + corpo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// Returns the message of the library's exception, or a marker text if nothing was raised, so a
// missing error shows up as a plain mismatch. Other exception types pass through and fail the
// test.
std::string ErroDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVstDFeException& e) {
    return e.Message();
  }
  return "<sem erro>";
}

class WebServiceTest : public ::testing::Test {
protected:
  // HTTP libraries commonly take a proxy from these variables, which would lead the loopback calls
  // away from the test server. The removal lasts for the rest of the process.
  static void SetUpTestSuite() {
    for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
      ::unsetenv(v);
  }
  void SetUp() override {
    // The cast gives the list one element type, so both components get the same folder and log
    // hook.
    for (dfe::TVstDFe* c : {static_cast<dfe::TVstDFe*>(&nfe_), static_cast<dfe::TVstDFe*>(&mdfe_)}) {
      c->Configuracoes().Arquivos().SetPathSalvar(dir_ / "docs");
      // The second argument tells the component whether the error counts as handled. tratar_ is
      // read when the hook runs, so a test can change it between two calls.
      c->OnGerarLog = [this](const std::string& l, bool& t) {
        log_.push_back(l);
        t = tratar_;
      };
    }
    nfe_.Configuracoes().Arquivos().SetPathSchemas(kSchemasNFe);
    mdfe_.Configuracoes().Arquivos().SetPathSchemas(kSchemasMDFe);
    // Two layout versions with different addresses, so the URL of a captured send reveals which
    // version was looked up.
    Tabela("[NFe_SP_H]\r\nNfeStatusServico_4.00=https://sp/sta4\r\nNfeStatusServico_3.10=https://sp/sta3\r\n");
  }
  // The order matters: the text goes into the settings first, and loading then builds the table
  // from them.
  void Tabela(const std::string& t) {
    rtl::TStringList l;
    l.SetText(t);
    nfe_.Configuracoes().WebServices().SetParams(l);
    nfe_.CarregarTabelaServicos(false);
  }
  // Transmission replaced by the hook: records what would be sent.
  void Capturar(const std::string& resposta = SoapResposta(kRetorno)) {
    // The answer is captured by value, because the hook runs long after the argument is gone. The
    // two codes are left untouched, which the component does not treat as a failure.
    nfe_.OnTransmit = [this, resposta](const std::string& dados, const std::string& url, const std::string& acao,
                                       const std::string& mime, std::string& r, int32_t&, int32_t&) {
      enviados_.push_back({dados, url, acao, mime});
      r = resposta;
    };
  }
  // Compared as a whole list, so a file too many fails a test just as a missing one does.
  std::vector<std::string> Salvos() { return rtl::ListFiles(dir_ / "docs", "*"); }

  // One captured send; a test that calls Executar twice finds the second call at index 1.
  struct Envio {
    std::string Dados, URL, Acao, Mime;
  };
  // Members are built in this order and destroyed in reverse. The folder must come first because
  // host_ takes its path, and the host folder and the clock are in place before the components are
  // built.
  vst_test::TempDir dir_;
  vst_test::ScopedHostFolder host_{dir_.Path()};
  // Saved files without a prefix of their own are named after this time, hence the 20240517103000
  // in the expected names.
  rtl::ScopedClock clock_{std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2024, 5, 17, 10, 30, 0), -180)};
  vst_test::TVstNFeTeste nfe_;
  vst_test::TVstMDFeTeste mdfe_;
  std::vector<std::string> log_;
  // While false, an error given to the log is not handled and leaves Executar as an exception.
  bool tratar_ = false;
  std::vector<Envio> enviados_;
};

// ---------------------------------------------------------------------------
// Against the loopback HTTPS server, which requires the client certificate

class LoopbackTest : public WebServiceTest {
protected:
  // Builds on the base fixture, then swaps the invented addresses for those of a real server and
  // gives both components a certificate to present to it.
  void SetUp() override {
    WebServiceTest::SetUp();
    const auto& certs = vst_test::TestCerts::Get();
    // The server's certificate comes from the test CA, so the client has to be told to accept that
    // CA.
    dfe::SetArquivoCAsHTTPS(certs.Pem("ca"));
    HttpsTestServer::Options o;
    o.CertFile = certs.Pem("servidor");
    o.KeyFile = certs.Key("servidor");
    o.ClientCAFile = certs.Pem("ca");
    // Started before the tables are written, because they contain the address the server gives
    // out.
    server_ = std::make_unique<HttpsTestServer>(o);
    // The override table beside the host executable points at the server.
    rtl::WriteFileBytes(dir_ / "VstNFeServicos.ini",
                        "[NFe_SP_H]\r\nNfeStatusServico_4.00=" + server_->Url("/ws/NFeStatusServico4.asmx") + "\r\n");
    // For MDF-e the state's section only refers to another one: a lookup for PR in production
    // starts at MDFe_PR_P, follows Usar to MDFe_SVRS_P and finds the address there.
    rtl::WriteFileBytes(dir_ / "VstMDFeServicos.ini",
                        "[MDFe_PR_P]\r\nUsar=MDFe_SVRS_P\r\n[MDFe_SVRS_P]\r\nMDFeStatusServico_3.00=" +
                            server_->Url("/ws/MDFeStatusServico.asmx") + "\r\n");
    // Drops the invented addresses set by the base SetUp, so that the reload takes the server's
    // address from the override table.
    nfe_.Configuracoes().WebServices().Params().Clear();
    nfe_.CarregarTabelaServicos(false);
    for (dfe::TVstDFe* c : {static_cast<dfe::TVstDFe*>(&nfe_), static_cast<dfe::TVstDFe*>(&mdfe_)}) {
      dfe::TConfiguracoes& cfg = c->Configuracoes();
      cfg.Geral().SetSSLCryptLib(dfe::cryOpenSSL);
      cfg.Geral().SetSSLHttpLib(dfe::httpOpenSSL);
      cfg.Certificados().SetArquivoPFX(certs.Pfx("ecnpj"));
      cfg.Certificados().SetSenha(vst_test::kSenhaCertificados);
    }
  }
  // The CA setting belongs to the process and not to the fixture, so it has to be undone by hand.
  void TearDown() override { dfe::SetArquivoCAsHTTPS(""); }

  std::unique_ptr<HttpsTestServer> server_;
};

// The full path in one test: build, save, check the certificate, send over TLS, take the result
// out of the envelope, save again and log.
TEST_F(LoopbackTest, NFeStatusCallSendsTheEnvelopeAndSavesRequestAndAnswer) {
  server_->SetAnswer({200, "", "application/soap+xml; charset=utf-8", SoapResposta(kRetorno), 0});
  // Adds the two "-soap" files holding the complete envelopes; the plain message files are saved
  // without it.
  nfe_.Configuracoes().WebServices().Salvar = true;
  vst_test::TNFeStatusServicoTeste sta(&nfe_);
  ASSERT_TRUE(sta.Executar());
  EXPECT_EQ(sta.cStat, "107");
  EXPECT_EQ(sta.Mensagem, "Servico em Operacao");

  // The service namespace appears only on nfeDadosMsg, and there is no Header element in the 4.00
  // layout.
  const std::string envelope =
      std::string(kDecl) + "<soap12:Envelope " + kAtributos +
      "><soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">" +
      kConsStatServ + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
  const auto reqs = server_->Requests();
  // Stops the test if the count is wrong, since the lines below index the first request.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Target, "/ws/NFeStatusServico4.asmx");
  EXPECT_EQ(reqs[0].Body, envelope);
  // The subject is the one the server saw in the handshake, so this shows that the configured
  // certificate was really presented.
  EXPECT_NE(reqs[0].ClientSubject.find(vst_test::kCNPJCertificado), std::string::npos);
  EXPECT_NE(reqs[0].Header("SOAPAction").find("NFeStatusServico4/nfeStatusServicoNF"), std::string::npos);

  // The names are the fixed time, then the service's suffix ("ped-sta" for the request, "sta" for
  // the answer), then "-soap" for an envelope.
  EXPECT_EQ(Salvos(), (std::vector<std::string>{"20240517103000-ped-sta-soap.xml", "20240517103000-ped-sta.xml",
                                               "20240517103000-sta-soap.xml", "20240517103000-sta.xml"}));
  const std::string docs = dir_ / "docs/";
  // The saved request carries the declaration, although the same message went out without one of
  // its own inside the envelope.
  EXPECT_EQ(rtl::ReadFileBytes(docs + "20240517103000-ped-sta.xml"), kDecl + std::string(kConsStatServ));
  EXPECT_EQ(rtl::ReadFileBytes(docs + "20240517103000-ped-sta-soap.xml"), envelope);
  // Only the content of nfeResultMsg is saved here, with kDecl in front, while the "-soap" file
  // keeps the server's bytes as they came.
  EXPECT_EQ(rtl::ReadFileBytes(docs + "20240517103000-sta.xml"), kDecl + std::string(kRetorno));
  EXPECT_EQ(rtl::ReadFileBytes(docs + "20240517103000-sta-soap.xml"), SoapResposta(kRetorno));
  // The saved request is a valid message of the official layout.
  EXPECT_EQ(vst_test::Run("xmllint --noout --schema '" + kSchemasNFe + "consStatServ_v4.00.xsd' '" + docs +
                          "20240517103000-ped-sta.xml' 2>&1"),
            docs + "20240517103000-ped-sta.xml validates");
  EXPECT_EQ(log_, (std::vector<std::string>{"Inicio TNFeStatusServico", "Status: 107 - Servico em Operacao"}));
  // The status has to return to idle once the call is over, or the component would go on showing a
  // running service.
  EXPECT_EQ(nfe_.Status(), vst_test::stIdle);
}

TEST_F(LoopbackTest, MDFeStatusCallCarriesTheHeader) {
  const std::string ret =
      "<retConsStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><cStat>107</cStat>"
      "<xMotivo>Servico em operacao</xMotivo></retConsStatServMDFe>";
  server_->SetAnswer({200, "", "application/soap+xml; charset=utf-8", SoapResposta(ret), 0});
  // State and environment decide three things: the table section, cUF 41 in the header and tpAmb 1
  // in the message.
  mdfe_.Configuracoes().WebServices().SetUF("PR");
  mdfe_.Configuracoes().WebServices().Ambiente = foundation::taProducao;
  vst_test::TMDFeStatusServicoTeste sta(&mdfe_);
  ASSERT_TRUE(sta.Executar());
  const auto reqs = server_->Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // Unlike the NF-e 4.00 envelope, this one has a Header with the state code and the layout
  // version, and the same namespace is written on header and data.
  EXPECT_EQ(reqs[0].Body,
            std::string(kDecl) + "<soap12:Envelope " + kAtributos +
                "><soap12:Header><mdfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\">"
                "<cUF>41</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg></soap12:Header><soap12:Body>"
                "<mdfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\">"
                "<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>1</tpAmb>"
                "<xServ>STATUS</xServ></consStatServMDFe></mdfeDadosMsg></soap12:Body></soap12:Envelope>");
  EXPECT_EQ(rtl::ReadFileBytes(dir_ / "docs/20240517103000-sta.xml"), kDecl + ret);
}

// The certificate is replaced after SetUp and the password stays, so the load works and only the
// validity date can stop the call.
TEST_F(LoopbackTest, ExpiredCertificateIsRefusedBeforeAnythingIsSent) {
  nfe_.Configuracoes().Certificados().SetArquivoPFX(vst_test::TestCerts::Get().Pfx("expirado"));
  vst_test::TNFeStatusServicoTeste sta(&nfe_);
  // Taken from the certificate itself, because the test certificates are generated and their exact
  // date is not fixed here. The next check makes sure that it lies in the past.
  const std::string validade = rtl::FormatDateTime("dd/mm/yyyy", nfe_.SSL().ValidadeCertificado());
  EXPECT_TRUE(validade.ends_with("/2020") || validade.ends_with("/2021")) << validade;
  EXPECT_EQ(ErroDe([&] { sta.Executar(); }),
            "WebService Consulta Status serviço:\r\nData de Validade do Certificado já expirou: " + validade);
  EXPECT_EQ(server_->RequestCount(), 0);
  // The request file is there although nothing was sent: the message is saved before the
  // certificate is checked.
  EXPECT_EQ(Salvos(), std::vector<std::string>{"20240517103000-ped-sta.xml"});

  // Not checked when the setting says so: the server is reached (and refuses the TLS client).
  nfe_.Configuracoes().Certificados().VerificarValidade = false;
  // Only the start of the transport's text is looked for, since the rest depends on how the TLS
  // refusal is reported.
  EXPECT_NE(ErroDe([&] { sta.Executar(); }).find("Erro Interno:"), std::string::npos);
}

// The server fails first and is switched to a good answer from inside the hook, between the two
// attempts.
TEST_F(LoopbackTest, RetryHookRepeatsAFailedSend) {
  server_->SetAnswer({500, "", "text/html", "<html>erro</html>", 0});
  std::vector<std::pair<int32_t, std::string>> falhas;
  nfe_.OnTransmitError = [&](int32_t http, int32_t, const std::string& url, const std::string& dados,
                             const std::string&, bool& retentar, bool&) {
    falhas.push_back({http, url});
    EXPECT_TRUE(dados.starts_with(kDecl));
    // True at the first failure, when the list has one entry, and false from the second on, so the
    // test cannot send for ever.
    retentar = falhas.size() == 1;
    server_->SetAnswer({200, "", "application/soap+xml; charset=utf-8", SoapResposta(kRetorno), 0});
  };
  vst_test::TNFeStatusServicoTeste sta(&nfe_);
  EXPECT_TRUE(sta.Executar());
  // Two requests but one call of the hook: the second attempt succeeded and was not reported.
  EXPECT_EQ(server_->RequestCount(), 2);
  ASSERT_EQ(falhas.size(), 1u);
  EXPECT_EQ(falhas[0].first, 500);
  EXPECT_EQ(falhas[0].second, server_->Url("/ws/NFeStatusServico4.asmx"));
  EXPECT_EQ(sta.Resposta, SoapResposta(kRetorno));

  // Without a retry the transport's error leaves through the error path.
  server_->SetAnswer({500, "", "text/html", "<html>erro</html>", 0});
  // With no hook there is nobody to ask for a retry, so one failed send ends the call.
  nfe_.OnTransmitError = nullptr;
  const std::string erro = ErroDe([&] { sta.Executar(); });
  EXPECT_TRUE(erro.starts_with("WebService Consulta Status serviço:\r\nErro Interno: ")) << erro;
  EXPECT_NE(erro.find("Erro HTTP: 500"), std::string::npos) << erro;
}

// ---------------------------------------------------------------------------
// The envelope and the saved files, with the transmission hook

// A service whose parts the tests choose.
class ServicoLivre : public vst_test::TNFeWebServiceTeste {
public:
  // The layout name has to match an entry of the table built in SetUp, since the address is found
  // through it. The suffixes name the saved request and answer.
  explicit ServicoLivre(vst_test::TVstNFeTeste* o) : TNFeWebServiceTeste(o) {
    NomeServicoLayout = "NfeStatusServico";
    SufixoEnvio = "ped-x";
    SufixoResposta = "x";
  }
  const char* ClassName() const override { return "ServicoLivre"; }
  // Read anew at each call, so one object can be changed between two runs. An empty Prefixo means
  // the base class chooses the file prefix.
  std::string Dados = "<x/>", Acao = "http://ns/acao", Prefixo;
  // Stands in for reading the answer. It must fill RetornoServico, and its return value becomes
  // the result of the step.
  std::function<bool(ServicoLivre&)> Tratar = [](ServicoLivre& s) {
    s.RetornoServico = "<ret/>";
    return true;
  };
  void Clear() override { TNFeWebServiceTeste::Clear(); }
  using TNFeWebServiceTeste::CopiarOpcoesGerador;

protected:
  // The namespace set here appears on the header and data elements of the envelope; the action
  // goes to the transport separately.
  void DefinirServicoEAction() override {
    Servico = "http://ns/wsdl";
    SoapAction = Acao;
  }
  void DefinirDadosMsg() override { DadosMsg = Dados; }
  bool TratarResposta() override { return Tratar(*this); }
  std::string PrefixoArquivo() override { return Prefixo.empty() ? TNFeWebServiceTeste::PrefixoArquivo() : Prefixo; }
};

TEST_F(WebServiceTest, EnvelopeHeaderFollowsTheLayoutVersion) {
  Capturar();
  ServicoLivre s(&nfe_);
  s.VersaoLayout = 3.10;  // the 3.10 schema is present: header with cUF and versaoDados
  ASSERT_TRUE(s.Executar());
  ASSERT_EQ(enviados_.size(), 1u);
  // Version 3.10 selects the second entry of the table, so address and header follow the same
  // setting.
  EXPECT_EQ(enviados_[0].URL, "https://sp/sta3");
  EXPECT_EQ(enviados_[0].Dados, std::string(kDecl) + "<soap12:Envelope " + kAtributos +
                                    "><soap12:Header><nfeCabecMsg xmlns=\"http://ns/wsdl\"><cUF>35</cUF>"
                                    "<versaoDados>3.10</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body>"
                                    "<nfeDadosMsg xmlns=\"http://ns/wsdl\"><x/></nfeDadosMsg></soap12:Body>"
                                    "</soap12:Envelope>");
  // The same object is used again, so a header left over from the 3.10 call would show up in this
  // envelope.
  s.VersaoLayout = 4;
  ASSERT_TRUE(s.Executar());
  EXPECT_EQ(enviados_[1].Dados, std::string(kDecl) + "<soap12:Envelope " + kAtributos +
                                    "><soap12:Body><nfeDadosMsg xmlns=\"http://ns/wsdl\"><x/></nfeDadosMsg>"
                                    "</soap12:Body></soap12:Envelope>");
  EXPECT_EQ(s.ElementoCabecalho, "nfeCabecMsg");  // restored when the call ends
  EXPECT_EQ(enviados_[1].Acao, "http://ns/acao");
  // Without a MIME type set on the service the hook gets an empty one; no default is filled in at
  // this level.
  EXPECT_EQ(enviados_[1].Mime, "");
}

TEST_F(WebServiceTest, DeclarationActionAndMimeType) {
  Capturar();
  ServicoLivre s(&nfe_);
  // A lone "*" stands for "no action" and reaches the hook as an empty string.
  s.Acao = "*";
  s.MimeType = "text/plain";
  ASSERT_TRUE(s.Executar());
  EXPECT_EQ(enviados_[0].Acao, "");
  // With a MIME type of its own the envelope goes out without the XML declaration, unlike in the
  // test above.
  EXPECT_TRUE(enviados_[0].Dados.starts_with("<soap12:Envelope "));
  EXPECT_EQ(enviados_[0].Mime, "text/plain");

  // A signed request is saved and sent as it was built.
  s.MimeType.clear();
  // The MIME type is empty again, so the missing declaration in this envelope is due to the
  // Signature element in the data alone.
  s.Dados = "<x><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></x>";
  ASSERT_TRUE(s.Executar());
  EXPECT_TRUE(enviados_[1].Dados.starts_with("<soap12:Envelope "));
  EXPECT_EQ(rtl::ReadFileBytes(dir_ / "docs/20240517103000-ped-x.xml"), kDecl + s.Dados);
}

TEST_F(WebServiceTest, WhatIsSavedFollowsTheSuffixesAndSettings) {
  Capturar();
  ServicoLivre s(&nfe_);
  // An empty suffix switches off the saving of that side. With the request suffix gone, both
  // request files are missing while both answer files are written.
  s.SufixoEnvio.clear();
  nfe_.Configuracoes().WebServices().Salvar = true;
  ASSERT_TRUE(s.Executar());
  EXPECT_EQ(Salvos(), (std::vector<std::string>{"20240517103000-x-soap.xml", "20240517103000-x.xml"}));

  // Turns off the plain message files only; the "-soap" files depend on the web-service setting,
  // which is still on.
  nfe_.Configuracoes().Geral().Salvar = false;
  s.SufixoEnvio = "ped-y";
  s.SufixoResposta.clear();
  // Half an hour later, so files of the second call get names of their own and cannot hide behind
  // those of the first.
  rtl::ScopedClock outraHora(std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2024, 5, 17, 11, 0, 0), -180));
  ASSERT_TRUE(s.Executar());
  EXPECT_EQ(Salvos(), (std::vector<std::string>{"20240517103000-x-soap.xml", "20240517103000-x.xml",
                                               "20240517110000-ped-y-soap.xml"}));
}

TEST_F(WebServiceTest, PrefixesThatAreNoPlainNameAreReplaced) {
  Capturar();
  ServicoLivre s(&nfe_);
  // Climbing out of the folder, an absolute path, a blank and a line break. The clock stands
  // still, so the four calls fall back to the same time prefix and write the same two files.
  for (const char* p : {"../../fora", "/tmp/x", "a b", "351805\n"}) {
    s.Prefixo = p;
    ASSERT_TRUE(s.Executar());
  }
  EXPECT_EQ(Salvos(), (std::vector<std::string>{"20240517103000-ped-x.xml", "20240517103000-x.xml"}));
  EXPECT_FALSE(rtl::FileExists(dir_ / "fora-ped-x.xml"));
  EXPECT_NE(log_[1].find("Prefixo de arquivo recusado: \"../../fora\""), std::string::npos) << log_[1];
  // A 44-digit access key, the ordinary prefix for a document, is accepted unchanged.
  s.Prefixo = "35180511222333000181550010000000011000000017";
  ASSERT_TRUE(s.Executar());
  EXPECT_TRUE(rtl::FileExists(dir_ / "docs/35180511222333000181550010000000011000000017-x.xml"));
}

TEST_F(WebServiceTest, FailuresInTheHooksAndTheAnswer) {
  std::vector<std::pair<int32_t, int32_t>> codigos;
  // Fails without throwing: the codes alone make the component treat the send as failed, even
  // though some answer text was returned.
  nfe_.OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&,
                       std::string& r, int32_t& http, int32_t& interno) {
    r = "parcial";
    http = 503;
    interno = 12029;
  };
  // Captured by reference by the error hook, so the second call can reuse the hook with another
  // verdict.
  bool tratado = false;
  nfe_.OnTransmitError = [&](int32_t http, int32_t interno, const std::string&, const std::string&,
                             const std::string&, bool&, bool& t) {
    codigos.push_back({http, interno});
    t = tratado;
  };
  vst_test::TNFeStatusServicoTeste sta(&nfe_);
  EXPECT_EQ(ErroDe([&] { sta.Executar(); }), "WebService Consulta Status serviço:\r\nErro ao Transmitir");
  EXPECT_EQ(codigos, (std::vector<std::pair<int32_t, int32_t>>{{503, 12029}}));
  // The partial text must not be taken for an answer, so only the request is on disk.
  EXPECT_EQ(Salvos(), std::vector<std::string>{"20240517103000-ped-sta.xml"});  // no answer saved
  EXPECT_EQ(nfe_.Status(), vst_test::stIdle);

  // Handled: the loop ends with an empty answer, which the NF-e service refuses.
  tratado = true;
  // The transmission error is gone, but the call still fails one step later, and the HTTP code is
  // put into the text because there is no answer to show.
  EXPECT_EQ(ErroDe([&] { sta.Executar(); }),
            "WebService Consulta Status serviço:\r\nErro ao obter resposta do webservice. (HTTP 503)");
  EXPECT_EQ(sta.Resposta, "");

  // An answer without the result element: the raw answer is shown.
  nfe_.OnTransmitError = nullptr;
  // Replaces the failing hook. The codes now stay untouched, so the send succeeds and the fault
  // lies in the content of the answer.
  Capturar("<html>manutencao</html>");
  EXPECT_EQ(ErroDe([&] { sta.Executar(); }),
            "WebService Consulta Status serviço:\r\nErro ao obter resposta do webservice.\r\n"
            "<html>manutencao</html>");

  // Marked handled by the log: Executar returns false.
  tratar_ = true;
  // The same error as before no longer leaves as an exception. The caller sees false, and the text
  // is found only in the log, after "ERRO: ".
  EXPECT_FALSE(sta.Executar());
  EXPECT_EQ(log_.back(),
            "ERRO: WebService Consulta Status serviço:\r\nErro ao obter resposta do webservice.\r\n"
            "<html>manutencao</html>");
}

// Only the base operations: every step a service must supply reports itself.
class ServicoCru : public dfe::TDFeWebService {
public:
  using TDFeWebService::TDFeWebService;
  const char* ClassName() const override { return "ServicoCru"; }
};

TEST_F(WebServiceTest, BaseStepsReportWhatTheServiceDidNotSupply) {
  ServicoCru cru(&nfe_);
  // Nothing handles the log yet, so the first step without an implementation ends the call.
  EXPECT_EQ(ErroDe([&] { cru.Executar(); }), "DefinirURL não implementado para: ServicoCru");
  // With the errors handled, the template carries on after each report, so a single run shows them
  // all.
  tratar_ = true;
  log_.clear();
  Capturar("<r/>");
  EXPECT_FALSE(cru.Executar());
  // The order of the lines is the order of the steps: address, service and action, data, version
  // for the header, reading the answer.
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "Inicio ServicoCru", "ERRO: DefinirURL não implementado para: ServicoCru",
                      "ERRO: URL não definida para: ServicoCru",
                      "ERRO: DefinirServicoEAction não implementado para: ServicoCru",
                      "ERRO: Servico não definido para: ServicoCru", "ERRO: SoapAction não definido para: ServicoCru",
                      "ERRO: DefinirDadosMsg não implementado para: ServicoCru",
                      "ERRO: GerarVersaoDadosSoap não implementado para: ServicoCru",
                      "ERRO: TratarResposta não implementado para: ServicoCru"}));
  // The envelope is still sent. It has empty namespaces and data and no versaoDados, while cUF
  // comes from the configuration and not from the service.
  EXPECT_EQ(enviados_[0].Dados, std::string(kDecl) + "<soap12:Envelope " + kAtributos +
                                    "><soap12:Header><nfeCabecMsg xmlns=\"\"><cUF>35</cUF></nfeCabecMsg>"
                                    "</soap12:Header><soap12:Body><nfeDadosMsg xmlns=\"\"></nfeDadosMsg>"
                                    "</soap12:Body></soap12:Envelope>");
}

TEST_F(WebServiceTest, ReturnMessageIsShownWhenVisualizarIsSet) {
  std::vector<std::string> mostradas;
  // The display function is set for the whole process and refers to a local vector, so it must not
  // be called once this test is over.
  dfe::SetExibirMensagemWS([&](const std::string& m) { mostradas.push_back(m); });
  Capturar();
  vst_test::TNFeStatusServicoTeste sta(&nfe_);
  nfe_.Configuracoes().WebServices().Visualizar = true;
  ASSERT_TRUE(sta.Executar());
  dfe::SetExibirMensagemWS(nullptr);
  // The text equals the log line of a successful status call and is shown once.
  EXPECT_EQ(mostradas, std::vector<std::string>{"Status: 107 - Servico em Operacao"});
}

TEST_F(WebServiceTest, WriterOptionsAndTimeZoneComeFromTheConfiguration) {
  ServicoLivre s(&nfe_);
  dfe::TConfiguracoes& c = nfe_.Configuracoes();
  // Most values here are set away from what the writer options would hold anyway, so the copy can
  // be seen.
  c.Geral().RetirarAcentos = false;
  c.Geral().IdentarXML = true;
  c.Geral().SetFormatoAlerta("%TAG%: %MSG%");
  c.WebServices().QuebradeLinha = ";";
  c.WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzManual);
  c.WebServices().TimeZoneConf().SetTimeZoneStr("-05:00");
  foundation::TTimeZoneConf anterior;
  // The call under test changes the process-wide time zone as well as the options, so its state is
  // copied here and put back at the end.
  anterior.Assign(foundation::TimeZoneConfGlobal());
  foundation::TGeradorOpcoes o;
  s.CopiarOpcoesGerador(o);
  EXPECT_FALSE(o.RetirarAcentos);
  // Not set by this test: the value comes from the configuration's own default.
  EXPECT_TRUE(o.RetirarEspacos);
  EXPECT_TRUE(o.IdentarXML);
  EXPECT_EQ(o.FormatoAlerta, "%TAG%: %MSG%");
  EXPECT_EQ(o.QuebraLinha, ";");
  // Copying the options has a side effect, and this is it: the zone from the web-service settings
  // becomes the global one.
  EXPECT_EQ(foundation::TimeZoneConfGlobal().TimeZoneStr(), "-05:00");
  foundation::TimeZoneConfGlobal().Assign(anterior);
}

// An integrator that answers as told and records its command.
class IntegradorTeste : public dfe::TVstIntegrador {
public:
  std::string RespostaDada;
  int Limpezas = 0;
  std::vector<std::string> Comandos;
  // Counts the calls and empties the parameters, so a command cannot carry entries over from the
  // one before.
  void Limpar() override {
    ++Limpezas;
    Parametros.Clear();
  }
  // Keeps the parameters as text at this moment, because a later Limpar would take them away
  // before the test can look.
  std::string Enviar(bool) override {
    Comandos.push_back(Parametros.Text());
    return RespostaDada;
  }
};

TEST_F(WebServiceTest, IntegratorCarriesTheEnvelopeWhenLinked) {
  IntegradorTeste integrador;
  // The component is given the address of a local object, so the link is cut again before the test
  // ends.
  nfe_.SetIntegrador(&integrador);
  ServicoLivre s(&nfe_);
  // The fields are separated by "|". The seventh holds the answer in Base64, and Resposta must
  // contain its decoded text.
  integrador.RespostaDada = "1|2|3|4|5|6|" + rtl::EncodeBase64("<ret>ok</ret>");
  ASSERT_TRUE(s.Executar());
  EXPECT_EQ(s.Resposta, "<ret>ok</ret>");
  ASSERT_EQ(integrador.Comandos.size(), 1u);
  rtl::TStringList comando;
  // The command is a list of name=value lines, so it is read back into a string list to look up
  // single entries.
  comando.SetText(integrador.Comandos[0]);
  EXPECT_EQ(comando.Values("versaoDados"), "4.00");
  EXPECT_EQ(comando.Values("cUF"), "35");
  // The integrator receives the complete envelope, declaration included, packed in Base64 so that
  // its line breaks and quotes cannot disturb the list.
  EXPECT_EQ(rtl::DecodeBase64(comando.Values("dados")), s.Envelope);
  EXPECT_TRUE(s.Envelope.starts_with(kDecl));
  // At least two, so that the parameters are emptied more than once around a single command.
  EXPECT_GE(integrador.Limpezas, 2);

  // A single field, far short of the seven in the good answer, is reported as invalid.
  integrador.RespostaDada = "1";
  EXPECT_EQ(ErroDe([&] { s.Executar(); }), "\r\nResposta do Integrador inválida");
  // Here the third field is the message and reaches the caller. Both texts start with a line
  // break, as no service title comes before it.
  integrador.RespostaDada = "999|x|Integrador ocupado";
  EXPECT_EQ(ErroDe([&] { s.Executar(); }), "\r\nIntegrador ocupado");
  nfe_.SetIntegrador(nullptr);
}

}  // namespace
