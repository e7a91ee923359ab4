#pragma once

// Splits the quote sources report, offered to the user once. A split dated after the newest entry a symbol's
// history held before the download happened while the stock was held: the user is asked whether to apply it.
// Older splits are history, not news, and a symbol that had no entries has no such splits. Whether the user
// confirmed or declined, an offered split is remembered in the data folder and never offered again.
//
// The data folder's ".zelmoor-offered-splits" holds one line per offered split, oldest offer first:
//   SYMBOL TAB day (yyyy-MM-dd) TAB ratio (new shares per old one, as a decimal)
// with CR LF after every line. It is replaced whole in one atomic step: a kill leaves it old or new. A missing
// file is no splits offered.

#include "history/HistoryMerge.h"
#include "history/SymbolEvents.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

struct ReportedSplit {
  QString Symbol;
  StockSplitEvent Split;

  bool operator==(const ReportedSplit&) const = default;
};

// The reported splits to offer: dated after `newestBefore` (none when it is invalid), not offered before for the
// symbol (letter case of a to z ignored, same day), each day once.
QList<ReportedSplit> SplitsToOffer(const QString& symbol, const QList<StockSplitEvent>& reported,
                                   const QDate& newestBefore, const QList<ReportedSplit>& offered);

// The splits to offer of every symbol's reported ones, each judged against the newest day its history held before
// the download (`newestBefore`, by portfolio symbol; a symbol not there had no entries) and the splits offered
// before (the data folder's file, read only when a split was reported). Serves the price history run and Get
// Quotes alike. Throws AppError when the file of offered splits cannot be read.
QList<ReportedSplit> SplitsToOffer(const QString& dataDirectory, const QList<SymbolEvents>& reported,
                                   const QHash<QString, QDate>& newestBefore);

// Before a download is stored: the newest stored day of each symbol that has splits reported. A damaged history
// has none, so no split is offered for it (the import names it).
QHash<QString, QDate> NewestDaysBefore(const QuoteHistoryStore& store, const QList<SymbolEvents>& reported);

QString OfferedSplitsFile(const QString& dataDirectory);
// Throws AppError naming the file and line that cannot be read.
QList<ReportedSplit> LoadOfferedSplits(const QString& dataDirectory);
// Adds the split to the file (crash-safe); one already there is not added twice.
void RememberOfferedSplit(const QString& dataDirectory, const ReportedSplit& split);

// The new shares and old shares of a ratio as the Stock Split window takes them: 4 is 4 : 1, 0.1 is 1 : 10,
// 1.5 is 3 : 2. A ratio that no fraction with an old side up to 1000 gives closely is rounded to one that does.
struct SplitShares {
  int New = 1;
  int Old = 1;

  bool operator==(const SplitShares&) const = default;
};
SplitShares SharesOfRatio(double ratio);
