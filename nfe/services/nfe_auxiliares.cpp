/*
 * Fills in the steps of four web service clients: naming the service, building the message from
 * the caller's fields, and reading the answer. In the first three, Clear installs a fresh answer
 * object, DefinirDadosMsg copies the request fields into a message object, and TratarResposta
 * parses the reply into the answer object and derives the result from cStat. The generic sender
 * instead passes the caller's XML through unchanged and leaves the reply uninterpreted. The
 * security-code client also masks the codes while its messages are saved.
 */
#include "nfe/services/nfe_auxiliares.h"

#include <regex>
#include <utility>
#include <vector>

#include "dfe/resposta_soap.h"
#include "foundation/leitor.h"
#include "nfe/services/nfe_status_servico.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

// ---------------------------------------------------------------------------

TNFeConsNFeDest::TNFeConsNFeDest(TVstNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }
TNFeConsNFeDest::~TNFeConsNFeDest() = default;

// Replacing FRet invalidates references handed out earlier by RetConsNFeDest(). The query fields,
// such as CNPJ and ultNSU, keep their values.
void TNFeConsNFeDest::Clear() {
  TNFeWebService::Clear();
  Identificar(stnConsNFeDest, lyNfeConsultaDest, "con-nfe-dest", "nfe-dest");
  FRet = std::make_unique<TRetConsNFeDest>();
}

void TNFeConsNFeDest::DefinirURL() {
  // The section is always "AN", not one derived from the configured state.
  BuscarURL(Componente().NomeModelo(), "AN", ConfiguracoesNFe().WebServices().Ambiente,
            ConfiguracoesNFe().Geral().VersaoDF);
}

void TNFeConsNFeDest::DefinirServicoEAction() {
  DefinirServicoWsdl("NfeConsultaDest", "/nfeConsultaNFDest");
}

void TNFeConsNFeDest::DefinirDadosMsg() {
  TConsNFeDest m;
  m.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  m.CNPJ = CNPJ;
  m.indNFe = indNFe;
  m.indEmi = indEmi;
  m.ultNSU = ultNSU;
  DadosMsg = GerarPedido(m);
}

bool TNFeConsNFeDest::TratarResposta() {
  ExtrairResposta({"nfeConsultaNFDestResult", "nfeResultMsg"});
  LerRetorno(*FRet);
  cStat = FRet->cStat;
  xMotivo = FRet->xMotivo;
  Mensagem = xMotivo;
  // Other codes return false, but FRet, cStat and Mensagem are filled by then and can still be
  // inspected.
  return cStat == 137 || cStat == 138;
}

std::string TNFeConsNFeDest::MensagemDeRetorno() {
  const TRetConsNFeDest& r = *FRet;
  return dfe::ResumoDoRetorno(r) + dfe::LinhaResumo("Recebimento", DataHoraTexto(r.dhResp)) +
         dfe::LinhaResumo("Ind. Continuação", foundation::IndicadorContinuacaoToStr(r.indCont)) +
         dfe::LinhaResumo("Último NSU", r.ultNSU);
}

// ---------------------------------------------------------------------------

TNFeDownloadNFe::TNFeDownloadNFe(TVstNFe& AOwner, TDownloadNFe& Pedido) : TNFeWebService(AOwner), FPedido(Pedido) {
  Clear();
}
TNFeDownloadNFe::~TNFeDownloadNFe() = default;

void TNFeDownloadNFe::Clear() {
  TNFeWebService::Clear();
  Identificar(stnDownloadNFe, lyNfeDownloadNF, "ped-down-nfe", "down-nfe");
  FRet = std::make_unique<TRetDownloadNFe>();
}

void TNFeDownloadNFe::DefinirURL() {
  BuscarURL(Componente().NomeModelo(), "AN", ConfiguracoesNFe().WebServices().Ambiente,
            ConfiguracoesNFe().Geral().VersaoDF);
}

void TNFeDownloadNFe::DefinirServicoEAction() {
  DefinirServicoWsdl("NfeDownloadNF", "/nfeDownloadNF");
}

void TNFeDownloadNFe::DefinirDadosMsg() {
  // A separate message takes the environment from the configuration and leaves the caller's
  // FPedido untouched.
  TDownloadNFe m;
  m.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  m.CNPJ = FPedido.CNPJ;
  for (const TChavesCollectionItem& c : FPedido.Chaves) m.Chaves.New().chNFe = c.chNFe;
  DadosMsg = GerarPedido(m);
}

bool TNFeDownloadNFe::TratarResposta() {
  ExtrairResposta({"nfeDownloadNFResult", "nfeResultMsg"});
  LerRetorno(*FRet);
  static const std::regex kChave("^\\d{44}$");
  TArquivosConfNFe& a = ConfiguracoesNFe().Arquivos();
  for (const TRetNFeCollectionItem& n : FRet->retNFe) {
    // Saved only under a valid key taken from the answer.
    if (n.cStat != 140 || !std::regex_match(n.chNFe, kChave)) continue;
    // In the 44-digit key, the 14 digits after the first six are the issuer's CNPJ, which goes
    // into the choice of folder. The pattern check above also guarantees that substr stays in
    // range.
    const std::string pasta =
        a.MontarPastaDownload("", n.chNFe.substr(6, 14), a.EmissaoPathNFe ? n.dhEmi : rtl::Now());
    Componente().SalvarArquivo(n.chNFe + "-nfe.xml", n.procNFe, pasta);
  }
  cStat = FRet->cStat;
  xMotivo = FRet->xMotivo;
  Mensagem = xMotivo;
  return cStat == 139;
}

