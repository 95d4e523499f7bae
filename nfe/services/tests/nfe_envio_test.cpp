// Sending against the local authority: service status, a lot sent
// asynchronously and polled, a synchronous lot, the polling limit, the
// duplicate and schema refusals, transport faults, the digest check, the
// process-wide send lock and a print failure after authorisation.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "autoridade_local.h"
#include "dfe/tests/ssl_xmlsign_test_util.h"
#include "foundation/time_zone.h"
#include "foundation/codes/event_codes.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/vst_nfe_exception.h"
#include "nfe/services/web_services.h"
#include "nfe_services_test_util.h"
#include "rtl/files.h"

namespace {

using nfe::testing::AutoridadeLocal;

// Covers invoice and protocol together, the form an invoice has once authorised. The inline
// constant it is built from is defined earlier in this translation unit, so it is initialised
// first.
const std::string kSchemaProc = nfe::testing::kSchemasNFe + "procNFe_v4.00.xsd";

// Tests arm the authority with ScenarioOnce, or replace its answer through OnTransmit, and then
// send. They compare what the authority logged, the recorded status changes and waits, and the
// state of the invoice. The rule behind the failure cases is that an invoice is confirmed only by
// a good protocol for its own key, and that the component returns to stnOcioso after an error.
class NFeEnvioTest : public nfe::testing::ComponenteComAutoridade {};

TEST_F(NFeEnvioTest, ServiceStatusIsRunning) {
  nfe::TNFeStatusServico& s = nfe_.WebServices().StatusServico;
  ASSERT_TRUE(s.Executar()) << s.Msg;
  EXPECT_EQ(s.cStat, 107);
  EXPECT_EQ(s.cUF, 35);
  EXPECT_EQ(s.tpAmb, foundation::taHomologacao);
  EXPECT_EQ(s.Envelope.find("Header"), std::string::npos) << "4.00 has no SOAP header";
  // The exact sequence matters: the return to idle has to follow the service's own status.
  EXPECT_EQ(status_, (std::vector<nfe::TStatusNFe>{nfe::stnStatusServico, nfe::stnOcioso}));
  EXPECT_EQ(Cstats("NFeStatusServico4"), std::vector<int>{107});
}

// An answer without its root carries no environment and no state: the configured ones stay.
TEST_F(NFeEnvioTest, AnAnswerWithoutItsRootKeepsTheConfiguredEnvironmentAndState) {
  nfe::TNFeStatusServico& s = nfe_.WebServices().StatusServico;
  autoridade_.Processo().ScenarioOnce("html");
  // Whether this answer raises is left open; the test is about the values the object holds
  // afterwards.
  try {
    s.Executar();
  } catch (const std::exception&) {
  }
  EXPECT_EQ(s.cStat, 0);
  // Copying absent tags as zero would overwrite both of these configured values.
  EXPECT_EQ(s.tpAmb, foundation::taHomologacao);
  EXPECT_EQ(s.cUF, 35);
}

TEST_F(NFeEnvioTest, AsynchronousLotIsReceivedPolledAndAuthorised) {
  autoridade_.Processo().ScenarioOnce("pending 2");
  nfe::NotaFiscal& n = Adicionar();
  ASSERT_TRUE(nfe_.Enviar(1, false));
  EXPECT_EQ(Cstats("NFeAutorizacao4").front(), 103);
  // Three polls give four codes: 105, 105, and a last answer holding 104 for the lot and 100 for
  // the invoice. Each 105 costs one wait, hence the two entries of 1000 in esperas_.
  EXPECT_EQ(Cstats("NFeRetAutorizacao4"), (std::vector<int>{105, 105, 104, 100}));
  EXPECT_EQ(esperas_, (std::vector<uint32_t>{1000, 1000}));
  // The three polls share a single stnRetRecepcao, so the status does not flicker between
  // attempts.
  EXPECT_EQ(status_, (std::vector<nfe::TStatusNFe>{nfe::stnRecepcao, nfe::stnOcioso, nfe::stnRetRecepcao,
                                                   nfe::stnOcioso}));
  ASSERT_TRUE(n.Confirmada());
  EXPECT_EQ(n.cStat(), 100);
  EXPECT_EQ(n.NFe().procNFe.nProt.size(), 15u);
  // After polling, cStat has moved on from the lot's 104 to the invoice's 100.
  EXPECT_EQ(nfe_.WebServices().RetRecepcao.cStat, 100);
  EXPECT_EQ(nfe_.WebServices().RetRecepcao.chNFe, n.NumID());

  // The processed invoice saved under its key: valid and still verified.
  const std::string arquivo = nfe_.Configuracoes().Arquivos().PathSalvar() + n.NumID() + "-nfe.xml";
  ASSERT_TRUE(rtl::FileExists(arquivo));
  const std::string proc = rtl::ReadFileBytes(arquivo);
  // Disk and memory must hold the same bytes, and the signature over infNFe must still verify
  // after the protocol has been joined to the invoice.
  EXPECT_EQ(proc, n.XMLOriginal());
  EXPECT_NE(proc.find("<nfeProc"), std::string::npos);
  EXPECT_TRUE(vst_test::XmllintValida(dir_, proc, kSchemaProc));
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir_, proc, vst_test::kNsNFe, "infNFe"));
  // The request and answers of the calls, under the lot and the receipt.
  const std::string pasta = nfe_.Configuracoes().Arquivos().PathSalvar();
  // The sent lot and its receipt answer are named by the lot number, 1 here, while the polling
  // answer is named by the receipt number.
  EXPECT_TRUE(rtl::FileExists(pasta + "1-env-lot.xml"));
  EXPECT_TRUE(rtl::FileExists(pasta + "1-rec.xml"));
  const std::string recibo = nfe_.WebServices().Recepcao.nRec;
  EXPECT_TRUE(rtl::FileExists(pasta + recibo + "-pro-rec.xml"));
}

