/*
 * Lets tests drive the component base and the web-service base through small NF-e and MDF-e
 * families. A component supplies its model name, namespace, schema names and settings; a service
 * holds a plain pointer to its component and reads settings, service addresses and SSL state
 * through it. Each service override fills fields that others read: DefinirURL sets VersaoDados,
 * DefinirDadosMsg writes it into the request, and TratarResposta takes the result out of Resposta.
 * The status lives in the component, so its services share it, and a service must not outlive its
 * component.
 */
#pragma once
// Doubles of an NF-e-like and an MDF-e-like document component and of one
// status-query service each: the overrides the component base and the
// web-service template rely on, enough to run a call end to end.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dfe/configuracoes.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_web_service.h"
#include "dfe/vst_dfe.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace vst_test {

// Points the host folder (beside which the override table is looked for) at
// a folder of the test, and restores the default rule afterwards.
class ScopedHostFolder {
public:
  explicit ScopedHostFolder(const std::string& folder) { rtl::SetHostFolder(folder); }
  // Sets the empty folder, not the one in force before, so an inner guard that ends also cancels
  // the setting of an outer one.
  ~ScopedHostFolder() { rtl::SetHostFolder(""); }
  // A copy would reset the folder at its own end while the first guard is still in use.
  ScopedHostFolder(const ScopedHostFolder&) = delete;
  ScopedHostFolder& operator=(const ScopedHostFolder&) = delete;
};

// ---------------------------------------------------------------------------
// Component doubles

class TConfiguracoesNFeTeste : public dfe::TConfiguracoes {
public:
  // Names the settings section and the service table resource of this family; the body runs after
  // the base is built, so these values replace any the base has set.
  explicit TConfiguracoesNFeTeste(dfe::TVstDFe* AOwner) : TConfiguracoes(AOwner) {
    SecaoIni = "NFe";
    WebServices().NomeRecurso = "VstNFeServicos";
  }
};

class TConfiguracoesMDFeTeste : public dfe::TConfiguracoes {
public:
  explicit TConfiguracoesMDFeTeste(dfe::TVstDFe* AOwner) : TConfiguracoes(AOwner) {
    SecaoIni = "MDFe";
    WebServices().NomeRecurso = "VstMDFeServicos";
  }
};

// Status of the family components, reported through OnStatusChange.
enum TStatusTeste { stIdle, stServico, stEmail };

// Holds the status that the component and its services both change. It starts idle, so a first
// change to stIdle reports nothing.
class TVstFamiliaTeste : public dfe::TVstDFe {
public:
  TStatusTeste Status() const { return FStatus; }
  // Reports real changes only, so repeated calls to Clear on an idle component stay silent. The
  // field is set before the event fires, which lets a handler read the new status from Status().
  void SetStatus(TStatusTeste s) {
    if (s == FStatus) return;
    FStatus = s;
    if (OnStatusChange) OnStatusChange(this);
  }

private:
  TStatusTeste FStatus = stIdle;
};

class TVstNFeTeste : public TVstFamiliaTeste {
public:
  bool NFCe = false;  // the configured model: NFC-e (65) or NF-e (55)

  std::string NomeModelo() override { return NFCe ? "NFCe" : "NFe"; }
  std::string GetNameSpaceURI() override { return "http://www.portalfiscal.inf.br/nfe"; }
  // Finds the schema by service name without regard to case. An unknown service gives an empty
  // string, not an error.
  std::string NomeSchemaDoServico(const std::string& NomeServico) override {
    static const std::pair<const char*, const char*> kSchemas[] = {
        {"NfeStatusServico", "consStatServ"}, {"NFeAutorizacao", "enviNFe"},
        {"NFeRetAutorizacao", "consReciNFe"}, {"NfeConsultaProtocolo", "consSitNFe"},
        {"NfeInutilizacao", "inutNFe"},       {"RecepcaoEvento", "envEvento"},
        {"NfeConsultaCadastro", "consCad"},   {"NFeDistribuicaoDFe", "distDFeInt"},
    };
    for (const auto& [servico, schema] : kSchemas)
      if (rtl::SameText(servico, NomeServico)) return schema;
    return "";
  }
  dfe::TConfiguracoes& ConfiguracoesNFe() { return Configuracoes(); }

