// Reports of a portfolio in several currencies, printed by the command as a user runs it.

#include "CommandProcess.h"
#include "ReportTestSupport.h"
#include "StockListQR.h"
#include "history/Currencies.h"

#include <gtest/gtest.h>

namespace {

using namespace ReportTest;

// The worked examples' dollar stocks and a euro stock, with one rate: on 3/6/2001 one euro was 0.90 USD.
class CurrencyReportTest : public ReportsFixture {
 protected:
  // The path SetUp saves the portfolio to; each command gets it as its last argument.
  QString portfolio;

  // The order matters: the fixture's own SetUp runs first, and the portfolio is saved only after
  // the euro stock is added and the file name is set, so the saved file holds all three stocks.
  void SetUp() override {
    ReportsFixture::SetUp();
    Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Siemens"), QStringLiteral("SIE.DE"), 10, Money(20)));
    WriteHistory(QStringLiteral("SIE.DE"), "1\r\n3/7/2001\t4:00PM\t25\t0.5\r\n", "1\r\n36957.7\r\n");
    // The only stored rate is that of 3/6/2001, so every report below names that day, including
    // the report of 3/7.
    WriteHistory(QStringLiteral("EURUSD=X"), "1\r\n3/6/2001\t12:00AM\t0.9\t0\r\n", "1\r\n36956\r\n");
    const QuoteHistoryStore store(Globals().DataDirectory, Globals().UserLocale);
    SaveStockCurrency(store, QStringLiteral("SIE.DE"), QStringLiteral("EUR"));
    // The dollar stocks get an explicit USD, so every stock in the portfolio has a recorded
    // currency.
    SaveStockCurrency(store, QStringLiteral("ACMW"), QStringLiteral("USD"));
    SaveStockCurrency(store, QStringLiteral("BOLT"), QStringLiteral("USD"));
    portfolio = folder.File(QStringLiteral("My Stocks.sjp"));
    Globals().PortfolioFileName = portfolio;
    main->SavePortfolio();
  }

