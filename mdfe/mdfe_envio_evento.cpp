/*
 * Sends the events held in FEvento and joins each signed event with its registration. DefinirURL
 * must run first, as it sets the tpAmb put into the request and the FCNPJ used for the folder.
 * DefinirDadosMsg copies the events into a separate request, signs it, checks it against the
 * schemas and brings the Ids back. TratarResposta matches registrations to events by key and uses
 * those Ids to name the saved files.
 */
#include "mdfe/mdfe_envio_evento.h"

#include "dfe/dfe_ssl.h"
#include "dfe/envio_evento_dfe.h"
#include "dfe/proc_evento.h"
#include "foundation/codigos_ibge.h"
#include "foundation/leitor.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

using foundation::TfisTpEvento;

TMDFeEnvEvento::TMDFeEnvEvento(TVstMDFe& AOwner, TEventoMDFe& Evento)
    : TEnvioEventoDFe(AOwner, Evento) {
  Clear();
}

TMDFeEnvEvento::~TMDFeEnvEvento() = default;

void TMDFeEnvEvento::Clear() {
  TEnvioEventoDFe::Clear();
  StatusComponente = stmEvento;
  LayoutServico = lmRecepcaoEvento;
  FCNPJ.clear();
}

void TMDFeEnvEvento::DefinirURL() {
  // The first event decides the address, the environment and the issuer, so the list must not be
  // empty here.
  const TInfEvento& e = FEvento.Evento[0].InfEvento;
  FCNPJ = e.CNPJ;
  tpAmb = e.tpAmb;
  LayoutServico = lmRecepcaoEvento;
  // Copy counts from 1, so this takes the first two digits of the key, the state code; text that
  // is no number gives 0.
  DefinirURLDaUF(rtl::StrToIntDef(rtl::Copy(e.chMDFe, 1, 2), 0), tpAmb,
                 VersaoMDFeToDbl(ConfiguracoesMDFe().Geral().VersaoDF));
}

void TMDFeEnvEvento::DefinirServicoEAction() {
  DefinirServicoWsdl("MDFeRecepcaoEvento", "/mdfeRecepcaoEvento");
}

void TMDFeEnvEvento::DefinirDadosMsg() {
  TEventoMDFe pedido;
  pedido.idLote = idLote;
  TSchemaMDFe schemaDetalhe = schErro;
  for (const auto& origem : FEvento.Evento) {
    const TInfEvento& o = origem.InfEvento;
    TInfEvento& e = pedido.Evento.Add().InfEvento;
    // The environment chosen in DefinirURL is used, not the one in the source event, so that
    // request and address agree.
    e.tpAmb = tpAmb;
    e.CNPJ = o.CNPJ;
    e.chMDFe = o.chMDFe;
    e.dhEvento = o.dhEvento;
    e.tpEvento = o.tpEvento;
    e.nSeqEvento = o.nSeqEvento;
    e.versaoEvento = o.versaoEvento;
    // Only the detail fields belonging to the event type are copied; others filled in by the
    // caller stay out of the request.
    switch (o.tpEvento) {
      case foundation::teCancelamento:
        e.detEvento.nProt = o.detEvento.nProt;
        e.detEvento.xJust = o.detEvento.xJust;
        schemaDetalhe = schevCancMDFe;
        break;
      case foundation::teEncerramento:
        e.detEvento.nProt = o.detEvento.nProt;
        e.detEvento.dtEnc = o.detEvento.dtEnc;
        e.detEvento.cUF = o.detEvento.cUF;
        e.detEvento.cMun = o.detEvento.cMun;
        schemaDetalhe = schevEncMDFe;
        break;
      case foundation::teInclusaoCondutor:
        e.detEvento.xNome = o.detEvento.xNome;
        e.detEvento.CPF = o.detEvento.CPF;
        schemaDetalhe = schevIncCondutorMDFe;
        break;
      default:
        break;
    }
  }
  // Signing comes before the schema check, so that what is checked is the signed text that will be
  // sent.
  AssinarDados(GerarPedido(pedido), "eventoMDFe", "infEvento",
               "Falha ao assinar o Envio de Evento ");

  // A schema failure does not stop the call: the authority's answer decides.
  Msg.clear();
  TVstMDFe& comp = Componente();
  const double versao = rtl::StrToFloatDef(VersaoDados, 0);
  std::string erro;
  if (comp.SSL().Validar(DadosMsg, comp.ArquivoSchemaDoLayout(lmRecepcaoEvento, versao), erro)) {
    Msg.clear();
    foundation::TLeitor L;
    L.Arquivo = DadosMsg;
    // The message is checked first as a whole, then the content of the detail group on its own
    // against the schema of its event type.
    std::string detalhe = L.ExtrairGrupo(1, "detEvento");
    const size_t abre = detalhe.find('>');
    const size_t fecha = detalhe.rfind("</detEvento>");
    // The content runs from after the first closing bracket up to the last end tag. With the
    // bracket at 24 and the end tag at 200, it starts at 25 and is 175 characters long.
    if (abre != std::string::npos && fecha != std::string::npos && fecha > abre) {
      std::string conteudo = rtl::Trim(detalhe.substr(abre + 1, fecha - abre - 1));
      // The detail group inherits the namespace of the message.
      const size_t fimNome = conteudo.find_first_of(" >");
      if (fimNome != std::string::npos)
        conteudo.insert(fimNome, std::string(" xmlns=\"") + NAME_SPACE_MDFE + "\"");
      if (!comp.SSL().Validar("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + conteudo,
                              comp.ArquivoSchemaEvento(schemaDetalhe, versao), erro))
        Msg = erro;
    }
  } else {
    Msg = erro;
  }
  // The Ids go back by position, which works because the request was filled in the order of
  // FEvento. TratarResposta needs them for its file names.
  for (int i = 0; i < pedido.Evento.Count() && i < FEvento.Evento.Count(); ++i)
    FEvento.Evento[i].InfEvento.Id = pedido.Evento[i].InfEvento.Id;
}

