/*
 * Answers HTTP requests in the role of a tax authority and lets control commands bend those
 * answers. Init has to succeed first, because it loads the trusted roots, status texts, schemas
 * and saved state. Handle logs a request and picks at most one scenario, Process turns path and
 * envelope into a Call, Dispatch runs the service, and Handle then writes the outcome back into
 * the log. A scenario can act before Process, inside the service through the Call, or on the
 * finished answer. mutex_ guards state, scenarios and log; Handle releases it between these
 * stages, so other requests and commands can run in between.
 */
#include "authority.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <libxml/parser.h>
#include <libxml/xmlschemastypes.h>

#include "signature.h"

namespace authority {

namespace {

// One row per service. The name is matched against the second path segment and also ends the WSDL
// namespace of the answer. The wrapper is tested by its first character, so "none" has to be ""
// and not a null pointer.
struct ServiceInfo {
  const char* name;
  const char* family;         // "nfe" / "mdfe"
  const char* resultElement;  // element of the SOAP body that carries the answer
  const char* wrapper;        // response wrapper around it ("" = none)
};

// A new row also needs a branch in Dispatch: both families there end in the distribution service,
// which would answer a name that has no branch of its own.
const ServiceInfo kServices[] = {
    {"NFeStatusServico4", "nfe", "nfeResultMsg", ""},
    {"NFeAutorizacao4", "nfe", "nfeResultMsg", ""},
    {"NFeRetAutorizacao4", "nfe", "nfeResultMsg", ""},
    {"NFeConsultaProtocolo4", "nfe", "nfeResultMsg", ""},
    {"NFeInutilizacao4", "nfe", "nfeResultMsg", ""},
    {"NFeRecepcaoEvento4", "nfe", "nfeResultMsg", ""},
    {"CadConsultaCadastro4", "nfe", "nfeResultMsg", ""},
    {"NFeDistribuicaoDFe", "nfe", "nfeDistDFeInteresseResult", "nfeDistDFeInteresseResponse"},
    {"MDFeStatusServico", "mdfe", "mdfeStatusServicoMDFResult", ""},
    {"MDFeRecepcao", "mdfe", "mdfeRecepcaoLoteResult", ""},
    {"MDFeRecepcaoSinc", "mdfe", "mdfeRecepcaoResult", ""},
    {"MDFeRetRecepcao", "mdfe", "mdfeRetRecepcaoResult", ""},
    {"MDFeConsulta", "mdfe", "mdfeConsultaMDFResult", ""},
    {"MDFeRecepcaoEvento", "mdfe", "mdfeRecepcaoEventoResult", ""},
    {"MDFeConsNaoEnc", "mdfe", "mdfeConsNaoEncResult", ""},
    {"MDFeDistribuicaoDFe", "mdfe", "mdfeDistDFeInteresseResult", "mdfeDistDFeInteresseResponse"},
};

// The match is exact and case-sensitive. Null means an unknown service, which Process answers with
// 404.
const ServiceInfo* FindService(const std::string& name) {
  for (auto& s : kServices)
    if (name == s.name) return &s;
  return nullptr;
}

// The request schemas, parsed once at start.
const char* kRequestSchemas[] = {
    "ve400/consStatServ_v4.00.xsd",  "ve400/enviNFe_v4.00.xsd",         "ve400/consReciNFe_v4.00.xsd",
    "ve400/consSitNFe_v4.00.xsd",    "ve400/inutNFe_v4.00.xsd",         "ve400/envEvento_v1.00.xsd",
    "ve400/envEventoCancNFe_v1.00.xsd", "ve400/envCCe_v1.00.xsd",       "ve400/envConfRecebto_v1.00.xsd",
    "ve400/distDFeInt_v1.01.xsd",    "ve400/consCad_v2.00.xsd",         "consStatServMDFe_v3.00.xsd",
    "enviMDFe_v3.00.xsd",            "mdfe_v3.00.xsd",                  "consReciMDFe_v3.00.xsd",
    "consSitMDFe_v3.00.xsd",         "eventoMDFe_v3.00.xsd",            "evCancMDFe_v3.00.xsd",
    "evEncMDFe_v3.00.xsd",           "evIncCondutorMDFe_v3.00.xsd",     "consMDFeNaoEnc_v3.00.xsd",
    "distDFeInt_v1.00.xsd",          "mdfeModalRodoviario_v3.00.xsd",
};

// The reason is escaped because it may quote parser messages. The code goes in as it is, so it
// must be a plain SOAP 1.2 code word: "Sender" becomes soap:Sender, in the prefix bound on the
// Envelope.
std::string SoapFault(const std::string& code, const std::string& reason) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:" + code + "</soap:Value></soap:Code>"
         "<soap:Reason><soap:Text xml:lang=\"en\">" + XmlEscape(reason) + "</soap:Text></soap:Reason>"
         "</soap:Fault></soap:Body></soap:Envelope>";
}

std::string HtmlPage(int status, const std::string& title) {
  return "<!DOCTYPE html><html><head><title>" + std::to_string(status) + " - " + title +
         "</title></head><body><h1>" + title + "</h1><p>O servi&ccedil;o est&aacute; temporariamente "
         "indispon&iacute;vel.</p></body></html>";
}

// Leaves the content type at the HttpResponse default, whereas Html sets its own.
HttpResponse Fault(int status, const std::string& code, const std::string& reason) {
  HttpResponse r;
  r.status = status;
  r.body = SoapFault(code, reason);
  return r;
}

HttpResponse Html(int status, const std::string& title) {
  HttpResponse r;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.body = HtmlPage(status, title);
  return r;
}

// Decides whether a scenario may act on this request. This matters most for one-shot scenarios,
// since Handle removes them on the first match: a "pending" must not be used up by a status query
// that has no use for it.
bool ScenarioApplies(const Scenario& s, const std::string& path) {
  if (!s.pathPrefix.empty() && !StartsWith(path, s.pathPrefix)) return false;
  // For "/SP/NFeAutorizacao4" this gives "NFeAutorizacao4". Without a slash rfind returns npos,
  // npos + 1 wraps to 0, and the whole path is taken.
  std::string service = path.substr(path.rfind('/') + 1);
  if (s.name == "pending") return service == "NFeAutorizacao4" || service == "MDFeRecepcao";
  if (s.name == "digval")
    return service == "NFeAutorizacao4" || service == "NFeRetAutorizacao4" || service == "NFeConsultaProtocolo4" ||
           service == "MDFeRecepcao" || service == "MDFeRecepcaoSinc" || service == "MDFeRetRecepcao" ||
           service == "MDFeConsulta";
  if (s.name == "status") return service == "NFeStatusServico4" || service == "MDFeStatusServico";
  return true;
}

// Command accepts these names. "digval", "pending" and "status" are passed on by Process in the
// Call, "after" goes to SpoiledAnswer, and the others have a branch in Handle. A name added here
// without such a branch would be accepted and change nothing.
const char* kScenarioNames[] = {"delay",  "timeout", "html",   "empty", "fault", "reset",
                                "digval", "pending", "status", "after"};
// Keep in step with the branches of SpoiledAnswer, which returns the answer unchanged for a mode
// it does not know.
const char* kFaultsAfter[] = {"close", "cut", "truncated", "5xx", "garbage", "gzip", "empty", "hang"};

// The answer of a request that the authority has already applied, spoiled as `mode` says.
HttpResponse SpoiledAnswer(HttpResponse resp, const std::string& mode, int arg) {
  // "close", "cut" and "hang" change the kind and keep the body, so the log still shows the full
  // answer that was prepared. The other modes alter the body, and the log then shows the altered
  // one.
  if (mode == "close") {
    resp.kind = HttpResponse::Kind::Close;
  } else if (mode == "cut") {
    resp.kind = HttpResponse::Kind::Cut;
  } else if (mode == "truncated") {
    // Integer division rounds down: a body of 1001 bytes keeps its first 500.
    resp.body.resize(resp.body.size() / 2);
  } else if (mode == "5xx") {
    // "after 5xx 502" answers 502. With no number arg is 0, which is outside 500 to 599, so the
    // status becomes 503.
    resp = Html(arg >= 500 && arg <= 599 ? arg : 503, "Service Unavailable");
  } else if (mode == "garbage") {
    resp.status = 200;
    resp.body = "\x01\x7f#@!garbage%%<<<not xml>>>\xff\xfe";
  } else if (mode == "gzip") {
    resp.body = GzipCompress(resp.body);  // not announced as an encoding
  } else if (mode == "empty") {
    resp.status = 200;
    resp.body.clear();
  } else if (mode == "hang") {
    resp.kind = HttpResponse::Kind::Hang;
    // Milliseconds: a missing or zero argument gives one minute, and larger values are capped at
    // ten minutes.
    resp.hangMs = std::min(arg > 0 ? arg : 60000, 600000);
  }
  return resp;
}

// Real time, read apart from clock_, so log times stay comparable with a client's own when the
// authority's clock has been set or moved.
std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Formats as UTC with milliseconds: 1500 gives 1970-01-01T00:00:01.500Z. gmtime_r fills the local
// tm, where gmtime would share a static one between threads.
std::string WallTime(std::int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

// Line breaks become spaces so that a log record stays on one line of the reply; quotes and
// backslashes are escaped so that a reader can find the end of the field.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n' || c == '\r') c = ' ';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Gives the scenario back in the words of the control command, for example "delay 500 path=/SP/".
// Whether it was a one-shot is not shown.
std::string Scenario::Describe() const {
  std::string s = name;
  for (auto& a : args) s += " " + a;
  if (!pathPrefix.empty()) s += " path=" + pathPrefix;
  return s;
}

// The store is null until Init creates it. Copying is disabled in the class, so no second object
// can free the same store.
Authority::~Authority() {
  if (trusted_) X509_STORE_free(trusted_);
}

// Stops at the first step that fails and returns false with the reason in error. Call it once per
// object: it creates a new root store, and the destructor frees just one.
bool Authority::Init(const Config& config, std::string* error) {
  config_ = config;
  if (!InitXmlSec(error)) return false;
  trusted_ = X509_STORE_new();
  // X509_STORE_load_file returns 1 on success. On failure the store stays in trusted_ and is freed
  // by the destructor.
  if (!trusted_ || X509_STORE_load_file(trusted_, config_.caFile.c_str()) != 1) {
    if (error) *error = "cannot read the trusted roots " + config_.caFile;
    return false;
  }
  if (!texts_.LoadNFe(config_.dataDir + "/authorities/nfe-cstat.json", error)) return false;
  if (!LoadAuthorisers(error)) return false;
  if (!LoadSchemas(error)) return false;
  if (!config_.stateDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config_.stateDir, ec);
    // No state file means a fresh start with empty state. A file that exists but cannot be read
    // back makes Init fail, so the next Save does not overwrite it.
    if (auto text = ReadFile(config_.stateDir + "/authority-state.xml")) {
      if (!state_.Deserialize(*text, error)) return false;
    }
  }
  return true;
}

// Fills authorisers_ from files shaped as model, then state, then authority. ServesState looks the
// model up as decimal text, so the JSON keys must be written that way, for example "58".
bool Authority::LoadAuthorisers(std::string* error) {
  for (const char* file : {"nfe-autorizadores.json", "mdfe-autorizadores.json"}) {
    std::string path = config_.dataDir + "/authorities/" + file;
    auto text = ReadFile(path);
    // A missing file and malformed JSON both leave json empty, so one check and one message cover
    // them.
    auto json = text ? ParseJson(*text) : std::nullopt;
    if (!json || json->kind != JsonValue::Kind::Object) {
      if (error) *error = "cannot read " + path;
      return false;
    }
    for (auto& [model, table] : json->members)
      for (auto& [uf, auth] : table.members) authorisers_[model][uf] = auth.text;
  }
  return true;
}

bool Authority::LoadSchemas(std::string* error) {
  // Parsed in parallel: each parser context is independent.
  const std::size_t n = sizeof kRequestSchemas / sizeof kRequestSchemas[0];
  // One slot per schema, sized before the threads start: each thread writes its own element, and
  // no reallocation moves them. The error reported later is the first in table order, whichever
  // thread failed first.
  std::vector<std::string> errors(n);
  std::vector<std::thread> threads;
  // libxml2 wants its global setup done once, before several threads use the parser.
  xmlInitParser();
  // The built-in schema types must exist before the threads start: their lazy
  // creation is not thread-safe ("anyURI does not resolve to a simple type").
  xmlSchemaInitTypes();
  for (std::size_t i = 0; i < n; ++i)
    threads.emplace_back([this, i, &errors] {
      std::string name = kRequestSchemas[i];
      schemas_.Load(name, config_.schemasDir + "/" + name, &errors[i]);
    });
  // All threads must be joined before errors is read or leaves scope, and destroying a thread that
  // is still joinable would terminate the program.
  for (auto& t : threads) t.join();
  for (auto& e : errors)
    if (!e.empty()) {
      if (error) *error = e;
      return false;
    }
  return true;
}

// Writes the whole state, not a difference. Process and Command call it while holding mutex_, so
// the file matches one consistent moment. Without a state folder it does nothing.
void Authority::Save() {
  if (config_.stateDir.empty()) return;
  WriteFileAtomic(config_.stateDir + "/authority-state.xml", state_.Serialize());
}

// "SP" gives "VST_SP_AUT_1.00".
std::string Authority::VerAplic(const std::string& authority) const {
  return "VST_" + authority + "_AUT_1.00";
}

// The fallback serves names for which UfCode returns 0, meaning that they are not a state.
int Authority::AuthorityCode(const std::string& authority, int fallback) const {
  if (authority == "AN") return 91;
  int code = UfCode(authority);
  return code ? code : fallback;
}

// Tells whether the authority named in the path may answer for a document of this model and state
// code. The contingency authorities are accepted before any lookup, so for them neither model nor
// state matters. Otherwise an unknown model, an unknown state code or a state missing from the
// table gives false.
bool Authority::ServesState(const std::string& authority, int mod, int cUF) const {
  if (authority == "SVCAN" || authority == "SVCRS") return true;  // contingency authorities
  std::string uf = UfSigla(cUF);
  auto m = authorisers_.find(std::to_string(mod));
  if (m == authorisers_.end() || uf.empty()) return false;
  auto a = m->second.find(uf);
  if (a == m->second.end()) return false;
  // Model 58 is the MDF-e. A state that the table assigns to RS is served under both path names,
  // RS and SVRS.
  if (mod == 58) return a->second == authority || (a->second == "RS" && authority == "SVRS");
  return a->second == authority;
}

// Builds 15 digits: "1", state code, two-digit year and a ten-digit sequence. State 35, year 24
// and sequence 7 give 135240000000007. One counter serves all states, and since it lives in state_
// the caller must hold mutex_.
std::string Authority::NextProtocol(int cUF) {
  ++state_.protocolSeq;
  return "1" + PadLeft(std::to_string(cUF % 100), 2) + PadLeft(std::to_string(AuthorityYear2(clock_.Now())), 2) +
         PadLeft(std::to_string(state_.protocolSeq), 10);
}

// Also 15 digits, but with the state code first and a twelve-digit sequence: state 35 and sequence
// 7 give 351000000000007.
std::string Authority::NextReceipt(int cUF) {
  ++state_.receiptSeq;
  return PadLeft(std::to_string(cUF % 100), 2) + "1" + PadLeft(std::to_string(state_.receiptSeq), 12);
}

// Feeds are kept per family and party. The NSU is the feed's size plus one, so numbers run 1, 2, 3
// without gaps as long as entries are only appended; removing one would make a number repeat.
void Authority::AddToFeed(const std::string& family, const std::string& party, const std::string& schema,
                          const std::string& xml) {
  if (party.empty()) return;
  auto& feed = state_.feeds[family + "|" + party];
  feed.push_back({static_cast<long long>(feed.size()) + 1, schema, xml});
}

// The returned pointers refer to entries inside state_, so use them while mutex_ is held and
// before the feed changes.
std::vector<const FeedEntry*> Authority::QueryFeed(const std::string& family, const std::string& party,
                                                   xmlNode* request, int* code, long long* ultNSU, long long* maxNSU) {
  std::vector<const FeedEntry*> found;
  // operator[] creates an empty feed for a party not seen before, and the query then reports a
  // highest NSU of 0.
  const auto& feed = state_.feeds[family + "|" + party];
  *maxNSU = feed.empty() ? 0 : feed.back().nsu;
  *ultNSU = 0;
  *code = 0;
  // Pages through the feed. With 120 entries and ultNSU 0 the caller gets 1 to 50 and ultNSU 50,
  // then 51 to 100, then 101 to 120. The next call finds nothing and returns ultNSU 120.
  if (xmlNode* dist = Child(request, "distNSU")) {
    *ultNSU = std::atoll(ChildText(dist, "ultNSU").c_str());
    // Asking beyond the end is an error. The nonzero code keeps the loop from adding entries and
    // leaves ultNSU as the caller sent it.
    if (*ultNSU > *maxNSU) *code = 589;
    for (auto& f : feed)
      if (!*code && f.nsu > *ultNSU && found.size() < 50) found.push_back(&f);
    if (!found.empty()) *ultNSU = found.back()->nsu;
    else if (!*code) *ultNSU = *maxNSU;
  } else if (xmlNode* cons = Child(request, "consNSU")) {
    long long nsu = std::atoll(ChildText(cons, "NSU").c_str());
    *ultNSU = nsu;
    // A number within the range but without an entry, such as 0, is no error here and ends as 137
    // below.
    if (nsu > *maxNSU) *code = 589;
    for (auto& f : feed)
      if (f.nsu == nsu) found.push_back(&f);
  } else if (xmlNode* ch = Child(request, "consChNFe")) {
    // Looks for the Id attribute as text in stored invoices. The closing quote is part of the
    // search, so a shortened key does not match, and the schema test leaves out events that
    // mention the same key.
    std::string key = ChildText(ch, "chNFe");
    *ultNSU = *maxNSU;
    for (auto& f : feed)
      if (f.schema == "procNFe_v4.00.xsd" && f.xml.find("Id=\"NFe" + key + "\"") != std::string::npos)
        found.push_back(&f);
  }
  // Keeps a 589 set above. A request with none of the three query elements also arrives here with
  // nothing found and gets 137.
  if (!*code) *code = found.empty() ? 137 : 138;
  return found;
}

// With nothing to send the result is empty, so the answer has no loteDistDFeInt element at all.
// Each document is gzipped and then base64-encoded, with its NSU padded to 15 digits.
std::string Authority::DocZips(const std::vector<const FeedEntry*>& found) {
  if (found.empty()) return {};
  std::string out = "<loteDistDFeInt>";
  for (const FeedEntry* f : found)
    out += "<docZip NSU=\"" + PadLeft(std::to_string(f->nsu), 15) + "\" schema=\"" + f->schema + "\">" +
           Base64Encode(GzipCompress(f->xml)) + "</docZip>";
  return out + "</loteDistDFeInt>";
}

std::string Authority::SchemaError(const std::string& schema, xmlDoc* doc) {
  // xs:ID values are unique in a document: a repeated Id would let a signature point elsewhere.
  if (std::string id = DuplicateId(doc); !id.empty()) return "Id \"" + id + "\" repeated in the document";
  return schemas_.Validate(schema, doc);
}

// The entry goes into the log before the request is processed, so a delayed request can already be
// seen there with http=0. Processing then works on the local copy, and its results are copied into
// the log at the end.
HttpResponse Authority::Handle(const HttpRequest& request, const Peer& peer) {
  LogEntry entry;
  entry.wallMs = WallMs();
  entry.authorityTime = Now();
  entry.method = request.method;
  entry.path = request.target;
  entry.soapAction = request.Header("SOAPAction");
  entry.contentType = request.Header("Content-Type");
  if (entry.soapAction.empty()) {  // SOAP 1.2 carries the action in the content type
    std::string ct = entry.contentType;
    // The search runs on a lowercased copy but the value is cut from the original, which keeps the
    // case of the action. The 7 skips "action=".
    std::size_t p = ToLower(ct).find("action=");
    if (p != std::string::npos) entry.soapAction = ct.substr(p + 7);
  }
  // Takes what stands between the quotes and drops anything after the closing one, such as further
  // content type parameters.
  if (entry.soapAction.size() >= 2 && entry.soapAction.front() == '"') {
    entry.soapAction = entry.soapAction.substr(1);
    std::size_t q = entry.soapAction.find('"');
    if (q != std::string::npos) entry.soapAction.resize(q);
  }
  entry.cnpj = peer.cnpj;
  entry.connection = peer.connection;
  entry.requestBody = request.body;

  Scenario scenario;
  bool hasScenario = false;
  std::size_t index;
  {
    // The lock covers just the choice of scenario and the log entry. Holding it through a delay
    // would stall every other request and the control commands.
    std::lock_guard<std::mutex> lock(mutex_);
    entry.seq = ++seq_;
    // One-shot scenarios come before standing ones, oldest first. The scenario is copied before
    // erase, and the loop must stop there because erase invalidates the iterator.
    for (auto it = once_.begin(); it != once_.end(); ++it)
      if (ScenarioApplies(*it, request.target)) {
        scenario = *it;
        once_.erase(it);
        hasScenario = true;
        break;
      }
    // Command puts new standing scenarios at the front, so the latest one that applies wins.
    if (!hasScenario)
      for (auto& s : always_)
        if (ScenarioApplies(s, request.target)) {
          scenario = s;
          hasScenario = true;
          break;
        }
    if (hasScenario) entry.scenario = scenario.Describe();
    index = log_.size();
    log_.push_back(entry);
  }

  // Falls back to the default when the argument is missing or not all digits: "delay 5s" waits the
  // default 1000 ms.
  auto arg = [&](std::size_t i, int def) {
    return scenario.args.size() > i && IsDigits(scenario.args[i]) ? std::atoi(scenario.args[i].c_str()) : def;
  };
  HttpResponse resp;
  bool handled = false;
  if (hasScenario) {
    const std::string& n = scenario.name;
    if (n == "delay") {
      // In short steps, so that stopping the server is not held by a delayed answer.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(arg(0, 1000), 600000));
      // interrupted_ is set from outside through Interrupt and is not cleared here, so later
      // delays end at once too. "delay" leaves handled false, and the normal answer follows the
      // wait.
      while (!interrupted_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else if (n == "timeout") {
      resp.kind = HttpResponse::Kind::Hang;
      resp.hangMs = std::min(arg(0, 60000), 600000);
      handled = true;
    } else if (n == "html") {
      resp = Html(arg(0, 200), "Service Unavailable");
      handled = true;
    } else if (n == "empty") {
      resp.status = 200;
      resp.contentType.clear();
      handled = true;
    } else if (n == "fault") {
      resp = Fault(500, "Receiver", "Server was unable to process request.");
      handled = true;
    } else if (n == "reset") {
      resp.kind = HttpResponse::Kind::Reset;
      handled = true;
    }
  }
  // Scenarios that act inside a service or on its answer arrive here unhandled, so the request is
  // really carried out.
  if (!handled) resp = Process(request, peer, hasScenario ? &scenario : nullptr, entry);
  // Whatever Process has applied and saved stays in place although the client sees a failure. In
  // "after 5xx 502" the mode is args[0] and its number args[1], hence arg(1, 0).
  if (hasScenario && scenario.name == "after")
    resp = SpoiledAnswer(std::move(resp), scenario.args.empty() ? "" : ToLower(scenario.args[0]), arg(1, 0));

  std::lock_guard<std::mutex> lock(mutex_);
  // A reset command may have emptied the log meanwhile, and a newer request may now sit at this
  // index. Reset does not restart seq_, so comparing seq tells the two apart.
  if (index < log_.size() && log_[index].seq == entry.seq) {
    LogEntry& e = log_[index];
    // 0 marks an answer that was not delivered as a normal HTTP response, for example one closed
    // or left hanging.
    e.httpStatus = resp.kind == HttpResponse::Kind::Normal ? resp.status : 0;
    e.cStats = entry.cStats;
    e.detail = entry.detail;
    e.responseBody = resp.body;
  }
  return resp;
}

// Checks go from the outside in: path, method, content type, envelope, then message. It writes to
// the caller's own LogEntry, so no lock is needed until Dispatch touches the shared state.
HttpResponse Authority::Process(const HttpRequest& request, const Peer& peer, const Scenario* scenario,
                                LogEntry& entry) {
  std::string path = request.target;
  std::size_t q = path.find('?');
  if (q != std::string::npos) path.resize(q);
  std::vector<std::string> parts;
  // Starts at 1 to skip the leading slash and drops empty segments: "/SP//NFeStatusServico4" gives
  // the two parts "SP" and "NFeStatusServico4".
  for (std::size_t b = 1; b <= path.size();) {
    std::size_t e = path.find('/', b);
    if (e == std::string::npos) e = path.size();
    if (e > b) parts.push_back(path.substr(b, e - b));
    b = e + 1;
  }
  const ServiceInfo* info = parts.size() == 2 ? FindService(parts[1]) : nullptr;
  std::string auth = parts.size() == 2 ? parts[0] : "";
  bool knownAuthority = auth == "AN" || UfCode(auth) != 0 || auth == "SVRS" || auth == "SVAN" || auth == "SVCAN" ||
                        auth == "SVCRS";
  // A known name is not enough, the authority must also offer the service. MDF-e is found at SVRS
  // and RS alone, AN has just events and distribution, and the other authorities have everything
  // of the NF-e except distribution. A wrong pair gets the same 404 as an unknown service.
  if (info && knownAuthority) {
    std::string family = info->family;
    std::string service = info->name;
    bool an = auth == "AN";
    if (family == "mdfe") knownAuthority = auth == "SVRS" || auth == "RS";
    else if (an) knownAuthority = service == "NFeRecepcaoEvento4" || service == "NFeDistribuicaoDFe";
    else knownAuthority = service != "NFeDistribuicaoDFe";
  }
  if (!info || !knownAuthority) {
    entry.detail = "no such service";
    return Html(404, "Not Found");
  }
  if (request.method != "POST") {
    entry.detail = "method " + request.method;
    return Html(405, "Method Not Allowed");
  }
  std::string ct = ToLower(request.Header("Content-Type"));
  // A substring test, because the header usually carries charset and action parameters as well.
  if (ct.find("application/soap+xml") == std::string::npos) {
    entry.detail = "content type " + request.Header("Content-Type");
    return Html(415, "Unsupported Media Type");
  }

  std::string parseError;
  XmlDocPtr envelope = ParseXml(request.body, &parseError);
  if (!envelope) {
    entry.detail = "envelope: " + parseError;
    return Fault(400, "Sender", "The request is not well-formed XML: " + parseError);
  }
  xmlNode* env = xmlDocGetRootElement(envelope.get());
  // Tested before the general check so that a SOAP 1.1 client gets a VersionMismatch fault and not
  // the one for a foreign document.
  if (IsElement(env, "Envelope", kNsSoap11)) {
    entry.detail = "SOAP 1.1 envelope";
    return Fault(500, "VersionMismatch", "Only SOAP 1.2 envelopes are accepted.");
  }
  if (!IsElement(env, "Envelope", kNsSoap12)) {
    entry.detail = "not a SOAP envelope";
    return Fault(400, "Sender", "The request is not a SOAP 1.2 envelope.");
  }
  Call call;
  call.authority = auth;
  call.service = info->name;
  call.peer = &peer;
  // Takes the first element of the Header whatever its name. A missing cUF reads as 0, which later
  // means that none was sent.
  if (xmlNode* header = Child(env, "Header"))
    if (xmlNode* cabec = FirstElement(header)) call.cUFHeader = std::atoi(ChildText(cabec, "cUF").c_str());
  xmlNode* body = Child(env, "Body");
  xmlNode* node = FirstElement(body);
  const char* portalNs = std::string(info->family) == "mdfe" ? kNsMDFe : kNsNFe;
  XmlDocPtr message;
  // Follows the first child element down, at most four levels, to the first one in the portal
  // namespace. The WSDL namespace of a wrapper is a different string, so in Body, nfeDadosMsg,
  // enviNFe the loop stops at enviNFe on its second pass.
  for (int depth = 0; node && depth < 4 && !message; ++depth) {
    if (NsHref(node) == portalNs) {
      message = CopyToOwnDocument(node);
      break;
    }
    xmlNode* inner = FirstElement(node);
    if (!inner) {
      // A compressed message: base64 of a gzip stream as the element's text.
      std::string text = Trim(Text(node));
      auto raw = Base64Decode(text);
      // Bad base64, a bad gzip stream and bad XML each leave message empty, so all three end in
      // the same fault.
      auto plain = raw ? Inflate(*raw, 4 * 1024 * 1024) : std::nullopt;
      if (plain) message = ParseXml(*plain, &parseError);
      if (!message) {
        entry.detail = "body element without a message";
        return Fault(500, "Receiver", "Server was unable to process request. No message in the SOAP body.");
      }
      break;
    }
    node = inner;
  }
  if (!message) {
    entry.detail = "body element without a message";
    return Fault(500, "Receiver", "Server was unable to process request. No message in the SOAP body.");
  }
  // Without a DTD libxml2 does not treat Id attributes as identifiers. They must be registered
  // before Dispatch so that signature references such as "#NFe..." can be resolved.
  RegisterIds(message.get());
  call.doc = message.get();
  call.root = xmlDocGetRootElement(message.get());
  if (scenario) {
    // No argument means one pending answer, "pending 3" means three, and "forever" becomes a count
    // too large to run out in practice.
    if (scenario->name == "pending")
      call.pending = scenario->args.empty()                        ? 1
                     : ToLower(scenario->args[0]) == "forever" ? 1000000000
                                                                   : std::atoi(scenario->args[0].c_str());
    if (scenario->name == "digval") call.wrongDigVal = true;
    if (scenario->name == "status") call.forcedStatus = scenario->args.empty() ? 108 : std::atoi(scenario->args[0].c_str());
  }

  std::string result, resultElement = info->resultElement, wsdlNs;
  bool mdfeHeader = false;
  {
    // The service and the Save share one lock, so no other request can change the state between an
    // answer and the file that records it.
    std::lock_guard<std::mutex> lock(mutex_);
    result = Dispatch(call, &wsdlNs, &mdfeHeader);
    Save();
  }
  entry.cStats = call.cStats;
  entry.detail = call.detail;

  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
  if (mdfeHeader) {
    // Repeats the state code from the request header. Without one it uses the authority's own
    // code, or 43 where the authority's name has none.
    int cUF = call.cUFHeader ? call.cUFHeader : AuthorityCode(auth, 43);
    out += "<soap:Header><mdfeCabecMsg xmlns=\"" + wsdlNs + "\"><cUF>" + std::to_string(cUF) +
           "</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg></soap:Header>";
  }
  out += "<soap:Body>";
  if (*info->wrapper) {
    // The result is already XML and goes in unescaped. wsdlNs was set by Dispatch, so the envelope
    // can be built only after that call.
    out += "<" + std::string(info->wrapper) + " xmlns=\"" + wsdlNs + "\"><" + resultElement + ">" + result + "</" +
           resultElement + "></" + info->wrapper + ">";
  } else {
    out += "<" + resultElement + " xmlns=\"" + wsdlNs + "\">" + result + "</" + resultElement + ">";
  }
  out += "</soap:Body></soap:Envelope>";
  HttpResponse resp;
  resp.body = std::move(out);
  return resp;
}

// The caller must hold mutex_, as the services read and change state_. Names that do not start
// with "MDFe" belong to the NF-e group, including CadConsultaCadastro4. The last return of each
// group takes whatever name is left.
std::string Authority::Dispatch(Call& c, std::string* wsdlNs, bool* mdfeHeader) {
  const std::string& s = c.service;
  if (StartsWith(s, "MDFe")) {
    *wsdlNs = std::string(kNsMDFe) + "/wsdl/" + s;
    *mdfeHeader = true;
    if (s == "MDFeStatusServico") return MdfeStatus(c);
    if (s == "MDFeRecepcao") return MdfeRecepcao(c);
    if (s == "MDFeRecepcaoSinc") return MdfeRecepcaoSinc(c);
    if (s == "MDFeRetRecepcao") return MdfeRetRecepcao(c);
    if (s == "MDFeConsulta") return MdfeConsulta(c);
    if (s == "MDFeRecepcaoEvento") return MdfeEvento(c);
    if (s == "MDFeConsNaoEnc") return MdfeNaoEncerrados(c);
    return MdfeDistribuicao(c);
  }
  *wsdlNs = std::string(kNsNFe) + "/wsdl/" + s;
  if (s == "NFeStatusServico4") return NfeStatus(c);
  if (s == "NFeAutorizacao4") return NfeAutorizacao(c);
  if (s == "NFeRetAutorizacao4") return NfeRetAutorizacao(c);
  if (s == "NFeConsultaProtocolo4") return NfeConsultaProtocolo(c);
  if (s == "NFeInutilizacao4") return NfeInutilizacao(c);
  if (s == "NFeRecepcaoEvento4") return NfeRecepcaoEvento(c);
  if (s == "CadConsultaCadastro4") return NfeConsultaCadastro(c);
  return NfeDistribuicao(c);
}

// Holds mutex_ for the whole command, so a command never sees a half-applied request. A blank line
// counts as success.
std::string Authority::Command(const std::string& line, bool* quit) {
  auto words = SplitWords(line);
  if (words.empty()) return "OK\n";
  const std::string cmd = ToLower(words[0]);
  std::lock_guard<std::mutex> lock(mutex_);
  if (cmd == "ping") return "OK\n";
  if (cmd == "quit" || cmd == "exit") {
    if (quit) *quit = true;
    return "OK\n";
  }
  // Clears the saved file as well through Save. The clock and seq_ stay as they are, and Handle
  // relies on seq_ still growing.
  if (cmd == "reset") {
    state_.Clear();
    once_.clear();
    always_.clear();
    log_.clear();
    Save();
    return "OK\n";
  }
  if (cmd == "save") {
    // Save would silently do nothing here, so the missing folder is reported to the caller.
    if (config_.stateDir.empty()) return "ERR no state folder\n";
    Save();
    return "OK\n";
  }
  if (cmd == "scenario") {
    // "scenario once delay 500 path=/SP/" gives once, name "delay", args {"500"} and pathPrefix
    // "/SP/". The path may stand anywhere after the name, and the last one counts.
    std::size_t i = 1;
    bool once = false;
    if (i < words.size() && ToLower(words[i]) == "once") once = true, ++i;
    if (i >= words.size()) return "ERR scenario name missing\n";
    Scenario s;
    s.name = ToLower(words[i++]);
    if (s.name == "none" || s.name == "clear") {
      once_.clear();
      always_.clear();
      return "OK\n";
    }
    bool known = false;
    for (const char* n : kScenarioNames) known = known || s.name == n;
    if (!known) return "ERR unknown scenario " + s.name + "\n";
    for (; i < words.size(); ++i) {
      if (StartsWith(words[i], "path=")) s.pathPrefix = words[i].substr(5);
      else s.args.push_back(words[i]);
    }
    if (s.name == "after") {
      bool mode = false;
      // The mode is checked here because SpoiledAnswer would ignore a misspelt one and send the
      // normal answer.
      for (const char* f : kFaultsAfter) mode = mode || (!s.args.empty() && ToLower(s.args[0]) == f);
      if (!mode) return "ERR after needs one of close cut truncated 5xx garbage gzip empty hang\n";
    }
    // One-shots queue at the back, so two for the same service hit two successive requests in the
    // order given.
    if (once) once_.push_back(s);
    else always_.insert(always_.begin(), s);
    return "OK\n";
  }
  if (cmd == "clock") {
    if (words.size() < 2) return "TIME " + AuthorityTime(clock_.Now()) + "\nOK\n";
    // The lowercased copy is for the keywords; ParseTime gets the word as typed. "advance" without
    // an amount is also tried as a time.
    std::string a = ToLower(words[1]);
    if (a == "real") {
      clock_.SetReal();
    } else if (a == "advance" && words.size() >= 3) {
      clock_.Advance(std::atoll(words[2].c_str()));
    } else if (auto t = ParseTime(words[1])) {
      clock_.SetFixed(*t);
    } else {
      return "ERR bad time " + words[1] + "\n";
    }
    return "TIME " + AuthorityTime(clock_.Now()) + "\nOK\n";
  }
  if (cmd == "registry") {
    // registry <UF> <CNPJ|CPF> <IE> <name ...>
    if (words.size() < 5) return "ERR usage: registry UF CNPJ IE NAME\n";
    RegistryEntry r{words[1], Digits(words[2]), words[3], ""};
    // The line was split into words, so the name is joined again with single spaces: runs of
    // spaces are not kept.
    for (std::size_t i = 4; i < words.size(); ++i) r.name += (i > 4 ? " " : "") + words[i];
    state_.registry.push_back(r);
    Save();
    return "OK\n";
  }
  if (cmd == "log") {
    std::string out;
    for (auto& e : log_) {
      // Empty cnpj and cstat fields are written as "-" so that no field is blank. Several status
      // codes are joined with commas, as in cstat=104,100.
      out += "REQ seq=" + std::to_string(e.seq) + " time=" + WallTime(e.wallMs) + " ms=" + std::to_string(e.wallMs) +
             " authtime=" + e.authorityTime + " method=" + e.method + " path=" + e.path +
             " action=" + Quote(e.soapAction) + " cnpj=" + (e.cnpj.empty() ? "-" : e.cnpj) +
             " conn=" + std::to_string(e.connection) + " http=" + std::to_string(e.httpStatus) + " cstat=";
      std::string cs;
      for (int c : e.cStats) cs += (cs.empty() ? "" : ",") + std::to_string(c);
      out += (cs.empty() ? "-" : cs) + " scenario=" + Quote(e.scenario) + " detail=" + Quote(e.detail) + "\n";
    }
    return out + "OK\n";
  }
  if (cmd == "request" || cmd == "answer") {
    if (words.size() < 2) return "ERR usage: " + cmd + " SEQ\n";
    // Text that is not a number becomes 0, which matches nothing because seq starts at 1. The body
    // is sent as base64 so that its line breaks cannot be taken for the end of the reply.
    int seq = std::atoi(words[1].c_str());
    for (auto& e : log_)
      if (e.seq == seq) return "DATA " + Base64Encode(cmd == "request" ? e.requestBody : e.responseBody) + "\nOK\n";
    return "ERR no request " + words[1] + "\n";
  }
  return "ERR unknown command " + words[0] + "\n";
}

}  // namespace authority
