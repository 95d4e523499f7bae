#include "mdfe/env_evento_mdfe.h"

#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/evento_dfe.h"
#include "foundation/time_zone.h"
#include "mdfe/mensagem_mdfe.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace mdfe {

using namespace foundation;

bool TEventoMDFe::GerarXML() {
  if (Evento.Count() == 0) throw rtl::Exception("Nenhum evento informado");
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.CaminhoTag.clear();

  TInfEventoCollectionItem& item = Evento[0];
  TInfEvento& e = item.InfEvento;
  const TDetEvento& d = e.detEvento;
  e.Id = GerarIdEvento(e.TipoEvento(), e.chMDFe, e.nSeqEvento);

  g.GerarGrupo(mensagem::Raiz("eventoMDFe", Versao));
  g.GerarGrupo("infEvento Id=\"" + mensagem::Atributo(e.Id) + "\"");
  if (rtl::Utf8Length(e.Id) < kTamanhoIdEvento) g.GerarAlerta("EP04", "ID", "", "ID de Evento inválido");
  g.GerarCampo(fcInteiro, "EP05", "cOrgao", 1, 2, 1, e.cOrgao());
  g.GerarCampo(fcTexto, "EP06", "tpAmb", 1, 1, 1, TipoAmbienteToStr(e.tpAmb), "Identificação do Ambiente");
  const std::string autor = rtl::KeepDigits(e.CNPJ);
  if (autor.size() == 14) {
    g.GerarCampo(fcTexto, "EP07", "CNPJ", 14, 14, 1, autor, "CNPJ(MF)");
    if (!ValidarCNPJ(autor)) g.GerarAlerta("HP10", "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  } else if (autor.size() == 11) {
    g.GerarCampo(fcTexto, "EP07", "CPF", 11, 11, 1, autor, "CPF");
    if (!ValidarCPF(autor)) g.GerarAlerta("HP11", "CPF", "CPF", kConteudoInvalido);
  }
  g.GerarCampo(fcTexto, "EP08", "chMDFe", 44, 44, 1, e.chMDFe, "Chave do DFe");
  if (!ValidarChaveAcesso(e.chMDFe)) g.GerarAlerta("EP08", "chMDFe", "Chave do DFe", "Chave de MDFe inválida");
  std::string momento = DataHoraParaISO(e.dhEvento);
  if (Versao == "3.00") momento += UTCPorUF(CodigoUFParaUF(e.cOrgao()), e.dhEvento);
  g.GerarCampo(fcTexto, "EP09", "dhEvento", 1, 25, 1, momento);
  g.GerarCampo(fcInteiro, "EP10", "tpEvento", 6, 6, 1, e.TipoEvento());
  g.GerarCampo(fcInteiro, "EP11", "nSeqEvento", 1, 2, 1, e.nSeqEvento);

  g.GerarGrupo("detEvento versaoEvento=\"" + mensagem::Atributo(Versao) + "\"");
  switch (e.tpEvento) {
    case teCancelamento:
      g.GerarGrupo("evCancMDFe");
      g.GerarCampo(fcTexto, "EP02", "descEvento", 5, 12, 1, e.DescEvento());
      g.GerarCampo(fcTexto, "EP03", "nProt", 15, 15, 1, d.nProt);
      g.GerarCampo(fcTexto, "EP04", "xJust", 15, 255, 1, d.xJust);
      g.GerarGrupo("/evCancMDFe");
      break;
    case teEncerramento:
      g.GerarGrupo("evEncMDFe");
      g.GerarCampo(fcTexto, "EP02", "descEvento", 5, 12, 1, e.DescEvento());
      g.GerarCampo(fcTexto, "EP03", "nProt", 15, 15, 1, d.nProt);
      g.GerarCampo(fcData, "EP04", "dtEnc", 10, 10, 1, d.dtEnc);
      g.GerarCampo(fcInteiro, "EP05", "cUF", 2, 2, 1, d.cUF);
      g.GerarCampo(fcInteiro, "EP06", "cMun", 7, 7, 1, d.cMun);
      g.GerarGrupo("/evEncMDFe");
      break;
    case teInclusaoCondutor:
      g.GerarGrupo("evIncCondutorMDFe");
      g.GerarCampo(fcTexto, "EP02", "descEvento", 5, 17, 1, e.DescEvento());
      g.GerarGrupo("condutor");
      g.GerarCampo(fcTexto, "EP04", "xNome", 1, 60, 1, d.xNome);
      g.GerarCampo(fcTexto, "EP05", "CPF", 11, 11, 1, d.CPF);
      g.GerarGrupo("/condutor");
      g.GerarGrupo("/evIncCondutorMDFe");
      break;
    default:
      break;
  }
  g.GerarGrupo("/detEvento");
  g.GerarGrupo("/infEvento");

  if (!item.signature.URI.empty()) {
    item.signature.Gerador().Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    item.signature.GerarXML();
    g.AdicionarTexto(item.signature.Gerador().ArquivoFormatoXML);
  }
  g.GerarGrupo("/eventoMDFe");
  return g.ListaDeAlertas.Count() == 0;
}

}  // namespace mdfe
