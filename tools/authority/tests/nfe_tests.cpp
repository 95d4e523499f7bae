// The NF-e services of the local authority, driven over HTTPS with documents signed by the
// xmlsec1 command and answers checked against the official result schemas.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "test_support.h"
#include "util.h"

namespace authority::test {
namespace {

// The defaults fit the /SP/ path and the test environment, so a plain call gets 107. Tests pass
// other values to reach another authority (33 at SVRS) or to provoke the environment refusal
// (tpAmb 1).
std::string StatusRequest(int cUF = 35, int tpAmb = 2) {
  return NFeEnvelope("NFeStatusServico4", "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                                              std::to_string(tpAmb) + "</tpAmb><cUF>" + std::to_string(cUF) +
                                              "</cUF><xServ>STATUS</xServ></consStatServ>");
}

std::string ReceiptQuery(const std::string& nRec) {
  return NFeEnvelope("NFeRetAutorizacao4",
                     "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" +
                         nRec + "</nRec></consReciNFe>");
}

std::string ProtocolQuery(const std::string& key) {
  return NFeEnvelope("NFeConsultaProtocolo4",
                     "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                     "<xServ>CONSULTAR</xServ><chNFe>" + key + "</chNFe></consSitNFe>");
}

// Runs the curl command as a second, independent TLS client, so the handshake rules are checked
// from outside the test library. Options in extra go before the address; curl's exit code tells a
// failed handshake, and the returned text is the body.
std::string Curl(int port, const std::vector<std::string>& extra, int* exitCode) {
  const Certs& c = TestCerts();
  TempDir dir;
  WriteFileAtomic(dir / "body.xml", StatusRequest());
  // In the last item the slash joins folder and file name before the plus puts "@" in front, which
  // tells curl to read the body from that file. The folder object lives until the function
  // returns, so the file is there while curl runs.
  std::vector<std::string> argv = {"curl", "-sS", "--max-time", "10", "--cacert", c.File("ca.pem"), "-H",
                                   "Content-Type: application/soap+xml; charset=utf-8", "--data-binary",
                                   "@" + dir / "body.xml"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back("https://127.0.0.1:" + std::to_string(port) + "/SP/NFeStatusServico4");
  RunResult r = Run(argv);
  *exitCode = r.exitCode;
  return r.out;
}

class NFeTest : public AuthorityTest {
 protected:
  // Authorises one invoice synchronously and returns its protocol number.
  std::string Authorise(const InvoiceFields& inv) {
    // The checks are EXPECT because a function returning a string cannot use ASSERT. If the
    // invoice is refused the test goes on with an empty protocol number, so look at the first
    // failure reported.
    XmlDocPtr ret = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(inv)}, true)));
    EXPECT_EQ(Field(ret.get(), "cStat"), "104");
    // The first cStat of the answer is the lot's 104; the invoice's own verdict has to be read
    // under protNFe.
    EXPECT_EQ(Text(Descendant(Descendant(xmlDocGetRootElement(ret.get()), "protNFe"), "cStat")), "100");
    return Field(ret.get(), "nProt");
  }
};

TEST_F(NFeTest, HandshakeNeedsATrustedClientCertificate) {
  int rc = 0;
  // Three handshakes that must fail for different reasons: no certificate, a certificate from
  // another CA, and the accepted certificate offered below TLS 1.2. The last uses the good
  // certificate so that only the protocol version can be the cause.
  Curl(Port(), {}, &rc);
  EXPECT_NE(rc, 0) << "a handshake without a client certificate must fail";
  const Certs& c = TestCerts();
  Curl(Port(), {"--cert", c.File("stranger.pem"), "--key", c.File("stranger.key")}, &rc);
  EXPECT_NE(rc, 0) << "a certificate of another CA must be refused";
  Curl(Port(), {"--tls-max", "1.1", "--cert", c.File("client.pem"), "--key", c.File("client.key")}, &rc);
  EXPECT_NE(rc, 0) << "TLS below 1.2 must be refused";

  std::string answer = Curl(Port(), {"--cert", c.File("client.pem"), "--key", c.File("client.key")}, &rc);
  ASSERT_EQ(rc, 0);
  XmlDocPtr ret = Result(answer);
  ASSERT_TRUE(ret) << answer;
  EXPECT_EQ(Field(ret.get(), "cStat"), "107");
  EXPECT_EQ(Field(ret.get(), "xMotivo"), "Serviço em Operação");
  EXPECT_EQ(Field(ret.get(), "dhRecbto"), kClock);
  EXPECT_EQ(ValidateAnswer("ve400/retConsStatServ_v4.00.xsd", ret.get()), "");

  auto log = Process().Log();
  // One entry for four connections: the three failed handshakes never became requests. The CNPJ in
  // it comes from the client certificate, as the status request carries none.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/SP/NFeStatusServico4");
  EXPECT_EQ(log[0].cnpj, kCnpj);
  EXPECT_EQ(log[0].cstats, std::vector<int>{107});
  EXPECT_GT(log[0].ms, 0);
  EXPECT_EQ(log[0].authtime, kClock);
}

