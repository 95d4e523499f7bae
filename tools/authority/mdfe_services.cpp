// The MDF-e 3.00 services: status, lot and synchronous reception, receipt, query, events
// (cancellation, closing, driver inclusion), not-closed query and distribution.
#include "authority.h"
#include "signature.h"

namespace authority {

namespace {

// Answers the manifest requests, reading and changing the documents, receipts and feed held in
// state_. Both reception forms share MdfeProtocol, which checks one manifest, stores it if
// accepted and returns its protocol; the lot form keeps that protocol under a receipt, while the
// synchronous form returns the outcome directly. Events find the stored manifest by key, move its
// status from 100 to 101 or 132 and append a record, which the key query then shows. Authorised
// manifests and registered events also go to the feed of each interested party, which distribution
// reads.
std::string Text(int code) { return StatusTexts::MDFe(code); }

// Null stands for an event type that is not handled; MdfeEvento turns it into 491.
const char* EventDetailSchema(const std::string& tp) {
  if (tp == "110111") return "evCancMDFe_v3.00.xsd";
  if (tp == "110112") return "evEncMDFe_v3.00.xsd";
  if (tp == "110114") return "evIncCondutorMDFe_v3.00.xsd";
  return nullptr;
}

const char* const kQrCodeAddress = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode";

// The manifest's rules beyond its schema: the QR code text of the layout 3.00a (the portal's
// address, the manifest's key and environment, and in contingency sign=, the issuer's RSA-SHA1
// signature of the key by the certificate that signed the manifest; 464) and the unloading
// municipalities, which lie in UFFim (614). 0 when both hold.
int ContentCode(xmlNode* inf, xmlNode* mdfe, const std::string& key, const std::string& signerDer) {
  xmlNode* ide = Child(inf, "ide");
  const std::string qr = ChildText(Child(mdfe, "infMDFeSupl"), "qrCodMDFe");
  // The start that the QR code must match exactly, with its parameters in this order.
  const std::string expected =
      std::string(kQrCodeAddress) + "?chMDFe=" + key + "&tpAmb=" + ChildText(ide, "tpAmb");
  const bool contingency = ChildText(ide, "tpEmis") == "2";
  if (qr.compare(0, expected.size(), expected) != 0) return 464;
  const std::string rest = qr.substr(expected.size());
  // The prefix test comes first, so the signature check runs only when "&sign=" is there and
  // substr(6) has something to skip. Outside contingency nothing may follow the expected text.
  if (contingency ? !StartsWith(rest, "&sign=") || !VerifyRsaSha1(key, rest.substr(6), signerDer) : !rest.empty())
    return 464;
  const int ufFim = UfCode(ChildText(ide, "UFFim"));
  // The first two of a municipality code's seven digits are its state: 4314902 / 100000 is 43.
  for (xmlNode* d : Children(Child(inf, "infDoc"), "infMunDescarga"))
    if (std::atoi(ChildText(d, "cMunDescarga").c_str()) / 100000 != ufFim) return 614;
  return 0;
}

}  // namespace

std::string Authority::MdfeStatus(Call& c) {
  // A state code from the request's header wins; otherwise one is derived from the authority.
  int cUF = c.cUFHeader ? c.cUFHeader : AuthorityCode(c.authority, 43);
  return StatusAnswer(c, kMDFe, "consStatServMDFe_v3.00.xsd", "retConsStatServMDFe", cUF);
}

// Runs the checks in order and returns a protocol without a number at the first failure. Every
// path ends in the protocol helper, so *cStat is set whatever the result. State changes only after
// the last check. nRec is empty for synchronous reception.
std::string Authority::MdfeProtocol(Call& c, xmlNode* mdfe, const std::string& nRec, int* cStat) {
  const Issued i = ReadIssued(kMDFe, mdfe);
  const std::string& key = i.key;
  std::string now = Now();
  SignatureResult sig = VerifyEnvelopedSignature(i.inf, trusted_);
  std::string digVal = sig.digestValue;

  auto protocol = [&](int code, const std::string& text, const std::string& nProt) {
    return ProtocolXml(c, kMDFe, key, now, nProt, digVal, code, text, cStat);
  };
  auto reject = [&](int code) { return protocol(code, Text(code), ""); };

  if (int code = IssuedCode(c, i, sig)) return reject(code);
  // The road section has a schema of its own, so it is copied out to be validated as a separate
  // document. A manifest without that section skips this check.
  if (xmlNode* modal = Child(Child(i.inf, "infModal"), "rodo")) {
    XmlDocPtr own = CopyToOwnDocument(modal);
    std::string err = own ? SchemaError("mdfeModalRodoviario_v3.00.xsd", own.get()) : "unreadable modal";
    if (!err.empty()) {
      c.AddDetail(key + ": " + err);
      return reject(225);
    }
  }
  if (int code = ContentCode(i.inf, mdfe, key, sig.signerDer)) return reject(code);
  // The same key was authorised before; the text names the earlier protocol and time so the sender
  // can recognise it.
  if (auto it = state_.documents.find(key); it != state_.documents.end())
    return protocol(204, "Rejeição: Duplicidade de MDF-e [nProt:" + it->second.nProt + "][dhAut:" +
                             it->second.dhRecbto + "]", "");
  // Equal keys were dealt with just above, so a match on issuer, series and number here has a
  // different key. The text names the manifest that already holds the number.
  for (auto& [k, d] : state_.documents)
    if (d.family == "mdfe" && d.emitCnpj == i.emitDoc && d.serie == i.serie && d.number == i.number)
      return protocol(539, "Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso [chMDFe:" + d.key +
                               "][nProt:" + d.nProt + "][dhAut:" + d.dhRecbto + "]", "");

  // Drawn after all checks, so rejections use up no number. The first digit is replaced by 9:
  // 1430007 would become 9430007.
  std::string nProt = "9" + NextProtocol(i.cUF).substr(1);
  std::string prot = protocol(100, Text(100), nProt);
  Document d = NewDocument(c, kMDFe, i, mdfe, nRec, nProt, now, digVal, prot);
  std::string proc = std::string("<mdfeProc xmlns=\"") + kNsMDFe + "\" versao=\"3.00\">" + d.docXml + prot + "</mdfeProc>";
  // Must come before the move below, which empties d and its list of interested parties.
  for (auto& p : d.interested) AddToFeed("mdfe", p, "procMDFe_v3.00.xsd", proc);
  state_.documents[key] = std::move(d);
  return prot;
}

std::string Authority::MdfeRecepcao(Call& c) {
  xmlNode* mdfe = Child(c.root, "MDFe");
  int cUF = std::atoi(ChildText(Child(Child(mdfe, "infMDFe"), "ide"), "cUF").c_str());
  // A state code that UfSigla does not know, including the 0 of a missing field, falls back to the
  // header or the authority.
  if (UfSigla(cUF).empty()) cUF = c.cUFHeader ? c.cUFHeader : AuthorityCode(c.authority, 43);
  auto answer = [&](int code, const std::string& tail) {
    XmlOut x;
    x.Open("retEnviMDFe", {{"xmlns", kNsMDFe}, {"versao", "3.00"}})
        .Leaf("tpAmb", std::to_string(config_.tpAmb))
        .Leaf("cUF", std::to_string(cUF))
        .Leaf("verAplic", VerAplic(c.authority))
        .Leaf("cStat", std::to_string(code))
        .Leaf("xMotivo", Text(code))
        .Raw(tail)
        .Close();
    return x.str();
  };
  // A lot that fails its schema gets no receipt, so there is nothing to query afterwards.
  if (std::string err = SchemaError("enviMDFe_v3.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    c.cStats.push_back(225);
    return answer(225, "");
  }
  // Created before the manifest is processed, because the stored document records the receipt
  // number.
  Receipt r = NewReceipt(c, kMDFe, cUF);
  int code;
  // The manifest is judged at once, but the answer says 103 even if it was rejected; the sender
  // learns the outcome from the receipt query.
  r.protXmls.push_back(MdfeProtocol(c, mdfe, r.nRec, &code));
  std::string nRec = KeepReceipt(std::move(r));
  return answer(103, "<infRec><nRec>" + nRec + "</nRec><dhRecbto>" + Now() + "</dhRecbto><tMed>1</tMed></infRec>");
}

std::string Authority::MdfeRecepcaoSinc(Call& c) {
  int cUF = std::atoi(ChildText(Child(c.root, "ide"), "cUF").c_str());
  // When infMDFe is present, its state replaces the one read directly under the root.
  xmlNode* inf = Child(c.root, "infMDFe");
  if (inf) cUF = std::atoi(ChildText(Child(inf, "ide"), "cUF").c_str());
  if (UfSigla(cUF).empty()) cUF = c.cUFHeader ? c.cUFHeader : AuthorityCode(c.authority, 43);
  std::string prot;
  int code;
  if (std::string err = SchemaError("mdfe_v3.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 225;
    c.cStats.push_back(code);
  } else {
    int protCode;
    // The root is itself the manifest, and there is no receipt number to record.
    prot = MdfeProtocol(c, c.root, "", &protCode);
    code = protCode;
  }
  XmlOut x;
  x.Open("retMDFe", {{"xmlns", kNsMDFe}, {"versao", "3.00"}})
      .Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("cUF", std::to_string(cUF))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("cStat", std::to_string(code));
  // The answer carries the manifest's own outcome, with the protocol when authorised.
  std::size_t b = prot.find("<xMotivo>"), e = prot.find("</xMotivo>");
  // Copied from the protocol because 204 and 539 carry details that the plain status text lacks;
  // the 10 is the length of the closing tag. After a schema error there is no protocol, and the
  // standard text is used.
  if (b != std::string::npos && e != std::string::npos) x.Raw(prot.substr(b, e + 10 - b));
  else x.Leaf("xMotivo", Text(code));
  if (code == 100) x.Raw(prot);
  x.Close();
  return x.str();
}

std::string Authority::MdfeRetRecepcao(Call& c) {
  // Applies until ReceiptAnswer finds a receipt that the caller may read, whose own state then
  // replaces it.
  int cUF = c.cUFHeader ? c.cUFHeader : AuthorityCode(c.authority, 43);
  return ReceiptAnswer(c, kMDFe, "consReciMDFe_v3.00.xsd", "retConsReciMDFe", cUF, false);
}

std::string Authority::MdfeConsulta(Call& c) {
  std::string key = ChildText(c.root, "chMDFe");
  int code = RequestCode(c, "consSitMDFe_v3.00.xsd");
  const Document* doc = code ? nullptr : Held(kMDFe, c.authority, key);
  // The stored status is the answer: 100 while authorised, 101 once cancelled, 132 once closed,
  // and 217 when this authority holds no such manifest.
  if (!code) code = doc ? doc->status : 217;
  // An access key begins with the two-digit state code; a shorter key gives 0 and takes the
  // fallback.
  int cUF = key.size() >= 2 ? std::atoi(key.substr(0, 2).c_str()) : 0;
  if (UfSigla(cUF).empty()) cUF = AuthorityCode(c.authority, 43);
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("retConsSitMDFe", {{"xmlns", kNsMDFe}, {"versao", "3.00"}});
  Outcome(x, c, kMDFe, code)
      .Leaf("cUF", std::to_string(cUF));
  if (doc) {
    x.Raw(c.wrongDigVal ? WithWrongDigVal(doc->protXml) : doc->protXml);
    // The layout wraps each processed event in an element of the query's own.
    for (auto& e : doc->events) x.Raw("<procEventoMDFe versao=\"3.00\">" + e.procXml + "</procEventoMDFe>");
  }
  x.Close();
  return x.str();
}

// A chain of checks in which the first failure sets code and the later ones are skipped, so their
// order decides which rejection the sender sees. Nothing is stored until all have passed.
std::string Authority::MdfeEvento(Call& c) {
  xmlNode* inf = Child(c.root, "infEvento");
  xmlNode* det = Child(inf, "detEvento");
  int cOrgao = std::atoi(ChildText(inf, "cOrgao").c_str());
  if (UfSigla(cOrgao).empty()) cOrgao = AuthorityCode(c.authority, 43);
  std::string author = CnpjOrCpf(inf);
  std::string key = ChildText(inf, "chMDFe");
  std::string tp = ChildText(inf, "tpEvento");
  int seq = std::atoi(ChildText(inf, "nSeqEvento").c_str());
  std::string seq3 = PadLeft(std::to_string(seq), 3);
  std::string now = Now();
  // Points at the stored entry, so the changes below reach the state directly. It stays null for
  // an unknown key, which is reported only after the checks on the event itself.
  Document* doc = nullptr;
  if (auto it = state_.documents.find(key); it != state_.documents.end() && it->second.family == "mdfe")
    doc = &it->second;

  auto answer = [&](int code, const std::string& nProt) {
    c.cStats.push_back(code);
    XmlOut x;
    x.Open("retEventoMDFe", {{"xmlns", kNsMDFe}, {"versao", "3.00"}});
    OpenResult(x, "infEvento", "ID", nProt);
    x.Leaf("tpAmb", std::to_string(config_.tpAmb))
        .Leaf("verAplic", VerAplic(c.authority))
        .Leaf("cOrgao", std::to_string(cOrgao))
        .Leaf("cStat", std::to_string(code))
        .Leaf("xMotivo", Text(code));
    // The key is echoed only when it is 44 digits.
    if (IsDigits(key) && key.size() == 44) x.Leaf("chMDFe", key);
    // An empty protocol number marks a rejection, whose answer leaves out the event's type,
    // description and sequence.
    if (!nProt.empty()) {
      std::string desc;
      if (xmlNode* d = FirstElement(det)) desc = ChildText(d, "descEvento");
      x.Leaf("tpEvento", tp).Leaf("xEvento", desc).Leaf("nSeqEvento", std::to_string(seq));
    }
    x.Leaf("dhRegEvento", now).LeafIf("nProt", nProt);
    x.Close().Close();
    return x.str();
  };

  int code = 0;
  if (std::string err = SchemaError("eventoMDFe_v3.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 215;
  }
  std::string signer;
  if (!code) {
    SignatureResult sig = VerifyEnvelopedSignature(inf, trusted_);
    if (sig.cStat) code = sig.cStat, c.detail = sig.detail;
    signer = sig.signerCnpj;
  }
  if (!code && !SameCnpjBase(author, signer)) code = 213;
  if (!code && std::atoi(ChildText(inf, "tpAmb").c_str()) != config_.tpAmb) code = 252;
  // The Id may carry the sequence with three digits or two: for sequence 1 it may end in 001 or
  // 01.
  if (!code && Attr(inf, "Id") != "ID" + tp + key + seq3 && Attr(inf, "Id") != "ID" + tp + key + seq3.substr(1))
    code = 572;
  const char* schema = EventDetailSchema(tp);
  if (!code && !schema) code = 491;
  if (!code) {
    xmlNode* detail = FirstElement(det);
    // The detail element is validated by itself against the schema of its type; schema is not null
    // here, since 491 would have stopped the chain.
    XmlDocPtr own = detail ? CopyToOwnDocument(detail) : nullptr;
    std::string err = own ? SchemaError(schema, own.get()) : "no event detail";
    if (!err.empty()) code = 493, c.detail = err;
  }
  // Guards the lines below, which use doc without testing it again.
  if (!code && !doc) code = 217;
  // Comes before the status checks: repeating a cancellation with sequence 1 gives 573, while a
  // new one with sequence 2 gives 218.
  if (!code)
    for (auto& e : doc->events)
      if (e.tpEvento == tp && e.nSeqEvento == seq) code = 573;
  if (!code && !SameCnpjBase(doc->emitCnpj, author)) code = 574;
  if (!code && doc->status == 101) code = 218;
  if (!code && doc->status == 132) code = 609;
  if (!code && tp == "110111") {
    // A cancellation must quote the protocol number under which the manifest was authorised.
    xmlNode* detail = FirstElement(det);
    if (ChildText(detail, "nProt") != doc->nProt) code = 222;
  }
  if (code) return answer(code, "");

  // The key matched a stored manifest by now, and its first two digits give the state for the
  // number.
  std::string nProt = "9" + NextProtocol(std::atoi(key.substr(0, 2).c_str())).substr(1);
  const int result = 135;
  std::string ret = answer(result, nProt);
  // Cancelling or closing ends the manifest's open state, after which further events are refused.
  // A driver inclusion leaves the status at 100, so more events can follow.
  if (tp == "110111") doc->status = 101;
  if (tp == "110112") doc->status = 132;
  // The registration inside the processed event carries no namespace declaration of its own.
  std::string retInner = ReplaceAll(ret, std::string(" xmlns=\"") + kNsMDFe + "\"", "");
  // The record keeps the signed request together with its registration; the key query and the feed
  // both use this text.
  EventRecord rec{tp, seq, author, nProt, now, result,
                  std::string("<procEventoMDFe xmlns=\"") + kNsMDFe + "\" versao=\"3.00\">" + ElementXml(c.root) +
                      retInner + "</procEventoMDFe>"};
  doc->events.push_back(rec);
  for (auto& p : doc->interested) AddToFeed("mdfe", p, "procEventoMDFe_v3.00.xsd", rec.procXml);
  return ret;
}

std::string Authority::MdfeNaoEncerrados(Call& c) {
  std::string party = CnpjOrCpf(c.root);
  int cUF = c.cUFHeader ? c.cUFHeader : AuthorityCode(c.authority, 43);
  int code = RequestCode(c, "consMDFeNaoEnc_v3.00.xsd");
  if (!code && !SameCnpjBase(party, c.peer->cnpj)) code = 213;
  std::vector<const Document*> open;
  if (!code) {
    // Collects manifests that are neither cancelled nor closed. The issuer must equal the party
    // exactly, while the permission check above compares just the CNPJ root.
    for (auto& [k, d] : state_.documents)
      if (d.family == "mdfe" && d.emitCnpj == party && d.status == 100 && d.authority == c.authority)
        open.push_back(&d);
    // 111 when at least one is open, 112 when none is.
    code = open.empty() ? 112 : 111;
  }
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("retConsMDFeNaoEnc", {{"xmlns", kNsMDFe}, {"versao", "3.00"}});
  Outcome(x, c, kMDFe, code)
      .Leaf("cUF", std::to_string(cUF));
  // After a rejection the list is empty, so the answer ends with the status fields.
  for (const Document* d : open) x.Open("infMDFe").Leaf("chMDFe", d->key).Leaf("nProt", d->nProt).Close();
  x.Close();
  return x.str();
}

std::string Authority::MdfeDistribuicao(Call& c) {
  // Distribution has its own layout version, unlike the 3.00 of the other services, and its
  // response time is sent without the zone.
  return Distribution(c, kMDFe, "distDFeInt_v1.00.xsd", "1.00", false);
}

}  // namespace authority
