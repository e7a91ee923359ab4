#pragma once

// The splits and dividends a quote source reported for one portfolio symbol, as a download hands them on: the
// dividends to the import, which keeps them beside the history, the splits to the offer (SplitOffers.h).

#include "history/HistoryMerge.h"

#include <QList>
#include <QString>

struct SymbolEvents {
  QString Symbol;                  // the portfolio's
  QList<StockSplitEvent> Splits;   // oldest first
  QList<DividendEvent> Dividends;  // oldest first

  bool operator==(const SymbolEvents&) const = default;
};
