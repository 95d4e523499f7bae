#include "nfe/services/env_evento.h"

#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/evento_dfe.h"
#include "foundation/time_zone.h"
#include "nfe/services/mensagem_nfe.h"
#include "nfe/services/ret_env_evento.h"
#include "foundation/leitor.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

std::string ComFuso(rtl::TDateTime DataHora, int CodigoUF) {
  return DataHoraParaISO(DataHora) + UTCPorUF(CodigoUFParaUF(CodigoUF), DataHora);
}

// A CNPJ (14 digits) or CPF (11 digits) with its check; other lengths write nothing.
void CampoCNPJouCPF(TGerador& g, std::string_view Documento, const char* IdCNPJ,
                    const char* IdCPF) {
  const std::string d = rtl::KeepDigits(Documento);
  if (d.size() == 14) {
    g.GerarCampo(fcTexto, IdCNPJ, "CNPJ", 14, 14, 1, d, "CNPJ(MF)");
    if (!ValidarCNPJ(d)) g.GerarAlerta(IdCNPJ, "CNPJ", "CNPJ(MF)", foundation::kConteudoInvalido);
  } else if (d.size() == 11) {
    g.GerarCampo(fcTexto, IdCPF, "CPF", 11, 11, 1, d, "CPF");
    if (!ValidarCPF(d)) g.GerarAlerta(IdCPF, "CPF", "CPF", foundation::kConteudoInvalido);
  }
}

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

}  // namespace

bool TEventoNFe::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.CaminhoTag.clear();
  g.GerarGrupo(mensagem::Raiz("envEvento", Versao));
  g.GerarCampo(fcInteiro, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  for (auto& item : Evento) GerarEvento(item);
  g.GerarGrupo("/envEvento");
  return g.ListaDeAlertas.Count() == 0;
}

