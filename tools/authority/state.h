// What the authority remembers for the life of the process: issued documents with their
// protocols and events, lot receipts, voided ranges, distribution feeds and the taxpayer
// registry. Optionally written to a folder after each change and read back at start.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace authority {

struct EventRecord {
  std::string tpEvento;
  int nSeqEvento = 0;
  std::string authorCnpj;
  std::string nProt;
  std::string dhRegEvento;
  int cStat = 0;            // 135 or 136
  std::string procXml;      // procEventoNFe / procEventoMDFe
};

struct Document {
  std::string family;       // "nfe" or "mdfe"
  std::string key;
  std::string authority;    // the path authority that authorised it ("SP", "SVRS" ...)
  std::string emitCnpj, emitIE, emitName, emitUF;
  std::string destCnpj;     // recipient CNPJ or CPF (NF-e)
  std::vector<std::string> interested;  // further parties of the distribution feed
  int cUF = 0, mod = 0, serie = 0, tpAmb = 0;
  long long number = 0;
  std::string nRec, nProt, dhRecbto, digVal;
  int status = 100;         // 100 authorised, 101 cancelled, 132 closed (MDF-e)
  std::string docXml;       // the signed document element as received
  std::string protXml;      // its authorisation protocol
  std::vector<EventRecord> events;
};

struct Receipt {
  std::string nRec, family, authority, transmitterCnpj;
  int tpAmb = 0, cUF = 0;
  int pending = 0;          // answers "in process" still to give
  std::vector<std::string> protXmls;
};

struct VoidedRange {
  std::string cnpj;
  int mod = 0, serie = 0, ano = 0;
  long long first = 0, last = 0;
  std::string nProt;
};

struct FeedEntry {
  long long nsu = 0;
  std::string schema;       // e.g. "procNFe_v4.00.xsd"
  std::string xml;
};

struct RegistryEntry {
  std::string uf, cnpj, ie, name;
};

struct State {
  long long protocolSeq = 0, receiptSeq = 0;
  std::map<std::string, Document> documents;  // by key
  std::map<std::string, Receipt> receipts;    // by number
  std::vector<VoidedRange> voided;
  std::vector<EventRecord> unlinkedEvents;    // events for documents this authority does not hold
  std::map<std::string, std::string> unlinkedKeys;  // "key|tpEvento|seq" -> key, for duplicates
  std::map<std::string, std::vector<FeedEntry>> feeds;  // "family|CNPJ" -> entries in NSU order
  std::vector<RegistryEntry> registry;

  void Clear() { *this = State(); }
  std::string Serialize() const;
  bool Deserialize(const std::string& xml, std::string* error);
};

}  // namespace authority
