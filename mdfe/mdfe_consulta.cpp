#include "mdfe/mdfe_consulta.h"

#include "dfe/dfe_ssl_util.h"
#include "dfe/envio_pendente.h"
#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe_exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

TMDFeConsulta::TMDFeConsulta(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebService(AOwner), FManifestos(Manifestos) {
  Clear();
}

TMDFeConsulta::~TMDFeConsulta() = default;

void TMDFeConsulta::Clear() {
  TMDFeWebService::Clear();
  StatusComponente = stmConsulta;
  LayoutServico = lmConsultaProtocolo;
  SufixoEnvio = "ped-sit";
  SufixoResposta = "sit";
  NumeroProtocolo.clear();
  dhRecbto = 0;
  XMLMDFeDFe.clear();
  FProt = std::make_unique<TProcMDFe>();
  FEventos = std::make_unique<TRetEventoMDFeCollection>();
}

void TMDFeConsulta::SetChaveConsulta(const std::string& Valor) {
  if (Valor == FChave) return;
  const std::string digitos = rtl::KeepDigits(Valor);
  if (!foundation::ValidarChaveAcesso(digitos))
    throw EVstMDFeException("Chave \"" + Valor + "\" inválida.");
  FChave = digitos;
}

void TMDFeConsulta::DefinirURL() {
  cUF = rtl::StrToIntDef(FChave.substr(0, 2), 0);
  tpAmb = FManifestos.Count() > 0 ? FManifestos[0].MDFe().Ide.tpAmb
                                  : ConfiguracoesMDFe().WebServices().Ambiente;
  LayoutServico = lmConsultaProtocolo;
  DefinirURLDaUF(cUF, tpAmb, VersaoMDFeToDbl(ConfiguracoesMDFe().Geral().VersaoDF));
}

std::string TMDFeConsulta::MontarUF() { return "<cUF>" + rtl::IntToStr(cUF) + "</cUF>"; }

void TMDFeConsulta::DefinirServicoEAction() {
  Servico = PrefixoWsdl() + "MDFeConsulta";
  SoapAction = Servico + "/mdfeConsultaMDF";
}

void TMDFeConsulta::DefinirDadosMsg() {
  TConsSitMDFe m;
  m.tpAmb = tpAmb;
  m.chMDFe = FChave;
  DadosMsg = GerarPedido(m);
}

bool TMDFeConsulta::TratarResposta() {
  ExtrairResposta("mdfeConsultaMDFResult");
  TRetConsSitMDFe r;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  CopiarRetorno(r);

  TProcMDFe& p = *FProt;
  p.PathMDFe = r.protMDFe.PathMDFe;
  p.PathRetConsReciMDFe = r.protMDFe.PathRetConsReciMDFe;
  p.PathRetConsSitMDFe = r.protMDFe.PathRetConsSitMDFe;
  p.tpAmb = r.protMDFe.tpAmb;
  p.verAplic = r.protMDFe.verAplic;
  p.chMDFe = r.protMDFe.chMDFe;
  p.dhRecbto = r.protMDFe.dhRecbto;
  p.nProt = r.protMDFe.nProt;
  p.digVal = r.protMDFe.digVal;
  p.cStat = r.protMDFe.cStat;
  p.xMotivo = r.protMDFe.xMotivo;

  bool cancelado = false;
  if (r.procEventoMDFe.Count() > 0) {
    FEventos->Clear();
    for (const auto& e : r.procEventoMDFe) {
      TRetEventoMDFe& copia = FEventos->Add().RetEventoMDFe;
      copia.Leitor().Arquivo = e.RetEventoMDFe.XML;
      copia.XML = e.RetEventoMDFe.XML;
      copia.LerXML();
      for (const auto& reg : copia.retEvento) {
        if (reg.RetInfEvento.tpEvento != foundation::teCancelamento) continue;
        cancelado = true;
        NumeroProtocolo = reg.RetInfEvento.nProt;
        dhRecbto = reg.RetInfEvento.dhRegEvento;
        Msg = reg.RetInfEvento.xMotivo;
      }
    }
  }
  if (!cancelado && !r.protMDFe.nProt.empty()) {
    NumeroProtocolo = r.protMDFe.nProt;
    dhRecbto = r.protMDFe.dhRecbto;
    Msg = r.protMDFe.xMotivo;
  }
  const bool resultado = TVstMDFe::StatusProcessado(cStat) || TVstMDFe::StatusCancelado(cStat);
  for (int i = 0; i < FManifestos.Count(); ++i) {
    if (FManifestos[i].NumID() != FChave) continue;
    AtualizarManifesto(FManifestos[i], r, resultado);
    break;
  }
  return resultado;
}

void TMDFeConsulta::AtualizarManifesto(Manifesto& M, const TRetConsSitMDFe& r, bool Resultado) {
  TConfiguracoesMDFe& c = ConfiguracoesMDFe();
  const bool atualizar = !r.XMLprotMDFe.empty() && !TVstMDFe::StatusCancelado(cStat);
  if (c.Geral().ValidarDigest && !r.protMDFe.digVal.empty() && !M.MDFe().signature.DigestValue.empty() &&
      !rtl::SameText(r.protMDFe.digVal, M.MDFe().signature.DigestValue))
    throw EVstMDFeException("DigestValue do documento " + M.NumID() + " não confere.");
  TProcMDFe& proc = M.MDFe().procMDFe;
  proc.cStat = cStat;
  if (!atualizar) return;
  proc.tpAmb = r.protMDFe.tpAmb;
  proc.verAplic = r.protMDFe.verAplic;
  proc.chMDFe = r.protMDFe.chMDFe;
  proc.dhRecbto = dhRecbto;
  proc.nProt = NumeroProtocolo;
  proc.digVal = r.protMDFe.digVal;
  proc.cStat = cStat;
  proc.xMotivo = xMotivo;

  TProcMDFe envelope;
  envelope.XML_MDFe = dfe::RemoverDeclaracaoXML(M.XMLOriginal());
  envelope.XML_Prot = r.XMLprotMDFe;
  envelope.Versao = VersaoDados;
  envelope.GerarXML();
  M.SetXMLOriginal(envelope.Gerador().ArquivoFormatoXML);

  XMLMDFeDFe.clear();
  const size_t ev = RetornoServico.find("<procEventoMDFe");
  if (ev != std::string::npos) {
    const size_t fim = RetornoServico.find("</retConsSitMDFe", ev);
    const std::string eventos = RetornoServico.substr(ev, fim == std::string::npos ? std::string::npos : fim - ev);
    const std::string& novo = M.XMLOriginal();
    const size_t a = novo.find("<mdfeProc");
    const size_t ia = a == std::string::npos ? std::string::npos : novo.find('>', a);
    const size_t b = novo.rfind("</mdfeProc>");
    const std::string proc = ia == std::string::npos || b == std::string::npos ? std::string()
                                                                               : novo.substr(ia + 1, b - ia - 1);
    XMLMDFeDFe = "<MDFeDFe><procMDFe versao=\"" + versao + "\">" + proc + "</procMDFe><procEventoMDFe versao=\"" +
                 versao + "\">" + eventos + "</procEventoMDFe></MDFeDFe>";
  }

  const TArquivosConfMDFe& a = c.Arquivos();
  if (!Resultado || !a.Salvar || (a.SalvarApenasMDFeProcessados && !M.Processado())) return;
  const rtl::TDateTime data = a.EmissaoPathMDFe ? M.MDFe().Ide.dhEmi : rtl::Now();
  const std::string pasta =
      rtl::IncludeTrailingPathDelimiter(c.Arquivos().GetPathMDFe(data, M.MDFe().emit.CNPJCPF));
  if (!XMLMDFeDFe.empty()) Componente().SalvarArquivo(pasta + FChave + "-MDFeDFe.xml", XMLMDFeDFe);
  // Into the document folder only, and once: the file the manifest was read
  // from may be one the user chose, holding other documents besides this one.
  if (!dfe::ArquivoProcessado(M.CalcularNomeArquivoCompleto())) M.GravarXML();
}

std::string TMDFeConsulta::MensagemDeRetorno() {
  // The time is written also when it is zero.
  return dfe::ResumoDaConsulta(*this, FChave, foundation::CodigoUFParaUF(cUF),
                               rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", dhRecbto), NumeroProtocolo,
                               FProt->digVal);
}

}  // namespace mdfe
