/*
 * Runs one source's download. Start plans the requests; any first requests (cookie, token) then
 * run one after another and fill variables_, and only then does Pump hand quote requests to the
 * transport as fast as the scheduler allows. Each answer may first move the download to the
 * browser helper, renew the first requests, or wait and retry. Otherwise its lines, problems and
 * messages go into result_. generation_ marks the values a request was sent with, so requests sent
 * before a renewal go again. FinishWhenIdle ends the session once nothing is pending, renewing,
 * waiting or open, and Ended then comes from the event loop.
 */
#include "download/QuoteDownloadSession.h"

#include "base/AppError.h"
#include "download/DownloadMessages.h"
#include "download/QuoteOrderSession.h"

#include <QRandomGenerator>
#include <QTimer>

#include <atomic>

namespace {

// Every request of every source has them, so that neither "Cancel" nor a command run by a scheduler waits
// for ever on a service that took the connection and then went silent.
std::atomic<int> connectSeconds{RequestTimeLimits().ConnectSeconds};
// HttpRequestFor reads both at each request, so a change by SetTimeLimitsForTesting applies to
// every request started after it.
std::atomic<int> silenceSeconds{RequestTimeLimits().SilenceSeconds};

// A request may carry several planned symbols, each standing for one or more portfolio symbols.
// All of them are gathered for progress, problems and NotAsked.
QStringList PortfolioSymbolsOf(const PlannedQuoteRequest& request) {
  QStringList symbols;
  for (const PlannedSymbol& planned : request.Symbols) symbols += planned.PortfolioSymbols;
  return symbols;
}

// What a request that got no answer is told as: a service that cannot be reached is named, with where to
// choose another.
QString FailureMessage(const QuoteSource& source, const HttpResult& result) {
  // Only unreachable failures name the source; a refused or broken request keeps its bare error.
  return result.Unreachable() ? Messages::QuoteSourceUnreachable(source.Name, result.Error) : result.Error;
}

// The spacing goes by the time that really passes, whatever moment the program's clock is set to.
QuoteDownloadSetup WithRealTime(QuoteDownloadSetup setup) {
  // A setup that brings its own clock or timer keeps it.
  if (!setup.Now) setup.Now = [] { return QDateTime::currentDateTimeUtc(); };
  if (!setup.After) {
    setup.After = [](qint64 ms, std::function<void()> then) {
      // singleShot takes an int of milliseconds; the wait is capped at 1 << 30 ms, about 12.4
      // days, so it cannot overflow.
      QTimer::singleShot(int(std::min<qint64>(ms, 1 << 30)), std::move(then));
    };
  }
  return setup;
}

}  // namespace

QuoteDownloadSession::QuoteDownloadSession(QuoteDownloadSetup setup, QuoteDownloadEvents events, QObject* parent)
    : QObject(parent),
      setup_(WithRealTime(std::move(setup))),
      events_(std::move(events)),
      client_(std::make_unique<DownloadTransport>(setup_.Source)),
      scheduler_(setup_.Source, setup_.RequestsMadeToday, setup_.Now) {}

QuoteDownloadSession::~QuoteDownloadSession() {
  *alive_ = false;
  client_->AbortAll();
}

QDateTime QuoteDownloadSession::Now() const { return setup_.Now(); }

void QuoteDownloadSession::SetTimeLimitsForTesting(RequestTimeLimits limits) {
  const RequestTimeLimits defaults;
  // Both limits at 0 or below restore the defaults; otherwise each is taken as given. Example: {0,
  // 5} means no connect limit and 5 s of silence.
  const bool restore = limits.ConnectSeconds <= 0 && limits.SilenceSeconds <= 0;
  connectSeconds = restore ? defaults.ConnectSeconds : limits.ConnectSeconds;
  silenceSeconds = restore ? defaults.SilenceSeconds : limits.SilenceSeconds;
}

RequestTimeLimits QuoteDownloadSession::TimeLimits() { return {connectSeconds.load(), silenceSeconds.load()}; }

void QuoteDownloadSession::Start(const QStringList& portfolioSymbols) {
  // Start runs only once; a later call does nothing.
  if (started_) return;
  CheckBrowserHelperFor(setup_.Source);
  started_ = true;
  plan_ = PlanQuoteDownload(setup_.Source, setup_.Key, portfolioSymbols, setup_.OwnSymbols);
  for (const PlannedQuoteRequest& request : plan_.Requests) {
    pending_.push_back({request, 0});
    totalSymbols_ += int(PortfolioSymbolsOf(request).size());
  }
  running_ = true;
  // Nothing to ask: End is still reached, and Ended still comes from the event loop.
  if (pending_.empty()) {
    End();
    return;
  }
  if (!plan_.FirstRequests.isEmpty()) {
    // renewing_ keeps Pump from starting quote requests until every first request has been
    // answered.
    renewing_ = true;
    StartFirstRequests(0);
  } else {
    Pump();
  }
}

