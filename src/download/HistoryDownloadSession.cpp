/*
 * Downloads past daily prices for a list of symbols, one request at a time, on the caller's event
 * loop. Start plans the source's first requests. RunFirstRequests runs them in order and keeps
 * their values in variables_, which HttpRequestFor fills into every later request. AskNext and
 * Answered then alternate once per symbol, spaced by the source's per-minute limit through
 * setup_.After. A finished list, Stop, Cancel and Abandon all lead to End; End may first start an
 * ExchangeRateDownload for the currencies the answers named, and Ended is emitted only once that
 * is over. HistoriesToStore later joins the symbols' histories with the rate pairs' histories and
 * gathers the messages.
 */
#include "download/HistoryDownloadSession.h"

#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/ExchangeRateDownload.h"
#include "download/QuoteDownloadSession.h"
#include "history/ExchangeRates.h"
#include "history/QuoteCsv.h"
#include "sources/EcbRates.h"

#include <QTimer>

#include <algorithm>
#include <map>

// Only received symbols with closes or dividends are returned, so a symbol that brought splits
// alone is not stored.
std::vector<DailyHistory> HistoryDownloadResult::Histories() const {
  std::vector<DailyHistory> histories;
  for (const HistorySymbolOutcome& symbol : Symbols) {
    if (symbol.Received && (!symbol.History.Closes.isEmpty() || !symbol.History.Dividends.isEmpty()))
      histories.push_back(symbol.History);
  }
  return histories;
}

// Returns one pair per received symbol that named a unit, in the order asked; the same code may
// appear for several symbols.
QList<std::pair<QString, QString>> HistoryDownloadResult::Currencies() const {
  QList<std::pair<QString, QString>> said;
  for (const HistorySymbolOutcome& symbol : Symbols) {
    if (symbol.Received && !symbol.Currency.isEmpty()) said.append({symbol.Symbol, symbol.Currency});
  }
  return said;
}

namespace {

// The days from the run's first day on that the rates do not reach back to. Of the bank alone, its file's first
// day is every currency's; with the pairs of a quote source, each currency's rates begin where they begin.
QStringList RateDaysNotFetched(const HistoryDownloadResult& result) {
  const RateDownloadResult& rates = result.Rates;
  QStringList messages;
  // Without a pair source, one message covers every currency, from the earliest day in the whole
  // rate list; it names the days up to the day before that.
  if (rates.PairSource.isEmpty()) {
    if (const QDate first = FirstRateDay(rates.Rates); HasWorkingDay(result.RatesFrom, first))
      messages.append(Messages::PastRatesBefore(result.RatesFrom, first.addDays(-1)));
    return messages;
  }
  // The map orders by first day and groups currencies that share one, e.g. USD and GBP from
  // 2020-03-02 and CHF from 2021-01-04 give two messages, the earlier first.
  std::map<QDate, QStringList> byFirstDay;
  for (const QString& currency : rates.Currencies) {
    const QDate first = FirstRateDay(rates.Rates, currency);
    if (HasWorkingDay(result.RatesFrom, first)) byFirstDay[first].append(currency);
  }
  for (const auto& [first, currencies] : byFirstDay) {
    messages.append(
        Messages::PastRatesBeforeFromEither(currencies, result.RatesFrom, first.addDays(-1), rates.PairSource));
  }
  return messages;
}

}  // namespace

std::vector<DailyHistory> HistoriesToStore(const QuoteHistoryStore& store, const HistoryDownloadResult& result,
                                           QStringList& messages) {
  std::vector<DailyHistory> histories = result.Histories();
  // When no rates were asked for, no rate message is added and only the symbols' histories come
  // back.
  if (result.Rates.Currencies.isEmpty()) return histories;
  if (!result.Rates.Problem.isEmpty()) messages.append(result.Rates.Problem);
  messages += RateDaysNotFetched(result);
  messages += result.Rates.PairProblems;
  std::vector<ReferenceRate> rates = result.Rates.Rates;
  // A pair the portfolio holds as a stock keeps what its source sent: one history is stored once a commit.
  std::erase_if(rates, [&](const ReferenceRate& rate) {
    const QString pair = RateSymbol(QStringLiteral("EUR"), rate.Currency);
    // A rate is dropped when it falls before RatesFrom, or when its pair was itself downloaded as
    // a symbol; that symbol's own history is stored instead.
    return rate.Day < result.RatesFrom ||
           std::any_of(histories.begin(), histories.end(),
                       [&pair](const DailyHistory& h) { return SameSymbol(h.Symbol, pair); });
  });
  try {
    for (DailyHistory& pair : ReferenceRateHistories(store, rates, messages)) histories.push_back(std::move(pair));
  } catch (const AppError& error) {
    messages.append(error.Message());
  }
  return histories;
}

