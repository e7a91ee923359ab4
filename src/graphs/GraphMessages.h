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

// A dividend's mark on the graph.
inline QString DividendMarkTip(const QString& amount, const QString& currency, const QString& exDate) {
  const QString money = currency.isEmpty() ? amount : amount + QLatin1Char(' ') + currency;
  return QStringLiteral("Dividend %1, ex-date %2").arg(money, exDate);
}

}  // namespace Messages
