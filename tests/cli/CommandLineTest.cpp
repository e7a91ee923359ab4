// The commands run as a user runs them: the program as a process (CommandProcess.h).

#include "CommandProcess.h"
#include "HistoryCsv.h"
#include "LatestQuotesQR.h"
#include "ReportTestSupport.h"
#include "SelectDate.h"
#include "SingleStock.h"
#include "SingleStockQR.h"
#include "StockListQR.h"
#include "history/HistoryMessages.h"
#include "portfolio/PortfolioFile.h"

#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>

namespace {

using namespace ReportTest;
using TestSupport::ReadBytes;
using TestSupport::WriteBytes;

// The lines of a report's text with the moment of printing taken out: the window's clock is fixed, the
// command's is not.
QStringList WithoutPrintingTime(const QString& pdfText) {
  static const QRegularExpression printed(QStringLiteral("^Date: .* Page: "));
  QStringList lines = Lines(pdfText);
  for (QString& line : lines) line.replace(printed, QStringLiteral("Date: (printed) Page: "));
  return lines;
}

// The worked examples' portfolio and history of the report tests, saved where the commands read them.
class CommandLineTest : public ReportsFixture {
 protected:
  QString portfolio;

  void SetUp() override {
    ReportsFixture::SetUp();
    portfolio = folder.File(QStringLiteral("My Stocks.sjp"));
    Globals().PortfolioFileName = portfolio;
    main->SavePortfolio();
  }

  Finished Command(const QStringList& arguments) { return RunProgram(arguments, folder.Path()); }
};

const QByteArray WorkedExampleCsv =
    "Retrieved,Date,Time,Price,Change\r\n"
    "2001-03-05T16:30:00,3/5/2001,4:01PM,12.5,-0.25\r\n"
    "2001-03-06T16:45:00,3/6/2001,4:00PM,12.75,0.25\r\n"
    "2001-03-07T11:40:00,3/7/2001,11:32AM,13.1,0.35\r\n";

TEST_F(CommandLineTest, LatestQuotesReportOfTheWorkedExample) {
  const QString pdf = folder.File(QStringLiteral("latest.pdf"));
  const Finished finished = Command({"--report", "latest", "--pdf", pdf, portfolio});
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.err, QByteArray());
  EXPECT_EQ(finished.out, QByteArray());
  const QStringList lines = Lines(PdfText(pdf));
  EXPECT_EQ(lines.value(0), QStringLiteral("My Stocks"));
  const int acme =
      int(lines.indexOf(QStringLiteral("Acme Widgets 3/7/2001 11:32AM 13.1 0.35 100 10.5 1310.00 260.00")));
  ASSERT_GE(acme, 0) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.value(acme + 1), QStringLiteral("Bolt Co NO DATA 0 0 0 50 20 0.00 -1000.00"));
  EXPECT_EQ(lines.value(acme + 2), QStringLiteral("TOTALS 150 1310.00 -740.00"));
}

