/*
 * Turns an issuer's row into the settings of the NF-e and MDF-e components. Both functions read
 * the columns by name, obtain the passwords through SenhasDoEmitente, and then mix column values
 * with fixed ones, so a later assignment to the same setting wins. A bad form of issue or state
 * raises midway and leaves the component partly configured, so it should not be used after such an
 * error.
 */
#include "plugin/configuration/configurar_componentes.h"

#include "dfe/dfe_ssl.h"
#include "mdfe/damdfe/damdfe_class.h"
#include "mdfe/vst_mdfe.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/configuration/emitente.h"
#include "plugin/configuration/protecao_senhas.h"
#include "plugin/shell/form_status.h"
#include "rtl/exception.h"
#include "rtl/files.h"

namespace plugin {

// Looking up with find leaves the row unchanged. Callers cannot tell a missing column from an
// empty one.
std::string Coluna(const TLinhaEmitente& linha, const std::string& nome) {
  const auto it = linha.find(nome);
  return it == linha.end() ? std::string() : it->second;
}

namespace {

// WEBSERVICE_UF: the component keeps its state for a code it does not know;
// the issuer is told instead of working silently for another state.
void DefinirUF(dfe::TWebServicesConf& ws, const std::string& uf, const std::string& emitente) {
  ws.SetUF(uf);
  // Reading the state back is how an unknown code is noticed. The comparison is exact.
  if (ws.UF() != uf)
    throw rtl::EConvertError("Emitente \"" + emitente + "\": WEBSERVICE_UF inválida (" + uf + ")");
}

void DefinirProxy(dfe::TWebServicesConf& ws, const TLinhaEmitente& linha, const TSenhasEmitente& senhas) {
  ws.SetProxyHost(Coluna(linha, "PROXY_HOST"));
  ws.SetProxyPort(Coluna(linha, "PROXY_PORTA"));
  ws.SetProxyUser(Coluna(linha, "PROXY_USUARIO"));
  ws.SetProxyPass(senhas.proxy);
}

}  // namespace

// The printer settings reach only a DANFE already linked at this moment, so link it before
// calling. The caller's fatorPreco keeps its old value when the form of issue or the state raises,
// because it is written after both.
void ConfigurarNFe(nfe::TVstNFe& nfe, const TLinhaEmitente& linha, const std::string& emitente,
                   bool& fatorPreco) {
  auto col = [&](const char* nome) { return Coluna(linha, nome); };
  nfe::TConfiguracoesNFe& conf = nfe.Configuracoes();
  nfe::TGeralConfNFe& geral = conf.Geral();
  nfe::TArquivosConfNFe& arquivos = conf.Arquivos();
  dfe::TWebServicesConf& ws = conf.WebServices();

  // A password this installation cannot read opens nothing here: the issuer's sends refuse with why.
  const TSenhasEmitente senhas = SenhasDoEmitente(linha, emitente);
  conf.Certificados().SetArquivoPFX(col("CERTIFICADO_CAMINHO"));
  conf.Certificados().SetSenha(senhas.certificado);
  nfe.SSL().SetSegredoIlegivel(senhas.ilegivel);
  conf.Certificados().SetNumeroSerie(col("CERTIFICADO_SERIE"));
  geral.FormaEmissao = FormaEmissaoDoEmitente(col("FORMA_EMISSAO"), emitente);
  geral.Salvar = Sim(col("SALVAR_RESPOSTA"));
  DefinirUF(ws, col("WEBSERVICE_UF"), emitente);
  // The cryptography, HTTP and signing libraries are chosen one by one here, whereas
  // ConfigurarMDFe makes the single choice of OpenSSL.
  geral.SetSSLLib(dfe::libCustom);
  geral.SetSSLCryptLib(dfe::cryWinCrypt);
  geral.SetSSLHttpLib(dfe::httpIndy);
  geral.SetSSLXmlSignLib(dfe::xsLibXml2);
  ws.Ambiente = AmbienteDoEmitente(col("WEBSERVICE_AMBIENTE"));
  if (nfe::TVstNFeDANFEClass* danfe = nfe.DANFE()) {
    danfe->TipoDANFE = PaginaRetrato(col("DANFE_PAGINA")) ? foundation::tiRetrato : foundation::tiPaisagem;
    danfe->Logo = col("LOGOMARCA");
  }
  // Overrides the SALVAR_RESPOSTA value set above, so for NF-e saving is on whatever the column
  // says. Moving this line above that one would put the column back in force.
  geral.Salvar = true;
  ws.Visualizar = Sim(col("VISUALIZAR_MSG"));
  // One folder serves the general output, the invoices, the voidings and the events.
  const std::string caminho = col("CAMINHO_RESPOSTA");
  arquivos.SetPathSalvar(caminho);
  DefinirProxy(ws, linha, senhas);
  // The handler captures nothing, so it does not depend on the row or on this call's locals and
  // can outlive both.
  nfe.OnStatusChange = [](dfe::TVstDFe* sender) { StatusDFe(sender); };
  fatorPreco = Sim(col("CAT"));
  arquivos.Salvar = true;
  arquivos.PathNFe = caminho;
  arquivos.SetSepararPorMes(false);
  arquivos.AdicionarLiteral = true;
  arquivos.EmissaoPathNFe = true;
  arquivos.SalvarEvento = true;
  arquivos.SepararPorCNPJ = false;
  arquivos.SepararPorModelo = false;
  arquivos.PathInu = caminho;
  arquivos.PathEvento = caminho;
  geral.SetModeloDF(nfe::moNFe);
  geral.VersaoDF = nfe::ve400;
  geral.SetIdCSC("");
  geral.SetCSC("");
  // The schema folder belongs to the 4.00 layout chosen above; change the two together.
  arquivos.SetPathSchemas(rtl::HostFolder() + "Schemas/ve400");
}

// Follows ConfigurarNFe with three differences to keep in mind: SALVAR_RESPOSTA stays in force for
// geral.Salvar, the CAT column is not read, and the receipt waits and attempts are fixed here.
void ConfigurarMDFe(mdfe::TVstMDFe& mdfe, const TLinhaEmitente& linha, const std::string& emitente) {
  auto col = [&](const char* nome) { return Coluna(linha, nome); };
  mdfe::TConfiguracoesMDFe& conf = mdfe.Configuracoes();
  mdfe::TGeralConfMDFe& geral = conf.Geral();
  mdfe::TArquivosConfMDFe& arquivos = conf.Arquivos();
  dfe::TWebServicesConf& ws = conf.WebServices();

  const TSenhasEmitente senhas = SenhasDoEmitente(linha, emitente);
  conf.Certificados().SetArquivoPFX(col("CERTIFICADO_CAMINHO"));
  conf.Certificados().SetSenha(senhas.certificado);
  // Hands over the reason when the stored password could not be read, so that the failure shows at
  // signing or sending and not here.
  mdfe.SSL().SetSegredoIlegivel(senhas.ilegivel);
  geral.FormaEmissao = FormaEmissaoDoEmitente(col("FORMA_EMISSAO"), emitente);
  geral.Salvar = Sim(col("SALVAR_RESPOSTA"));
  DefinirUF(ws, col("WEBSERVICE_UF"), emitente);
  geral.SetSSLLib(dfe::libOpenSSL);
  ws.Ambiente = AmbienteDoEmitente(col("WEBSERVICE_AMBIENTE"));
  // The MDF-e has no page column of its own: DANFE_PAGINA sets the orientation of the DAMDFE too.
  if (mdfe::TVstMDFeDAMDFeClass* damdfe = mdfe.DAMDFE()) {
    damdfe->TipoDAMDFe = PaginaRetrato(col("DANFE_PAGINA")) ? foundation::tiRetrato : foundation::tiPaisagem;
    damdfe->Logo = col("LOGOMARCA");
  }
  const std::string caminho = col("CAMINHO_RESPOSTA");
  arquivos.AdicionarLiteral = true;
  arquivos.EmissaoPathMDFe = true;
  arquivos.SetSepararPorMes(false);
  arquivos.PathMDFe = caminho;
  arquivos.Salvar = true;
  geral.VersaoDF = mdfe::ve300;
  ws.Visualizar = Sim(col("VISUALIZAR_MSG"));
  arquivos.SetPathSalvar(caminho);
  DefinirProxy(ws, linha, senhas);
  mdfe.OnStatusChange = [](dfe::TVstDFe* sender) { StatusDFe(sender); };
  // The waits are zero and their adjustment is off, which leaves the five attempts as the limit
  // set here. ConfigurarNFe does not touch these four settings.
  ws.AguardarConsultaRet = 0;
  ws.AjustaAguardaConsultaRet = false;
  ws.SetIntervaloTentativas(0);
  ws.SetTentativas(5);
}

}  // namespace plugin
