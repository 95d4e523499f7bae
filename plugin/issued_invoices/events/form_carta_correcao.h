#pragma once
// TFormCartaCorrecao ("Carta de Correção"): the usage conditions of the
// letter, its sequence number and its text.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace hostdb {
class TEditXP;
class TMemoXP;
}  // namespace hostdb

namespace plugin {

class TFormCartaCorrecao : public QDialog {
public:
  explicit TFormCartaCorrecao(QWidget* pai = nullptr);

  static constexpr int kMaximo = 1000;

  QLabel* LCondicoes = nullptr;
  hostdb::TEditXP* ENumeroOcorrencia = nullptr;
  hostdb::TMemoXP* MCorrecao = nullptr;
  QLabel* LCaracteres = nullptr;
  QPushButton* BtEnviar = nullptr;
  QPushButton* BtFechar = nullptr;

  // The memo's lines joined with CR LF, as the letter carries them.
  std::string Correcao() const;
  // "Mínimo 15 - Restam: " and what is left of the 1000 characters (below zero past them).
  void MCorrecaoChange();
};

}  // namespace plugin