TEST_F(CommandLineTest, EveryReportPrintsWhatItsWindowPrints) {
  const auto openSingle = [this](QDate from, QDate to) {
    SelectStock(QStringLiteral("Acme Widgets"));
    main->SingleStock1Click();
    auto* window = ActiveForm<TfrmSingleStock>();
    if (!window) return static_cast<TReportWindow*>(nullptr);
    window->StartDate->setDate(from);
    window->EndDate->setDate(to);
    window->btnGoClick();
    return static_cast<TReportWindow*>(ActiveForm<TfrmSingleReport>());
  };
  const struct {
    const char* kind;
    std::function<TReportWindow*()> open;
  } cases[] = {
      {"stock-list",
       [this] {
         main->StockList1Click();
         return static_cast<TReportWindow*>(ActiveForm<TfrmStockListQR>());
       }},
      {"latest",
       [this] {
         main->LatestQuotes1Click();
         return static_cast<TReportWindow*>(ActiveForm<TfrmLatest>());
       }},
      {"past=2001-03-06",
       [this] {
         UiTest::QueueModal([](QDialog& dialog) {
           static_cast<TfrmSelectDate&>(dialog).TheDate->setDate(QDate(2001, 3, 6));
           dialog.accept();
         });
         main->PastQuotes1Click();
         return static_cast<TReportWindow*>(ActiveForm<TfrmLatest>());
       }},
      {"single=acmw,2001-03-06,2001-03-07", [&] { return openSingle(QDate(2001, 3, 6), QDate(2001, 3, 7)); }},
      // Without a range: every quote, as a range over the whole history gives them.
      {"single=ACMW", [&] { return openSingle(QDate(2001, 3, 5), QDate(2001, 3, 7)); }},
  };
  for (const auto& c : cases) {
    TReportWindow* window = c.open();
    ASSERT_NE(window, nullptr) << c.kind;
    const QStringList printed = WithoutPrintingTime(PrintToPdf(window));
    window->CloseWindow();

    const QString pdf = folder.File(QStringLiteral("command.pdf"));
    const Finished finished = Command({"--report", QString::fromLatin1(c.kind), "--pdf", pdf, portfolio});
    EXPECT_EQ(finished.status, 0) << c.kind << ": " << finished.err.toStdString();
    EXPECT_EQ(WithoutPrintingTime(PdfText(pdf)), printed) << c.kind;
  }
}

TEST_F(CommandLineTest, ExportHistoryToAFileOrTheStandardOutput) {
  const QString csv = folder.File(QStringLiteral("acmw.csv"));
  Finished finished = Command({"--export-history", "acmw", "--csv", csv});
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.err, QByteArray());
  EXPECT_EQ(ReadBytes(csv), WorkedExampleCsv);

  finished = Command({"--export-history", "ACMW", "--csv", "-"});
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.out, WorkedExampleCsv);

  // A history without entries is a header alone; a symbol without any history is an error, not an empty
  // file that a job would take for a history.
  WriteHistory(QStringLiteral("EMPTY"), "0\r\n", "0\r\n");
  finished = Command({"--export-history", "EMPTY", "--csv", "-"});
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.out, QByteArray("Retrieved,Date,Time,Price,Change\r\n"));
}

// A symbol with a currency file gets a Currency column naming the unit of every price; a damaged file is
// an error, never an export that passes pence for pounds.
TEST_F(CommandLineTest, ExportNamesTheStoredCurrencyOfTheSymbol) {
  const QString currencyFile = folder.File(QStringLiteral("ACMW.SJC"));
  const struct {
    QByteArray stored;
    int status;
    QByteArray out;
    QString err;
  } cases[] = {
      {"GBp\r\n", 0,
       "Retrieved,Date,Time,Price,Change,Currency\r\n"
       "2001-03-05T16:30:00,3/5/2001,4:01PM,12.5,-0.25,GBp\r\n"
       "2001-03-06T16:45:00,3/6/2001,4:00PM,12.75,0.25,GBp\r\n"
       "2001-03-07T11:40:00,3/7/2001,11:32AM,13.1,0.35,GBp\r\n",
       QString()},
      {"USD\r\n", 0,
       "Retrieved,Date,Time,Price,Change,Currency\r\n"
       "2001-03-05T16:30:00,3/5/2001,4:01PM,12.5,-0.25,USD\r\n"
       "2001-03-06T16:45:00,3/6/2001,4:00PM,12.75,0.25,USD\r\n"
       "2001-03-07T11:40:00,3/7/2001,11:32AM,13.1,0.35,USD\r\n",
       QString()},
      {"pence\r\n", 2, "",
       // Errors end with a full stop on the command line.
       Messages::DamagedCurrencyFile(currencyFile, Messages::UnknownCurrencyCode(QStringLiteral("pence"))) +
           QStringLiteral(".\n")},
  };
  for (const auto& c : cases) {
    WriteBytes(currencyFile, c.stored);
    const Finished finished = Command({"--export-history", "ACMW", "--csv", "-"});
    EXPECT_EQ(finished.status, c.status) << c.stored.toStdString();
    EXPECT_EQ(finished.out, c.out) << c.stored.toStdString();
    EXPECT_EQ(QString::fromUtf8(finished.err), c.err) << c.stored.toStdString();
  }
}

