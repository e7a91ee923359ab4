// --get-quotes PORTFOLIO [--source NAME[,NAME...]]: the quotes of every stock of the portfolio, downloaded
// and stored as "Get Quotes" does it (the same order of sources, the same import and files, the data
// folder's lock), without a window; one line per symbol on the standard output, naming the source that
// answered it.

#include "AnsweredCurrencies.h"
#include "CommandLineMessages.h"
#include "Commands.h"
#include "ReportedSplits.h"
#include "base/BaseMessages.h"
#include "download/DownloadMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteOrderSession.h"
#include "download/QuoteSourceSettings.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "history/QuoteImport.h"
#include "history/SplitOffers.h"
#include "portfolio/PortfolioFile.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>
#include <functional>
#include <memory>

namespace Cli {

namespace {

// Runs the application's own event loop until `start`'s work calls its `ended`; false when the loop ended
// for another reason first (the program was asked to quit).
bool RunUntilEnded(const std::function<void(const std::function<void()>& ended)>& start) {
  auto ended = std::make_shared<bool>(false);
  start([ended] {
    *ended = true;
    QCoreApplication::quit();
  });
  if (!*ended) QCoreApplication::exec();
  return *ended;
}

// The sources' setups, their keys from the desktop's store included.
QList<QuoteDownloadSetup> DownloadSetups(QuoteSourceSettings& settings, const QStringList& sourceNames) {
  QObject receiver;
  QList<QuoteDownloadSetup> setups;
  const bool ready = RunUntilEnded([&](const std::function<void()>& ended) {
    PrepareQuoteDownloads(settings, sourceNames, &receiver,
                          [&setups, ended](const QList<QuoteDownloadSetup>& prepared) {
                            setups = prepared;
                            ended();
                          });
  });
  if (!ready) throw AppError(Messages::GetQuotesStoppedFirst());
  return setups;
}

QuoteDownloadResult Download(const QList<QuoteDownloadSetup>& setups, const QStringList& symbols,
                             const QuoteHistoryStore& store) {
  QuoteOrderSession session(setups);
  session.AskRatesOf(RateCurrenciesOf(store, symbols));
  const bool ended = RunUntilEnded([&](const std::function<void()>& end) {
    QObject::connect(&session, &QuoteOrderSession::Ended, &session, end);
    session.Start(symbols);
  });
  // Asked to quit first: the requests still open are dropped, and nothing of them is stored.
  if (!ended) session.Abandon();
  return session.Result();
}

bool Kept(const SymbolReport& report) {
  return report.Result == SymbolReport::Outcome::Stored || report.Result == SymbolReport::Outcome::Unchanged;
}

}  // namespace

int GetQuotesCommand(const CommandContext& context) {
  const QString command = QStringLiteral("get-quotes");
  const QString path = context.PortfolioArgument(command);
  const QStringList sourceNames = SourceNamesOfArgument(context.Parser.value(QStringLiteral("source")));
  const PortfolioFileContents portfolio = context.ReadPortfolio(path);
  PortfolioStockList stocks;
  stocks.Assign(portfolio.Stocks);
  const QStringList symbols = stocks.Symbols();

  QuoteSourceSettings settings;
  const QList<QuoteDownloadSetup> setups = DownloadSetups(settings, sourceNames);
  QuoteDownloadResult download = Download(setups, symbols, context.HistoryStore());
  const qsizetype messagesBefore = download.Messages.size();
  RecordQuoteRequests(settings, setups, download);
  const QStringList settingsErrors = download.Messages.mid(messagesBefore);
  const QHash<QString, QDate> newestBefore = NewestDaysBefore(context.HistoryStore(), download.Events);
  // Nothing is stored, and no history touched, when nothing came that could be.
  const QuoteImportResult imported =
      download.Lines.isEmpty() || download.Abandoned
          ? QuoteImportResult{}
          : ImportQuoteAnswer(download.Lines, stocks, context.HistoryStore(), {}, download.Events);

  const QList<SymbolReport> reports = ReportSymbols(symbols, download, imported);
  QString lines;
  for (const SymbolReport& report : reports) lines += SymbolReportLine(report) + QLatin1Char('\n');
  QStringList eventErrors = download.EventProblems + imported.DividendProblems();
  if (!download.Abandoned)
    lines += ReportedSplitLines(context.HistoryStore(), download.Events, newestBefore, eventErrors);
  if (context.Out.write(lines.toUtf8()) < 0) throw AppError(Messages::CannotWriteStandardOutput());
  if (!download.Lines.isEmpty() && !download.Abandoned) {
    for (const QString& message : StoreDownloadedRates(context.HistoryStore(), download.Rates))
      context.Err.write((Messages::ErrorReportText(message) + '\n').toUtf8());
    TakeAnsweredCurrencies(context, download.Currencies);
  }
  for (const QString& error : settingsErrors + eventErrors)
    context.Err.write((Messages::ErrorReportText(error) + '\n').toUtf8());

  if (std::all_of(reports.begin(), reports.end(), Kept)) return Done;
  // What stopped the download is told once, as the window's message box tells it.
  if (!download.StoppedBy.isEmpty()) context.Err.write((Messages::ErrorReportText(download.StoppedBy) + '\n').toUtf8());
  const bool nothingKept = std::none_of(reports.begin(), reports.end(), Kept);
  // Not a single quote from any source: the way out, as the window offers it.
  if (nothingKept && download.Lines.isEmpty() && !download.Cancelled && !download.Abandoned)
    context.Err.write((NoSourceAnsweredAdvice() + '\n').toUtf8());
  return nothingKept && (!download.StoppedBy.isEmpty() || download.NothingReceived()) ? NothingDone : Partly;
}

}  // namespace Cli
