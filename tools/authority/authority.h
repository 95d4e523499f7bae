// The authority: routes each SOAP request by path to the NF-e or MDF-e service it names,
// checks it as the national layouts say (schema, signature, signer, environment, state) and
// answers with the layouts' result elements; keeps state, scenarios and the request log.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "server.h"
#include "signature.h"
#include "state.h"
#include "util.h"
#include "xml.h"

namespace authority {

// Official status texts: the NF-e table of the data folder, and the MDF-e texts.
class StatusTexts {
 public:
  bool LoadNFe(const std::string& jsonPath, std::string* error);
  std::string NFe(int code) const;
  static std::string MDFe(int code);

 private:
  std::map<int, std::string> nfe_;
};

struct Scenario {
  std::string name;               // delay, timeout, html, empty, fault, reset, digval, pending, status, after
  std::vector<std::string> args;
  std::string pathPrefix;         // only requests whose path starts with it ("" = any)
  std::string Describe() const;
};

struct LogEntry {
  int seq = 0;
  std::int64_t wallMs = 0;        // arrival, milliseconds since the epoch (real time)
  std::string authorityTime;      // the authority's clock at arrival
  std::string method, path, soapAction, contentType, cnpj, scenario, detail;
  int httpStatus = 0;
  int connection = 0;             // the TLS connection it came on (Peer::connection)
  std::vector<int> cStats;        // the answer's status and those of its items
  std::string requestBody, responseBody;
};

// The CNPJ of the element, or its CPF when it has no CNPJ.
std::string CnpjOrCpf(xmlNode* parent);
// Opens a result element, with Id = prefix + nProt when a protocol was given.
void OpenResult(XmlOut& x, const char* name, const std::string& idPrefix, const std::string& nProt);

class Authority {
 public:
  struct Config {
    std::string schemasDir = VST_AUTHORITY_SCHEMAS_DIR;
    std::string dataDir = VST_AUTHORITY_DATA_DIR;
    std::string stateDir;         // empty: memory only
    int tpAmb = 2;                // the environment this authority serves
    std::string caFile;           // roots the signing certificates must chain to (PEM)
  };

  Authority() = default;
  ~Authority();
  Authority(const Authority&) = delete;
  Authority& operator=(const Authority&) = delete;

  bool Init(const Config& config, std::string* error);
  HttpResponse Handle(const HttpRequest& request, const Peer& peer);
  // One control command; the reply's last line is "OK" or "ERR <reason>".
  std::string Command(const std::string& line, bool* quit);

  Clock& clock() { return clock_; }
  // Cuts delayed answers short (before the server stops).
  void Interrupt() { interrupted_ = true; }

  // Service call being answered (internal to the services, public for the service files).
  struct Call {
    std::string authority, service;
    const Peer* peer = nullptr;
    xmlDoc* doc = nullptr;
    xmlNode* root = nullptr;
    int cUFHeader = 0;            // from the SOAP header, when one came
    int pending = 0;              // scenario: answers 105 before 104
    bool wrongDigVal = false;     // scenario: protocols carry a wrong digVal
    int forcedStatus = 0;         // scenario: status service answers this code
    std::vector<int> cStats;
    std::string detail;
    void AddDetail(const std::string& text) { detail += (detail.empty() ? "" : "; ") + text; }
  };

 private:
  bool LoadSchemas(std::string* error);
  bool LoadAuthorisers(std::string* error);
  void Save();
  HttpResponse Process(const HttpRequest& request, const Peer& peer, const Scenario* scenario, LogEntry& entry);
  std::string Dispatch(Call& call, std::string* wsdlNs, bool* mdfeHeader);

  // What tells the NF-e and the MDF-e apart where their services take the same steps.
  struct Kind {
    const char* family;       // "nfe", "mdfe": documents, receipts and feeds
    const char* name;         // "NFe", "MDFe": infNFe, chNFe, protNFe, the Id prefix
    const char* ns;           // namespace of the answers
    const char* version;      // layout version of the document and its answers
    const char* numberTag;    // "nNF", "nMDF"
    const char* protIdPrefix; // Id of an authorisation protocol: prefix + nProt
    std::string (Authority::*text)(int) const;  // official status texts
  };
  static const Kind kNFe, kMDFe;

  // The document element's fields that the protocol checks and keeps (document_services.cpp).
  struct Issued {
    xmlNode* inf = nullptr;
    xmlNode* ide = nullptr;
    xmlNode* emit = nullptr;
    std::string key, emitDoc;
    int cUF = 0, tpAmb = 0, mod = 0, serie = 0;
    long long number = 0;
  };

