#pragma once

// The requests of one download from a quote source, and their timing: which URLs to ask, with which
// headers, for which symbols; and when each may start so that the source's limits per minute and per day
// hold, with at most four requests open at once.

#include "sources/QuoteSource.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One symbol as a request asks for it, and the portfolio symbols whose quote it gives.
struct PlannedSymbol {
  QString ServiceSymbol;
  QStringList PortfolioSymbols;

  bool operator==(const PlannedSymbol&) const = default;
};

// One HTTP GET of a download. Url and Headers may still hold the variables of the first requests
// ("{crumb}"); FillQuoteRequestVariable puts their values in.
struct PlannedQuoteRequest {
  QString Url;
  QuoteHttpVersion HttpVersion = QuoteHttpVersion::Default;
  QString UserAgent;
  QStringList Headers;
  QList<PlannedSymbol> Symbols;
  // Texts that must never reach a message (the key); ReadQuoteAnswer hides them.
  QStringList Secrets;

  bool operator==(const PlannedQuoteRequest&) const = default;
};

struct QuoteDownloadPlan {
  QList<PlannedQuoteRequest> FirstRequests;  // in order, before the quote requests; each fills its variable
  QList<PlannedQuoteRequest> Requests;
};

// The symbol a request sends for a stock: the stock's own symbol for this source when it has one (taken as
// the user typed it), otherwise the portfolio's symbol in the source's case with its suffix added (unless
// the symbol already ends with it).
QString ServiceSymbol(const QuoteSource& source, const QString& portfolioSymbol, const QString& ownSymbol = {});

// The requests of one download for these portfolio symbols (in portfolio order). `ownSymbols` maps a
// portfolio symbol to the stock's symbol for this source where they differ. A source that takes several
// symbols per request gets them in groups of at most its most per request; a symbol is asked once per
// download, except by a source that takes all symbols in one request, which gets the list as the
// portfolio holds it (duplicates included, as the classic service always was asked). Symbols are
// percent-encoded where they could not travel unchanged or would change the URL's meaning; the key too.
// Throws AppError (the key message) when the source needs a key and `key` is empty.
QuoteDownloadPlan PlanQuoteDownload(const QuoteSource& source, const QString& key, const QStringList& portfolioSymbols,
                                    const QHash<QString, QString>& ownSymbols = {});

// Puts the value of a first request's variable into a request's URL (percent-encoded) and headers.
void FillQuoteRequestVariable(PlannedQuoteRequest& request, const QString& name, const QString& value);

// A first request's answer: the value of its variable, or the message why it could not be had.
struct FirstRequestResult {
  std::optional<QString> Value;
  QString Error;
};
FirstRequestResult ReadFirstRequestAnswer(const QuoteSource& source, int firstRequestIndex, int status,
                                          const QByteArray& contentType, const QByteArray& body);

// An answer to a quote request that the description's renewal rule names (by default 401 or 429) renews
// the first requests (their cookies and token), once per download, when the source has first requests.
bool ShouldRenewFirstRequests(const QuoteSource& source, int status, const QByteArray& body, bool renewedAlready);

// Whether an answer with this status is asked for again, after `triesSoFar` requests of its symbols.
bool ShouldRetry(const QuoteSource& source, int status, int triesSoFar);
// How long to wait before try number `triesSoFar` + 1: the service's Retry-After (seconds, or an HTTP
// date measured from `now`) when it gave one, else the description's wait doubled with each try, plus
// `jitter` (0 to 1) of a quarter of it. At most ten minutes.
qint64 RetryWaitMs(const QuoteSource& source, int triesSoFar, const QByteArray& retryAfter, const QDateTime& now,
                   double jitter);

// How many quote requests one download of `stockCount` stocks makes (the first requests not counted).
int QuoteRequestsPerDownload(const QuoteSource& source, int stockCount);

// The quote requests of downloading every `intervalMinutes` minutes all day; 0 for an interval of 0.
qint64 AutomaticDownloadRequestsPerDay(const QuoteSource& source, int intervalMinutes, int stockCount);
// True when downloading every `intervalMinutes` minutes, all day, would ask the source for more requests a
// day than its limit allows.
bool AutomaticDownloadExceedsDailyLimit(const QuoteSource& source, int intervalMinutes, int stockCount);
// The same for a download along an order of sources, where the symbols the first cannot give for its limit
// go to the next: true when the quotes of a whole day of downloads are more than all of them together give
// within their daily limits. A source without a daily limit never runs out.
bool AutomaticDownloadExceedsDailyLimit(const QList<QuoteSource>& order, int intervalMinutes, int stockCount);

// Spaces the requests of a download to a source's limits. Starts are spread evenly over the minute (one
// every 60/limit seconds) rather than sent in a burst, and the day's count goes on from the requests already
// made today (the caller keeps it between downloads). At most MaxOpen requests are open at once.
class QuoteRequestScheduler {
 public:
  static constexpr int MaxOpen = 4;

  // `now` gives the current moment; by default the program's clock.
  explicit QuoteRequestScheduler(int requestsPerMinute, int requestsPerDay, int madeToday = 0,
                                 std::function<QDateTime()> now = {});
  explicit QuoteRequestScheduler(const QuoteSource& source, int madeToday = 0, std::function<QDateTime()> now = {});

  enum class State { StartNow, Wait, AllOpen, DailyLimitReached };
  // Whether a request may start now; for Wait, WaitMs says for how long.
  State Next() const;
  qint64 WaitMs() const;

  // A request was started (now) or has ended.
  void Started();
  void Finished();

  int Open() const { return open_; }
  int MadeToday() const { return madeToday_; }

 private:
  QDateTime Now() const;

  qint64 spacingMs_;
  int perDay_;
  int madeToday_;
  int open_ = 0;
  std::optional<QDateTime> lastStart_;
  std::function<QDateTime()> now_;
};
