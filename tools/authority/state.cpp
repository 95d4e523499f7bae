/*
 * Writes the whole state as one XML text and reads it back. Both directions rely on the same
 * element and attribute names, so a field added on one side has to be added on the other or it is
 * lost on reload. Numbers travel as decimal text, and stored XML documents as the text of an
 * element, not as nested elements. Reading fills a separate State and replaces the current one
 * only at the end. Neither method takes a lock, so the caller must keep other threads from
 * changing the state meanwhile.
 */
#include "state.h"

#include "util.h"
#include "xml.h"

namespace authority {

namespace {
// Shared by the events under a document and the unlinked ones. ReadEvent is its mirror and must
// use the same names, of which author holds authorCnpj.
void Event(XmlOut& x, const EventRecord& e) {
  x.Open("event", {{"tpEvento", e.tpEvento},
                   {"nSeqEvento", std::to_string(e.nSeqEvento)},
                   {"author", e.authorCnpj},
                   {"nProt", e.nProt},
                   {"dhRegEvento", e.dhRegEvento},
                   {"cStat", std::to_string(e.cStat)}});
  x.Leaf("proc", e.procXml);
  x.Close();
}

EventRecord ReadEvent(xmlNode* n) {
  EventRecord e;
  e.tpEvento = Attr(n, "tpEvento");
  // std::atoi gives 0 for text that does not start with a number, so such a value is taken as 0
  // and does not stop the load.
  e.nSeqEvento = std::atoi(Attr(n, "nSeqEvento").c_str());
  e.authorCnpj = Attr(n, "author");
  e.nProt = Attr(n, "nProt");
  e.dhRegEvento = Attr(n, "dhRegEvento");
  e.cStat = std::atoi(Attr(n, "cStat").c_str());
  e.procXml = ChildText(n, "proc");
  return e;
}
}  // namespace

std::string State::Serialize() const {
  XmlOut x;
  x.Open("authorityState", {{"version", "1"},
                            {"protocolSeq", std::to_string(protocolSeq)},
                            {"receiptSeq", std::to_string(receiptSeq)}});
  // The map key itself is not written: Deserialize files the record under d.key, so the two must
  // be equal for the entry to come back in its place. Receipts work the same way with nRec.
  for (auto& [key, d] : documents) {
    x.Open("document", {{"family", d.family},     {"key", d.key},         {"authority", d.authority},
                        {"emitCnpj", d.emitCnpj}, {"emitIE", d.emitIE},   {"emitName", d.emitName},
                        {"emitUF", d.emitUF},     {"destCnpj", d.destCnpj}, {"cUF", std::to_string(d.cUF)},
                        {"mod", std::to_string(d.mod)}, {"serie", std::to_string(d.serie)},
                        {"tpAmb", std::to_string(d.tpAmb)}, {"number", std::to_string(d.number)},
                        {"nRec", d.nRec},         {"nProt", d.nProt},     {"dhRecbto", d.dhRecbto},
                        {"digVal", d.digVal},     {"status", std::to_string(d.status)}});
    for (auto& p : d.interested) x.Leaf("interested", p);
    x.Leaf("xml", d.docXml);
    x.Leaf("prot", d.protXml);
    for (auto& e : d.events) Event(x, e);
    x.Close();
  }
  for (auto& [n, r] : receipts) {
    x.Open("receipt", {{"nRec", r.nRec}, {"family", r.family}, {"authority", r.authority},
                       {"transmitter", r.transmitterCnpj}, {"tpAmb", std::to_string(r.tpAmb)},
                       {"cUF", std::to_string(r.cUF)}, {"pending", std::to_string(r.pending)}});
    for (auto& p : r.protXmls) x.Leaf("prot", p);
    x.Close();
  }
  for (auto& v : voided) {
    x.Open("voided", {{"cnpj", v.cnpj}, {"mod", std::to_string(v.mod)}, {"serie", std::to_string(v.serie)},
                      {"ano", std::to_string(v.ano)}, {"first", std::to_string(v.first)},
                      {"last", std::to_string(v.last)}, {"nProt", v.nProt}});
    x.Close();
  }
  // The wrapper element sets these events apart from those inside a document, since the reader
  // does not look for a bare event at the top level.
  for (auto& e : unlinkedEvents) {
    x.Open("unlinked");
    Event(x, e);
    x.Close();
  }
  for (auto& [k, key] : unlinkedKeys) {
    x.Open("unlinkedKey", {{"id", k}, {"key", key}});
    x.Close();
  }
  for (auto& [party, entries] : feeds) {
    x.Open("feed", {{"party", party}});
    for (auto& f : entries) {
      x.Open("entry", {{"nsu", std::to_string(f.nsu)}, {"schema", f.schema}});
      // Escaped so that the stored XML stays the entry's text; otherwise its tags would become
      // child elements and Text could not give the markup back.
      x.Raw(XmlEscape(f.xml));
      x.Close();
    }
    x.Close();
  }
  for (auto& r : registry) {
    x.Open("registry", {{"uf", r.uf}, {"cnpj", r.cnpj}, {"ie", r.ie}, {"name", r.name}});
    x.Close();
  }
  x.Close();
  // The declaration names UTF-8, so the strings held in the state must already be in that
  // encoding.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + x.str();
}

bool State::Deserialize(const std::string& text, std::string* error) {
  XmlDocPtr doc = ParseXml(text, error);
  if (!doc) return false;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!IsElement(root, "authorityState")) {
    if (error) *error = "not an authority state file";
    return false;
  }
  State s;
  s.protocolSeq = std::atoll(Attr(root, "protocolSeq").c_str());
  s.receiptSeq = std::atoll(Attr(root, "receiptSeq").c_str());
  // Elements may come in any order, and one with an unknown name is passed over without an error.
  for (xmlNode* n = FirstElement(root); n; n = NextElement(n)) {
    if (IsElement(n, "document")) {
      Document d;
      d.family = Attr(n, "family");
      d.key = Attr(n, "key");
      d.authority = Attr(n, "authority");
      d.emitCnpj = Attr(n, "emitCnpj");
      d.emitIE = Attr(n, "emitIE");
      d.emitName = Attr(n, "emitName");
      d.emitUF = Attr(n, "emitUF");
      d.destCnpj = Attr(n, "destCnpj");
      d.cUF = std::atoi(Attr(n, "cUF").c_str());
      d.mod = std::atoi(Attr(n, "mod").c_str());
      d.serie = std::atoi(Attr(n, "serie").c_str());
      d.tpAmb = std::atoi(Attr(n, "tpAmb").c_str());
      d.number = std::atoll(Attr(n, "number").c_str());
      d.nRec = Attr(n, "nRec");
      d.nProt = Attr(n, "nProt");
      d.dhRecbto = Attr(n, "dhRecbto");
      d.digVal = Attr(n, "digVal");
      d.status = std::atoi(Attr(n, "status").c_str());
      for (xmlNode* c : Children(n, "interested")) d.interested.push_back(Text(c));
      d.docXml = ChildText(n, "xml");
      d.protXml = ChildText(n, "prot");
      for (xmlNode* c : Children(n, "event")) d.events.push_back(ReadEvent(c));
      // Reading d.key in the same statement works because std::move by itself moves nothing; the
      // assignment does, after the index is evaluated. With two documents of the same key, the
      // later one replaces the earlier.
      s.documents[d.key] = std::move(d);
    } else if (IsElement(n, "receipt")) {
      Receipt r;
      r.nRec = Attr(n, "nRec");
      r.family = Attr(n, "family");
      r.authority = Attr(n, "authority");
      r.transmitterCnpj = Attr(n, "transmitter");
      r.tpAmb = std::atoi(Attr(n, "tpAmb").c_str());
      r.cUF = std::atoi(Attr(n, "cUF").c_str());
      r.pending = std::atoi(Attr(n, "pending").c_str());
      for (xmlNode* c : Children(n, "prot")) r.protXmls.push_back(Text(c));
      s.receipts[r.nRec] = std::move(r);
    } else if (IsElement(n, "voided")) {
      VoidedRange v;
      v.cnpj = Attr(n, "cnpj");
      v.mod = std::atoi(Attr(n, "mod").c_str());
      v.serie = std::atoi(Attr(n, "serie").c_str());
      v.ano = std::atoi(Attr(n, "ano").c_str());
      v.first = std::atoll(Attr(n, "first").c_str());
      v.last = std::atoll(Attr(n, "last").c_str());
      v.nProt = Attr(n, "nProt");
      s.voided.push_back(v);
    } else if (IsElement(n, "unlinked")) {
      if (xmlNode* e = Child(n, "event")) s.unlinkedEvents.push_back(ReadEvent(e));
    } else if (IsElement(n, "unlinkedKey")) {
      s.unlinkedKeys[Attr(n, "id")] = Attr(n, "key");
    } else if (IsElement(n, "feed")) {
      // Indexing creates the feed even when it has no entries, so an empty feed survives a save
      // and load. Two feed elements for one party are joined: entries 1 and 2, then 3, give 1, 2,
      // 3.
      auto& entries = s.feeds[Attr(n, "party")];
      for (xmlNode* e : Children(n, "entry"))
        entries.push_back({std::atoll(Attr(e, "nsu").c_str()), Attr(e, "schema"), Text(e)});
    } else if (IsElement(n, "registry")) {
      // The values are positional, so they must follow the order of the members in the record
      // type; swapping two strings would still compile.
      s.registry.push_back({Attr(n, "uf"), Attr(n, "cnpj"), Attr(n, "ie"), Attr(n, "name")});
    }
  }
  *this = std::move(s);
  return true;
}

}  // namespace authority