void QuoteDownloadSession::Cancel() {
  // Pending requests become NotAsked, while open ones may still finish and be counted. A second
  // Cancel does nothing.
  if (!running_ || result_.Cancelled) return;
  result_.Cancelled = true;
  DropPending();
  FinishWhenIdle();
}

void QuoteDownloadSession::Abandon() {
  // Unlike Cancel, pending symbols are not moved to NotAsked, open requests are aborted and the
  // session ends at once.
  if (!running_) return;
  result_.Abandoned = true;
  pending_.clear();
  client_->AbortAll();
  End();
}

HttpRequest QuoteDownloadSession::HttpRequestFor(const PlannedQuoteRequest& request) const {
  HttpRequest http;
  http.Url = request.Url;
  http.Version = request.HttpVersion;
  http.UserAgent = request.UserAgent;
  http.Headers = request.Headers;
  http.ConnectSeconds = connectSeconds;
  http.StallSeconds = silenceSeconds;
  return http;
}

// ---- First requests: a cookie, a token ----

void QuoteDownloadSession::StartFirstRequests(int index) {
  // An abandoned or ended session does not go on with the chain.
  if (!running_) return;
  if (index >= plan_.FirstRequests.size()) {
    renewing_ = false;
    Pump();
    return;
  }
  PlannedQuoteRequest request = plan_.FirstRequests[index];
  // Values from earlier first requests fill the placeholders of later ones, so a token request can
  // use an earlier cookie request's value.
  for (auto it = variables_.cbegin(); it != variables_.cend(); ++it)
    FillQuoteRequestVariable(request, it.key(), it.value());
  HttpClient::Events events;
  events.RequestHeaderBegin = events_.Requesting;
  // The answer continues the chain at index + 1 through FirstRequestAnswered.
  events.Finished = [this, index](const HttpResult& result) { FirstRequestAnswered(index, result); };
  HttpRequest http = HttpRequestFor(request);
  // Only first requests follow redirections.
  http.FollowRedirects = true;
  try {
    client_->Start(http, std::move(events));
  } catch (const AppError& error) {
    renewing_ = false;
    Stop(error.Message());
    // Requests may still be open, so the end waits for them.
    FinishWhenIdle();
  }
}

void QuoteDownloadSession::FirstRequestAnswered(int index, const HttpResult& result) {
  if (!running_) return;
  const QuoteSource& source = setup_.Source;
  QString failure;
  if (!result.Answered()) {
    failure = FailureMessage(source, result);
  } else {
    const QuoteHttpAnswer& answer = result.Answer;
    const FirstRequestResult value =
        ReadFirstRequestAnswer(source, index, answer.Status, answer.ContentType, answer.Body);
    if (value.Value) {
      const QString& variable = source.FirstRequests.at(index).Variable;
      // A first request without a variable serves only for the cookies it sets.
      if (!variable.isEmpty()) variables_.insert(variable, *value.Value);
    } else {
      failure = value.Error;
    }
  }
  if (failure.isEmpty()) {
    StartFirstRequests(index + 1);
    return;
  }
  // Refused as a program before any quote was asked for: all of it again through the browser.
  if (result.Answered() && !client_->ThroughBrowser() &&
      DownloadTransport::RefusedAsProgram(result.Answer, QuoteAnswerKind::Refused) && client_->SwitchToBrowser()) {
    // generation_ marks the values the first requests are about to fetch as new.
    ++generation_;
    StartFirstRequests(0);
    return;
  }
  // AddMessage skips an empty text.
  AddMessage(client_->MissingHelperMessage());
  renewing_ = false;
  Stop(failure);
  FinishWhenIdle();
}

// ---- Quote requests ----

void QuoteDownloadSession::Pump() {
  if (!running_ || renewing_) return;
  while (!pending_.empty()) {
    switch (scheduler_.Next()) {
      case QuoteRequestScheduler::State::StartNow: {
        Pending next = std::move(pending_.front());
        pending_.pop_front();
        StartQuoteRequest(std::move(next));
        // End clears running_; once it has run, nothing more is started.
        if (!running_) return;
        continue;
      }
      case QuoteRequestScheduler::State::Wait:
        ArmWait(scheduler_.WaitMs());
        return;
      case QuoteRequestScheduler::State::AllOpen:
        return;  // the next answer pumps again
      case QuoteRequestScheduler::State::DailyLimitReached:
        Stop(Messages::QuoteSourceDailyLimitUsed(setup_.Source.Name, setup_.Source.RequestsPerDay));
        // Stop drops everything pending, so the loop ends and the session finishes when idle.
        break;
    }
  }
  // Reached once nothing is left to start.
  FinishWhenIdle();
}

