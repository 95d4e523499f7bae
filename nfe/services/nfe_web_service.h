#pragma once
// TNFeWebService: the base of the NF-e web-service clients. It finds the
// address and version of the client's layout (contingency sections
// included), leaves the SOAP header out from layout 4.00 on, writes the
// versaoDados element and keeps the component's status while the client works.
#include <initializer_list>
#include <string>
#include <string_view>

#include "dfe/dfe_ssl_types.h"
#include "dfe/web_service_documento.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/services/vst_nfe.h"

namespace nfe {

class NotaFiscal;
class TNotasFiscais;

class TNFeWebService : public dfe::TWebServiceDocumento<TVstNFe, TLayoutNFe, TStatusNFe, stnOcioso> {
public:
  explicit TNFeWebService(TVstNFe& AOwner);
  const char* ClassName() const override { return "TNFeWebService"; }

protected:
  TConfiguracoesNFe& ConfiguracoesNFe() const { return Componente().Configuracoes(); }

  void PrepararServico() override;
  void DefinirURL() override;
  void EncerrarServico() override;

  // RetornoServico := the content of the first answer element named so; then
  // ExigirResposta.
  void ExtrairResposta(std::initializer_list<std::string_view> Elementos);
  // Restores the TLS type and the SOAP header saved by PrepararServico.
  void RestaurarPreparacao();
  const std::string& CabecalhoSalvo() const { return FCabecalhoSalvo; }
  // URL, namespace, SOAP action and VersaoDados of LayoutServico in a
  // section of the table, the wanted version given.
  void BuscarURL(const std::string& Modelo, const std::string& Secao,
                 foundation::TfisTipoAmbiente Ambiente, TfisVersaoDF Versao);
  // The same for a lot's model and state (the contingency sections by the form of issue).
  void DefinirURLDoLote(TfisModeloDF Modelo, int cUF, TfisVersaoDF Versao);
  // RetornoServico read by an answer object.
  template <class R>
  void LerRetorno(R& r) {
    r.Leitor().Arquivo = RetornoServico;
    r.LerXml();
  }

private:
  dfe::TSSLType FSSLTypeSalvo = dfe::LT_all;
  std::string FCabecalhoSalvo;
};

// Base of the clients that work on the component's lot (its sending and its
// receipt): the lot's version, model and state come from its first invoice.
class TNFeWebServiceLote : public TNFeWebService {
public:
  TNFeWebServiceLote(TVstNFe& AOwner, TNotasFiscais& Notas, TLayoutNFe LayoutAutorizacao,
                     TLayoutNFe LayoutAnterior);

protected:
  void PrepararServico() override;  // the SOAP header only before 4.00
  void DefinirURL() override;
  // Namespace and action: <Anterior> before the authorisation services,
  // <Autorizacao> before 4.00, else the table's or <Autorizacao4> and
  // <Autorizacao4> + Acao4.
  void DefinirServicoEActionDoLote(const char* Anterior, const char* Autorizacao,
                                   const char* Autorizacao4, const char* Acao4);

  TNotasFiscais& FNotas;
  TfisVersaoDF FVersaoLote = ve400;

private:
  TLayoutNFe FLayoutAutorizacao, FLayoutAnterior;
};

// The state part of a service section: the contingency authoriser under
// SVC-AN/SVC-RS, else the state.
std::string SecaoDoServico(foundation::TfisTipoEmissao FormaEmissao, const std::string& UF);

// What the lot and receipt clients share: the lot's layout version, model and
// state from its first invoice (the configuration's without one).
struct TLoteNFe {
  TfisVersaoDF Versao = ve400;
  TfisModeloDF Modelo = moNFe;
  int cUF = 0;
};
// Raises EVstNFeException when the first invoice's environment is not the configured one.
TLoteNFe LoteDasNotas(TVstNFe& Componente, TNotasFiscais& Notas);

// Hands a final protocol of the authority to its invoice: checks the digest,
// fills procNFe, and for a confirmed protocol builds the nfeProc (the signed
// invoice and protNFe as received) and saves it.
struct TProtocoloRecebido {
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic, chNFe, nProt, digVal, xMotivo;
  rtl::TDateTime dhRecbto = 0;
  int cStat = 0;
  std::string XMLprotNFe;
};
// The protocol's fields from any holder of them (an answer's protNFe items).
template <class P>
TProtocoloRecebido ProtocoloRecebido(const P& p, std::string XMLprotNFe) {
  TProtocoloRecebido r;
  r.tpAmb = p.tpAmb;
  r.verAplic = p.verAplic;
  r.chNFe = p.chNFe;
  r.dhRecbto = p.dhRecbto;
  r.nProt = p.nProt;
  r.digVal = p.digVal;
  r.cStat = p.cStat;
  r.xMotivo = p.xMotivo;
  r.XMLprotNFe = std::move(XMLprotNFe);
  return r;
}
// The first invoice of the list whose key is the protocol's receives it; a
// protocol of no invoice of the list is skipped (false).
bool MesclarProtocolo(TVstNFe& Componente, TNotasFiscais& Notas, const TProtocoloRecebido& Protocolo,
                      const std::string& VersaoDados);

}  // namespace nfe
