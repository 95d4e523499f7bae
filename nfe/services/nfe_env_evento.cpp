/*
 * Sends a lot of invoice events and links each answer to the event that caused it. The first event
 * picks the address and environment, then a copy of the lot is generated, split, signed event by
 * event and joined again. DefinirURL has to run before DefinirDadosMsg, which reads the tpAmb and
 * LayoutServico it sets. The Ids of the copy go back to the component's events, because the answer
 * handling names files after them.
 */
#include "nfe/services/nfe_env_evento.h"

#include "dfe/envio_evento_dfe.h"
#include "dfe/proc_evento.h"
#include "foundation/chave_acesso.h"
#include "foundation/codes/fis_conversao.h"
#include "nfe/services/nfe_status_servico.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

namespace {

// Types listed here go to the authority of the key's state. A new event type left out of the list
// is routed to the national environment.
bool TipoDoEstado(foundation::TfisTpEvento t) {
  switch (t) {
    case foundation::teCCe:
    case foundation::teCancelamento:
    case foundation::tePedProrrog1:
    case foundation::tePedProrrog2:
    case foundation::teCanPedProrrog1:
    case foundation::teCanPedProrrog2: return true;
    default: return false;
  }
}

}  // namespace

TNFeEnvEvento::TNFeEnvEvento(TVstNFe& AOwner, TEventoNFe& Evento) : TEnvioEventoDFe(AOwner, Evento) {
  Clear();
}

TNFeEnvEvento::~TNFeEnvEvento() = default;

void TNFeEnvEvento::Clear() {
  TEnvioEventoDFe::Clear();
  StatusComponente = stnEvento;
  LayoutServico = lyRecepcaoEvento;
  CNPJ.clear();
}

// The first event's type picks the folder for the whole lot, and the date is today's, not the
// event's. An empty lot uses teNaoMapeado.
std::string TNFeEnvEvento::PastaArquivos(const std::string& CNPJDoEvento) {
  const foundation::TfisTpEvento tipo =
      FEvento.Evento.Empty() ? foundation::teNaoMapeado : FEvento.Evento[0].InfEvento.tpEvento;
  return ConfiguracoesNFe().Arquivos().MontarPastaEvento(tipo, CNPJDoEvento, rtl::Now());
}

void TNFeEnvEvento::DefinirURL() {
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  // Set again on each call, since the routing below may have left another layout from an earlier
  // lot.
  LayoutServico = lyRecepcaoEvento;
  std::string chave, secao;
  foundation::TfisTpEvento tipo = foundation::teNaoMapeado;
  if (!FEvento.Evento.Empty()) {
    const TInfEvento& primeiro = FEvento.Evento[0].InfEvento;
    CNPJ = primeiro.CNPJ;
    tpAmb = primeiro.tpAmb;
    chave = primeiro.chNFe;
    tipo = primeiro.tpEvento;
  }
  bool ok = false;
  const TfisModeloDF modelo = StrToModeloDF(ok, foundation::ExtrairModeloChave(chave));
  // The state comes from the invoice key, not from the configuration, and the emission form can
  // turn it into a contingency section.
  secao = SecaoDoServico(c.Geral().FormaEmissao, foundation::CodigoIBGEParaUF(foundation::ExtrairUFChave(chave)));
  // The first event decides the route of the whole lot.
  if (tipo == foundation::teEPECNFe && c.WebServices().UFCodigo() == 35 && c.Geral().ModeloDF() == moNFCe) {
    // This case keeps the section found above and changes only the layout. It must be tested
    // first, because teEPECNFe is not in TipoDoEstado and would otherwise go to "AN".
    LayoutServico = lyEventoEPEC;
  } else if (!TipoDoEstado(tipo)) {
    LayoutServico = lyRecepcaoEventoAN;
    secao = "AN";
  }
  BuscarURL(ModeloDFToPrefixo(modelo), secao, tpAmb, c.Geral().VersaoDF);
}

void TNFeEnvEvento::DefinirServicoEAction() {
  const std::string prefixo = PrefixoWsdl();
  if (ConfiguracoesNFe().Geral().VersaoDF < ve400) {
    Servico = prefixo + "RecepcaoEvento";
    SoapAction = Servico;
    return;
  }
  if (Servico.empty()) Servico = prefixo + "NFeRecepcaoEvento4";
  if (SoapAction.empty()) SoapAction = Servico + "/nfeRecepcaoEvento";
}

