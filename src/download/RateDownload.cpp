/*
 * Fetches the bank's reference rates for a list of currencies in one HTTP request and records
 * which asked currencies came without a rate. Start sends the request; Answered, called by the
 * client or queued after a setup error, fills the result and emits Ended once.
 * StoreDownloadedRates then turns the result into stored histories and messages for the user.
 */
#include "download/RateDownload.h"

#include "base/AppError.h"
#include "download/DownloadMessages.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "sources/QuoteDownload.h"

#include <algorithm>

namespace {

const QString BankAddress = QStringLiteral("https://www.ecb.europa.eu");

}  // namespace

// The order of asked is kept; a missing currency asked twice is listed twice.
QStringList CurrenciesWithoutRate(const QStringList& asked, const std::vector<ReferenceRate>& rates) {
  QStringList missing;
  for (const QString& currency : asked) {
    const bool found = std::any_of(rates.begin(), rates.end(),
                                   [&currency](const ReferenceRate& rate) { return rate.Currency == currency; });
    if (!found) missing.append(currency);
  }
  return missing;
}

// Precedence: the rates variable, then the service derived from the quote-address variable, then
// the bank.
QString EcbRatesAddress() {
  const QString rates = qEnvironmentVariable("ZELMOOR_RATES_URL");
  if (!rates.isEmpty()) return rates;
  const QString quotes = qEnvironmentVariable("ZELMOOR_QUOTE_URL");
  return quotes.isEmpty() ? BankAddress : QuoteServiceAddress(quotes);
}

QString EcbRatesUrl(const QString& address, bool pastDays) {
  QString base = address;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + (pastDays ? QStringLiteral("/stats/eurofxref/eurofxref-hist-90d.xml")
                          : QStringLiteral("/stats/eurofxref/eurofxref-daily.xml"));
}

RateCurrencies RateCurrenciesOf(QuoteHistoryStore store, QStringList symbols) {
  // store and symbols are moved into the function; LoadUserCurrency runs each time it is called,
  // not when it is made.
  return [store = std::move(store), symbols = std::move(symbols)](const QList<std::pair<QString, QString>>& said) {
    return CurrenciesNeedingRates(store, symbols, LoadUserCurrency(), said);
  };
}

RateDownload::RateDownload(QStringList currencies, bool pastDays, QObject* parent)
    : QObject(parent), pastDays_(pastDays) {
  result_.Currencies = std::move(currencies);
}

RateDownload::~RateDownload() = default;

void RateDownload::Start() {
  HttpRequest request;
  request.ConnectSeconds = 30;
  request.StallSeconds = 60;
  HttpClient::Events events;
  events.Finished = [this](const HttpResult& answer) { Answered(answer); };
  try {
    request.Url = EcbRatesUrl(EcbRatesAddress(), pastDays_);
    client_.Start(request, events);
  } catch (const AppError& error) {
    // Told as a failed request is: the quotes' own download goes on.
    HttpResult failed;
    failed.Failure = HttpFailure::Other;
    failed.Error = error.Message();
    // Queued, so Ended comes from the event loop after Start has returned, as it does for an
    // answered request.
    QMetaObject::invokeMethod(
        this, [this, failed] { Answered(failed); }, Qt::QueuedConnection);
  }
}

void RateDownload::Abandon() { client_.AbortAll(); }

QString RateDownload::NotFetched(const QString& detail) const {
  return pastDays_ ? Messages::PastRatesNotFetched(detail) : Messages::RatesNotFetched(detail);
}

void RateDownload::Answered(const HttpResult& answer) {
  try {
    if (!answer.Answered()) throw AppError(answer.Error);
    // Any status other than 200 fails with text such as "HTTP 404 Not Found", the reason left out
    // when empty.
    if (answer.Answer.Status != 200) {
      const QByteArray reason = answer.Answer.Reason.isEmpty() ? QByteArray() : " " + answer.Answer.Reason;
      throw AppError(QStringLiteral("HTTP %1%2").arg(answer.Answer.Status).arg(QString::fromLatin1(reason)));
    }
    std::vector<ReferenceRate> rates = ParseEcbAnswer(answer.Answer.Body);
    // Rates of currencies not asked are dropped; a partial answer keeps the rates it gave and sets
    // Problem for the rest.
    std::erase_if(rates, [this](const ReferenceRate& rate) { return !result_.Currencies.contains(rate.Currency); });
    const QStringList missing = CurrenciesWithoutRate(result_.Currencies, rates);
    if (!missing.isEmpty()) result_.Problem = NotFetched(Messages::RatesMissing(missing));
    result_.Rates = std::move(rates);
  } catch (const AppError& error) {
    // failure_ is set only here, when no rate was read at all.
    failure_ = error.Message();
    result_.Problem = NotFetched(failure_);
  }
  Q_EMIT Ended();
}

QStringList StoreDownloadedRates(const QuoteHistoryStore& store, const RateDownloadResult& rates) {
  QStringList messages;
  if (!rates.Problem.isEmpty()) messages.append(rates.Problem);
  messages += rates.PairProblems;
  // Problems come first; storing is skipped when nothing came, and a store failure joins the
  // messages instead of throwing.
  if (rates.Rates.empty()) return messages;
  try {
    messages += StoreReferenceRates(store, rates.Rates, rates.Currencies).Refused;
  } catch (const AppError& error) {
    messages.append(error.Message());
  }
  return messages;
}
