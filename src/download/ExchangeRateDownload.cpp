/*
 * Fetches exchange rates in two stages: RateDownload asks the bank, and when it ends, BankEnded
 * decides which currencies still need a euro pair from a quote source. Those are then asked
 * through a QuoteDownloadSession for today's rates, or a HistoryDownloadSession for past ones.
 * Either session's end, or its failure to start, leads to Settle, which merges the pair rates into
 * result_, names what is still missing and emits Ended once. cancelled_ stops pairs from being
 * asked, while abandoned_ makes every handler return before touching the result. The free
 * functions pick the pair source and turn a pair source's answers into ReferenceRates.
 */
#include "download/ExchangeRateDownload.h"

#include "base/AppError.h"
#include "download/DownloadMessages.h"
#include "history/ExchangeRates.h"
#include "history/QuoteCsv.h"

#include <algorithm>
#include <cmath>

namespace {

// The bank's base currency. Pairs are asked as euro to currency, and answers for any other base
// are dropped.
const QString Euro = QStringLiteral("EUR");

// One pair symbol per currency, in the currencies' order, such as "EURTWD=X" for TWD.
QStringList PairSymbolsOf(const QStringList& currencies) {
  QStringList symbols;
  for (const QString& currency : currencies) symbols.append(RateSymbol(Euro, currency));
  return symbols;
}

}  // namespace

// find_if keeps the order of setups, so the first usable source is taken. A keyed source with an
// empty key is passed over.
std::optional<QuoteDownloadSetup> PairSourceOf(const QList<QuoteDownloadSetup>& setups,
                                               const QHash<QString, int>& requestsMade) {
  const auto found = std::find_if(setups.begin(), setups.end(), [](const QuoteDownloadSetup& setup) {
    return setup.Source.QuotesPairs && (!setup.Source.KeyRequired || !setup.Key.isEmpty());
  });
  if (found == setups.end()) return std::nullopt;
  // A copy, so adding this download's requests leaves the caller's setups as they were.
  // QHash::value gives 0 for a source not in requestsMade: a count of 10 for today plus 3 made
  // here gives 13.
  QuoteDownloadSetup pairs = *found;
  pairs.RequestsMadeToday += requestsMade.value(pairs.Source.Name);
  return pairs;
}

std::optional<HistoryDownloadSetup> PairHistorySourceOf(const HistoryDownloadSetup& setup) {
  // The setup is returned unchanged, and only when the source quotes pairs and gives past prices
  // as well.
  if (!setup.Source.QuotesPairs || !setup.Source.History) return std::nullopt;
  return setup;
}

std::vector<ReferenceRate> RatesOfPairLines(const QStringList& lines) {
  std::vector<ReferenceRate> rates;
  for (const QString& line : lines) {
    // The classic line's first fields: symbol, price, date ("3/4/2026").
    QString rest = line;
    QString symbol, price, date;
    // A line with fewer than three fields yields no rate and is skipped, not treated as an error.
    if (!NextCsvField(rest, symbol) || !NextCsvField(rest, price) || !NextCsvField(rest, date)) continue;
    const auto pair = PairOfRateSymbol(symbol);
    if (!pair || pair->From != Euro) continue;
    // The day is read month first without leading zeros, after trimming. A day that does not parse
    // makes the rate invalid.
    const QDate day = QDate::fromString(date.trimmed(), QStringLiteral("M/d/yyyy"));
    bool isNumber = false;
    const double rate = price.trimmed().toDouble(&isNumber);
    if (day.isValid() && isNumber && std::isfinite(rate)) rates.push_back({day, pair->To, rate});
  }
  return rates;
}

std::vector<ReferenceRate> RatesOfPairHistory(const DailyHistory& history) {
  std::vector<ReferenceRate> rates;
  // Every close shares the history's one symbol, so one check covers them all.
  const auto pair = PairOfRateSymbol(history.Symbol);
  if (!pair || pair->From != Euro) return rates;
  for (const DailyClose& close : history.Closes) {
    bool isNumber = false;
    const double rate = close.Close.trimmed().toDouble(&isNumber);
    if (isNumber && std::isfinite(rate)) rates.push_back({close.Day, pair->To, rate});
  }
  return rates;
}