  // The command's working folder and its data folder, set through CommandEnvironment, are both the
  // fixture's folder.
  Finished Command(const QStringList& arguments) { return RunProgram(arguments, folder.Path()); }
};

TEST_F(CurrencyReportTest, TotalsInTheBaseCurrencyWithTheRateUnderThem) {
  const QString pdf = folder.File(QStringLiteral("past.pdf"));
  // The code is given in lower case here and still accepted: the run must exit with 0 and print
  // its totals in EUR.
  const Finished finished = Command({"--report", "past=2001-03-07", "--pdf", pdf, "--base-currency", "eur", portfolio});
  ASSERT_EQ(finished.status, 0) << finished.err.toStdString();
  const QStringList lines = Lines(PdfText(pdf));
  // indexOf gives -1 when the row is missing; the ASSERT_GE below stops the test there rather than
  // slicing from row 0.
  const int acme = int(
      lines.indexOf(QStringLiteral("Acme Widgets 3/7/2001 11:32AM 13.1 USD 0.35 100 10.5 USD 1310.00 USD 260.00 USD")));
  ASSERT_GE(acme, 0) << lines.join('\n').toStdString();
  // At 1 / 0.9 EUR a dollar: 1310 USD are 1455.5556 EUR, 260 USD 288.8889, -1000 USD -1111.1111; with
  // the euro stock's 250 and 50: 1705.5556 and -772.2222.
  const QStringList expected = {
      QStringLiteral("Bolt Co NO DATA 0 0 0 50 20 USD 0.00 USD -1000.00 USD"),
      QStringLiteral("Siemens 3/7/2001 4:00PM 25 0.5 10 20 250.00 50.00"),
      QStringLiteral("TOTALS 160 1705.56 EUR -772.22 EUR"),
      QStringLiteral("Totals in EUR, at these rates:"),
      QStringLiteral("1 USD = 1.11111 EUR (the rate of 3/6/2001)"),
  };
  // mid takes the five lines right after the Acme row, so both their order and their adjacency are
  // checked.
  EXPECT_EQ(lines.mid(acme + 1, expected.size()), expected) << lines.join('\n').toStdString();
}

TEST_F(CurrencyReportTest, AnUnknownBaseCurrencyWritesNothing) {
  const QString pdf = folder.File(QStringLiteral("latest.pdf"));
  // A code too long, a code in mixed case, and an empty one. All three use the same PDF path, and
  // since none of them may write it, the exists check holds in every round.
  for (const char* code : {"EURO", "GBp", ""}) {
    const Finished finished = Command({"--report", "latest", "--pdf", pdf, "--base-currency", code, portfolio});
    EXPECT_EQ(finished.status, 2) << code;
    EXPECT_TRUE(finished.err.contains("is not a known currency code")) << finished.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
}

TEST_F(CurrencyReportTest, TheStockListAndTheSingleStockReportNameTheUnits) {
  const QString pdf = folder.File(QStringLiteral("report.pdf"));
  Finished finished = Command({"--report", "stock-list", "--pdf", pdf, "--base-currency", "EUR", portfolio});
  ASSERT_EQ(finished.status, 0) << finished.err.toStdString();
  QStringList lines = Lines(PdfText(pdf));
  // The stock-list row holds name, symbol, shares, price and value, with the unit named only on
  // the dollar stock in a EUR report.
  const int acme = int(lines.indexOf(QStringLiteral("Acme Widgets ACMW 100 10.50 USD 1050.00 USD")));
  ASSERT_GE(acme, 0) << lines.join('\n').toStdString();
  // (1050 + 1000) USD at 1 / 0.9 EUR a dollar are 2277.7778 EUR, with the euro stock's 200: 2477.78.
  const QStringList expected = {
      QStringLiteral("Bolt Co BOLT 50 20.00 USD 1000.00 USD"),
      QStringLiteral("Siemens SIE.DE 10 20.00 200.00"),
      QStringLiteral("TOTALS 160 2477.78 EUR"),
      QStringLiteral("Totals in EUR, at these rates:"),
      QStringLiteral("1 USD = 1.11111 EUR (the rate of 3/6/2001)"),
  };
  EXPECT_EQ(lines.mid(acme + 1, expected.size()), expected) << lines.join('\n').toStdString();

  // The euro stock's prices name their unit for a dollar user, a dollar stock's do not.
  const struct {
    const char* symbol;
    const char* line;
  } singles[] = {
      {"SIE.DE", "3/7/2001 4:48:00 PM 3/7/2001 4:00PM 25 EUR 0.5 EUR"},
      {"ACMW", "3/7/2001 11:40:00 AM 3/7/2001 11:32AM 13.1 0.35"},
  };
  // Each run overwrites the same PDF, and the price row is the last line of a single-stock report.
  for (const auto& single : singles) {
    finished = Command({"--report", QStringLiteral("single=%1").arg(QLatin1String(single.symbol)), "--pdf", pdf,
                        "--base-currency", "USD", portfolio});
    ASSERT_EQ(finished.status, 0) << finished.err.toStdString();
    lines = Lines(PdfText(pdf));
    EXPECT_EQ(lines.back(), QLatin1String(single.line)) << lines.join('\n').toStdString();
  }
}

TEST_F(CurrencyReportTest, TheStockListWindowPrintsWhatTheCommandPrints) {
  // A EUR user currency makes the window report in EUR, as --base-currency EUR does for the
  // command.
  SaveUserCurrency(QStringLiteral("EUR"));
  main->StockList1Click();
  // ActiveForm gives nullptr when no report window of that type is open.
  auto* report = ActiveForm<TfrmStockListQR>();
  ASSERT_NE(report, nullptr);
  const QStringList lines = Lines(PrintToPdf(report));
  // The currency file is removed as soon as the report is printed, before any check runs.
  QFile::remove(UserCurrencyFile());
  EXPECT_TRUE(lines.contains(QStringLiteral("Bolt Co BOLT 50 20.00 USD 1000.00 USD")))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("TOTALS 160 2477.78 EUR"))) << lines.join('\n').toStdString();
  // Printed again, the totals are made again, not added to the last run's.
  EXPECT_TRUE(Lines(PrintToPdf(report)).contains(QStringLiteral("TOTALS 160 2477.78 EUR")));
}

}  // namespace