// Splits are listed whether or not the symbol counts as received; the third member is left empty.
QList<SymbolEvents> HistoryDownloadResult::ReportedSplits() const {
  QList<SymbolEvents> reported;
  for (const HistorySymbolOutcome& symbol : Symbols) {
    if (!symbol.History.Splits.isEmpty()) reported.append({symbol.Symbol, symbol.History.Splits, {}});
  }
  return reported;
}

HistoryDownloadSession::HistoryDownloadSession(HistoryDownloadSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), client_(std::make_unique<DownloadTransport>(setup_.Source)) {
  if (!setup_.After) {
    setup_.After = [](qint64 ms, std::function<void()> then) {
      // QTimer takes an int, so the wait is capped at 2^30 ms (about 12 days).
      QTimer::singleShot(int(std::min<qint64>(ms, 1 << 30)), std::move(then));
    };
  }
}

// alive_ is shared with pending After callbacks, so a wait ending after destruction does not call
// AskNext.
HistoryDownloadSession::~HistoryDownloadSession() { *alive_ = false; }

void HistoryDownloadSession::Start(const std::vector<HistoryDownloadItem>& items) {
  // A session runs once: a second Start while running, or after a non-empty list was given, is
  // ignored.
  if (running_ || !items_.empty()) return;
  CheckBrowserHelperFor(setup_.Source);
  items_ = items;
  if (!items_.empty()) {
    // Refuses a source without histories, or without its key, before any request.
    const QuoteDownloadPlan plan =
        PlanHistoryDownload(setup_.Source, setup_.Key, items_.front().Symbol, items_.front().From, setup_.Today);
    firstRequests_ = plan.FirstRequests;
  }
  running_ = true;
  // Deferred so that Start returns before any request goes out; with an empty list the run goes
  // straight to End.
  QTimer::singleShot(0, this, [this] { RunFirstRequests(0); });
}

HttpRequest HistoryDownloadSession::HttpRequestFor(PlannedQuoteRequest request) const {
  // Each value kept from the first requests is filled into this copy of the planned request.
  for (auto it = variables_.cbegin(); it != variables_.cend(); ++it)
    FillQuoteRequestVariable(request, it.key(), it.value());
  HttpRequest http;
  http.Url = request.Url;
  http.Version = request.HttpVersion;
  http.UserAgent = request.UserAgent;
  http.Headers = request.Headers;
  http.ConnectSeconds = QuoteDownloadSession::TimeLimits().ConnectSeconds;
  http.StallSeconds = QuoteDownloadSession::TimeLimits().SilenceSeconds;
  return http;
}

void HistoryDownloadSession::RunFirstRequests(size_t index) {
  if (!running_) return;
  // Once every first request is answered, the symbols' requests begin.
  if (index >= size_t(firstRequests_.size())) {
    AskNext();
    return;
  }
  HttpClient::Events events;
  events.Finished = [this, index](const HttpResult& result) {
    if (!running_) return;
    // A failed first request stops the whole run, since later requests use its value.
    if (!result.Answered()) return Stop(result.Error);
    const FirstRequestResult first = ReadFirstRequestAnswer(setup_.Source, int(index), result.Answer.Status,
                                                            result.Answer.ContentType, result.Answer.Body);
    if (!first.Error.isEmpty()) return Stop(first.Error);
    const QString variable = setup_.Source.FirstRequests.at(qsizetype(index)).Variable;
    // A value is kept only when the source names a variable for this first request.
    if (first.Value && !variable.isEmpty()) variables_.insert(variable, *first.Value);
    RunFirstRequests(index + 1);
  };
  try {
    client_->Start(HttpRequestFor(firstRequests_.at(qsizetype(index))), std::move(events));
  } catch (const AppError& error) {
    Stop(error.Message());
  }
}

void HistoryDownloadSession::AskNext() {
  if (!running_) return;
  // Cancel takes effect here, between symbols; the request already open was waited for and kept.
  if (cancelAsked_ || next_ >= items_.size()) {
    result_.Cancelled = cancelAsked_;
    for (size_t i = next_; i < items_.size(); ++i) result_.NotAsked.append(items_[i].Symbol);
    return End();
  }
  const HistoryDownloadItem& item = items_[next_];
  PlannedQuoteRequest request;
  try {
    // A symbol missing from OwnSymbols is planned with an empty QString; only the first planned
    // request is made.
    const QuoteDownloadPlan plan = PlanHistoryDownload(setup_.Source, setup_.Key, item.Symbol, item.From, setup_.Today,
                                                       setup_.OwnSymbols.value(item.Symbol));
    request = plan.Requests.front();
  } catch (const AppError& error) {
    return Stop(error.Message());
  }
  HttpClient::Events events;
  events.Finished = [this, request](const HttpResult& result) { Answered(request, result); };
  try {
    client_->Start(HttpRequestFor(request), std::move(events));
  } catch (const AppError& error) {
    Stop(error.Message());
  }
}