std::string TNFeDownloadNFe::MensagemDeRetorno() {
  const TRetDownloadNFe& r = *FRet;
  return dfe::ResumoDoRetorno(r) + dfe::LinhaResumo("Recebimento", DataHoraTexto(r.dhResp));
}

// ---------------------------------------------------------------------------

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TVstNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }
TAdministrarCSCNFCe::~TAdministrarCSCNFCe() = default;

void TAdministrarCSCNFCe::Clear() {
  TNFeWebService::Clear();
  Identificar(stnAdmCSCNFCe, lyAdministrarCSCNFCe, "ped-csc", "csc");
  FRet = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
  DefinirServicoWsdl("CscNFCe", "/admCscNFCe");
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
  TAdmCSCNFCe m;
  m.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  m.raizCNPJ = raizCNPJ;
  m.indOP = indOp;
  m.idCsc = idCsc;
  m.codigoCsc = codigoCsc;
  DadosMsg = GerarPedido(m);
}

bool TAdministrarCSCNFCe::TratarResposta() {
  ExtrairResposta({"cscNFCeResult", "nfeResultMsg"});
  LerRetorno(*FRet);
  cStat = FRet->cStat;
  xMotivo = FRet->xMotivo;
  Mensagem = xMotivo;
  return cStat >= 150 && cStat <= 153;
}

namespace {

// The texts of a call with the security codes masked while they are saved,
// and restored for the rest of the call.
class TCodigosMascarados {
public:
  // Each original is stored before its text is overwritten. The pattern accepts a namespace prefix
  // and attributes, and its lazy middle part stops at the nearest end tag, so two codes in one
  // text are masked separately. An element holding ABC123 keeps its tags and shows eight
  // asterisks, whatever the length of the code.
  TCodigosMascarados(std::initializer_list<std::string*> textos) {
    static const std::regex kCodigo(R"((<(?:[A-Za-z_][\w.-]*:)?codigoCsc(?:\s[^>]*)?>))"
                                    R"([\s\S]*?(</(?:[A-Za-z_][\w.-]*:)?codigoCsc\s*>))");
    for (std::string* t : textos) {
      originais_.emplace_back(t, *t);
      *t = std::regex_replace(*t, kCodigo, "$1********$2");
    }
  }
  // Runs on an exception from the save too, so the strings get their real codes back either way.
  ~TCodigosMascarados() {
    for (auto& [t, original] : originais_) *t = std::move(original);
  }
  TCodigosMascarados(const TCodigosMascarados&) = delete;
  TCodigosMascarados& operator=(const TCodigosMascarados&) = delete;

private:
  std::vector<std::pair<std::string*, std::string>> originais_;
};

}  // namespace

void TAdministrarCSCNFCe::GravarRequisicao() {
  // The object needs a name: an unnamed temporary would restore the codes before the save below
  // runs.
  TCodigosMascarados m{&DadosMsg, &Envelope};
  TNFeWebService::GravarRequisicao();
}

void TAdministrarCSCNFCe::GravarRetorno() {
  TCodigosMascarados m{&RetornoServico, &Resposta};
  TNFeWebService::GravarRetorno();
}

std::string TAdministrarCSCNFCe::MensagemDeRetorno() {
  const TRetAdmCSCNFCe& r = *FRet;
  return dfe::LinhaResumo("Versão Layout", r.versao) +
         dfe::LinhaResumo("Ambiente", foundation::TipoAmbienteToStr(r.tpAmb)) +
         dfe::LinhaResumo("Status Código", rtl::IntToStr(r.cStat)) + dfe::LinhaResumo("Status Descrição", r.xMotivo);
}

// ---------------------------------------------------------------------------

TNFeEnvioWebService::TNFeEnvioWebService(TVstNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

// XMLPedido, URLPedido and SoapActionPedido are left alone, so a request prepared beforehand
// survives a Clear.
void TNFeEnvioWebService::Clear() {
  TNFeWebService::Clear();
  StatusComponente = stnEnvioWebService;
  versao.clear();
  SufixoEnvio.clear();
  SufixoResposta.clear();
}

void TNFeEnvioWebService::DefinirServicoEAction() {
  Servico = SoapActionPedido;
  SoapAction = SoapActionPedido;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
  // The version is read from the caller's XML. GerarVersaoDadosSoap writes it into versaoDados, so
  // this step has to run before that one.
  versao = dfe::VersaoDoPedido(XMLPedido);
  DadosMsg = XMLPedido;
}

bool TNFeEnvioWebService::TratarResposta() {
  // Asks for the SOAP Body itself, since the result element depends on the service the caller
  // chose. No status is checked: true means only that the extraction ended without an exception.
  ExtrairResposta({"Body"});
  return true;
}

}  // namespace nfe