TEST_F(NFeTest, AsynchronousLotGoesFromReceivedToProcessed) {
  // Set before the lot is sent. The receipt then says 105 twice and turns to 104 on the third
  // query.
  ASSERT_TRUE(Process().ScenarioOnce("pending 2"));
  InvoiceFields inv;
  std::string nfe = SignedNFe(inv);
  XmlDocPtr sent = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({nfe}, false)));
  EXPECT_EQ(Field(sent.get(), "cStat"), "103");
  EXPECT_EQ(Field(sent.get(), "xMotivo"), "Lote recebido com sucesso");
  EXPECT_EQ(ValidateAnswer("ve400/retEnviNFe_v4.00.xsd", sent.get()), "");
  std::string nRec = Field(sent.get(), "nRec");
  ASSERT_EQ(nRec.size(), 15u);

  for (int i = 0; i < 2; ++i) {
    XmlDocPtr pending = Call("/SP/NFeRetAutorizacao4", ReceiptQuery(nRec));
    EXPECT_EQ(Field(pending.get(), "cStat"), "105");
    EXPECT_EQ(ValidateAnswer("ve400/retConsReciNFe_v4.00.xsd", pending.get()), "");
  }
  XmlDocPtr done = Call("/SP/NFeRetAutorizacao4", ReceiptQuery(nRec));
  EXPECT_EQ(Field(done.get(), "cStat"), "104");
  EXPECT_EQ(ValidateAnswer("ve400/retConsReciNFe_v4.00.xsd", done.get()), "");
  xmlNode* prot = Descendant(xmlDocGetRootElement(done.get()), "infProt");
  ASSERT_TRUE(prot);
  EXPECT_EQ(ChildText(prot, "cStat"), "100");
  EXPECT_EQ(ChildText(prot, "xMotivo"), "Autorizado o uso da NF-e");
  EXPECT_EQ(ChildText(prot, "chNFe"), NFeKey(inv));
  EXPECT_EQ(ChildText(prot, "digVal"), DigestValue(nfe));
  std::string nProt = ChildText(prot, "nProt");
  EXPECT_EQ(nProt.size(), 15u);
  EXPECT_EQ(Attr(prot, "Id"), "ID" + nProt);

  XmlDocPtr sit = Call("/SP/NFeConsultaProtocolo4", ProtocolQuery(NFeKey(inv)));
  EXPECT_EQ(Field(sit.get(), "cStat"), "100");
  EXPECT_EQ(Field(sit.get(), "nProt"), nProt);
  EXPECT_EQ(ValidateAnswer("ve400/retConsSitNFe_v4.00.xsd", sit.get()), "");

  // The receipt stays answerable; a receipt this authority never gave is unknown.
  EXPECT_EQ(Field(Call("/SP/NFeRetAutorizacao4", ReceiptQuery(nRec)).get(), "cStat"), "104");
  // This number has the right 15 digits, so it passes the schema and is refused as unknown. The
  // next line asks for a real receipt at another authority's path: receipts are kept per
  // authority, so SVRS does not know one given by SP.
  EXPECT_EQ(Field(Call("/SP/NFeRetAutorizacao4", ReceiptQuery("351999999999999")).get(), "cStat"), "106");
  EXPECT_EQ(Field(Call("/SVRS/NFeRetAutorizacao4", ReceiptQuery(nRec)).get(), "cStat"), "106");
  // Another transmitter may not read the receipt.
  EXPECT_EQ(Field(Call("/SP/NFeRetAutorizacao4", ReceiptQuery(nRec), "other").get(), "cStat"), "223");
}

TEST_F(NFeTest, SynchronousLotAnswersWithTheProtocol) {
  InvoiceFields inv;
  std::string nfe = SignedNFe(inv);
  XmlDocPtr ret = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({nfe}, true)));
  EXPECT_EQ(Field(ret.get(), "cStat"), "104");
  xmlNode* prot = Descendant(xmlDocGetRootElement(ret.get()), "infProt");
  EXPECT_EQ(ChildText(prot, "cStat"), "100");
  EXPECT_EQ(ChildText(prot, "digVal"), DigestValue(nfe));
  EXPECT_EQ(ValidateAnswer("ve400/retEnviNFe_v4.00.xsd", ret.get()), "");
}

TEST_F(NFeTest, RejectionsOfTheInvoice) {
  struct Case {
    const char* what;
    std::string lot;
    const char* path;
    const char* client;
    int cStat;
  };
  InvoiceFields base;
  std::string good = SignedNFe(base);
  // Two ways to break the same rule. Here the content changes and the signed digest stays; in the
  // next one the content stays and the digest is taken from another invoice, built with a
  // different product. Both must give 297.
  std::string altered = ReplaceAll(good, "PRODUTO DE TESTE", "PRODUTO ALTERADO");
  std::string reordered = ReplaceAll(good, "<DigestValue>" + DigestValue(good) + "</DigestValue>",
                                     "<DigestValue>" + DigestValue(SignedNFe([] {
                                       InvoiceFields s;
                                       s.product = "OUTRO PRODUTO";
                                       return s;
                                     }())) + "</DigestValue>");
  InvoiceFields rs = base;
  rs.cUF = 43;
  InvoiceFields prod = base;
  prod.tpAmb = 1;
  // The rows about the signer separate who signs from who transmits: an invoice signed by the
  // wrong company gives 213 from either client. The row with the changed reference also disturbs
  // the signed part of the signature, yet 298 is expected, so the form of the reference is judged
  // before the signature value.
  std::vector<Case> cases = {
      {"content changed after signing", Lot({altered}, true), "/SP/NFeAutorizacao4", "client", 297},
      {"digest of another document", Lot({reordered}, true), "/SP/NFeAutorizacao4", "client", 297},
      {"signed by another company", Lot({SignedNFe(base, "other")}, true), "/SP/NFeAutorizacao4", "other", 213},
      {"signed by another company, transmitted by the issuer", Lot({SignedNFe(base, "other")}, true),
       "/SP/NFeAutorizacao4", "client", 213},
      {"signed with a certificate the authority does not trust", Lot({SignedNFe(base, "stranger")}, true),
       "/SP/NFeAutorizacao4", "client", 293},
      {"reference that is not the invoice's Id", Lot({ReplaceAll(good, "URI=\"#NFe", "URI=\"#NFe9")}, true),
       "/SP/NFeAutorizacao4", "client", 298},
      {"state served by another authority", Lot({SignedNFe(rs)}, true), "/SP/NFeAutorizacao4", "client", 226},
      {"production invoice at homologation", Lot({SignedNFe(prod)}, true), "/SP/NFeAutorizacao4", "client", 252},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDocPtr ret = Call(c.path, NFeEnvelope("NFeAutorizacao4", c.lot), c.client);
    // A rejected invoice does not fail the lot: the lot is processed with 104, and the rejection
    // is in the protocol, which then has no number.
    EXPECT_EQ(Field(ret.get(), "cStat"), "104");
    xmlNode* prot = Descendant(xmlDocGetRootElement(ret.get()), "infProt");
    EXPECT_EQ(ChildText(prot, "cStat"), std::to_string(c.cStat));
    EXPECT_EQ(ChildText(prot, "nProt"), "");
    EXPECT_EQ(ValidateAnswer("ve400/retEnviNFe_v4.00.xsd", ret.get()), "");
  }
  // Nothing rejected was registered: the number is still free.
  Authorise(base);
}

