/*
 * Drives an authority server from the client side: it builds fiscal XML, signs it with xmlsec1,
 * wraps it in SOAP, posts it over TLS to the loopback interface and unwraps the answer for
 * assertions. A typical invoice goes through UnsignedNFe, Sign, Lot, NFeEnvelope,
 * AuthorityTest::Call and Field, while events and voidings join the same path at Sign. The
 * certificates come from TestCerts, which both signing and the TLS client use, so the first caller
 * triggers their creation. AuthorityTest keeps one server process for a whole suite and resets its
 * state and clock before each test.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <thread>

#include "util.h"

namespace authority::test {

namespace fs = std::filesystem;

// The static initialiser runs once per process, and the lock file with the "done" marker extends
// that to once per certificate directory when several test binaries run in parallel. If the script
// fails, a test failure is recorded and the marker stays absent, so the next process tries again,
// but this one keeps its first result.
const Certs& TestCerts() {
  static Certs certs = [] {
    Certs c;
    c.dir = VST_AUTHORITY_CERT_DIR;
    fs::create_directories(fs::path(c.dir).parent_path());
    // The lock file sits beside the directory, not in it, because remove_all below would otherwise
    // delete the file that other processes are waiting on.
    int lock = open((c.dir + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    flock(lock, LOCK_EX);
    // This check must happen under the lock: a process that had to wait finds the marker on waking
    // and skips the work. The marker is written last, so a directory without it is a half-finished
    // attempt and is wiped.
    if (!fs::exists(c.dir + "/done")) {
      fs::remove_all(c.dir);
      RunResult r = Run({"/bin/bash", VST_AUTHORITY_CERT_SCRIPT, c.dir, kCnpj, kOtherCnpj});
      if (r.exitCode != 0) {
        ADD_FAILURE() << "make_certs.sh failed: " << r.err;
      } else {
        WriteFileAtomic(c.dir + "/done", "1");
      }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return c;
  }();
  return certs;
}

// Runs argv[0], looked up in PATH, and waits for it to end. Output goes to files instead of pipes,
// so a talkative child can't block on a full pipe while the parent sits in waitpid. argv must not
// be empty. An exit code of 127 can mean that exec failed, and -1 means the child did not exit
// normally, for example because a signal killed it.
RunResult Run(const std::vector<std::string>& argv) {
  RunResult r;
  TempDir base;
  std::string outFile = base / "stdout", errFile = base / "stderr";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(outFile.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    int e = open(errFile.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    int n = open("/dev/null", O_RDONLY);
    dup2(n, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the atexit handlers and stdio buffers inherited
    // from the parent, so buffered test output is not printed twice.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(outFile).value_or("");
  r.err = ReadFile(errFile).value_or("");
  return r;
}

// The pid separates parallel processes and the counter separates instances within one process. A
// recycled pid can still hit a directory left by an earlier run, hence the removal before
// creation.
TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = (fs::temp_directory_path() / ("vst-authority-test-" + std::to_string(getpid()) + "-" +
                                        std::to_string(++counter)))
              .string();
  fs::remove_all(path_);
  fs::create_directories(path_);
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Content-Length counts bytes, not characters, which matters for UTF-8 bodies. "Connection: close"
// is required because Exchange reads until the stream ends; a connection kept open would hold it
// until the timeout.
HttpResult Post(int port, const std::string& path, const std::string& body, const std::string& clientName,
                const std::string& contentType, int timeoutMs) {
  return Exchange(port,
                  "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body,
                  clientName, timeoutMs);
}

// Sends req exactly as given, so tests can also pass malformed or incomplete requests. An empty
// clientName connects without a client certificate. A positive trickleMs sends one byte per write
// with that pause after each, to imitate a slow client. On failure ok is not set and error names
// the stage that failed.
HttpResult Exchange(int port, const std::string& req, const std::string& clientName, int timeoutMs,
                    int trickleMs) {
  HttpResult r;
  const Certs& certs = TestCerts();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_load_verify_locations(ctx, certs.File("ca.pem").c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  if (!clientName.empty()) {
    SSL_CTX_use_certificate_file(ctx, certs.File(clientName + ".pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx, certs.File(clientName + ".key").c_str(), SSL_FILETYPE_PEM);
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. The limit
  // applies to each blocking receive, including those of the handshake, not to the exchange as a
  // whole.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SSL* ssl = nullptr;
  // Every return from here on goes through this lambda so that the socket and both TLS objects are
  // released. ssl is captured by reference because it is still null if connect fails. SSL_free
  // leaves the descriptor open, since SSL_set_fd does not take ownership of it, so close is needed
  // as well.
  auto done = [&](const std::string& error) {
    r.error = error;
    if (ssl) SSL_free(ssl);
    close(fd);
    SSL_CTX_free(ctx);
    return r;
  };
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return done("connect");
  ssl = SSL_new(ctx);
  // Ties the server certificate to the loopback address. Without this, any certificate issued by
  // the test CA would pass, whatever host it names.
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
  SSL_set_fd(ssl, fd);
  if (SSL_connect(ssl) != 1) return done("handshake");
  if (trickleMs > 0) {
    for (char ch : req) {
      if (SSL_write(ssl, &ch, 1) <= 0) return done("write");
      std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs));
    }
  } else if (SSL_write(ssl, req.data(), static_cast<int>(req.size())) <= 0) {
    return done("write");
  }
  std::string raw;
  char buf[16384];
  // A clean close, an error and a receive timeout all end this loop alike. What arrived before is
  // still parsed, so ok means that a complete header block came in, not that the body length was
  // checked.
  int n;
  while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) raw.append(buf, static_cast<std::size_t>(n));
  std::size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return done(raw.empty() ? "no answer" : "truncated answer");
  std::string head = raw.substr(0, end);
  r.body = raw.substr(end + 4);
  // In "HTTP/1.1 200 OK" the first space is at index 8, so parsing starts at index 9 and atoi
  // stops after 200.
  r.status = std::atoi(head.substr(head.find(' ') + 1).c_str());
  // Header names are case-insensitive, so the search uses a lowered copy, while the value is cut
  // from head to keep its case. This relies on both strings having the same offsets.
  std::string lower = ToLower(head);
  std::size_t ct = lower.find("\r\ncontent-type:");
  if (ct != std::string::npos) {
    // The search starts 2 past ct to skip the line break that the match itself begins with; 15 is
    // the length of that break plus "content-type:". For the last header e is npos, and the
    // resulting huge count makes substr run to the end of head.
    std::size_t e = head.find("\r\n", ct + 2);
    r.contentType = Trim(head.substr(ct + 15, e - ct - 15));
  }
  r.ok = true;
  return done("");
}

// The message is inserted as raw text, so it must be well-formed and carry no XML declaration of
// its own; Sign strips the one xmlsec1 writes.
std::string NFeEnvelope(const std::string& service, const std::string& message) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + service + "\">" + message +
         "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// Unlike the NFe envelope, this one has a SOAP header with cUF and the data version, in the same
// service namespace as the body.
std::string MDFeEnvelope(const std::string& service, const std::string& message, int cUF) {
  std::string ns = "http://www.portalfiscal.inf.br/mdfe/wsdl/" + service;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap12:Header><mdfeCabecMsg xmlns=\"" + ns + "\"><cUF>" + std::to_string(cUF) +
         "</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg></soap12:Header>"
         "<soap12:Body><mdfeDadosMsg xmlns=\"" + ns + "\">" + message + "</mdfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// Returns the business payload as a document of its own, or null if the answer does not parse or
// holds nothing inside its wrappers. Wrappers are recognised by namespace, not by name, so any
// nesting depth works. The copy is needed because env and its nodes are freed on return.
XmlDocPtr Result(const std::string& soapAnswer) {
  XmlDocPtr env = ParseXml(soapAnswer);
  if (!env) return nullptr;
  xmlNode* body = Child(xmlDocGetRootElement(env.get()), "Body");
  xmlNode* n = FirstElement(body);
  // nfeResultMsg, mdfe…Result, or a …Response wrapper around the …Result element
  while (n && NsHref(n).find("/wsdl/") != std::string::npos) n = FirstElement(n);
  return n ? CopyToOwnDocument(n) : nullptr;
}

std::string ResultText(const std::string& soapAnswer) {
  XmlDocPtr d = Result(soapAnswer);
  return d ? DocumentXml(d.get()) : "";
}

// Returns the load error if the schema can't be loaded, otherwise whatever the validator reports.
// Loaded schemas are kept for later calls, and the lock stops two threads from loading the same
// one twice. The set is never deleted, so it takes no part in static destruction at exit.
std::string ValidateAnswer(const std::string& schema, xmlDoc* doc) {
  static std::mutex mutex;
  static SchemaSet* schemas = new SchemaSet;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!schemas->Has(schema)) {
      std::string err;
      if (!schemas->Load(schema, std::string(VST_SCHEMAS_DIR) + "/" + schema, &err)) return err;
    }
  }
  return schemas->Validate(schema, doc);
}

std::string AccessKey(const std::string& first43) {
  return first43 + std::to_string(AccessKeyCheckDigit(first43));
}

// The parts must add up to 43 digits: 2 for cUF, 4 for year and month, 14 for cnpj, 2 for the
// model, 3 for serie, 9 for number, 1 for tpEmis and 8 for cNF. Number 123 in serie 1 gives "001"
// and "000000123". The fixed "2405", "55" and "1" repeat dhEmi, mod and tpEmis in UnsignedNFe, so
// change them together.
std::string NFeKey(const InvoiceFields& s) {
  return AccessKey(std::to_string(s.cUF) + "2405" + s.cnpj + "55" + PadLeft(std::to_string(s.serie), 3) +
                   PadLeft(std::to_string(s.number), 9) + "1" + s.cNF);
}

// The digest, signature and certificate elements are left empty for xmlsec1 to fill in. id must
// equal the Id attribute of the element being signed, or the reference resolves to nothing.
static std::string SignatureTemplate(const std::string& id) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
         "<Reference URI=\"#" + id + "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue>"
         "</Reference></SignedInfo><SignatureValue></SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";
}

// Builds a one-item invoice. The amount 100.00 appears in the item, the totals and the payment, so
// a change to one must be carried to the others. Field values are inserted unescaped, so a product
// containing an ampersand must already be written as an entity. cDV is the last of the key's 44
// digits, at index 43.
std::string UnsignedNFe(const InvoiceFields& s) {
  std::string key = NFeKey(s);
  std::string uf = UfSigla(s.cUF);
  return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + key + "\"><ide><cUF>" +
         std::to_string(s.cUF) + "</cUF><cNF>" + s.cNF + "</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>" +
         std::to_string(s.serie) + "</serie><nNF>" + std::to_string(s.number) +
         "</nNF><dhEmi>2024-05-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
         "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>" + key.substr(43) + "</cDV><tpAmb>" + std::to_string(s.tpAmb) +
         "</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
         "<verProc>teste 1.0</verProc></ide><emit><CNPJ>" + s.cnpj + "</CNPJ><xNome>EMPRESA TESTE LTDA</xNome>"
         "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
         "<xMun>SAO PAULO</xMun><UF>" + uf + "</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
         "</enderEmit><IE>111111111119</IE><CRT>1</CRT></emit><dest><CNPJ>" + s.destCnpj + "</CNPJ>"
         "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest>"
         "<xLgr>AVENIDA PAULISTA</xLgr><nro>1000</nro><xBairro>BELA VISTA</xBairro><cMun>3550308</cMun>"
         "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01310100</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest>"
         "<indIEDest>9</indIEDest></dest><det nItem=\"1\"><prod><cProd>001</cProd><cEAN>SEM GTIN</cEAN><xProd>" +
         s.product + "</xProd><NCM>94036000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
         "<vUnCom>100.00</vUnCom><vProd>100.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib>"
         "<qTrib>1.0000</qTrib><vUnTrib>100.00</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102>"
         "<orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS>"
         "<COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto></det><total><ICMSTot><vBC>0.00</vBC>"
         "<vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST>"
         "<vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>100.00</vProd><vFrete>0.00</vFrete>"
         "<vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
         "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>100.00</vNF></ICMSTot></total>"
         "<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>100.00</vPag></detPag></pag>"
         "</infNFe>" + SignatureTemplate("NFe" + key) + "</NFe>";
}

// Fills in the signature template inside xml. idElement names the element whose Id attribute is to
// count as an XML ID; without a DTD, xmlsec1 could not resolve the "#..." reference otherwise. The
// certificate is passed along with the key so that it ends up in X509Certificate. A failed run
// records a test failure without stopping the test, and the result may then be empty.
std::string Sign(const std::string& xml, const std::string& idElement, const std::string& certName) {
  const Certs& certs = TestCerts();
  TempDir dir;
  WriteFileAtomic(dir / "in.xml", xml);
  RunResult r = Run({"xmlsec1", "--sign", "--privkey-pem",
                     certs.File(certName + ".key") + "," + certs.File(certName + ".pem"), "--id-attr:Id", idElement,
                     "--output", dir / "out.xml", dir / "in.xml"});
  std::string out = ReadFile(dir / "out.xml").value_or("");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The result gets embedded in lots and envelopes, where an XML declaration in mid-document would
  // be ill-formed.
  if (StartsWith(out, "<?xml")) out = out.substr(out.find("?>") + 2);
  return Trim(out);
}

std::string SignedNFe(const InvoiceFields& s, const std::string& certName) { return Sign(UnsignedNFe(s), "infNFe", certName); }

// Signed invoices are appended as text and not reparsed, which leaves the signed content and its
// digests untouched.
std::string Lot(const std::vector<std::string>& signedNFes, bool sync, const std::string& idLote) {
  std::string lot = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>" + idLote +
                    "</idLote><indSinc>" + (sync ? "1" : "0") + "</indSinc>";
  for (auto& n : signedNFes) lot += n;
  return lot + "</enviNFe>";
}

// Takes the first digest in the text, so for a lot it is that of the first invoice. The 13 is the
// length of the opening tag. A missing element and an empty one both give an empty string.
std::string DigestValue(const std::string& signedXml) {
  std::size_t b = signedXml.find("<DigestValue>"), e = signedXml.find("</DigestValue>");
  if (b == std::string::npos || e == std::string::npos) return {};
  return signedXml.substr(b + 13, e - b - 13);
}

// Shared builder for signed events. The Id joins "ID", the event code, the key and "01", and that
// suffix must agree with nSeqEvento, which is fixed at 1.
static std::string Event(const std::string& cOrgao, const std::string& author, const std::string& key,
                         const std::string& tp, const std::string& detail, const std::string& certName) {
  std::string id = "ID" + tp + key + "01";
  // A 14-digit author is a company number; any other length is written as CPF.
  std::string authorTag = author.size() == 14 ? "CNPJ" : "CPF";
  std::string xml = "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"" + id +
                    "\"><cOrgao>" + cOrgao + "</cOrgao><tpAmb>2</tpAmb><" + authorTag + ">" + author + "</" +
                    authorTag + "><chNFe>" + key + "</chNFe><dhEvento>2024-05-10T12:00:00-03:00</dhEvento><tpEvento>" +
                    tp + "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" +
                    detail + "</detEvento></infEvento>" + SignatureTemplate(id) + "</evento>";
  return Sign(xml, "infEvento", certName);
}

// The receiving body is taken from the key's first two digits, its cUF: a key starting with 35
// gives cOrgao 35.
std::string CancelEvent(const std::string& key, const std::string& nProt, const std::string& cnpj,
                        const std::string& certName) {
  return Event(key.substr(0, 2), cnpj, key, "110111",
               "<descEvento>Cancelamento</descEvento><nProt>" + nProt +
                   "</nProt><xJust>Cancelamento de teste por erro de digitacao</xJust>",
               certName);
}

// Only 210200 gets the confirmation text. Every other code is described as "Ciencia da Operacao",
// so a further event type needs its own text here.
std::string ManifestationEvent(const std::string& key, const std::string& tpEvento, const std::string& author,
                               const std::string& certName, const std::string& cOrgao) {
  std::string desc = tpEvento == "210200" ? "Confirmacao da Operacao" : "Ciencia da Operacao";
  return Event(cOrgao, author, key, tpEvento, "<descEvento>" + desc + "</descEvento>", certName);
}

std::string EventLot(const std::vector<std::string>& signedEvents, const std::string& idLote) {
  std::string lot = "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>" + idLote +
                    "</idLote>";
  for (auto& e : signedEvents) lot += e;
  return lot + "</envEvento>";
}

// Voids the numbers first to last of one serie. The Id pads its numbers while the elements do not:
// with serie 1 and the range 10 to 12, the Id ends in "001000000010000000012", but nNFIni is 10
// and nNFFin is 12. The year is padded to two digits in both places.
std::string Voiding(int cUF, int ano, const std::string& cnpj, int serie, long long first, long long last,
                    const std::string& certName) {
  std::string id = "ID" + std::to_string(cUF) + PadLeft(std::to_string(ano), 2) + cnpj + "55" +
                   PadLeft(std::to_string(serie), 3) + PadLeft(std::to_string(first), 9) +
                   PadLeft(std::to_string(last), 9);
  std::string xml = "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"" + id +
                    "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>" + std::to_string(cUF) + "</cUF><ano>" +
                    PadLeft(std::to_string(ano), 2) + "</ano><CNPJ>" + cnpj + "</CNPJ><mod>55</mod><serie>" +
                    std::to_string(serie) + "</serie><nNFIni>" + std::to_string(first) + "</nNFIni><nNFFin>" +
                    std::to_string(last) + "</nNFFin><xJust>Numeracao pulada por falha no sistema</xJust></infInut>" +
                    SignatureTemplate(id) + "</inutNFe>";
  return Sign(xml, "infInut", certName);
}

// Accepts the null that Call returns on failure, so a test's comparison fails on an empty string
// instead of dereferencing null.
std::string Field(xmlDoc* doc, const char* name) {
  return doc ? Text(Descendant(xmlDocGetRootElement(doc), name)) : "";
}

std::unique_ptr<AuthorityProcess> AuthorityTest::process_;

// Leaves clock and lifetimeSeconds at their defaults, so a test that starts its own server can
// choose them; SetUpTestSuite sets both for the shared one.
AuthorityProcess::Options TestAuthorityOptions() {
  const Certs& certs = TestCerts();
  AuthorityProcess::Options o;
  o.executable = VST_AUTHORITY_EXE;
  o.caFile = certs.File("ca.pem");
  o.certFile = certs.File("server.pem");
  o.keyFile = certs.File("server.key");
  o.schemasDir = VST_SCHEMAS_DIR;
  o.dataDir = VST_DATA_DIR;
  return o;
}

// process_ is assigned before Start, so after a failed start it is not null. That is why SetUp
// also asks Running.
void AuthorityTest::SetUpTestSuite() {
  process_ = std::make_unique<AuthorityProcess>();
  AuthorityProcess::Options o = TestAuthorityOptions();
  o.clock = kClock;
  o.lifetimeSeconds = 300;
  std::string error;
  ASSERT_TRUE(process_->Start(o, &error)) << error;
}

void AuthorityTest::TearDownTestSuite() { process_.reset(); }

// If a test brings the server down, the following ones stop here with a clear cause instead of
// failing in their bodies. The clock is set again because a test may have moved it.
void AuthorityTest::SetUp() {
  ASSERT_TRUE(process_ && process_->Running());
  ASSERT_TRUE(process_->Reset());
  ASSERT_TRUE(process_->SetClock(kClock));
}

// For requests expected to succeed at the HTTP level; a test that wants another status should use
// Post directly. The checks are not fatal, so the caller can still receive null.
XmlDocPtr AuthorityTest::Call(const std::string& path, const std::string& envelope, const std::string& clientName) {
  HttpResult r = Post(Port(), path, envelope, clientName);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.contentType, "application/soap+xml; charset=utf-8");
  XmlDocPtr doc = Result(r.body);
  EXPECT_TRUE(doc) << r.body;
  return doc;
}

}  // namespace authority::test
