#pragma once
// TFormConsultaCNPJ ("Consulta de CPF ou CNPJ"): records a customer's
// establishment type (CLIENTES.TIPO_ESTABELECIMENTO) from its economic
// activities, and the two commands that open it.
#include <QDialog>
#include <memory>
#include <string>
#include <string_view>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace hostdb {
class TIBDatabase;
class TQuorIBDatabase;
class TQuorIBQuery;
class TQuorIBTransaction;
}  // namespace hostdb

namespace plugin {

// "ATACADISTA", "VAREJISTA" or "OUTRO" from the two activity texts: the
// first decides unless it names neither; "varej" wins over "atacad".
std::string ClassificarEstabelecimento(std::string_view cnae1, std::string_view cnae2);

class TFormConsultaCNPJ : public QDialog {
public:
  // "Gravar" writes on `banco` with the dialog's own query and transaction.
  TFormConsultaCNPJ(hostdb::TIBDatabase& banco, const std::string& cnpj, QWidget* pai = nullptr);
  ~TFormConsultaCNPJ() override;

  QLineEdit *ECNPJ, *ECaptcha;
  QLabel *Image1, *LAtualizarCaptcha;
  QCheckBox* CRemoverEspacos;
  QPushButton *BtBuscar, *BtGravar, *BtFechar;
  // Read-only results.
  QLineEdit *ETipoEmpresa, *ENome, *EAbertura, *EEndereco, *ENumero, *EComplemento, *EBairro, *ECidade, *EUF,
      *ECEP, *ESituacao, *EFantasia, *ECNAE1, *ECNAE2;
  QLineEdit *EDigitoVerificador, *EHoraComprovante, *ECodigoComprovante, *EDataNascimento;  // "Exclusivo para CPF"
  QTimer* Timer1;

  void BtGravarClick();
  void LAtualizarCaptchaClick();

protected:
  void showEvent(QShowEvent* e) override;  // FormShow
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void Timer1Timer();
  hostdb::TIBDatabase& banco_;
  std::unique_ptr<hostdb::TQuorIBTransaction> tr_;
  std::unique_ptr<hostdb::TQuorIBQuery> q_;
};

// "Consultar CPF/CNPJ" of the orders page: the dialog for the customer of the
// current order of `pedidos`.
void BtCadastroClick(hostdb::TQuorIBDatabase& banco, const hostdb::TQuorIBQuery& pedidos, QWidget* pai);
// "Atualizar Cadastros" of the issued-invoice page: the dialog for every
// invoice of `lista` to a legal person whose customer has no establishment
// type yet, in list order.
void AtualizarCadastros1Click(hostdb::TQuorIBDatabase& banco, hostdb::TQuorIBQuery& lista, QWidget* pai);

}  // namespace plugin
