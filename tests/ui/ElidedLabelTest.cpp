#include "ElidedLabel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

const QString LongName = QStringLiteral("Acme Widgets International Holdings and Consolidated Manufacturing");

// Asks the label for its tooltip as hovering does; the tooltip shown, or nothing.
QString HoverTip(ElidedLabel& label) {
  QToolTip::hideText();
  QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(&label, &hover);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST(ElidedLabel, ANarrowLabelShowsTheStartOfItsTextAndTheWholeAsTooltip) {
  ElidedLabel label(LongName);
  label.resize(120, label.sizeHint().height());
  label.show();
  EXPECT_EQ(label.text(), LongName);
  const QString shown = label.ShownText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Acme"))) << shown.toStdString();
  EXPECT_LT(shown.size(), LongName.size());
  EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
  EXPECT_EQ(HoverTip(label), LongName);
  // Asked for little room, so that a long name widens no window.
  EXPECT_LT(label.minimumSizeHint().width(), label.fontMetrics().horizontalAdvance(QStringLiteral("Acme Widgets")));
}

TEST(ElidedLabel, AWideEnoughLabelShowsItsWholeTextAndNoTooltip) {
  ElidedLabel label(LongName);
  label.resize(label.sizeHint());
  label.show();
  EXPECT_EQ(label.ShownText(), LongName);
  EXPECT_EQ(HoverTip(label), QString());
}

}  // namespace