TEST_F(NFeEnvioTest, SynchronousLotIsSettledInOneCall) {
  nfe::NotaFiscal& n = Adicionar();
  // The third argument asks for a synchronous lot: the one answer carries 104 for the lot and 100
  // for the invoice, so no receipt is polled.
  ASSERT_TRUE(nfe_.Enviar(7, false, true));
  EXPECT_EQ(Cstats("NFeAutorizacao4"), (std::vector<int>{104, 100}));
  EXPECT_TRUE(autoridade_.Pedidos("NFeRetAutorizacao4").empty());
  ASSERT_TRUE(n.Confirmada());
  EXPECT_TRUE(vst_test::XmllintValida(dir_, n.XMLOriginal(), kSchemaProc));
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir_, n.XMLOriginal(), vst_test::kNsNFe, "infNFe"));
  EXPECT_TRUE(rtl::FileExists(nfe_.Configuracoes().Arquivos().PathSalvar() + "7-env-lot.xml"));
}

TEST_F(NFeEnvioTest, PollingStopsAfterTheConfiguredAttemptsWithTheLotsReason) {
  // Twenty pending answers outlast the attempts allowed. Six queries with five waits between them
  // means there is no wait before the first or after the last.
  autoridade_.Processo().ScenarioOnce("pending 20");
  nfe::NotaFiscal& n = Adicionar();
  const std::string erro = vst_test::Msg([&] { nfe_.Enviar(1, false); });
  EXPECT_EQ(autoridade_.Pedidos("NFeRetAutorizacao4").size(), 6u);
  EXPECT_EQ(esperas_, std::vector<uint32_t>(5, 1000));
  // The error is the lot's reason alone, without the list of unconfirmed invoices that other
  // failures give.
  EXPECT_EQ(erro, nfe_.WebServices().RetRecepcao.xMotivo);
  EXPECT_EQ(nfe_.WebServices().RetRecepcao.cStat, 105);
  EXPECT_FALSE(n.Confirmada());
  EXPECT_EQ(nfe_.Status(), nfe::stnOcioso);
}

