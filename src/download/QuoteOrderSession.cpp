/*
 * Runs the quote download one source after another. For each source it starts a
 * QuoteDownloadSession for the symbols still without a quote, then merges that source's result
 * into one common result. SymbolsForNextSource decides which symbols go on to the next source, and
 * Settle takes in the problems of the symbols that stay settled. The general messages of a source
 * that passed symbols on are held back, and are shown only when some symbol is still left without
 * a quote at the end. After the last source, an exchange-rate download may run, so End is reached
 * twice: once to start it, and once from RatesEnded.
 */
#include "download/QuoteOrderSession.h"

#include "base/AppError.h"
#include "history/QuoteCsv.h"

#include <QTimer>

#include <algorithm>

namespace {

// Quotes keep the symbol with this source. An unknown symbol is passed on only when the source
// lists some markets only. Every other kind (limit, key, web page, unreachable service …) is the
// source's fault, so the symbol is passed on.
bool LeftForNextSource(const QuoteSource& source, QuoteAnswerKind kind) {
  switch (kind) {
    case QuoteAnswerKind::Quotes:
      return false;
    case QuoteAnswerKind::UnknownSymbol:
      return source.SomeMarketsOnly;
    default:
      return true;
  }
}

// Empty texts are skipped, and a repeated text keeps the place where it first appeared.
void AddOnce(QStringList& texts, const QString& text) {
  if (!text.isEmpty() && !texts.contains(text)) texts.append(text);
}

}  // namespace

QString SymbolOfAnswerLine(const QString& line) {
  QString rest = line;
  QString symbol;
  // The first CSV field is the symbol; a line that cannot be read gives an empty symbol, which
  // matches no asked symbol.
  return NextCsvField(rest, symbol) ? symbol : QString();
}

QStringList SymbolsForNextSource(const QuoteSource& source, const QStringList& asked,
                                 const QuoteDownloadResult& result) {
  QStringList answered;
  for (const QString& line : result.Lines) answered.append(SymbolOfAnswerLine(line));
  QStringList next;
  for (const QString& symbol : asked) {
    // Symbols that are already answered are skipped, and a symbol repeated in `asked` is passed on
    // at most once.
    if (HoldsSymbol(answered, symbol) || next.contains(symbol)) continue;
    const auto problem = std::find_if(result.Problems.begin(), result.Problems.end(),
                                      [&symbol](const QuoteSymbolProblem& p) { return SameSymbol(p.Symbol, symbol); });
    // Example: asked A, B, C; A has a line, B has an UnknownSymbol problem at a source that lists
    // all markets, and C is in NotAsked. The result is [C]. A symbol with no line, no problem and
    // not in NotAsked stays with this source.
    const bool passed = problem != result.Problems.end() ? LeftForNextSource(source, problem->Kind)
                                                         : HoldsSymbol(result.NotAsked, symbol);
    if (passed) next.append(symbol);
  }
  return next;
}

QuoteOrderSession::QuoteOrderSession(QList<QuoteDownloadSetup> setups, QuoteDownloadEvents events, QObject* parent)
    : QObject(parent), setups_(std::move(setups)), events_(std::move(events)) {}

QuoteOrderSession::~QuoteOrderSession() = default;

void QuoteOrderSession::Start(const QStringList& portfolioSymbols) {
  // Start works only once; any later call does nothing.
  if (running_ || ended_) return;
  remaining_ = portfolioSymbols;
  total_ = int(portfolioSymbols.size());
  running_ = true;
  if (portfolioSymbols.isEmpty() || !StartNextSource()) {
    // No source could start: nothing was asked, and the caller hears why as a single source tells it.
    if (!refusedAtStart_.isEmpty() && !portfolioSymbols.isEmpty()) {
      running_ = false;
      ended_ = true;
      throw AppError(refusedAtStart_.front());
    }
    End();
  }
}

bool QuoteOrderSession::StartNextSource() {
  while (next_ < setups_.size()) {
    const QuoteDownloadSetup& setup = setups_[next_++];
    QuoteDownloadEvents events = events_;
    // The progress counts every symbol of the download: those settled by earlier sources are answered.
    const int settled = total_ - int(remaining_.size());
    if (events_.SymbolsAnswered) {
      events.SymbolsAnswered = [this, settled](int answered, int) {
        events_.SymbolsAnswered(settled + answered, total_);
      };
    }
    auto session = std::make_unique<QuoteDownloadSession>(setup, events, this);
    try {
      // If Start throws, the unique_ptr deletes the session that never started, and the loop tries
      // the next setup.
      session->Start(remaining_);
    } catch (const AppError& error) {
      AddOnce(refusedAtStart_, error.Message());
      continue;
    }
    current_ = session.release();
    connect(current_, &QuoteDownloadSession::Ended, this, &QuoteOrderSession::SourceEnded);
    return true;
  }
  return false;
}

