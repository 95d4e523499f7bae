#include "mdfe/mdfe_ret_recepcao.h"

#include "dfe/dfe_ssl_util.h"
#include "dfe/protocolos_lote.h"
#include "foundation/codigos_ibge.h"
#include "mdfe/manifestos.h"
#include "mdfe/proc_mdfe.h"
#include "mdfe/vst_mdfe_exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

std::string LinhasDoRecibo(const TMDFeWebService& s, const std::string& Recibo, int cMsg,
                           const std::string& xMsg, bool ComMsg);

}  // namespace

void MesclarProtocoloMDFe(TVstMDFe& Componente, TManifestos& Manifestos,
                          const TProtMDFeCollectionItem& p, const std::string& VersaoDados) {
  const std::string chave = rtl::KeepDigits(p.chMDFe);
  Manifesto* achado = nullptr;
  for (int i = 0; i < Manifestos.Count() && !achado; ++i)
    if (Manifestos[i].NumID() == chave) achado = &Manifestos[i];
  if (!achado) return;
  Manifesto& m = *achado;
  TConfiguracoesMDFe& c = Componente.Configuracoes();
  if (c.Geral().ValidarDigest && !p.digVal.empty() && p.digVal != m.MDFe().signature.DigestValue)
    throw EVstMDFeException("DigestValue do documento " + m.NumID() + " não confere.");
  TProcMDFe& proc = m.MDFe().procMDFe;
  proc.tpAmb = p.tpAmb;
  proc.verAplic = p.verAplic;
  proc.chMDFe = p.chMDFe;
  proc.dhRecbto = p.dhRecbto;
  proc.nProt = p.nProt;
  proc.digVal = p.digVal;
  proc.cStat = p.cStat;
  proc.xMotivo = p.xMotivo;
  if (p.cStat != 100) return;

  TProcMDFe envelope;
  envelope.XML_MDFe = dfe::RemoverDeclaracaoXML(m.XMLAssinado());
  envelope.XML_Prot = p.XMLprotMDFe;
  envelope.Versao = VersaoDados;
  envelope.GerarXML();
  m.SetXMLOriginal(envelope.Gerador().ArquivoFormatoXML);

  const TArquivosConfMDFe& a = c.Arquivos();
  if (!a.Salvar || (a.SalvarApenasMDFeProcessados && !m.Processado())) return;
  std::string escrito;
  if (!m.NomeArquivo.empty() && rtl::FileExists(m.NomeArquivo)) {
    escrito = m.NomeArquivo;
    Componente.SalvarArquivo(escrito, m.XMLOriginal());
  }
  if (m.CalcularNomeArquivoCompleto() != escrito) m.GravarXML();
}

// ---------------------------------------------------------------------------

