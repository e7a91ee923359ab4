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
#include "history/SymbolEvents.h"
#include "sources/HistoryAnswer.h"

#include <QDate>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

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
};

struct HistoryDownloadResult {
  std::vector<HistorySymbolOutcome> Symbols;  // in the order asked, the symbols asked for
  QStringList NotAsked;                       // stopped or cancelled first
  QString StoppedBy;                          // what ended the download before every symbol was asked for
  bool Cancelled = false;
  bool Abandoned = false;

  std::vector<DailyHistory> Histories() const;
  // The splits each symbol's answer reported, for the offer (SplitOffers.h).
  QList<SymbolEvents> ReportedSplits() const;
};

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
  bool Running() const { return running_; }
  const HistoryDownloadResult& Result() const { return result_; }
  // No further request; the one open is waited for and kept.
  void Cancel();
  // The program is closing: ends at once, nothing of it may be stored.
  void Abandon();

 Q_SIGNALS:
  void Progress(int answered, int total);
  void Ended();

 private:
  void RunFirstRequests(size_t index);
  void AskNext();
  void Answered(const PlannedQuoteRequest& request, const HttpResult& result);
  void Stop(const QString& message);
  void End();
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
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
