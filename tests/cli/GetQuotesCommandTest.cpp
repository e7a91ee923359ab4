// --get-quotes run as a process against the local quote service, which runs in the test: the files it
// stores, its lines and its exit statuses.

#include "CommandLine.h"
#include "CommandLineMessages.h"
#include "CommandProcess.h"
#include "DownloadCommandFolders.h"
#include "DownloadWait.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "QuoteService.h"
#include "QuoteServiceHistory.h"
#include "SlowServers.h"
#include "TestSupport.h"
#include "base/BaseMessages.h"
#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteDownloadSession.h"
#include "download/QuoteSourceSettings.h"
#include "files/FileMessages.h"
#include "portfolio/PortfolioFile.h"
#include "sources/SourceMessages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::WorkedExampleAnswer;

class GetQuotesCommandTest : public TestSupport::UiFixture, protected DownloadCommandFolders {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    ASSERT_TRUE(service.Listen(0));
    WritePortfolio({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}});
  }
  void AnswerWith(const QByteArray& lines) {
    QuoteServiceOptions options;
    options.FixedAnswer = lines;
    service.SetOptions(options);
  }

  QProcessEnvironment Environment(const QString& quoteUrl) const { return CommandLineEnvironment(quoteUrl); }
  Finished GetQuotes(const QStringList& more = {}, const QString& quoteUrl = QStringLiteral("service")) {
    const QString url = quoteUrl == QStringLiteral("service") ? service.Address() : quoteUrl;
    return RunProgram(QStringList{L("--get-quotes"), portfolio} + more, files.Path(), Environment(url));
  }
  QStringList DataFiles() const { return QDir(data.Path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(GetQuotesCommandTest, StoresTheFilesTheWindowsDownloadStoresOfTheSameAnswer) {
  AnswerWith(WorkedExampleAnswer);

  // The window's download, into a folder of its own.
  TempFolder windowData;
  qputenv("ZELMOOR_DATA_DIR", windowData.Path().toLocal8Bit());
  qputenv("ZELMOOR_QUOTE_URL", service.Address().toLatin1());
  {
    const auto window = TestSupport::StartMainWindow(files.Path(), {portfolio});
    window->GetQuotes1Click();
    TestSupport::WaitForDownloadEnd(*window);
  }
  qunsetenv("ZELMOOR_QUOTE_URL");
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Error).empty());

  Finished finished = GetQuotes();
  EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
  EXPECT_EQ(finished.out,
            "ZAF: stored, 1 new quote (from Classic CSV quotes)\nBML: stored, 1 new quote (from Classic CSV quotes)\n");
  EXPECT_EQ(finished.err, QByteArray());
  ASSERT_EQ(DataFiles(), QDir(windowData.Path()).entryList(QDir::Files, QDir::Name));
  EXPECT_EQ(DataFiles(), (QStringList{L("BML.SJS"), L("BML.SJT"), L("ZAF.SJS"), L("ZAF.SJT")}));
  for (const char* symbol : {"ZAF", "BML"}) {
    EXPECT_EQ(ReadBytes(data.File(L(symbol) + L(".SJS"))), ReadBytes(windowData.File(L(symbol) + L(".SJS"))));
    // The retrieval times are of the moments each ran; the files have the same form.
    const QList<QByteArray> times = ReadBytes(data.File(L(symbol) + L(".SJT"))).split('\n');
    ASSERT_EQ(times.size(), 3) << symbol;
    EXPECT_EQ(times[0], "1\r");
    bool number = false;
    times[1].trimmed().toDouble(&number);
    EXPECT_TRUE(number) << times[1].toStdString();
  }
  EXPECT_EQ(ReadBytes(data.File(L("ZAF.SJS"))), "1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n");

  // The same answer again: nothing new.
  finished = GetQuotes();
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.out,
            "ZAF: unchanged, its quote is stored already (from Classic CSV quotes)\n"
            "BML: unchanged, its quote is stored already (from Classic CSV quotes)\n");
  EXPECT_EQ(ReadBytes(data.File(L("ZAF.SJS"))), "1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n");
}