TEST_F(NFeEnvioTest, DuplicatesGiveTheirStatusAndTexts) {
  nfe::NotaFiscal& a = Adicionar(10, 12345678);
  ASSERT_TRUE(nfe_.Enviar(1, false));
  // Copied before the list is cleared, because a refers to an item of that list.
  const std::string chave = a.NumID();

  // The same key again: 204.
  nfe_.NotasFiscais().Clear();
  // The same two arguments produce the same key, which the assertion below confirms. Changing only
  // the second, as done further down, keeps number 10 but gives another key.
  nfe::NotaFiscal& b = Adicionar(10, 12345678);
  std::string erro = vst_test::Msg([&] { nfe_.Enviar(2, false); });
  ASSERT_EQ(b.NumID(), chave);
  EXPECT_EQ(nfe_.WebServices().RetRecepcao.cStat, 204);
  // Each unconfirmed invoice takes one line, number->status-reason, ended by CRLF.
  EXPECT_EQ(erro, "Nota(s) não confirmadas:\r\n10->204-" + b.Msg() + "\r\n");
  EXPECT_NE(b.Msg().find("Duplicidade de NF-e"), std::string::npos) << b.Msg();

  // The same number under another key: 539.
  nfe_.NotasFiscais().Clear();
  nfe::NotaFiscal& c = Adicionar(10, 87654321);
  erro = vst_test::Msg([&] { nfe_.Enviar(3, false); });
  EXPECT_NE(c.NumID(), chave);
  EXPECT_EQ(nfe_.WebServices().RetRecepcao.cStat, 539);
  EXPECT_EQ(erro, "Nota(s) não confirmadas:\r\n10->539-" + c.Msg() + "\r\n");
  // The 539 text names the key that already holds the number, so the user can find the earlier
  // invoice.
  EXPECT_NE(c.Msg().find(chave), std::string::npos) << c.Msg();
}

TEST_F(NFeEnvioTest, SchemaRejectedLotComesBackAs225) {
  nfe::NotaFiscal& n = Adicionar();
  // Signing comes first because the altered text is made from XMLAssinado.
  n.Assinar();
  // What our own validation would refuse, sent as it is.
  n.SetXMLOriginal(vst_test::Trocar(n.XMLAssinado(), "</natOp>", "</natOp><xNada>1</xNada>"));
  const std::string erro = vst_test::Msg([&] { nfe_.WebServices().EnviarLote("5"); });
  // The refusal falls on the lot at reception. The code is therefore in Recepcao, and there is
  // nothing to poll.
  EXPECT_EQ(nfe_.WebServices().Recepcao.cStat, 225);
  EXPECT_EQ(erro, nfe_.WebServices().Recepcao.xMotivo);
  EXPECT_TRUE(autoridade_.Pedidos("NFeRetAutorizacao4").empty());
  EXPECT_FALSE(n.Confirmada());
}

TEST_F(NFeEnvioTest, WrongDigestInTheProtocolIsDetected) {
  autoridade_.Processo().ScenarioOnce("digval");
  nfe::NotaFiscal& n = Adicionar();
  // EXPECT_EQ may evaluate its arguments in either order, so signing beforehand keeps the key in
  // the expected text from depending on Enviar having run.
  n.Assinar();
  EXPECT_EQ(vst_test::Msg([&] { nfe_.Enviar(1, false); }),
            "DigestValue do documento " + n.NumID() + " não confere.");
  // A protocol whose digest differs from the invoice's own does not confirm it, whatever status it
  // carries.
  EXPECT_FALSE(n.Confirmada());
  EXPECT_EQ(nfe_.Status(), nfe::stnOcioso);
}

