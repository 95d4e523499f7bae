#pragma once
// TFormConfigNFe ("Configurar NFe"): the selected issuer's settings of
// EMITENTE_NFE shown and written back. The passwords are never shown: an
// empty password field keeps the stored one, a typed one is stored protected.
#include <QDialog>
#include <string>

#include "plugin/configuration/configurar_componentes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace hostdb {
class TIBDatabase;
}

namespace plugin {

struct TServicosJanela;

class TFormConfigNFe : public QDialog {
public:
  explicit TFormConfigNFe(QWidget* pai = nullptr);

  QTabWidget* Paginas;
  QLineEdit *edtCaminho, *edtSenha;
  QToolButton* sbtnCaminhoCert;
  QComboBox *cbDanfe, *cbFormaEmissao;
  QLineEdit* edtLogoMarca;
  QToolButton* sbtnLogoMarca;
  QCheckBox* ckSalvar;
  QLineEdit* edtPathLogs;
  QToolButton* sbtnPathSalvar;
  QComboBox *cbUF, *cbAmbiente;
  QCheckBox* ckVisualizar;
  QLineEdit *edtProxyHost, *edtProxyPorta, *edtProxyUser, *edtProxySenha;
  QComboBox* CCat;
  QPushButton *BtSalvar, *BtFechar;

  // The controls from the issuer's row (the passwords stay empty).
  void Carregar(const TLinhaEmitente& linha);
  // Writes the controls into the row of `razao` in a transaction of its own.
  // `linha` is the row read at opening: its passwords are kept when the
  // fields are left empty (rewritten protected when they were plain).
  void Gravar(hostdb::TIBDatabase& banco, const std::string& razao, const TLinhaEmitente& linha);

  void sbtnCaminhoCertClick();
  void sbtnLogoMarcaClick();
  void sbtnPathSalvarClick();
};

// "Configurações" of the orders page.
void BtNotaClick(const TServicosJanela& w);

}  // namespace plugin