void QuoteOrderSession::SourceEnded() {
  QuoteDownloadSession* session = std::exchange(current_, nullptr);
  // StartNextSource raises next_ before starting a source, so next_ - 1 is the source that just
  // ended.
  const QuoteDownloadSetup& setup = setups_[next_ - 1];
  const QuoteDownloadResult part = session->Result();
  session->deleteLater();
  const QString& name = setup.Source.Name;
  result_.Lines += part.Lines;
  result_.Currencies += part.Currencies;
  result_.Events += part.Events;
  result_.EventProblems += part.EventProblems;
  for (const QString& line : part.Lines) result_.AnsweredBy.append({SymbolOfAnswerLine(line), name});
  result_.RequestsMade += part.RequestsMade;
  result_.ThroughBrowser += part.ThroughBrowser;
  result_.RequestsBySource[name] += part.RequestsMade;
  result_.Cancelled = result_.Cancelled || part.Cancelled;
  result_.Abandoned = result_.Abandoned || part.Abandoned;

  // After a cancellation or abandonment, or with no setup left, nothing is passed on, and every
  // remaining symbol is settled here.
  const bool last = next_ >= setups_.size() || part.Cancelled || part.Abandoned || cancelled_;
  const QStringList passed = last ? QStringList() : SymbolsForNextSource(setup.Source, remaining_, part);
  QStringList settled = remaining_;
  settled.removeIf([&passed](const QString& symbol) { return passed.contains(symbol); });
  remaining_ = passed;
  // If no later source can start, control falls through, and the passed symbols are settled with
  // this source's problems and messages as the last source.
  if (!passed.isEmpty() && StartNextSource()) {
    Settle(part, settled, false);
    // What this source said matters only if the next ones cannot answer either; kept for then.
    for (const QString& message : part.Messages) AddOnce(passedMessages_, message);
    return;
  }
  Settle(part, settled + passed, true);
  End();
}

void QuoteOrderSession::Settle(const QuoteDownloadResult& part, const QStringList& symbols, bool lastSource) {
  for (const QuoteSymbolProblem& problem : part.Problems) {
    if (!HoldsSymbol(symbols, problem.Symbol)) continue;
    result_.Problems.append(problem);
    // When the source is not the last, problems of the symbols it settled are shown at once, while
    // its general messages are held back.
    if (!lastSource) AddOnce(result_.Messages, problem.Message);
  }
  for (const QString& symbol : part.NotAsked) {
    if (HoldsSymbol(symbols, symbol)) result_.NotAsked.append(symbol);
  }
  if (!lastSource) return;
  for (const QString& message : part.Messages) AddOnce(result_.Messages, message);
  // Only the last source's StoppedBy is kept, because it ended the download.
  if (!part.StoppedBy.isEmpty()) result_.StoppedBy = part.StoppedBy;
}

void QuoteOrderSession::Cancel() {
  if (!running_) return;
  cancelled_ = true;
  // The current session stops starting requests and ends by itself; SourceEnded then sees
  // cancelled_ and starts no further source.
  if (current_) current_->Cancel();
  if (rates_) rates_->Cancel();
}

void QuoteOrderSession::Abandon() {
  if (!running_) return;
  result_.Abandoned = true;
  if (rates_) rates_->Abandon();
  // The session is abandoned and End is called directly, without waiting for its Ended;
  // StartRateDownload refuses because Abandoned is already set.
  if (QuoteDownloadSession* session = std::exchange(current_, nullptr)) {
    session->Abandon();
    session->deleteLater();
  }
  End();
}

bool QuoteOrderSession::StartRateDownload() {
  // Rates without any quote would change no total the user is about to see.
  if (!rateCurrencies_ || rates_ || result_.Abandoned || result_.Lines.isEmpty()) return false;
  const QStringList currencies = rateCurrencies_(result_.Currencies);
  if (currencies.isEmpty()) return false;
  rates_ = new ExchangeRateDownload(currencies, PairSourceOf(setups_, result_.RequestsBySource), this);
  connect(rates_, &ExchangeRateDownload::Ended, this, &QuoteOrderSession::RatesEnded);
  // A cancellation made while the quotes were downloading carries over to the rates before they
  // start.
  if (cancelled_) rates_->Cancel();
  rates_->Start();
  return true;
}

void QuoteOrderSession::RatesEnded() {
  result_.Rates = rates_->Result();
  if (const int pairRequests = result_.Rates.PairRequestsMade; pairRequests > 0) {
    // Pair requests are added to the count of the source that answered them and to the total, so
    // each source's count for the day stays right.
    result_.RequestsBySource[result_.Rates.PairSource] += pairRequests;
    result_.RequestsMade += pairRequests;
  }
  End();
}

void QuoteOrderSession::End() {
  if (!running_) return;
  // Returns while the rates download runs; RatesEnded calls End again.
  if (StartRateDownload()) return;
  running_ = false;
  // The held-back messages matter only when some symbol is left without a quote; StoppedBy is
  // moved to the front of them.
  if (!result_.Problems.isEmpty() || !result_.NotAsked.isEmpty()) {
    // Why the earlier sources did not answer, after what stopped the last one.
    for (const QString& message : refusedAtStart_ + passedMessages_) AddOnce(result_.Messages, message);
    if (!result_.StoppedBy.isEmpty()) {
      result_.Messages.removeAll(result_.StoppedBy);
      result_.Messages.prepend(result_.StoppedBy);
    }
  }
  // Ended is sent from the event loop, so callers of Start, Cancel or Abandon are not re-entered;
  // HasEnded stays false until then.
  QTimer::singleShot(0, this, [this] {
    ended_ = true;
    Q_EMIT Ended();
  });
}
