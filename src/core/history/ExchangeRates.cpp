/*
 * Reads the rate histories of currency pairs and finds the rate between two currencies on a day.
 * RateHistory holds one pair's accepted rates sorted by day. ExchangeRates reads each pair's
 * history once, caches it, and collects problems as it goes. RateOf tries the direct pair, then
 * its inverse, then a route through EUR.
 */
#include "history/ExchangeRates.h"

#include "base/AppError.h"
#include "base/Numbers.h"
#include "history/Currencies.h"
#include "history/HistoryMessages.h"
#include "history/QuoteCsv.h"
#include "history/QuoteNumbers.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const QString RateSuffix = QStringLiteral("=X");
const QString Euro = QStringLiteral("EUR");

QString RateText(double rate) { return QString::number(rate, 'g', 10); }

// The test works in both directions and is inclusive: after 1.08, both 1080 and 0.00108 are
// refused.
bool IsAbsurdMove(double before, double rate) {
  return rate >= before * AbsurdRateFactor || rate * AbsurdRateFactor <= before;
}

// A pair's symbol exists as a history when its quote file does.
bool HasHistory(const QuoteHistoryStore& store, const QString& symbol) {
  return QFileInfo::exists(store.PathsOf(symbol).QuoteFile);
}

}  // namespace

QString RateSymbol(const QString& from, const QString& to) { return from + to + RateSuffix; }

// The "=X" ending matches in any case and ISO halves in any case, so "eurusd=x" gives EUR and USD.
// A minor unit such as "GBp" is refused.
std::optional<CurrencyPair> PairOfRateSymbol(const QString& symbol) {
  if (symbol.size() != 8 || !symbol.endsWith(RateSuffix, Qt::CaseInsensitive)) return std::nullopt;
  const auto from = CurrencyUnitOf(symbol.left(3));
  const auto to = CurrencyUnitOf(symbol.mid(3, 3));
  if (!from || !to || from->IsMinorUnit() || to->IsMinorUnit()) return std::nullopt;
  return CurrencyPair{from->Code, to->Code};
}

bool IsRateSymbol(const QString& symbol) { return PairOfRateSymbol(symbol).has_value(); }

void CheckRate(const QString& symbol, double rate, std::optional<double> before) {
  if (!std::isfinite(rate) || rate <= 0) throw AppError(Messages::RateNotPositive(symbol, RateText(rate)));
  if (before && *before > 0 && IsAbsurdMove(*before, rate)) {
    throw AppError(Messages::RateAbsurd(symbol, RateText(rate), RateText(*before)));
  }
}

QString ManualRateText(const QString& symbol, const QString& typed, const Locale& locale,
                       std::optional<double> before) {
  // The value is rounded to six decimals and printed with a point. Trailing zeros and a bare point
  // are then dropped, and the point becomes the locale's separator: with a comma, "1,08320" gives
  // "1,0832" and "2" gives "2".
  const auto value = TextToFloat(typed.trimmed(), locale.DecimalSeparator);
  if (!value) throw AppError(Messages::RateNotPositive(symbol, typed.trimmed()));
  // Six decimals tell apart every rate the banks publish (they give five significant digits).
  const double rate = std::round(double(*value) * 1e6) / 1e6;
  CheckRate(symbol, rate, before);
  QString text = QString::number(rate, 'f', 6);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text.replace(QLatin1Char('.'), locale.DecimalSeparator);
}

RateHistory RateHistory::FromLines(const QString& symbol, const QuoteHistoryLines& lines, const Locale& locale,
                                   QStringList* problems) {
  std::vector<DayRate> rates;
  const qsizetype paired = std::min(lines.QuoteLines.size(), lines.RetrievalTimes.size());
  // The first line is skipped. Reading stops at the shorter of the two lists and at
  // HistoryHeader's count, with a negative count read as none. Each entry is checked against the
  // last accepted rate in file order, so a refused entry never becomes the base for the next one.
  const qsizetype count = std::min<qsizetype>(paired - 1, std::max(0, HistoryHeader(lines.QuoteLines)));
  rates.reserve(size_t(std::max<qsizetype>(count, 0)));
  for (qsizetype i = 1; i <= count; ++i) {
    const QuoteFields fields = SplitQuoteLine(lines.QuoteLines[i]);
    const auto price = ParseQuoteNumber(fields.Price, locale);
    try {
      if (!price) throw AppError(Messages::RateNotPositive(symbol, fields.Price));
      const double rate = double(*price);
      const qint32 day = DayOfRetrievalTime(lines.RetrievalTimes[i], locale);
      CheckRate(symbol, rate, rates.empty() ? std::nullopt : std::optional<double>(rates.back().Rate));
      rates.push_back({day, rate});
    } catch (const AppError& error) {
      if (problems) problems->append(error.Message());
    }
  }
  return FromRates(std::move(rates));
}

