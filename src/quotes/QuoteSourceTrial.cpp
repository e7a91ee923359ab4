/*
 * Runs one test of a quote source, either for a symbol's quote or for its past prices, and gathers
 * what came back into a QuoteSourceTrialResult. Start and StartHistory both go through Prepare,
 * which gets the source's setup and key and then passes the setup to StartSession or
 * StartHistorySession. Each session collects every raw answer into a list shared with its
 * callbacks, and its Ended signal leads to End. Prepare sets running_ and only End clears it, so a
 * start made before Ended is ignored. Raw answers are cut at a fixed size, and the request's
 * secrets are replaced before the text is shown.
 */
#include "QuoteSourceTrial.h"

#include "ErrorReport.h"
#include "QuoteWindowMessages.h"
#include "base/Clock.h"
#include "base/Locale.h"
#include "download/HistoryDownloadSession.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteDownloadSession.h"
#include "download/QuoteSourceSettings.h"
#include "sources/QuoteSourcePlan.h"

#include <QUrl>

#include <memory>

namespace {

// The raw answer shown is cut here.
constexpr qsizetype MaxRawAnswerShown = qsizetype(64) * 1024;

// A text of the service shown in a window: never with the key in it, as typed or as a URL carries it.
QString HideSecrets(QString text, const QStringList& secrets) {
  for (const QString& secret : secrets) {
    // Shorter secrets are left as they are, since replacing a text of one or two letters would
    // also change unrelated parts of the answer.
    if (secret.size() < 4) continue;
    text.replace(secret, QStringLiteral("(key)"));
    // The percent-encoded form is replaced as well, because the GET line shows the key the way the
    // URL carries it.
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QStringLiteral("(key)"));
  }
  return text;
}

// The text is the GET line, a blank line, the status line, an optional Content-Type line, a blank
// line and then the body.
QString RawAnswerText(const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer) {
  QString text = QStringLiteral("GET %1\n\nHTTP %2 %3\n")
                     .arg(request.Url)
                     .arg(answer.Status)
                     .arg(QString::fromUtf8(answer.Reason));
  if (!answer.ContentType.isEmpty())
    text += QStringLiteral("Content-Type: %1\n").arg(QString::fromUtf8(answer.ContentType));
  // The body is cut in bytes before it is decoded. For example, a body of 100000 bytes shows its
  // first 65536 bytes and then "... (100000 bytes in all)".
  text += QLatin1Char('\n') + QString::fromUtf8(answer.Body.left(MaxRawAnswerShown));
  if (answer.Body.size() > MaxRawAnswerShown) text += QStringLiteral("\n... (%1 bytes in all)").arg(answer.Body.size());
  // Hiding comes last, so the URL, the status line and the body are all covered.
  return HideSecrets(text, request.Secrets);
}

// The symbol's history as read, or why none came: the history run's own reason.
QuoteSourceTrialResult HistoryTrialResult(const QStringList& answers, const HistoryDownloadResult& download) {
  QuoteSourceTrialResult result;
  result.Answers = answers;
  // Each symbol adds either the summary of its history or its message.
  for (const HistorySymbolOutcome& symbol : download.Symbols) {
    if (symbol.Received)
      result.Lines += HistoryTrialLines(symbol.History);
    else
      result.Messages.append(symbol.Message);
  }
  // The run's reason is added only when no symbol already gave the same text, so it shows once.
  if (!download.StoppedBy.isEmpty() && !result.Messages.contains(download.StoppedBy))
    result.Messages.append(download.StoppedBy);
  return result;
}

QString SplitRatioText(double ratio) {
  // A ratio of 2 gives "2:1" and a ratio of 0.5 gives "1:2".
  return ratio >= 1 ? QStringLiteral("%1:1").arg(ratio) : QStringLiteral("1:%1").arg(1 / ratio);
}

QString EntryText(const QString& quoteLine) {
  // The quote line is split at tabs; value() gives an empty text for any field the line lacks.
  const QStringList fields = quoteLine.split(QLatin1Char('\t'));
  return Messages::TrialHistoryEntry(fields.value(0), fields.value(1), fields.value(2), fields.value(3));
}

}  // namespace

