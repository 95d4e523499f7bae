#pragma once
// TMDFeRetRecepcao polls the receipt of the sent lot until it is processed
// and merges each protocol into its manifest (building and saving the
// processed manifest); TMDFeRecibo asks the receipt service once.
#include <memory>
#include <string>

#include "dfe/recibo_lote.h"
#include "dfe/resposta_soap.h"
#include "mdfe/cons_reci_mdfe.h"
#include "mdfe/mdfe_web_service.h"

namespace mdfe {

// What the receipt clients share: the request consReciMDFe of Recibo and
// the reading of its answer into MDFeRetorno and the client's fields.
class TMDFeWebServiceRecibo : public dfe::TReciboLoteDFe<TMDFeWebServiceLote, TRetConsReciMDFe> {
public:
  TMDFeWebServiceRecibo(TVstMDFe& AOwner, TManifestos& Manifestos);
  ~TMDFeWebServiceRecibo() override;
  void Clear() override;

  std::string Recibo;
  TRetConsReciMDFe& MDFeRetorno() { return *FRetorno; }

protected:
  TLayoutMDFe LayoutDoLote() const override { return lmRetRecepcao; }
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // Reads the answer; gives its cStat.
  int LerResposta();
};

class TMDFeRetRecepcao : public TMDFeWebServiceRecibo {
public:
  TMDFeRetRecepcao(TVstMDFe& AOwner, TManifestos& Manifestos);
  const char* ClassName() const override { return "TMDFeRetRecepcao"; }
  void Clear() override;
  // The polling: at most Tentativas + 1 queries while the lot is in
  // processing (105); true when a manifest of the list is confirmed.
  bool Executar() override;

  std::string ChaveRetorno;
  std::string NumeroProtocolo;
  // Waits between queries; tests replace it.
  dfe::TDormir Dormir;

protected:
  // The state of the component stays stmRetRecepcao between the queries.
  void EncerrarServico() override {}
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string PrefixoArquivo() override;

private:
  bool TratarRecibo();
};

class TMDFeRecibo : public TMDFeWebServiceRecibo {
public:
  TMDFeRecibo(TVstMDFe& AOwner, TManifestos& Manifestos);
  const char* ClassName() const override { return "TMDFeRecibo"; }
  void Clear() override;

protected:
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
};

// The protocol's fields from one holder of them to another (an answer's
// protMDFe item, a manifest's procMDFe, a query's protocol).
template <class D, class S>
void CopiarProtocoloMDFe(D& d, const S& s) {
  d.tpAmb = s.tpAmb;
  d.verAplic = s.verAplic;
  d.chMDFe = s.chMDFe;
  d.dhRecbto = s.dhRecbto;
  d.nProt = s.nProt;
  d.digVal = s.digVal;
  d.cStat = s.cStat;
  d.xMotivo = s.xMotivo;
}

// Hands the authority's protocol of a manifest to the first manifest of
// the list with its key: checks the digest (ValidarDigest), fills procMDFe,
// and for an authorised protocol (100) builds the processed manifest
// (the signed manifest and protMDFe as received) and saves it.
void MesclarProtocoloMDFe(TVstMDFe& Componente, TManifestos& Manifestos,
                          const TProtMDFeCollectionItem& Protocolo, const std::string& VersaoDados);

}  // namespace mdfe
