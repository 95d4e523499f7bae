#pragma once
// The page "MDF-e Emitidos": the issuer's open manifests and the commands
// that follow an issued manifest (refresh, import, print, cancel, close).
#include <memory>
#include <string>
#include <vector>

#include "plugin/services/servicos_janela.h"

class QAction;
class QMenu;
class QPushButton;
class QTableView;
class QWidget;

namespace hostdb {
class TDataSetModel;
class TQuorIBQuery;
class TQuorIBTransaction;
}  // namespace hostdb

namespace mdfe {
class TMDFe;
}

namespace plugin {


// The closing's choices: "CODE | NAME" of each unloading municipality of the final unloading state, in order.
std::vector<std::string> MunicipiosEncerramento(const mdfe::TMDFe& m);

class TPaginaMDFeEmitidos {
public:
  TPaginaMDFeEmitidos(const TServicosJanela& janela, QWidget* pagina);
  ~TPaginaMDFeEmitidos();

  std::unique_ptr<hostdb::TQuorIBTransaction> IBTransMDFe;
  std::unique_ptr<hostdb::TQuorIBQuery> Qry_MDFe;
  QPushButton* BtConsultarMDFe = nullptr;
  QPushButton* BtMDFe = nullptr;
  QMenu* MenuMDFe = nullptr;
  QAction *Atualizar1 = nullptr, *Importar2 = nullptr, *MenuItem6 = nullptr, *ImprimirXML1 = nullptr,
          *MenuItem7 = nullptr, *Encerrar1 = nullptr, *EncerrarXML1 = nullptr;
  QTableView* Grade3 = nullptr;
  hostdb::TDataSetModel* DS_MDFe = nullptr;

  // The open (authorised or other) manifests of the issuer's legal name.
  void ConsultarMDFe(const std::string& razao);
  void BtConsultarMDFeClick();
  void ImportarXMLMDFe(const std::string& arquivo);

  void Atualizar1Click();
  void Importar2Click();
  void MenuItem6Click();  // Imprimir
  void ImprimirXML1Click();
  void MenuItem7Click();  // Cancelar
  void Encerrar1Click();
  void EncerrarXML1Click();

  // The manifest file of the list's row; "" when there is none.
  std::string ArquivoDaLinha();

private:
  void Encerrar(const std::string& arquivo, bool daLista);
  // Links the printer, configures the component and finds the row's file ("" shown as not found).
  std::string PrepararComando();
  // The manifest of the file queried, its row rewritten and the list shown again.
  void AtualizarArquivo(const std::string& arquivo);
  void EnviarEMostrar(int64_t lote, const std::string& arquivo);

  const TServicosJanela& janela_;
};

}  // namespace plugin
