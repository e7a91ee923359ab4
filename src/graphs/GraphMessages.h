#pragma once

// The texts of the graph window, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

// Graph window.
inline QString GraphsWindowCaption(int number) { return QStringLiteral("Graphs Window (%1)").arg(number); }
inline QString GraphStockDeleted(const QString& name) {
  return QStringLiteral("%1 has been deleted from the portfolio.  Choose another stock.").arg(name);
}

}  // namespace Messages
