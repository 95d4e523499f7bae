#pragma once
// The recipient's side of invoices issued by others: the manifestation event
// (TFormManifestacao), the received-invoice dialog (TFormDestinadas) and the
// download of an invoice by its key. The received-invoice query and the
// download are services the authority withdrew: the component refuses them.
#include <QDialog>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace hostdb {
class TDataSetModel;
class TEditXP;
class TMemoXP;
}  // namespace hostdb

namespace nfe {
class TVstNFe;
}

namespace rtl {
class TClientDataSet;
}

namespace plugin {

struct TServicosJanela;

class TFormManifestacao : public QDialog {
public:
  explicit TFormManifestacao(QWidget* pai = nullptr);

  hostdb::TEditXP* EChave;
  QComboBox* CTipo;
  hostdb::TMemoXP* MJustificativa;
  QLabel* LCaracteres;
  QPushButton *BtEnviar, *BtFechar;

  void CTipoClick();
  void MJustificativaChange();
};

// Shows the manifestation dialog with `chave` and sends the chosen event for
// the issuer `cnpj`; the authority's answer is shown. Nothing is written.
void EnviarManifestacao(const std::string& cnpj, const std::string& chave, nfe::TVstNFe& componente);
// The component's download of one invoice (refused by the component).
void BaixarNFe(const std::string& cnpj, const std::string& chave, nfe::TVstNFe& componente);

class TFormDestinadas : public QDialog {
public:
  TFormDestinadas(const std::string& cnpj, nfe::TVstNFe& componente, QWidget* pai = nullptr);
  ~TFormDestinadas() override;

  QComboBox *CNFe, *CEmissor;
  hostdb::TEditXP* ENSU;
  QTableView* GradeNFE;
  std::unique_ptr<rtl::TClientDataSet> Dados;
  hostdb::TDataSetModel* DS_NFe;
  QPushButton *BtEnviar, *BtFechar, *BtDownload, *BtManifestacao;

  void BtEnviarClick();  // "Consultar"
  void BtDownloadClick();
  void BtManifestacaoClick();
  void GradeNFETitleBtnClick(int coluna);

private:
  std::string ChaveAtual() const;
  std::string cnpj_;
  nfe::TVstNFe& componente_;
};

// The event command "Manifestação do Destinatário" and the file commands
// "Destinadas" and "Download" of the issued-invoice page.
void ManifestaodoDestinatrio1Click(const TServicosJanela& j);
void Destinadas1Click(const TServicosJanela& j);
void Download2Click(const TServicosJanela& j);

}  // namespace plugin
