#pragma once

// One quote download from a quote source, without any window: the requests its description asks for
// (first requests for a cookie or a token, then the quote requests), run side by side on the HTTP client,
// at most four at once and spaced to the source's limits, and their answers read into classic answer
// lines. The caller hands the lines to the import (ImportQuoteAnswer). Both "Get Quotes" and the command
// --get-quotes run downloads through this class; they differ only in how they show its progress.
//
// A download never waits in an event loop of its own: it runs on the caller's event loop and tells its end
// by the signal Ended, so that whatever the program does meanwhile cannot re-enter it halfway.

#include "download/BrowserTransport.h"
#include "download/HttpClient.h"
#include "download/RateDownload.h"
#include "sources/QuoteSource.h"
#include "sources/QuoteSourceAnswer.h"
#include "sources/QuoteSourcePlan.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What a download needs besides the symbols.
struct QuoteDownloadSetup {
  QuoteSource Source;
  QString Key;                         // empty when the source needs none or none is stored
  QHash<QString, QString> OwnSymbols;  // portfolio symbol -> the stock's symbol for this source
  int RequestsMadeToday = 0;           // of this source, by earlier downloads
  // The clock of the spacing: now, and a call back after a wait; by default the time that really passes.
  // Tests give one whose waits pass at once.
  std::function<QDateTime()> Now;
  std::function<void(qint64 ms, std::function<void()> then)> After;
};

// What a download tells while it runs; every member may be empty.
struct QuoteDownloadEvents {
  std::function<void()> Requesting;  // a request's connection stands and it is about to be sent
  std::function<void()> Retrieving;  // the first data of an answer arrived
  // A quote request was started at `at` (the setup's clock).
  std::function<void(const PlannedQuoteRequest& request, const QDateTime& at)> RequestStarted;
  // A quote request was answered: the answer as it came and what it means.
  std::function<void(const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer,
                     const QuoteAnswerOutcome& outcome)>
      Answered;
  // How many of the download's symbols have had their answer (or their failure), of how many.
  std::function<void(int answered, int total)> SymbolsAnswered;
};

struct QuoteDownloadResult {
  // Classic answer lines, in the order the answers came; for the import.
  QStringList Lines;
  // The portfolio symbols whose request got no line for them, each with the reason.
  QList<QuoteSymbolProblem> Problems;
  // The portfolio symbols never asked for: the download stopped or was cancelled first.
  QStringList NotAsked;
  // What the user is told, each text once, in the order it happened: what stopped the download first,
  // then the failures of single requests and the problems of single symbols.
  QStringList Messages;
  // What ended the download before every symbol was asked for (the limit, the key, a web page, a service
  // that cannot be reached ...); empty when it ran to its end or was cancelled.
  QString StoppedBy;
  bool Cancelled = false;
  // The program is closing: the download was given up, and nothing of it may be stored.
  bool Abandoned = false;
  // Quote requests made (first requests not counted), for the source's count of the day.
  int RequestsMade = 0;
  // Of a download along an order of sources: which source answered each symbol (portfolio symbol, source
  // name), and the quote requests made of each source.
  QList<std::pair<QString, QString>> AnsweredBy;
  QHash<QString, int> RequestsBySource;
  // The portfolio symbols whose quote came through the browser helper.
  QStringList ThroughBrowser;
  // The unit each answer said a symbol's price is in (portfolio symbol, code as sent), where it said.
  QList<std::pair<QString, QString>> Currencies;
  // The splits and dividends the answers sent with the quotes (portfolio symbols), for the import and the offer.
  QList<SymbolEvents> Events;
  // Events sent with a quote that could not be read (the quote is kept); also among Messages.
  QStringList EventProblems;
  // The exchange rates that came with the quotes (QuoteOrderSession::AskRatesOf); nothing asked: empty.
  RateDownloadResult Rates;

  // True when nothing at all came back that could be stored: the caller shows the messages and stores nothing.
  bool NothingReceived() const { return Lines.isEmpty() && !Messages.isEmpty(); }
};