bool TMDFeEnvEvento::TratarResposta() {
  FEvento.idLote = idLote;
  ExtrairResposta("mdfeRecepcaoEventoResult");
  TRetEventoMDFe& r = *FRetorno;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  cStat = r.cStat;
  xMotivo = r.xMotivo;
  tpAmb = r.tpAmb;
  Msg = xMotivo;
  const bool resultado = cStat == 135 || cStat == 136;
  if (!resultado) return false;

  const auto& a = ConfiguracoesMDFe().Arquivos();
  const std::string versao = Componente().VersaoDoLayout(lmRecepcaoEvento);
  for (int i = 0; i < FEvento.Evento.Count(); ++i) {
    auto& item = FEvento.Evento[i];
    const std::string chave = rtl::KeepDigits(item.InfEvento.chMDFe);
    for (int j = 0; j < r.retEvento.Count(); ++j) {
      TRetInfEvento& reg = r.retEvento[j].RetInfEvento;
      // Keys are compared by their digits alone, and the search stops at the first registration
      // that matches.
      if (rtl::KeepDigits(reg.chMDFe) != chave) continue;
      TRetInfEvento& ret = item.RetInfEvento;
      dfe::CopiarRegistroEvento(ret, reg);
      // The signed event and the registration spliced as they stand, so the
      // signature still verifies inside the processed event.
      const std::string proc =
          dfe::MontarProcEvento(kNomesProcEventoMDFe, versao, DadosMsg, i + 1, RetornoServico, j + 1);
      if (a.Salvar && !proc.empty()) {
        const std::string nome = PastaEventos() + rtl::KeepDigits(item.InfEvento.Id) + "-procEventoMDFe.xml";
        Componente().SalvarArquivo(nome, proc);
        reg.NomeArquivo = nome;
        ret.NomeArquivo = nome;
      }
      // The text is stored in both the answer and the event even when nothing was saved; an empty
      // result is kept too, but never written to disk.
      reg.XML = proc;
      ret.XML = proc;
      break;
    }
  }
  return true;
}

std::string TMDFeEnvEvento::PastaEventos() {
  // The first event's type picks the folder; an empty list falls back to teNaoMapeado instead of
  // indexing it.
  const TfisTpEvento tipo =
      FEvento.Evento.Count() > 0 ? FEvento.Evento[0].InfEvento.tpEvento : foundation::teNaoMapeado;
  return rtl::IncludeTrailingPathDelimiter(
      ConfiguracoesMDFe().Arquivos().GetPathEvento(tipo, FCNPJ, rtl::Now()));
}

}  // namespace mdfe