// The signature is verified with the certificate it carries, whoever transmits it.
TEST_F(NFeTest, InvoiceSignedByItsIssuerIsAuthorisedWhoeverTransmitsIt) {
  InvoiceFields other;
  // The fields are swapped so that the second company issues and the first receives. Issuer and
  // signer agree, which is what counts; the transmitter is the recipient and makes no difference,
  // unlike the 213 cases above, where the signer was the wrong company.
  other.cnpj = kOtherCnpj;
  other.destCnpj = kCnpj;
  XmlDocPtr ret = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(other, "other")}, true)),
                       "client");
  xmlNode* prot = Descendant(xmlDocGetRootElement(ret.get()), "infProt");
  EXPECT_EQ(ChildText(prot, "cStat"), "100") << ChildText(prot, "xMotivo");
  EXPECT_EQ(ChildText(prot, "nProt").size(), 15u);
}

TEST_F(NFeTest, AlteredAsynchronousLotIsRejectedInItsProtocol) {
  std::string altered = ReplaceAll(SignedNFe(InvoiceFields{}), "PRODUTO DE TESTE", "PRODUTO ALTERADO");
  XmlDocPtr sent = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({altered}, false)));
  // The altered lot still follows the schema, so it is received with 103; the broken signature
  // shows only when the receipt is read. No pending scenario is set, so the first query already
  // gives the result.
  ASSERT_EQ(Field(sent.get(), "cStat"), "103");
  XmlDocPtr done = Call("/SP/NFeRetAutorizacao4", ReceiptQuery(Field(sent.get(), "nRec")));
  EXPECT_EQ(Field(done.get(), "cStat"), "104");
  EXPECT_EQ(Field(done.get(), "xMotivo"), "Lote processado");
  xmlNode* prot = Descendant(xmlDocGetRootElement(done.get()), "infProt");
  EXPECT_EQ(ChildText(prot, "cStat"), "297");
  EXPECT_EQ(ChildText(prot, "xMotivo"), "Rejeição: Assinatura difere do calculado");
  EXPECT_EQ(ValidateAnswer("ve400/retConsReciNFe_v4.00.xsd", done.get()), "");
}

TEST_F(NFeTest, LotFailingTheSchemaIsRefusedWhole) {
  // The extra element breaks the signature as well as the schema. The expected 225 shows that the
  // schema is checked first, and the lot gets no receipt number.
  std::string nfe = ReplaceAll(SignedNFe(InvoiceFields{}), "<natOp>", "<natOpX>x</natOpX><natOp>");
  XmlDocPtr ret = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({nfe}, false)));
  EXPECT_EQ(Field(ret.get(), "cStat"), "225");
  EXPECT_EQ(Field(ret.get(), "xMotivo"), "Rejeição: Falha no Schema XML do lote de NFe");
  EXPECT_EQ(Field(ret.get(), "nRec"), "");
  EXPECT_EQ(ValidateAnswer("ve400/retEnviNFe_v4.00.xsd", ret.get()), "");
  auto log = Process().Log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().detail.find("natOpX"), std::string::npos) << log.back().detail;
}

TEST_F(NFeTest, DuplicatesByNumberAndByKey) {
  InvoiceFields first;
  std::string firstKey = NFeKey(first);
  // Sent asynchronously so that the invoice has a receipt number, which both duplicate messages
  // must quote.
  XmlDocPtr sent = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(first)}, false)));
  std::string nRec = Field(sent.get(), "nRec");
  ASSERT_EQ(Field(Call("/SP/NFeRetAutorizacao4", ReceiptQuery(nRec)).get(), "cStat"), "104");

  InvoiceFields sameNumber = first;
  // Same number, different cNF, so a different key: the duplicate by number, 539. The protocol
  // names the key just sent, while the reason text names the key and receipt already on record.
  // Sending the first invoice again unchanged repeats the key itself and gives 204, without a key
  // in the text.
  sameNumber.cNF = "87654321";
  XmlDocPtr second = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(sameNumber)}, false, "2")));
  XmlDocPtr done = Call("/SP/NFeRetAutorizacao4", ReceiptQuery(Field(second.get(), "nRec")));
  xmlNode* prot = Descendant(xmlDocGetRootElement(done.get()), "infProt");
  EXPECT_EQ(ChildText(prot, "cStat"), "539");
  EXPECT_EQ(ChildText(prot, "chNFe"), NFeKey(sameNumber));
  EXPECT_EQ(ChildText(prot, "xMotivo"), "Duplicidade de NF-e com diferença na Chave de Acesso [chNFe: " + firstKey +
                                            "][nRec:" + nRec + "]");
  EXPECT_EQ(ValidateAnswer("ve400/retConsReciNFe_v4.00.xsd", done.get()), "");

  XmlDocPtr again = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(first)}, true)));
  prot = Descendant(xmlDocGetRootElement(again.get()), "infProt");
  EXPECT_EQ(ChildText(prot, "cStat"), "204");
  EXPECT_EQ(ChildText(prot, "xMotivo"), "Duplicidade de NF-e [nRec:" + nRec + "]");
}