void HistoryDownloadSession::Answered(const PlannedQuoteRequest& request, const HttpResult& result) {
  if (!running_) return;
  // Refused as a program: the first requests and this symbol go again, through the browser helper.
  if (result.Answered() && !client_->ThroughBrowser() &&
      DownloadTransport::RefusedAsProgram(result.Answer,
                                          ReadHistoryAnswer(setup_.Source, request, result.Answer).Kind)) {
    if (client_->SwitchToBrowser()) {
      variables_.clear();
      return RunFirstRequests(0);
    }
  }
  // next_ moves only past the browser check, so Progress counts answered symbols, e.g. Progress(3,
  // 5) after the third of five.
  const HistoryDownloadItem item = items_[next_++];
  HistorySymbolOutcome& outcome = result_.Symbols.emplace_back();
  outcome.Symbol = item.Symbol;
  Q_EMIT Progress(int(next_), int(items_.size()));
  if (!result.Answered()) {
    outcome.Message = result.Error;
    // A service out of reach fails every symbol alike; an answer too large concerns this symbol alone.
    if (result.Unreachable()) return Stop(result.Error);
  } else {
    Q_EMIT Answer(request, result.Answer);
    HistoryAnswerOutcome answer = ReadHistoryAnswer(setup_.Source, request, result.Answer);
    LeaveOutUnclosedBars(answer, Clock::Now());
    if (answer.Kind == QuoteAnswerKind::Quotes) {
      outcome.Received = true;
      // Days before the one asked from are not stored: they were not asked for.
      for (const DailyClose& close : answer.Closes) {
        // Closes are cut to item.From, while splits and dividends are kept as sent.
        if (close.Day >= item.From) outcome.History.Closes.append(close);
      }
      outcome.History.Symbol = item.Symbol;
      outcome.History.Splits = answer.Splits;
      outcome.History.SplitAdjusted = answer.SplitAdjusted;
      outcome.History.CloseTime = answer.CloseTime;
      outcome.History.Dividends = answer.Dividends;
      outcome.Currency = answer.Currency;
    } else {
      outcome.Message = answer.Message;
      // These four kinds end the run with their message; any other kind records the message for
      // this symbol alone.
      if (answer.Kind == QuoteAnswerKind::LimitReached || answer.Kind == QuoteAnswerKind::KeyRefused ||
          answer.Kind == QuoteAnswerKind::WebPage || answer.Kind == QuoteAnswerKind::NotFound)
        return Stop(answer.Message);
    }
  }
  const int perMinute = setup_.Source.RequestsPerMinute;
  // The wait is 60000 / perMinute ms, e.g. 12000 ms for 5 per minute. There is no wait after the
  // last symbol or when there is no limit.
  if (perMinute > 0 && next_ < items_.size()) {
    const auto alive = alive_;
    setup_.After(60000 / perMinute, [this, alive] {
      if (*alive) AskNext();
    });
  } else {
    AskNext();
  }
}

void HistoryDownloadSession::Stop(const QString& message) {
  if (!running_) return;
  // next_ moves to the end so that a later AskNext ends the run instead of asking again.
  result_.StoppedBy = message;
  for (size_t i = next_; i < items_.size(); ++i) result_.NotAsked.append(items_[i].Symbol);
  next_ = items_.size();
  End();
}

void HistoryDownloadSession::Cancel() {
  // Nothing is aborted here; AskNext reads the flag once the open request has answered.
  cancelAsked_ = true;
  if (rates_) rates_->Cancel();
}

void HistoryDownloadSession::Abandon() {
  if (!running_) return;
  // Open requests are dropped. End skips the rates because Abandoned is set and does not wait for
  // an open rate download.
  result_.Abandoned = true;
  client_->AbortAll();
  if (rates_) rates_->Abandon();
  End();
}

bool HistoryDownloadSession::StartRateDownload() {
  // Rates of a run the user stopped, or without any price, would fill no total asked for.
  if (!rateCurrencies_ || rates_ || result_.Abandoned || result_.Cancelled || result_.Histories().empty()) return false;
  const QStringList currencies = rateCurrencies_(result_.Currencies());
  if (currencies.isEmpty()) return false;
  const auto first =
      std::min_element(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a.From < b.From; });
  result_.RatesFrom = first->From;
  // The download is a child of the session, so it is deleted with it.
  rates_ = new ExchangeRateDownload(currencies, result_.RatesFrom, PairHistorySourceOf(setup_), this);
  connect(rates_, &ExchangeRateDownload::Ended, this, &HistoryDownloadSession::RatesEnded);
  rates_->Start();
  return true;
}

void HistoryDownloadSession::RatesEnded() {
  result_.Rates = rates_->Result();
  ratesEnded_ = true;
  // This time StartRateDownload returns false and ratesEnded_ is set, so End finishes the run.
  End();
}

void HistoryDownloadSession::End() {
  if (StartRateDownload()) return;
  // The rates' request is open: its end ends the run.
  if (rates_ && !ratesEnded_ && !result_.Abandoned) return;
  running_ = false;
  // Ended is emitted from the event loop, not from inside the call that ended the run.
  QTimer::singleShot(0, this, [this] { Q_EMIT Ended(); });
}