TMDFeWebServiceRecibo::TMDFeWebServiceRecibo(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebServiceLote(AOwner, Manifestos) {}

TMDFeWebServiceRecibo::~TMDFeWebServiceRecibo() = default;

void TMDFeWebServiceRecibo::Clear() {
  TMDFeWebService::Clear();
  LayoutServico = lmRetRecepcao;
  SufixoEnvio = "ped-rec";
  SufixoResposta = "pro-rec";
  xMsg.clear();
  cMsg = 0;
  FRetorno = std::make_unique<TRetConsReciMDFe>();
}

void TMDFeWebServiceRecibo::DefinirServicoEAction() {
  Servico = PrefixoWsdl() + "MDFeRetRecepcao";
  SoapAction = Servico + "/mdfeRetRecepcao";
}

void TMDFeWebServiceRecibo::DefinirDadosMsg() {
  TConsReciMDFe m;
  m.tpAmb = tpAmb;
  m.nRec = Recibo;
  m.Versao = VersaoDados;
  CopiarOpcoesGerador(m.Gerador().Opcoes);
  m.GerarXML();
  DadosMsg = m.Gerador().ArquivoFormatoXML;
}

int TMDFeWebServiceRecibo::LerResposta() {
  ExtrairResposta("mdfeRetRecepcaoResult");
  TRetConsReciMDFe& r = *FRetorno;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  versao = r.versao;
  tpAmb = r.tpAmb;
  verAplic = r.verAplic;
  cStat = r.cStat;
  xMotivo = r.xMotivo;
  cUF = r.cUF;
  cMsg = r.cMsg;
  xMsg = r.xMsg;
  Msg = xMotivo;
  return cStat;
}

// ---------------------------------------------------------------------------

TMDFeRetRecepcao::TMDFeRetRecepcao(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebServiceRecibo(AOwner, Manifestos) {
  Clear();
}

void TMDFeRetRecepcao::Clear() {
  // The manifests never keep a protocol of an earlier answer.
  if (FRetorno)
    dfe::LimparProtocolosAnteriores(
        FRetorno->ProtMDFe, FManifestos, [](const TProtMDFeCollectionItem& p) { return p.chMDFe; },
        [](Manifesto& m) {
          TProcMDFe& proc = m.MDFe().procMDFe;
          proc.chMDFe.clear();
          dfe::LimparProtocolo(proc);
        });
  TMDFeWebServiceRecibo::Clear();
  StatusComponente = stmRetRecepcao;
}

bool TMDFeRetRecepcao::Executar() {
  TVstMDFe& comp = Componente();
  dfe::TWebServicesConf& ws = ConfiguracoesMDFe().WebServices();
  comp.AlterarStatus(stmRetRecepcao);
  int ultimo = 0;
  try {
    dfe::TConsultaRecibo p;
    p.Consultar = [this] {
      TMDFeWebService::Executar();
      return cStat;
    };
    p.EmProcessamento = {105};
    p.AguardarAntes = ws.AguardarConsultaRet;
    p.Tentativas = ws.Tentativas();
    p.Intervalo = ws.IntervaloTentativas();
    p.Dormir = Dormir;
    ultimo = dfe::ConsultarRecibo(p);
  } catch (...) {
    comp.AlterarStatus(stmOcioso);
    throw;
  }
  comp.AlterarStatus(stmOcioso);
  return ultimo == 104 && TratarRecibo();
}

bool TMDFeRetRecepcao::TratarResposta() { return LerResposta() == 105; }

bool TMDFeRetRecepcao::TratarRecibo() {
  TRetConsReciMDFe& r = *FRetorno;
  if (r.ProtMDFe.Count() > 0) {
    Msg = r.ProtMDFe[0].xMotivo;
    xMotivo = Msg;
  }
  for (const TProtMDFeCollectionItem& p : r.ProtMDFe)
    MesclarProtocoloMDFe(Componente(), FManifestos, p, VersaoDados);

  const dfe::TConferenciaDoLote lote = dfe::ConferirLote(FManifestos, [](Manifesto& m) {
    return dfe::TSituacaoNoLote{m.Confirmado(), m.MDFe().Ide.nMDF, m.cStat(), m.Msg()};
  });
  if (!lote.NaoConfirmados.empty()) Msg = "Manifesto(s) não confirmado(s):\r\n" + lote.NaoConfirmados;
  if (r.ProtMDFe.Count() > 0) {
    ChaveRetorno = r.ProtMDFe[0].chMDFe;
    NumeroProtocolo = r.ProtMDFe[0].nProt;
    cStat = r.ProtMDFe[0].cStat;
  }
  return lote.AlgumConfirmado;
}

std::string TMDFeRetRecepcao::MensagemDeRetorno() { return LinhasDoRecibo(*this, Recibo, cMsg, xMsg, true); }

std::string TMDFeRetRecepcao::PrefixoArquivo() { return rtl::Trim(Recibo); }

// ---------------------------------------------------------------------------

TMDFeRecibo::TMDFeRecibo(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebServiceRecibo(AOwner, Manifestos) {
  Clear();
}

void TMDFeRecibo::Clear() {
  TMDFeWebServiceRecibo::Clear();
  StatusComponente = stmRecibo;
}

bool TMDFeRecibo::TratarResposta() { return LerResposta() == 104; }

std::string TMDFeRecibo::MensagemDeRetorno() { return LinhasDoRecibo(*this, Recibo, cMsg, xMsg, false); }

namespace {

std::string LinhasDoRecibo(const TMDFeWebService& s, const std::string& Recibo, int cMsg,
                           const std::string& xMsg, bool ComMsg) {
  const auto linha = [](const char* r, const std::string& v) { return std::string(r) + ": " + v + " \r\n"; };
  std::string t = linha("Versão Layout", s.versao) + linha("Ambiente", foundation::TipoAmbienteToStr(s.tpAmb)) +
                  linha("Versão Aplicativo", s.verAplic) + linha("Recibo", Recibo) +
                  linha("Status Código", rtl::IntToStr(s.cStat)) + linha("Status Descrição", s.xMotivo) +
                  linha("UF", foundation::CodigoUFParaUF(s.cUF));
  if (ComMsg) t += linha("cMsg", rtl::IntToStr(cMsg)) + linha("xMsg", xMsg);
  return t;
}

}  // namespace

}  // namespace mdfe