  // Wraps the base's sending in the stEmail status, so a handler of OnStatusChange sees one change
  // before it and one after it, whether the sending succeeds or fails.
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const rtl::TStringList* sMensagem = nullptr, const rtl::TStringList* sCC = nullptr,
                   const rtl::TStringList* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                   const std::string& NomeArq = "", const rtl::TStringList* sReplyTo = nullptr) override {
    SetStatus(stEmail);
    try {
      TVstDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo);
    } catch (...) {
      // Without this reset a failed sending would leave the component in stEmail. The bare throw
      // then passes on the same exception with its type kept.
      SetStatus(stIdle);
      throw;
    }
    SetStatus(stIdle);
  }

protected:
  std::string GetAbout() const override { return "VstNFe Ver: 2.0.0a"; }
  // Gives the base this family's settings object and its ownership. A constructor of the base
  // would not reach this override, since virtual calls there stop at the class being built.
  std::unique_ptr<dfe::TConfiguracoes> CriarConfiguracoes() override {
    return std::make_unique<TConfiguracoesNFeTeste>(this);
  }
};

// The NF-e double without schema names: the table alone decides the version.
class TVstDFeSemSchema : public TVstNFeTeste {
public:
  std::string NomeSchemaDoServico(const std::string&) override { return ""; }
};

// The MDF-e counterpart has no EnviarEmail override, so sending mail does not put it in stEmail.
class TVstMDFeTeste : public TVstFamiliaTeste {
public:
  std::string NomeModelo() override { return "MDFe"; }
  std::string GetNameSpaceURI() override { return "http://www.portalfiscal.inf.br/mdfe"; }
  std::string NomeSchemaDoServico(const std::string& NomeServico) override {
    // RecepcaoEvento is a service of both families but has another schema here: eventoMDFe in
    // place of envEvento.
    static const std::pair<const char*, const char*> kSchemas[] = {
        {"MDFeStatusServico", "consStatServMDFe"}, {"MDFeRecepcao", "enviMDFe"},
        {"MDFeRetRecepcao", "consReciMDFe"},       {"MDFeConsultaProtocolo", "consSitMDFe"},
        {"RecepcaoEvento", "eventoMDFe"},          {"MDFeConsNaoEnc", "consMDFeNaoEnc"},
        {"MDFeDistDFeInt", "distDFeInt"},
    };
    for (const auto& [servico, schema] : kSchemas)
      if (rtl::SameText(servico, NomeServico)) return schema;
    return "";
  }

protected:
  std::string GetAbout() const override { return "VstMDFe Ver: 2.0.0a"; }
  std::unique_ptr<dfe::TConfiguracoes> CriarConfiguracoes() override {
    return std::make_unique<TConfiguracoesMDFeTeste>(this);
  }
};

// ---------------------------------------------------------------------------
// Web-service doubles

// The text of the first <tag ...>...</tag> element of xml, tags included.
inline std::string ExtrairGrupo(const std::string& xml, const std::string& tag) {
  size_t i = xml.find("<" + tag);
  while (i != std::string::npos) {
    // The character after the name tells a whole name from a longer one. With the tag
    // retConsStatServ, the text "<retConsStatServMDFe" has an M there, so the search goes on. At
    // the end of the text '\0' stands in, which keeps the index in range and matches no accepted
    // character.
    const char c = i + tag.size() + 1 < xml.size() ? xml[i + tag.size() + 1] : '\0';
    if (c == '>' || c == ' ' || c == '/') break;
    i = xml.find("<" + tag, i + 1);
  }
  if (i == std::string::npos) return "";
  const std::string fim = "</" + tag + ">";
  // Takes the first end tag after the start, so a nested element of the same name would end the
  // group early. With no end tag the result is empty.
  const size_t f = xml.find(fim, i);
  return f == std::string::npos ? "" : xml.substr(i, f + fim.size() - i);
}

// Looks for the bare start tag, so an element that carries attributes is not matched.
inline std::string LerCampo(const std::string& xml, const std::string& tag) {
  return rtl::TextBetween(xml, "<" + tag + ">", "</" + tag + ">");
}

// Base of the NF-e service doubles: it chooses the address and version, and brackets a call with
// the component's status and the settings the call may change.
class TNFeWebServiceTeste : public dfe::TDFeWebService {
public:
  // Within this constructor Clear runs this class's version even for a derived object, so a
  // derived class has to call its own Clear again. FNFe is set before the body because Clear uses
  // it.
  explicit TNFeWebServiceTeste(TVstNFeTeste* AOwner) : TDFeWebService(AOwner), FNFe(AOwner) {
    Clear();
  }
  const char* ClassName() const override { return "TNFeWebServiceTeste"; }

  std::string NomeServicoLayout;  // key of the service table
  double VersaoLayout = 4.00;     // configured layout version
  std::string UFServico;          // "AN" for the national services; empty: the configured state

