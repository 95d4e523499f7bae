// What the authority's tests share: certificates made with openssl, documents signed with the
// xmlsec1 command, an HTTPS client on OpenSSL, SOAP envelopes and the official answer schemas.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "authority_process.h"
#include "xml.h"

namespace authority::test {

constexpr const char* kCnpj = "11222333000181";       // the test client's e-CNPJ
constexpr const char* kOtherCnpj = "12345678000195";  // the other company's e-CNPJ
constexpr const char* kClock = "2024-05-10T12:00:00-03:00";

struct Certs {
  std::string dir;
  std::string File(const std::string& name) const { return dir + "/" + name; }
};
// Made once per build folder (shared by the test processes, guarded by a file lock).
const Certs& TestCerts();

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};
// Runs a program with an argument vector (no shell).
RunResult Run(const std::vector<std::string>& argv);

// A fresh folder for one test, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct HttpResult {
  bool ok = false;      // an answer was read
  std::string error;    // why not
  int status = 0;
  std::string contentType, body;
};
// POST over TLS 1.2+ with the given client certificate (name in the cert folder, "" = none).
HttpResult Post(int port, const std::string& path, const std::string& body, const std::string& clientName = "client",
                const std::string& contentType = "application/soap+xml; charset=utf-8", int timeoutMs = 10000);
// Sends the raw request bytes over TLS (one byte every trickleMs when it is positive) and reads
// the answer until the server closes.
HttpResult Exchange(int port, const std::string& request, const std::string& clientName = "client",
                    int timeoutMs = 10000, int trickleMs = 0);

std::string NFeEnvelope(const std::string& service, const std::string& message);
std::string MDFeEnvelope(const std::string& service, const std::string& message, int cUF = 43);

// The result element's first child (retEnviNFe …) as a document of its own, or null.
XmlDocPtr Result(const std::string& soapAnswer);
std::string ResultText(const std::string& soapAnswer);  // the same, serialised
// Empty when the document is valid against the named official schema (relative to the schema folder).
std::string ValidateAnswer(const std::string& schema, xmlDoc* doc);

// Access keys and signed documents.
std::string AccessKey(const std::string& first43);  // appends the check digit
struct InvoiceFields {
  std::string cnpj = kCnpj;
  std::string destCnpj = kOtherCnpj;
  int cUF = 35;
  int serie = 1;
  long long number = 1;
  std::string cNF = "12345678";
  std::string product = "PRODUTO DE TESTE";
  int tpAmb = 2;
};
std::string NFeKey(const InvoiceFields& s);
std::string UnsignedNFe(const InvoiceFields& s);
// Signs with the xmlsec1 command (key and certificate of the named certificate).
std::string Sign(const std::string& xml, const std::string& idElement, const std::string& certName = "client");
std::string SignedNFe(const InvoiceFields& s, const std::string& certName = "client");
std::string Lot(const std::vector<std::string>& signedNFes, bool sync, const std::string& idLote = "1");
std::string DigestValue(const std::string& signedXml);

std::string CancelEvent(const std::string& key, const std::string& nProt, const std::string& cnpj = kCnpj,
                        const std::string& certName = "client");
std::string EventLot(const std::vector<std::string>& signedEvents, const std::string& idLote = "1");
std::string ManifestationEvent(const std::string& key, const std::string& tpEvento, const std::string& author,
                               const std::string& certName, const std::string& cOrgao = "91");
std::string Voiding(int cUF, int ano, const std::string& cnpj, int serie, long long first, long long last,
                    const std::string& certName = "client");

std::string Field(xmlDoc* doc, const char* name);  // text of the first descendant of that name

// The options of an authority with the test certificates and the official data.
AuthorityProcess::Options TestAuthorityOptions();

// A started authority on a free port with the test certificates and a fixed clock.
class AuthorityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  static AuthorityProcess& Process() { return *process_; }
  int Port() const { return process_->Port(); }
  // Posts a SOAP request and returns the parsed result element (asserting an HTTP 200 answer).
  XmlDocPtr Call(const std::string& path, const std::string& envelope, const std::string& clientName = "client");

  static std::unique_ptr<AuthorityProcess> process_;
};

}  // namespace authority::test
