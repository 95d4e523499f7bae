#include "nfe/services/nfe_ret_recepcao.h"

#include "dfe/protocolos_lote.h"
#include "foundation/codes/fis_conversao.h"
#include "nfe/services/notas_fiscais.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

TNFeReciboBase::TNFeReciboBase(TVstNFe& AOwner, TNotasFiscais& Notas)
    : TNFeWebServiceLote(AOwner, Notas, lyNfeRetAutorizacao, lyNfeRetRecepcao) {}

TNFeReciboBase::~TNFeReciboBase() = default;

void TNFeReciboBase::Clear() {
  TNFeWebService::Clear();
  LayoutServico = lyNfeRetRecepcao;
  SufixoEnvio = "ped-rec";
  SufixoResposta = "pro-rec";
  xMsg.clear();
  cMsg = 0;
  FRetConsReciNFe = std::make_unique<TRetConsReciNFe>();
}

void TNFeReciboBase::DefinirServicoEAction() {
  DefinirServicoEActionDoLote("NfeRetRecepcao2", "NfeRetAutorizacao", "NFeRetAutorizacao4",
                              "/nfeRetAutorizacaoLote");
}

void TNFeReciboBase::DefinirDadosMsg() {
  TConsReciNFe m;
  m.tpAmb = tpAmb;
  m.nRec = rtl::Trim(nRec);
  m.Versao = VersaoDados;
  CopiarOpcoesGerador(m.Gerador().Opcoes);
  m.GerarXML();
  DadosMsg = m.Gerador().ArquivoFormatoXML;
}

int TNFeReciboBase::LerResposta() {
  ExtrairResposta(
      {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
  TRetConsReciNFe& r = *FRetConsReciNFe;
  LerRetorno(r);
  CopiarRetorno(r);
  cMsg = r.cMsg;
  xMsg = r.xMsg;
  return cStat;
}

std::string TNFeReciboBase::Resumo(bool Completa) {
  const std::string nl = " \r\n";
  std::string m = "Versão Layout: " + versao + nl + "Ambiente: " + foundation::TipoAmbienteToStr(tpAmb) + nl +
                  "Versão Aplicativo: " + verAplic + nl + "Recibo: " + rtl::Trim(nRec) + nl +
                  "Status Código: " + rtl::IntToStr(cStat) + nl + "Status Descrição: " + xMotivo + nl +
                  "UF: " + foundation::CodigoIBGEParaUF(cUF) + nl;
  if (Completa) m += "cMsg: " + rtl::IntToStr(cMsg) + nl + "xMsg: " + xMsg + nl;
  return m;
}

// ---------------------------------------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TVstNFe& AOwner, TNotasFiscais& Notas) : TNFeReciboBase(AOwner, Notas) {
  Clear();
}

void TNFeRetRecepcao::Clear() {
  // The protocols of the last answer, whose data the invoices lose below.
  std::unique_ptr<TRetConsReciNFe> anterior = std::move(FRetConsReciNFe);
  TNFeReciboBase::Clear();
  StatusComponente = stnRetRecepcao;
  // The invoices never keep a protocol of an earlier answer.
  if (anterior)
    dfe::LimparProtocolosAnteriores(
        anterior->ProtNFe, FNotas, [](const TProtNFeCollectionItem& p) { return p.chNFe; },
        [](NotaFiscal& n) {
          TProcNFe& proc = n.NFe().procNFe;
          proc.chNFe.clear();
          dfe::LimparProtocolo(proc);
        });
}

bool TNFeRetRecepcao::Executar() {
  TVstNFe& comp = Componente();
  dfe::TWebServicesConf& ws = ConfiguracoesNFe().WebServices();
  comp.AlterarStatus(stnRetRecepcao);
  int ultimo = 0;
  try {
    dfe::TConsultaRecibo p;
    p.Consultar = [this] {
      TNFeWebService::Executar();
      return cStat;
    };
    p.EmProcessamento = {105};
    p.AguardarAntes = ws.AguardarConsultaRet;
    p.Tentativas = ws.Tentativas();
    p.Intervalo = ws.IntervaloTentativas();
    p.Dormir = Dormir;
    ultimo = dfe::ConsultarRecibo(p);
  } catch (...) {
    comp.AlterarStatus(stnOcioso);
    throw;
  }
  comp.AlterarStatus(stnOcioso);
  return ultimo == 104 && AtualizarNotas();
}

bool TNFeRetRecepcao::TratarResposta() { return LerResposta() == 105; }

bool TNFeRetRecepcao::AtualizarNotas() {
  TRetConsReciNFe& r = *FRetConsReciNFe;
  if (r.ProtNFe.Count() > 0) {
    Mensagem = r.ProtNFe[0].xMotivo;
    xMotivo = Mensagem;
  }
  for (const TProtNFeCollectionItem& p : r.ProtNFe)
    MesclarProtocolo(Componente(), FNotas, ProtocoloRecebido(p, p.XMLprotNFe), VersaoDados);

  const dfe::TConferenciaDoLote lote = dfe::ConferirLote(FNotas, [](NotaFiscal& n) {
    return dfe::TSituacaoNoLote{n.Confirmada(), n.NFe().Ide.nNF, n.cStat(), n.Msg()};
  });
  if (!lote.NaoConfirmados.empty()) Mensagem = "Nota(s) não confirmadas:\r\n" + lote.NaoConfirmados;
  if (r.ProtNFe.Count() > 0) {
    chNFe = r.ProtNFe[0].chNFe;
    nProt = r.ProtNFe[0].nProt;
    cStat = r.ProtNFe[0].cStat;
  }
  return lote.AlgumConfirmado;
}

void TNFeRetRecepcao::EncerrarServico() { RestaurarPreparacao(); }

std::string TNFeRetRecepcao::PrefixoArquivo() { return rtl::Trim(nRec); }

std::string TNFeRetRecepcao::MensagemDeRetorno() { return Resumo(true); }

}  // namespace nfe
