#pragma once
// The model of one MDF-e event (its infEvento group with the detail group
// detEvento: cancellation, closing, driver inclusion) and of the
// authority's registration of one event.
#include <string>

#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "rtl/datetime.h"

namespace mdfe {

class TDetEvento {
public:
  std::string descEvento;  // as read; the writer writes TInfEvento::DescEvento()
  std::string nProt;
  rtl::TDateTime dtEnc = 0;
  int cUF = 0;
  int cMun = 0;
  std::string xJust;
  std::string xNome;
  std::string CPF;
};

class TInfEvento {
public:
  std::string Id;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string CNPJ;  // CNPJ or CPF of the author
  // The stored authority, or the state code of the key when none is stored.
  int cOrgao() const;
  void SetcOrgao(int Valor) { cOrgao_ = Valor; }
  std::string chMDFe;
  rtl::TDateTime dhEvento = 0;
  foundation::TfisTpEvento tpEvento = foundation::teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  TDetEvento detEvento;

  // The six-digit code of tpEvento.
  std::string TipoEvento() const;
  // descEvento of the type; empty for types without one.
  std::string DescEvento() const;

private:
  int cOrgao_ = 0;
};

// The printed description of a type; "Não Definido" for types without one.
std::string DescricaoTipoEvento(foundation::TfisTpEvento Tipo);

// The authority's registration of one event.
class TRetInfEvento {
public:
  std::string Id;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chMDFe;
  foundation::TfisTpEvento tpEvento = foundation::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  rtl::TDateTime dhRegEvento = 0;
  std::string nProt;  // the event's registration protocol
  std::string XML;    // the answer's infEvento element as received
  std::string NomeArquivo;  // the saved processed event
};

}  // namespace mdfe
