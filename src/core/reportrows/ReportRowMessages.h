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

}  // namespace Messages