void QuoteDownloadSession::ArmWait(qint64 ms) {
  // Only one timer at a time: later Pumps during the wait arm nothing.
  if (waiting_) return;
  waiting_ = true;
  const std::shared_ptr<bool> alive = alive_;
  setup_.After(ms, [this, alive] {
    if (!*alive) return;
    waiting_ = false;
    Pump();
  });
}

void QuoteDownloadSession::StartQuoteRequest(Pending pending) {
  // The request keeps its placeholders, so that it can be sent again with renewed values.
  PlannedQuoteRequest sent = pending.Request;
  for (auto it = variables_.cbegin(); it != variables_.cend(); ++it)
    FillQuoteRequestVariable(sent, it.key(), it.value());
  // The generation and transport at sending time decide, when the answer comes, whether it must go
  // again.
  pending.Generation = generation_;
  pending.ThroughBrowser = client_->ThroughBrowser();
  // Tries counts the sends of this request, for ShouldRetry and RetryWaitMs.
  ++pending.Tries;
  // Each Started is paired with a Finished, in QuoteRequestAnswered or in the catch below.
  scheduler_.Started();
  ++result_.RequestsMade;
  if (events_.RequestStarted) events_.RequestStarted(pending.Request, Now());

  HttpClient::Events events;
  events.RequestHeaderBegin = events_.Requesting;
  events.DocBegin = events_.Retrieving;
  events.Finished = [this, pending](const HttpResult& result) { QuoteRequestAnswered(pending, result); };
  try {
    client_->Start(HttpRequestFor(sent), std::move(events));
  } catch (const AppError& error) {
    scheduler_.Finished();
    Stop(error.Message());
  }
}

bool QuoteDownloadSession::MovedToBrowser(const Pending& pending, const QuoteHttpAnswer& answer) {
  // Only an answer to a plain request whose refusal looks aimed at a program leads to a move.
  if (pending.ThroughBrowser || !DownloadTransport::RefusedAsProgram(answer, Read(pending.Request, answer).Kind))
    return false;
  if (client_->ThroughBrowser()) {
    // Sent plainly before another answer moved the download: it goes again, through the browser.
    pending_.push_front(pending);
    Pump();
    return true;
  }
  // Without the helper the answer is read as it came, and the missing helper is noted.
  if (!client_->SwitchToBrowser()) {
    AddMessage(client_->MissingHelperMessage());
    return false;
  }
  // The browser keeps cookies of its own: the first requests are made again through it.
  ++generation_;
  pending_.push_front(pending);
  if (plan_.FirstRequests.isEmpty()) {
    Pump();
  } else {
    renewing_ = true;
    StartFirstRequests(0);
  }
  return true;
}

bool QuoteDownloadSession::RenewedFor(const Pending& pending, const QuoteHttpAnswer& answer) {
  const QuoteSource& source = setup_.Source;
  // A session that expired: the first requests are made again, once, and the request goes again.
  if (!ShouldRenewFirstRequests(source, answer.Status, answer.Body, false)) return false;
  if (pending.Generation < generation_) {
    // Sent before the renewal that another answer already asked for: it goes again with the new values.
    pending_.push_front(pending);
    Pump();
    return true;
  }
  if (!ShouldRenewFirstRequests(source, answer.Status, answer.Body, renewed_)) return false;
  renewed_ = true;
  ++generation_;
  renewing_ = true;
  pending_.push_front(pending);
  StartFirstRequests(0);
  return true;
}

bool QuoteDownloadSession::RetriedAfterWait(const Pending& pending, const HttpResult& result) {
  const QuoteSource& source = setup_.Source;
  // The wait uses Retry-After when there is one, plus a random factor from generateDouble.
  // retryWaits_ keeps FinishWhenIdle from ending the session meanwhile.
  if (result_.Cancelled || !ShouldRetry(source, result.Answer.Status, pending.Tries)) return false;
  const qint64 waitMs =
      RetryWaitMs(source, pending.Tries, result.RetryAfter, Now(), QRandomGenerator::global()->generateDouble());
  ++retryWaits_;
  const std::shared_ptr<bool> alive = alive_;
  setup_.After(waitMs, [this, alive, pending] {
    if (!*alive || !running_) return;
    --retryWaits_;
    // Cancelled or stopped during the wait: the request's symbols are counted as not asked instead
    // of sent.
    if (result_.Cancelled || !result_.StoppedBy.isEmpty()) {
      result_.NotAsked += PortfolioSymbolsOf(pending.Request);
      FinishWhenIdle();
      return;
    }
    pending_.push_front(pending);
    Pump();
  });
  return true;
}