TEST_F(GetQuotesCommandTest, SourceNamesTheSourceOfTheRun) {
  QuoteServiceOptions options;
  options.Protocol = QuoteProtocol::YahooChart;
  options.MovePrices = false;
  options.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
  service.SetOptions(options);
  service.SetQuote("ZAF", {30.60, 31.05, 31.20, 30.55, 5200});
  service.SetQuote("BML", {12.5, 12.38, 12.5, 12.25, 104300});
  AddLocalSource("Yahoo Finance chart", L("Chart here"));

  // The named source wins over ZELMOOR_QUOTE_URL.
  const Finished finished = GetQuotes({L("--source"), L("Chart here")});
  EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
  // The cookie and the crumb, then one request per symbol.
  EXPECT_EQ(service.Requests().size(), 4);
  EXPECT_TRUE(service.Requests().back().Target.startsWith("/v8/finance/chart/"));
  EXPECT_EQ(ReadBytes(data.File(L("ZAF.SJS"))), "1\r\n3/7/2001\t4:01pm\t31.05\t0.45\r\n");
}

TEST_F(GetQuotesCommandTest, ExitStatusesForWhatCouldNotBeDone) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString closedAddress = L("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  QuoteServiceOptions options;
  options.Protocol = QuoteProtocol::YahooChart;
  options.UnknownSymbols = {"BML"};
  service.SetOptions(options);
  AddLocalSource("Yahoo Finance chart", L("Chart here"));
  const QString alpha = L("Alpha Vantage");

  struct Case {
    const char* what;
    QStringList arguments;
    QString quoteUrl;
    int status;
    QByteArray out;  // where it is known
    QByteArray err;
  };
  const Case cases[] = {
      {"a refused symbol", {L("--source"), L("Chart here")}, QString(), 1, {}, {}},
      // The words of the window's error box for a portfolio that is not there, and the file.
      {"a missing file",
       {},
       service.Address(),
       2,
       {},
       Messages::ErrorReportText(Messages::NamingFile(Messages::FileNotFound(), files.File(L("missing.sjp"))))
               .toUtf8() +
           "\n"},
      {"a refused connection",
       {},
       closedAddress,
       2,
       "ZAF: not downloaded: " +
           Messages::QuoteSourceUnreachable(ClassicQuoteSourceName(), Messages::CannotConnect(closedAddress.mid(7)))
               .toUtf8() +
           "\n",
       // Nothing from any source: the way out follows the reason.
       Messages::ErrorReportText(
           Messages::QuoteSourceUnreachable(ClassicQuoteSourceName(), Messages::CannotConnect(closedAddress.mid(7))))
               .toUtf8() +
           "\n" + NoSourceAnsweredAdvice().toUtf8() + "\n"},
      {"a missing key",
       {L("--source"), alpha},
       QString(),
       2,
       {},
       Messages::ErrorReportText(Messages::QuoteSourceKeyMissing(alpha, FindBuiltInQuoteSource(alpha)->KeyHelpUrl))
               .toUtf8() +
           "\n"},
      {"an unknown source",
       {L("--source"), L("Nope")},
       QString(),
       2,
       {},
       Messages::ErrorReportText(Messages::NoQuoteSourceNamed(L("Nope"))).toUtf8() + "\n"},
  };
  for (const Case& c : cases) {
    const QString where = L(c.what);
    if (where == L("a missing file")) portfolio = files.File(L("missing.sjp"));
    if (where == L("a refused connection")) WritePortfolio({{"Alpha Foods", L("ZAF")}});
    const Finished finished = GetQuotes(c.arguments, c.quoteUrl);
    EXPECT_EQ(finished.status, c.status) << c.what << ": " << finished.err.toStdString();
    if (!c.out.isEmpty()) {
      EXPECT_EQ(finished.out, c.out) << c.what;
    }
    if (!c.err.isEmpty()) {
      EXPECT_EQ(finished.err, c.err) << c.what;
    }
    if (where == L("a refused symbol")) {
      EXPECT_EQ(finished.out, "ZAF: stored, 1 new quote (from Chart here)\nBML: refused: " +
                                  Messages::QuoteSourceUnknownSymbol(L("Chart here"), L("BML")).toUtf8() + "\n");
      EXPECT_EQ(finished.err, QByteArray());
      EXPECT_EQ(DataFiles(), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
    }
    if (where == L("a missing file")) portfolio = files.File(L("My Stocks.sjp"));
  }
  EXPECT_EQ(DataFiles(), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
}

// The classic service's line for a symbol it does not know carries no price: refused as every other source
// refuses such a symbol, nothing stored for it; the other symbols are stored as before.
TEST_F(GetQuotesCommandTest, TheClassicServiceRefusesAnUnknownSymbol) {
  QuoteServiceOptions options;
  options.UnknownSymbols = {"GLX"};
  service.SetOptions(options);
  WritePortfolio({{"Alpha Foods", L("ZAF")}, {"Globex", L("GLX")}});
  const Finished finished = GetQuotes();
  EXPECT_EQ(finished.status, 1) << finished.err.toStdString();
  EXPECT_EQ(finished.out, "ZAF: stored, 1 new quote (from Classic CSV quotes)\nGLX: refused: " +
                              Messages::QuoteSourceUnknownSymbol(ClassicQuoteSourceName(), L("GLX")).toUtf8() + "\n");
  EXPECT_EQ(DataFiles(), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
}

// A network failure befalls every symbol alike, whether its request was under way or not asked yet: each
// is told in the same words, by a source that asks for all symbols at once and by one that asks one by one.
TEST_F(GetQuotesCommandTest, ANetworkFailureIsToldForEverySymbolInTheSameWords) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString closedAddress = L("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  const QByteArray before = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
  QuoteSource chart = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), closedAddress);
  chart.Name = L("Chart gone");
  QuoteSourceSettings().SaveUserSource({}, chart);
  qputenv("XDG_CONFIG_HOME", before);
  WritePortfolio({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}, {"Gamma", L("GAM")}, {"Delta", L("DLT")}});

  const struct {
    QStringList arguments;
    QString source;
  } cases[] = {{{}, ClassicQuoteSourceName()}, {{L("--source"), chart.Name}, chart.Name}};
  for (const auto& c : cases) {
    const Finished finished = GetQuotes(c.arguments, closedAddress);
    EXPECT_EQ(finished.status, 2) << c.source.toStdString();
    const QString why = Messages::QuoteSourceUnreachable(c.source, Messages::CannotConnect(closedAddress.mid(7)));
    QByteArray lines;
    for (const char* symbol : {"BML", "DLT", "GAM", "ZAF"})
      lines += (L(symbol) + L(": not downloaded: ") + why + '\n').toUtf8();
    QList<QByteArray> out = finished.out.split('\n');
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out.mid(1).join('\n') + '\n', lines) << c.source.toStdString();
  }
  EXPECT_EQ(DataFiles(), QStringList());
}

