// The MDF-e 3.00 services: status, lot and synchronous reception, receipt, query, events
// (cancellation, closing, driver inclusion), not-closed query and distribution.
#include "authority.h"
#include "signature.h"

namespace authority {

namespace {

std::string Text(int code) { return StatusTexts::MDFe(code); }

const char* EventDetailSchema(const std::string& tp) {
  if (tp == "110111") return "evCancMDFe_v3.00.xsd";
  if (tp == "110112") return "evEncMDFe_v3.00.xsd";
  if (tp == "110114") return "evIncCondutorMDFe_v3.00.xsd";
  return nullptr;
}

}  // namespace

std::string Authority::MdfeStatus(Call& c) {
  int cUF = c.cUFHeader ? c.cUFHeader : AuthorityCode(c.authority, 43);
  int code = c.forcedStatus ? c.forcedStatus : 107;
  if (std::string err = SchemaError("consStatServMDFe_v3.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 215;
  } else if (std::atoi(ChildText(c.root, "tpAmb").c_str()) != config_.tpAmb) {
    code = 252;
  }
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("retConsStatServMDFe", {{"xmlns", kNsMDFe}, {"versao", "3.00"}})
      .Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", Text(code))
      .Leaf("cUF", std::to_string(cUF))
      .Leaf("dhRecbto", Now());
  if (code == 107) x.Leaf("tMed", "1");
  x.Close();
  return x.str();
}

std::string Authority::MdfeProtocol(Call& c, xmlNode* mdfe, const std::string& nRec, int* cStat) {
  xmlNode* inf = Child(mdfe, "infMDFe");
  xmlNode* ide = Child(inf, "ide");
  xmlNode* emit = Child(inf, "emit");
  std::string id = Attr(inf, "Id");
  std::string key = StartsWith(id, "MDFe") ? id.substr(4) : id;
  int cUF = std::atoi(ChildText(ide, "cUF").c_str());
  int tpAmb = std::atoi(ChildText(ide, "tpAmb").c_str());
  int mod = std::atoi(ChildText(ide, "mod").c_str());
  int serie = std::atoi(ChildText(ide, "serie").c_str());
  long long number = std::atoll(ChildText(ide, "nMDF").c_str());
  std::string emitDoc = ChildText(emit, "CNPJ");
  if (emitDoc.empty()) emitDoc = ChildText(emit, "CPF");
  std::string now = Now();
  SignatureResult sig = VerifyEnvelopedSignature(inf, c.peer->cert.get());
  std::string digVal = sig.digestValue;

  auto protocol = [&](int code, const std::string& text, const std::string& nProt) {
    *cStat = code;
    c.cStats.push_back(code);
    XmlOut x;
    x.Open("protMDFe", {{"versao", "3.00"}});
    if (nProt.empty()) x.Open("infProt");
    else x.Open("infProt", {{"Id", "MDFe" + nProt}});
    x.Leaf("tpAmb", std::to_string(config_.tpAmb))
        .Leaf("verAplic", VerAplic(c.authority))
        .Leaf("chMDFe", key)
        .Leaf("dhRecbto", now)
        .LeafIf("nProt", nProt)
        .LeafIf("digVal", digVal)
        .Leaf("cStat", std::to_string(code))
        .Leaf("xMotivo", text);
    x.Close().Close();
    std::string s = x.str();
    return c.wrongDigVal ? WithWrongDigVal(s) : s;
  };
  auto reject = [&](int code) { return protocol(code, Text(code), ""); };

  if (sig.cStat) {
    c.detail += (c.detail.empty() ? "" : "; ") + key + ": " + sig.detail;
    return reject(sig.cStat);
  }
  if (c.peer->cnpj.empty() || !SameCnpjBase(emitDoc, c.peer->cnpj)) return reject(213);
  if (tpAmb != config_.tpAmb) return reject(252);
  if (!ServesState(c.authority, 58, cUF)) return reject(226);
  if (!ValidAccessKey(key)) return reject(236);
  if (xmlNode* modal = Child(Child(inf, "infModal"), "rodo")) {
    XmlDocPtr own = CopyToOwnDocument(modal);
    std::string err = own ? SchemaError("mdfeModalRodoviario_v3.00.xsd", own.get()) : "unreadable modal";
    if (!err.empty()) {
      c.detail += (c.detail.empty() ? "" : "; ") + key + ": " + err;
      return reject(225);
    }
  }
  if (auto it = state_.documents.find(key); it != state_.documents.end())
    return protocol(204, "Rejeição: Duplicidade de MDF-e [nProt:" + it->second.nProt + "][dhAut:" +
                             it->second.dhRecbto + "]", "");
  for (auto& [k, d] : state_.documents)
    if (d.family == "mdfe" && d.emitCnpj == emitDoc && d.serie == serie && d.number == number)
      return protocol(539, "Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso [chMDFe:" + d.key +
                               "][nProt:" + d.nProt + "][dhAut:" + d.dhRecbto + "]", "");

  std::string nProt = "9" + NextProtocol(cUF).substr(1);
  std::string prot = protocol(100, Text(100), nProt);
  Document d;
  d.family = "mdfe";
  d.key = key;
  d.authority = c.authority;
  d.emitCnpj = emitDoc;
  d.emitIE = ChildText(emit, "IE");
  d.emitName = ChildText(emit, "xNome");
  d.emitUF = ChildText(Child(emit, "enderEmit"), "UF");
  for (xmlNode* a : Children(inf, "autXML")) {
    std::string p = ChildText(a, "CNPJ");
    if (p.empty()) p = ChildText(a, "CPF");
    if (!p.empty()) d.interested.push_back(p);
  }
  d.cUF = cUF;
  d.mod = mod;
  d.serie = serie;
  d.tpAmb = tpAmb;
  d.number = number;
  d.nRec = nRec;
  d.nProt = nProt;
  d.dhRecbto = now;
  d.digVal = digVal;
  d.status = 100;
  d.docXml = ElementXml(mdfe);
  d.protXml = prot;
  std::string proc = std::string("<mdfeProc xmlns=\"") + kNsMDFe + "\" versao=\"3.00\">" + d.docXml + prot + "</mdfeProc>";
  for (auto& p : d.interested) AddToFeed("mdfe", p, "procMDFe_v3.00.xsd", proc);
  state_.documents[key] = std::move(d);
  return prot;
}

std::string Authority::MdfeRecepcao(Call& c) {
  xmlNode* mdfe = Child(c.root, "MDFe");
  int cUF = std::atoi(ChildText(Child(Child(mdfe, "infMDFe"), "ide"), "cUF").c_str());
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
  if (std::string err = SchemaError("enviMDFe_v3.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    c.cStats.push_back(225);
    return answer(225, "");
  }
  Receipt r;
  r.nRec = NextReceipt(cUF);
  r.family = "mdfe";
  r.authority = c.authority;
  r.transmitterCnpj = c.peer->cnpj;
  r.tpAmb = config_.tpAmb;
  r.cUF = cUF;
  r.pending = c.pending;
  c.cStats.push_back(103);
  int code;
  r.protXmls.push_back(MdfeProtocol(c, mdfe, r.nRec, &code));
  std::string nRec = r.nRec;
  state_.receipts[nRec] = std::move(r);
  return answer(103, "<infRec><nRec>" + nRec + "</nRec><dhRecbto>" + Now() + "</dhRecbto><tMed>1</tMed></infRec>");
}

std::string Authority::MdfeRecepcaoSinc(Call& c) {
  int cUF = std::atoi(ChildText(Child(c.root, "ide"), "cUF").c_str());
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
  if (b != std::string::npos && e != std::string::npos) x.Raw(prot.substr(b, e + 10 - b));
  else x.Leaf("xMotivo", Text(code));
  if (code == 100) x.Raw(prot);
  x.Close();
  return x.str();
}

std::string Authority::MdfeRetRecepcao(Call& c) {
  std::string nRec = ChildText(c.root, "nRec");
  int cUF = c.cUFHeader ? c.cUFHeader : AuthorityCode(c.authority, 43);
  std::string prot;
  int code;
  auto it = state_.receipts.find(nRec);
  if (std::string err = SchemaError("consReciMDFe_v3.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 215;
  } else if (std::atoi(ChildText(c.root, "tpAmb").c_str()) != config_.tpAmb) {
    code = 252;
  } else if (it == state_.receipts.end() || it->second.family != "mdfe" || it->second.authority != c.authority) {
    code = 106;
  } else if (!SameCnpjBase(it->second.transmitterCnpj, c.peer->cnpj)) {
    code = 223;
  } else if (it->second.pending > 0) {
    --it->second.pending;
    code = 105;
    cUF = it->second.cUF;
  } else {
    code = 104;
    cUF = it->second.cUF;
    if (!it->second.protXmls.empty()) prot = it->second.protXmls[0];
  }
  if (!IsDigits(nRec) || nRec.size() != 15) nRec = std::string(15, '0');
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("retConsReciMDFe", {{"xmlns", kNsMDFe}, {"versao", "3.00"}})
      .Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("nRec", nRec)
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", Text(code))
      .Leaf("cUF", std::to_string(cUF));
  if (!prot.empty()) {
    x.Raw(c.wrongDigVal ? WithWrongDigVal(prot) : prot);
    std::size_t s = prot.find("<cStat>");
    if (s != std::string::npos) c.cStats.push_back(std::atoi(prot.c_str() + s + 7));
  }
  x.Close();
  return x.str();
}

std::string Authority::MdfeConsulta(Call& c) {
  std::string key = ChildText(c.root, "chMDFe");
  int code;
  const Document* doc = nullptr;
  if (std::string err = SchemaError("consSitMDFe_v3.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 215;
  } else if (std::atoi(ChildText(c.root, "tpAmb").c_str()) != config_.tpAmb) {
    code = 252;
  } else {
    auto it = state_.documents.find(key);
    if (it != state_.documents.end() && it->second.family == "mdfe" && it->second.authority == c.authority) {
      doc = &it->second;
      code = doc->status;
    } else {
      code = 217;
    }
  }
  int cUF = key.size() >= 2 ? std::atoi(key.substr(0, 2).c_str()) : 0;
  if (UfSigla(cUF).empty()) cUF = AuthorityCode(c.authority, 43);
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("retConsSitMDFe", {{"xmlns", kNsMDFe}, {"versao", "3.00"}})
      .Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", Text(code))
      .Leaf("cUF", std::to_string(cUF));
  if (doc) {
    x.Raw(c.wrongDigVal ? WithWrongDigVal(doc->protXml) : doc->protXml);
    // The layout wraps each processed event in an element of the query's own.
    for (auto& e : doc->events) x.Raw("<procEventoMDFe versao=\"3.00\">" + e.procXml + "</procEventoMDFe>");
  }
  x.Close();
  return x.str();
}

std::string Authority::MdfeEvento(Call& c) {
  xmlNode* inf = Child(c.root, "infEvento");
  xmlNode* det = Child(inf, "detEvento");
  int cOrgao = std::atoi(ChildText(inf, "cOrgao").c_str());
  if (UfSigla(cOrgao).empty()) cOrgao = AuthorityCode(c.authority, 43);
  std::string author = ChildText(inf, "CNPJ");
  if (author.empty()) author = ChildText(inf, "CPF");
  std::string key = ChildText(inf, "chMDFe");
  std::string tp = ChildText(inf, "tpEvento");
  int seq = std::atoi(ChildText(inf, "nSeqEvento").c_str());
  std::string seq3 = PadLeft(std::to_string(seq), 3);
  std::string now = Now();
  Document* doc = nullptr;
  if (auto it = state_.documents.find(key); it != state_.documents.end() && it->second.family == "mdfe")
    doc = &it->second;

  auto answer = [&](int code, const std::string& nProt) {
    c.cStats.push_back(code);
    XmlOut x;
    x.Open("retEventoMDFe", {{"xmlns", kNsMDFe}, {"versao", "3.00"}});
    if (nProt.empty()) x.Open("infEvento");
    else x.Open("infEvento", {{"Id", "ID" + nProt}});
    x.Leaf("tpAmb", std::to_string(config_.tpAmb))
        .Leaf("verAplic", VerAplic(c.authority))
        .Leaf("cOrgao", std::to_string(cOrgao))
        .Leaf("cStat", std::to_string(code))
        .Leaf("xMotivo", Text(code));
    if (IsDigits(key) && key.size() == 44) x.Leaf("chMDFe", key);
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
  if (!code) {
    SignatureResult sig = VerifyEnvelopedSignature(inf, c.peer->cert.get());
    if (sig.cStat) code = sig.cStat, c.detail = sig.detail;
  }
  if (!code && (c.peer->cnpj.empty() || !SameCnpjBase(author, c.peer->cnpj))) code = 213;
  if (!code && std::atoi(ChildText(inf, "tpAmb").c_str()) != config_.tpAmb) code = 252;
  if (!code && Attr(inf, "Id") != "ID" + tp + key + seq3 && Attr(inf, "Id") != "ID" + tp + key + seq3.substr(1))
    code = 572;
  const char* schema = EventDetailSchema(tp);
  if (!code && !schema) code = 491;
  if (!code) {
    xmlNode* detail = FirstElement(det);
    XmlDocPtr own = detail ? CopyToOwnDocument(detail) : nullptr;
    std::string err = own ? SchemaError(schema, own.get()) : "no event detail";
    if (!err.empty()) code = 493, c.detail = err;
  }
  if (!code && !doc) code = 217;
  if (!code)
    for (auto& e : doc->events)
      if (e.tpEvento == tp && e.nSeqEvento == seq) code = 573;
  if (!code && !SameCnpjBase(doc->emitCnpj, author)) code = 574;
  if (!code && doc->status == 101) code = 218;
  if (!code && doc->status == 132) code = 609;
  if (!code && tp == "110111") {
    xmlNode* detail = FirstElement(det);
    if (ChildText(detail, "nProt") != doc->nProt) code = 222;
  }
  if (code) return answer(code, "");

  std::string nProt = "9" + NextProtocol(std::atoi(key.substr(0, 2).c_str())).substr(1);
  const int result = 135;
  std::string ret = answer(result, nProt);
  if (tp == "110111") doc->status = 101;
  if (tp == "110112") doc->status = 132;
  EventRecord rec;
  rec.tpEvento = tp;
  rec.nSeqEvento = seq;
  rec.authorCnpj = author;
  rec.nProt = nProt;
  rec.dhRegEvento = now;
  rec.cStat = result;
  std::string retInner = ret;
  // The registration inside the processed event carries no namespace declaration of its own.
  retInner = ReplaceAll(retInner, std::string(" xmlns=\"") + kNsMDFe + "\"", "");
  rec.procXml = std::string("<procEventoMDFe xmlns=\"") + kNsMDFe + "\" versao=\"3.00\">" + ElementXml(c.root) +
                retInner + "</procEventoMDFe>";
  doc->events.push_back(rec);
  for (auto& p : doc->interested) AddToFeed("mdfe", p, "procEventoMDFe_v3.00.xsd", rec.procXml);
  return ret;
}

std::string Authority::MdfeNaoEncerrados(Call& c) {
  std::string party = ChildText(c.root, "CNPJ");
  if (party.empty()) party = ChildText(c.root, "CPF");
  int cUF = c.cUFHeader ? c.cUFHeader : AuthorityCode(c.authority, 43);
  int code = 0;
  if (std::string err = SchemaError("consMDFeNaoEnc_v3.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 215;
  }
  if (!code && std::atoi(ChildText(c.root, "tpAmb").c_str()) != config_.tpAmb) code = 252;
  if (!code && !SameCnpjBase(party, c.peer->cnpj)) code = 213;
  std::vector<const Document*> open;
  if (!code) {
    for (auto& [k, d] : state_.documents)
      if (d.family == "mdfe" && d.emitCnpj == party && d.status == 100 && d.authority == c.authority)
        open.push_back(&d);
    code = open.empty() ? 112 : 111;
  }
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("retConsMDFeNaoEnc", {{"xmlns", kNsMDFe}, {"versao", "3.00"}})
      .Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", Text(code))
      .Leaf("cUF", std::to_string(cUF));
  for (const Document* d : open) x.Open("infMDFe").Leaf("chMDFe", d->key).Leaf("nProt", d->nProt).Close();
  x.Close();
  return x.str();
}

std::string Authority::MdfeDistribuicao(Call& c) {
  std::string party = ChildText(c.root, "CNPJ");
  if (party.empty()) party = ChildText(c.root, "CPF");
  int code = 0;
  if (std::string err = SchemaError("distDFeInt_v1.00.xsd", c.doc); !err.empty()) {
    c.detail = err;
    code = 215;
  }
  if (!code && std::atoi(ChildText(c.root, "tpAmb").c_str()) != config_.tpAmb) code = 252;
  if (!code && !SameCnpjBase(party, c.peer->cnpj)) code = 593;
  std::vector<const FeedEntry*> found;
  long long maxNSU = 0, ultNSU = 0;
  if (!code) found = QueryFeed("mdfe", party, c.root, &code, &ultNSU, &maxNSU);
  c.cStats.push_back(code);
  XmlOut x;
  x.Open("retDistDFeInt", {{"xmlns", kNsMDFe}, {"versao", "1.00"}})
      .Leaf("tpAmb", std::to_string(config_.tpAmb))
      .Leaf("verAplic", VerAplic(c.authority))
      .Leaf("cStat", std::to_string(code))
      .Leaf("xMotivo", Text(code))
      .Leaf("dhResp", Now().substr(0, 19))
      .Leaf("ultNSU", PadLeft(std::to_string(ultNSU), 15))
      .Leaf("maxNSU", PadLeft(std::to_string(maxNSU), 15));
  x.Raw(DocZips(found));
  x.Close();
  return x.str();
}

}  // namespace authority