TEST_F(NFeTest, ProtocolQueryFollowsCancellation) {
  InvoiceFields inv;
  std::string key = NFeKey(inv);
  EXPECT_EQ(Field(Call("/SP/NFeConsultaProtocolo4", ProtocolQuery(key)).get(), "cStat"), "217");
  std::string nProt = Authorise(inv);

  // Wrong authorisation protocol, then the right one, then the same event again.
  XmlDocPtr wrong = Call("/SP/NFeRecepcaoEvento4",
                         NFeEnvelope("NFeRecepcaoEvento4", EventLot({CancelEvent(key, "135240000009999")})));
  // The outer 128 only says that the lot of events was processed. The verdict on the event is
  // inside retEvento and is what the tests read.
  EXPECT_EQ(Field(wrong.get(), "cStat"), "128");
  EXPECT_EQ(Text(Descendant(Child(xmlDocGetRootElement(wrong.get()), "retEvento"), "cStat")), "222");

  std::string cancel = CancelEvent(key, nProt);
  XmlDocPtr ret = Call("/SP/NFeRecepcaoEvento4", NFeEnvelope("NFeRecepcaoEvento4", EventLot({cancel}, "7")));
  EXPECT_EQ(Field(ret.get(), "cStat"), "128");
  EXPECT_EQ(Field(ret.get(), "idLote"), "7");
  xmlNode* ev = Descendant(Child(xmlDocGetRootElement(ret.get()), "retEvento"), "infEvento");
  EXPECT_EQ(ChildText(ev, "cStat"), "135");
  EXPECT_EQ(ChildText(ev, "xMotivo"), "Evento registrado e vinculado a NF-e");
  EXPECT_EQ(ChildText(ev, "tpEvento"), "110111");
  // The recipient's CNPJ is not among the values given to CancelEvent; the authority takes it from
  // the invoice it holds.
  EXPECT_EQ(ChildText(ev, "CNPJDest"), kOtherCnpj);
  EXPECT_EQ(ChildText(ev, "nProt").size(), 15u);
  EXPECT_EQ(ValidateAnswer("ve400/retEnvEvento_v1.00.xsd", ret.get()), "");

  XmlDocPtr sit = Call("/SP/NFeConsultaProtocolo4", ProtocolQuery(key));
  EXPECT_EQ(Field(sit.get(), "cStat"), "101");
  EXPECT_EQ(Field(sit.get(), "xMotivo"), "Cancelamento de NF-e homologado");
  xmlNode* root = xmlDocGetRootElement(sit.get());
  ASSERT_TRUE(Child(root, "protNFe"));
  ASSERT_EQ(Children(root, "procEventoNFe").size(), 1u);
  EXPECT_EQ(Text(Descendant(Child(Child(root, "procEventoNFe"), "retEvento"), "nProt")), ChildText(ev, "nProt"));
  EXPECT_EQ(ValidateAnswer("ve400/retConsSitNFe_v4.00.xsd", sit.get()), "");

  auto itemStatus = [&](const std::string& eventXml) {
    XmlDocPtr r = Call("/SP/NFeRecepcaoEvento4", NFeEnvelope("NFeRecepcaoEvento4", EventLot({eventXml})));
    return Text(Descendant(Child(xmlDocGetRootElement(r.get()), "retEvento"), "cStat"));
  };
  EXPECT_EQ(itemStatus(cancel), "573");
  // A cancellation with another sequence number meets an invoice already cancelled.
  std::string second = CancelEvent(key, nProt);
  second = ReplaceAll(second, "<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>2</nSeqEvento>");
  EXPECT_EQ(itemStatus(second), "297");  // changed after signing
  // A well-formed key for invoice number 99, which was never issued, so the event has nothing to
  // act on.
  EXPECT_EQ(itemStatus(CancelEvent("35240511222333000181550010000000991123456780", nProt)), "494");
}

TEST_F(NFeTest, VoidingNumbers) {
  Authorise(InvoiceFields{});
  // The certificate both signs and transmits the request, while the CNPJ stays that of the first
  // company; passing "other" therefore gives a request from the wrong company.
  auto voiding = [&](long long first, long long last, const std::string& cert = "client") {
    XmlDocPtr r = Call("/SP/NFeInutilizacao4", NFeEnvelope("NFeInutilizacao4", Voiding(35, 24, kCnpj, 1, first, last, cert)),
                       cert);
    EXPECT_EQ(ValidateAnswer("ve400/retInutNFe_v4.00.xsd", r.get()), "");
    return r;
  };
  XmlDocPtr ok = voiding(5, 7);
  EXPECT_EQ(Field(ok.get(), "cStat"), "102");
  EXPECT_EQ(Field(ok.get(), "xMotivo"), "Inutilização de número homologado");
  EXPECT_EQ(Attr(Descendant(xmlDocGetRootElement(ok.get()), "infInut"), "Id"), "ID" + Field(ok.get(), "nProt"));
  // These lines build on the range 5 to 7 voided just before. The same range again gives 563; 6 to
  // 9 overlaps it and gives 256; 1 to 3 takes in the invoice authorised at the start and gives
  // 241; 9 to 8 runs backwards and gives 224; 20 to 21 is free but signed by another company and
  // gives 213.
  EXPECT_EQ(Field(voiding(5, 7).get(), "cStat"), "563");
  EXPECT_EQ(Field(voiding(6, 9).get(), "cStat"), "256");
  EXPECT_EQ(Field(voiding(1, 3).get(), "cStat"), "241");
  EXPECT_EQ(Field(voiding(9, 8).get(), "cStat"), "224");
  EXPECT_EQ(Field(voiding(20, 21, "other").get(), "cStat"), "213");

  // A voided number can no longer be authorised.
  InvoiceFields six;
  // Number 6 lies inside the voided range; the invoice itself is in order, so 206 can come only
  // from the voiding.
  six.number = 6;
  XmlDocPtr ret = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(six)}, true)));
  EXPECT_EQ(Text(Descendant(Descendant(xmlDocGetRootElement(ret.get()), "infProt"), "cStat")), "206");
}