// The dividends go to a second CSV only when asked for; the history's CSV stays byte for byte what it was, with
// dividends stored or without. A damaged dividends file writes neither file.
TEST_F(CommandLineTest, ExportWritesTheDividendsToASecondCsvWhenAsked) {
  const QString csv = folder.File(QStringLiteral("acmw.csv"));
  const QString dividends = folder.File(QStringLiteral("acmw-dividends.csv"));
  const QString dividendsFile = folder.File(QStringLiteral("ACMW.SJD"));
  const struct {
    const char* what;
    QByteArray stored;  // empty: no dividends file
    bool asked;
    int status;
    QByteArray dividendsCsv;  // empty: no file written
  } cases[] = {
      {"no dividends, not asked", "", false, 0, ""},
      {"no dividends, asked: the header alone", "", true, 0, "Ex-Date,Amount,Currency\r\n"},
      {"dividends, not asked", "2001-02-13\t0.12\tUSD\r\n", false, 0, ""},
      {"dividends, asked", "2000-11-14\t0.115\tUSD\r\n2001-02-13\t0.12\t\r\n", true, 0,
       "Ex-Date,Amount,Currency\r\n2000-11-14,0.115,USD\r\n2001-02-13,0.12,\r\n"},
      {"a damaged file, asked", "2001-02-13\tmuch\r\n", true, 2, ""},
  };
  for (const auto& c : cases) {
    QFile::remove(csv);
    QFile::remove(dividends);
    QFile::remove(dividendsFile);
    if (!c.stored.isEmpty()) WriteBytes(dividendsFile, c.stored);
    QStringList arguments{"--export-history", "ACMW", "--csv", csv};
    if (c.asked) arguments << "--dividends" << dividends;
    const Finished finished = Command(arguments);
    EXPECT_EQ(finished.status, c.status) << c.what << ": " << finished.err.toStdString();
    EXPECT_EQ(QFileInfo::exists(csv) ? ReadBytes(csv) : QByteArray(), c.status == 0 ? WorkedExampleCsv : QByteArray())
        << c.what;
    EXPECT_EQ(QFileInfo::exists(dividends) ? ReadBytes(dividends) : QByteArray(), c.dividendsCsv) << c.what;
  }
}

// Standard output that cannot take the export (a full disk) is an error, however short the export.
TEST_F(CommandLineTest, AnExportThatCannotBeWrittenIsNoSuccess) {
  if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
  for (const QStringList& arguments :
       {QStringList{"--export-history", "ACMW", "--csv", "-"}, QStringList{"--version"}, QStringList{"--help"}}) {
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    Start(process, arguments, folder.Path());
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("The standard output cannot be written.\n"))
        << arguments.join(' ').toStdString();
  }
}

// TO is a whole day, to its last millisecond: a quote retrieved at 23:59:30 on TO is in the report.
TEST_F(CommandLineTest, TheSingleReportsRangeEndsWithTheLastMomentOfTo) {
  // 2001-03-07 at 23:59:30 and 2001-03-08 at 00:00:00.
  WriteHistory(QStringLiteral("ACMW"), "2\r\n3/7/2001\t4:00PM\t13.1\t0.35\r\n3/8/2001\t4:00PM\t14.2\t1.1\r\n",
               "2\r\n36957.9996527778\r\n36958\r\n");
  const QString pdf = folder.File(QStringLiteral("single.pdf"));
  const Finished finished = Command({"--report", "single=ACMW,2001-03-07,2001-03-07", "--pdf", pdf, portfolio});
  ASSERT_EQ(finished.status, 0) << finished.err.toStdString();
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("13.1"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("14.2"))) << text.toStdString();
}

