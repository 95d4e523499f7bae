// The NF-e 4.00 services: status, authorisation (lot and synchronous), receipt, protocol query,
// voiding, events (cancellation, correction letter, recipient manifestation), distribution and
// the taxpayer registry.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "authority.h"
#include "signature.h"

namespace authority {

namespace {

// The 44-nine run must go first: it contains runs of 15, so replacing those first would break the
// key's placeholder apart. Callers pass the receipt number as rec, or the protocol number when the
// document has no receipt.
std::string FillNumbers(std::string text, const std::string& key, const std::string& rec) {
  text = ReplaceAll(std::move(text), std::string(44, '9'), key);
  return ReplaceAll(std::move(text), std::string(15, '9'), rec);
}

// These four types steer an event's whole path: its schema, the authority that may register it,
// the check on its author and the party whose feed receives it.
bool IsManifestation(const std::string& tp) {
  return tp == "210200" || tp == "210210" || tp == "210220" || tp == "210240";
}

// A GTIN-8, 12, 13 or 14 whose GS1 check digit holds.
bool ValidGtin(const std::string& g) {
  // The length test also guards the arithmetic below, which reads the last digit and counts back
  // from the one before it.
  if (!IsDigits(g) || (g.size() != 8 && g.size() != 12 && g.size() != 13 && g.size() != 14)) return false;
  int sum = 0;
  // Weights run from right to left, 3 for the digit beside the check digit and then 1, 3, 1, so
  // one loop fits all four lengths. For 12345670 the sum is 21+6+15+4+9+2+3 = 60; the outer % 10
  // turns 10 - 0 into 0, which matches the last digit.
  for (std::size_t i = 0; i + 1 < g.size(); ++i) sum += (g[g.size() - 2 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  return (10 - sum % 10) % 10 == g.back() - '0';
}

// An empty field and the literal "SEM GTIN" pass; a filled field is refused for a wrong length, a
// non-digit or a wrong check digit.
bool GtinRefused(const std::string& g) { return !g.empty() && g != "SEM GTIN" && !ValidGtin(g); }

// A money field of the layout ("123.45") in cents; 0 when absent.
long long Cents(const std::string& v) { return std::llround(std::strtod(v.c_str(), nullptr) * 100); }

// The national rules on the invoice's content beyond its schema, in the layout's order: the
// items' GTINs (611, 612), the totals against the items (531, 532, 564, 610) and the vehicle of
// an interstate operation (868). 0 when all hold.
int ContentCode(xmlNode* inf) {
  // Sums are kept in whole cents so they can be compared exactly. The rounding in Cents matters:
  // 0.29 * 100 is slightly below 29 in floating point, and truncation would lose a cent.
  long long vProd = 0, vBC = 0, vICMS = 0;
  for (xmlNode* det : Children(inf, "det")) {
    xmlNode* prod = Child(det, "prod");
    if (GtinRefused(ChildText(prod, "cEAN"))) return 611;
    if (GtinRefused(ChildText(prod, "cEANTrib"))) return 612;
    // An item with another indTot stays out of the product total, but its ICMS base and tax are
    // still added below.
    if (ChildText(prod, "indTot") == "1") vProd += Cents(ChildText(prod, "vProd"));
    // The first element under ICMS is taken whatever its name, so the sums need no list of the
    // possible tax groups. A group without vBC or vICMS adds 0.
    xmlNode* icms = FirstElement(Child(Child(det, "imposto"), "ICMS"));
    vBC += Cents(ChildText(icms, "vBC"));
    vICMS += Cents(ChildText(icms, "vICMS"));
  }
  xmlNode* total = Child(inf, "total");
  xmlNode* tot = Child(total, "ICMSTot");
  auto t = [&](const char* name) { return Cents(ChildText(tot, name)); };
  // The totals must match to the cent, and only the first mismatch is reported, so the order of
  // these tests decides the code.
  if (t("vBC") != vBC) return 531;
  if (t("vICMS") != vICMS) return 532;
  if (t("vProd") != vProd) return 564;
  // Discount and relieved ICMS are subtracted, the other amounts added. Products 100.00, discount
  // 10.00, freight 5.00 and IPI 2.50 give 10000 - 1000 + 500 + 250 = 9750, so vNF must read 97.50.
  // Services come from ISSQNtot, outside the ICMS totals.
  const long long vNF = t("vProd") - t("vDesc") - t("vICMSDeson") + t("vST") + t("vFCPST") + t("vFrete") + t("vSeg") +
                        t("vOutro") + t("vII") + t("vIPI") + t("vIPIDevol") +
                        Cents(ChildText(Child(total, "ISSQNtot"), "vServ"));
  if (t("vNF") != vNF) return 610;
  xmlNode* transp = Child(inf, "transp");
  if (ChildText(Child(inf, "ide"), "idDest") == "2" && (Child(transp, "veicTransp") || Child(transp, "reboque")))
    return 868;
  return 0;
}

// Null marks a type that has no schema here; NfeRecepcaoEvento must refuse it before using the
// path.
const char* EventSchema(const std::string& tp) {
  if (tp == "110111") return "ve400/envEventoCancNFe_v1.00.xsd";
  if (tp == "110110") return "ve400/envCCe_v1.00.xsd";
  if (IsManifestation(tp)) return "ve400/envConfRecebto_v1.00.xsd";
  return nullptr;
}

}  // namespace

std::string Authority::NfeStatus(Call& c) {
  // atoi gives 0 for a missing or non-numeric cUF, and the authority's own code then stands in.
  int cUF = std::atoi(ChildText(c.root, "cUF").c_str());
  if (!cUF) cUF = AuthorityCode(c.authority, 43);
  return StatusAnswer(c, kNFe, "ve400/consStatServ_v4.00.xsd", "retConsStatServ", cUF);
}

// Judges one invoice and returns its protocol XML, leaving the outcome in cStat. The first broken
// rule ends the method; the document, its feed entries and the registry are written only after the
// last check. nRec is empty for a synchronous request.
std::string Authority::NfeProtocol(Call& c, xmlNode* nfe, const std::string& nRec, int* cStat) {
  const Issued i = ReadIssued(kNFe, nfe);
  const std::string& key = i.key;
  std::string now = Now();

  SignatureResult sig = VerifyEnvelopedSignature(i.inf, trusted_);
  // The digest goes into each protocol built below, rejections included, so the signature is read
  // before any answer can be formed.
  std::string digVal = sig.digestValue;
  auto protocol = [&](int code, const std::string& text, const std::string& nProt) {
    return ProtocolXml(c, kNFe, key, now, nProt, digVal, code, text, cStat);
  };
  auto reject = [&](int code) { return protocol(code, TextNFe(code), ""); };

  if (int code = IssuedCode(c, i, sig)) return reject(code);
  {
    // The key is rebuilt from the invoice's own fields: a dhEmi starting "2024-05" gives "2405".
    // The padded parts take 2+4+14+2+3+9 digits, and tpEmis, cNF and cDV supply the remaining 10
    // of the 44. A dhEmi too short to cut leaves the date out, so the comparison fails.
    std::string dhEmi = ChildText(i.ide, "dhEmi");
    std::string aamm = dhEmi.size() >= 7 ? dhEmi.substr(2, 2) + dhEmi.substr(5, 2) : "";
    std::string expected = PadLeft(std::to_string(i.cUF), 2) + aamm + PadLeft(i.emitDoc, 14) +
                           PadLeft(std::to_string(i.mod), 2) + PadLeft(std::to_string(i.serie), 3) +
                           PadLeft(std::to_string(i.number), 9) + ChildText(i.ide, "tpEmis") +
                           ChildText(i.ide, "cNF") + ChildText(i.ide, "cDV");
    if (expected != key) return reject(502);
  }
  if (int code = ContentCode(i.inf)) return reject(code);
  // Both ends of a voided range count as voided. NfeInutilizacao keeps the opposite rule by
  // refusing a range that holds an issued number.
  for (auto& v : state_.voided)
    if (v.cnpj == i.emitDoc && v.mod == i.mod && v.serie == i.serie && i.number >= v.first && i.number <= v.last)
      return reject(206);
  // The same key must be tested before the same number, because the loop below would also match
  // this document and answer 539 instead of 204.
  if (auto it = state_.documents.find(key); it != state_.documents.end()) {
    const Document& first = it->second;
    return protocol(204, FillNumbers(TextNFe(204), key, first.nRec.empty() ? first.nProt : first.nRec), "");
  }
  // The same number can return under another key, for instance with a different cNF. The held
  // document's status is not consulted, so a cancelled invoice keeps its number occupied.
  for (auto& [k, d] : state_.documents)
    if (d.family == "nfe" && d.emitCnpj == i.emitDoc && d.mod == i.mod && d.serie == i.serie && d.number == i.number)
      return protocol(539, FillNumbers(TextNFe(539), d.key, d.nRec.empty() ? d.nProt : d.nRec), "");

  // The number is drawn only once all checks have passed, so a rejection uses none up.
  std::string nProt = NextProtocol(i.cUF);
  std::string prot = protocol(100, TextNFe(100), nProt);
  Document d = NewDocument(c, kNFe, i, nfe, nRec, nProt, now, digVal, prot);
  d.destCnpj = CnpjOrCpf(Child(i.inf, "dest"));
  std::string proc = std::string("<nfeProc xmlns=\"") + kNsNFe + "\" versao=\"4.00\">" + d.docXml + prot + "</nfeProc>";
  // The recipient gets the document first; the loop then skips the recipient among the interested
  // parties, so the same invoice is not queued twice for it.
  AddToFeed("nfe", d.destCnpj, "procNFe_v4.00.xsd", proc);
  for (auto& p : d.interested)
    if (p != d.destCnpj) AddToFeed("nfe", p, "procNFe_v4.00.xsd", proc);
  // An issuer enters the registry with its first authorised invoice, which is how
  // NfeConsultaCadastro can find it later. The match is on CNPJ and IE together, so a second IE
  // gets its own entry; without a state there is no entry.
  bool registered = false;
  for (auto& r : state_.registry) registered = registered || (r.cnpj == d.emitCnpj && r.ie == d.emitIE);
  if (!registered && !d.emitUF.empty()) state_.registry.push_back({d.emitUF, d.emitCnpj, d.emitIE, d.emitName});
  // d is moved from here, so the feed and registry steps that read it have to come earlier.
  state_.documents[key] = std::move(d);
  return prot;
}

std::string Authority::NfeAutorizacao(Call& c) {
  auto nfes = Children(c.root, "NFe");
  // The state is taken from the first invoice before the schema check, since the schema refusal
  // has to carry a cUF too.
  int cUF = nfes.empty() ? 0 : std::atoi(ChildText(Child(Child(nfes[0], "infNFe"), "ide"), "cUF").c_str());
  if (!UfSigla(cUF).size()) cUF = AuthorityCode(c.authority, 43);
  auto answer = [&](int code, const std::string& tail) {
    XmlOut x;
    x.Open("retEnviNFe", {{"xmlns", kNsNFe}, {"versao", "4.00"}});
    Outcome(x, c, kNFe, code)
        .Leaf("cUF", std::to_string(cUF))
        .Leaf("dhRecbto", Now())
        .Raw(tail)
        .Close();
    return x.str();
  };
  // A schema error refuses the whole lot: no invoice is judged and no receipt is made.
  if (std::string err = SchemaError("ve400/enviNFe_v4.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    c.cStats.push_back(225);
    return answer(225, "");
  }
  // Only a lot of exactly one invoice is answered at once; a larger lot that asks for it still
  // takes the receipt path.
  if (ChildText(c.root, "indSinc") == "1" && nfes.size() == 1) {
    c.cStats.push_back(104);
    int code;
    std::string prot = NfeProtocol(c, nfes[0], "", &code);
    return answer(104, prot);
  }
  // The invoices are judged now, and the receipt only keeps their protocols for the later query.
  // Since each accepted invoice is stored before the next is judged, a repeated number within one
  // lot is caught as a duplicate.
  Receipt r = NewReceipt(c, kNFe, cUF);
  for (xmlNode* nfe : nfes) {
    int code;
    r.protXmls.push_back(NfeProtocol(c, nfe, r.nRec, &code));
  }
  std::string nRec = KeepReceipt(std::move(r));
  return answer(103, "<infRec><nRec>" + nRec + "</nRec><tMed>1</tMed></infRec>");
}

std::string Authority::NfeRetAutorizacao(Call& c) {
  return ReceiptAnswer(c, kNFe, "ve400/consReciNFe_v4.00.xsd", "retConsReciNFe", AuthorityCode(c.authority, 43), true);
}

std::string Authority::NfeConsultaProtocolo(Call& c) {
  std::string key = ChildText(c.root, "chNFe");
  int code = RequestCode(c, "ve400/consSitNFe_v4.00.xsd");
  // The lookup is skipped when the request itself is refused, so doc stays null and the answer
  // carries no protocol.
  const Document* doc = code ? nullptr : Held(kNFe, c.authority, key);
  // The answer's code is the document's present status, which turns to 101 once NfeRecepcaoEvento
  // registers a cancellation.
  if (!code) code = doc ? doc->status : 217;
  // A malformed key is replaced by zeros after the lookup has used the original text. The answer
  // then still has a 44-digit chNFe, and the substr below has two digits to read.
  if (!IsDigits(key) || key.size() != 44) key = std::string(44, '0');
  int cUF = std::atoi(key.substr(0, 2).c_str());
  if (UfSigla(cUF).empty()) cUF = AuthorityCode(c.authority, 43);
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("retConsSitNFe", {{"xmlns", kNsNFe}, {"versao", "4.00"}});
  Outcome(x, c, kNFe, code)
      .Leaf("cUF", std::to_string(cUF))
      .Leaf("dhRecbto", Now())
      .Leaf("chNFe", key);
  if (doc) {
    // wrongDigVal changes only the copy sent out; the document is reached through a const pointer
    // and keeps its own protocol.
    x.Raw(c.wrongDigVal ? WithWrongDigVal(doc->protXml) : doc->protXml);
    for (auto& e : doc->events) x.Raw(e.procXml);
  }
  x.Close();
  return x.str();
}

std::string Authority::NfeInutilizacao(Call& c) {
  // The fields are read before the schema check because the answer needs cUF even when the check
  // fails; atoi and atoll turn unusable text into 0.
  xmlNode* inf = Child(c.root, "infInut");
  std::string cnpj = ChildText(inf, "CNPJ");
  int cUF = std::atoi(ChildText(inf, "cUF").c_str());
  int ano = std::atoi(ChildText(inf, "ano").c_str());
  int mod = std::atoi(ChildText(inf, "mod").c_str());
  int serie = std::atoi(ChildText(inf, "serie").c_str());
  long long first = std::atoll(ChildText(inf, "nNFIni").c_str());
  long long last = std::atoll(ChildText(inf, "nNFFin").c_str());
  bool schemaOk = true;
  // Zero means that no rule is broken so far. Each later check runs only while it is zero, so the
  // first failure is the one reported.
  int code = 0;
  std::string nProt;
  if (std::string err = SchemaError("ve400/inutNFe_v4.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 215;
    schemaOk = false;
  }
  std::string signer;
  if (!code) {
    SignatureResult sig = VerifyEnvelopedSignature(inf, trusted_);
    if (sig.cStat) c.detail = sig.detail, code = sig.cStat;
    signer = sig.signerCnpj;
  }
  if (!code && !SameCnpjBase(cnpj, signer)) code = 213;
  if (!code && std::atoi(ChildText(inf, "tpAmb").c_str()) != config_.tpAmb) code = 252;
  if (!code && !ServesState(c.authority, mod, cUF)) code = 226;
  if (!code && first > last) code = 224;
  // first <= last holds by now, so the difference is not negative. 1 to 10000 differs by 9999 and
  // passes; 1 to 10001 is refused, so one request covers at most 10000 numbers.
  if (!code && last - first >= 10000) code = 201;
  if (!code && ano > AuthorityYear2(clock_.Now())) code = 453;
  if (!code && ano < 6) code = 454;
  if (!code)
    for (auto& v : state_.voided)
      if (v.cnpj == cnpj && v.mod == mod && v.serie == serie) {
        // An exact repeat wins over a mere overlap, whatever order the ranges are held in. With 10
        // to 20 voided, asking for 10 to 20 gives 563, and asking for 15 to 30 gives 256.
        if (v.first == first && v.last == last) code = 563;
        else if (first <= v.last && v.first <= last) code = code ? code : 256;
      }
  // A single held document inside the range blocks it, whatever that document's status.
  if (!code)
    for (auto& [k, d] : state_.documents)
      if (d.family == "nfe" && d.emitCnpj == cnpj && d.mod == mod && d.serie == serie && d.number >= first &&
          d.number <= last)
        code = 241;
  // Only an accepted request draws a protocol number and is recorded; NfeProtocol reads this list
  // to refuse the numbers later.
  if (!code) {
    code = 102;
    nProt = NextProtocol(cUF);
    state_.voided.push_back({cnpj, mod, serie, ano, first, last, nProt});
  }
  c.cStats.push_back(code);
  if (UfSigla(cUF).empty()) cUF = AuthorityCode(c.authority, 43);
  XmlOut x;
  x.Open("retInutNFe", {{"xmlns", kNsNFe}, {"versao", "4.00"}});
  OpenResult(x, "infInut", "ID", nProt);
  x.Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", TextNFe(code))
      .Leaf("cUF", std::to_string(cUF));
  // After a schema failure the parsed values may be zeros standing for missing text, so they are
  // not echoed.
  if (schemaOk) {
    x.Leaf("ano", PadLeft(std::to_string(ano), 2))
        .Leaf("CNPJ", cnpj)
        .Leaf("mod", std::to_string(mod))
        .Leaf("serie", std::to_string(serie))
        .Leaf("nNFIni", std::to_string(first))
        .Leaf("nNFFin", std::to_string(last));
  }
  x.Leaf("dhRecbto", Now()).LeafIf("nProt", nProt);
  x.Close().Close();
  return x.str();
}

std::string Authority::NfeRecepcaoEvento(Call& c) {
  std::string idLote = ChildText(c.root, "idLote");
  // The lot number is copied into the answer and into the XML rebuilt for each event, so anything
  // but up to 15 digits becomes "0".
  if (!IsDigits(idLote) || idLote.size() > 15) idLote = "0";
  auto events = Children(c.root, "evento");
  int lotOrgao = events.empty() ? 0 : std::atoi(ChildText(Child(events[0], "infEvento"), "cOrgao").c_str());
  if (!lotOrgao) lotOrgao = AuthorityCode(c.authority, 43);
  auto answer = [&](int code, const std::string& items) {
    XmlOut x;
    x.Open("retEnvEvento", {{"xmlns", kNsNFe}, {"versao", "1.00"}})
        .Leaf("idLote", idLote)
        .Leaf("tpAmb", std::to_string(config_.tpAmb))
        .Leaf("verAplic", VerAplic(c.authority))
        .Leaf("cOrgao", std::to_string(lotOrgao))
        .Leaf("cStat", std::to_string(code))
        .Leaf("xMotivo", TextNFe(code))
        .Raw(items)
        .Close();
    return x.str();
  };
  if (std::string err = SchemaError("ve400/envEvento_v1.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    c.cStats.push_back(215);
    return answer(215, "");
  }
  // This code is the lot's alone: it stays 128 even if every event is rejected, as each event
  // carries its own code.
  c.cStats.push_back(128);
  std::string items;
  for (xmlNode* ev : events) {
    xmlNode* inf = Child(ev, "infEvento");
    xmlNode* det = Child(inf, "detEvento");
    int cOrgao = std::atoi(ChildText(inf, "cOrgao").c_str());
    std::string author = CnpjOrCpf(inf);
    std::string key = ChildText(inf, "chNFe");
    std::string tp = ChildText(inf, "tpEvento");
    int seq = std::atoi(ChildText(inf, "nSeqEvento").c_str());
    std::string seq2 = PadLeft(std::to_string(seq), 2);
    std::string now = Now();
    // Documents of other families share this map, hence the family test. The pointer stays usable
    // through the iteration because nothing here adds or removes documents.
    Document* doc = nullptr;
    if (auto it = state_.documents.find(key); it != state_.documents.end() && it->second.family == "nfe")
      doc = &it->second;

    // Besides building the XML this records the code, so it must run exactly once per event. A
    // non-empty nProt means the event was registered and brings in the fields that a rejection
    // lacks.
    auto retEvento = [&](int code, const std::string& text, const std::string& nProt) {
      c.cStats.push_back(code);
      XmlOut x;
      x.Open("retEvento", {{"versao", "1.00"}});
      OpenResult(x, "infEvento", "ID", nProt);
      x.Leaf("tpAmb", std::to_string(config_.tpAmb))
          .Leaf("verAplic", VerAplic(c.authority))
          .Leaf("cOrgao", std::to_string(cOrgao))
          .Leaf("cStat", std::to_string(code))
          .Leaf("xMotivo", text)
          .Leaf("chNFe", key)
          .Leaf("tpEvento", tp);
      if (!nProt.empty()) {
        x.Leaf("xEvento", ChildText(det, "descEvento")).Leaf("nSeqEvento", std::to_string(seq));
        if (doc && !IsManifestation(tp) && !doc->destCnpj.empty())
          x.Leaf(doc->destCnpj.size() == 14 ? "CNPJDest" : "CPFDest", doc->destCnpj);
      }
      x.Leaf("dhRegEvento", now).LeafIf("nProt", nProt);
      x.Close().Close();
      return x.str();
    };
    auto reject = [&](int code) { return retEvento(code, TextNFe(code), ""); };

    int code = 0;
    SignatureResult sig = VerifyEnvelopedSignature(inf, trusted_);
    if (sig.cStat) {
      code = sig.cStat;
      // The key in front tells the details apart when several events of a lot fail.
      c.AddDetail(key + ": " + sig.detail);
    }
    if (!code && !SameCnpjBase(author, sig.signerCnpj)) code = 213;
    if (!code && std::atoi(ChildText(inf, "tpAmb").c_str()) != config_.tpAmb) code = 252;
    // The Id must repeat the event's own fields, with the sequence as two digits: type 110111 with
    // sequence 1 gives "ID110111", the key, then "01".
    if (!code && Attr(inf, "Id") != "ID" + tp + key + seq2) code = 572;
    const char* schema = EventSchema(tp);
    // Manifestations belong to "AN" and the other types to the remaining authorities. Past this
    // line schema is not null, which the validation below relies on.
    if (!code && (!schema || IsManifestation(tp) != (c.authority == "AN"))) code = 491;
    // The body that registers the event: the national environment (91) or the key's state.
    const int orgao = c.authority == "AN" ? 91 : std::atoi(key.substr(0, 2).c_str());
    if (!code && cOrgao != orgao) code = 657;
    if (!code) {
      // The event is wrapped alone in a new lot so that the schema of its own type can judge it. A
      // bad one then rejects only itself, not its neighbours.
      std::string wrapped = std::string("<envEvento xmlns=\"") + kNsNFe + "\" versao=\"1.00\"><idLote>" + idLote +
                            "</idLote>" + ElementXml(ev) + "</envEvento>";
      XmlDocPtr one = ParseXml(wrapped);
      std::string err = one ? SchemaError(schema, one.get()) : "unreadable event";
      if (!err.empty()) code = 493, c.AddDetail(err);
    }
    std::string dupId = key + "|" + tp + "|" + seq2;
    if (!code) {
      // Both places are searched even when the invoice is held, since a manifestation may have
      // been registered before the invoice arrived.
      bool dup = state_.unlinkedKeys.count(dupId) != 0;
      if (doc)
        for (auto& e : doc->events) dup = dup || (e.tpEvento == tp && e.nSeqEvento == seq);
      if (dup) code = 573;
    }
    if (!code) {
      // Only a manifestation may refer to an invoice that is not held; it is then registered with
      // 136 instead of 135. The other events need the document, and its issuer as author.
      if (IsManifestation(tp)) {
        if (doc && !SameCnpjBase(doc->destCnpj, author)) code = 575;
      } else if (!doc) {
        code = 494;
      } else if (!SameCnpjBase(doc->emitCnpj, author)) {
        code = 574;
      } else if (doc->status == 101) {
        // This refusal bypasses reject because its text has numbers to fill in, and it therefore
        // has to continue by itself. It applies to any event by the issuer on a cancelled invoice.
        items += retEvento(218, FillNumbers(TextNFe(218), key, doc->nRec.empty() ? doc->nProt : doc->nRec), "");
        continue;
      } else if (tp == "110111" && ChildText(det, "nProt") != doc->nProt) {
        // A cancellation has to quote the protocol number under which the invoice was authorised.
        code = 222;
      }
    }
    if (code) {
      items += reject(code);
      continue;
    }
    int keyUF = std::atoi(key.substr(0, 2).c_str());
    std::string nProt = NextProtocol(c.authority == "AN" ? 91 : keyUF);
    int result = (IsManifestation(tp) && !doc) ? 136 : 135;
    // The answer is built before the record because the stored procEventoNFe contains both the
    // event and its answer.
    std::string ret = retEvento(result, TextNFe(result), nProt);
    EventRecord rec{tp, seq, author, nProt, now, result,
                    std::string("<procEventoNFe xmlns=\"") + kNsNFe + "\" versao=\"1.00\">" + ElementXml(ev) + ret +
                        "</procEventoNFe>"};
    items += ret;
    if (doc) {
      // From here on the protocol query reports 101 and further events by the issuer are refused.
      if (tp == "110111") doc->status = 101;
      doc->events.push_back(rec);
      // The feed informs the other side: the issuer of a manifestation, the recipient of a
      // cancellation or correction.
      AddToFeed("nfe", IsManifestation(tp) ? doc->emitCnpj : doc->destCnpj, "procEventoNFe_v1.00.xsd", rec.procXml);
    } else {
      state_.unlinkedEvents.push_back(rec);
      // With no document to hold the event, this entry is what lets a repeat be recognised.
      state_.unlinkedKeys[dupId] = key;
    }
  }
  return answer(128, items);
}

std::string Authority::NfeDistribuicao(Call& c) {
  return Distribution(c, kNFe, "ve400/distDFeInt_v1.01.xsd", "1.01", true);
}

std::string Authority::NfeConsultaCadastro(Call& c) {
  xmlNode* inf = Child(c.root, "infCons");
  std::string uf = ChildText(inf, "UF");
  std::string cnpj = ChildText(inf, "CNPJ"), cpf = ChildText(inf, "CPF"), ie = ChildText(inf, "IE");
  int code = 0;
  if (std::string err = SchemaError("ve400/consCad_v2.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 215;
  }
  // The state asked about must be the authority itself or one that it serves for model 55.
  if (!code && uf != c.authority && !ServesState(c.authority, 55, UfCode(uf))) code = 265;
  std::vector<const RegistryEntry*> found;
  if (!code) {
    // Any one matching identifier is enough, and empty ones are ignored. A CPF is compared with
    // r.cnpj because that field holds either number; an IE is compared by digits alone, so
    // "12.345" matches "12345".
    for (auto& r : state_.registry)
      if (r.uf == uf && ((!cnpj.empty() && r.cnpj == cnpj) || (!cpf.empty() && r.cnpj == cpf) ||
                         (!ie.empty() && Digits(r.ie) == Digits(ie))))
        found.push_back(&r);
    // The not-found code follows the identifier given, CNPJ before CPF before IE.
    if (found.empty()) code = !cnpj.empty() ? 259 : !cpf.empty() ? 264 : 261;
    else code = found.size() == 1 ? 111 : 112;
  }
  c.cStats.push_back(code);
  int cUF = UfCode(uf);
  // 91 is the national environment, not a state, so it gives way to the authority's code just as
  // an unknown state does.
  if (!cUF || cUF == 91) cUF = AuthorityCode(c.authority, 43);
  XmlOut x;
  x.Open("retConsCad", {{"xmlns", kNsNFe}, {"versao", "2.00"}}).Open("infCons");
  x.Leaf("verAplic", VerAplic(c.authority))
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", TextNFe(code))
      .Leaf("UF", UfSigla(cUF));
  // Only one identifier is echoed; if the request had none, zeros keep the element present.
  if (!cnpj.empty()) x.Leaf("CNPJ", cnpj);
  else if (!cpf.empty()) x.Leaf("CPF", cpf);
  else if (!ie.empty()) x.Leaf("IE", ie);
  else x.Leaf("CNPJ", std::string(14, '0'));
  x.Leaf("dhCons", Now()).Leaf("cUF", std::to_string(cUF));
  for (const RegistryEntry* r : found) {
    x.Open("infCad")
        .Leaf("IE", r->ie)
        .Leaf(r->cnpj.size() == 11 ? "CPF" : "CNPJ", r->cnpj)
        .Leaf("UF", r->uf)
        .Leaf("cSit", "1")
        .Leaf("indCredNFe", "1")
        .Leaf("indCredCTe", "4")
        .Leaf("xNome", r->name)
        .Close();
  }
  x.Close().Close();
  return x.str();
}

}  // namespace authority
