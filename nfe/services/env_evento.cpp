/*
 * Writes event lots, reads saved events back, and splits and rejoins a lot's text around signing.
 * GerarXML passes every event to GerarEvento with GerarDetalhe as the callback for the part that
 * depends on the event type. Reading goes through a TRetEventoNFe, whose result is copied into a
 * new item of Evento. SepararLoteEventos and MontarLoteEventos are a pair: the first cuts the lot
 * into header and events, the second joins the header with the signed events and closes the lot
 * again.
 */
#include "nfe/services/env_evento.h"

#include "foundation/evento_dfe.h"
#include "foundation/leitor.h"
#include "nfe/services/mensagem_nfe.h"
#include "nfe/services/ret_env_evento.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

// Removes every XML declaration, not just a leading one: i marks the end of the last one removed,
// and the text between is copied. A declaration without "?>" ends the search and is kept with the
// rest of the text.
std::string SemDeclaracoes(std::string_view Texto) {
  std::string r;
  r.reserve(Texto.size());
  size_t i = 0;
  for (size_t p = Texto.find("<?xml"); p != std::string_view::npos; p = Texto.find("<?xml", i)) {
    const size_t fim = Texto.find("?>", p);
    if (fim == std::string_view::npos) break;
    r.append(Texto.substr(i, p - i));
    i = fim + 2;
  }
  r.append(Texto.substr(i));
  return r;
}