TEST_F(NFeEnvioTest, AnswerOfAnotherLotConfirmsNothing) {
  Adicionar(20);
  ASSERT_TRUE(nfe_.Enviar(1, false));
  // Key and receipt are copied while the first invoice is still loaded; clearing the list would
  // take the key away.
  const std::string chaveDeA = nfe_.NotasFiscais()[0].NumID();
  const std::string reciboDeA = nfe_.WebServices().Recepcao.nRec;
  nfe_.NotasFiscais().Clear();
  nfe::NotaFiscal& b = Adicionar(21);
  b.Assinar();
  nfe::TNFeRetRecepcao& r = nfe_.WebServices().RetRecepcao;
  // The receipt is a good one, but its protocol belongs to the first invoice. RetRecepcao matches
  // protocols to loaded invoices by key, so invoice 21 gets none and is reported with status 0 and
  // an empty reason: "21->0-".
  r.nRec = reciboDeA;
  EXPECT_FALSE(r.Executar());
  EXPECT_EQ(r.Msg, "Nota(s) não confirmadas:\r\n21->0-\r\n");
  EXPECT_EQ(r.chNFe, chaveDeA);
  EXPECT_FALSE(b.Confirmada());
}

TEST_F(NFeEnvioTest, OneShotReceiptQueryTouchesNoInvoice) {
  nfe::NotaFiscal& n = Adicionar(22);
  ASSERT_TRUE(nfe_.Enviar(1, false));
  const std::string processado = n.XMLOriginal();
  nfe::TNFeRecibo& r = nfe_.WebServices().Recibo;
  r.nRec = nfe_.WebServices().Recepcao.nRec;
  // Drops the changes recorded during the send, leaving only those of the receipt query.
  status_.clear();
  EXPECT_TRUE(r.Executar());
  // Unlike RetRecepcao, which ends with the invoice's status, this object keeps the lot's 104 and
  // leaves the protocol to be read from RetConsReciNFe.
  EXPECT_EQ(r.cStat, 104);
  EXPECT_EQ(r.RetConsReciNFe().ProtNFe.Count(), 1);
  EXPECT_EQ(n.XMLOriginal(), processado);
  EXPECT_EQ(status_, (std::vector<nfe::TStatusNFe>{nfe::stnRecibo, nfe::stnOcioso}));
}

TEST_F(NFeEnvioTest, TransportFaultsNeverReportAnInvoiceAuthorised) {
  // Two seconds is shorter than the four-second delay of the first scenario, so that case ends in
  // the client's timeout.
  nfe_.Configuracoes().WebServices().SetTimeOut(2000);
  for (const char* cenario : {"timeout 4000", "reset", "html", "fault", "empty"}) {
    SCOPED_TRACE(cenario);
    nfe_.NotasFiscais().Clear();
    nfe::NotaFiscal& n = Adicionar(30);
    // The path limits the fault to the reception call.
    autoridade_.Processo().ScenarioOnce(std::string(cenario) + " path=/SP/NFeAutorizacao4");
    const std::string erro = vst_test::Msg([&] { nfe_.Enviar(1, false); });
    // Msg gives this text when the call ends without an exception, so any other text proves that
    // something was raised.
    EXPECT_NE(erro, "(nothing raised)");
    // The message opens with a line break, and the size check makes sure that a reason follows it.
    EXPECT_TRUE(erro.starts_with("\r\n")) << erro;
    EXPECT_GT(erro.size(), 2u);
    EXPECT_FALSE(n.Confirmada());
    EXPECT_EQ(nfe_.Status(), nfe::stnOcioso);
  }
  // The polling's faults too.
  nfe_.NotasFiscais().Clear();
  nfe::NotaFiscal& n = Adicionar(31);
  // Here the lot has been received and only its result is unreadable, and even so the invoice must
  // not count as confirmed.
  autoridade_.Processo().ScenarioOnce("html 500 path=/SP/NFeRetAutorizacao4");
  EXPECT_NE(vst_test::Msg([&] { nfe_.Enviar(1, false); }), "(nothing raised)");
  EXPECT_FALSE(n.Confirmada());
  EXPECT_EQ(nfe_.Status(), nfe::stnOcioso);
}

