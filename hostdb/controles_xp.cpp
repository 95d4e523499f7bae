/*
 * Gives the edit, combo and memo their colours, border and key handling. Focus, enabled and
 * first-show events from the template end in SetColor, which recolours the background widget and
 * stores the colour PintarBorda uses for the inner ring at rest. The edit passes typed characters
 * through FiltrarTecla and, when the focus leaves, FormatarSaida tidies the text and refreshes
 * ValueInteger or ValueFloat, so those values lag behind the text while the user types. The memo
 * only changes the case of typed letters.
 */
#include "hostdb/controles_xp.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

#include <cmath>

#include "rtl/numbers.h"
#include "rtl/text.h"

namespace hostdb {

// ========================================================================= shared

void TTemaXP::SetColor(const QColor& c) {
  // Three palette roles are set because different widgets fill their background from different
  // ones. Fundo is virtual, so the memo's viewport is reached only from TMemoXP's own constructor
  // body onwards.
  color_ = c;
  QWidget* fundo = Fundo();
  QPalette p = fundo->palette();
  p.setColor(QPalette::Base, c);
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Button, c);
  fundo->setPalette(p);
  self_->update();
}

void TTemaXP::SetHot(bool hot) {
  hot_ = hot;
  self_->update();
}

void TTemaXP::PintarBorda() {
  QPainter painter(self_);
  bool ativo = hot_ || self_->hasFocus();
  QRect r = self_->rect();
  painter.setPen(ativo ? kCorBordaAtiva : kCorBordaNormal);
  // drawRect paints one pixel past the width and height it gets, so a 100 by 20 control needs 99
  // by 19 to keep its right and bottom edges visible. The second ring lies one pixel further in.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.setPen(ativo ? kCorBordaAtiva : color_);
  painter.drawRect(r.adjusted(1, 1, -2, -2));
}

void TTemaXP::MudouHabilitado() { SetColor(self_->isEnabled() ? ColorOnNotFocus : ColorNotEnabled); }

void TTemaXP::JanelaCriada(bool comoCombo) {
  // showEvent comes each time the control is shown, but the starting colour must be settled only
  // once. A combo takes the colour it has by then as its unfocused colour.
  if (criada_) return;
  criada_ = true;
  if (comoCombo) {
    ColorOnNotFocus = color_;
    return;
  }
  if (!self_->isEnabled()) SetColor(ColorNotEnabled);
  else SetColor(self_->hasFocus() ? ColorOnFocus : ColorOnNotFocus);
}

// ========================================================================= edit

TEditXP::TEditXP(QWidget* parent) : TControleXP(parent), decimal_(QLocale().decimalPoint().at(0)) {
  setFrame(false);
  SetColor(kClInfoBk);
}

QChar TEditXP::FiltrarTecla(QChar c) {
  const QChar recusado(15);
  // Escape empties the field before the text is read below, so the later tests see an empty text.
  if (c == QChar(27) && !isReadOnly()) clear();
  const QString t = text();
  if (EditType == etInteger || EditType == etFloat) {
    static const QString inteiros = QStringLiteral("\b\r#$%'-0123456789");
    bool permitido = inteiros.contains(c) || (EditType == etFloat && (c == ',' || c == '.'));
    if (!permitido) {
      c = recusado;
    } else if (EditType == etFloat && (c == ',' || c == '.')) {
      // Comma and point both become the locale's separator, and a second one is refused: with a
      // comma locale, a point typed after 12 gives "12," and another after "12,5" gives nothing.
      c = t.contains(',') || t.contains('.') ? recusado : decimal_;
    }
    if (c == ' ') c = recusado;
    if (c == '-' && t.contains('-')) c = recusado;
  } else if (FirstCharUpper && t.isEmpty()) {
    c = c.toUpper();
  }
  return c;
}

void TEditXP::keyPressEvent(QKeyEvent* e) {
  QString typed = e->text();
  // Keys without a single character, such as the arrows, skip the filter.
  if (typed.size() != 1) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  QChar c = typed.at(0);
  if (c == EditKeyByTab) {
    focusNextChild();
    e->accept();
    return;
  }
  QChar filtrado = FiltrarTecla(c);
  if (filtrado == QChar(0) || filtrado == QChar(15)) {
    // Accepting the event swallows the key; otherwise Qt would offer it to the parent widget.
    e->accept();
    return;
  }
  if (filtrado == c) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  // An event's text can't be changed, so a copy carries the replaced character, and its accepted
  // state is copied back to the event Qt is watching.
  QKeyEvent trocado(e->type(), e->key(), e->modifiers(), QString(filtrado), e->isAutoRepeat(), e->count());
  QLineEdit::keyPressEvent(&trocado);
  e->setAccepted(trocado.isAccepted());
}