  // Besides its own fields it resets state of the component: the status goes to idle and the
  // client certificate for HTTP is switched on again.
  void Clear() override {
    TDFeWebService::Clear();
    FNFe->SetStatus(stIdle);
    FNFe->SSL().UseCertificateHTTP = true;
  }

protected:
  void PrepararServico() override {
    TDFeWebService::PrepararServico();
    // Saves the SSL type and the header element so that EncerrarServico can put them back; the SSL
    // type belongs to the component and would otherwise carry over to its later calls.
    FSSLTypeAnterior = FNFe->SSL().SSLType;
    FCabecalhoAnterior = ElementoCabecalho;
    // Version 4.00 goes without a header element. The test compares text, so VersaoDados must
    // already hold the two-decimal form DefinirURL writes; "4.0" would not match.
    if (VersaoDados == "4.00") ElementoCabecalho.clear();
    FNFe->SetStatus(stServico);
  }
  void DefinirURL() override {
    const dfe::TConfiguracoes& c = FNFe->Configuracoes();
    // A state given in UFServico wins. Otherwise the SVC-AN and SVC-RS contingency forms choose
    // their own entry in the table, and the remaining forms use the configured state.
    std::string uf = UFServico;
    if (uf.empty()) {
      const auto forma = c.Geral().FormaEmissao;
      uf = forma == foundation::teSVCAN   ? "SVC-AN"
           : forma == foundation::teSVCRS ? "SVC-RS"
                                          : c.WebServices().UF();
    }
    // The lookup gets a copy, so VersaoLayout keeps the configured value for the next call.
    // VersaoDados is formatted from the copy after the lookup; 4.0 gives "4.00".
    double versao = VersaoLayout;
    FNFe->BuscarServico(FNFe->NomeModelo(), uf, c.WebServices().Ambiente, NomeServicoLayout,
                        versao, URL, Servico, SoapAction);
    VersaoDados = rtl::FormatFloat("0.00", versao);
  }
  std::string GerarVersaoDadosSoap() override {
    return "<versaoDados>" + VersaoDados + "</versaoDados>";
  }
  // Undoes PrepararServico and relies on it having run first: before that the saved values are
  // LT_all and an empty header name.
  void EncerrarServico() override {
    FNFe->SSL().SSLType = FSSLTypeAnterior;
    ElementoCabecalho = FCabecalhoAnterior;
    FNFe->SetStatus(stIdle);
  }

  TVstNFeTeste* FNFe;

private:
  dfe::TSSLType FSSLTypeAnterior = dfe::LT_all;
  std::string FCabecalhoAnterior;
};

// The NF-e status query (consStatServ / retConsStatServ).
class TNFeStatusServicoTeste : public TNFeWebServiceTeste {
public:
  // Calls Clear again because the call in the parent's constructor did not reach this class, and
  // the file suffixes are set there.
  explicit TNFeStatusServicoTeste(TVstNFeTeste* AOwner) : TNFeWebServiceTeste(AOwner) {
    NomeServicoLayout = "NfeStatusServico";
    Clear();
  }
  const char* ClassName() const override { return "TNFeStatusServico"; }

  std::string cStat, xMotivo;
  std::string Prefixo;  // file-name prefix; empty: the base's date-time

  // Drops the last answer but leaves NomeServicoLayout, VersaoLayout, UFServico and Prefixo alone,
  // so a configured service can be run again.
  void Clear() override {
    TNFeWebServiceTeste::Clear();
    SufixoEnvio = "ped-sta";
    SufixoResposta = "sta";
    cStat.clear();
    xMotivo.clear();
  }

protected:
  // Fills in just what the service table left blank. Servico must be settled first, since the
  // default action is built from it.
  void DefinirServicoEAction() override {
    if (Servico.empty()) Servico = PrefixoWsdl() + "NFeStatusServico4";
    if (SoapAction.empty()) SoapAction = Servico + "/nfeStatusServicoNF";
  }
  // Needs VersaoDados from DefinirURL; the version attribute would otherwise not match the service
  // chosen.
  void DefinirDadosMsg() override {
    const dfe::TConfiguracoes& c = FNFe->Configuracoes();
    DadosMsg = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" +
               VersaoDados + "\"><tpAmb>" + rtl::IntToStr(c.WebServices().AmbienteCodigo()) +
               "</tpAmb><cUF>" + rtl::IntToStr(c.WebServices().UFCodigo()) +
               "</cUF><xServ>STATUS</xServ></consStatServ>";
  }
  // Status 107 alone counts as success. cStat and xMotivo are stored before the result is known,
  // so MensagemDeRetorno can report a refusal too.
  bool TratarResposta() override {
    RetornoServico = ExtrairGrupo(Resposta, "retConsStatServ");
    ExigirResposta();
    cStat = LerCampo(RetornoServico, "cStat");
    xMotivo = LerCampo(RetornoServico, "xMotivo");
    Mensagem = xMotivo;
    return cStat == "107";
  }
  std::string MensagemDeRetorno() override { return "Status: " + cStat + " - " + xMotivo; }
  // The text is the same for whatever exception is passed.
  std::string MensagemDeErro(const std::exception&) override {
    return "WebService Consulta Status serviço:";
  }
  std::string PrefixoArquivo() override {
    return Prefixo.empty() ? TNFeWebServiceTeste::PrefixoArquivo() : Prefixo;
  }
};