// An answer that is not the expected one still gives its reason: the
// authority's own text when it wrote one, else a bounded piece of what came.
TEST_F(NFeEnvioTest, EveryFailedAnswerCarriesItsReason) {
  std::string resposta;
  // The handler reads resposta at each call, so changing the string below changes the answer
  // without installing it again. With HTTP 200 and no internal error, the failure can only be
  // recognised from the content.
  nfe_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                        std::string& r, int32_t& http, int32_t& interno) {
    r = resposta;
    http = 200;
    interno = 0;
  };
  const std::string paralisado =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg>"
      "<erro>Servico paralisado</erro><detalhe>manutencao</detalhe></nfeResultMsg></soap:Body></soap:Envelope>";
  // This one has the envelope and the result element but nothing usable inside, while semResultado
  // has no envelope at all. Both are long enough to show whether the error text is cut.
  const std::string lixo = "<soap:Envelope><soap:Body><nfeResultMsg>" + std::string(20000, 'x') +
                           "</nfeResultMsg></soap:Body></soap:Envelope>";
  const std::string semResultado = "<html>" + std::string(20000, 'y') + "</html>";
  // Every operation runs three times, once per answer, so the first two rebuild their lists on
  // each run.
  const std::function<void()> operacoes[] = {
      [&] {
        nfe_.NotasFiscais().Clear();
        Adicionar(40);
        nfe_.Enviar(1, false);
      },
      [&] {
        // With invoices loaded, an event for a key not among them is refused before sending, so
        // the list must be empty for this event to reach the handler.
        nfe_.NotasFiscais().Clear();
        nfe_.EventoNFe().Evento.Clear();
        nfe::TInfEvento& e = nfe_.EventoNFe().Evento.New().InfEvento;
        e.chNFe = "35240511222333000181550010000000401000000409";
        e.CNPJ = vst_test::kCNPJCertificado;
        e.dhEvento = rtl::EncodeDateTime(2024, 5, 10, 11, 0, 0);
        e.tpEvento = foundation::teCancelamento;
        e.detEvento.xJust = "Cancelamento por erro na digitacao do pedido";
        // Given here so that the cancellation does not first query for its protocol.
        e.detEvento.nProt = "135240000000001";
        nfe_.EnviarEvento(1);
      },
      [&] {
        nfe_.WebServices().InutilizarNumeracao(vst_test::kCNPJCertificado, "Numeracao pulada por falha do sistema",
                                               2024, 55, 1, 900, 910);
      },
  };
  for (size_t i = 0; i < std::size(operacoes); ++i) {
    SCOPED_TRACE(i);
    resposta = paralisado;
    EXPECT_NE(vst_test::Msg(operacoes[i]).find("Servico paralisado"), std::string::npos);
    for (const std::string* r : {&lixo, &semResultado}) {
      resposta = *r;
      const std::string erro = vst_test::Msg(operacoes[i]);
      EXPECT_NE(erro.find("Erro ao obter resposta do webservice. (HTTP 200)\r\n"), std::string::npos) << erro;
      // The answers exceed 20000 characters, so staying below 1000 shows that only a piece is
      // quoted.
      EXPECT_LT(erro.size(), 1000u);
    }
  }
}

// A synchronous answer authorising another key is no success for this lot.
TEST_F(NFeEnvioTest, ASynchronousProtocolOfAnotherKeyIsNoSuccess) {
  nfe::NotaFiscal& a = Adicionar(41);
  ASSERT_TRUE(nfe_.Enviar(7, false, true));
  const std::string chaveDeA = a.NumID();
  // A real synchronous authorisation, copied before the next send replaces it, is replayed below
  // as the answer to another invoice's lot.
  std::string resposta = nfe_.WebServices().Recepcao.Resposta;
  nfe_.NotasFiscais().Clear();
  nfe::NotaFiscal& b = Adicionar(42);
  nfe_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                        std::string& r, int32_t& http, int32_t& interno) {
    r = resposta;
    http = 200;
    interno = 0;
  };
  const std::string erro = vst_test::Msg([&] { nfe_.Enviar(8, false, true); });
  // The message names the foreign key, which tells this case apart from an ordinary refusal.
  EXPECT_NE(erro.find("O protocolo recebido (chave " + chaveDeA + ") não é de nenhuma NF-e do lote"),
            std::string::npos)
      << erro;
  EXPECT_FALSE(b.Confirmada());
}

