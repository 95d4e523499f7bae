// The steps that the NF-e and MDF-e services take alike: the status answer, the request checks,
// the document's protocol, receipts, the receipt query and distribution. What tells the two
// kinds apart (namespace, version, element names, status texts) comes in as a Kind.
#include <cstring>

#include "authority.h"

namespace authority {

// Turns a parsed request and a Kind into the answer XML, and records each status code in the
// call's cStats as it goes. Requests first pass RequestCode, whose nonzero result replaces the
// normal outcome. For submitted documents, ReadIssued extracts the fields, IssuedCode judges them,
// ProtocolXml words the result and NewDocument builds the record to store. Receipts are made by
// NewReceipt, filled by the caller, stored by KeepReceipt and later read by ReceiptAnswer. The
// initialisers follow the order of Kind's members, so the two rows must change together with it.
const Authority::Kind Authority::kNFe = {"nfe", "NFe", kNsNFe, "4.00", "nNF", "ID", &Authority::TextNFe};
const Authority::Kind Authority::kMDFe = {"mdfe", "MDFe", kNsMDFe, "3.00", "nMDF", "MDFe", &Authority::TextMDFe};

// The CNPJ wins when both are present; the result is empty when neither is.
std::string CnpjOrCpf(xmlNode* parent) {
  std::string doc = ChildText(parent, "CNPJ");
  return doc.empty() ? ChildText(parent, "CPF") : doc;
}

// Without a protocol number the element is opened with no Id, as happens for rejections; otherwise
// the Id is the prefix followed by the number.
void OpenResult(XmlOut& x, const char* name, const std::string& idPrefix, const std::string& nProt) {
  if (nProt.empty()) x.Open(name);
  else x.Open(name, {{"Id", idPrefix + nProt}});
}

// Writes the four leading fields in the order the layouts expect and returns the writer, so
// callers chain their own fields behind them. The environment is the one served here, not the one
// the request named.
XmlOut& Authority::Outcome(XmlOut& x, const Call& c, const Kind& k, int code) const {
  return x.Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", StatusText(k, code));
}

// Returns 0 to go on, 215 for a schema error, whose text goes to c.detail, or 252 for the wrong
// environment. A missing tpAmb reads as 0 and so also ends in 252 when 1 or 2 is served.
int Authority::RequestCode(Call& c, const char* schema) {
  if (std::string err = SchemaError(schema, c.doc); !err.empty()) {
    c.detail = err;
    return 215;
  }
  return std::atoi(ChildText(c.root, "tpAmb").c_str()) != config_.tpAmb ? 252 : 0;
}

std::string Authority::StatusAnswer(Call& c, const Kind& k, const char* schema, const char* root, int cUF) {
  // A forced status replaces 107, but a rejected request overrides both.
  int code = c.forcedStatus ? c.forcedStatus : 107;
  if (int rejected = RequestCode(c, schema)) code = rejected;
  c.cStats.push_back(code);
  XmlOut x;
  x.Open(root, {{"xmlns", k.ns}, {"versao", k.version}});
  Outcome(x, c, k, code)
      .Leaf("cUF", std::to_string(cUF))
      .Leaf("dhRecbto", Now());
  if (code == 107) x.Leaf("tMed", "1");
  x.Close();
  return x.str();
}

// The node pointers in the result lead into the request's tree, so it must not outlive that
// document. Absent numeric fields become 0.
Authority::Issued Authority::ReadIssued(const Kind& k, xmlNode* document) const {
  Issued d;
  d.inf = Child(document, ("inf" + std::string(k.name)).c_str());
  d.ide = Child(d.inf, "ide");
  d.emit = Child(d.inf, "emit");
  std::string id = Attr(d.inf, "Id");
  // The Id is the kind's name followed by the access key: "NFe35..." loses three characters,
  // "MDFe35..." four. An Id without the prefix is taken whole and left to the key check.
  d.key = StartsWith(id, k.name) ? id.substr(std::strlen(k.name)) : id;
  d.cUF = std::atoi(ChildText(d.ide, "cUF").c_str());
  d.tpAmb = std::atoi(ChildText(d.ide, "tpAmb").c_str());
  d.mod = std::atoi(ChildText(d.ide, "mod").c_str());
  d.serie = std::atoi(ChildText(d.ide, "serie").c_str());
  d.number = std::atoll(ChildText(d.ide, k.numberTag).c_str());
  d.emitDoc = CnpjOrCpf(d.emit);
  return d;
}

// Returns the first failure, or 0. The signature comes first because the next check relies on the
// signer's CNPJ that it yields.
int Authority::IssuedCode(Call& c, const Issued& d, const SignatureResult& sig) const {
  if (sig.cStat) {
    c.AddDetail(d.key + ": " + sig.detail);
    return sig.cStat;
  }
  // The CNPJ root of the certificate that signed, whoever transmitted.
  if (!SameCnpjBase(d.emitDoc, sig.signerCnpj)) return 213;
  if (d.tpAmb != config_.tpAmb) return 252;
  if (!ServesState(c.authority, d.mod, d.cUF)) return 226;
  if (!ValidAccessKey(d.key)) return 236;
  return 0;
}

// Takes the time from the caller, so that the protocol and the stored document carry the same one.
// The code goes to both *cStat and the call's log list.
std::string Authority::ProtocolXml(Call& c, const Kind& k, const std::string& key, const std::string& now,
                                   const std::string& nProt, const std::string& digVal, int code,
                                   const std::string& text, int* cStat) const {
  *cStat = code;
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("prot" + std::string(k.name), {{"versao", k.version}});
  OpenResult(x, "infProt", k.protIdPrefix, nProt);
  x.Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("ch" + std::string(k.name), key)
      .Leaf("dhRecbto", now)
      .LeafIf("nProt", nProt)
      .LeafIf("digVal", digVal)
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", text);
  x.Close().Close();
  return c.wrongDigVal ? WithWrongDigVal(x.str()) : x.str();
}

Document Authority::NewDocument(Call& c, const Kind& k, const Issued& d, xmlNode* document, const std::string& nRec,
                                const std::string& nProt, const std::string& now, const std::string& digVal,
                                const std::string& prot) const {
  Document doc;
  doc.family = k.family;
  doc.key = d.key;
  doc.authority = c.authority;
  doc.emitCnpj = d.emitDoc;
  doc.emitIE = ChildText(d.emit, "IE");
  doc.emitName = ChildText(d.emit, "xNome");
  doc.emitUF = ChildText(Child(d.emit, "enderEmit"), "UF");
  // Parties named in autXML, by CNPJ or CPF; entries with neither are dropped.
  for (xmlNode* a : Children(d.inf, "autXML"))
    if (std::string p = CnpjOrCpf(a); !p.empty()) doc.interested.push_back(p);
  doc.cUF = d.cUF;
  doc.mod = d.mod;
  doc.serie = d.serie;
  doc.tpAmb = d.tpAmb;
  doc.number = d.number;
  doc.nRec = nRec;
  doc.nProt = nProt;
  doc.dhRecbto = now;
  doc.digVal = digVal;
  // A stored document starts as authorised; events change this status later.
  doc.status = 100;
  doc.docXml = ElementXml(document);
  doc.protXml = prot;
  return doc;
}

// Takes a receipt number and logs 103, but stores nothing: the caller adds the protocols and then
// hands the receipt to KeepReceipt.
Receipt Authority::NewReceipt(Call& c, const Kind& k, int cUF) {
  Receipt r;
  r.nRec = NextReceipt(cUF);
  r.family = k.family;
  r.authority = c.authority;
  // The later query compares this CNPJ root with that of its own client certificate.
  r.transmitterCnpj = c.peer->cnpj;
  r.tpAmb = config_.tpAmb;
  r.cUF = cUF;
  r.pending = c.pending;
  c.cStats.push_back(103);
  return r;
}

std::string Authority::KeepReceipt(Receipt r) {
  // Copied first, because the move on the next line takes the receipt's own string away.
  std::string nRec = r.nRec;
  state_.receipts[nRec] = std::move(r);
  return nRec;
}

std::string Authority::ReceiptAnswer(Call& c, const Kind& k, const char* schema, const char* root, int cUF,
                                     bool withTime) {
  std::string nRec = ChildText(c.root, "nRec");
  std::vector<std::string> prots;
  int code = RequestCode(c, schema);
  auto it = state_.receipts.find(nRec);
  // Left empty on purpose: the request's rejection code stands and the receipt is not looked at.
  // In the other branches a receipt of another family or authority counts as not found.
  if (code) {
  } else if (it == state_.receipts.end() || it->second.family != k.family || it->second.authority != c.authority) {
    code = 106;
  } else if (!SameCnpjBase(it->second.transmitterCnpj, c.peer->cnpj)) {
    code = 223;
  } else if (it->second.pending > 0) {
    // Each query uses up one pending round: with pending at 2, two queries get 105 and the third
    // gets 104 with the protocols.
    --it->second.pending;
    cUF = it->second.cUF;
    code = 105;
  } else {
    cUF = it->second.cUF;
    code = 104;
    prots = it->second.protXmls;
  }
  // A malformed number is not echoed; fifteen zeros keep the field at its fixed width.
  if (!IsDigits(nRec) || nRec.size() != 15) nRec = std::string(15, '0');
  c.cStats.push_back(code);
  XmlOut x;
  x.Open(root, {{"xmlns", k.ns}, {"versao", k.version}})
      .Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("nRec", nRec)
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", StatusText(k, code))
      .Leaf("cUF", std::to_string(cUF));
  if (withTime) x.Leaf("dhRecbto", Now());
  for (auto& p : prots) {
    x.Raw(c.wrongDigVal ? WithWrongDigVal(p) : p);
    // Logs each document's own code after the receipt's, for example 104, 100. The 7 is the length
    // of the opening tag, and atoi stops at the closing one.
    std::size_t s = p.find("<cStat>");
    if (s != std::string::npos) c.cStats.push_back(std::atoi(p.c_str() + s + 7));
  }
  x.Close();
  return x.str();
}

// Returns a pointer to the stored entry, not a copy, or null when the key is unknown or belongs to
// another family or authority.
const Document* Authority::Held(const Kind& k, const std::string& authority, const std::string& key) const {
  auto it = state_.documents.find(key);
  if (it == state_.documents.end() || it->second.family != k.family || it->second.authority != authority)
    return nullptr;
  return &it->second;
}

std::string Authority::Distribution(Call& c, const Kind& k, const char* schema, const char* version,
                                    bool zoneInTime) {
  std::string party = CnpjOrCpf(c.root);
  int code = RequestCode(c, schema);
  if (!code && !SameCnpjBase(party, c.peer->cnpj)) code = 593;
  std::vector<const FeedEntry*> found;
  long long maxNSU = 0, ultNSU = 0;
  // QueryFeed sets the code and both counters. After a rejection it is not called, so the counters
  // stay 0 and no documents are attached.
  if (!code) found = QueryFeed(k.family, party, c.root, &code, &ultNSU, &maxNSU);
  c.cStats.push_back(code);
  std::string now = Now();
  XmlOut x;
  x.Open("retDistDFeInt", {{"xmlns", k.ns}, {"versao", version}});
  // Without the zone the time is cut to its first 19 characters, YYYY-MM-DDThh:mm:ss.
  Outcome(x, c, k, code)
      .Leaf("dhResp", zoneInTime ? now : now.substr(0, 19))
      .Leaf("ultNSU", PadLeft(std::to_string(ultNSU), 15))
      .Leaf("maxNSU", PadLeft(std::to_string(maxNSU), 15));
  x.Raw(DocZips(found));
  x.Close();
  return x.str();
}

}  // namespace authority