void GerarDetalheEPEC(TGerador& g, const TInfEvento& e) {
  const TDetEvento& d = e.detEvento;
  g.GerarCampo(fcInteiro, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
  g.GerarCampo(fcTexto, "P21", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor));
  g.GerarCampo(fcTexto, "P22", "verAplic", 1, 20, 1, d.verAplic);
  g.GerarCampo(fcTexto, "P23", "dhEmi", 1, 50, 1, dfe::DataHoraComFuso(d.dhEmi, d.cOrgaoAutor));
  g.GerarCampo(fcTexto, "P24", "tpNF", 1, 1, 1, TipoNFeToStr(d.tpNF));
  g.GerarCampo(fcTexto, "P25", "IE", 2, 14, 1, d.IE);

  // A recipient with UF "EX" gets idEstrangeiro even when it is empty; a filled idEstrangeiro also
  // takes precedence over CNPJCPF in any other state.
  const auto identificacao = [&] {
    g.GerarCampo(fcTexto, "P27", "UF", 2, 2, 1, d.dest.UF);
    if (!d.dest.idEstrangeiro.empty() || d.dest.UF == "EX")
      g.GerarCampo(fcTexto, "P30", "idEstrangeiro", 5, 20, 1, d.dest.idEstrangeiro);
    else
      dfe::GerarCampoCNPJouCPF(g, d.dest.CNPJCPF, "P28", "P29", "P28", "P29");
  };
  const auto totais = [&](bool comST) {
    g.GerarCampo(fcDecimal2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
    g.GerarCampo(fcDecimal2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
    if (comST)
      g.GerarCampo(fcDecimal2, "P34", "vST", 1, 15, 1, d.vST,
                   "Valor TOTAL Icms substituição Tributária");
  };

  // Positions 21 and 22 of the access key hold the document model. Non-digits are dropped first so
  // that a prefix cannot shift them. Model 55 always writes dest, with the totals and vST inside
  // it; other models write the totals after dest, without vST.
  if (rtl::Copy(rtl::KeepDigits(e.chNFe), 21, 2) == "55") {
    g.GerarGrupo("dest");
    identificacao();
    if (!d.dest.IE.empty()) g.GerarCampo(fcTexto, "P31", "IE", 2, 14, 1, d.dest.IE);
    totais(true);
    g.GerarGrupo("/dest");
    return;
  }
  // Here dest is optional and needs both a state and an identification; a UF alone writes no
  // group.
  if (!d.dest.UF.empty() && (!d.dest.CNPJCPF.empty() || !d.dest.idEstrangeiro.empty())) {
    g.GerarGrupo("dest");
    identificacao();
    g.GerarGrupo("/dest");
  }
  totais(false);
}

// Each event type adds its own fields after the description, in the order written here. A type
// without a case, such as the manifestations that need no justification, gets descEvento alone.
void GerarDetalhe(TGerador& g, const TInfEvento& e) {
  const TDetEvento& d = e.detEvento;
  g.GerarCampo(fcTexto, "HP19", "descEvento", 4, 60, 1, e.DescEvento());
  switch (e.tpEvento) {
    case teCCe:
      g.GerarCampo(fcTexto, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
      g.GerarCampo(fcTexto, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
      break;
    case teCancelamento:
      g.GerarCampo(fcTexto, "HP20", "nProt", 15, 15, 1, d.nProt);
      g.GerarCampo(fcTexto, "HP21", "xJust", 15, 255, 1, d.xJust);
      break;
    case teManifDestOperNaoRealizada:
      g.GerarCampo(fcTexto, "HP21", "xJust", 15, 255, 1, d.xJust);
      break;
    case teEPECNFe:
      GerarDetalheEPEC(g, e);
      break;
    case tePedProrrog1:
    case tePedProrrog2:
      g.GerarCampo(fcTexto, "P19", "nProt", 15, 15, 1, d.nProt);
      for (const auto& pedido : d.itemPedido) {
        g.GerarGrupo("itemPedido numItem=\"" + rtl::IntToStr(pedido.numItem) + "\"");
        g.GerarCampo(fcDecimal2, "P22", "qtdeItem", 1, 15, 1, pedido.qtdeItem, "***");
        g.GerarGrupo("/itemPedido");
      }
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      g.GerarCampo(fcTexto, "P19", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
      g.GerarCampo(fcTexto, "P20", "nProt", 15, 15, 1, d.nProt);
      break;
    default:
      break;
  }
}

}  // namespace

bool TEventoNFe::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.CaminhoTag.clear();
  g.GerarGrupo(mensagem::Raiz("envEvento", Versao));
  g.GerarCampo(fcInteiro, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  for (auto& item : Evento) {
    const TInfEvento& e = item.InfEvento;
    // The offset is the key's state's, whoever registers the event.
    GerarEvento(kLeiauteEventoNFe, item, e.chNFe,
                dfe::DataHoraComFuso(e.dhEvento, foundation::OrgaoDoEvento(0, e.chNFe)),
                GerarDetalhe);
  }
  g.GerarGrupo("/envEvento");
  return g.ListaDeAlertas.Count() == 0;
}

bool TEventoNFe::LerXML(const std::string& Arquivo) {
  foundation::TLeitor arquivo;
  arquivo.LerArquivo(Arquivo);
  return LerXMLFromString(arquivo.Arquivo);
}

// Adds to Evento without clearing it, so several saved events can be gathered into one lot by
// repeated calls. The item is added even when reading fails, so a false result still leaves one
// more entry.
bool TEventoNFe::LerXMLFromString(const std::string& Texto) {
  TRetEventoNFe leitor;
  leitor.Leitor().Arquivo = Texto;
  const bool ok = leitor.LerXml();

  auto& item = Evento.Add();
  item.InfEvento = leitor.InfEvento;
  item.InfEvento.SetcOrgao(leitor.InfEvento.cOrgao());
  item.signature = leitor.signature;
  // Only the first registration is used, since the item stands for a single event. Without one,
  // RetInfEvento keeps its initial values.
  if (leitor.retEvento.Count() > 0) {
    // The registration but for what a saved event's reading keeps apart: the
    // author's state and the pending keys.
    const TRetInfEvento& r = leitor.retEvento[0].RetInfEvento;
    // Assigning through the base reference copies only the shared fields. The derived ones wanted
    // here are then copied by name, and a new derived field would have to be added to this list.
    TRetInfEvento& x = item.RetInfEvento;
    static_cast<dfe::TRetInfEventoDFe&>(x) = r;
    x.chNFe = r.chNFe;
    x.CNPJDest = r.CNPJDest;
    x.emailDest = r.emailDest;
  }
  return ok;
}

// The space in "<evento " keeps longer element names from matching. Without any event, p is npos
// and the whole text becomes Cabecalho. Text after the last complete event, including the closing
// envEvento, is dropped.
TPartesLoteEvento SepararLoteEventos(std::string_view Lote) {
  TPartesLoteEvento r;
  size_t p = Lote.find("<evento ");
  r.Cabecalho.assign(Lote.substr(0, p));
  while (p != std::string_view::npos) {
    const size_t fim = Lote.find("</evento>", p);
    if (fim == std::string_view::npos) break;
    // The 9 is the length of "</evento>". For "<evento a></evento>" at p = 0, fim is 10 and the
    // piece has 10 + 9 - 0 = 19 characters.
    r.Eventos.emplace_back(Lote.substr(p, fim + 9 - p));
    p = Lote.find("<evento ", fim);
  }
  return r;
}

std::string MontarLoteEventos(std::string_view Cabecalho,
                              const std::vector<std::string>& EventosAssinados) {
  // Declarations are removed from the header and from each event, because one is allowed only at
  // the very start of an XML document and a signed event may bring its own. The closing tag
  // restores what SepararLoteEventos left out.
  std::string r = SemDeclaracoes(Cabecalho);
  for (const auto& e : EventosAssinados) r += SemDeclaracoes(e);
  r += "</envEvento>";
  return r;
}

}  // namespace nfe
