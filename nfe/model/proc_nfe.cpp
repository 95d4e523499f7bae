#include "nfe/model/proc_nfe.h"

#include <string_view>

#include "foundation/codigos_ibge.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "foundation/time_zone.h"
#include "nfe/model/nfe_conversao.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace nfe {

namespace {

// A value from an authority's answer or from the caller, made safe for an
// element's content or an attribute value.
std::string Escapar(std::string_view v) {
  return foundation::PrepararTextoXML(false, v, false, false, "");
}

// The text between the first `inicio` and the next `fim`; empty when either is
// missing, so a truncated answer never drags the rest of its text along.
std::string Entre(std::string_view texto, std::string_view inicio, std::string_view fim) {
  const size_t a = texto.find(inicio);
  if (a == std::string_view::npos) return {};
  const size_t b = texto.find(fim, a + inicio.size());
  if (b == std::string_view::npos) return {};
  return std::string(texto.substr(a + inicio.size(), b - a - inicio.size()));
}

// "<name>" + the text between the first start and end tags of `fonte` + "</name>",
// taken as it stands (never entity-decoded).
std::string ElementoDe(std::string_view nome, std::string_view fonte) {
  const std::string abre = "<" + std::string(nome) + ">";
  const std::string fecha = "</" + std::string(nome) + ">";
  return abre + Entre(fonte, abre, fecha) + fecha;
}

// The NFe element of an NF-e text, without any declaration or envelope around
// it. An NFe that inherits its namespace from an envelope (a bare "<NFe>")
// inherits it from the new envelope as well. Empty when there is none or when
// it is cut short.
std::string ElementoNFe(std::string_view xml) {
  for (std::string_view inicio : {"<NFe xmlns", "<NFe>"}) {
    const size_t p = xml.find(inicio);
    if (p == std::string_view::npos) continue;
    const size_t f = xml.find("</NFe>", p);
    if (f == std::string_view::npos) return {};
    return std::string(xml.substr(p, f - p)) + "</NFe>";
  }
  return {};
}

// Reads a file as lines joined with CR LF; false when it cannot be read.
bool LerTexto(const std::string& path, std::string& texto) {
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

}  // namespace

TProcNFe::TProcNFe() : gerador_(std::make_unique<foundation::TGerador>()) {
  // The declaration and the envelope never enter the alert path, so repeated
  // calls on one object keep the alerts' tag path short.
  gerador_->IgnorarNoCaminho = "|?xml|nfeProc|";
}

TProcNFe::~TProcNFe() = default;

TProcNFe::TProcNFe(const TProcNFe& o) : TProcNFe() { *this = o; }

TProcNFe& TProcNFe::operator=(const TProcNFe& o) {
  if (this == &o) return *this;
  PathNFe = o.PathNFe;
  PathRetConsReciNFe = o.PathRetConsReciNFe;
  PathRetConsSitNFe = o.PathRetConsSitNFe;
  tpAmb = o.tpAmb;
  verAplic = o.verAplic;
  chNFe = o.chNFe;
  dhRecbto = o.dhRecbto;
  nProt = o.nProt;
  digVal = o.digVal;
  cStat = o.cStat;
  xMotivo = o.xMotivo;
  Versao = o.Versao;
  XML_NFe = o.XML_NFe;
  XML_prot = o.XML_prot;
  return *this;
}

void TProcNFe::Alerta(const char* id, const char* tag, const char* descricao, const char* alerta) {
  gerador_->GerarAlerta(id, tag, descricao, alerta);
}

bool TProcNFe::GerarXML() {
  auto& g = *gerador_;
  g.ListaDeAlertas.Clear();

  if (XML_NFe.empty() && XML_prot.empty()) {
    std::string nfe;
    std::string prot;
    if (LerTexto(PathNFe, nfe)) {
      chNFe = rtl::TextBetween(nfe, "Id=\"NFe", "\"");
    } else {
      Alerta("XR04", "NFE", "NFE", "Arquivo não encontrado");
      chNFe.clear();
    }
    if (rtl::Trim(chNFe).empty())
      Alerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

    const bool comRecibo = !PathRetConsReciNFe.empty();
    const bool comSituacao = !PathRetConsSitNFe.empty();
    if (!comRecibo && !comSituacao) {
      if (!chNFe.empty() || !nProt.empty())
        prot = ProtocoloDosCampos();
      else
        Alerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
    } else if (comRecibo && !comSituacao) {
      prot = ProtocoloDoRecibo();
    } else if (comSituacao && !comRecibo) {
      prot = ProtocoloDaSituacao();
    }
    XML_NFe = nfe;
    XML_prot = prot;
  }

  // Every reason for building no envelope is reported.
  if (g.ListaDeAlertas.Count() == 0) {
    if (XML_NFe.empty())
      Alerta("XR04", "NFE", "NFE", "Nenhum valor informado");
    else if (ElementoNFe(XML_NFe).empty())
      Alerta("XR04", "NFE", "NFE", "Conteúdo inválido");
    if (XML_prot.empty()) Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Nenhum valor informado");
  }
  if (g.ListaDeAlertas.Count() != 0) return false;

  g.ArquivoFormatoXML.clear();
  g.GerarGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
  g.GerarGrupo("nfeProc versao=\"" + Escapar(Versao) + "\" xmlns=\"" + NAME_SPACE + "\"");
  g.AdicionarTexto(ElementoNFe(XML_NFe));
  g.AdicionarTexto(XML_prot);
  g.GerarGrupo("/nfeProc");
  return true;
}

// The protNFe group of a receipt-query answer that belongs to this invoice:
// the one whose key is chNFe, or, when the caller set nProt, the one that
// carries that protocol. The group is taken as received.
std::string TProcNFe::ProtocoloDoRecibo() {
  if (!rtl::FileExists(PathRetConsReciNFe)) {
    Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
    return {};
  }
  foundation::TLeitor leitor;
  try {
    leitor.LerArquivo(PathRetConsReciNFe);
  } catch (const rtl::Exception&) {
    Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
    return {};
  }
  auto& alertas = gerador_->ListaDeAlertas;
  const int alertasAntes = alertas.Count();
  const std::string protocoloDado = rtl::Trim(nProt);
  for (int item = 1;; ++item) {
    const std::string grupo = leitor.ExtrairGrupo(1, "protNFe", "", item);
    if (grupo.empty()) break;
    const std::string chave = leitor.LerCampo(foundation::fcTexto, "chNFe").AsString();
    const std::string protocolo = leitor.LerCampo(foundation::fcTexto, "nProt").AsString();
    const bool daChave = !chNFe.empty() && chave == chNFe;
    const bool doProtocolo = !protocoloDado.empty() && rtl::Trim(protocolo) == protocoloDado;
    if (daChave) nProt = protocolo;
    if ((daChave || doProtocolo) && !rtl::Trim(nProt).empty()) {
      // Groups of other invoices passed on the way leave no alert behind.
      while (alertas.Count() > alertasAntes) alertas.Delete(alertas.Count() - 1);
      return grupo;
    }
    Alerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
  }
  if (alertas.Count() == alertasAntes)
    Alerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
  return {};
}

// A protNFe composed from a status-query answer, its elements spliced from
// the answer's text as received.
std::string TProcNFe::ProtocoloDaSituacao() {
  std::string a;
  if (!rtl::FileExists(PathRetConsSitNFe)) {
    Alerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
    return {};
  }
  try {
    a = rtl::ReadFileBytes(PathRetConsSitNFe);
  } catch (const rtl::Exception&) {
    Alerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
    return {};
  }
  const std::string c = rtl::Trim(Entre(a, "<cStat>", "</cStat>"));
  const bool cancelada = c == "101" || c == "151" || c == "155";
  const std::string interno =
      cancelada ? Entre(a, "<infCanc", "</infCanc>") : Entre(a, "<infProt", "</infProt>");
  const std::string n = Entre(interno, "<nProt>", "</nProt>");
  if (rtl::Trim(n).empty()) {
    // An answer without a protocol number gives no protocol to keep.
    Alerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
    return {};
  }
  return "<protNFe versao=\"" + Escapar(Versao) + "\">" + "<infProt Id=\"ID" + n + "\">" +
         ElementoDe("tpAmb", a) + ElementoDe("verAplic", a) + ElementoDe("chNFe", a) +
         ElementoDe("dhRecbto", interno) + ElementoDe("nProt", interno) + ElementoDe("digVal", a) +
         ElementoDe("cStat", a) + ElementoDe("xMotivo", a) + "</infProt></protNFe>";
}

// A protNFe composed from the fields held here; every value is escaped.
std::string TProcNFe::ProtocoloDosCampos() {
  std::string uf = rtl::Copy(verAplic, 1, 2);
  if (uf == "SV") uf = foundation::CodigoUFParaUF(rtl::StrToIntDef(rtl::Copy(chNFe, 1, 2), 0));
  std::string recebimento = foundation::DataHoraParaISO(dhRecbto);
  if (Versao >= std::string("3.10")) recebimento += foundation::UTCPorUF(uf, dhRecbto);
  const std::string id = rtl::Pos("ID", nProt) > 0 ? nProt : "ID" + nProt;
  return "<protNFe versao=\"" + Escapar(Versao) + "\">" + "<infProt Id=\"" + Escapar(id) + "\">" +
         "<tpAmb>" + foundation::TipoAmbienteToStr(tpAmb) + "</tpAmb>" + "<verAplic>" +
         Escapar(verAplic) + "</verAplic>" + "<chNFe>" + Escapar(chNFe) + "</chNFe>" +
         "<dhRecbto>" + recebimento + "</dhRecbto>" + "<nProt>" + Escapar(nProt) + "</nProt>" +
         "<digVal>" + Escapar(digVal) + "</digVal>" + "<cStat>" + rtl::IntToStr(cStat) +
         "</cStat>" + "<xMotivo>" + Escapar(xMotivo) + "</xMotivo>" + "</infProt></protNFe>";
}

}  // namespace nfe