// A run killed at any moment leaves every history as it was or with its new quote, all of them in one step,
// and the settings whole; the next run stores what the killed one did not.
TEST_F(GetQuotesCommandTest, AKilledRunLeavesEveryHistoryWholeAndTheSettingsReadable) {
  constexpr int stocks = 30;
  constexpr int entries = 3000;
  QuoteServiceOptions options;
  options.Protocol = QuoteProtocol::YahooChart;
  options.MovePrices = false;
  options.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
  service.SetOptions(options);
  // A limit of the day, so that the run also writes its count of requests into the settings.
  const QByteArray before = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
  QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
  source.Name = L("Chart here");
  source.RequestsPerDay = 100000;
  QuoteSourceSettings().SaveUserSource({}, source);
  QuoteSourceSettings().SetFileKey(L("Another"), L("KEY-OF-ANOTHER-SOURCE"));
  qputenv("XDG_CONFIG_HOME", before);

  PortfolioStockList list;
  QByteArray quotes = QByteArray::number(entries) + "\r\n";
  QByteArray times = quotes;
  for (int i = 0; i < entries; ++i) {
    quotes += "1/2/2001\t4:00pm\t" + QByteArray::number(10 + i % 90) + "\t0\r\n";
    times += QByteArray::number(36000 + i / 10) + ".5\r\n";
  }
  QStringList symbols;
  for (int i = 0; i < stocks; ++i) {
    const QString symbol = QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0'));
    symbols.append(symbol);
    auto stock = std::make_shared<TStock>();
    stock->Name = L("Stock ") + symbol;
    stock->Symbol = symbol;
    list.Add(stock);
  }
  WritePortfolioFile(portfolio, FormatPortfolio(L("Many"), list, 0, Locale::UnitedStates()));
  const auto freshHistories = [&](const TempFolder& folder) {
    for (const QString& symbol : symbols) {
      TestSupport::WriteBytes(folder.File(symbol + L(".SJS")), quotes);
      TestSupport::WriteBytes(folder.File(symbol + L(".SJT")), times);
    }
  };
  const auto run = [&](const TempFolder& folder, const std::function<bool()>& killNow) {
    QProcessEnvironment environment = Environment({});
    environment.insert(QStringLiteral("ZELMOOR_DATA_DIR"), folder.Path());
    QProcess process;
    Start(process, {L("--get-quotes"), portfolio, L("--source"), L("Chart here")}, files.Path(), environment);
    while (process.state() != QProcess::NotRunning) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      if (killNow()) process.kill();
      process.waitForFinished(1);
    }
  };
  // The quote files as the program reads them (a commit a killed run left recorded is finished first).
  const auto readQuotes = [&](const TempFolder& folder) {
    const QuoteHistoryStore store(folder.Path(), Locale::UnitedStates());
    QStringList histories;
    for (const QString& symbol : symbols) {
      const QuoteHistoryLines lines = store.LoadQuoteHistory(symbol);
      EXPECT_EQ(lines.QuoteLines.size(), lines.RetrievalTimes.size()) << symbol.toStdString();
      histories.append(lines.QuoteLines.join(QLatin1Char('\n')));
    }
    return histories;
  };

  TempFolder reference;
  freshHistories(reference);
  QElapsedTimer clock;
  clock.start();
  run(reference, [] { return false; });
  const qint64 whole = clock.elapsed();
  const QStringList complete = readQuotes(reference);
  const QStringList old = [&] {
    TempFolder untouched;
    freshHistories(untouched);
    return readQuotes(untouched);
  }();
  ASSERT_NE(complete, old);

  int keptOld = 0;
  for (const qint64 at : {qint64(0), whole / 4, whole / 2, whole * 3 / 4}) {
    TempFolder folder;
    freshHistories(folder);
    QElapsedTimer since;
    since.start();
    run(folder, [&] { return since.elapsed() >= at; });
    const QStringList left = readQuotes(folder);
    EXPECT_TRUE(left == old || left == complete) << "killed after " << at << " ms";
    keptOld += left == old ? 1 : 0;
    // The next run stores the quotes once.
    run(folder, [] { return false; });
    EXPECT_EQ(readQuotes(folder), complete) << "after the run killed at " << at << " ms";
  }
  EXPECT_GE(keptOld, 1);
  // Killed the moment the commit begins to change the folder (its temporaries or its record appear).
  for (int round = 0; round < 3; ++round) {
    TempFolder folder;
    freshHistories(folder);
    run(folder, [&] { return !QDir(folder.Path()).entryList({L("*zelmoor*")}, QDir::Files | QDir::Hidden).isEmpty(); });
    const QStringList left = readQuotes(folder);
    EXPECT_TRUE(left == old || left == complete) << "a part of the download was left, round " << round;
  }

  qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
  const QuoteSourceSettings settings;
  EXPECT_EQ(settings.Find(L("Chart here")), source);
  EXPECT_EQ(settings.FileKey(L("Another")), L("KEY-OF-ANOTHER-SOURCE"));
  EXPECT_GT(settings.RequestsMadeOn(L("Chart here"), Clock::Today()), 0);
  qputenv("XDG_CONFIG_HOME", before);
}