QStringList HistoryTrialLines(const DailyHistory& history) {
  // Stored as a merge into a history without entries would store them: as traded, the first change 0.
  const QList<DailyClose> traded =
      ClosesAsTraded(history.Closes, history.SplitAdjusted ? history.Splits : QList<StockSplitEvent>());
  const QuoteHistoryLines empty{{QStringLiteral("0")}, {QStringLiteral("0")}};
  // The fixed locale makes the shown lines the same whatever the user's locale.
  const DailyMerge merge = MergeDailyCloses(empty, traded, history.CloseTime, Locale::UnitedStates());
  // mid(1) skips the merged lines' first line, so only the lines after it count as entries.
  const QStringList entries = merge.Lines.QuoteLines.mid(1);
  QStringList lines{Messages::TrialHistoryEntries(int(entries.size()))};
  if (!entries.isEmpty()) {
    lines << Messages::TrialHistoryFirst(EntryText(entries.front()));
    lines << Messages::TrialHistoryLast(EntryText(entries.back()));
  }
  for (const StockSplitEvent& split : history.Splits)
    lines << Messages::TrialHistorySplit(split.Day.toString(Qt::ISODate), SplitRatioText(split.Ratio));
  for (const DividendEvent& dividend : history.Dividends)
    lines << Messages::TrialHistoryDividend(dividend.Day.toString(Qt::ISODate), dividend.Amount, dividend.Currency);
  // The "no events" line appears only when the history has neither splits nor dividends.
  if (history.Splits.isEmpty() && history.Dividends.isEmpty()) lines << Messages::TrialHistoryNoEvents();
  return lines;
}

QuoteSourceTrial::QuoteSourceTrial(QuoteSourceSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {}

void QuoteSourceTrial::Start(const QString& source, const QString& symbol, const std::optional<QString>& key) {
  Prepare(source, key, [this, symbol](const QuoteDownloadSetup& setup) { StartSession(setup, symbol); });
}

void QuoteSourceTrial::StartHistory(const QString& source, const QString& symbol) {
  // No key is passed, so the past-prices test always uses the key kept for the source.
  Prepare(source, std::nullopt,
          [this, symbol](const QuoteDownloadSetup& setup) { StartHistorySession(setup, symbol); });
}

void QuoteSourceTrial::Prepare(const QString& source, const std::optional<QString>& key,
                               const std::function<void(const QuoteDownloadSetup&)>& session) {
  // A call made while a trial runs returns without emitting Ended.
  if (running_) return;
  running_ = true;
  // The key comes from the desktop's store first; the answers come while the window stays usable.
  const auto failed = ErrorOf([&] {
    PrepareQuoteDownload(settings_, source, this, [this, key, session](QuoteDownloadSetup setup) {
      // A typed key replaces the kept one only in this copy of the setup.
      if (key) setup.Key = *key;
      // If the session cannot start, the trial ends with that reason as its only message.
      if (const auto refused = ErrorOf([&] { session(setup); })) End({{}, {}, {*refused}});
    });
  });
  // A failure while preparing, before any setup came, also ends the trial.
  if (failed) End({{}, {}, {*failed}});
}

void QuoteSourceTrial::StartSession(const QuoteDownloadSetup& setup, const QString& symbol) {
  // Shared lists are used because the Answered callback and the Ended slot each hold a copy of
  // them.
  auto answers = std::make_shared<QStringList>();
  auto parsed = std::make_shared<QStringList>();
  QuoteDownloadEvents events;
  events.Answered = [answers, parsed](const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer,
                                      const QuoteAnswerOutcome& outcome) {
    answers->append(RawAnswerText(request, answer));
    *parsed += outcome.Lines;
  };
  auto session = std::make_unique<QuoteDownloadSession>(setup, events);
  connect(session.get(), &QuoteDownloadSession::Ended, this, [this, session = session.get(), setup, answers, parsed] {
    QuoteDownloadResult result = session->Result();
    // The session is deleted later, because it is still emitting Ended when this slot runs.
    session->deleteLater();
    // The test's requests are recorded in the settings, so they count toward the source's limits.
    RecordQuoteRequests(settings_, setup, result);
    End({*answers, *parsed, result.Messages});
  });
  session->Start({symbol});
  // Started: it goes with the trial, or once it has ended.
  session.release()->setParent(this);
}

void QuoteSourceTrial::StartHistorySession(const QuoteDownloadSetup& setup, const QString& symbol) {
  // The same request and reading as Get Price History's, so that the test shows what a run would store.
  HistoryDownloadSetup history;
  // Only the source, the key and the own symbols are taken from the quote setup.
  history.Source = setup.Source;
  history.Key = setup.Key;
  history.OwnSymbols = setup.OwnSymbols;
  history.Today = Clock::Today();
  auto answers = std::make_shared<QStringList>();
  auto session = std::make_unique<HistoryDownloadSession>(history);
  connect(session.get(), &HistoryDownloadSession::Answer, this,
          [answers](const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer) {
            answers->append(RawAnswerText(request, answer));
          });
  connect(session.get(), &HistoryDownloadSession::Ended, this, [this, session = session.get(), answers] {
    const HistoryDownloadResult result = session->Result();
    session->deleteLater();
    End(HistoryTrialResult(*answers, result));
  });
  // The request starts TrialHistoryDays days before today: with 30, today minus 30 days.
  session->Start({{symbol, history.Today.addDays(-TrialHistoryDays)}});
  session.release()->setParent(this);
}

void QuoteSourceTrial::End(const QuoteSourceTrialResult& result) {
  // running_ is cleared before the signal, so a slot that reacts to Ended can start the next
  // trial.
  running_ = false;
  Q_EMIT Ended(result);
}
