#pragma once

// The exchange rates of a download. The European Central Bank is asked first (RateDownload.h); the
// currencies it does not give (it quotes some thirty, not TWD nor ARS), or all of them when it cannot be
// reached or refuses, are then asked as euro pairs ("EURTWD=X") of a quote source that quotes currency pairs:
// today's rates through the same download as the quotes, past rates through the same download as past prices,
// which also fills the days before the bank's file of its last 90 days. Only what neither gave is told as not
// fetched. Without such a source the bank's answer is the whole outcome.

#include "download/HistoryDownloadSession.h"
#include "download/QuoteDownloadSession.h"
#include "download/RateDownload.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

// The source that the pairs the bank does not give are asked of: the first of `setups` (in the order the
// sources are asked) that quotes pairs and can start, that is needs no key or has one; std::nullopt when
// none. Its count of the day's requests includes those this download made of it (`requestsMade` by source
// name), so that the pairs keep to its daily limit.
std::optional<QuoteDownloadSetup> PairSourceOf(const QList<QuoteDownloadSetup>& setups,
                                               const QHash<QString, int>& requestsMade = {});
// The source of a past prices run that its past rates are asked of: its own, when it quotes pairs and gives
// past prices; std::nullopt otherwise.
std::optional<HistoryDownloadSetup> PairHistorySourceOf(const HistoryDownloadSetup& setup);

// The rates that the answer lines of euro pairs give ("EURTWD=X",35.25,"3/4/2026",...): the price is the
// rate, the day of the quote its day. A line of another symbol, without a day or without a number for its
// price gives none; a price of 0 or below is kept, for the store to refuse and name.
std::vector<ReferenceRate> RatesOfPairLines(const QStringList& lines);
// The rates that the past closes of a euro pair give, one a day; none for another symbol.
std::vector<ReferenceRate> RatesOfPairHistory(const DailyHistory& history);

// The first day of the rates of `currency`, or of any currency when it is empty; an invalid date for none.
QDate FirstRateDay(const std::vector<ReferenceRate>& rates, const QString& currency = {});
// Whether one of the bank's working days (a weekday) lies in [from, before): one whose rate a run from `from`
// wanted. False when `before` is invalid.
bool HasWorkingDay(const QDate& from, const QDate& before);

class ExchangeRateDownload : public QObject {
  Q_OBJECT

 public:
  // Today's rates of `currencies` ("USD", "TWD"): the bank's daily file, then `pairs` for what it lacked.
  ExchangeRateDownload(QStringList currencies, std::optional<QuoteDownloadSetup> pairs, QObject* parent = nullptr);
  // The rates of `currencies` from the day `from` on: the bank's file of its last 90 days, then the past
  // prices of `pairs` for the currencies it lacked and for those whose rates do not reach back to `from`.
  ExchangeRateDownload(QStringList currencies, const QDate& from, std::optional<HistoryDownloadSetup> pairs,
                       QObject* parent = nullptr);
  ~ExchangeRateDownload() override;
  ExchangeRateDownload(const ExchangeRateDownload&) = delete;
  ExchangeRateDownload& operator=(const ExchangeRateDownload&) = delete;

  // Starts with the bank's request and returns at once; Ended follows from the event loop.
  void Start();
  // No further request: the pairs are not asked once the bank has answered, and a pair download that runs
  // starts no further request.
  void Cancel();
  // The program is closing: every request is dropped, and Ended does not come.
  void Abandon();
  // Complete once Ended has come.
  const RateDownloadResult& Result() const { return result_; }

 Q_SIGNALS:
  void Ended();

 private:
  ExchangeRateDownload(QStringList currencies, bool pastDays, QObject* parent);
  void BankEnded();
  // The currencies whose rates the pair source is asked for, once the bank has answered.
  QStringList CurrenciesForPairs() const;
  void AskPairQuotes(const QStringList& currencies);
  void AskPairHistories(const QStringList& currencies);
  void PairQuotesEnded();
  void PairHistoriesEnded();
  // Takes the rates the pair source gave and says what is still missing.
  void Settle(const std::vector<ReferenceRate>& pairRates, const QStringList& pairMessages);

  bool pastDays_;
  QDate from_;  // of past rates
  std::optional<QuoteDownloadSetup> pairQuotesSetup_;
  std::optional<HistoryDownloadSetup> pairHistoriesSetup_;
  RateDownload* bank_ = nullptr;                     // a child
  QuoteDownloadSession* pairQuotes_ = nullptr;       // a child, once today's pairs are asked
  HistoryDownloadSession* pairHistories_ = nullptr;  // a child, once past pairs are asked
  bool cancelled_ = false;
  bool abandoned_ = false;
  RateDownloadResult result_;
};
