#pragma once

// The texts of report rows and graphs, word for word. Several put two blanks after a full stop.

#include "history/HistoryMessages.h"

#include <QString>
#include <QStringList>

namespace Messages {

inline QString GraphHistoryShorterThanHeader(const QString& symbol, qint64 announced, qint64 present) {
  return DamagedHistory(symbol,
                        QStringLiteral("its header announces %1 entries but it holds %2").arg(announced).arg(present));
}
inline QString GraphQuoteLineWithoutPrice(const QString& symbol, qint64 entry, const QString& line) {
  return DamagedHistory(symbol, QStringLiteral("entry %1 (\"%2\") has no price field").arg(entry).arg(line));
}

// The notes under the totals of a report of several currencies.
inline QString TotalsInCurrency(const QString& currency) {
  return QStringLiteral("Totals in %1, at these rates:").arg(currency);
}
inline QString RateUsed(const QString& from, const QString& rate, const QString& to) {
  return QStringLiteral("1 %1 = %2 %3").arg(from, rate, to);
}
inline QString RateOfEarlierDay(const QString& rateUsed, const QString& day) {
  return QStringLiteral("%1 (the rate of %2)").arg(rateUsed, day);
}
inline QString LeftOutNoRate(const QString& from, const QString& to, const QStringList& names) {
  return QStringLiteral("Not in the totals, as there is no rate from %1 to %2: %3")
      .arg(from, to, names.join(QStringLiteral(", ")));
}
inline QString LeftOutNoCurrency(const QStringList& names) {
  return QStringLiteral("Not in the totals, as their currency is not known: %1").arg(names.join(QStringLiteral(", ")));
}

}  // namespace Messages