// The limits are those of the window's downloads; the test shortens them, in the test's own process.
TEST_F(GetQuotesCommandTest, AServiceThatNeverAnswersEndsTheRunWithItsNameAndTheTimeWaited) {
  TestSupport::SlowServer silent;
  QuoteDownloadSession::SetTimeLimitsForTesting({1, 1});
  const QByteArray configurationBefore = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
  qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
  qputenv("ZELMOOR_QUOTE_URL", silent.Address().toLatin1());
  QBuffer out;
  QBuffer err;
  out.open(QIODevice::WriteOnly);
  err.open(QIODevice::WriteOnly);
  const int status = Cli::RunCommand({L("ZelmoorStocks"), L("--get-quotes"), portfolio}, out, err);
  qunsetenv("ZELMOOR_QUOTE_URL");
  qputenv("XDG_CONFIG_HOME", configurationBefore);
  QuoteDownloadSession::SetTimeLimitsForTesting({0, 0});

  EXPECT_EQ(status, 2);
  const QString message =
      Messages::QuoteSourceUnreachable(ClassicQuoteSourceName(), Messages::RequestStalled(silent.HostAndPort(), 1));
  EXPECT_TRUE(err.data().contains(message.toUtf8())) << err.data().toStdString();
  EXPECT_TRUE(DataFiles().isEmpty());
}