// How long a request may wait: for its connection, and for the next byte of its answer. A service that
// trickles its answer slowly but steadily is waited for as long as bytes keep coming.
struct RequestTimeLimits {
  int ConnectSeconds = 30;
  int SilenceSeconds = 60;
};

class QuoteDownloadSession : public QObject {
  Q_OBJECT

 public:
  explicit QuoteDownloadSession(QuoteDownloadSetup setup, QuoteDownloadEvents events = {}, QObject* parent = nullptr);
  ~QuoteDownloadSession() override;
  QuoteDownloadSession(const QuoteDownloadSession&) = delete;
  QuoteDownloadSession& operator=(const QuoteDownloadSession&) = delete;

  // Starts downloading the quotes of these portfolio symbols (in portfolio order; the classic source gets
  // them all, duplicates included, in one request) and returns at once; Ended follows from the event loop
  // once every request has ended, also when there was nothing to ask. Throws AppError, before any request,
  // when the source needs a key and the setup has none. Starts once.
  void Start(const QStringList& portfolioSymbols);
  // Started and not yet ended.
  bool Running() const { return running_; }
  bool HasEnded() const { return ended_; }
  // What the download got; complete once it has ended.
  const QuoteDownloadResult& Result() const { return result_; }

  // No further request is started; those already open are waited for, and their quotes kept.
  void Cancel();
  // The program is closing: the download ends at once, open requests are dropped.
  void Abandon();

  // Every request's limits; the tests shorten them. Both values 0 restore the defaults.
  static void SetTimeLimitsForTesting(RequestTimeLimits limits);
  static RequestTimeLimits TimeLimits();

 Q_SIGNALS:
  // The download has ended (run to its end, stopped, cancelled or abandoned): Result() is complete.
  void Ended();

 private:
  struct Pending {
    PlannedQuoteRequest Request;
    int Generation = 0;  // of the first requests' values it was (or will be) sent with
    int Tries = 0;       // times it was sent
    bool ThroughBrowser = false;
  };

  void StartFirstRequests(int index);
  void FirstRequestAnswered(int index, const HttpResult& result);
  void Pump();
  void ArmWait(qint64 ms);
  void StartQuoteRequest(Pending pending);
  void QuoteRequestAnswered(const Pending& pending, const HttpResult& result);
  // The plain transport was refused as a program and the source may be asked through the browser helper:
  // true when the request waits to go again that way.
  bool MovedToBrowser(const Pending& pending, const QuoteHttpAnswer& answer);
  // The answer asks for the first requests to be made again; true when the request waits for them.
  bool RenewedFor(const Pending& pending, const QuoteHttpAnswer& answer);
  // The answer's status is one the source is asked again for; true when the request waits for its retry.
  bool RetriedAfterWait(const Pending& pending, const HttpResult& result);
  QuoteAnswerOutcome Read(const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer) const;
  // Ends the download early: `message` is shown first, the symbols not yet asked for get it as their reason.
  void Stop(const QString& message);
  // The requests not yet started are not made; their symbols count as never asked for.
  void DropPending();
  void AddMessage(const QString& message);
  void FinishWhenIdle();
  // Ends the download: Ended follows from the event loop.
  void End();
  HttpRequest HttpRequestFor(const PlannedQuoteRequest& request) const;
  QDateTime Now() const;

  QuoteDownloadSetup setup_;
  QuoteDownloadEvents events_;
  std::unique_ptr<DownloadTransport> client_;
  QuoteRequestScheduler scheduler_;
  QuoteDownloadPlan plan_;
  std::deque<Pending> pending_;
  QHash<QString, QString> variables_;  // first requests' values: "crumb" -> ...
  int generation_ = 0;
  bool renewing_ = false;  // the first requests run (again)
  bool renewed_ = false;   // they were renewed once this download
  bool waiting_ = false;   // a wait for the spacing is armed
  bool running_ = false;
  bool started_ = false;
  bool ended_ = false;
  int retryWaits_ = 0;  // requests waiting to be sent again
  int totalSymbols_ = 0;
  int answeredSymbols_ = 0;
  QuoteDownloadResult result_;
  // Tells call backs that come after the download ended (a wait's) that it is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
