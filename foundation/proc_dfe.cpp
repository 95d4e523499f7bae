/*
 * Assembles a processed-document envelope in two phases: document and protocol texts are obtained
 * when both are absent, then checked and written. GerarProcDFe runs a temporary TMontagem, whose
 * Gerar picks the protocol source by which answer paths are set: receipt query, status query or
 * the plain fields. The generator's alert list steers the flow: it is emptied at the start, the
 * steps add to it, and a list that is not empty stops the work before the output is touched. Since
 * the fields are references, the key, the protocol number and both texts found on the way go back
 * to the caller.
 */
#include "foundation/proc_dfe.h"

#include <algorithm>

#include "foundation/codes/fis_conversao.h"
#include "foundation/codigos_ibge.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "foundation/time_zone.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace foundation {

namespace {

// A value from an authority's answer or from the caller, made safe for an
// element's content or an attribute value.
std::string Escapar(std::string_view v) { return PrepararTextoXML(false, v, false, false, ""); }

// The text between the first `inicio` and the next `fim`; empty when either is
// missing, so a truncated answer never drags the rest of its text along.
std::string Entre(std::string_view texto, std::string_view inicio, std::string_view fim) {
  // For "<a>12</a>" between "<a>" and "</a>", a is 0 and b is 5, so 5 - 0 - 3 = 2 characters are
  // taken from offset 3.
  const size_t a = texto.find(inicio);
  if (a == std::string_view::npos) return {};
  const size_t b = texto.find(fim, a + inicio.size());
  if (b == std::string_view::npos) return {};
  return std::string(texto.substr(a + inicio.size(), b - a - inicio.size()));
}

// "<name>" + the text between the first start and end tags of `fonte` + "</name>",
// taken as it stands (never entity-decoded).
std::string ElementoDe(std::string_view nome, std::string_view fonte) {
  // The start tag must match exactly, without attributes. When Entre finds nothing the result is
  // still an empty element, so the protocol keeps its full sequence of elements.
  const std::string abre = "<" + std::string(nome) + ">";
  const std::string fecha = "</" + std::string(nome) + ">";
  return abre + Entre(fonte, abre, fecha) + fecha;
}

// The value goes in unescaped, so callers escape it first. The 5 in the reservation counts the
// characters of "<", ">", "</" and ">".
std::string Elemento(std::string_view nome, std::string_view valor) {
  std::string t;
  t.reserve(2 * nome.size() + valor.size() + 5);
  t += '<';
  t += nome;
  t += '>';
  t += valor;
  t += "</";
  t += nome;
  t += '>';
  return t;
}

// Reads a file as lines joined with CR LF; false when it cannot be read.
bool LerTexto(const std::string& path, std::string& texto) {
  // A read failure ends as false just like a missing file, so Gerar raises the same alert for
  // both.
  if (path.empty() || !rtl::FileExists(path)) return false;
  try {
    rtl::TStringList linhas;
    linhas.SetText(rtl::ReadFileBytes(path));
    texto = linhas.Text();
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

// The state whose offset a composed dhRecbto carries: the one that verAplic
// begins with, else the state of the key (a national environment, "SV…").
std::string UFDoProtocolo(std::string_view verAplic, std::string_view chave) {
  // "RS2018" gives RS at once. "SVRS2018" gives "SV", which is no state, so a key starting with 43
  // decides. A key without leading digits is looked up as code 0.
  const std::string uf = rtl::Copy(verAplic, 1, 2);
  if (UFParaCodigoIBGE(uf) > 0) return uf;
  return CodigoUFParaUF(rtl::StrToIntDef(rtl::Copy(chave, 1, 2), 0));
}

// Holds references only, so it must not outlive the layout, generator and fields it was built on.
// Although c_ is const, its non-const reference members can still be assigned, which is how
// results reach the caller.
class TMontagem {
public:
  TMontagem(const TLayoutProcDFe& l, TGerador& g, const TCamposProcDFe& c) : l_(l), g_(g), c_(c) {}

  bool Gerar();

private:
  void Alerta(std::string_view id, std::string_view tag, std::string_view descricao,
              std::string_view alerta) {
    g_.GerarAlerta(id, tag, descricao, alerta);
  }
  std::string ProtocoloDoRecibo();
  std::string ProtocoloDaSituacao();
  std::string ProtocoloDosCampos();

  const TLayoutProcDFe& l_;
  TGerador& g_;
  const TCamposProcDFe& c_;
};

bool TMontagem::Gerar() {
  // Alerts left by an earlier call would otherwise block this one at the count checks below.
  g_.ListaDeAlertas.Clear();

  // Files are read only when both texts are missing. If just one was given, nothing is loaded and
  // the checks below report the other.
  if (c_.XML_Documento.empty() && c_.XML_Protocolo.empty()) {
    std::string doc;
    std::string prot;
    if (LerTexto(c_.PathDocumento, doc)) {
      // The search text includes the document name, so Id="NFe4318..." yields a key that starts at
      // 4318.
      c_.Chave = rtl::TextBetween(doc, "Id=\"" + std::string(l_.Documento), "\"");
    } else {
      Alerta("XR04", l_.TagArquivo, l_.TagArquivo, "Arquivo não encontrado");
      // A key left from earlier use must not select a protocol when the document could not be
      // read.
      c_.Chave.clear();
    }
    if (rtl::Trim(c_.Chave).empty())
      Alerta("XR01", l_.TagChave, l_.DescricaoChave, "Nenhum valor informado");

    // With both paths set no branch below runs and prot stays empty; the later check then reports
    // the missing protocol, unless an alert is already present.
    const bool comRecibo = !c_.PathRetConsReci.empty();
    const bool comSituacao = !c_.PathRetConsSit.empty();
    if (!comRecibo && !comSituacao) {
      if (!c_.Chave.empty() || !c_.nProt.empty())
        prot = ProtocoloDosCampos();
      else
        Alerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
    } else if (comRecibo && !comSituacao) {
      prot = ProtocoloDoRecibo();
    } else if (comSituacao && !comRecibo) {
      prot = ProtocoloDaSituacao();
    }
    // Stored before the checks, so the caller's two texts change even when no envelope follows.
    c_.XML_Documento = doc;
    c_.XML_Protocolo = prot;
  }

  // Cutting out the bare element keeps an XML declaration or an outer envelope in the given text
  // from being nested inside the new envelope.
  const std::string elemento = ElementoDocumentoDFe(l_.Documento, c_.XML_Documento);
  // Every reason for building no envelope is reported.
  if (g_.ListaDeAlertas.Count() == 0) {
    if (c_.XML_Documento.empty())
      Alerta("XR04", l_.TagArquivo, l_.TagArquivo, "Nenhum valor informado");
    else if (elemento.empty())
      Alerta("XR04", l_.TagArquivo, l_.TagArquivo, "Conteúdo inválido");
    if (c_.XML_Protocolo.empty()) Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Nenhum valor informado");
  }
  // This return has to stay ahead of the clear() below, or a refused call would wipe the output of
  // an earlier one.
  if (g_.ListaDeAlertas.Count() != 0) return false;

  g_.ArquivoFormatoXML.clear();
  g_.GerarGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
  g_.GerarGrupo(std::string(l_.Envelope) + " versao=\"" + Escapar(c_.Versao) + "\" xmlns=\"" +
                std::string(l_.Namespace) + "\"");
  g_.AdicionarTexto(elemento);
  g_.AdicionarTexto(c_.XML_Protocolo);
  g_.GerarGrupo("/" + std::string(l_.Envelope));
  return true;
}

// The protocol group of a receipt-query answer that belongs to this document:
// the one whose key is the document's, or, when the caller set nProt, the one
// that carries that protocol. The group is taken as received.
std::string TMontagem::ProtocoloDoRecibo() {
  if (!rtl::FileExists(c_.PathRetConsReci)) {
    Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
    return {};
  }
  TLeitor leitor;
  try {
    leitor.LerArquivo(c_.PathRetConsReci);
  } catch (const rtl::Exception&) {
    Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
    return {};
  }
  auto& alertas = g_.ListaDeAlertas;
  // Marks the alerts raised before this search, such as a missing key, so that the cleanup on
  // success removes only those added by the loop. With one earlier alert and one passed group, the
  // count goes from 2 back to 1.
  const int alertasAntes = alertas.Count();
  // Copied before the loop because a key match overwrites c_.nProt; later groups must still be
  // compared with the caller's number.
  const std::string protocoloDado = rtl::Trim(c_.nProt);
  // Groups are numbered from 1, and the first empty one ends the search.
  for (int item = 1;; ++item) {
    const std::string grupo = leitor.ExtrairGrupo(1, l_.Protocolo, "", item);
    if (grupo.empty()) break;
    const std::string chave = leitor.LerCampo(fcTexto, l_.Chave).AsString();
    const std::string protocolo = leitor.LerCampo(fcTexto, "nProt").AsString();
    // The emptiness tests keep a group with no key, or no protocol number, from matching a caller
    // who supplied none.
    const bool daChave = !c_.Chave.empty() && chave == c_.Chave;
    const bool doProtocolo = !protocoloDado.empty() && rtl::Trim(protocolo) == protocoloDado;
    // On a key match the received number replaces the caller's, even with an empty one. The next
    // test then rejects the group, so a document answered without a protocol number gives no
    // protocol.
    if (daChave) c_.nProt = protocolo;
    if ((daChave || doProtocolo) && !rtl::Trim(c_.nProt).empty()) {
      // Groups of other documents passed on the way leave no alert behind.
      while (alertas.Count() > alertasAntes) alertas.Delete(alertas.Count() - 1);
      return grupo;
    }
    Alerta("XR01", l_.TagNumeroProtocolo, "Numero do protocolo", "Nenhum valor informado");
  }
  // Reached with no new alert only when the answer held no group at all; otherwise each rejected
  // group has already left its own.
  if (alertas.Count() == alertasAntes)
    Alerta("XR01", l_.TagNumeroProtocolo, "Numero do protocolo", "Nenhum valor informado");
  return {};
}

// A protocol composed from a status-query answer, its elements spliced from
// the answer's text as received.
std::string TMontagem::ProtocoloDaSituacao() {
  std::string a;
  if (!rtl::FileExists(c_.PathRetConsSit)) {
    Alerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
    return {};
  }
  try {
    a = rtl::ReadFileBytes(c_.PathRetConsSit);
  } catch (const rtl::Exception&) {
    Alerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
    return {};
  }
  // The first cStat in the text decides which group supplies the number and the date. Under the
  // NF-e layout "101" selects infCanc and "100" selects infProt; under the MDF-e layout "155"
  // selects infProt as well.
  const std::string c = rtl::Trim(Entre(a, "<cStat>", "</cStat>"));
  const bool cancelado = std::find(l_.StatusCancelado.begin(), l_.StatusCancelado.end(), c) !=
                         l_.StatusCancelado.end();
  // The start tags are searched without ">" so that attributes such as Id are accepted. The rest
  // of the tag stays at the front of interno, where the searches for complete tags pass over it.
  const std::string interno =
      cancelado ? Entre(a, "<infCanc", "</infCanc>") : Entre(a, "<infProt", "</infProt>");
  const std::string n = Entre(interno, "<nProt>", "</nProt>");
  if (rtl::Trim(n).empty()) {
    // An answer without a protocol number gives no protocol to keep.
    Alerta("XR01", l_.TagNumeroProtocolo, "Numero do protocolo", "Nenhum valor informado");
    return {};
  }
  std::string t = "<" + std::string(l_.Protocolo) + " versao=\"" + Escapar(c_.Versao) + "\">";
  t += l_.IdNoInfProt ? "<infProt Id=\"ID" + n + "\">" : std::string("<infProt>");
  // Date and number come from the chosen group, so for a cancelled document they are those of the
  // cancellation. The other values are the first occurrences in the whole answer.
  t += ElementoDe("tpAmb", a) + ElementoDe("verAplic", a) + ElementoDe(l_.Chave, a) +
       ElementoDe("dhRecbto", interno) + ElementoDe("nProt", interno) + ElementoDe("digVal", a) +
       ElementoDe("cStat", a) + ElementoDe("xMotivo", a);
  t += "</infProt></" + std::string(l_.Protocolo) + ">";
  return t;
}

// The initializers are positional and must follow the member order of TDadosProtocolo. Its views
// point into the caller's strings, which outlive the call.
std::string TMontagem::ProtocoloDosCampos() {
  const TDadosProtocolo d{c_.tpAmb,  c_.verAplic, c_.Chave, c_.dhRecbto,
                          c_.nProt,  c_.digVal,   c_.cStat, c_.xMotivo};
  // Versions are compared as numbers, with 1e-9 allowed for rounding: under the NF-e layout "4.00"
  // gets the offset and "2.00" does not. An unreadable version counts as 0, and an unreadable
  // threshold as 1e9, so either one leaves the offset out.
  const bool comFuso = rtl::StrToFloatDef(c_.Versao, 0) >=
                       rtl::StrToFloatDef(l_.VersaoComFuso, 1e9) - 1e-9;
  return TextoProtocoloDFe(l_, c_.Versao, l_.IdNoInfProt, d, UFDoProtocolo(c_.verAplic, c_.Chave),
                           comFuso);
}

// The layouts below keep spans over these arrays, not copies, so the arrays need static storage.
constexpr std::string_view kCanceladaNFe[] = {"101", "151", "155"};
constexpr std::string_view kCanceladoMDFe[] = {"101"};

}  // namespace

// Initialized by position, in the member order of TLayoutProcDFe. The extern declaration in the
// header gives these constants external linkage, which a namespace-scope const lacks by default.
const TLayoutProcDFe kLayoutProcNFe{"NFe",  "nfeProc", "protNFe", "chNFe",
                                    "http://www.portalfiscal.inf.br/nfe",
                                    kCanceladaNFe, true, "3.10", "NFE", "ID/NFE",
                                    "Numero da chave da NFe", "PROTOCOLO/NFe"};
const TLayoutProcDFe kLayoutProcMDFe{"MDFe", "mdfeProc", "protMDFe", "chMDFe",
                                     "http://www.portalfiscal.inf.br/mdfe",
                                     kCanceladoMDFe, false, "3.00", "MDFe", "ID/MDFe",
                                     "Numero da chave do MDFe", "PROTOCOLO/MDFe"};

// The namespace form is searched through the whole text before the bare form is tried. Requiring "
// xmlns" or ">" after the name keeps "<NFe" from matching a longer element name, and a start tag
// whose first attribute is something else is not found.
std::string ElementoDocumentoDFe(std::string_view Documento, std::string_view XML) {
  const std::string comNamespace = "<" + std::string(Documento) + " xmlns";
  const std::string semNamespace = "<" + std::string(Documento) + ">";
  const std::string fim = "</" + std::string(Documento) + ">";
  for (const std::string& inicio : {comNamespace, semNamespace}) {
    const size_t p = XML.find(inicio);
    if (p == std::string_view::npos) continue;
    const size_t f = XML.find(fim, p);
    // A start without an end gives up at once; the other form is not tried.
    if (f == std::string_view::npos) return {};
    return std::string(XML.substr(p, f - p)) + fim;
  }
  return {};
}

std::string TextoProtocoloDFe(const TLayoutProcDFe& Layout, std::string_view Versao, bool ComId,
                              const TDadosProtocolo& Dados, std::string_view UF, bool ComFuso) {
  // A moment that is no date is left out; the document writer alerts it.
  std::string recebimento;
  rtl::DateTimeParts partes;
  if (rtl::TryDecodeDateTime(Dados.dhRecbto, partes)) {
    // The offset depends on the state and on the moment itself, so both are passed. An undecodable
    // date leaves an empty dhRecbto element.
    recebimento = DataHoraParaISO(Dados.dhRecbto);
    if (ComFuso) recebimento += UTCPorUF(UF, Dados.dhRecbto);
  }
  std::string t;
  t.reserve(512);
  t += '<';
  t += Layout.Protocolo;
  t += " versao=\"";
  t += Escapar(Versao);
  t += "\">";
  if (ComId) {
    const std::string nProt(Dados.nProt);
    // Pos counts from 1, so a result above 0 means found. "143" becomes "ID143", while "ID143"
    // stays as it is and gets no second prefix.
    const std::string id = rtl::Pos("ID", nProt) > 0 ? nProt : "ID" + nProt;
    t += "<infProt Id=\"" + Escapar(id) + "\">";
  } else {
    t += "<infProt>";
  }
  t += Elemento("tpAmb", TipoAmbienteToStr(Dados.tpAmb));
  t += Elemento("verAplic", Escapar(Dados.verAplic));
  t += Elemento(Layout.Chave, Escapar(Dados.chave));
  t += Elemento("dhRecbto", recebimento);
  t += Elemento("nProt", Escapar(Dados.nProt));
  t += Elemento("digVal", Escapar(Dados.digVal));
  t += Elemento("cStat", rtl::IntToStr(Dados.cStat));
  t += Elemento("xMotivo", Escapar(Dados.xMotivo));
  t += "</infProt></";
  t += Layout.Protocolo;
  t += '>';
  return t;
}

bool GerarProcDFe(const TLayoutProcDFe& Layout, TGerador& g, const TCamposProcDFe& Campos) {
  return TMontagem(Layout, g, Campos).Gerar();
}

}  // namespace foundation