void TEventoNFe::GerarEvento(TInfEventoCollectionItem& Item) {
  auto& g = gerador_;
  TInfEvento& e = Item.InfEvento;
  const TDetEvento& d = e.detEvento;
  const std::string versao = mensagem::Atributo(Versao);
  e.Id = GerarIdEvento(e.TipoEvento(), e.chNFe, e.nSeqEvento);

  g.GerarGrupo(mensagem::Raiz("evento", Versao));
  g.GerarGrupo("infEvento Id=\"" + mensagem::Atributo(e.Id) + "\"");
  if (rtl::Utf8Length(e.Id) < kTamanhoIdEvento) g.GerarAlerta("HP07", "ID", "", "ID de Evento inválido");
  g.GerarCampo(fcInteiro, "HP08", "cOrgao", 1, 2, 1, e.cOrgao());
  g.GerarCampo(fcTexto, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteToStr(e.tpAmb), "Identificação do Ambiente");
  CampoCNPJouCPF(g, e.CNPJ, "HP10", "HP11");
  g.GerarCampo(fcTexto, "HP12", "chNFe", 44, 44, 1, e.chNFe, "Chave do DFe");
  if (!ValidarChaveAcesso(e.chNFe)) g.GerarAlerta("HP12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
  g.GerarCampo(fcTexto, "HP13", "dhEvento", 1, 50, 1, ComFuso(e.dhEvento, foundation::OrgaoDoEvento(0, e.chNFe)));
  g.GerarCampo(fcInteiro, "HP14", "tpEvento", 6, 6, 1, e.TipoEvento());
  g.GerarCampo(fcInteiro, "HP15", "nSeqEvento", 1, 2, 1, e.nSeqEvento);
  g.GerarCampo(fcTexto, "HP16", "verEvento", 1, 4, 1, Versao);

  g.GerarGrupo("detEvento versao=\"" + versao + "\"");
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
      GerarDetalheEPEC(e);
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
  g.GerarGrupo("/detEvento");
  g.GerarGrupo("/infEvento");

  if (!Item.signature.URI.empty()) {
    Item.signature.Gerador().Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    Item.signature.GerarXML();
    g.AdicionarTexto(Item.signature.Gerador().ArquivoFormatoXML);
  }
  g.GerarGrupo("/evento");
}

void TEventoNFe::GerarDetalheEPEC(const TInfEvento& e) {
  auto& g = gerador_;
  const TDetEvento& d = e.detEvento;
  g.GerarCampo(fcInteiro, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
  g.GerarCampo(fcTexto, "P21", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor));
  g.GerarCampo(fcTexto, "P22", "verAplic", 1, 20, 1, d.verAplic);
  g.GerarCampo(fcTexto, "P23", "dhEmi", 1, 50, 1, ComFuso(d.dhEmi, d.cOrgaoAutor));
  g.GerarCampo(fcTexto, "P24", "tpNF", 1, 1, 1, TipoNFeToStr(d.tpNF));
  g.GerarCampo(fcTexto, "P25", "IE", 2, 14, 1, d.IE);

  const auto identificacao = [&] {
    g.GerarCampo(fcTexto, "P27", "UF", 2, 2, 1, d.dest.UF);
    if (!d.dest.idEstrangeiro.empty() || d.dest.UF == "EX")
      g.GerarCampo(fcTexto, "P30", "idEstrangeiro", 5, 20, 1, d.dest.idEstrangeiro);
    else
      CampoCNPJouCPF(g, d.dest.CNPJCPF, "P28", "P29");
  };
  const auto totais = [&](bool comST) {
    g.GerarCampo(fcDecimal2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
    g.GerarCampo(fcDecimal2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
    if (comST)
      g.GerarCampo(fcDecimal2, "P34", "vST", 1, 15, 1, d.vST,
                   "Valor TOTAL Icms substituição Tributária");
  };

  if (rtl::Copy(rtl::KeepDigits(e.chNFe), 21, 2) == "55") {
    g.GerarGrupo("dest");
    identificacao();
    if (!d.dest.IE.empty()) g.GerarCampo(fcTexto, "P31", "IE", 2, 14, 1, d.dest.IE);
    totais(true);
    g.GerarGrupo("/dest");
    return;
  }
  if (!d.dest.UF.empty() && (!d.dest.CNPJCPF.empty() || !d.dest.idEstrangeiro.empty())) {
    g.GerarGrupo("dest");
    identificacao();
    g.GerarGrupo("/dest");
  }
  totais(false);
}

bool TEventoNFe::LerXML(const std::string& Arquivo) {
  foundation::TLeitor arquivo;
  arquivo.LerArquivo(Arquivo);
  return LerXMLFromString(arquivo.Arquivo);
}

bool TEventoNFe::LerXMLFromString(const std::string& Texto) {
  TRetEventoNFe leitor;
  leitor.Leitor().Arquivo = Texto;
  const bool ok = leitor.LerXml();

  auto& item = Evento.Add();
  TInfEvento& e = item.InfEvento;
  const TInfEvento& lido = leitor.InfEvento;
  e.Id = lido.Id;
  e.SetcOrgao(lido.cOrgao());
  e.tpAmb = lido.tpAmb;
  e.CNPJ = lido.CNPJ;
  e.chNFe = lido.chNFe;
  e.dhEvento = lido.dhEvento;
  e.tpEvento = lido.tpEvento;
  e.nSeqEvento = lido.nSeqEvento;
  e.versaoEvento = lido.versaoEvento;
  e.detEvento = lido.detEvento;
  e.detEvento.SetxCondUso(lido.detEvento.xCondUso());
  item.signature.URI = leitor.signature.URI;
  item.signature.DigestValue = leitor.signature.DigestValue;
  item.signature.SignatureValue = leitor.signature.SignatureValue;
  item.signature.X509Certificate = leitor.signature.X509Certificate;
  if (leitor.retEvento.Count() > 0) {
    const TRetInfEvento& r = leitor.retEvento[0].RetInfEvento;
    TRetInfEvento& x = item.RetInfEvento;
    x.Id = r.Id;
    x.tpAmb = r.tpAmb;
    x.verAplic = r.verAplic;
    x.cOrgao = r.cOrgao;
    x.cStat = r.cStat;
    x.xMotivo = r.xMotivo;
    x.chNFe = r.chNFe;
    x.tpEvento = r.tpEvento;
    x.xEvento = r.xEvento;
    x.nSeqEvento = r.nSeqEvento;
    x.CNPJDest = r.CNPJDest;
    x.emailDest = r.emailDest;
    x.dhRegEvento = r.dhRegEvento;
    x.nProt = r.nProt;
    x.XML = r.XML;
  }
  return ok;
}

TPartesLoteEvento SepararLoteEventos(std::string_view Lote) {
  TPartesLoteEvento r;
  size_t p = Lote.find("<evento ");
  r.Cabecalho.assign(Lote.substr(0, p));
  while (p != std::string_view::npos) {
    const size_t fim = Lote.find("</evento>", p);
    if (fim == std::string_view::npos) break;
    r.Eventos.emplace_back(Lote.substr(p, fim + 9 - p));
    p = Lote.find("<evento ", fim);
  }
  return r;
}

std::string MontarLoteEventos(std::string_view Cabecalho,
                              const std::vector<std::string>& EventosAssinados) {
  std::string r = SemDeclaracoes(Cabecalho);
  for (const auto& e : EventosAssinados) r += SemDeclaracoes(e);
  r += "</envEvento>";
  return r;
}

}  // namespace nfe