// A report killed by SIGTERM, SIGINT or SIGHUP while it prints leaves the older file and nothing beside it or
// in the temporary folder; neither does a run that ends normally leave a runtime folder there.
TEST_F(CommandLineTest, AKilledReportLeavesNothingBehind) {
  // Many stocks with long histories, so that printing takes a while.
  QByteArray stocks;
  QByteArray quotes = "3000\r\n";
  QByteArray times = quotes;
  for (int i = 0; i < 3000; ++i) {
    quotes += "3/5/2001\t4:01PM\t" + QByteArray::number(10 + i % 500) + "\t0.25\r\n";
    times += QByteArray::number(36000 + i) + ".5\r\n";
  }
  WriteHistory(QStringLiteral("LONG"), quotes, times);
  const QString big = folder.File(QStringLiteral("Long.sjp"));
  WriteBytes(big, "Long\r\n1\r\nLong Stock\tLONG\t10\t12.5\t\t\r\n0\r\n");
  TestSupport::TempFolder temporary;
  QProcessEnvironment environment = CommandEnvironment(folder.Path());
  environment.insert(QStringLiteral("TMPDIR"), temporary.Path());
  const QString pdf = folder.File(QStringLiteral("long.pdf"));
  const QStringList arguments{"--report", "single=LONG", "--pdf", pdf, big};
  const auto leftBeside = [&] {
    return QDir(folder.Path()).entryList({QStringLiteral("*long.pdf*")}, QDir::Files | QDir::Hidden);
  };

  const Finished whole = RunProgram(arguments, folder.Path(), environment);
  ASSERT_EQ(whole.status, 0) << whole.err.toStdString();
  EXPECT_EQ(leftBeside(), QStringList{QStringLiteral("long.pdf")});
  EXPECT_EQ(QDir(temporary.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    WriteBytes(pdf, "an older report");
    QProcess process;
    Start(process, arguments, folder.Path(), environment);
    // Killed once its temporary is there: while it prints.
    const QString hidden = QStringLiteral(".long.pdf.printing-");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          for (const QString& name : leftBeside())
            if (name.startsWith(hidden)) return true;
          return process.state() == QProcess::NotRunning;
        },
        60000));
    ::kill(pid_t(process.processId()), signal);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << signal;
    EXPECT_EQ(ReadBytes(pdf), QByteArray("an older report")) << signal;
    EXPECT_EQ(leftBeside(), QStringList{QStringLiteral("long.pdf")}) << signal;
    EXPECT_EQ(QDir(temporary.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << signal;
  }
}

TEST_F(CommandLineTest, ErrorsNameTheProblemAndLeaveTheOldFile) {
  WriteHistory(QStringLiteral("BOLT"), "2\r\nx\r\n", "2\r\n1\r\n2\r\n");
  const QString pdf = folder.File(QStringLiteral("old.pdf"));
  WriteBytes(pdf, "an older report");
  const QString tryHelp = QStringLiteral("\nTry \"ZelmoorStocks --help\" for the commands.\n");
  const QString damaged = QStringLiteral("The quote history of BOLT is damaged: %1 has 2 lines but %2 has 3.\n")
                              .arg(folder.File(QStringLiteral("BOLT.SJS")), folder.File(QStringLiteral("BOLT.SJT")));
  const struct {
    QStringList arguments;
    QString err;
  } cases[] = {
      // The window's words, and the file, which a job's log would not tell otherwise.
      {{"--report", "latest", "--pdf", pdf, folder.File(QStringLiteral("missing.sjp"))},
       QStringLiteral("File not found: \"%1\"\n").arg(folder.File(QStringLiteral("missing.sjp")))},
      {{"--export-history", "NOPE", "--csv", pdf},
       QStringLiteral("There is no quote history of NOPE in \"%1\"\n").arg(folder.Path())},
      {{"--report", "past=2001-02-30", "--pdf", pdf, portfolio},
       "'2001-02-30' is not a valid date: write dates as 2026-12-12.\n"},
      {{"--report", "single=ACMW,2001-03-07,2001-03-06", "--pdf", pdf, portfolio},
       "The report's range ends on 2001-03-06, before it starts on 2001-03-07.\n"},
      {{"--report", "graphs", "--pdf", pdf, portfolio},
       "\"graphs\" is not a report: choose stock-list, latest, past=DATE or single=SYMBOL[,FROM,TO]\n"},
      {{"--report", "single=GLX", "--pdf", pdf, portfolio}, "The portfolio holds no stock with the symbol GLX.\n"},
      {{"--report", "past=2001-03-06", "--pdf", pdf, portfolio}, damaged},
      {{"--export-history", "BOLT", "--csv", pdf}, damaged},
      {{"--export-history", "../BOLT", "--csv", pdf}, "The symbol \"../BOLT\" cannot name a quote history file.\n"},
      {{"--report", "latest", portfolio}, "--report needs --pdf." + tryHelp},
      {{"--report", "latest", "--pdf", pdf}, "--report needs the portfolio file as its last argument." + tryHelp},
      {{"--report", "latest", "--csv", pdf, portfolio}, "--csv goes with --export-history." + tryHelp},
      {{"--report", "latest", "--export-history", "ACMW", "--pdf", pdf, portfolio},
       "Give one command at a time." + tryHelp},
      {{"--repotr", "latest"}, "Unknown option 'repotr'." + tryHelp},
      // Anything that begins with a dash is an option: unknown ones never open the window.
      {{"-x"}, "Unknown option 'x'." + tryHelp},
      {{portfolio, "--bogus"}, "Unknown option 'bogus'." + tryHelp},
  };
  for (const auto& c : cases) {
    const Finished finished = Command(c.arguments);
    const std::string context = c.arguments.join(' ').toStdString();
    EXPECT_EQ(finished.status, 2) << context;
    EXPECT_EQ(QString::fromUtf8(finished.err), c.err) << context;
    EXPECT_EQ(finished.out, QByteArray()) << context;
    EXPECT_EQ(ReadBytes(pdf), QByteArray("an older report")) << context;
  }
}

