#pragma once

// One download of past daily closes from a quote source, without any window: for each symbol one history
// request (after the source's first requests, for a cookie or a token), one after the other and spaced to
// the source's limit, read into the closes, splits and dividends the merge stores. The caller stores them
// (StoreDailyHistories) in one commit. The window's background run, "Get Price History..." and the command
// --get-history run it alike.
//
// A download never waits in an event loop of its own: it runs on the caller's event loop and tells its end
// by the signal Ended.

#include "download/BrowserTransport.h"
#include "download/HttpClient.h"
#include "download/RateDownload.h"
#include "history/SymbolEvents.h"
#include "sources/HistoryAnswer.h"

#include <QDate>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class ExchangeRateDownload;

struct HistoryDownloadSetup {
  QuoteSource Source;
  QString Key;
  QHash<QString, QString> OwnSymbols;  // portfolio symbol -> the stock's symbol for this source
  QDate Today;                         // the last day asked for: adjusted closes are adjusted up to it
  // A call back after a wait (the spacing to the source's limit); tests give one whose waits pass at once.
  std::function<void(qint64 ms, std::function<void()> then)> After;
};

// One symbol to fetch, from the day `From` on.
struct HistoryDownloadItem {
  QString Symbol;
  QDate From;
};

struct HistorySymbolOutcome {
  QString Symbol;
  bool Received = false;  // its closes, splits or dividends came
  DailyHistory History;   // what to store, its dividends included
  QString Message;        // why nothing came; empty when Received
  QString Currency;       // the unit the answer names for the prices, as sent; empty when none
};

struct HistoryDownloadResult {
  std::vector<HistorySymbolOutcome> Symbols;  // in the order asked, the symbols asked for
  QStringList NotAsked;                       // stopped or cancelled first
  QString StoppedBy;                          // what ended the download before every symbol was asked for
  bool Cancelled = false;
  bool Abandoned = false;
  // The past rates of the pairs the totals need (HistoryDownloadSession::AskRatesOf), from RatesFrom on;
  // nothing asked: empty.
  RateDownloadResult Rates;
  QDate RatesFrom;

  std::vector<DailyHistory> Histories() const;
  // The units the answers named: symbol, code as sent.
  QList<std::pair<QString, QString>> Currencies() const;
  // The splits each symbol's answer reported, for the offer (SplitOffers.h).
  QList<SymbolEvents> ReportedSplits() const;
};

// What a run stores by its one commit: the symbols' histories and those of the pairs whose rates came with
// it. What the user is told of the rates (not fetched, days that neither the bank's file nor the source's pairs
// reach, what that source said, a rate refused, a pair's damaged history) is added to `messages`.
std::vector<DailyHistory> HistoriesToStore(const QuoteHistoryStore& store, const HistoryDownloadResult& result,
                                           QStringList& messages);

class HistoryDownloadSession : public QObject {
  Q_OBJECT

 public:
  explicit HistoryDownloadSession(HistoryDownloadSetup setup, QObject* parent = nullptr);
  ~HistoryDownloadSession() override;
  HistoryDownloadSession(const HistoryDownloadSession&) = delete;
  HistoryDownloadSession& operator=(const HistoryDownloadSession&) = delete;

  // Starts and returns at once; Ended follows from the event loop. Throws AppError, before any request,
  // when the source gives no past prices or needs a key it has not got.
  void Start(const std::vector<HistoryDownloadItem>& items);
  // The currencies whose past rates against EUR are fetched once the prices have come, from the first day
  // asked for (ExchangeRateDownload.h: the bank's file, then the pairs' past prices where the source quotes
  // pairs): chosen then, from the units the answers named. Asked before Start.
  void AskRatesOf(RateCurrencies currencies) { rateCurrencies_ = std::move(currencies); }
  bool Running() const { return running_; }
  const HistoryDownloadResult& Result() const { return result_; }
  // No further request; the one open is waited for and kept.
  void Cancel();
  // The program is closing: ends at once, nothing of it may be stored.
  void Abandon();

 Q_SIGNALS:
  void Progress(int answered, int total);
  // A history request's answer as it came, before it is read (the Quote Sources window's Test shows it).
  void Answer(const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer);
  void Ended();

 private:
  void RunFirstRequests(size_t index);
  void AskNext();
  void Answered(const PlannedQuoteRequest& request, const HttpResult& result);
  void Stop(const QString& message);
  void End();
  // Starts the past rates' request when rates are asked for and prices came; false when there is none to make.
  bool StartRateDownload();
  void RatesEnded();
  HttpRequest HttpRequestFor(PlannedQuoteRequest request) const;

  HistoryDownloadSetup setup_;
  std::unique_ptr<DownloadTransport> client_;
  std::vector<HistoryDownloadItem> items_;
  QList<PlannedQuoteRequest> firstRequests_;
  QHash<QString, QString> variables_;
  size_t next_ = 0;
  bool running_ = false;
  bool cancelAsked_ = false;
  HistoryDownloadResult result_;
  RateCurrencies rateCurrencies_;
  ExchangeRateDownload* rates_ = nullptr;  // a child, once asked
  bool ratesEnded_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