QuoteAnswerOutcome QuoteDownloadSession::Read(const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer) const {
  const QuoteSource& source = setup_.Source;
  // The classic service's refusals are shown as they always were: the reason phrase of its status line.
  if (source.Format == QuoteAnswerFormat::ClassicCsv && answer.Status >= 400 && answer.Status != 404 &&
      answer.Status != 429) {
    QuoteAnswerOutcome outcome;
    outcome.Kind = answer.Status >= 500 ? QuoteAnswerKind::ServerError : QuoteAnswerKind::Refused;
    outcome.Message =
        answer.Reason.isEmpty() ? Messages::HttpStatusWithoutReason(answer.Status) : QString::fromUtf8(answer.Reason);
    if (outcome.Kind == QuoteAnswerKind::ServerError)
      outcome.Message = Messages::ClassicQuoteSourceServerError(outcome.Message, source.Name, answer.Status);
    return outcome;
  }
  return ReadQuoteAnswer(source, request, answer);
}

void QuoteDownloadSession::QuoteRequestAnswered(const Pending& pending, const HttpResult& result) {
  // Finished comes before the running_ check, so the scheduler's count of open requests stays
  // right even after the end.
  scheduler_.Finished();
  if (!running_) return;
  const QuoteSource& source = setup_.Source;

  // The three are tried in this order, and the first that takes the request ends its handling
  // here.
  if (result.Answered() && (MovedToBrowser(pending, result.Answer) || RenewedFor(pending, result.Answer) ||
                            RetriedAfterWait(pending, result)))
    return;

  const QStringList symbols = PortfolioSymbolsOf(pending.Request);
  if (!result.Answered()) {
    const QString message = FailureMessage(source, result);
    for (const QString& symbol : symbols) result_.Problems.append({symbol, QuoteAnswerKind::Unreadable, message});
    // An unreachable service stops the whole download; other failures concern this request alone.
    if (result.Unreachable())
      Stop(message);
    else
      AddMessage(message);
  } else {
    const QuoteAnswerOutcome outcome = Read(pending.Request, result.Answer);
    if (events_.Answered) events_.Answered(pending.Request, result.Answer, outcome);
    result_.Lines += outcome.Lines;
    if (pending.ThroughBrowser) {
      // The symbols of an answer fetched through the browser are taken from its lines.
      for (const QString& line : outcome.Lines) result_.ThroughBrowser.append(SymbolOfAnswerLine(line));
    }
    result_.Currencies += outcome.Currencies;
    result_.Events += outcome.Events;
    result_.EventProblems += outcome.EventProblems;
    for (const QString& problem : outcome.EventProblems) AddMessage(problem);
    for (const QuoteSymbolProblem& problem : outcome.Problems) {
      result_.Problems.append(problem);
      AddMessage(problem.Message);
    }
    if (outcome.Kind != QuoteAnswerKind::Quotes) {
      // An answer without quotes gives each of the request's symbols the same problem.
      for (const QString& symbol : symbols) result_.Problems.append({symbol, outcome.Kind, outcome.Message});
      if (outcome.StopsDownload())
        Stop(outcome.Message);
      else
        AddMessage(outcome.Message);
    }
  }
  // Failed requests count too, so progress reaches the total.
  answeredSymbols_ += int(symbols.size());
  if (events_.SymbolsAnswered) events_.SymbolsAnswered(answeredSymbols_, totalSymbols_);
  // Starts the next request, arms a wait, or ends when idle.
  Pump();
}

// ---- Ending ----

void QuoteDownloadSession::AddMessage(const QString& message) {
  if (!message.isEmpty() && !result_.Messages.contains(message)) result_.Messages.append(message);
}

void QuoteDownloadSession::Stop(const QString& message) {
  // The first stop reason moves to the front of Messages and becomes StoppedBy; later ones are
  // only added as messages.
  if (result_.StoppedBy.isEmpty()) {
    result_.StoppedBy = message;
    result_.Messages.removeAll(message);
    result_.Messages.prepend(message);
  } else {
    AddMessage(message);
  }
  DropPending();
}

void QuoteDownloadSession::DropPending() {
  for (const Pending& pending : pending_) result_.NotAsked += PortfolioSymbolsOf(pending.Request);
  pending_.clear();
}

void QuoteDownloadSession::FinishWhenIdle() {
  // Each condition stands for work that will call this again once it is done.
  if (!running_ || !pending_.empty() || renewing_ || retryWaits_ > 0 || client_->Open() > 0) return;
  End();
}

void QuoteDownloadSession::End() {
  running_ = false;
  // From the event loop, never from inside the call that ended it: the receiver may delete the session.
  QTimer::singleShot(0, this, [this] {
    ended_ = true;
    Q_EMIT Ended();
  });
}
