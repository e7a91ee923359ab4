#include "download/ExchangeRateDownload.h"

#include "base/AppError.h"
#include "download/DownloadMessages.h"
#include "history/ExchangeRates.h"
#include "history/QuoteCsv.h"

#include <algorithm>
#include <cmath>

namespace {

const QString Euro = QStringLiteral("EUR");

QStringList PairSymbolsOf(const QStringList& currencies) {
  QStringList symbols;
  for (const QString& currency : currencies) symbols.append(RateSymbol(Euro, currency));
  return symbols;
}

}  // namespace

std::optional<QuoteDownloadSetup> PairSourceOf(const QList<QuoteDownloadSetup>& setups,
                                               const QHash<QString, int>& requestsMade) {
  const auto found = std::find_if(setups.begin(), setups.end(), [](const QuoteDownloadSetup& setup) {
    return setup.Source.QuotesPairs && (!setup.Source.KeyRequired || !setup.Key.isEmpty());
  });
  if (found == setups.end()) return std::nullopt;
  QuoteDownloadSetup pairs = *found;
  pairs.RequestsMadeToday += requestsMade.value(pairs.Source.Name);
  return pairs;
}

std::vector<ReferenceRate> RatesOfPairLines(const QStringList& lines) {
  std::vector<ReferenceRate> rates;
  for (const QString& line : lines) {
    // The classic line's first fields: symbol, price, date ("3/4/2026").
    QString rest = line;
    QString symbol, price, date;
    if (!NextCsvField(rest, symbol) || !NextCsvField(rest, price) || !NextCsvField(rest, date)) continue;
    const auto pair = PairOfRateSymbol(symbol);
    if (!pair || pair->From != Euro) continue;
    const QDate day = QDate::fromString(date.trimmed(), QStringLiteral("M/d/yyyy"));
    bool isNumber = false;
    const double rate = price.trimmed().toDouble(&isNumber);
    if (day.isValid() && isNumber && std::isfinite(rate)) rates.push_back({day, pair->To, rate});
  }
  return rates;
}

ExchangeRateDownload::ExchangeRateDownload(QStringList currencies, std::optional<QuoteDownloadSetup> pairs,
                                           QObject* parent)
    : QObject(parent), pairs_(std::move(pairs)), bank_(new RateDownload(std::move(currencies), false, this)) {
  connect(bank_, &RateDownload::Ended, this, &ExchangeRateDownload::BankEnded);
}

ExchangeRateDownload::~ExchangeRateDownload() = default;

void ExchangeRateDownload::Start() { bank_->Start(); }

void ExchangeRateDownload::Cancel() {
  cancelled_ = true;
  if (pairQuotes_) pairQuotes_->Cancel();
}

void ExchangeRateDownload::Abandon() {
  abandoned_ = true;
  bank_->Abandon();
  if (pairQuotes_) pairQuotes_->Abandon();
}

void ExchangeRateDownload::BankEnded() {
  if (abandoned_) return;
  result_ = bank_->Result();
  const QStringList missing = CurrenciesWithoutRate(result_.Currencies, result_.Rates);
  if (missing.isEmpty() || !pairs_ || cancelled_) {
    Q_EMIT Ended();
    return;
  }
  AskPairs(missing);
}

void ExchangeRateDownload::AskPairs(const QStringList& currencies) {
  result_.PairSource = pairs_->Source.Name;
  pairQuotes_ = new QuoteDownloadSession(*pairs_, {}, this);
  connect(pairQuotes_, &QuoteDownloadSession::Ended, this, &ExchangeRateDownload::PairsEnded);
  try {
    pairQuotes_->Start(PairSymbolsOf(currencies));
  } catch (const AppError& error) {
    // It could not start after all (its transport, say): told as what it said.
    Settle({}, {error.Message()});
  }
}

void ExchangeRateDownload::PairsEnded() {
  if (abandoned_) return;
  const QuoteDownloadResult& pairs = pairQuotes_->Result();
  result_.PairRequestsMade = pairs.RequestsMade;
  Settle(RatesOfPairLines(pairs.Lines), pairs.Messages);
}

void ExchangeRateDownload::Settle(const std::vector<ReferenceRate>& pairRates, const QStringList& pairMessages) {
  result_.Rates.insert(result_.Rates.end(), pairRates.begin(), pairRates.end());
  std::stable_sort(result_.Rates.begin(), result_.Rates.end(),
                   [](const ReferenceRate& a, const ReferenceRate& b) { return a.Day < b.Day; });
  const QStringList missing = CurrenciesWithoutRate(result_.Currencies, result_.Rates);
  if (missing.isEmpty()) {
    result_.Problem.clear();
  } else {
    const QString bankDetail = bank_->Failure().isEmpty() ? Messages::RatesMissing(missing) : bank_->Failure();
    result_.Problem = Messages::RatesNotFetchedFromEither(missing, bankDetail, result_.PairSource);
    result_.PairProblems = pairMessages;
  }
  Q_EMIT Ended();
}
