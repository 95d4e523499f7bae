// The MDF-e component end to end against the local authority
// (tools/authority): service status, a road manifest sent and polled to its
// protocol with the processed manifest saved, valid and verified, the query,
// the not-closed query, driver inclusion, closing and cancellation, and the
// component's status changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authority_process.h"
#include "dfe/tests/family_doubles.h"
#include "mdfe/env_evento_mdfe.h"
#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe/web_services_mdfe.h"
#include "autoridade_mdfe.h"
#include "mdfe_fixtures.h"
#include "mdfe_test_util.h"
#include "rtl/files.h"
#include "rtl/text.h"
#include "ssl_xmlsign_test_util.h"
#include "test_certs.h"

namespace mdfe {
namespace {

using vst_test::TempDir;

// The fixture sets up a whole component with test certificates and temporary folders, and most
// tests start an AutoridadeMDFe that answers its requests. A manifest is added to the list, sent
// in a lot and polled by receipt; its key and protocol number then feed the queries and events
// that follow. The order matters, because the authority keeps state: closing needs an authorised
// manifest, and the not-closed list changes after it. Faults are injected by scenario lines naming
// a service path, and estados_ records each status the component reports.
const std::string kSchemas = VST_SCHEMAS_DIR;

using testing::AutoridadeMDFe;

class VstMDFeTest : public ::testing::Test {
protected:
  // Whatever the component saves goes below the temporary folder, so tests neither see each
  // other's files nor leave any in the source tree.
  VstMDFeTest() {
    TConfiguracoesMDFe& c = mdfe_.Configuracoes();
    c.Geral().SetSSLLib(dfe::libOpenSSL);
    c.Geral().VersaoDF = ve300;
    c.Arquivos().SetPathSchemas(kSchemas);
    c.Arquivos().SetPathSalvar(dir_ / "docs");
    c.Arquivos().PathMDFe = dir_ / "mdfe";
    c.Arquivos().PathEvento = dir_ / "eventos";
    c.Certificados().SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecnpj"));
    c.Certificados().SetSenha(vst_test::kSenhaCertificados);
    // The issuer's state is SP, yet the scenarios below name paths under /SVRS/, the authority
    // that serves the MDF-e.
    c.WebServices().SetUF("SP");
    c.WebServices().Ambiente = foundation::taHomologacao;
    c.WebServices().SetArquivoCAs(vst_test::TestCerts::Get().Pem("ca"));
    c.WebServices().SetTimeOut(15000);
    // Replaces the pause between receipt polls with nothing, so a lot that stays pending does not
    // slow the test.
    mdfe_.WebServices().RetRecepcao.Dormir = [](uint32_t) {};
    // The callback gets no status value, so it reads the current one from the component. The list
    // grows over the whole test, and tests clear it before the step they want to check.
    mdfe_.OnStatusChange = [this](dfe::TVstDFe*) { estados_.push_back(mdfe_.Status()); };
  }

  // The reference is to an item held by the component's list and must not be used after
  // Manifestos().Clear(). The data is the same at each call, so two manifests get the same key
  // unless a test changes the number.
  Manifesto& NovoManifesto() {
    Manifesto& m = mdfe_.Manifestos().Add();
    m.MDFe() = testing::MDFeRodoviario();
    return m;
  }

  // Clears the event list first, so the next EnviarEvento sends just this event. References to an
  // earlier event or its result are no longer valid after the call.
  TInfEvento& NovoEvento(foundation::TfisTpEvento tipo, const std::string& chave) {
    mdfe_.EventoMDFe().Evento.Clear();
    TInfEvento& e = mdfe_.EventoMDFe().Evento.Add().InfEvento;
    e.chMDFe = chave;
    e.CNPJ = testing::kCNPJEmitente;
    e.dhEvento = rtl::EncodeDateTime(2025, 3, 10, 9, 0, 0);
    e.tpEvento = tipo;
    return e;
  }

