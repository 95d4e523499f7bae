#pragma once
// The model of one MDF-e event (its infEvento group with the detail group
// detEvento: cancellation, closing, driver inclusion) and of the
// authority's registration of one event.
#include <string>

#include "dfe/evento_dfe.h"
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

class TInfEvento : public dfe::TInfEventoDFe<TDetEvento, foundation::deMDFe> {
public:
  // The stored authority, or the state code of the key when none is stored.
  int cOrgao() const;
  std::string chMDFe;
};

// The printed description of a type; "Não Definido" for types without one.
std::string DescricaoTipoEvento(foundation::TfisTpEvento Tipo);

// The authority's registration of one event.
class TRetInfEvento : public dfe::TRetInfEventoDFe {
public:
  std::string chMDFe;
};

}  // namespace mdfe
