// The faults applied after the authority has recorded a request: the lot is
// authorised whatever happens to its answer, and the answer is spoiled as the
// scenario says.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace authority::test {
namespace {

// Reads the outcome back by access key, which needs nothing from the spoiled answer.
std::string ProtocolQuery(const std::string& key) {
  return NFeEnvelope("NFeConsultaProtocolo4",
                     "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                     "<xServ>CONSULTAR</xServ><chNFe>" + key + "</chNFe></consSitNFe>");
}

std::string ReceiptQuery(const std::string& nRec) {
  return NFeEnvelope("NFeRetAutorizacao4",
                     "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" +
                         nRec + "</nRec></consReciNFe>");
}

class FaultAfterTest : public AuthorityTest {};

TEST_F(FaultAfterTest, TheLotIsAuthorisedAndItsAnswerSpoiled) {
  struct Case {
    const char* fault;
    bool answered;  // an HTTP head comes at all
    int status;
    bool xml;       // its body is the complete result
  };
  const Case cases[] = {
      {"close", false, 0, false},       {"cut", true, 200, false},  {"truncated", true, 200, false},
      {"5xx 502", true, 502, false},    {"garbage", true, 200, false}, {"gzip", true, 200, false},
      {"empty", true, 200, false},      {"hang 3000", false, 0, false},
  };
  // Each of the eight cases issues its own invoice, 701 to 708, because a number already
  // authorised would be refused as a duplicate.
  long long number = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    InvoiceFields inv;
    inv.number = ++number;
    // The path filter ties the fault to the reception service, so the protocol query below is
    // answered whole.
    ASSERT_TRUE(Process().ScenarioOnce(std::string("after ") + c.fault + " path=/SP/NFeAutorizacao4"));
    // The limit of 1000 ms is shorter than the 3000 of the hang case, which is why that row
    // expects no answer.
    HttpResult r = Post(Port(), "/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(inv)}, true)),
                        "client", "application/soap+xml; charset=utf-8", 1000);
    EXPECT_EQ(r.ok, c.answered) << r.error;
    if (c.answered) {
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(Result(r.body) != nullptr, c.xml) << r.body.substr(0, 200);
    }
    XmlDocPtr sit = Call("/SP/NFeConsultaProtocolo4", ProtocolQuery(NFeKey(inv)));
    EXPECT_EQ(Field(sit.get(), "cStat"), "100");
  }
  // An unknown fault name is refused when the scenario is set, so a misspelt case stops at the
  // ASSERT above instead of running without its fault.
  EXPECT_FALSE(Process().ScenarioOnce("after nothing"));
}

TEST_F(FaultAfterTest, APendingForeverLotNeverAnswersButItsKeyIsAuthorised) {
  ASSERT_TRUE(Process().ScenarioOnce("pending forever"));
  InvoiceFields inv;
  inv.number = 801;
  XmlDocPtr sent = Call("/SP/NFeAutorizacao4", NFeEnvelope("NFeAutorizacao4", Lot({SignedNFe(inv)}, false)));
  const std::string nRec = Field(sent.get(), "nRec");
  // A finite count would run out and give 104; here three polls in a row must still say 105, while
  // the query by key shows the verdict already recorded.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Field(Call("/SP/NFeRetAutorizacao4", ReceiptQuery(nRec)).get(), "cStat"), "105");
  EXPECT_EQ(Field(Call("/SP/NFeConsultaProtocolo4", ProtocolQuery(NFeKey(inv))).get(), "cStat"), "100");
}

}  // namespace
}  // namespace authority::test
