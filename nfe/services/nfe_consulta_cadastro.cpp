/*
 * Asks one state's authority for a taxpayer's registration and reads the reply into a result
 * object that Clear replaces. The UF field steers the address, the cUF element and Mato Grosso's
 * special body; when it is empty, resolving the address fills it from the configuration. The body
 * element is changed for the length of one call and put back at its end.
 */
#include "nfe/services/nfe_consulta_cadastro.h"

#include "foundation/codes/fis_conversao.h"
#include "nfe/services/nfe_status_servico.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

TNFeConsultaCadastro::TNFeConsultaCadastro(TVstNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

TNFeConsultaCadastro::~TNFeConsultaCadastro() = default;

// UF, IE, CNPJ and CPF are not reset here, so the query data outlives a Clear.
void TNFeConsultaCadastro::Clear() {
  TNFeWebService::Clear();
  StatusComponente = stnCadastro;
  LayoutServico = lyNfeConsultaCadastro;
  SufixoEnvio = "ped-cad";
  SufixoResposta = "cad";
  dhCons = 0;
  FRetConsCad = std::make_unique<TRetConsCad>();
}

// The comparison is strict: 3.10 itself gives false. "mt" counts as "MT".
bool TNFeConsultaCadastro::FormaMT() const {
  return ConfiguracoesNFe().Geral().VersaoDF > ve310 && rtl::UpperCase(UF) == "MT";
}

void TNFeConsultaCadastro::PrepararServico() {
  TNFeWebService::PrepararServico();
  // Saved before the change below, so that EncerrarServico can bring it back for the next call.
  FCorpoSalvo = ElementoCorpo;
  if (FormaMT()) ElementoCorpo = "consultaCadastro";
}

void TNFeConsultaCadastro::EncerrarServico() {
  TNFeWebService::EncerrarServico();
  // An empty saved value means there is nothing to restore.
  if (!FCorpoSalvo.empty()) ElementoCorpo = FCorpoSalvo;
}

void TNFeConsultaCadastro::DefinirURL() {
  VersaoDados.clear();
  URL.clear();
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  // The default is stored in UF itself, so that the message and cUF name the state whose address
  // was looked up.
  if (UF.empty()) UF = c.WebServices().UF();
  // The registry is always asked of the state.
  BuscarURL(Componente().NomeModelo(), UF, c.WebServices().Ambiente, c.Geral().VersaoDF);
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
  const std::string prefixo = PrefixoWsdl();
  if (ConfiguracoesNFe().Geral().VersaoDF < ve400) {
    Servico = prefixo + "CadConsultaCadastro2";
    SoapAction = Servico;
    return;
  }
  // From 4.00 on, a service or action already set is kept; below it both are overwritten.
  if (Servico.empty()) Servico = prefixo + "CadConsultaCadastro4";
  if (SoapAction.empty()) SoapAction = Servico + "/consultaCadastro";
}

std::string TNFeConsultaCadastro::MontarUF() {
  return "<cUF>" + rtl::IntToStr(foundation::UFParaCodigoIBGE(rtl::UpperCase(UF))) + "</cUF>";
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
  TConsCad m;
  m.UF = UF;
  m.IE = IE;
  m.CNPJ = CNPJ;
  m.CPF = CPF;
  m.Versao = VersaoDados;
  CopiarOpcoesGerador(m.Gerador().Opcoes);
  m.GerarXML();
  DadosMsg = m.Gerador().ArquivoFormatoXML;
  if (FormaMT()) DadosMsg = "<nfeDadosMsg>" + DadosMsg + "</nfeDadosMsg>";
}

bool TNFeConsultaCadastro::TratarResposta() {
  ExtrairResposta({"consultaCadastro2Result", "nfeResultMsg"});
  TRetConsCad& r = *FRetConsCad;
  LerRetorno(r);
  CopiarRetorno(r);
  dhCons = r.dhCons;
  // Both codes count as success; any other status makes the call fail, though its fields have been
  // copied by then.
  return cStat == 111 || cStat == 112;
}

std::string TNFeConsultaCadastro::MensagemDeRetorno() {
  const std::string nl = " \r\n";
  return "Versão Layout: " + versao + nl + "Versão Aplicativo: " + verAplic + nl + "Status Código: " +
         rtl::IntToStr(cStat) + nl + "Status Descrição: " + xMotivo + nl + "UF: " +
         foundation::CodigoIBGEParaUF(cUF) + nl + "Consulta: " + DataHoraTexto(dhCons) + nl;
}

}  // namespace nfe
