#pragma once
// The processed envelope of a fiscal document (nfeProc, mdfeProc): the signed
// document element followed by the authority's protocol. The document and
// the protocol come in as texts, or are read from files (the document and a
// receipt-query or status-query answer), or the protocol is composed from
// the fields of its owner. The authority's text is spliced as received,
// never decoded and written again; values composed into XML are escaped.
//
// The NF-e and MDF-e envelope classes hold the fields under their own names
// and run these steps over them; what differs between the two is a layout.
#include <span>
#include <string>
#include <string_view>

#include "foundation/codes/document_codes.h"
#include "rtl/datetime.h"

namespace foundation {

class TGerador;

struct TLayoutProcDFe {
  std::string_view Documento;  // the document element: "NFe", "MDFe"
  std::string_view Envelope;   // "nfeProc", "mdfeProc"
  std::string_view Protocolo;  // "protNFe", "protMDFe"
  std::string_view Chave;      // "chNFe", "chMDFe"
  std::string_view Namespace;
  // Status codes whose status answer carries the protocol in infCanc.
  std::span<const std::string_view> StatusCancelado;
  // infProt carries Id="ID" + nProt in a protocol composed from the fields.
  bool IdNoInfProt = false;
  // From this envelope version on, a composed dhRecbto carries the UTC offset.
  std::string_view VersaoComFuso;
  // Alert texts: tag of the document file, tag and description of its key,
  // tag of the protocol number.
  std::string_view TagArquivo;
  std::string_view TagChave;
  std::string_view DescricaoChave;
  std::string_view TagNumeroProtocolo;
};

// The two envelopes: the NF-e's (infProt with its Id, cancellations 101, 151
// and 155, the offset from 3.10) and the MDF-e's (no Id, cancellation 101,
// the offset from 3.00, as the schema of the processed manifest requires).
extern const TLayoutProcDFe kLayoutProcNFe;
extern const TLayoutProcDFe kLayoutProcMDFe;

// The protocol values of an envelope or of a document's protocol group.
struct TDadosProtocolo {
  TfisTipoAmbiente tpAmb = taProducao;
  std::string_view verAplic;
  std::string_view chave;
  rtl::TDateTime dhRecbto = 0;
  std::string_view nProt;
  std::string_view digVal;
  int cStat = 0;
  std::string_view xMotivo;
};

// The protocol group composed from values: <prot… versao="V"><infProt[ Id]>
// tpAmb … xMotivo</infProt></prot…>, every value escaped; dhRecbto carries
// the offset of UF when ComFuso is set.
std::string TextoProtocoloDFe(const TLayoutProcDFe& Layout, std::string_view Versao, bool ComId,
                              const TDadosProtocolo& Dados, std::string_view UF, bool ComFuso);

// The fields of an envelope object, which the steps read and fill.
struct TCamposProcDFe {
  const std::string& PathDocumento;
  const std::string& PathRetConsReci;
  const std::string& PathRetConsSit;
  const TfisTipoAmbiente& tpAmb;
  const std::string& verAplic;
  std::string& Chave;
  const rtl::TDateTime& dhRecbto;
  std::string& nProt;
  const std::string& digVal;
  const int& cStat;
  const std::string& xMotivo;
  const std::string& Versao;
  std::string& XML_Documento;
  std::string& XML_Protocolo;
};

// Builds the envelope into g.ArquivoFormatoXML (emptied first). True only
// when an envelope was built; every reason for not building one is an alert
// and leaves the output as it was.
bool GerarProcDFe(const TLayoutProcDFe& Layout, TGerador& g, const TCamposProcDFe& Campos);

// The document element of a text, without any declaration or envelope around
// it ("<Doc xmlns…" or a bare "<Doc>" through "</Doc>"); empty when there is
// none or when it is cut short.
std::string ElementoDocumentoDFe(std::string_view Documento, std::string_view XML);

}  // namespace foundation