TEST_F(NFeTest, DistributionAndManifestation) {
  InvoiceFields inv;  // issued to the other company
  std::string key = NFeKey(inv);
  Authorise(inv);
  auto dist = [&](const std::string& cnpj, const std::string& ult, const std::string& cert) {
    return Call("/AN/NFeDistribuicaoDFe",
                NFeEnvelope("NFeDistribuicaoDFe",
                            "<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
                            "<cUFAutor>35</cUFAutor><CNPJ>" + cnpj + "</CNPJ><distNSU><ultNSU>" + ult +
                                "</ultNSU></distNSU></distDFeInt>"),
                cert);
  };
  XmlDocPtr got = dist(kOtherCnpj, "000000000000000", "other");
  EXPECT_EQ(Field(got.get(), "cStat"), "138");
  // The invoice is the first entry of the recipient's feed, so the last number sent and the
  // highest one known are both 1.
  EXPECT_EQ(Field(got.get(), "ultNSU"), "000000000000001");
  EXPECT_EQ(Field(got.get(), "maxNSU"), "000000000000001");
  EXPECT_EQ(ValidateAnswer("ve400/retDistDFeInt_v1.01.xsd", got.get()), "");
  xmlNode* zip = Descendant(xmlDocGetRootElement(got.get()), "docZip");
  ASSERT_TRUE(zip);
  EXPECT_EQ(Attr(zip, "schema"), "procNFe_v4.00.xsd");
  auto raw = Base64Decode(Text(zip));
  ASSERT_TRUE(raw);
  // 1f 8b opens a gzip stream; checking it on the decoded bytes fixes the format and not just that
  // the content can be unpacked.
  ASSERT_EQ(raw->substr(0, 2), std::string("\x1f\x8b"));
  auto xml = Inflate(*raw, 1 << 20);
  ASSERT_TRUE(xml);
  XmlDocPtr proc = ParseXml(*xml);
  ASSERT_TRUE(proc);
  EXPECT_EQ(ValidateAnswer("ve400/procNFe_v4.00.xsd", proc.get()), "");
  EXPECT_EQ(Field(proc.get(), "chNFe"), key);

  // Three edges of the same query: asking after entry 1 finds nothing newer, 137; asking after 9,
  // beyond the highest number, is refused with 589; and the first company's certificate may not
  // read this feed, 593.
  EXPECT_EQ(Field(dist(kOtherCnpj, "000000000000001", "other").get(), "cStat"), "137");
  EXPECT_EQ(Field(dist(kOtherCnpj, "000000000000009", "other").get(), "cStat"), "589");
  EXPECT_EQ(Field(dist(kOtherCnpj, "000000000000000", "client").get(), "cStat"), "593");

  // The recipient's manifestation goes to the national environment and reaches the issuer.
  XmlDocPtr at = Call("/SP/NFeRecepcaoEvento4",
                      NFeEnvelope("NFeRecepcaoEvento4", EventLot({ManifestationEvent(key, "210210", kOtherCnpj, "other")})),
                      "other");
  // A state authority refuses this event type with 491 and registers nothing, so the same
  // manifestation is still accepted at /AN/ below.
  EXPECT_EQ(Text(Descendant(Child(xmlDocGetRootElement(at.get()), "retEvento"), "cStat")), "491");
  XmlDocPtr man = Call("/AN/NFeRecepcaoEvento4",
                       NFeEnvelope("NFeRecepcaoEvento4", EventLot({ManifestationEvent(key, "210210", kOtherCnpj, "other")})),
                       "other");
  EXPECT_EQ(Field(man.get(), "cOrgao"), "91");
  EXPECT_EQ(Text(Descendant(Child(xmlDocGetRootElement(man.get()), "retEvento"), "cStat")), "135");
  EXPECT_EQ(ValidateAnswer("ve400/retEnvEvento_v1.00.xsd", man.get()), "");
  // The last digit is cut off and AccessKey works out the check digit anew, so the key is valid
  // but belongs to an invoice the authority does not hold. Such an event is still registered, with
  // 136 in place of 135.
  std::string unknown = "35240598765432000198550010000000011123456787";
  XmlDocPtr unlinked = Call(
      "/AN/NFeRecepcaoEvento4",
      NFeEnvelope("NFeRecepcaoEvento4", EventLot({ManifestationEvent(AccessKey(unknown.substr(0, 43)), "210210", kOtherCnpj, "other")})),
      "other");
  EXPECT_EQ(Text(Descendant(Child(xmlDocGetRootElement(unlinked.get()), "retEvento"), "cStat")), "136");

  XmlDocPtr issuer = dist(kCnpj, "000000000000000", "client");
  EXPECT_EQ(Field(issuer.get(), "cStat"), "138");
  EXPECT_EQ(Attr(Descendant(xmlDocGetRootElement(issuer.get()), "docZip"), "schema"), "procEventoNFe_v1.00.xsd");
}