  testing::FusoDosEstados fuso_;
  // Declared before host_ and mdfe_: host_ is built from its path, and the folder must outlive
  // both, since members are destroyed in reverse order.
  TempDir dir_;
  vst_test::ScopedHostFolder host_{dir_.Path()};
  TVstMDFe mdfe_;
  std::vector<TStatusMDFe> estados_;
};

TEST_F(VstMDFeTest, ManifestSentPolledQueriedAndItsEventsRegistered) {
  AutoridadeMDFe autoridade(dir_.Path());
  ASSERT_TRUE(autoridade.Iniciada());
  // Makes the lot stay pending for two polls. The scenario is tied to the sending service, though
  // its effect is seen in the receipt service.
  autoridade.Processo().ScenarioOnce("pending 2 path=/SVRS/MDFeRecepcao");

  ASSERT_TRUE(mdfe_.WebServices().StatusServico.Executar()) << mdfe_.WebServices().StatusServico.Msg;
  EXPECT_EQ(mdfe_.WebServices().StatusServico.cStat, 107);
  EXPECT_EQ(estados_, (std::vector<TStatusMDFe>{stmStatusServico, stmOcioso}));

  estados_.clear();
  Manifesto& m = NovoManifesto();
  ASSERT_TRUE(mdfe_.Enviar(1, false));
  // Each service sets its own status and returns to idle. The three polls below show as one
  // stmRetRecepcao, because the status does not change between them.
  EXPECT_EQ(estados_, (std::vector<TStatusMDFe>{stmRecepcao, stmOcioso, stmRetRecepcao, stmOcioso}));
  EXPECT_EQ(mdfe_.WebServices().Recepcao.cStat, 103);
  EXPECT_EQ(mdfe_.WebServices().RetRecepcao.MDFeRetorno().cStat, 104);
  int consultas = 0;
  // Adds 1 for each request to the receipt service. The slash in the suffix and the Ret part keep
  // requests to MDFeRecepcao out of the count.
  for (auto& l : autoridade.Processo().Log()) consultas += l.path.ends_with("/MDFeRetRecepcao");
  EXPECT_EQ(consultas, 3);  // 105, 105, then 104
  // A processed lot (104) does not mean an accepted manifest; that is decided by the manifest's
  // own protocol, which Confirmado reflects.
  ASSERT_TRUE(m.Confirmado()) << m.cStat() << " " << m.Msg();
  const std::string chave = m.NumID();
  const std::string nProt = m.MDFe().procMDFe.nProt;
  EXPECT_EQ(nProt.size(), 15u);

  // The processed manifest, saved under its key, valid and still verified.
  const std::string arquivo = m.NomeArquivo;
  ASSERT_TRUE(rtl::FileExists(arquivo)) << arquivo;
  EXPECT_EQ(rtl::ExtractFileName(arquivo), chave + "-mdfe.xml");
  const std::string proc = rtl::ReadFileBytes(arquivo);
  ASSERT_NE(proc.find("<mdfeProc"), std::string::npos);
  auto ssl = vst_test::NovoAssinador();
  std::string msg;
  EXPECT_TRUE(ssl->Validar(proc, kSchemas + "/procMDFe_v3.00.xsd", msg)) << msg;
  // Run on the bytes read back from disk, so a change made while saving would also break the
  // signature.
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir_, proc, vst_test::kNsMDFe, "infMDFe"));

  // The query gives the protocol; the open manifest is listed.
  estados_.clear();
  auto& consulta = mdfe_.WebServices().Consulta;
  consulta.SetChaveConsulta(chave);
  ASSERT_TRUE(consulta.Executar()) << consulta.Msg;
  EXPECT_EQ(consulta.cStat, 100);
  EXPECT_EQ(consulta.NumeroProtocolo, nProt);
  EXPECT_EQ(estados_, (std::vector<TStatusMDFe>{stmConsulta, stmOcioso}));
  auto& naoEnc = mdfe_.WebServices().ConsMDFeNaoEnc;
  // Given with its punctuation; the query has to reduce it to the 14 digits.
  naoEnc.CNPJ = "11.222.333/0001-81";
  ASSERT_TRUE(naoEnc.Executar()) << naoEnc.MsgNaoEnc;
  EXPECT_EQ(naoEnc.cStat, 111);
  ASSERT_EQ(naoEnc.InfMDFe().Count(), 1);
  EXPECT_EQ(naoEnc.InfMDFe()[0].chMDFe, chave);
  // This service reports through MsgNaoEnc, so Msg stays empty even after a successful query.
  EXPECT_TRUE(naoEnc.Msg.empty());

