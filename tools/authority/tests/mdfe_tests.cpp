// The MDF-e services of the local authority: reception (lot and synchronous), receipt, query,
// events, not-closed query and distribution, with answers checked against the official schemas.
#include "test_support.h"
#include "util.h"

namespace authority::test {
namespace {

constexpr const char* kNs = "http://www.portalfiscal.inf.br/mdfe";

// Builds the 43 digits that AccessKey completes with the check digit: 35 (state), 2405 (year and
// month), the 14-digit CNPJ, 58 (model), 001 (series), the number padded to nine, 1 (emission
// type) and the eight of cMDF. That is 2+4+14+2+3+9+1+8 = 43. Changing only cMDF gives a different
// key for the same manifest number, which the duplicate test relies on.
std::string MDFeKey(long long number, const std::string& cMDF = "12345678") {
  return AccessKey(std::string("352405") + kCnpj + "58001" + PadLeft(std::to_string(number), 9) + "1" + cMDF);
}

// An unfilled enveloped signature: the empty DigestValue, SignatureValue and X509Certificate are
// the places Sign fills. The reference is "#" plus id, so id must be exactly the Id attribute of
// the element to be signed, or the reference points at nothing.
std::string SignatureTemplate(const std::string& id) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#" + id +
         "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue></Reference>"
         "</SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate></X509Certificate>"
         "</X509Data></KeyInfo></Signature>";
}

// The tests edit this text by literal search, so a change of spacing or order in a fragment they
// look for makes their ASSERT fail. The key feeds the Id, the check digit, the QR code text and
// the signature reference, and these must agree. The autXML entry names the second company, which
// is how the distribution test can fetch the manifest as "other". The ampersand in the QR address
// is escaped because the address is XML text.
std::string UnsignedMDFe(long long number, const std::string& cMDF = "12345678") {
  std::string key = MDFeKey(number, cMDF);
  std::string xml =
      std::string("<MDFe xmlns=\"") + kNs + "\"><infMDFe versao=\"3.00\" Id=\"MDFe" + key + "\"><ide><cUF>35</cUF>"
      "<tpAmb>2</tpAmb><tpEmit>2</tpEmit><mod>58</mod><serie>1</serie><nMDF>" + std::to_string(number) +
      "</nMDF><cMDF>" + cMDF + "</cMDF><cDV>" + key.substr(43) + "</cDV><modal>1</modal>"
      "<dhEmi>2024-05-10T10:00:00-03:00</dhEmi><tpEmis>1</tpEmis><procEmi>0</procEmi><verProc>teste 1.0</verProc>"
      "<UFIni>SP</UFIni><UFFim>SP</UFFim><infMunCarrega><cMunCarrega>3550308</cMunCarrega>"
      "<xMunCarrega>SAO PAULO</xMunCarrega></infMunCarrega></ide><emit><CNPJ>" + kCnpj + "</CNPJ>"
      "<IE>111111111119</IE><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro>"
      "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>01001000</CEP><UF>SP</UF>"
      "</enderEmit></emit><infModal versaoModal=\"3.00\"><rodo><veicTracao><placa>ABC1234</placa><tara>5000</tara>"
      "<condutor><xNome>JOSE DA SILVA</xNome><CPF>52998224725</CPF></condutor><tpRod>03</tpRod><tpCar>02</tpCar>"
      "<UF>SP</UF></veicTracao></rodo></infModal><infDoc><infMunDescarga><cMunDescarga>3509502</cMunDescarga>"
      "<xMunDescarga>CAMPINAS</xMunDescarga><infNFe><chNFe>35240511222333000181550010000000011123456782</chNFe>"
      "</infNFe></infMunDescarga></infDoc><tot><qNFe>1</qNFe><vCarga>100.00</vCarga><cUnid>01</cUnid>"
      "<qCarga>10.0000</qCarga></tot><autXML><CNPJ>" + kOtherCnpj + "</CNPJ></autXML></infMDFe><infMDFeSupl><qrCodMDFe>"
      "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + key + "&amp;tpAmb=2</qrCodMDFe></infMDFeSupl>" +
      SignatureTemplate("MDFe" + key) + "</MDFe>";
  return xml;
}

std::string SignedMDFe(long long number, const std::string& cMDF = "12345678") {
  return Sign(UnsignedMDFe(number, cMDF), "infMDFe");
}

// The issuer's RSA-SHA1 signature of the text in base64, made by the openssl command.
std::string OpensslSignature(const std::string& text) {
  // The command writes raw signature bytes, so they are read back from a file and encoded here.
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns a string; after a failed run an absent output file becomes an empty signature.
  TempDir dir;
  WriteFileAtomic(dir / "in.txt", text);
  RunResult r = Run({"openssl", "dgst", "-sha1", "-sign", TestCerts().File("client.key"), "-out", dir / "sig.bin",
                     dir / "in.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return Base64Encode(ReadFile(dir / "sig.bin").value_or(""));
}

std::string Event(const std::string& key, const std::string& tp, int seq, const std::string& detail) {
  // The Id joins ID, the type, the key and the sequence padded to three digits, while nSeqEvento
  // carries the sequence unpadded: for type 110112 and sequence 1 it ends in 001 and has 2+6+44+3
  // = 55 characters. The signature reference below uses the same string.
  std::string id = "ID" + tp + key + PadLeft(std::to_string(seq), 3);
  std::string xml = std::string("<eventoMDFe xmlns=\"") + kNs + "\" versao=\"3.00\"><infEvento Id=\"" + id +
                    "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + kCnpj + "</CNPJ><chMDFe>" + key +
                    "</chMDFe><dhEvento>2024-05-10T12:00:00-03:00</dhEvento><tpEvento>" + tp + "</tpEvento><nSeqEvento>" +
                    std::to_string(seq) + "</nSeqEvento><detEvento versaoEvento=\"3.00\">" + detail +
                    "</detEvento></infEvento>" + SignatureTemplate(id) + "</eventoMDFe>";
  return Sign(xml, "infEvento");
}

std::string Closing(const std::string& key, const std::string& nProt) {
  // The sequence number is fixed at 1, so a second call for the same key describes the same event
  // and meets the duplicate rule. nProt is the protocol of the manifest's authorisation, not of
  // the event.
  return Event(key, "110112", 1,
               "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>" + nProt +
                   "</nProt><dtEnc>2024-05-10</dtEnc><cUF>35</cUF><cMun>3509502</cMun></evEncMDFe>");
}

std::string Cancellation(const std::string& key, const std::string& nProt) {
  // Shares sequence 1 with Closing without clashing, as the event type differs.
  return Event(key, "110111", 1,
               "<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>" + nProt +
                   "</nProt><xJust>Cancelamento de teste por erro</xJust></evCancMDFe>");
}

std::string Query(const std::string& key) {
  return MDFeEnvelope("MDFeConsulta", std::string("<consSitMDFe xmlns=\"") + kNs +
                                          "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chMDFe>" + key +
                                          "</chMDFe></consSitMDFe>");
}

std::string NotClosed() {
  return MDFeEnvelope("MDFeConsNaoEnc", std::string("<consMDFeNaoEnc xmlns=\"") + kNs +
                                            "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR NÃO ENCERRADOS</xServ>"
                                            "<CNPJ>" + kCnpj + "</CNPJ></consMDFeNaoEnc>");
}

// An MDF-e event request holds one event, so the first cStat is already its verdict; there is no
// lot status in front of it as in the NF-e answers.
std::string EventStatus(xmlDoc* ret) { return Field(ret, "cStat"); }

class MDFeTest : public AuthorityTest {
 protected:
  // Sends a manifest synchronously (gzip + base64 in the body) and returns the answer.
  XmlDocPtr SendSync(const std::string& signedMDFe) {
    // Compression comes before base64: the service receives the manifest as text in the body,
    // whereas the lot service takes it as nested XML.
    std::string body = Base64Encode(GzipCompress(signedMDFe));
    return Call("/SVRS/MDFeRecepcaoSinc", MDFeEnvelope("MDFeRecepcaoSinc", body));
  }
};

TEST_F(MDFeTest, Status) {
  XmlDocPtr ret = Call("/SVRS/MDFeStatusServico",
                       MDFeEnvelope("MDFeStatusServico", std::string("<consStatServMDFe xmlns=\"") + kNs +
                                                             "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ>"
                                                             "</consStatServMDFe>"));
  EXPECT_EQ(Field(ret.get(), "cStat"), "107");
  EXPECT_EQ(Field(ret.get(), "cUF"), "43");
  EXPECT_EQ(ValidateAnswer("retConsStatServMDFe_v3.00.xsd", ret.get()), "");
  // Call returns the parsed result without its envelope, so the wrapper's name and the header are
  // looked up in the raw body of a second request.
  HttpResult raw = Post(Port(), "/SVRS/MDFeStatusServico",
                        MDFeEnvelope("MDFeStatusServico", std::string("<consStatServMDFe xmlns=\"") + kNs +
                                                              "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ>"
                                                              "</consStatServMDFe>"));
  EXPECT_NE(raw.body.find("<mdfeStatusServicoMDFResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\">"),
            std::string::npos);
  EXPECT_NE(raw.body.find("<mdfeCabecMsg"), std::string::npos);
}

// The manifest's rules beyond its schema: its own QR code text, and unloading inside UFFim.
TEST_F(MDFeTest, ContentRulesRefuseAManifestWithoutItsQrCodeOrUnloadingOutsideUFFim) {
  const std::string qr464 =
      "Rejeição: QR Code do MDF-e não informado ou diverge da chave de acesso, do ambiente ou da forma de emissão";
  const struct {
    // Applied in order to the unsigned text. Two words are markers: SUPL as the search text
    // removes the whole QR code block, and SIGN inside a replacement becomes the issuer's
    // signature of the key.
    std::vector<std::pair<std::string, std::string>> edits;
    const char* cStat;
    std::string xMotivo;
  } cases[] = {
      {{{"SUPL", ""}}, "464", qr464},
      {{{"&amp;tpAmb=2</qrCodMDFe>", "&amp;tpAmb=1</qrCodMDFe>"}}, "464", qr464},
      {{{"https://dfe-portal.svrs.rs.gov.br/", "https://portal.example/"}}, "464", qr464},
      // In contingency the text carries the issuer's signature of the key, which must verify.
      {{{"<tpEmis>1</tpEmis>", "<tpEmis>2</tpEmis>"}}, "464", qr464},
      {{{"<tpEmis>1</tpEmis>", "<tpEmis>2</tpEmis>"}, {"&amp;tpAmb=2</qrCodMDFe>", "&amp;tpAmb=2&amp;sign=QUJD</qrCodMDFe>"}},
       "464", qr464},
      {{{"<tpEmis>1</tpEmis>", "<tpEmis>2</tpEmis>"}, {"&amp;tpAmb=2</qrCodMDFe>", "&amp;tpAmb=2&amp;sign=SIGN</qrCodMDFe>"}},
       "100", "Autorizado o uso do MDF-e"},
      {{{"<cMunDescarga>3509502</cMunDescarga>", "<cMunDescarga>2408102</cMunDescarga>"}}, "614",
       "Rejeição: Município de descarregamento não pertence à UF de descarregamento (UFFim)"},
      {{}, "100", "Autorizado o uso do MDF-e"},
  };
  // The eight cases take numbers 21 to 28. Two of them are authorised and would make a later case
  // with the same number a duplicate.
  long long number = 20;
  for (const auto& t : cases) {
    std::string xml = UnsignedMDFe(++number);
    for (const auto& [from, to] : t.edits) {
      if (from == "SUPL") {
        // Erases from the opening tag through the closing one, whose length is 14. The continue is
        // needed because the word SUPL is not in the manifest and would fail the ASSERT below.
        std::size_t b = xml.find("<infMDFeSupl>"), e = xml.find("</infMDFeSupl>");
        xml.erase(b, e + 14 - b);
        continue;
      }
      // An edit that matches nothing would leave the manifest valid and test nothing, so it stops
      // here.
      ASSERT_NE(xml.find(from), std::string::npos) << from;
      xml = ReplaceAll(xml, from, ReplaceAll(to, "SIGN", OpensslSignature(MDFeKey(number))));
    }
    // Signed after the edits, so the signature fits and only the content rule can refuse the
    // manifest.
    XmlDocPtr ret = SendSync(Sign(xml, "infMDFe"));
    EXPECT_EQ(Field(ret.get(), "cStat"), t.cStat) << t.xMotivo;
    EXPECT_EQ(Field(ret.get(), "xMotivo"), t.xMotivo);
    EXPECT_EQ(ValidateAnswer("retMDFe_v3.00.xsd", ret.get()), "");
  }
}

TEST_F(MDFeTest, LotReceiptAndQuery) {
  // Must be set before the lot goes in: it gives this receipt one 105 answer before the result.
  ASSERT_TRUE(Process().ScenarioOnce("pending 1"));
  std::string mdfe = SignedMDFe(1);
  std::string key = MDFeKey(1);
  XmlDocPtr sent = Call("/SVRS/MDFeRecepcao",
                        MDFeEnvelope("MDFeRecepcao", std::string("<enviMDFe xmlns=\"") + kNs +
                                                         "\" versao=\"3.00\"><idLote>1</idLote>" + mdfe + "</enviMDFe>"));
  EXPECT_EQ(Field(sent.get(), "cStat"), "103");
  EXPECT_EQ(ValidateAnswer("retEnviMDFe_v3.00.xsd", sent.get()), "");
  std::string nRec = Field(sent.get(), "nRec");
  std::string receipt = MDFeEnvelope("MDFeRetRecepcao", std::string("<consReciMDFe xmlns=\"") + kNs +
                                                            "\" versao=\"3.00\"><tpAmb>2</tpAmb><nRec>" + nRec +
                                                            "</nRec></consReciMDFe>");
  EXPECT_EQ(Field(Call("/SVRS/MDFeRetRecepcao", receipt).get(), "cStat"), "105");
  XmlDocPtr done = Call("/SVRS/MDFeRetRecepcao", receipt);
  EXPECT_EQ(Field(done.get(), "cStat"), "104");
  EXPECT_EQ(ValidateAnswer("retConsReciMDFe_v3.00.xsd", done.get()), "");
  // The outer 104 speaks for the lot alone; the verdict on the manifest is inside infProt.
  xmlNode* prot = Descendant(xmlDocGetRootElement(done.get()), "infProt");
  EXPECT_EQ(ChildText(prot, "cStat"), "100");
  EXPECT_EQ(ChildText(prot, "xMotivo"), "Autorizado o uso do MDF-e");
  EXPECT_EQ(ChildText(prot, "chMDFe"), key);
  EXPECT_EQ(ChildText(prot, "digVal"), DigestValue(mdfe));

  XmlDocPtr sit = Call("/SVRS/MDFeConsulta", Query(key));
  EXPECT_EQ(Field(sit.get(), "cStat"), "100");
  EXPECT_EQ(ValidateAnswer("retConsSitMDFe_v3.00.xsd", sit.get()), "");
  EXPECT_EQ(Field(Call("/SVRS/MDFeConsulta", Query(MDFeKey(9))).get(), "cStat"), "217");

  // The same number again: a duplicate in the synchronous service as well.
  XmlDocPtr dup = SendSync(SignedMDFe(1, "87654321"));
  // Number 1 with another cMDF has another key, hence 539 and not 204, and the reason text has to
  // name the key already on record.
  EXPECT_EQ(Field(dup.get(), "cStat"), "539");
  EXPECT_NE(Field(dup.get(), "xMotivo").find(key), std::string::npos);
  EXPECT_EQ(ValidateAnswer("retMDFe_v3.00.xsd", dup.get()), "");
}

TEST_F(MDFeTest, SynchronousReceptionEventsAndNotClosedQuery) {
  XmlDocPtr first = SendSync(SignedMDFe(1));
  EXPECT_EQ(Field(first.get(), "cStat"), "100");
  EXPECT_EQ(ValidateAnswer("retMDFe_v3.00.xsd", first.get()), "");
  std::string key1 = MDFeKey(1), nProt1 = Field(first.get(), "nProt");
  XmlDocPtr second = SendSync(SignedMDFe(2));
  std::string key2 = MDFeKey(2), nProt2 = Field(second.get(), "nProt");
  ASSERT_EQ(Field(second.get(), "cStat"), "100");

  XmlDocPtr open = Call("/SVRS/MDFeConsNaoEnc", NotClosed());
  EXPECT_EQ(Field(open.get(), "cStat"), "111");
  EXPECT_EQ(Children(xmlDocGetRootElement(open.get()), "infMDFe").size(), 2u);
  EXPECT_EQ(ValidateAnswer("retConsMDFeNaoEnc_v3.00.xsd", open.get()), "");

  auto send = [&](const std::string& event) {
    XmlDocPtr r = Call("/SVRS/MDFeRecepcaoEvento", MDFeEnvelope("MDFeRecepcaoEvento", event));
    EXPECT_EQ(ValidateAnswer("retEventoMDFe_v3.00.xsd", r.get()), "");
    return r;
  };
  XmlDocPtr closed = send(Closing(key1, nProt1));
  EXPECT_EQ(EventStatus(closed.get()), "135");
  EXPECT_EQ(Field(closed.get(), "nProt").size(), 15u);
  // A driver inclusion is registered without ending the manifest, so key2 can still be cancelled
  // below.
  XmlDocPtr driver = send(Event(key2, "110114", 1,
                                "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor>"
                                "<xNome>MARIA SOUZA</xNome><CPF>11144477735</CPF></condutor></evIncCondutorMDFe>"));
  EXPECT_EQ(EventStatus(driver.get()), "135");
  // The order of these lines matters. A well-formed but wrong protocol gives 222 and registers
  // nothing, so the right cancellation with the same sequence number is still accepted with 135.
  // The first manifest is closed, so its cancellation gives 609, while repeating its closing gives
  // 573, the duplicate.
  EXPECT_EQ(EventStatus(send(Cancellation(key2, "935240000009999")).get()), "222");
  EXPECT_EQ(EventStatus(send(Cancellation(key2, nProt2)).get()), "135");
  EXPECT_EQ(EventStatus(send(Cancellation(key1, nProt1)).get()), "609");
  EXPECT_EQ(EventStatus(send(Closing(key1, nProt1)).get()), "573");
  // Edited after signing, so 297 is expected even though this manifest is already cancelled.
  std::string altered = ReplaceAll(Closing(key2, nProt2), "<cMun>3509502</cMun>", "<cMun>3550308</cMun>");
  EXPECT_EQ(EventStatus(send(altered).get()), "297");

  XmlDocPtr sit1 = Call("/SVRS/MDFeConsulta", Query(key1));
  EXPECT_EQ(Field(sit1.get(), "cStat"), "132");
  // Only registered events are listed: the closing here, and for the second manifest the driver
  // inclusion and the cancellation. The refused attempts leave no trace.
  EXPECT_EQ(Children(xmlDocGetRootElement(sit1.get()), "procEventoMDFe").size(), 1u);
  EXPECT_EQ(ValidateAnswer("retConsSitMDFe_v3.00.xsd", sit1.get()), "");
  XmlDocPtr sit2 = Call("/SVRS/MDFeConsulta", Query(key2));
  EXPECT_EQ(Field(sit2.get(), "cStat"), "101");
  EXPECT_EQ(Children(xmlDocGetRootElement(sit2.get()), "procEventoMDFe").size(), 2u);
  EXPECT_EQ(ValidateAnswer("retConsSitMDFe_v3.00.xsd", sit2.get()), "");
  XmlDocPtr none = Call("/SVRS/MDFeConsNaoEnc", NotClosed());
  EXPECT_EQ(Field(none.get(), "cStat"), "112");
  EXPECT_EQ(ValidateAnswer("retConsMDFeNaoEnc_v3.00.xsd", none.get()), "");
}

TEST_F(MDFeTest, Distribution) {
  ASSERT_EQ(Field(SendSync(SignedMDFe(1)).get(), "cStat"), "100");
  // The request names the second company and is sent with that company's certificate; ultNSU of
  // zeros asks from the start of its feed.
  XmlDocPtr ret = Call("/SVRS/MDFeDistribuicaoDFe",
                       MDFeEnvelope("MDFeDistribuicaoDFe", std::string("<distDFeInt xmlns=\"") + kNs +
                                                               "\" versao=\"1.00\"><tpAmb>2</tpAmb><CNPJ>" + kOtherCnpj +
                                                               "</CNPJ><distNSU><ultNSU>000000000000000</ultNSU>"
                                                               "</distNSU></distDFeInt>"),
                       "other");
  EXPECT_EQ(Field(ret.get(), "cStat"), "138");
  EXPECT_EQ(ValidateAnswer("retDistDFeInt_v1.00.xsd", ret.get()), "");
  xmlNode* zip = Descendant(xmlDocGetRootElement(ret.get()), "docZip");
  ASSERT_TRUE(zip);
  // docZip carries base64 over compressed XML, so decoding comes first.
  auto xml = Inflate(Base64Decode(Text(zip)).value_or(""), 1 << 20);
  ASSERT_TRUE(xml);
  XmlDocPtr proc = ParseXml(*xml);
  ASSERT_TRUE(proc);
  EXPECT_EQ(ValidateAnswer("procMDFe_v3.00.xsd", proc.get()), "");
}

}  // namespace
}  // namespace authority::test