// libcurl and libproxy are opened when a download needs them, not at start: a run without a download opens
// neither, and a download from this computer opens libcurl alone (the desktop's proxy setting is never asked
// about the local computer). The dynamic loader names every library it opens, linked or loaded later.
TEST_F(GetQuotesCommandTest, TheNetworkLibrariesAreOpenedOnlyWhenADownloadNeedsThem) {
  AnswerWith(WorkedExampleAnswer);
  const struct {
    QStringList arguments;
    bool libcurl;
  } cases[] = {
      {{L("--help")}, false},
      {{L("--get-quotes"), portfolio}, true},
  };
  for (const auto& c : cases) {
    QProcessEnvironment environment = Environment(service.Address());
    environment.insert(L("LD_DEBUG"), L("files"));
    const Finished finished = RunProgram(c.arguments, files.Path(), environment);
    EXPECT_EQ(finished.status, 0) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(finished.err.contains("file=libcurl.so.4"), c.libcurl) << c.arguments.join(' ').toStdString();
    EXPECT_FALSE(finished.err.contains("file=libproxy.so")) << c.arguments.join(' ').toStdString();
  }
}

// A split the quote answer reports after the history's newest entry is told in one line and not applied; its
// dividend is stored once, however often the answer repeats it.
TEST_F(GetQuotesCommandTest, TellsAReportedSplitAndKeepsTheDividendOnce) {
  WritePortfolio({{"Acme", L("ACME")}});
  const QDateTime now(QDate(2001, 3, 7), QTime(11, 0), QTimeZone("America/New_York"));
  QuoteServiceOptions options;
  options.Protocol = QuoteProtocol::YahooChart;
  options.Now = [now] { return now; };
  service.SetOptions(options);
  // Half a year reaches the service's split and dividend.
  AddLocalSource("Yahoo Finance chart", L("Chart here"),
                 [](QuoteSource& source) { source.Url.replace(L("range=5d"), L("range=6mo")); });
  const ServiceHistoryEvents events = ServiceHistoryEventsFor(now.date());
  const QDate newest = events.SplitDay.addDays(-30);
  TestSupport::WriteBytes(data.File(L("ACME.SJS")),
                          "1\r\n" + newest.toString(L("M/d/yyyy")).toLatin1() + "\t4:00pm\t31\t0\r\n");
  TestSupport::WriteBytes(data.File(L("ACME.SJT")),
                          "1\r\n" + QByteArray::number(QDate(1899, 12, 30).daysTo(newest)) + ".66667\r\n");

  const Finished first = GetQuotes({L("--source"), L("Chart here")});
  EXPECT_EQ(first.status, 0) << first.err.toStdString();
  EXPECT_EQ(first.out,
            "ACME: stored, 1 new quote (from Chart here)\n" +
                (Messages::SplitReportedNotApplied(L("ACME"), events.SplitDay.toString(Qt::ISODate), 2, 1) + L("\n"))
                    .toUtf8());
  EXPECT_EQ(first.err, QByteArray());
  const QByteArray dividends = ReadBytes(data.File(L("ACME.SJD")));
  EXPECT_TRUE(dividends.startsWith(events.DividendDay.toString(Qt::ISODate).toLatin1() + "\t")) << dividends.data();
  EXPECT_EQ(dividends.count("\r\n"), 1);

  // Again: the newest entry is now after the split, and the dividend is stored already.
  const Finished second = GetQuotes({L("--source"), L("Chart here")});
  EXPECT_EQ(second.status, 0) << second.err.toStdString();
  EXPECT_FALSE(second.out.contains("split")) << second.out.data();
  EXPECT_EQ(ReadBytes(data.File(L("ACME.SJD"))), dividends);
}

}  // namespace
