#pragma once

// Exchange rates fetched with the quotes: the European Central Bank's reference rates of the currencies a
// portfolio needs, asked in one request of the bank's daily file (or its file of the last 90 days for past
// rates) and stored as the pairs' histories (EURUSD=X ...). Cross rates are computed through EUR when the
// totals are made, never fetched.

#include "download/HttpClient.h"
#include "history/QuoteHistory.h"
#include "sources/EcbRates.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// Where the bank's files are asked for: ZELMOOR_RATES_URL, else the local quote service of
// ZELMOOR_QUOTE_URL (the demo and the tests), else the bank itself.
QString EcbRatesAddress();
// The URL of the daily file, or of the file of the last 90 days, at `address`.
QString EcbRatesUrl(const QString& address, bool pastDays);

// The currencies a quote download of `symbols` fetches the rates of, once its answers are in: those the
// totals in the user's currency need, the units the answers named (symbol, code) for stocks without one
// stored included.
using RateCurrencies = std::function<QStringList(const QList<std::pair<QString, QString>>& said)>;
RateCurrencies RateCurrenciesOf(QuoteHistoryStore store, QStringList symbols);

struct RateDownloadResult {
  QStringList Currencies;  // asked for
  std::vector<ReferenceRate> Rates;
  QString Problem;  // why no rate came; empty when they did
  // Of the quote source asked for the pairs the bank did not give (ExchangeRateDownload.h): its name (empty
  // when none was asked), its quote requests (for its count of the day), and what it said of the pairs it
  // did not give either.
  QString PairSource;
  int PairRequestsMade = 0;
  QStringList PairProblems;
};

// The currencies of `asked` that none of `rates` is of.
QStringList CurrenciesWithoutRate(const QStringList& asked, const std::vector<ReferenceRate>& rates);

class RateDownload : public QObject {
  Q_OBJECT

 public:
  // The rates against EUR of `currencies` ("USD", "GBP"), from the daily file or the 90-day one.
  RateDownload(QStringList currencies, bool pastDays, QObject* parent = nullptr);
  ~RateDownload() override;
  RateDownload(const RateDownload&) = delete;
  RateDownload& operator=(const RateDownload&) = delete;

  // Starts the request and returns at once; Ended follows from the event loop.
  void Start();
  // The program is closing: the request is dropped, and Ended does not come.
  void Abandon();
  const RateDownloadResult& Result() const { return result_; }
  // Why the bank's answer gave no rate at all (it could not be asked, reached or read); empty when it gave some.
  const QString& Failure() const { return failure_; }

 Q_SIGNALS:
  void Ended();

 private:
  void Answered(const HttpResult& answer);
  // What the user is told when the rates did not come.
  QString NotFetched(const QString& detail) const;

  bool pastDays_;
  HttpClient client_;
  RateDownloadResult result_;
  QString failure_;
};

// Stores the rates that came with a download under the Data folder's lock, one entry a day per pair. The
// texts the user is told (the rates could not be fetched and why, a rate refused) are returned and added to
// the download's messages; the quotes are stored all the same.
QStringList StoreDownloadedRates(const QuoteHistoryStore& store, const RateDownloadResult& rates);
