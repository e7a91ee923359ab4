// --get-history PORTFOLIO [--from YYYY-MM-DD] [--source NAME]: the past daily closes of every stock of the
// portfolio, from the source Get Quotes uses (or NAME), merged into the quote histories by one commit, as
// the window's price history run stores them; one line per symbol with the number of days stored.

#include "AnsweredCurrencies.h"
#include "CommandLineMessages.h"
#include "Commands.h"
#include "ReportedSplits.h"
#include "base/BaseMessages.h"
#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/HistoryDownloadSession.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteSourceSettings.h"
#include "history/HistoryMerge.h"
#include "history/SplitOffers.h"
#include "portfolio/PortfolioFile.h"

#include <QCoreApplication>
#include <QIODevice>

#include <memory>

namespace Cli {

namespace {

// Runs the application's event loop until `start`'s work calls its `ended`; false when the loop ended for
// another reason first (the program was asked to quit).
bool RunEventsUntil(const std::function<void(const std::function<void()>& ended)>& start) {
  // The flag is shared so that it stays alive as long as the work keeps the callback, even after
  // this call returns.
  auto ended = std::make_shared<bool>(false);
  start([ended] {
    *ended = true;
    QCoreApplication::quit();
  });
  // When the work calls `ended` before the loop starts, the flag is already true and the loop is
  // skipped, since the quit would have come before any loop was running.
  if (!*ended) QCoreApplication::exec();
  return *ended;
}

HistoryDownloadSetup HistorySetup(QuoteSourceSettings& settings, const QString& sourceName) {
  // The receiver lives only while the preparation is awaited.
  QObject receiver;
  HistoryDownloadSetup setup;
  const bool ready = RunEventsUntil([&](const std::function<void()>& ended) {
    // Only the source, its key and its own symbols are taken from the prepared quote setup; the
    // day is set once the wait is over.
    PrepareQuoteDownload(settings, sourceName, &receiver, [&setup, ended](const QuoteDownloadSetup& prepared) {
      setup.Source = prepared.Source;
      setup.Key = prepared.Key;
      setup.OwnSymbols = prepared.OwnSymbols;
      ended();
    });
  });
  // When the loop ends before the setup arrives, nothing is done and the run stops with the
  // window's words for it.
  if (!ready) throw AppError(Messages::GetQuotesStoppedFirst());
  setup.Today = Clock::Today();
  return setup;
}

// The first day to ask for: the one given, or the one the stored history calls for.
QDate FirstDayFor(const QuoteHistoryStore& store, const QString& symbol, const QDate& given, const QDate& today) {
  // Without --from, `given` is a null date, so each symbol's first day follows from its stored
  // history.
  return given.isValid() ? given : FirstDayToAsk(store, symbol, today);
}

// One line per pair whose past rates came with the run: they follow the `stocks` histories in `stored`.
QString RateLines(const std::vector<DailyHistoryOutcome>& stored, size_t stocks) {
  QString lines;
  // The rate outcomes follow the stocks' histories: with 5 outcomes and 3 stocks, only indexes 3
  // and 4 are read, and they are given no dividends.
  for (size_t i = stocks; i < stored.size(); ++i) {
    const DailyHistoryOutcome& outcome = stored[i];
    lines += (outcome.Error.isEmpty() ? Messages::GetHistoryStored(outcome.Symbol, outcome.Added, outcome.Overflow, 0)
                                      : Messages::GetHistoryNothing(outcome.Symbol, outcome.Error)) +
             QLatin1Char('\n');
  }
  return lines;
}

}  // namespace

int GetHistoryCommand(const CommandContext& context) {
  const QString command = QStringLiteral("get-history");
  const QString path = context.PortfolioArgument(command);
  QDate from;
  if (context.Parser.isSet(QStringLiteral("from"))) {
    const QString text = context.RequiredValue(command, QStringLiteral("from"));
    from = QDate::fromString(text, Qt::ISODate);
    // A bad date is refused before the portfolio file is read.
    if (!from.isValid()) throw UsageError(Messages::NotValidCommandLineDate(text));
  }
  const PortfolioFileContents portfolio = context.ReadPortfolio(path);
  PortfolioStockList stocks;
  stocks.Assign(portfolio.Stocks);
  const QuoteHistoryStore store = context.HistoryStore();

  QuoteSourceSettings settings;
  const HistoryDownloadSetup setup = HistorySetup(settings, context.Parser.value(QStringLiteral("source")));
  std::vector<HistoryDownloadItem> items;
  for (const QString& symbol : stocks.Symbols()) {
    bool asked = false;
    // A symbol is asked for once, whatever its case: "abc" after "ABC" adds no item, and the first
    // spelling is kept.
    for (const HistoryDownloadItem& item : items)
      asked = asked || item.Symbol.compare(symbol, Qt::CaseInsensitive) == 0;
    if (!asked) items.push_back({symbol, FirstDayFor(store, symbol, from, setup.Today)});
  }

  HistoryDownloadSession session(setup);
  session.AskRatesOf(RateCurrenciesOf(store, stocks.Symbols()));
  const bool ended = RunEventsUntil([&](const std::function<void()>& end) {
    // The connection is made before Start, so an end signalled from within Start still stops the
    // wait.
    QObject::connect(&session, &HistoryDownloadSession::Ended, &session, end);
    session.Start(items);
  });
  // Requests still open are dropped when the loop ended for another reason.
  if (!ended) session.Abandon();
  const HistoryDownloadResult& download = session.Result();
  // An abandoned download stores nothing and prints no lines.
  if (download.Abandoned) return NothingDone;

  const QList<SymbolEvents> reported = download.ReportedSplits();
  // The newest days are read before anything is stored, so the split lines compare against the
  // history as it stood before this run.
  const QHash<QString, QDate> newestBefore = NewestDaysBefore(store, reported);
  QStringList rateMessages;
  const std::vector<DailyHistoryOutcome> stored =
      StoreDailyHistories(store, HistoriesToStore(store, download, rateMessages));
  QString lines;
  int kept = 0;
  for (const HistorySymbolOutcome& symbol : download.Symbols) {
    if (!symbol.Received) {
      lines += Messages::GetHistoryNothing(symbol.Symbol, symbol.Message) + QLatin1Char('\n');
      continue;
    }
    const auto outcome = std::find_if(stored.begin(), stored.end(),
                                      [&](const DailyHistoryOutcome& each) { return each.Symbol == symbol.Symbol; });
    // A received symbol whose storing failed gets the store's error, not a count.
    if (outcome != stored.end() && !outcome->Error.isEmpty()) {
      lines += Messages::GetHistoryNothing(symbol.Symbol, outcome->Error) + QLatin1Char('\n');
      continue;
    }
    ++kept;
    // A received symbol without a stored outcome still counts as kept, with zero days.
    const int added = outcome == stored.end() ? 0 : outcome->Added;
    const int overflow = outcome == stored.end() ? 0 : outcome->Overflow;
    const int dividends = outcome == stored.end() ? 0 : outcome->Dividends;
    lines += Messages::GetHistoryStored(symbol.Symbol, added, overflow, dividends) + QLatin1Char('\n');
  }
  // Symbols never asked for are told as stopped, and they are not counted as kept.
  for (const QString& symbol : download.NotAsked)
    lines += Messages::GetHistoryNothing(symbol, Messages::GetQuotesStoppedFirst()) + QLatin1Char('\n');
  lines += RateLines(stored, download.Histories().size());
  QStringList splitErrors;
  lines += ReportedSplitLines(store, reported, newestBefore, splitErrors);
  // Split errors go to the error output before the lines are written; rate messages and the stop
  // reason go after them.
  for (const QString& error : splitErrors) context.Err.write((Messages::ErrorReportText(error) + '\n').toUtf8());
  if (context.Out.write(lines.toUtf8()) < 0) throw AppError(Messages::CannotWriteStandardOutput());
  for (const QString& message : rateMessages) context.Err.write((Messages::ErrorReportText(message) + '\n').toUtf8());
  TakeAnsweredCurrencies(context, download.Currencies());
  if (!download.StoppedBy.isEmpty()) context.Err.write((Messages::ErrorReportText(download.StoppedBy) + '\n').toUtf8());

  // Exit status: with 3 items and 3 kept it is Done, with 2 kept it is Partly, and with 0 kept it
  // is NothingDone.
  if (kept == int(items.size())) return Done;
  return kept == 0 ? NothingDone : Partly;
}

}  // namespace Cli