void TEditXP::FormatarSaida() {
  const int L = EditLengthAlign;
  QString t = text();
  if (EditType == etString && !t.isEmpty() && EditAlign != etAlignNone && L > 0) {
    if (EditAlign == etAlignLeft) {
      int i = 0;
      while (i < t.size() && t.at(i) == ' ') ++i;
      t = t.mid(i);
    }
    if (t.size() < L) {
      int falta = L - static_cast<int>(t.size());
      if (EditAlign == etAlignLeft) t += QString(falta, ' ');
      else if (EditAlign == etAlignRight) t = QString(falta, ' ') + t;
      else if (EditAlign == etAlignCenter) {
        int frente = static_cast<int>(std::nearbyint(falta / 2.0));  // ties to even
        t = QString(frente, ' ') + t;
        while (t.size() < L + 1) t += ' ';
      }
    }
  }
  if (EditType == etInteger && EditAlign == etAlignValue && L > 0 && t.size() < L)
    t = QString(L - static_cast<int>(t.size()), ' ') + t;
  if (EditType == etInteger || EditType == etFloat) {
    int menos = static_cast<int>(t.indexOf('-'));
    // The filter lets a minus be typed anywhere, so it is moved to the front here: "12-3" becomes
    // "-123".
    if (menos > 0) t = "-" + t.left(menos) + t.mid(menos + 1);
  }
  if (EditType == etFloat && EditPrecision > 0) {
    if (t.isEmpty()) t = "0";
    decimal_ = QLocale().decimalPoint().at(0);
    int sep = static_cast<int>(t.indexOf(decimal_));
    if (sep >= 0) {
      // Extra decimals are cut, not rounded: with EditPrecision 2, "3,456" becomes "3,45" and "7"
      // becomes "7,00".
      QString decimais = t.mid(sep + 1).left(EditPrecision);
      while (decimais.size() < EditPrecision) decimais += '0';
      t = t.left(sep + 1) + decimais;
    } else {
      t += decimal_ + QString(EditPrecision, '0');
    }
  }
  if (EditType == etFloat && EditAlign == etAlignValue && L > 0 && t.size() < L)
    t = QString(L - static_cast<int>(t.size()), '0') + t;
  if (t != text()) setText(t);
  if ((EditType == etInteger || EditType == etFloat) && !t.isEmpty()) {
    // Alignment may have put spaces in front, and they must go before the conversion.
    std::string s = rtl::TrimLeft(t.toStdString());
    int inteiro = 0;
    double real = 0;
    bool ok = EditType == etInteger ? rtl::TryStrToInt(s, inteiro)
                                    : rtl::TryStrToFloat(s, real, static_cast<char>(decimal_.toLatin1()));
    if (!ok) {
      ValueInteger = 0;
      ValueFloat = 0;
    } else if (EditType == etInteger) {
      ValueInteger = inteiro;
    } else {
      ValueFloat = real;
    }
  }
}

// ========================================================================= combo

TComboBoxXP::TComboBoxXP(QWidget* parent) : TControleXP(parent) {
  setFrame(false);
  SetColor(kClInfoBk);
}

// ========================================================================= memo

TMemoXP::TMemoXP(QWidget* parent) : TControleXP(parent) {
  setFrameShape(QFrame::NoFrame);
  // The margins keep the viewport off the outer two pixels, where the border is drawn.
  setViewportMargins(2, 2, 2, 2);
  SetColor(kClInfoBk);
}

void TMemoXP::keyPressEvent(QKeyEvent* e) {
  QString typed = e->text();
  // Only typed letters change case; pasted text doesn't come through here as letters.
  if (CharCase == ecNormal || typed.isEmpty() || !typed.at(0).isLetter()) {
    QPlainTextEdit::keyPressEvent(e);
    return;
  }
  QString trocado = CharCase == ecUpperCase ? typed.toUpper() : typed.toLower();
  QKeyEvent outro(e->type(), e->key(), e->modifiers(), trocado, e->isAutoRepeat(), e->count());
  QPlainTextEdit::keyPressEvent(&outro);
  e->setAccepted(outro.isAccepted());
}

}  // namespace hostdb