TEST_F(NFeEnvioTest, LotSizeIsCheckedBeforeAnythingIsSigned) {
  EXPECT_EQ(vst_test::Msg([&] { nfe_.Enviar(1); }), "ERRO: Nenhuma NF-e adicionada ao Lote");
  // One above the limit of 50. The invoices are blank, so getting the count message also shows
  // that the size is checked before the content.
  for (int i = 0; i < 51; ++i) nfe_.NotasFiscais().Add();
  EXPECT_EQ(vst_test::Msg([&] { nfe_.Enviar(1); }),
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
  // No text was generated for the first invoice and nothing reached the authority, so the refusal
  // leaves no partial work behind.
  EXPECT_TRUE(nfe_.NotasFiscais()[0].XMLOriginal().empty());
  EXPECT_TRUE(autoridade_.Processo().Log().empty());
}

// Counts the attempt before throwing, so a test can tell a print that failed from one never tried.
class DANFEQueFalha : public nfe::TVstNFeDANFEClass {
public:
  int impressas = 0;
  void Imprimir(nfe::TNFe*) override {
    ++impressas;
    throw nfe::EVstNFeException("Impressora indisponível");
  }
};

TEST_F(NFeEnvioTest, PrintFailureAfterAuthorisationDoesNotFailTheSend) {
  DANFEQueFalha danfe;
  nfe_.SetDANFE(&danfe);
  nfe::NotaFiscal& n = Adicionar();
  // The invoice is already authorised when printing fails, so Enviar still returns true and puts
  // the reason in ErroImpressao. Raising here could lead a caller to send the same invoice again.
  EXPECT_TRUE(nfe_.Enviar(1, true));
  EXPECT_TRUE(n.Confirmada());
  EXPECT_EQ(danfe.impressas, 1);
  EXPECT_EQ(nfe_.ErroImpressao, "Impressora indisponível");
  // danfe is destroyed at the end of this body, before the fixture's nfe_, so the component must
  // let go of the pointer first.
  nfe_.SetDANFE(nullptr);
}

// Uses no fixture because it needs two components sharing one authority. They have separate
// folders and no common object but the authority, so whatever keeps their sends apart has to work
// across the whole process.
TEST(NFeEnvioConcorrente, TwoComponentsOnTwoThreadsNeverOverlapAtTheAuthority) {
  vst_test::TempDir dir;
  vst_test::ScopedHostFolder host(dir.Path());
  AutoridadeLocal autoridade(dir.Path(), {"delay 300"});
  ASSERT_TRUE(autoridade.Iniciada());
  auto consultar = [&](const std::string& pasta) {
    nfe::TVstNFe c;
    nfe::testing::ConfigurarComponente(c, dir / pasta);
    autoridade.Apontar(c);
    // An exception leaving a thread's function would end the process, so it is turned into a test
    // failure here.
    try {
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.WebServices().StatusServico.Executar());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  };
  // Each thread copies the lambda, but its captures still refer to dir and autoridade, so both
  // joins must happen before those go out of scope.
  std::thread a(consultar, "a"), b(consultar, "b");
  a.join();
  b.join();
  const auto log = autoridade.Pedidos("NFeStatusServico4");
  // Two threads with three queries each.
  ASSERT_EQ(log.size(), 6u);
  // Each answer takes 300 ms: serialised sends arrive at least that far apart.
  for (size_t i = 1; i < log.size(); ++i) EXPECT_GE(log[i].ms - log[i - 1].ms, 290) << i;
}

}  // namespace
#endif
