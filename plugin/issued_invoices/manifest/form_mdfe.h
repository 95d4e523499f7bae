#pragma once
// TFormMDFe ("Emissão de MDF-e"): the manifest dialog. It collects the
// drivers, the vehicle, the route and the final unloading state for the
// invoices it lists by municipality, sends the manifest through its own
// MDF-e component and, when the send succeeds, stores the number as the
// issuer's last and writes the manifest row.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "dfe/envio_pendente.h"
#include "plugin/configuration/configurar_componentes.h"
#include "plugin/issued_invoices/manifest/gerar_mdfe.h"
#include "rtl/data_set.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace hostdb {
class TIBDatabase;
class TQuorIBQuery;
class TQuorIBTransaction;
}  // namespace hostdb

namespace mdfe {
class TProtMDFeCollectionItem;
class TVstMDFe;
}

namespace plugin {

class TFormMDFe : public QDialog {
public:
  TFormMDFe();
  ~TFormMDFe() override;

  std::unique_ptr<mdfe::TVstMDFe> MDFeEmissao;
  std::unique_ptr<hostdb::TQuorIBTransaction> Tr_Geral2;
  std::unique_ptr<hostdb::TQuorIBQuery> Qry_Geral2;

  // What the "Emitir MDF-e" command hands over.
  hostdb::TIBDatabase* Banco = nullptr;
  std::string Razao;  // the issuer's legal name
  TLinhaEmitente Emitente;
  std::unique_ptr<rtl::TClientDataSet> Motoristas;  // seg11.data
  std::unique_ptr<rtl::TClientDataSet> Veiculos;    // seg10.data
  TVeiculoMDFe Veiculo;                             // the chosen vehicle's values

  QTabWidget* Paginas = nullptr;
  QLineEdit* ENumero = nullptr;
  QPlainTextEdit* MInfo = nullptr;
  QComboBox* CMotoristas = nullptr;
  QLineEdit* ECPF = nullptr;
  QListWidget* LCondutores = nullptr;
  QPushButton* BtAdicionarCondutor = nullptr;
  QPushButton* BtExcluirCondutor = nullptr;
  QComboBox* CVeiculos = nullptr;
  QComboBox* CUFs = nullptr;
  QListWidget* LPercurso = nullptr;
  QPushButton* BtAdicionarPer = nullptr;
  QPushButton* BtExcluirPer = nullptr;
  QTreeWidget* LNFe = nullptr;
  QComboBox* CUFDest = nullptr;
  QPushButton* BtEnviar = nullptr;
  QPushButton* BtFechar = nullptr;
  QPushButton* BtStatus = nullptr;

  // Handlers.
  void CMotoristasChange();
  void BtAdicionarCondutorClick();
  void BtExcluirCondutorClick();
  void BtAdicionarPerClick();
  void BtExcluirPerClick();
  void CVeiculosChange();
  void BtFecharClick();
  void BtStatusClick();
  void BtEnviarClick();

  // The invoice tree as the generator reads it.
  std::vector<TNoMDFe> ArvoreNotas() const;
  // The issuer's last manifest number, on Qry_Geral2.
  int UltimoNumero();

private:
  dfe::TOperacoesReconciliacao Operacoes();
  void Adotar(const dfe::TEnvioPendente& envio, const std::string& assinado);
  // The row and the number of the manifest just authorised; when they fail,
  // the manifest stays loaded and the next press writes them instead of sending.
  bool GravarAutorizado();

  std::unique_ptr<dfe::TEnviosPendentes> pendentes_;
  std::unique_ptr<mdfe::TProtMDFeCollectionItem> protocolo_;  // the last one a reconciliation query gave
  bool gravacaoPendente_ = false;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;  // ENumeroKeyPress, ECPFKeyPress
};

}  // namespace plugin
