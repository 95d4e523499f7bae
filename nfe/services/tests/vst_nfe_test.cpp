// The NF-e component: service look-up through the shipped address table
// (checked against the authorities' published addresses), status changes, the
// printer link, the withdrawn services, the status-code sets and the invoice
// file locator.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/vst_nfe_exception.h"
#include "nfe_services_test_util.h"
#include "rtl/files.h"

namespace {

using foundation::taHomologacao;
using foundation::taProducao;
using foundation::TfisTipoAmbiente;
using nfe::testing::ComponenteNFeTeste;

// The address an authority publishes for a service in the official table.
std::string EnderecoOficial(const std::string& sigla, TfisTipoAmbiente amb, const std::string& servico) {
  // Static, so the table is parsed at the first call and kept for the rest of the run. A failed
  // read is not tried again; the null pointer stays and the next line answers for it.
  static xmlDocPtr doc = xmlReadFile((std::string(VST_DATA_DIR) + "/authorities/nfe-wsnfe_4.00_mod55.xml").c_str(),
                                     nullptr, XML_PARSE_NONET);
  // A text and not an empty string: empty means that the authority publishes no such service, and
  // the loop below would skip it and pass without comparing anything.
  if (!doc) return "(official table not read)";
  // For SVRS in homologation this gives, for example,
  // /WS/UF[sigla='SVRS']/homologacao/NfeAutorizacao. No matching node leaves the result empty.
  const std::string xpath = "/WS/UF[sigla='" + sigla + "']/" +
                            (amb == taProducao ? "producao/" : "homologacao/") + servico;
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
  std::string url;
  if (r && r->nodesetval && r->nodesetval->nodeNr > 0) {
    // libxml2 hands over a string the caller owns, so it is copied into url before it is freed.
    xmlChar* t = xmlNodeGetContent(r->nodesetval->nodeTab[0]);
    url = reinterpret_cast<const char*>(t);
    xmlFree(t);
  }
  xmlXPathFreeObject(r);
  xmlXPathFreeContext(ctx);
  return url;
}

class VstNFeTest : public ComponenteNFeTeste {};

TEST_F(VstNFeTest, ServiceLookUpReachesThePublishedAddresses) {
  struct Caso {
    const char* uf;
    foundation::TfisTipoEmissao emissao;
    const char* autorizador;
  };
  struct Servico {
    nfe::TLayoutNFe layout;
    const char* oficial;
    double versao;
  };
  // The last column is the version expected back, not the one asked for: the look-up starts from
  // the configured layout version, and events answer with 1.
  const Servico servicos[] = {{nfe::lyNfeStatusServico, "NfeStatusServico", 4},
                              {nfe::lyNfeAutorizacao, "NfeAutorizacao", 4},
                              {nfe::lyNfeRetAutorizacao, "NfeRetAutorizacao", 4},
                              {nfe::lyNfeConsultaProtocolo, "NfeConsultaProtocolo", 4},
                              {nfe::lyNfeInutilizacao, "NfeInutilizacao", 4},
                              {nfe::lyRecepcaoEvento, "RecepcaoEvento", 1}};
  // The state decides the authoriser in normal issue, so PB is served by SVRS. In contingency the
  // issue mode decides and the state no longer matters.
  const Caso casos[] = {{"SP", foundation::teNormal, "SP"},
                        {"PB", foundation::teNormal, "SVRS"},
                        {"SP", foundation::teSVCAN, "SVCAN"},
                        {"PB", foundation::teSVCRS, "SVCRS"}};
  int comparados = 0;
  for (const Caso& k : casos) {
    for (TfisTipoAmbiente amb : {taProducao, taHomologacao}) {
      nfe_.Configuracoes().WebServices().SetUF(k.uf);
      nfe_.Configuracoes().WebServices().Ambiente = amb;
      nfe_.Configuracoes().Geral().FormaEmissao = k.emissao;
      for (const Servico& s : servicos) {
        const std::string oficial = EnderecoOficial(k.autorizador, amb, s.oficial);
        // Names the failing combination, as the comparisons below are shared by every pass.
        SCOPED_TRACE(std::string(k.uf) + "/" + k.autorizador + " " + s.oficial + (amb == taProducao ? " P" : " H"));
        if (oficial.empty()) continue;  // the contingency authorisers serve no voiding
        double versao = 0;
        std::string url, servico, acao;
        nfe_.ServicoDoLayout(s.layout, versao, url, servico, acao);
        EXPECT_EQ(url, oficial);
        EXPECT_DOUBLE_EQ(versao, s.versao);
        EXPECT_EQ(servico, "");
        EXPECT_EQ(acao, "");
        ++comparados;
      }
    }
  }
  // Four cases, two environments and six services make 48 comparisons; without voiding in the two
  // contingency cases 44 remain. The floor keeps a wrong table name from turning the test into a
  // row of skips.
  EXPECT_GE(comparados, 40);

  // The national environment: distribution and manifestation; the event
  // address asked for at 4.00 is the one of events 1.00.
  for (TfisTipoAmbiente amb : {taProducao, taHomologacao}) {
    // The version goes in as the one wanted and comes back as the one found, so it has to be set
    // to 4 again before the second look-up.
    double versao = 4;
    std::string url;
    nfe_.BuscarURLServico("NFe", "AN", amb, "NFeDistribuicaoDFe", versao, url);
    EXPECT_EQ(url, EnderecoOficial("AN", amb, "NfeDistribuicaoDFe"));
    EXPECT_DOUBLE_EQ(versao, 1.01);
    versao = 4;
    nfe_.BuscarURLServico("NFe", "AN", amb, "RecepcaoEvento", versao, url);
    EXPECT_EQ(url, EnderecoOficial("AN", amb, "RecepcaoEvento"));
    EXPECT_DOUBLE_EQ(versao, 1.0);
  }
  // The loops above leave the component on PB and SVCRS, so both settings are put back before the
  // layout versions are asked for.
  nfe_.Configuracoes().Geral().FormaEmissao = foundation::teNormal;
  nfe_.Configuracoes().WebServices().SetUF("SP");
  EXPECT_EQ(nfe_.VersaoDoLayout(nfe::lyRecepcaoEvento), "1.00");
  EXPECT_EQ(nfe_.VersaoDoLayout(nfe::lyNfeAutorizacao), "4.00");
}

TEST_F(VstNFeTest, SchemaNamesAndFilesOfTheLayouts) {
  EXPECT_EQ(nfe_.NomeSchemaDoServico("NfeStatusServico"), "consStatServ");
  EXPECT_EQ(nfe_.NomeSchemaDoServico("RecepcaoEvento"), "envEvento");
  // An unknown service gives an empty name and no exception.
  EXPECT_EQ(nfe_.NomeSchemaDoServico("Nada"), "");
  EXPECT_EQ(nfe_.ArquivoSchemaDoLayout(nfe::lyNfeAutorizacao, 4), nfe::testing::kSchemasNFe + "nfe_v4.00.xsd");
  EXPECT_EQ(nfe_.ArquivoSchemaDoLayout(nfe::lyRecepcaoEvento, 1), nfe::testing::kSchemasNFe + "envEvento_v1.00.xsd");

  EXPECT_FALSE(nfe_.UsaAutorizacao(nfe::ve300, nfe::moNFe, 35));
  EXPECT_TRUE(nfe_.UsaAutorizacao(nfe::ve310, nfe::moNFe, 13));
  // At 3.10 the consumer invoice depends on the state: code 35 uses the authorisation service and
  // 13 does not. At 4.00 the state makes no difference.
  EXPECT_TRUE(nfe_.UsaAutorizacao(nfe::ve310, nfe::moNFCe, 35));
  EXPECT_FALSE(nfe_.UsaAutorizacao(nfe::ve310, nfe::moNFCe, 13));
  EXPECT_TRUE(nfe_.UsaAutorizacao(nfe::ve400, nfe::moNFCe, 13));
}

TEST_F(VstNFeTest, StatusCodeSets) {
  for (int c : {100, 110, 150, 301, 302, 303}) {
    EXPECT_TRUE(nfe::TVstNFe::StatusConfirmado(c)) << c;
    EXPECT_TRUE(nfe::TVstNFe::StatusProcessado(c)) << c;
    EXPECT_FALSE(nfe::TVstNFe::StatusCancelado(c)) << c;
  }
  for (int c : {101, 151, 155}) {
    EXPECT_TRUE(nfe::TVstNFe::StatusCancelado(c)) << c;
    EXPECT_FALSE(nfe::TVstNFe::StatusConfirmado(c)) << c;
  }
  // Lot statuses and rejections belong to neither set, and nor does 0.
  for (int c : {0, 103, 104, 105, 204, 539}) {
    EXPECT_FALSE(nfe::TVstNFe::StatusConfirmado(c) || nfe::TVstNFe::StatusCancelado(c)) << c;
  }
}

TEST_F(VstNFeTest, StatusChangesAreReportedOnlyWhenTheValueChanges) {
  std::vector<nfe::TStatusNFe> vistos;
  // The status is read inside the handler, so the test also shows that it is already changed when
  // the handler runs. The cast holds because the sender is nfe_ itself.
  nfe_.OnStatusChange = [&](dfe::TVstDFe* s) { vistos.push_back(static_cast<nfe::TVstNFe*>(s)->Status()); };
  // The component starts idle, so this call reports nothing.
  nfe_.AlterarStatus(nfe::stnOcioso);
  nfe_.AlterarStatus(nfe::stnRecepcao);
  nfe_.AlterarStatus(nfe::stnRecepcao);
  nfe_.AlterarStatus(nfe::stnOcioso);
  EXPECT_EQ(vistos, (std::vector<nfe::TStatusNFe>{nfe::stnRecepcao, nfe::stnOcioso}));

  // E-mail: no mail component is ever linked; the status goes back to idle.
  vistos.clear();
  EXPECT_EQ(vst_test::Msg([&] { nfe_.EnviarEmail("a@b.c", "assunto"); }), "Componente VstMail não associado");
  EXPECT_EQ(vistos, (std::vector<nfe::TStatusNFe>{nfe::stnEmail, nfe::stnOcioso}));
}

TEST_F(VstNFeTest, WithdrawnServicesAreRefusedWithTheirFixedTexts) {
  std::vector<std::string> log;
  bool tratar = false;
  // The handler reads tratar by reference, so setting it to true further down changes the
  // behaviour without a new handler.
  nfe_.OnGerarLog = [&](const std::string& l, bool& t) {
    log.push_back(l);
    t = tratar;
  };
  const std::string dest =
      "Após 02/05/2017 o Web Service ConsultaNFeDest foi desativado pela SEFAZ.\rFavor utilizar o método DistribuicaoDFe.";
  const std::string down =
      "Após 02/05/2017 o Web Service DownloadNFe foi desativado pela SEFAZ.\rFavor utilizar o método DistribuicaoDFe.";
  EXPECT_EQ(vst_test::Msg([&] {
              nfe_.ConsultaNFeDest(vst_test::kCNPJCertificado, nfe::inTodas, foundation::ieTodos, "0");
            }),
            dest);
  EXPECT_EQ(vst_test::Msg([&] { nfe_.DownloadNFe(); }), down);
  tratar = true;
  // An error marked as handled in the log is not raised; the method then ends with false.
  EXPECT_FALSE(nfe_.DownloadNFe());
  // The log receives the prefix "ERRO: ", the exception does not, and a refusal is logged whether
  // it is raised or handled.
  EXPECT_EQ(log, (std::vector<std::string>{"ERRO: " + dest, "ERRO: " + down, "ERRO: " + down}));
}

// Gives just its name, so a print call falls through to the base class, whose message quotes
// ClassName.
class DANFETeste : public nfe::TVstNFeDANFEClass {
public:
  const char* ClassName() const override { return "DANFETeste"; }
};

TEST_F(VstNFeTest, PrinterLinkIsKeptOnBothSidesAndClearedOnDestruction) {
  EXPECT_EQ(vst_test::Msg([&] { nfe_.ImprimirLoteEventos(); }), "Componente DANFE não associado.");
  nfe::TVstNFe outro;
  {
    DANFETeste danfe;
    nfe_.SetDANFE(&danfe);
    EXPECT_EQ(danfe.VstNFe(), &nfe_);
    // Linking the same printer again must change nothing and must not loop between the two sides.
    nfe_.SetDANFE(&danfe);
    EXPECT_EQ(nfe_.DANFE(), &danfe);
    // Linking the printer to a second component clears the first one's link.
    danfe.SetVstNFe(&outro);
    EXPECT_EQ(nfe_.DANFE(), nullptr);
    EXPECT_EQ(outro.DANFE(), &danfe);
    EXPECT_EQ(vst_test::Msg([&] { outro.ImprimirLoteEventos(); }), "ImprimirEVENTO não implementado em: DANFETeste");
  }
  // The printer was destroyed at the end of the block while linked to outro, which must have
  // dropped its pointer.
  EXPECT_EQ(outro.DANFE(), nullptr);

  // A component destroyed first leaves the printer unlinked.
  DANFETeste danfe;
  {
    nfe::TVstNFe curto;
    curto.SetDANFE(&danfe);
  }
  EXPECT_EQ(danfe.VstNFe(), nullptr);
  EXPECT_EQ(danfe.PathPDF(), dir_ / "pdf/");
  // A folder given without a final slash comes back with one, so a file name can be appended
  // directly.
  danfe.SetPathPDF(dir_ / "x");
  EXPECT_EQ(danfe.PathPDF(), dir_ / "x/");
}

TEST_F(VstNFeTest, InvoiceFilesAreFoundInTheNFeFolderThenTheOutputFolderWhateverTheirCase) {
  const std::string saida = nfe_.Configuracoes().Arquivos().PathSalvar();
  const std::string chave = "35240511222333000181550010000012341000012345";
  EXPECT_EQ(nfe_.LocalizarArquivoNFe(chave), "");
  rtl::ForceDirectories(saida + "NFe");
  // Written to the output folder first, to show that it is the fallback: once a file exists in the
  // NFe folder, the next look-up prefers that one.
  rtl::WriteFileBytes(saida + chave + "-NFe.xml", "<a/>");
  EXPECT_EQ(nfe_.LocalizarArquivoNFe(chave), saida + chave + "-NFe.xml");
  rtl::WriteFileBytes(saida + "NFe/" + chave + "-nfe.XML", "<b/>");
  // A key with the prefix NFe and a key with the usual ending both lead to the same file as the
  // bare key.
  EXPECT_EQ(nfe_.LocalizarArquivoNFe("NFe" + chave), saida + "NFe/" + chave + "-nfe.XML");
  EXPECT_EQ(nfe_.LocalizarArquivoNFe(chave + "-nfe.xml"), saida + "NFe/" + chave + "-nfe.XML");
  // Nothing outside the output folder.
  rtl::WriteFileBytes(dir_ / "fora.xml", "<c/>");
  // Refused for its slash before any folder is searched.
  EXPECT_EQ(nfe_.LocalizarArquivoNFe("../../fora.xml"), "");
  EXPECT_EQ(nfe_.LocalizarArquivoNFe(".."), "");
}

}  // namespace