QDate FirstRateDay(const std::vector<ReferenceRate>& rates, const QString& currency) {
  QDate first;
  for (const ReferenceRate& rate : rates) {
    // A plain scan for the minimum day, so unsorted rates are fine. An empty currency matches
    // every rate.
    if ((currency.isEmpty() || rate.Currency == currency) && (!first.isValid() || rate.Day < first)) first = rate.Day;
  }
  return first;
}

bool HasWorkingDay(const QDate& from, const QDate& before) {
  // The range is half-open, and an invalid bound ends the loop at once, giving false. dayOfWeek
  // runs from 1 (Monday) to 7, so values up to 5 are weekdays: from a Saturday to the next Monday
  // only the weekend is seen, which gives false. Holidays count as working days.
  for (QDate day = from; day.isValid() && before.isValid() && day < before; day = day.addDays(1)) {
    if (day.dayOfWeek() <= 5) return true;
  }
  return false;
}

ExchangeRateDownload::ExchangeRateDownload(QStringList currencies, bool pastDays, QObject* parent)
    : QObject(parent), pastDays_(pastDays), bank_(new RateDownload(std::move(currencies), pastDays, this)) {
  connect(bank_, &RateDownload::Ended, this, &ExchangeRateDownload::BankEnded);
}

ExchangeRateDownload::ExchangeRateDownload(QStringList currencies, std::optional<QuoteDownloadSetup> pairs,
                                           QObject* parent)
    : ExchangeRateDownload(std::move(currencies), false, parent) {
  pairQuotesSetup_ = std::move(pairs);
}

ExchangeRateDownload::ExchangeRateDownload(QStringList currencies, const QDate& from,
                                           std::optional<HistoryDownloadSetup> pairs, QObject* parent)
    : ExchangeRateDownload(std::move(currencies), true, parent) {
  from_ = from;
  pairHistoriesSetup_ = std::move(pairs);
}

ExchangeRateDownload::~ExchangeRateDownload() = default;

void ExchangeRateDownload::Start() { bank_->Start(); }

void ExchangeRateDownload::Cancel() {
  // The bank's request is not stopped. BankEnded sees cancelled_ and emits Ended without asking
  // the pairs.
  cancelled_ = true;
  if (pairQuotes_) pairQuotes_->Cancel();
  if (pairHistories_) pairHistories_->Cancel();
}

void ExchangeRateDownload::Abandon() {
  // Every handler checks abandoned_ first, so no result is built and Ended is not emitted.
  abandoned_ = true;
  bank_->Abandon();
  if (pairQuotes_) pairQuotes_->Abandon();
  if (pairHistories_) pairHistories_->Abandon();
}

void ExchangeRateDownload::BankEnded() {
  if (abandoned_) return;
  // The bank's result is taken whole first, and the pair rates are added to it later in Settle.
  result_ = bank_->Result();
  const QStringList currencies = CurrenciesForPairs();
  if (currencies.isEmpty() || cancelled_) {
    Q_EMIT Ended();
  } else if (pastDays_) {
    AskPairHistories(currencies);
  } else {
    AskPairQuotes(currencies);
  }
}

QStringList ExchangeRateDownload::CurrenciesForPairs() const {
  // With no pair source for this kind of run, no currency is asked, and the bank's answer stands
  // as the result.
  if (pastDays_ ? !pairHistoriesSetup_ : !pairQuotesSetup_) return {};
  QStringList currencies;
  for (const QString& currency : result_.Currencies) {
    // Past rates are wanted from the run's first day on, and the bank's file reaches back 90 days only.
    const QDate first = FirstRateDay(result_.Rates, currency);
    // A currency with no rate at all is always asked. In a past run it is also asked when a
    // weekday lies between from_ and the bank's first rate: from_ on a Monday with the bank
    // starting on the following Wednesday leaves Monday and Tuesday uncovered.
    if (!first.isValid() || (pastDays_ && HasWorkingDay(from_, first))) currencies.append(currency);
  }
  return currencies;
}

