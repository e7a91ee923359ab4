#include "download/HistoryDownloadSession.h"

#include "base/Clock.h"
#include "download/QuoteDownloadSession.h"

#include <QTimer>

#include <algorithm>

std::vector<DailyHistory> HistoryDownloadResult::Histories() const {
  std::vector<DailyHistory> histories;
  for (const HistorySymbolOutcome& symbol : Symbols) {
    if (symbol.Received && (!symbol.History.Closes.isEmpty() || !symbol.History.Dividends.isEmpty()))
      histories.push_back(symbol.History);
  }
  return histories;
}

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
      QTimer::singleShot(int(std::min<qint64>(ms, 1 << 30)), std::move(then));
    };
  }
}

HistoryDownloadSession::~HistoryDownloadSession() { *alive_ = false; }

void HistoryDownloadSession::Start(const std::vector<HistoryDownloadItem>& items) {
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
  QTimer::singleShot(0, this, [this] { RunFirstRequests(0); });
}

HttpRequest HistoryDownloadSession::HttpRequestFor(PlannedQuoteRequest request) const {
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
  if (index >= size_t(firstRequests_.size())) {
    AskNext();
    return;
  }
  HttpClient::Events events;
  events.Finished = [this, index](const HttpResult& result) {
    if (!running_) return;
    if (!result.Answered()) return Stop(result.Error);
    const FirstRequestResult first = ReadFirstRequestAnswer(setup_.Source, int(index), result.Answer.Status,
                                                            result.Answer.ContentType, result.Answer.Body);
    if (!first.Error.isEmpty()) return Stop(first.Error);
    const QString variable = setup_.Source.FirstRequests.at(qsizetype(index)).Variable;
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
  if (cancelAsked_ || next_ >= items_.size()) {
    result_.Cancelled = cancelAsked_;
    for (size_t i = next_; i < items_.size(); ++i) result_.NotAsked.append(items_[i].Symbol);
    return End();
  }
  const HistoryDownloadItem& item = items_[next_];
  PlannedQuoteRequest request;
  try {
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
  const HistoryDownloadItem item = items_[next_++];
  HistorySymbolOutcome& outcome = result_.Symbols.emplace_back();
  outcome.Symbol = item.Symbol;
  Q_EMIT Progress(int(next_), int(items_.size()));
  if (!result.Answered()) {
    outcome.Message = result.Error;
    // A service out of reach fails every symbol alike; an answer too large concerns this symbol alone.
    if (result.Unreachable()) return Stop(result.Error);
  } else {
    HistoryAnswerOutcome answer = ReadHistoryAnswer(setup_.Source, request, result.Answer);
    LeaveOutUnclosedBars(answer, Clock::Now());
    if (answer.Kind == QuoteAnswerKind::Quotes) {
      outcome.Received = true;
      // Days before the one asked from are not stored: they were not asked for.
      for (const DailyClose& close : answer.Closes) {
        if (close.Day >= item.From) outcome.History.Closes.append(close);
      }
      outcome.History.Symbol = item.Symbol;
      outcome.History.Splits = answer.Splits;
      outcome.History.SplitAdjusted = answer.SplitAdjusted;
      outcome.History.CloseTime = answer.CloseTime;
      outcome.History.Dividends = answer.Dividends;
    } else {
      outcome.Message = answer.Message;
      if (answer.Kind == QuoteAnswerKind::LimitReached || answer.Kind == QuoteAnswerKind::KeyRefused ||
          answer.Kind == QuoteAnswerKind::WebPage || answer.Kind == QuoteAnswerKind::NotFound)
        return Stop(answer.Message);
    }
  }
  const int perMinute = setup_.Source.RequestsPerMinute;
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
  result_.StoppedBy = message;
  for (size_t i = next_; i < items_.size(); ++i) result_.NotAsked.append(items_[i].Symbol);
  next_ = items_.size();
  End();
}

void HistoryDownloadSession::Cancel() { cancelAsked_ = true; }

void HistoryDownloadSession::Abandon() {
  if (!running_) return;
  result_.Abandoned = true;
  client_->AbortAll();
  End();
}

void HistoryDownloadSession::End() {
  running_ = false;
  QTimer::singleShot(0, this, [this] { Q_EMIT Ended(); });
}
