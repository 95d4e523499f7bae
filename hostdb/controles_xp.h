#pragma once
// Themed edit, combo and memo controls: the background follows focus and
// enabled state, and a flat border turns dark blue under the mouse or with
// the focus. The edit adds a numeric mode with key filtering, alignment and
// formatting on exit.
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QEvent>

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

// The focus, enabled, mouse and paint handling of one themed control.
template <class Base>
class TControleXP : public Base, public TTemaXP {
public:
  explicit TControleXP(QWidget* parent) : Base(parent), TTemaXP(this) {}

protected:
  // The memo takes its focus colour before OnEnter; the edit and the combo after it.
  virtual bool CorAntesDeEntrar() const { return false; }
  // The combo keeps the colour it has when its window is made.
  virtual bool ComoCombo() const { return false; }
  virtual void AoSair() {}

  void focusInEvent(QFocusEvent* e) override {
    Base::focusInEvent(e);
    if (CorAntesDeEntrar()) SetColor(ColorOnFocus);
    if (OnEnter) OnEnter();
    if (!CorAntesDeEntrar()) SetColor(ColorOnFocus);
  }
  void focusOutEvent(QFocusEvent* e) override {
    Base::focusOutEvent(e);
    if (OnExit) OnExit();
    SetColor(ColorOnNotFocus);
    AoSair();
  }
  void changeEvent(QEvent* e) override {
    Base::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) MudouHabilitado();
  }
  void showEvent(QShowEvent* e) override {
    Base::showEvent(e);
    JanelaCriada(ComoCombo());
  }
  void enterEvent(QEnterEvent* e) override {
    Base::enterEvent(e);
    SetHot(true);
  }
  void leaveEvent(QEvent* e) override {
    Base::leaveEvent(e);
    SetHot(false);
  }
  bool event(QEvent* e) override {
    bool handled = Base::event(e);
    if (e->type() == QEvent::Paint) PintarBorda();
    return handled;
  }
};

enum TEditType { etString, etInteger, etFloat };
enum TEditAlign { etAlignRight, etAlignLeft, etAlignCenter, etAlignNone, etAlignValue };

class TEditXP : public TControleXP<QLineEdit> {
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
  void AoSair() override { FormatarSaida(); }

private:
  QChar decimal_;
};

class TComboBoxXP : public TControleXP<QComboBox> {
public:
  explicit TComboBoxXP(QWidget* parent = nullptr);

protected:
  bool ComoCombo() const override { return true; }
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TMemoXP : public TControleXP<QPlainTextEdit> {
public:
  explicit TMemoXP(QWidget* parent = nullptr);
  TEditCharCase CharCase = ecNormal;

protected:
  QWidget* Fundo() const override { return viewport(); }
  bool CorAntesDeEntrar() const override { return true; }
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace hostdb
