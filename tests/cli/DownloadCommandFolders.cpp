/*
 * Prepares and runs the download commands inside the test's three temporary folders. The
 * constructor fixes the portfolio path in the files folder, and WritePortfolio fills that file.
 * AddLocalSource saves a source aimed at the local service into the settings folder.
 * CommandLineEnvironment builds the environment that GetHistoryFromLocalChart runs the program
 * with, from the files folder.
 */
#include "DownloadCommandFolders.h"

#include "base/Locale.h"
#include "download/QuoteSourceSettings.h"
#include "portfolio/PortfolioFile.h"

DownloadCommandFolders::DownloadCommandFolders() : portfolio(files.File(QStringLiteral("My Stocks.sjp"))) {}

void DownloadCommandFolders::WritePortfolio(std::initializer_list<std::pair<const char*, QString>> stocks) {
  WritePortfolioFile(portfolio, FormatPortfolio(QStringLiteral("My Stocks"), TestSupport::StockList(stocks), 0,
                                                Locale::UnitedStates()));
}

void DownloadCommandFolders::AddLocalSource(const char* builtIn, const QString& name,
                                            const std::function<void(QuoteSource&)>& change) {
  // XDG_CONFIG_HOME points at the test's settings folder only for this save and is set back
  // afterwards, so the settings land where the child process will look (CommandLineEnvironment
  // gives it the same folder).
  const QByteArray before = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
  // builtIn must name a built-in source, because the lookup's result is dereferenced unchecked.
  QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(QString::fromUtf8(builtIn)), service.Address());
  source.Name = name;
  if (change) change(source);
  QuoteSourceSettings().SaveUserSource({}, source);
  qputenv("XDG_CONFIG_HOME", before);
}

QProcessEnvironment DownloadCommandFolders::CommandLineEnvironment(const QString& quoteUrl) const {
  QProcessEnvironment environment = CommandEnvironment(data.Path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configuration.Path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
  // With an empty URL, any inherited ZELMOOR_QUOTE_URL is removed, so a value from the test
  // machine's environment cannot reach the program.
  if (quoteUrl.isEmpty())
    environment.remove(QStringLiteral("ZELMOOR_QUOTE_URL"));
  else
    environment.insert(QStringLiteral("ZELMOOR_QUOTE_URL"), quoteUrl);
  return environment;
}

Finished DownloadCommandFolders::GetHistoryFromLocalChart(const QStringList& more,
                                                          const QProcessEnvironment& environment) const {
  // The arguments are --get-history, the portfolio, --source "Local chart", then `more`; the
  // program runs in the files folder.
  return RunProgram(QStringList{QStringLiteral("--get-history"), portfolio, QStringLiteral("--source"),
                                QStringLiteral("Local chart")} +
                        more,
                    files.Path(), environment);
}