  // Driver inclusion, then the closing with its municipality.
  TInfEvento& inc = NovoEvento(foundation::teInclusaoCondutor, chave);
  inc.detEvento.xNome = "MARIA DE SOUZA";
  inc.detEvento.CPF = testing::kCPFOutro;
  estados_.clear();
  // Each event below is sent under a new lot number. 135 means the event was registered and linked
  // to the manifest.
  ASSERT_TRUE(mdfe_.EnviarEvento(2503100900)) << mdfe_.WebServices().EnvEvento.Msg;
  EXPECT_EQ(mdfe_.WebServices().EnvEvento.cStat, 135);
  EXPECT_EQ(estados_, (std::vector<TStatusMDFe>{stmEvento, stmOcioso}));

  // This empties the event list, so inc must not be used from here on.
  TInfEvento& enc = NovoEvento(foundation::teEncerramento, chave);
  enc.detEvento.nProt = nProt;
  enc.detEvento.dtEnc = rtl::EncodeDate(2025, 3, 10);
  // The state where the trip ended must agree with the municipality: 3106200 starts with 31.
  enc.detEvento.cUF = 31;
  enc.detEvento.cMun = 3106200;
  ASSERT_TRUE(mdfe_.EnviarEvento(2503100901)) << mdfe_.WebServices().EnvEvento.Msg;
  const TRetInfEvento& reg = mdfe_.EventoMDFe().Evento[0].RetInfEvento;
  EXPECT_EQ(reg.cStat, 135);
  ASSERT_TRUE(rtl::FileExists(reg.NomeArquivo)) << reg.NomeArquivo;
  // The file is named after the event Id without its ID letters, which leaves only digits.
  EXPECT_EQ(rtl::ExtractFileName(reg.NomeArquivo),
            rtl::KeepDigits(mdfe_.EventoMDFe().Evento[0].InfEvento.Id) + "-procEventoMDFe.xml");
  const std::string procEvento = rtl::ReadFileBytes(reg.NomeArquivo);
  EXPECT_TRUE(ssl->Validar(procEvento, kSchemas + "/procEventoMDFe_v3.00.xsd", msg)) << msg;
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir_, procEvento, vst_test::kNsMDFe, "infEvento"));
  EXPECT_NE(procEvento.find("<cMun>3106200</cMun>"), std::string::npos);

  // Closed: no longer listed; the query says 132 and brings both events.
  naoEnc.CNPJ = testing::kCNPJEmitente;
  // Same object as before: the earlier list of one manifest must not remain.
  ASSERT_TRUE(naoEnc.Executar());
  EXPECT_EQ(naoEnc.cStat, 112);
  EXPECT_EQ(naoEnc.InfMDFe().Count(), 0);
  consulta.SetChaveConsulta(chave);
  // The returned value is not checked; the code 132 is what tells that the manifest is closed.
  consulta.Executar();
  EXPECT_EQ(consulta.cStat, 132);
  ASSERT_EQ(consulta.procEventoMDFe().Count(), 2);
  // The events come in the order of registration, so the driver inclusion is at index 0 and the
  // closing at index 1.
  EXPECT_EQ(consulta.procEventoMDFe()[1].RetEventoMDFe.InfEvento.tpEvento, foundation::teEncerramento);
  EXPECT_EQ(consulta.procEventoMDFe()[1].RetEventoMDFe.retEvento[0].RetInfEvento.cStat, 135);
  // Closing does not replace the authorisation: the query still gives the manifest's original
  // protocol number.
  EXPECT_EQ(consulta.NumeroProtocolo, nProt);
}

