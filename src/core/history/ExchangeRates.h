#pragma once

// Exchange rates, kept as the quote histories of currency pairs. The pair that turns one EUR into USD has
// the symbol "EURUSD=X" (the form Yahoo quotes pairs in): its prices are USD per EUR, and the day of a rate
// is the day of its retrieval time, as the past quotes report reads every history. The rate of a day is
// the one of that day or, on a weekend or holiday, the latest one before it. Rates between two currencies
// that no stored pair joins are computed through EUR, the currency the European Central Bank quotes
// against.

#include "base/Locale.h"
#include "history/QuoteHistory.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// A move between two rates in a row by this factor or more is taken for a fault of the source, not a
// market: such a rate is neither stored nor used.
inline constexpr double AbsurdRateFactor = 1000;

// "EURUSD=X"
QString RateSymbol(const QString& from, const QString& to);
// The two currencies of a pair's symbol; std::nullopt when the symbol is no pair of known currencies.
struct CurrencyPair {
  QString From;
  QString To;
};
std::optional<CurrencyPair> PairOfRateSymbol(const QString& symbol);
bool IsRateSymbol(const QString& symbol);

// Throws AppError when `rate` cannot be stored as the next rate of `symbol` after `before` (the latest
// rate stored before its day, when there is one): not a positive number, or a move by AbsurdRateFactor.
void CheckRate(const QString& symbol, double rate, std::optional<double> before);

// A rate typed for a manual entry of a pair, as the pair's history keeps it: up to six decimals, in the
// shortest form with the locale's separator ("1.0832"). Throws AppError when the text is no number, or
// when CheckRate refuses it after `before` (the latest rate stored on or before its day).
QString ManualRateText(const QString& symbol, const QString& typed, const Locale& locale, std::optional<double> before);

struct DayRate {
  qint32 Day = 0;
  double Rate = 0;
};

// The rates of one pair in day order, without the entries no rate may be taken from.
class RateHistory {
 public:
  RateHistory() = default;
  // Reads a pair's history lines. An entry whose price is not a positive number, or that moves by
  // AbsurdRateFactor from the rate before it, is left out and named in `problems`.
  static RateHistory FromLines(const QString& symbol, const QuoteHistoryLines& lines, const Locale& locale,
                               QStringList* problems);
  static RateHistory FromRates(std::vector<DayRate> rates);

  // The rate of `day`, or the latest before it; of several of one day the one stored last.
  std::optional<DayRate> RateOn(qint32 day) const;
  bool IsEmpty() const { return rates_.empty(); }
  const std::vector<DayRate>& Rates() const { return rates_; }

 private:
  std::vector<DayRate> rates_;
};

// A rate found for an amount: how many units of the target one unit of the source is worth, and the day
// whose rate it is (for a rate computed through EUR, the older of the two days).
struct AppliedRate {
  double Factor = 1;
  qint32 Day = 0;
};

// The currencies whose euro pair ("EURUSD=X") the totals of these stocks need, in the order of their
// codes: the currencies proper of the stocks' units and the user's, without EUR; none at all when every
// stock is quoted in the user's currency (a stock without a unit stored is). A stock whose currency file
// cannot be read is passed over: its row stays out of the totals whatever rates there are. A stock without
// a unit stored counts in the unit its answer named (`said`: symbol, code as sent), which the download
// stores, so that its rate comes with the same download.
QStringList CurrenciesNeedingRates(const QuoteHistoryStore& store, const QStringList& symbols,
                                   const QString& userCurrency, const QList<std::pair<QString, QString>>& said = {});

// The rates of the pairs of a Data folder, each history read once, when first asked for.
class ExchangeRates {
 public:
  explicit ExchangeRates(const QuoteHistoryStore& store);

  // The rate from one currency to another on `day` (the same currency: 1); std::nullopt when no stored
  // pair gives one.
  std::optional<AppliedRate> RateOf(const QString& from, const QString& to, qint32 day);
  // What was wrong with the histories read so far: damaged files, rates left out.
  const QStringList& Problems() const { return problems_; }

 private:
  std::optional<AppliedRate> StoredRate(const QString& from, const QString& to, qint32 day);
  const RateHistory& HistoryOf(const QString& symbol);

  const QuoteHistoryStore& store_;
  std::map<QString, RateHistory> histories_;
  QStringList problems_;
};
