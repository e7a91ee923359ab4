/*
 * Paints a plain-text label cut at its width with a trailing ellipsis and offers the whole text as
 * a tooltip only while it is cut; event and paintEvent both decide by comparing ShownText with
 * text().
 */
#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

// Plain text only, so that the cut is measured on the characters of text() and not on rich-text
// markup.
ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setTextFormat(Qt::PlainText); }

QSize ElidedLabel::minimumSizeHint() const {
  // Room for the first letter and the dots; the rest is given when there is room for it.
  const QString least = text().left(1) + QStringLiteral("...");
  const QMargins margins = contentsMargins();
  return {fontMetrics().horizontalAdvance(least) + margins.left() + margins.right(),
          QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::event(QEvent* event) {
  // A tooltip set explicitly on the label wins; the label offers its own text only when none is
  // set.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const QString shown = ShownText();
    if (shown != text()) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  // Whole, it paints as any label, selection included.
  if (ShownText() == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // visualAlignment swaps left and right alignment for a right-to-left layout before drawItemText
  // uses it.
  const auto flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()).toInt());
  style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), ShownText(), foregroundRole());
}
