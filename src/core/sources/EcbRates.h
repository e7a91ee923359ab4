#pragma once

// The European Central Bank's reference rates, a keyless source of exchange rates: how many units of each
// currency one euro buys, one set a working day. Two forms of answer are read: the XML of the daily and the
// 90-day files (a Cube per day holding a Cube per currency) and the CSV of the whole history (a row per
// day, a column per currency, "N/A" where the currency had no rate).

#include "history/HistoryMerge.h"
#include "history/QuoteHistory.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

struct ReferenceRate {
  QDate Day;
  QString Currency;  // the currency one euro is quoted in
  double Rate = 0;
};

// The rates of an answer in either form, oldest day first. Throws AppError naming the source when the
// answer is neither, or holds no rate at all; a rate that is not a positive number is left out.
std::vector<ReferenceRate> ParseEcbAnswer(const QByteArray& answer);

// What storing the rates did: the entries added per pair, and the rates refused with the reason.
struct StoredRates {
  int Added = 0;
  QStringList Refused;
};

// Stores the rates of the currencies in `wanted` (all of them when empty) in the pairs' histories
// (EURUSD=X, ...), one entry per day, under the Data folder's lock: a day already stored is left as it is,
// and a rate that moves by a factor of 1,000 from the one before it is refused and named.
StoredRates StoreReferenceRates(const QuoteHistoryStore& store, const std::vector<ReferenceRate>& rates,
                                const QStringList& wanted = {});

// The rates as the pairs' daily histories (EURUSD=X, ...), for a history run to store by its one commit
// (StoreDailyHistories): the rates keep their digits, a day already stored keeps its entry in the merge,
// and a rate that moves by a factor of 1,000 from the one before it (stored or sent) is left out and named
// in `refused`. Throws AppError when a pair's history is damaged.
std::vector<DailyHistory> ReferenceRateHistories(const QuoteHistoryStore& store,
                                                 const std::vector<ReferenceRate>& rates, QStringList& refused);