RateHistory RateHistory::FromRates(std::vector<DayRate> rates) {
  RateHistory history;
  // Stable: of several rates of one day, the one stored last stays last.
  std::stable_sort(rates.begin(), rates.end(), [](const DayRate& a, const DayRate& b) { return a.Day < b.Day; });
  history.rates_ = std::move(rates);
  return history;
}

// upper_bound finds the first rate after `day`, and the one before it is the answer: with days 10
// and 12, day 11 gives 10 and day 9 gives none.
std::optional<DayRate> RateHistory::RateOn(qint32 day) const {
  const auto after =
      std::upper_bound(rates_.begin(), rates_.end(), day, [](qint32 d, const DayRate& rate) { return d < rate.Day; });
  if (after == rates_.begin()) return std::nullopt;
  return *std::prev(after);
}

ExchangeRates::ExchangeRates(const QuoteHistoryStore& store) : store_(store) {}

// A missing or failed history is cached empty, so it is reported once and never read again.
// References stay valid as entries are added, because std::map never moves its elements.
const RateHistory& ExchangeRates::HistoryOf(const QString& symbol) {
  const auto found = histories_.find(symbol);
  if (found != histories_.end()) return found->second;
  RateHistory history;
  try {
    if (HasHistory(store_, symbol)) {
      history = RateHistory::FromLines(symbol, store_.LoadQuoteHistory(symbol), store_.UserLocale(), &problems_);
    }
  } catch (const AppError& error) {
    // A damaged pair gives no rate: its amounts stay out of the totals, and the report says why.
    problems_.append(error.Message());
  }
  return histories_.emplace(symbol, std::move(history)).first->second;
}

std::optional<AppliedRate> ExchangeRates::StoredRate(const QString& from, const QString& to, qint32 day) {
  if (const auto direct = HistoryOf(RateSymbol(from, to)).RateOn(day)) return AppliedRate{direct->Rate, direct->Day};
  // With only EURUSD=X at 1.08 stored, USD to EUR is 1/1.08, about 0.926.
  if (const auto inverse = HistoryOf(RateSymbol(to, from)).RateOn(day)) {
    return AppliedRate{1 / inverse->Rate, inverse->Day};
  }
  return std::nullopt;
}

std::optional<AppliedRate> ExchangeRates::RateOf(const QString& from, const QString& to, qint32 day) {
  if (from == to) return AppliedRate{1, day};
  if (const auto stored = StoredRate(from, to, day)) return stored;
  // When one side is EUR, the route through EUR is the pair already tried. Otherwise both
  // currencies are priced per EUR: with EURGBP at 0.85 and EURUSD at 1.08, GBP to USD is
  // 1.08/0.85, about 1.27.
  if (from == Euro || to == Euro) return std::nullopt;
  const auto fromEuro = StoredRate(Euro, from, day);
  const auto toEuro = fromEuro ? StoredRate(Euro, to, day) : std::nullopt;
  if (!fromEuro || !toEuro) return std::nullopt;
  return AppliedRate{toEuro->Factor / fromEuro->Factor, std::min(fromEuro->Day, toEuro->Day)};
}

namespace {

// The unit a symbol's prices are in for the totals: the stored one, else the one an answer of this
// download named (it is about to be stored); std::nullopt when neither is known or its file is damaged.
std::optional<CurrencyUnit> UnitForTotals(const QuoteHistoryStore& store, const QString& symbol,
                                          const QList<std::pair<QString, QString>>& said) {
  try {
    if (const auto unit = LoadStockCurrency(store, symbol)) return unit;
  } catch (const AppError&) {
    // A damaged currency file yields no unit, and the source's answer is not used in its place.
    return std::nullopt;
  }
  const auto answer = std::find_if(said.begin(), said.end(), [&symbol](const std::pair<QString, QString>& each) {
    return SameSymbol(each.first, symbol);
  });
  return answer == said.end() ? std::nullopt : CurrencyUnitOf(answer->second);
}

}  // namespace

QStringList CurrenciesNeedingRates(const QuoteHistoryStore& store, const QStringList& symbols,
                                   const QString& userCurrency, const QList<std::pair<QString, QString>>& said) {
  std::set<QString> currencies;
  for (const QString& symbol : symbols) {
    if (const auto unit = UnitForTotals(store, symbol, said)) currencies.insert(unit->Currency);
  }
  // The user's currency is removed to see whether any other currency remains, then put back
  // because conversion through EUR needs its pair too. For example, stocks in GBp and USD with CHF
  // as the user's currency give CHF, GBP and USD.
  currencies.erase(userCurrency);
  if (currencies.empty()) return {};
  currencies.insert(userCurrency);
  currencies.erase(Euro);
  return QStringList(currencies.begin(), currencies.end());
}
