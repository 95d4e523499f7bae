#pragma once
// Themed edit, combo and memo controls: the background follows focus and
// enabled state, and a flat border turns dark blue under the mouse or with
// the focus. The edit adds a numeric mode with key filtering, alignment and
// formatting on exit.
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdint>
#include <functional>

namespace hostdb {

// The Windows colours the controls start with.
inline const QColor kClInfoBk{255, 255, 225};
inline const QColor kClBtnFace{240, 240, 240};
inline const QColor kCorBordaNormal{128, 128, 128};   // 8421504
inline const QColor kCorBordaAtiva{0, 56, 115};       // 7550976

// What the three controls share: colours, events, the hot flag and the border.
class TTemaXP {
public:
  QColor ColorOnFocus = Qt::white;
  QColor ColorOnNotFocus = kClInfoBk;
  QColor ColorNotEnabled = kClBtnFace;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;

  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  bool Hot() const { return hot_; }

protected:
  explicit TTemaXP(QWidget* self) : self_(self) {}
  virtual ~TTemaXP() = default;
  // The widget whose Base colour is the control's colour.
  virtual QWidget* Fundo() const { return self_; }
  void SetHot(bool hot);
  void PintarBorda();
  void MudouHabilitado();
  void JanelaCriada(bool comoCombo);

private:
  QWidget* self_;
  QColor color_ = kClInfoBk;
  bool hot_ = false;
  bool criada_ = false;
};

enum TEditType { etString, etInteger, etFloat };
enum TEditAlign { etAlignRight, etAlignLeft, etAlignCenter, etAlignNone, etAlignValue };

class TEditXP : public QLineEdit, public TTemaXP {
  Q_OBJECT
public:
  explicit TEditXP(QWidget* parent = nullptr);

  TEditType EditType = etString;
  QChar EditKeyByTab = QChar(13);
  TEditAlign EditAlign = etAlignNone;
  int32_t EditLengthAlign = 0;
  int32_t ValueInteger = 0;
  long double ValueFloat = 0;
  int32_t EditPrecision = 0;
  bool FirstCharUpper = false;

  QChar DecimalSeparator() const { return decimal_; }
  // The character a typed one becomes (#0 nothing, #15 refused).
  QChar FiltrarTecla(QChar c);
  // The text formatting and the values of the exit.
  void FormatarSaida();

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  QChar decimal_;
};

class TComboBoxXP : public QComboBox, public TTemaXP {
  Q_OBJECT
public:
  explicit TComboBoxXP(QWidget* parent = nullptr);

protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TMemoXP : public QPlainTextEdit, public TTemaXP {
  Q_OBJECT
public:
  explicit TMemoXP(QWidget* parent = nullptr);
  TEditCharCase CharCase = ecNormal;

protected:
  QWidget* Fundo() const override { return viewport(); }
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool event(QEvent* e) override;
};

}  // namespace hostdb
