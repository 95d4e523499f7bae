#pragma once
// TFormNFe ("Emitir NF-e"): the invoice-data dialog. It collects what the
// order does not hold, sends the invoice through its own NF-e component,
// takes the next number when the authority reports a duplicate, and on
// success writes the invoice row, the issuer's last number and the order's
// invoice number.
#include <QDialog>
#include <memory>
#include <string>

#include "dfe/envio_pendente.h"
#include "rtl/data_set.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hostdb {
class TIBDatabase;
class TQuorIBQuery;
class TQuorIBTransaction;
}  // namespace hostdb

namespace nfe {
class TVstNFe;
struct TProtocoloRecebido;
}

namespace plugin {

class TFormDados;

class TFormNFe : public QDialog {
public:
  TFormNFe();
  ~TFormNFe() override;

  // At most this many numbers are tried when the authority reports each as
  // already used (204 or 539).
  static constexpr int kMaximoTentativasNumero = 5;

  std::unique_ptr<nfe::TVstNFe> NfeEmissao;

  // What the NF-e command hands over.
  hostdb::TIBDatabase* BancoHost = nullptr;
  hostdb::TIBDatabase* BancoSuporte = nullptr;
  std::string Emitente;  // the issuer key
  rtl::TClientDataSet* Pedido = nullptr;
  rtl::TClientDataSet* Produtos = nullptr;
  rtl::TClientDataSet* Emitentes = nullptr;
  std::unique_ptr<rtl::TClientDataSet> Veiculos;
  std::unique_ptr<rtl::TClientDataSet> Motoristas;
  std::string ChaveDevolucao, NumeroDevolucao;

  QLineEdit* ENumero = nullptr;
  QComboBox* COperacao = nullptr;
  QComboBox* CEntSaida = nullptr;
  QComboBox* CFinalidade = nullptr;
  QComboBox* CTipoTransp = nullptr;
  QComboBox* CTransportador = nullptr;
  QLineEdit* ECPFTransportador = nullptr;
  QCheckBox* CRepetirTransportador = nullptr;
  QComboBox* CVeiculo = nullptr;
  QComboBox* CUFPlaca = nullptr;
  QCheckBox* CRepetirVeiculo = nullptr;
  QLineEdit* EQuantidade = nullptr;
  QLineEdit* EEspecie = nullptr;
  QLineEdit* EMarca = nullptr;
  QLineEdit* ENumeracao = nullptr;
  QLineEdit* EPesoBruto = nullptr;
  QLineEdit* EPesoLiquido = nullptr;
  QLineEdit* EDesconto = nullptr;
  QCheckBox* CFilial = nullptr;
  QCheckBox* CDanfe = nullptr;
  QPlainTextEdit* MInfo = nullptr;
  QPushButton* BtCriar = nullptr;
  QPushButton* BtAlterar = nullptr;
  QPushButton* BtPeso = nullptr;
  QPushButton* BtFechar = nullptr;

  // Handlers.
  void CTransportadorChange();
  void CVeiculoChange();
  void CTipoTranspChange();
  void CFinalidadeClick();
  void BtCriarClick();
  void BtAlterarClick();
  void BtPesoClick();

  // The fiscal-data dialog's lists from the support database, each with
  // "Manter os dados atuais" first and selected.
  void PrepararDados(TFormDados& d);
  // What the fiscal-data dialog chose, written into every item of the
  // loaded products (not into the database), after the user confirms;
  // false when nothing was chosen or the user said No.
  bool AplicarDados(const TFormDados& d);

protected:
  void showEvent(QShowEvent* e) override;  // FormShow
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  // One send with the number in ENumero; true when the invoice is done with
  // (sent, or refused with its message shown); false asks for the next number.
  enum class TResultadoEnvio { Concluido, Duplicado, Parado };
  TResultadoEnvio Enviar();
  // The sends of the issuer whose answer was lost, asked of the authority
  // before anything is sent; false stops the send (told, or the order's
  // invoice was found authorised and the dialog closed).
  bool ResolverPendentes();
  dfe::TOperacoesReconciliacao Operacoes();
  void Adotar(const dfe::TEnvioPendente& envio, const std::string& assinado);
  std::string ReferenciaPedido() const;
  // The row and the numbers of the invoice just authorised; when they fail,
  // the invoice stays loaded and the next press writes them instead of sending.
  bool GravarAutorizada();
  void ApontarConsulta(hostdb::TIBDatabase* banco);
  bool OutraUF();

  std::unique_ptr<hostdb::TQuorIBTransaction> transacao_;
  std::unique_ptr<hostdb::TQuorIBQuery> consulta_;
  std::string cpfDoMotorista_;  // the driver's CPF the carrier's name last filled in
  std::unique_ptr<dfe::TEnviosPendentes> pendentes_;
  std::unique_ptr<nfe::TProtocoloRecebido> protocolo_;  // the last one a reconciliation query gave
  bool gravacaoPendente_ = false;
};

}  // namespace plugin
