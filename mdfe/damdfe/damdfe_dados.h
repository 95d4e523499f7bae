#pragma once
// The DAMDFE's report data: the nineteen named data sets the DAMDFE and
// MDF-e event templates bind to, filled from one manifest or from the
// component's event lot. The data-set and field names are the templates'
// interface.
#include <memory>
#include <string>
#include <vector>

#include "report/data_sets_relatorio.h"
#include "rtl/data_set.h"

namespace mdfe {

class TMDFe;
class TEventoMDFe;
class TVstMDFeDAMDFeClass;

class TDAMDFeDados {
public:
  explicit TDAMDFeDados(TVstMDFeDAMDFeClass& Owner);
  ~TDAMDFeDados();
  TDAMDFeDados(const TDAMDFeDados&) = delete;
  TDAMDFeDados& operator=(const TDAMDFeDados&) = delete;

  // The manifest and the event lot to print; not owned.
  TMDFe* MDFe = nullptr;
  TEventoMDFe* EventoMDFe = nullptr;
  // Set when an event printed comes from the test environment (report variable HOMOLOGACAO).
  bool Homologacao = false;

  // The data set of a template name (nullptr when there is none of that name).
  rtl::TClientDataSet* DataSet(const std::string& Nome);
  // The nineteen names, in the order the templates list them.
  static const std::vector<std::string>& NomesDataSets();

  // Every data set but Eventos emptied and filled from MDFe.
  void PreencherDadosMDFe();
  // Eventos emptied and filled from EventoMDFe.
  void PreencherEventosMDFe();
  // The issuer's municipality in capitals without accents; an apostrophe and
  // other signs are dropped, other characters above 127 become blanks.
  static std::string NormalizarTextoMDFe(const std::string& Texto);

private:
  rtl::TClientDataSet& DS(const char* Nome);
  void PreencherParametros();
  void PreencherIdentificacao();
  void PreencherEmitente();
  void PreencherDocumentos();
  void PreencherModalRodo();
  void PreencherAquaviario();
  void PreencherLayout300();

  TVstMDFeDAMDFeClass& FOwner;
  report::TDataSetsRelatorio FDataSets;
};

}  // namespace mdfe