TEST_F(VstMDFeTest, CancellationTakesTheProtocolFromTheQueryOfABareManifest) {
  AutoridadeMDFe autoridade(dir_.Path());
  ASSERT_TRUE(autoridade.Iniciada());
  Manifesto& m = NovoManifesto();
  // The lot number can also be given as text.
  ASSERT_TRUE(mdfe_.Enviar("7", false));
  const std::string chave = m.NumID();
  const std::string nProt = m.MDFe().procMDFe.nProt;

  // A bare signed manifest, without its protocol: the component asks first.
  mdfe_.Manifestos().Clear();
  Manifesto& nu = mdfe_.Manifestos().Add();
  nu.MDFe() = testing::MDFeRodoviario();
  nu.Assinar();
  // The same data gives the same key, so this copy stands for the manifest already authorised,
  // except that it has no protocol.
  ASSERT_EQ(nu.NumID(), chave);
  TInfEvento& canc = NovoEvento(foundation::teCancelamento, chave);
  canc.detEvento.xJust = "Manifesto emitido com dados errados";
  ASSERT_TRUE(mdfe_.EnviarEvento(2503100902)) << mdfe_.WebServices().EnvEvento.Msg;
  // The test never sets nProt on the event; it was filled in from the query made before sending.
  EXPECT_EQ(mdfe_.EventoMDFe().Evento[0].InfEvento.detEvento.nProt, nProt);
  EXPECT_EQ(mdfe_.WebServices().EnvEvento.cStat, 135);

  // Cancelled: a second cancellation is refused with the authority's reason.
  EXPECT_THROW(mdfe_.EnviarEvento(2503100903), foundation::EVstDFeException);
  mdfe_.Consultar(chave);
  EXPECT_EQ(mdfe_.WebServices().Consulta.cStat, 101);
  // A query by key empties the list, so the bare manifest loaded above is gone afterwards.
  EXPECT_EQ(mdfe_.Manifestos().Count(), 0);
}

TEST_F(VstMDFeTest, TransportFaultsNeverReportAManifestAuthorised) {
  AutoridadeMDFe autoridade(dir_.Path());
  ASSERT_TRUE(autoridade.Iniciada());
  // Shorter than the 4000 of the timeout scenario, so the component gives up before the authority
  // answers.
  mdfe_.Configuracoes().WebServices().SetTimeOut(2000);
  int numero = 100;
  // Runs one fault against a fresh manifest: sending must raise an error with some text, leave the
  // manifest unconfirmed and bring the component back to idle.
  const auto falha = [&](const std::string& cenario) {
    SCOPED_TRACE(cenario);
    mdfe_.Manifestos().Clear();
    Manifesto& m = NovoManifesto();
    // A new number each time, from 101 up, gives a new key, so a manifest the authority may have
    // kept from an earlier fault cannot affect this one.
    m.MDFe().Ide.nMDF = ++numero;
    autoridade.Processo().ScenarioOnce(cenario);
    const std::string erro = vst_test::Msg([&] { mdfe_.Enviar(1, false); });
    // The helper gives this text when the call ends without an exception, so the check means that
    // Enviar must have raised.
    EXPECT_NE(erro, "(nothing raised)");
    EXPECT_GT(rtl::Trim(erro).size(), 0u);
    EXPECT_FALSE(m.Confirmado());
    EXPECT_EQ(mdfe_.Status(), stmOcioso);
  };
  // These five faults hit the sending itself, before the component has a receipt number.
  for (const char* c : {"timeout 4000", "reset", "html", "fault", "empty"})
    falha(std::string(c) + " path=/SVRS/MDFeRecepcao");
  // Here the lot was already accepted and only the poll fails, so the manifest may well be
  // authorised at the authority; the component must still not claim it.
  falha("html 500 path=/SVRS/MDFeRetRecepcao");
  falha("reset path=/SVRS/MDFeRetRecepcao");
}