TEST_F(CommandLineTest, HelpAndVersion) {
  // Also in a folder that holds a file named like the option.
  WriteBytes(folder.File(QStringLiteral("--version")), "P\r\n0\r\n0\r\n");
  Finished finished = Command({"--version"});
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.out, QByteArray("Zelmoor Stocks 1.0.0.32\n"));
  finished = Command({"--help"});
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.err, QByteArray());
  for (const char* part : {"--report KIND --pdf FILE PORTFOLIO", "--export-history SYMBOL --csv FILE", "stock-list",
                           "past=DATE", "single=SYMBOL,FROM,TO", "--get-quotes PORTFOLIO [--source NAME[,NAME...]]",
                           "ZELMOOR_DATA_DIR", "ZELMOOR_QUOTE_URL", "Exit status", "2  nothing done"}) {
    EXPECT_TRUE(finished.out.contains(part)) << part;
  }
}

// A kill at any moment of an export leaves the older file whole or the new one whole, never a part.
TEST_F(CommandLineTest, AKilledExportLeavesTheOldFileOrTheNewOne) {
  // A long history, so that the command spends a while reading and writing.
  constexpr int entries = 100000;
  QByteArray quotes = QByteArray::number(entries) + "\r\n";
  QByteArray times = quotes;
  for (int i = 0; i < entries; ++i) {
    quotes += "3/5/2001\t4:01PM\t" + QByteArray::number(10 + i % 500) + "\t0.25\r\n";
    times += QByteArray::number(36000 + i / 100) + ".5\r\n";
  }
  WriteHistory(QStringLiteral("LONG"), quotes, times);
  const QString csv = folder.File(QStringLiteral("long.csv"));
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(Command({"--export-history", "LONG", "--csv", csv}).status, 0);
  const qint64 whole = clock.elapsed();
  const QByteArray complete = ReadBytes(csv);
  ASSERT_GT(complete.size(), 3000000);

  const QByteArray older = "the older export\r\n";
  const auto exportKilled = [&](const std::function<bool()>& killNow) {
    WriteBytes(csv, older);
    QProcess process;
    Start(process, {"--export-history", "LONG", "--csv", csv}, folder.Path());
    while (!process.waitForFinished(1)) {
      if (killNow()) process.kill();
    }
    return ReadBytes(csv);
  };
  // Killed at moments spread over the time an export takes: the older file, or the whole new one when
  // the command was quicker this time. A kill at once always finds the older file.
  int keptOld = 0;
  for (const qint64 at : {qint64(0), whole / 4, whole / 2}) {
    QElapsedTimer since;
    since.start();
    const QByteArray left = exportKilled([&] { return since.elapsed() >= at; });
    EXPECT_TRUE(left == older || left == complete) << "killed after " << at << " ms";
    keptOld += left == older ? 1 : 0;
  }
  EXPECT_GE(keptOld, 1);
  // Killed the moment the file changes: by then it is the whole new export, never a part of it.
  for (int round = 0; round < 3; ++round) {
    const QByteArray left = exportKilled([&] { return QFileInfo(csv).size() != older.size(); });
    EXPECT_EQ(left.size(), complete.size());
    EXPECT_TRUE(left == complete) << "a part of the export was left";
  }
  // Nothing but the export itself is left beside it.
  EXPECT_EQ(QDir(folder.Path()).entryList({QStringLiteral("long.csv*")}, QDir::Files),
            QStringList{QStringLiteral("long.csv")});
}

