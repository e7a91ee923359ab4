#pragma once

// The texts every window shares, word for word. Several put two blanks after a full stop.

#include "base/BaseMessages.h"

#include <QString>
#include <QStringList>

namespace Messages {

// Main window.
inline QString TooManyWindows() {
  return QStringLiteral(
      "You have too many open windows.  You may only have 20 open windows.  "
      "Please close 1 or more before performing this operation.");
}
inline QString SelectStockFirst() { return QStringLiteral("Please select a stock first."); }
inline QString ConfirmCaption() { return QStringLiteral("Confirm"); }

// A damaged quote history offered for repair in its window.
inline QString AskRepairHistory(const QString& damage) {
  return ErrorReportText(damage) +
         QStringLiteral(
             "\n\nRepair it?  The entries that both of its files hold are kept, and the damaged files are "
             "kept beside them under new names.");
}
inline QString HistoryRepaired(const QString& symbol, const QStringList& kept) {
  return QStringLiteral("The quote history of %1 was repaired.  The damaged files were kept as:\n%2")
      .arg(symbol, kept.join(QLatin1Char('\n')));
}

// Reports.
inline QString CannotStartPrinting(const QString& target) {
  return QStringLiteral("Printing to %1 could not start.").arg(target);
}

}  // namespace Messages