TEST_F(VstMDFeTest, DistributionSavesManifestsAndEventsByTheirValidatedNames) {
  AutoridadeMDFe autoridade(dir_.Path());
  ASSERT_TRUE(autoridade.Iniciada());
  Manifesto& m = NovoManifesto();
  ASSERT_TRUE(mdfe_.Enviar(1, false));
  const std::string chave = m.NumID();
  TInfEvento& enc = NovoEvento(foundation::teEncerramento, chave);
  enc.detEvento.dtEnc = rtl::EncodeDate(2025, 3, 10);
  enc.detEvento.cUF = 31;
  enc.detEvento.cMun = 3106200;
  enc.detEvento.nProt = m.MDFe().procMDFe.nProt;
  ASSERT_TRUE(mdfe_.EnviarEvento(2503100904));
  // Kept as a copy, to work out the expected file name later.
  const std::string idEvento = mdfe_.EventoMDFe().Evento[0].InfEvento.Id;

  // The party authorised to the XML asks with its own certificate.
  TVstMDFe outro;
  TConfiguracoesMDFe& c = outro.Configuracoes();
  c.Geral().SetSSLLib(dfe::libOpenSSL);
  c.Geral().VersaoDF = ve300;
  c.Arquivos().SetPathSchemas(kSchemas);
  c.Arquivos().SetPathSalvar(dir_ / "outro");
  c.Arquivos().PathEvento = dir_ / "outro-eventos";
  c.Certificados().SetArquivoPFX(vst_test::TestCerts::Get().Pfx("outraraiz"));
  c.Certificados().SetSenha(vst_test::kSenhaCertificados);
  c.WebServices().SetUF("SP");
  c.WebServices().Ambiente = foundation::taHomologacao;
  c.WebServices().SetArquivoCAs(vst_test::TestCerts::Get().Pem("ca"));
  auto& d = outro.WebServices().DistribuicaoDFe;
  // The asking party is not the issuer, and its CNPJ goes with the other certificate set above.
  d.CNPJCPF = testing::kCNPJOutro;
  // Zero asks for everything from the start, so both the manifest and its closing should come.
  d.ultNSU = "0";
  ASSERT_TRUE(d.Executar()) << d.Msg;
  EXPECT_EQ(d.RetDistDFeInt().cStat, 138);
  ASSERT_EQ(d.ListaArqs.Count(), 2);
  // The names are built from the key and the event Id, the same pattern used for the issuer's own
  // files.
  EXPECT_EQ(d.ListaArqs[0], chave + "-mdfe.xml");
  EXPECT_EQ(d.ListaArqs[1], rtl::KeepDigits(idEvento) + "-procEventoMDFe.xml");
  const std::string salvo = c.Arquivos().GetPathDownload("", testing::kCNPJOutro, 0) + "/" + chave + "-mdfe.xml";
  EXPECT_TRUE(rtl::FileExists(salvo)) << salvo;
}

// No authority is started in this test, so each refusal has to come from the component's own
// checks.
TEST_F(VstMDFeTest, RefusalsBeforeAnythingIsSent) {
  // Two manifests, one more than a lot may hold.
  NovoManifesto();
  NovoManifesto();
  EXPECT_EQ(vst_test::Msg([&] { mdfe_.Enviar(1, false); }),
            "ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: 2");
  mdfe_.Manifestos().Clear();
  EXPECT_EQ(vst_test::Msg([&] { mdfe_.Enviar(1, false); }), "ERRO: Nenhum MDF-e adicionado ao Lote");
  EXPECT_EQ(vst_test::Msg([&] { mdfe_.Consultar(); }), "ERRO: Nenhum MDF-e ou Chave Informada!");
  EXPECT_EQ(vst_test::Msg([&] { mdfe_.EnviarEvento(1); }), "ERRO: Nenhum Evento adicionado ao Lote");
  // A manifest is loaded, but the event names another key, number 9, so the message is about the
  // missing match and not about an empty list.
  NovoManifesto().GerarXML();
  NovoEvento(foundation::teEncerramento, testing::Chave(58, 9));
  EXPECT_EQ(vst_test::Msg([&] { mdfe_.EnviarEvento(1); }),
            "Não existe MDFe com a chave [" + testing::Chave(58, 9) + "] carregado");
  // Only five digits are left once the blank is removed, and a key needs 44.
  EXPECT_EQ(vst_test::Msg([&] { mdfe_.WebServices().Consulta.SetChaveConsulta("35 123"); }),
            "Chave \"35 123\" inválida.");
  // A test manifest while the component is set for production.
  mdfe_.Configuracoes().WebServices().Ambiente = foundation::taProducao;
  mdfe_.Manifestos().Clear();
  Manifesto& m = NovoManifesto();
  m.GerarXML();
  // Only part of the text is compared. The check stops a homologation manifest from going out
  // while the component points at production.
  EXPECT_NE(vst_test::Msg([&] { mdfe_.WebServices().Recepcao.Executar(); })
                .find("Ambiente do XML (tpAmb) é diferente do configurado no Componente"),
            std::string::npos);
  // A refusal may come before any status change; if one did happen, the last must be idle, so that
  // the component does not look busy.
  EXPECT_TRUE(estados_.empty() || estados_.back() == stmOcioso);
}

}  // namespace
}  // namespace mdfe