void TNFeEnvEvento::DefinirDadosMsg() {
  // Work is done on a copy, so giving every event the lot's tpAmb does not alter the component's
  // own events.
  TEventoNFe lote;
  lote.idLote = idLote;
  for (const TInfEventoCollectionItem& origem : FEvento.Evento) {
    TInfEventoCollectionItem& e = lote.Evento.New();
    e.InfEvento = origem.InfEvento;
    e.InfEvento.tpAmb = tpAmb;
  }
  const TPartesLoteEvento partes = SepararLoteEventos(GerarPedido(lote));
  std::vector<std::string> assinados;
  for (const std::string& evento : partes.Eventos) {
    AssinarDados(evento, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
    // AssinarDados leaves its result in DadosMsg, which the next round overwrites, so each signed
    // event is stored at once.
    assinados.push_back(DadosMsg);
  }
  DadosMsg = MontarLoteEventos(partes.Cabecalho, assinados);

  Mensagem.clear();
  const std::string schema = Componente().ArquivoSchemaDoLayout(LayoutServico, rtl::StrToFloatDef(VersaoDados, 1));
  std::string erro;
  // A schema failure is only recorded in Mensagem; this method goes on. A VersaoDados that is not
  // a number selects the schema of version 1.
  if (!Componente().SSL().Validar(DadosMsg, schema, erro)) Mensagem = erro;

  // Ids are copied back by position, which works because the copy was filled in the same order.
  for (int i = 0; i < FEvento.Evento.Count() && i < lote.Evento.Count(); ++i)
    FEvento.Evento[i].InfEvento.Id = lote.Evento[i].InfEvento.Id;
}

bool TNFeEnvEvento::TratarResposta() {
  FEvento.idLote = idLote;
  ExtrairResposta({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
  TRetEventoNFe& r = *FRetorno;
  LerRetorno(r);
  cStat = r.cStat;
  xMotivo = r.xMotivo;
  tpAmb = r.tpAmb;
  Mensagem = xMotivo;
  // 128 speaks for the lot only. Single events may still be refused, so callers must look at each
  // event's own cStat.
  if (cStat != 128) return false;

  const std::string versaoEvento = Componente().VersaoDoLayout(lyRecepcaoEvento);
  const std::vector<int> registros = AssociarRegistros(FEvento.Evento, r.retEvento);
  for (int a = 0; a < FEvento.Evento.Count(); ++a) {
    // An event without a matching record gets -1 and is skipped, keeping whatever RetInfEvento it
    // had.
    const int b = a < static_cast<int>(registros.size()) ? registros[static_cast<size_t>(a)] : -1;
    if (b < 0) continue;
    TInfEventoCollectionItem& evento = FEvento.Evento[a];
    TRetInfEvento& item = r.retEvento[b].RetInfEvento;
    TRetInfEvento& destino = evento.RetInfEvento;
    dfe::CopiarRegistroEvento(destino, item);
    std::string proc;
    // Only these statuses yield a processed event. Positions are passed counting from 1: the first
    // event sent, answered by the third record, has a = 0 and b = 2 and passes 1 and 3.
    if (item.cStat == 135 || item.cStat == 136 || item.cStat == 155) {
      proc = dfe::MontarProcEvento(kNomesProcEventoNFe, versaoEvento, DadosMsg, a + 1, RetornoServico, b + 1);
      // The file is named after our own event Id, and only when it has the Id's form.
      if (!proc.empty() && ConfiguracoesNFe().Arquivos().Salvar &&
          dfe::IdDeEventoValido(evento.InfEvento.Id)) {
        const std::string pasta = PastaArquivos(evento.InfEvento.CNPJ);
        const std::string nome = rtl::KeepDigits(evento.InfEvento.Id) + "-procEventoNFe.xml";
        // NomeArquivo is filled only after a successful save, so it does not point to a file that
        // failed to be written.
        if (Componente().SalvarArquivo(nome, proc, pasta)) {
          item.NomeArquivo = rtl::IncludeTrailingPathDelimiter(pasta) + nome;
          destino.NomeArquivo = item.NomeArquivo;
        }
      }
    }
    // For any other status proc is still empty, which also wipes XML left from an earlier answer.
    item.XML = proc;
    destino.XML = proc;
  }
  return true;
}

}  // namespace nfe
