// --get-quotes PORTFOLIO [--source NAME]: the quotes of every stock of the portfolio, downloaded and stored
// as "Get Quotes" does it (the same source, the same import and files, the data folder's lock), without a
// window; one line per symbol on the standard output.

#include "CommandLineMessages.h"
#include "Commands.h"
#include "base/BaseMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteDownloadSession.h"
#include "download/QuoteSourceSettings.h"
#include "history/QuoteImport.h"
#include "portfolio/PortfolioFile.h"

#include <QIODevice>

#include <algorithm>

namespace Cli {

namespace {

bool Kept(const SymbolReport& report) {
  return report.Result == SymbolReport::Outcome::Stored || report.Result == SymbolReport::Outcome::Unchanged;
}

}  // namespace

int GetQuotesCommand(const CommandContext& context) {
  const QString command = QStringLiteral("get-quotes");
  const QString path = context.PortfolioArgument(command);
  const QString sourceName = context.Parser.value(QStringLiteral("source"));
  const PortfolioFileContents portfolio = context.ReadPortfolio(path);
  PortfolioStockList stocks;
  stocks.Assign(portfolio.Stocks);
  const QStringList symbols = stocks.Symbols();

  QuoteSourceSettings settings;
  const QuoteDownloadSetup setup = PrepareQuoteDownload(settings, sourceName);
  QuoteDownloadSession session(setup);
  QuoteDownloadResult download = session.Run(symbols);
  const qsizetype messagesBefore = download.Messages.size();
  RecordQuoteRequests(settings, setup, download);
  const QStringList settingsErrors = download.Messages.mid(messagesBefore);
  // Nothing is stored, and no history touched, when nothing came that could be.
  const QuoteImportResult imported = download.Lines.isEmpty()
                                         ? QuoteImportResult{}
                                         : ImportQuoteAnswer(download.Lines, stocks, context.HistoryStore());

  const QList<SymbolReport> reports = ReportSymbols(symbols, download, imported);
  QString lines;
  for (const SymbolReport& report : reports) lines += SymbolReportLine(report) + QLatin1Char('\n');
  if (context.Out.write(lines.toUtf8()) < 0) throw AppError(Messages::CannotWriteStandardOutput());
  for (const QString& error : settingsErrors) context.Err.write((Messages::ErrorReportText(error) + '\n').toUtf8());

  if (std::all_of(reports.begin(), reports.end(), Kept)) return Done;
  // What stopped the download is told once, as the window's message box tells it.
  if (!download.StoppedBy.isEmpty()) context.Err.write((Messages::ErrorReportText(download.StoppedBy) + '\n').toUtf8());
  const bool nothingKept = std::none_of(reports.begin(), reports.end(), Kept);
  return nothingKept && (!download.StoppedBy.isEmpty() || download.NothingReceived()) ? NothingDone : Partly;
}

}  // namespace Cli