TEST(HistoryCsv, FieldsAsSpreadsheetsReadThem) {
  const std::pair<const char*, const char*> fields[] = {
      {"4:01PM", "4:01PM"},
      {"-0.25", "-0.25"},
      {"+1.5", "+1.5"},
      {"3,5", "\"3,5\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      // Texts a spreadsheet would run as formulas.
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"-", "'-"},
  };
  for (const auto& [text, field] : fields) {
    EXPECT_EQ(CsvField(QString::fromLatin1(text)), QString::fromLatin1(field)) << text;
  }

  // Under a locale with a decimal comma: retrieval times read in it, prices of manual entries given a full
  // stop, a price that is not a number left alone.
  const QuoteHistoryLines history{{"2", "5.3.2001\t12:00AM\t12,5\t-0,25", "3/6/2001\t4:00PM\tN/A\t0.25"},
                                  {"2", "36955", "36956,6979166667"}};
  EXPECT_EQ(HistoryCsv(history, Locale::Germany()), QByteArray("Retrieved,Date,Time,Price,Change\r\n"
                                                               "2001-03-05T00:00:00,5.3.2001,12:00AM,12.5,-0.25\r\n"
                                                               "2001-03-06T16:45:00,3/6/2001,4:00PM,N/A,0.25\r\n"));
}

// Started by the package's command name, the program says that name in its help and its messages.
TEST_F(CommandLineTest, TheNameItWasStartedByIsTheNameItSays) {
  const QString link = folder.File(QStringLiteral("zelmoor-stocks"));
  ASSERT_TRUE(QFile::link(QStringLiteral(ZELMOOR_PROGRAM), link));
  const auto run = [&](const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(CommandEnvironment(folder.Path()));
    process.setWorkingDirectory(folder.Path());
    process.start(link, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return std::make_pair(process.readAllStandardOutput(), process.readAllStandardError());
  };
  const auto [help, helpErrors] = run({"--help"});
  EXPECT_TRUE(help.startsWith("Usage: zelmoor-stocks [PORTFOLIO]\n")) << help.toStdString();
  EXPECT_FALSE(help.contains("ZelmoorStocks")) << help.toStdString();
  const auto [out, err] = run({"--nope"});
  EXPECT_EQ(err, QByteArray("Unknown option 'nope'.\nTry \"zelmoor-stocks --help\" for the commands.\n"));
}

// The window without a display: one line that says so, never Qt's abort.
TEST_F(CommandLineTest, TheWindowWithoutADisplaySaysSoInOneLine) {
  for (const QStringList& arguments : {QStringList{}, QStringList{portfolio}, QStringList{"--", portfolio}}) {
    const Finished finished = Command(arguments);
    EXPECT_EQ(finished.status, 2) << arguments.join(' ').toStdString();
    EXPECT_EQ(finished.out, QByteArray());
    EXPECT_EQ(finished.err.count('\n'), 1) << finished.err.toStdString();
    EXPECT_TRUE(finished.err.startsWith("Zelmoor Stocks cannot open its window: there is no display"))
        << finished.err.toStdString();
  }
}

}  // namespace
