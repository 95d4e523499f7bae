#pragma once
// TFormPrincipal: the plug-in's main window, built inside the host's window.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/configuration/configurar_componentes.h"
#include "plugin/services/arquivo_escolhido.h"
#include "plugin/services/servicos_janela.h"
#include "plugin/shell/guarda.h"

class QComboBox;
class QTabWidget;

namespace hostdb {
class TQuorCDDBComboBox;
class TQuorIBDatabase;
class TQuorIBQuery;
class TQuorIBTransaction;
}  // namespace hostdb

namespace mdfe {
class TVstMDFe;
}

namespace nfe {
class TVstNFe;
}

namespace rtl {
class TClientDataSet;
}

namespace plugin {

class TPaginaPedidos;
class TPaginaNFeEmitidas;
class TComandosNFeEmitidas;
class TPaginaMDFeEmitidos;

class TFormPrincipal : public QWidget {
public:
  explicit TFormPrincipal(QWidget* pai);
  ~TFormPrincipal() override;

  int32_t NumeroPlugin = 0;

  // Databases first: the transactions and queries on them go before them.
  std::unique_ptr<hostdb::TQuorIBDatabase> AIBZendro;
  std::unique_ptr<hostdb::TQuorIBDatabase> DBSuporte;
  std::unique_ptr<hostdb::TQuorIBTransaction> IBTransEmitentes, IBTransGeral;
  std::unique_ptr<hostdb::TQuorIBQuery> Qry_Emitentes, Qry_Geral;
  std::unique_ptr<nfe::TVstNFe> NfeConsulta;
  std::unique_ptr<mdfe::TVstMDFe> MDFeConsulta;

  // Top bar.
  hostdb::TQuorCDDBComboBox* CCDs = nullptr;
  QComboBox* CRazao = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* TabEmissao = nullptr;
  QWidget* TabNFeEmitidas = nullptr;
  QWidget* TabMDFeEmitidos = nullptr;

  // The file dialog the XML commands share; each leaves its settings for the next.
  TOpenDialog OpenDialog1;
  // What the pages and their commands are lent; it outlives them.
  TServicosJanela Servicos;

  std::unique_ptr<TPaginaPedidos> PaginaPedidos;      // "Emissão"
  std::unique_ptr<TPaginaNFeEmitidas> PaginaNFe;      // "NF-e Emitidas"
  std::unique_ptr<TComandosNFeEmitidas> ComandosNFe;  // its summaries, export, e-mails
  std::unique_ptr<TPaginaMDFeEmitidos> PaginaMDFe;    // "MDF-e Emitidos"

  // Start-up: the host database on the path given by the host with its user
  // and password, then the support database of the settings file with the
  // same parameter lines; both connected at once.
  void ConectarBancos(const std::string& banco, const std::string& usuario, const std::string& senha);
  // The issuer selector from EMITENTE_NFE, on its first entry.
  void CarregarEmitentes();
  // The centre selector from the host's centre cache, on the settings' default centre.
  void CarregarCentros();
  // Rewrites the vehicle, driver and operation-nature caches from the host database.
  void AtualizarCaches();
  // The text after the first "|" of the selected issuer entry, trimmed.
  std::string ChaveEmitente() const;
  // The selected issuer's row of EMITENTE_NFE, every column as text.
  TLinhaEmitente LerEmitente();
  void ConfigurarNFe(nfe::TVstNFe& componente);
  void ConfigurarMDFe(mdfe::TVstMDFe& componente);

  // Handlers.
  void CCDsClick();  // after the selector reconnected the host database
  void CRazaoChange();

  // The application's exception event.
  void TratarExcecao(const TExcecao& e);
  // Name of the window's control that has the focus, "" when none.
  std::string ControleComFoco() const;
  // The window's caption (the module's name in the error log).
  std::string Modulo() const;

  // Sets the pages' four date fields to today.
  void DatasDeHoje();
  // Fills the host's window (the form is maximised inside it).
  void MostrarMaximizada();

protected:
  void closeEvent(QCloseEvent* e) override;  // FormClose
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  std::unique_ptr<rtl::TClientDataSet> centros_;  // the selector's centre list
  void FormCreate();
  void CriarPaginaPedidos();
  void CriarPaginaNFe();
  void CriarPaginaMDFe();
};

}  // namespace plugin