// The national rules on the invoice's content beyond the schema, each with its official code and text.
TEST_F(NFeTest, ContentRulesRefuseWithTheirOfficialCodes) {
  const std::string semVeiculo = "<transp><modFrete>9</modFrete></transp>";
  const std::string comVeiculo =
      "<transp><modFrete>0</modFrete><veicTransp><placa>MXA1B23</placa><UF>SP</UF></veicTransp></transp>";
  // Worked check digits for the two barcode rows: for 789432156789 the weights 1 and 3 in turn
  // give 139, so the last digit must be 1, not 0; for 7894321 the weights 3 and 1 give 74, so it
  // must be 6, not 5. Edits meant to be accepted change related fields together: a discount of 10
  // takes vNF from 100 to 90, and vPag with it. The vehicle group is refused with idDest 2 and
  // accepted with idDest 1.
  const struct {
    std::vector<std::pair<std::string, std::string>> edits;
    const char* cStat;
    const char* xMotivo;
  } cases[] = {
      {{{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7894321567890</cEAN>"}}, "611", "Rejeição: cEAN inválido"},
      {{{"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>78943215</cEANTrib>"}}, "612", "Rejeição: cEANTrib inválido"},
      {{{"<ICMSTot><vBC>0.00</vBC>", "<ICMSTot><vBC>10.00</vBC>"}}, "531",
       "Rejeição: Total da BC ICMS difere do somatório dos itens"},
      {{{"<vICMS>0.00</vICMS><vICMSDeson>", "<vICMS>1.80</vICMS><vICMSDeson>"}}, "532",
       "Rejeição: Total do ICMS difere do somatório dos itens"},
      {{{"<vProd>100.00</vProd><vFrete>", "<vProd>90.00</vProd><vFrete>"}}, "564",
       "Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
      {{{"<vNF>100.00</vNF>", "<vNF>110.00</vNF>"}}, "610",
       "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."},
      {{{"<idDest>1</idDest>", "<idDest>2</idDest>"}, {semVeiculo, comVeiculo}}, "868",
       "Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"},
      // What the rules let through: a right check digit, a discount off vNF, a vehicle inside the state.
      {{{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7894321567891</cEAN>"},
        {"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>78943216</cEANTrib>"}},
       "100", "Autorizado o uso da NF-e"},
      {{{"<vDesc>0.00</vDesc>", "<vDesc>10.00</vDesc>"}, {"<vNF>100.00</vNF>", "<vNF>90.00</vNF>"},
        {"<vPag>100.00</vPag>", "<vPag>90.00</vPag>"}},
       "100", "Autorizado o uso da NF-e"},
      {{{semVeiculo, comVeiculo}}, "100", "Autorizado o uso da NF-e"},
  };
  // The ten cases use numbers 301 to 310, so an authorised one cannot turn a later one into a
  // duplicate.
  long long number = 300;
  for (const auto& t : cases) {
    InvoiceFields inv;
    inv.number = ++number;
    std::string xml = UnsignedNFe(inv);
    for (const auto& [from, to] : t.edits) {
      ASSERT_NE(xml.find(from), std::string::npos) << from;
      xml = ReplaceAll(xml, from, to);
    }
    XmlDocPtr ret = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({Sign(xml, "infNFe")}, true)));
    xmlNode* prot = Descendant(Descendant(xmlDocGetRootElement(ret.get()), "protNFe"), "infProt");
    EXPECT_EQ(ChildText(prot, "cStat"), t.cStat) << t.xMotivo;
    EXPECT_EQ(ChildText(prot, "xMotivo"), t.xMotivo);
    EXPECT_EQ(ValidateAnswer("ve400/retEnviNFe_v4.00.xsd", ret.get()), "");
  }
}

// An Id is unique in a request: a lot that carries the same invoice twice is refused by the schema check.
TEST_F(NFeTest, ARepeatedIdRefusesTheLot) {
  InvoiceFields inv;
  inv.number = 401;
  const std::string nfe = SignedNFe(inv);
  XmlDocPtr ret = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({nfe, nfe}, false)));
  EXPECT_EQ(Field(ret.get(), "cStat"), "225");
  EXPECT_EQ(Field(ret.get(), "xMotivo"), "Rejeição: Falha no Schema XML do lote de NFe");
  // Read straight after the call, so the last log entry is the one for this lot. The detail has to
  // name the repeated key, which the answer's text does not.
  const std::string detail = Process().Log().back().detail;
  EXPECT_NE(detail.find(NFeKey(inv)), std::string::npos) << detail;
  EXPECT_NE(detail.find("repeated in the document"), std::string::npos) << detail;
  EXPECT_EQ(Field(Call("/SP/NFeConsultaProtocolo4", ProtocolQuery(NFeKey(inv))).get(), "cStat"), "217");
}

// The body that registers the recipient's manifestation is the national environment, code 91
// (the layout's annotation of the request says 90; the technical note and the answers say 91).
TEST_F(NFeTest, AnEventOfAnotherBodyIsRefusedWith657) {
  InvoiceFields inv;
  inv.number = 402;
  const std::string key = NFeKey(inv);
  Authorise(inv);
  auto itemStatus = [&](const std::string& path, const std::string& eventXml, const std::string& client) {
    XmlDocPtr r = Call(path, NFeEnvelope("NFeRecepcaoEvento4", EventLot({eventXml})), client);
    xmlNode* ev = Descendant(Child(xmlDocGetRootElement(r.get()), "retEvento"), "infEvento");
    return ChildText(ev, "cStat") + " " + ChildText(ev, "xMotivo");
  };
  const std::string text657 = "657 Rejeição: Código do Órgão diverge do órgão autorizador";
  // The last argument of ManifestationEvent is the body's code. 35 and 90 are refused; left out,
  // it takes the default, which is accepted. That the accepted event has the same type and key as
  // the refused ones also shows that refusals register nothing.
  EXPECT_EQ(itemStatus("/AN/NFeRecepcaoEvento4", ManifestationEvent(key, "210210", kOtherCnpj, "other", "35"), "other"),
            text657);
  EXPECT_EQ(itemStatus("/AN/NFeRecepcaoEvento4", ManifestationEvent(key, "210210", kOtherCnpj, "other", "90"), "other"),
            text657);
  EXPECT_EQ(itemStatus("/AN/NFeRecepcaoEvento4", ManifestationEvent(key, "210210", kOtherCnpj, "other"), "other")
                .substr(0, 3),
            "135");
}

TEST_F(NFeTest, RegistryQuery) {
  // Authorising an invoice enters its issuer in the registry, which is why the first query finds a
  // name without a registry command.
  Authorise(InvoiceFields{});
  auto query = [&](const std::string& uf, const std::string& cnpj) {
    return Call("/SP/CadConsultaCadastro4",
                NFeEnvelope("CadConsultaCadastro4",
                            "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                            "<xServ>CONS-CAD</xServ><UF>" + uf + "</UF><CNPJ>" + cnpj + "</CNPJ></infCons></ConsCad>"));
  };
  XmlDocPtr found = query("SP", kCnpj);
  EXPECT_EQ(Field(found.get(), "cStat"), "111");
  EXPECT_EQ(Field(found.get(), "xNome"), "EMPRESA TESTE LTDA");
  EXPECT_EQ(ValidateAnswer("ve400/retConsCad_v2.00.xsd", found.get()), "");
  // A second state registration under the same CNPJ: two entries now match, and the status changes
  // from 111 to 112.
  ASSERT_TRUE(Process().Send("registry SP 11222333000181 222222222222 EMPRESA TESTE LTDA FILIAL"));
  EXPECT_EQ(Field(query("SP", kCnpj).get(), "cStat"), "112");
  XmlDocPtr missing = query("SP", kOtherCnpj);
  EXPECT_EQ(Field(missing.get(), "cStat"), "259");
  EXPECT_EQ(ValidateAnswer("ve400/retConsCad_v2.00.xsd", missing.get()), "");
  EXPECT_EQ(Field(query("RS", kCnpj).get(), "cStat"), "265");
}

TEST_F(NFeTest, RequestsFailingTheirSchema) {
  // Four requests stopped early. This one lacks cUF and xServ, the next has a receipt number of
  // two digits, and the third is a lot without events; each gets 215 in an answer that still
  // follows its own schema. The last one is well formed but names the other environment, which is
  // a separate rule, 252.
  XmlDocPtr sta = Call("/SP/NFeStatusServico4",
                       NFeEnvelope("NFeStatusServico4", "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                                        "versao=\"4.00\"><tpAmb>2</tpAmb></consStatServ>"));
  EXPECT_EQ(Field(sta.get(), "cStat"), "215");
  EXPECT_EQ(ValidateAnswer("ve400/retConsStatServ_v4.00.xsd", sta.get()), "");
  XmlDocPtr rec = Call("/SP/NFeRetAutorizacao4", ReceiptQuery("12"));
  EXPECT_EQ(Field(rec.get(), "cStat"), "215");
  EXPECT_EQ(ValidateAnswer("ve400/retConsReciNFe_v4.00.xsd", rec.get()), "");
  XmlDocPtr ev = Call("/SP/NFeRecepcaoEvento4", NFeEnvelope("NFeRecepcaoEvento4", EventLot({})));
  EXPECT_EQ(Field(ev.get(), "cStat"), "215");
  EXPECT_EQ(ValidateAnswer("ve400/retEnvEvento_v1.00.xsd", ev.get()), "");
  EXPECT_EQ(Field(Call("/SP/NFeStatusServico4", StatusRequest(35, 1)).get(), "cStat"), "252");
}

TEST_F(NFeTest, TransportRefusals) {
  // Refusals at the HTTP level, before a service is reached: an unknown authority, a service /AN/
  // does not offer, and the content type of SOAP 1.1.
  EXPECT_EQ(Post(Port(), "/XX/NFeStatusServico4", StatusRequest()).status, 404);
  EXPECT_EQ(Post(Port(), "/AN/NFeAutorizacao4", StatusRequest()).status, 404);
  EXPECT_EQ(Post(Port(), "/SP/NFeStatusServico4", StatusRequest(), "client", "text/xml; charset=utf-8").status, 415);
  HttpResult bad = Post(Port(), "/SP/NFeStatusServico4", "<soap12:Envelope");
  EXPECT_EQ(bad.status, 400);
  HttpResult v11 = Post(Port(), "/SP/NFeStatusServico4",
                        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>");
  EXPECT_EQ(v11.status, 500);
  EXPECT_NE(v11.body.find("VersionMismatch"), std::string::npos);
  // The SOAP 1.2 action travels in the content type and is recorded with the request.
  const std::string action = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";
  HttpResult withAction = Post(Port(), "/SP/NFeStatusServico4", StatusRequest(), "client",
                               "application/soap+xml; charset=utf-8; action=\"" + action + "\"");
  EXPECT_EQ(withAction.status, 200);
  auto log = Process().Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().action, action);
  EXPECT_EQ(log.back().http, 200);
  // An entity declaration is refused rather than expanded.
  HttpResult dtd = Post(Port(), "/SP/NFeStatusServico4",
                        "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + StatusRequest().substr(38));
  // The substr above drops 38 characters, the length of a UTF-8 XML declaration, because a
  // declaration may not follow the DOCTYPE put in front.
  EXPECT_EQ(dtd.status, 400);

  // The body is capped whatever the framing; a malformed chunk or length is refused.
  auto raw = [&](const std::string& framing, const std::string& body) {
    // Writes the request by hand, so the framing headers can be wrong on purpose. Each framing
    // line brings its own line end, and the lambda adds the empty line that closes the headers.
    return Exchange(Port(), "POST /SP/NFeStatusServico4 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/soap+xml; charset=utf-8\r\n" + framing + "\r\n" + body,
                    "client", 5000);
  };
  const std::string chunked = "Transfer-Encoding: chunked\r\n";
  // The size is 2^64 - 1. Added to the one byte already received it would wrap round to 0 in 64
  // bits and pass a plain comparison with the cap, so it must be refused as malformed, 400. The
  // next size can be held in 64 bits but is far over the cap, hence 413.
  EXPECT_EQ(raw(chunked, "1\r\n<\r\nffffffffffffffff\r\n" + std::string(16, 'x')).status, 400);
  EXPECT_EQ(raw(chunked, "1\r\n<\r\n7fffffffffff\r\n" + std::string(16, 'x')).status, 413);
  EXPECT_EQ(raw(chunked, "zz\r\n<\r\n0\r\n\r\n").status, 400);
  EXPECT_EQ(raw(chunked, "1\r\n<x\r\n0\r\n\r\n").status, 400);
  EXPECT_EQ(raw("Content-Length: 12abc\r\n", "<x/>").status, 400);
  EXPECT_EQ(raw("Content-Length: 99999999999\r\n", "<x/>").status, 413);
  std::string message = StatusRequest();
  std::string chunks;
  // Sizes are written in hexadecimal, as chunked framing requires: a full piece of 100 bytes is
  // announced as 64. The last piece may be shorter, and the zero chunk added below ends the body.
  for (std::size_t i = 0; i < message.size(); i += 100) {
    std::string part = message.substr(i, 100);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", part.size());
    chunks += std::string(size) + "\r\n" + part + "\r\n";
  }
  HttpResult inChunks = raw(chunked + "Connection: close\r\n", chunks + "0\r\n\r\n");
  EXPECT_EQ(inChunks.status, 200);
  EXPECT_EQ(Field(Result(inChunks.body).get(), "cStat"), "107");
}

// Connections served at once are bounded, and so is the time a request may take to arrive:
// silent or trickling clients neither pile up threads nor hold the server.
TEST(AuthorityLimits, SlowClientsAreBoundedInNumberAndTime) {
  // Starts its own authority with small limits, four connections and 1500 ms per request, so the
  // fixture's process is not used.
  AuthorityProcess::Options o = TestAuthorityOptions();
  o.extraArgs = {"--max-connections", "4", "--request-timeout-ms", "1500"};
  AuthorityProcess authority;
  std::string error;
  ASSERT_TRUE(authority.Start(o, &error)) << error;
  auto threads = [&] {
    // Reads the thread count from Linux's /proc; 8 is the length of "Threads:", and atoi skips the
    // blank after it. If the line is missing the result is -1.
    std::string status = ReadFile("/proc/" + std::to_string(authority.Pid()) + "/status").value_or("");
    std::size_t p = status.find("Threads:");
    return p == std::string::npos ? -1 : std::atoi(status.c_str() + p + 8);
  };
  ASSERT_EQ(Post(authority.Port(), "/SP/NFeStatusServico4", StatusRequest()).status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its served connection is joined
  const int idle = threads();

  std::vector<int> silent;
  // Twelve connections for four places. Nothing is sent on them, not even the start of a TLS
  // handshake. connect succeeds for those beyond the limit as well, because the kernel completes
  // the connection first; being turned away shows only afterwards, as a close.
  for (int i = 0; i < 12; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(authority.Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    silent.push_back(fd);
  }
  // Looks without waiting and without consuming: a readable socket on which recv returns 0 has
  // been closed by the other side. A socket with nothing to read counts as open.
  auto closedByServer = [](int fd) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, 0) > 0 && recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
  };
  auto waitClosed = [&](int wanted, int limitMs) {
    int closed = 0;
    for (int waited = 0; waited <= limitMs; waited += 50) {
      closed = 0;
      for (int fd : silent) closed += closedByServer(fd);
      if (closed >= wanted) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return closed;
  };
  // Beyond the four it serves, connections are closed at once...
  EXPECT_GE(waitClosed(8, 1000), 8);
  EXPECT_LE(threads(), idle + 4);
  // ...and the four it holds are let go when their time is up, long before a client would.
  const auto held = std::chrono::steady_clock::now();
  // The count covers the whole list, so 12 means the eight closed earlier plus the four held until
  // their 1500 ms ran out.
  EXPECT_EQ(waitClosed(12, 8000), 12);
  EXPECT_LT(std::chrono::steady_clock::now() - held, std::chrono::milliseconds(6000));
  // The test's ends are closed only now, so the server had to let go by itself; the request that
  // follows shows the places are free again.
  for (int fd : silent) close(fd);
  EXPECT_EQ(Post(authority.Port(), "/SP/NFeStatusServico4", StatusRequest()).status, 200);

  // A request whose headers trickle in is cut at the time-out, not served for minutes.
  const auto start = std::chrono::steady_clock::now();
  HttpResult slow = Exchange(authority.Port(),
                             "POST /SP/NFeStatusServico4 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " +
                                 std::string(400, 'x') + "\r\n\r\n",
                             "client", 15000, 20);  // about 9 s to send
  // The request head is 469 bytes, and at 20 ms a byte it takes about 9.4 s. Bytes keep arriving,
  // so a limit on silence alone would not end it; the limit has to cover the whole request.
  EXPECT_FALSE(slow.ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(6000));
}

TEST_F(NFeTest, FaultScenarios) {
  struct Case {
    const char* scenario;
    bool answered;
    int status;
    const char* contentType;
  };
  const Case cases[] = {
      {"html", true, 200, "text/html; charset=utf-8"},
      {"html 503", true, 503, "text/html; charset=utf-8"},
      {"empty", true, 200, ""},
      {"fault", true, 500, "application/soap+xml; charset=utf-8"},
      {"reset", false, 0, ""},
      {"timeout 300", false, 0, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    ASSERT_TRUE(Process().ScenarioOnce(c.scenario));
    HttpResult r = Post(Port(), "/SP/NFeStatusServico4", StatusRequest());
    EXPECT_EQ(r.ok, c.answered) << r.error;
    if (!c.answered) continue;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.contentType, c.contentType);
    if (std::string(c.scenario) == "empty") {
      EXPECT_EQ(r.body, "");
    }
    if (std::string(c.scenario) == "fault") {
      EXPECT_NE(r.body.find("soap:Fault"), std::string::npos);
    }
    if (StartsWith(c.scenario, "html")) {
      EXPECT_NE(r.body.find("<html>"), std::string::npos);
    }
  }
  // Scenarios chosen once are used up; the service answers normally again.
  EXPECT_EQ(Field(Call("/SP/NFeStatusServico4", StatusRequest()).get(), "cStat"), "107");

  ASSERT_TRUE(Process().ScenarioOnce("delay 400"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Field(Call("/SP/NFeStatusServico4", StatusRequest()).get(), "cStat"), "107");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));

  // Set with Scenario, this one stays until ClearScenarios, unlike those set once. The path filter
  // leaves SP in service, and the second request names state 33, which SVRS serves.
  ASSERT_TRUE(Process().Scenario("status 109 path=/SVRS/"));
  EXPECT_EQ(Field(Call("/SP/NFeStatusServico4", StatusRequest()).get(), "cStat"), "107");
  XmlDocPtr stopped = Call("/SVRS/NFeStatusServico4", StatusRequest(33));
  EXPECT_EQ(Field(stopped.get(), "cStat"), "109");
  EXPECT_EQ(Field(stopped.get(), "xMotivo"), "Serviço Paralisado sem Previsão");
  ASSERT_TRUE(Process().ClearScenarios());

  InvoiceFields inv;
  std::string nfe = SignedNFe(inv);
  // The protocol quotes a digest that is not the invoice's, while the answer still follows its
  // schema, so a client has to compare the digest itself to notice.
  ASSERT_TRUE(Process().ScenarioOnce("digval"));
  XmlDocPtr ret = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({nfe}, true)));
  std::string digVal = Field(ret.get(), "digVal");
  EXPECT_FALSE(digVal.empty());
  EXPECT_NE(digVal, DigestValue(nfe));
  EXPECT_EQ(ValidateAnswer("ve400/retEnviNFe_v4.00.xsd", ret.get()), "");

  auto log = Process().Log();
  ASSERT_GE(log.size(), 6u);
  // The six cases came first, so entries 0 to 5 are theirs. Entry 4, the reset, shows that a
  // request left without an answer is logged too.
  EXPECT_EQ(log[0].scenario, "html");
  EXPECT_EQ(log[4].scenario, "reset");
}

TEST_F(NFeTest, StopsWhenItsInputEnds) {
  AuthorityProcess child;
  AuthorityProcess::Options o = TestAuthorityOptions();
  ASSERT_TRUE(child.Start(o));
  int port = child.Port();
  EXPECT_TRUE(Post(port, "/SP/NFeStatusServico4", StatusRequest()).ok);
  pid_t pid = child.Pid();
  child.Stop();  // closes its input and waits for it
  // Signal 0 only asks whether the process exists. Stop has already waited for the child; one that
  // had ended without being waited for would still be found.
  EXPECT_NE(kill(pid, 0), 0);
  EXPECT_FALSE(Post(port, "/SP/NFeStatusServico4", StatusRequest()).ok);
}

TEST_F(NFeTest, StateSurvivesARestartWhenKeptInAFolder) {
  TempDir dir;
  AuthorityProcess::Options o = TestAuthorityOptions();
  o.stateDir = dir.Path();
  InvoiceFields inv;
  std::string nProt;
  {
    // The block ends the first process before the second starts, so that the second reads a folder
    // nobody is still writing to.
    AuthorityProcess first;
    ASSERT_TRUE(first.Start(o));
    HttpResult r = Post(first.Port(), "/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(inv)}, true)));
    nProt = Field(Result(r.body).get(), "nProt");
    ASSERT_EQ(nProt.size(), 15u);
  }
  AuthorityProcess second;
  ASSERT_TRUE(second.Start(o));
  HttpResult r = Post(second.Port(), "/SP/NFeConsultaProtocolo4", ProtocolQuery(NFeKey(inv)));
  XmlDocPtr sit = Result(r.body);
  EXPECT_EQ(Field(sit.get(), "cStat"), "100");
  EXPECT_EQ(Field(sit.get(), "nProt"), nProt);
  // Numbering goes on from where it stopped.
  InvoiceFields next = inv;
  next.number = 2;
  HttpResult n = Post(second.Port(), "/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(next)}, true)));
  // A comparison of strings, which follows numeric order because the numbers have the same length
  // of 15 digits.
  EXPECT_GT(Field(Result(n.body).get(), "nProt"), nProt);
}

}  // namespace
}  // namespace authority::test
