#pragma once
// What the main window lends its pages and their commands: the company's
// databases, the selected issuer, the window's own NF-e and MDF-e components
// and the file dialog the XML commands share. The window fills it once and
// outlives every page that holds it.
#include <functional>
#include <string>

#include "plugin/configuration/configurar_componentes.h"

class QWidget;

namespace hostdb {
class TQuorIBDatabase;
class TQuorIBQuery;
}  // namespace hostdb

namespace mdfe {
class TVstMDFe;
}

namespace nfe {
class TVstNFe;
}

namespace plugin {

struct TOpenDialog;

struct TServicosJanela {
  QWidget* Janela = nullptr;  // the parent of the commands' dialogs
  hostdb::TQuorIBDatabase* AIBZendro = nullptr;
  hostdb::TQuorIBDatabase* DBSuporte = nullptr;
  hostdb::TQuorIBQuery* Qry_Emitentes = nullptr;  // the issuer selector's rows
  nfe::TVstNFe* NfeConsulta = nullptr;
  mdfe::TVstMDFe* MDFeConsulta = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  // The issuer key of the selected entry, and that issuer's row of EMITENTE_NFE.
  std::function<std::string()> ChaveEmitente;
  std::function<TLinhaEmitente()> LerEmitente;
  // A component configured for the selected issuer.
  std::function<void(nfe::TVstNFe&)> ConfigurarNFe;
  std::function<void(mdfe::TVstMDFe&)> ConfigurarMDFe;
  // The texts of the issuer and centre selectors (the order list's statement reads them).
  std::function<std::string()> TextoEmitente, TextoCentro;
};

}  // namespace plugin