void ExchangeRateDownload::AskPairQuotes(const QStringList& currencies) {
  // Set before starting, so the message Settle builds names the source even when Start throws.
  result_.PairSource = pairQuotesSetup_->Source.Name;
  pairQuotes_ = new QuoteDownloadSession(*pairQuotesSetup_, {}, this);
  connect(pairQuotes_, &QuoteDownloadSession::Ended, this, &ExchangeRateDownload::PairQuotesEnded);
  try {
    pairQuotes_->Start(PairSymbolsOf(currencies));
  } catch (const AppError& error) {
    // It could not start after all (its transport, say): told as what it said.
    Settle({}, {error.Message()});
  }
}

void ExchangeRateDownload::AskPairHistories(const QStringList& currencies) {
  result_.PairSource = pairHistoriesSetup_->Source.Name;
  pairHistories_ = new HistoryDownloadSession(*pairHistoriesSetup_, this);
  connect(pairHistories_, &HistoryDownloadSession::Ended, this, &ExchangeRateDownload::PairHistoriesEnded);
  std::vector<HistoryDownloadItem> items;
  for (const QString& symbol : PairSymbolsOf(currencies)) items.push_back({symbol, from_});
  try {
    pairHistories_->Start(items);
  } catch (const AppError& error) {
    Settle({}, {error.Message()});
  }
}

void ExchangeRateDownload::PairQuotesEnded() {
  if (abandoned_) return;
  const QuoteDownloadResult& pairs = pairQuotes_->Result();
  // The session's request count is copied into the result.
  result_.PairRequestsMade = pairs.RequestsMade;
  Settle(RatesOfPairLines(pairs.Lines), pairs.Messages);
}

void ExchangeRateDownload::PairHistoriesEnded() {
  if (abandoned_) return;
  const HistoryDownloadResult& pairs = pairHistories_->Result();
  std::vector<ReferenceRate> rates;
  QStringList messages;
  // The stop reason comes first, then each distinct symbol message only once.
  if (!pairs.StoppedBy.isEmpty()) messages.append(pairs.StoppedBy);
  for (const HistorySymbolOutcome& pair : pairs.Symbols) {
    if (!pair.Message.isEmpty() && !messages.contains(pair.Message)) messages.append(pair.Message);
    std::vector<ReferenceRate> pairRates = RatesOfPairHistory(pair.History);
    if (pairRates.empty()) continue;
    // A day of the bank's file keeps the bank's rate: the source fills the days before it.
    const QDate bankFirst = FirstRateDay(result_.Rates, pairRates.front().Currency);
    if (bankFirst.isValid()) {
      // Every pair rate on or after the bank's first day of that currency is dropped. If the
      // bank's first day is D, pair rates from D-3 to D+2 keep only D-3 to D-1.
      std::erase_if(pairRates, [&bankFirst](const ReferenceRate& rate) { return rate.Day >= bankFirst; });
    }
    rates.insert(rates.end(), pairRates.begin(), pairRates.end());
  }
  Settle(rates, messages);
}

void ExchangeRateDownload::Settle(const std::vector<ReferenceRate>& pairRates, const QStringList& pairMessages) {
  result_.Rates.insert(result_.Rates.end(), pairRates.begin(), pairRates.end());
  // The stable sort orders rates by day. On a day that has both, the bank's rates stay ahead of
  // the pair rates because they were inserted first.
  std::stable_sort(result_.Rates.begin(), result_.Rates.end(),
                   [](const ReferenceRate& a, const ReferenceRate& b) { return a.Day < b.Day; });
  result_.PairProblems = pairMessages;
  const QStringList missing = CurrenciesWithoutRate(result_.Currencies, result_.Rates);
  // When every currency has a rate, Problem is cleared, even if the bank itself failed.
  if (missing.isEmpty()) {
    result_.Problem.clear();
  } else {
    // The bank's own failure is preferred as the detail. Without one, the detail names the missing
    // currencies.
    const QString bankDetail = bank_->Failure().isEmpty() ? Messages::RatesMissing(missing) : bank_->Failure();
    result_.Problem = pastDays_ ? Messages::PastRatesNotFetchedFromEither(missing, bankDetail, result_.PairSource)
                                : Messages::RatesNotFetchedFromEither(missing, bankDetail, result_.PairSource);
  }
  // Emitted once per run, from whichever path reached Settle.
  Q_EMIT Ended();
}