// Simpler than the NF-e base: it changes no SSL type or header element during a call, so there is
// nothing to save and restore but the status.
class TMDFeWebServiceTeste : public dfe::TDFeWebService {
public:
  // The element names are set once here, and this class's Clear does not set them again.
  explicit TMDFeWebServiceTeste(TVstMDFeTeste* AOwner) : TDFeWebService(AOwner), FMDFe(AOwner) {
    ElementoCabecalho = "mdfeCabecMsg";
    ElementoCorpo = "mdfeDadosMsg";
    Clear();
  }
  const char* ClassName() const override { return "TMDFeWebServiceTeste"; }

  std::string NomeServicoLayout;
  double VersaoLayout = 3.00;

  void Clear() override {
    TDFeWebService::Clear();
    FMDFe->SetStatus(stIdle);
  }

protected:
  void PrepararServico() override {
    TDFeWebService::PrepararServico();
    FMDFe->SetStatus(stServico);
  }
  // Uses the configured state in every case, with no contingency choice, and asks the table for
  // the address alone. Servico and SoapAction are therefore left to DefinirServicoEAction.
  void DefinirURL() override {
    const dfe::TConfiguracoes& c = FMDFe->Configuracoes();
    double versao = VersaoLayout;
    FMDFe->BuscarURLServico(FMDFe->NomeModelo(), c.WebServices().UF(), c.WebServices().Ambiente,
                            NomeServicoLayout, versao, URL);
    VersaoDados = rtl::FormatFloat("0.00", versao);
  }
  std::string GerarVersaoDadosSoap() override {
    return "<versaoDados>" + VersaoDados + "</versaoDados>";
  }
  void EncerrarServico() override { FMDFe->SetStatus(stIdle); }

  TVstMDFeTeste* FMDFe;
};

class TMDFeStatusServicoTeste : public TMDFeWebServiceTeste {
public:
  explicit TMDFeStatusServicoTeste(TVstMDFeTeste* AOwner) : TMDFeWebServiceTeste(AOwner) {
    NomeServicoLayout = "MDFeStatusServico";
    Clear();
  }
  const char* ClassName() const override { return "TMDFeStatusServico"; }

  std::string cStat;

  // Sets the suffixes again after the parent's Clear and drops the last status; the service name
  // and layout version stay.
  void Clear() override {
    TMDFeWebServiceTeste::Clear();
    SufixoEnvio = "ped-sta";
    SufixoResposta = "sta";
    cStat.clear();
  }

protected:
  // Sets both values without checking for earlier ones, as DefinirURL does not request them from
  // the table. The action is built from Servico, so that comes first.
  void DefinirServicoEAction() override {
    Servico = PrefixoWsdl() + "MDFeStatusServico";
    SoapAction = Servico + "/mdfeStatusServicoMDF";
  }
  // Unlike the NF-e request, this one carries no state code, just the environment and the fixed
  // STATUS word.
  void DefinirDadosMsg() override {
    const dfe::TConfiguracoes& c = FMDFe->Configuracoes();
    DadosMsg = "<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"" +
               VersaoDados + "\"><tpAmb>" + rtl::IntToStr(c.WebServices().AmbienteCodigo()) +
               "</tpAmb><xServ>STATUS</xServ></consStatServMDFe>";
  }
  // Reads the fields from the extracted group and not from the whole answer, so a cStat elsewhere
  // in the envelope is not picked up. Success again means 107, and the reason goes straight to
  // Mensagem.
  bool TratarResposta() override {
    RetornoServico = ExtrairGrupo(Resposta, "retConsStatServMDFe");
    cStat = LerCampo(RetornoServico, "cStat");
    Mensagem = LerCampo(RetornoServico, "xMotivo");
    return cStat == "107";
  }
};

}  // namespace vst_test