  // Steps both kinds share (document_services.cpp)
  std::string StatusText(const Kind& k, int code) const { return (this->*k.text)(code); }
  std::string TextMDFe(int code) const { return StatusTexts::MDFe(code); }
  // The leaves that open an answer: tpAmb, verAplic, cStat and xMotivo.
  XmlOut& Outcome(XmlOut& x, const Call& c, const Kind& k, int code) const;
  // 215 when the request breaks its schema, 252 when its tpAmb is not this environment, else 0.
  int RequestCode(Call& c, const char* schema);
  std::string StatusAnswer(Call& c, const Kind& k, const char* schema, const char* root, int cUF);
  Issued ReadIssued(const Kind& k, xmlNode* document) const;
  // The checks every document meets first: signature, signer, environment, state, key.
  int IssuedCode(Call& c, const Issued& d, const SignatureResult& sig) const;
  std::string ProtocolXml(Call& c, const Kind& k, const std::string& key, const std::string& now,
                          const std::string& nProt, const std::string& digVal, int code, const std::string& text,
                          int* cStat) const;
  Document NewDocument(Call& c, const Kind& k, const Issued& d, xmlNode* document, const std::string& nRec,
                       const std::string& nProt, const std::string& now, const std::string& digVal,
                       const std::string& prot) const;
  Receipt NewReceipt(Call& c, const Kind& k, int cUF);
  std::string KeepReceipt(Receipt r);
  std::string ReceiptAnswer(Call& c, const Kind& k, const char* schema, const char* root, int cUF, bool withTime);
  // The document of that key when this authority holds it for the kind.
  const Document* Held(const Kind& k, const std::string& authority, const std::string& key) const;
  std::string Distribution(Call& c, const Kind& k, const char* schema, const char* version, bool zoneInTime);

  // NF-e services (nfe_services.cpp)
  std::string NfeStatus(Call& c);
  std::string NfeAutorizacao(Call& c);
  std::string NfeRetAutorizacao(Call& c);
  std::string NfeConsultaProtocolo(Call& c);
  std::string NfeInutilizacao(Call& c);
  std::string NfeRecepcaoEvento(Call& c);
  std::string NfeDistribuicao(Call& c);
  std::string NfeConsultaCadastro(Call& c);
  std::string NfeProtocol(Call& c, xmlNode* nfe, const std::string& nRec, int* cStat);

  // MDF-e services (mdfe_services.cpp)
  std::string MdfeStatus(Call& c);
  std::string MdfeRecepcao(Call& c);
  std::string MdfeRecepcaoSinc(Call& c);
  std::string MdfeRetRecepcao(Call& c);
  std::string MdfeConsulta(Call& c);
  std::string MdfeEvento(Call& c);
  std::string MdfeNaoEncerrados(Call& c);
  std::string MdfeDistribuicao(Call& c);
  std::string MdfeProtocol(Call& c, xmlNode* mdfe, const std::string& nRec, int* cStat);

  // Shared by the services
  std::string Now() const { return AuthorityTime(clock_.Now()); }
  std::string VerAplic(const std::string& authority) const;
  int AuthorityCode(const std::string& authority, int fallback) const;
  bool ServesState(const std::string& authority, int mod, int cUF) const;
  std::string NextProtocol(int cUF);
  std::string NextReceipt(int cUF);
  void AddToFeed(const std::string& family, const std::string& party, const std::string& schema,
                 const std::string& xml);
  // The distribution query of a party: distNSU, consNSU or (NF-e) consChNFe. Sets the status
  // (137, 138 or 589) and the NSU fields; returns the documents to send, at most 50.
  std::vector<const FeedEntry*> QueryFeed(const std::string& family, const std::string& party, xmlNode* request,
                                          int* code, long long* ultNSU, long long* maxNSU);
  static std::string DocZips(const std::vector<const FeedEntry*>& found);
  std::string SchemaError(const std::string& schema, xmlDoc* doc);  // empty when valid
  std::string TextNFe(int code) const { return texts_.NFe(code); }

  Config config_;
  std::atomic<bool> interrupted_{false};
  X509_STORE* trusted_ = nullptr;  // the roots of config_.caFile
  StatusTexts texts_;
  SchemaSet schemas_;
  std::map<std::string, std::map<std::string, std::string>> authorisers_;  // model -> UF -> authority
  Clock clock_;

  std::mutex mutex_;              // state, scenarios and log
  State state_;
  std::deque<Scenario> once_;
  std::vector<Scenario> always_;
  std::vector<LogEntry> log_;
  int seq_ = 0;
};

}  // namespace authority
