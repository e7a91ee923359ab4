/*
 * Checks the Stock List, Latest Quotes and Past Quotes reports against the fixture's worked
 * portfolio by printing each report to PDF and comparing its text lines. Each report opens through
 * a main window menu handler and is then found as the active child form. The window registry caps
 * how many report windows open, and stock lists stay outside it. Past quotes ask for a day through
 * the Select Date dialog, which QueueDateChoice answers before the command runs. History files
 * written with WriteHistory feed the rows, and a history that cannot be read stops the report.
 */
#include "LatestQuotesQR.h"
#include "ReportTestSupport.h"
#include "SelectDate.h"
#include "StockListQR.h"
#include "WindowMessages.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPrintPreviewWidget>

#include <gtest/gtest.h>

namespace {

using namespace ReportTest;
using TestSupport::Click;

class QuotesReportsTest : public ReportsFixture {
 protected:
  // Answers the date dialog by choosing `day` and pressing a button.
  static void QueueDateChoice(QDate day, const QString& button) {
    // The handler is queued before the menu command that shows the modal dialog; it checks that
    // the dialog is the date form, sets the day, then presses the button.
    UiTest::QueueModal([day, button](QDialog& dialog) {
      auto* form = dynamic_cast<TfrmSelectDate*>(&dialog);
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Select Date"));
      form->TheDate->setDate(day);
      Click(form, button);
    });
  }
};

TEST_F(QuotesReportsTest, StockListOfTheWorkedExample) {
  main->StockList1Click();
  auto* report = ActiveForm<TfrmStockListQR>();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->windowTitle(), QStringLiteral("Stock List Report"));
  EXPECT_EQ(report->size(), TReportWindow::ClientSize());
  const QStringList lines = Lines(PrintToPdf(report));
  EXPECT_EQ(lines.value(0), QStringLiteral("My Stocks"));
  EXPECT_TRUE(lines.contains(QStringLiteral("Date: 3/9/2001 2:15:07 PM Page: 1"))) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Stock Name Stock Symbol Shares Price Per Share Cost")));
  const int acme = int(lines.indexOf(QStringLiteral("Acme Widgets ACMW 100 10.50 1050.00")));
  EXPECT_GE(acme, 0) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.value(acme + 1), QStringLiteral("Bolt Co BOLT 50 20.00 1000.00"));
  EXPECT_EQ(lines.size(), acme + 2) << "no totals row";
}

TEST_F(QuotesReportsTest, StockListIsUnregisteredAndPrintsThePortfolioAsItIsNow) {
  FillRegistry();
  // All 25 stock lists open although the registry is already at its limit, and no too-many-windows
  // message shows, so these windows are not counted.
  for (int i = 0; i < 25; ++i) main->StockList1Click();
  EXPECT_EQ(ChildWindowCount(), 25);
  EXPECT_EQ(Registry().Count(), WindowRegistry::Limit);
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Message).empty());

  auto* report = ActiveForm<TfrmStockListQR>();
  // This stock is added after the report opened, so the printed rows follow the portfolio at print
  // time: 3 shares at 10.125 cost 30.375, printed as 30.38, with the price shown as 10.13.
  Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Baker"), QStringLiteral("BAKE"), 3, Money(10.125)));
  const QStringList lines = Lines(PrintToPdf(report));
  const int acme = int(lines.indexOf(QStringLiteral("Acme Widgets ACMW 100 10.50 1050.00")));
  ASSERT_GE(acme, 0);
  EXPECT_EQ(lines.value(acme + 1), QStringLiteral("Baker BAKE 3 10.13 30.38"));

  // New closes the registered windows and leaves the stock lists open.
  UiTest::QueueConfirm(false);
  main->New1Click();
  EXPECT_EQ(ChildWindowCount(), 25);
}

TEST_F(QuotesReportsTest, EmptyPortfolioPrintsThePageHeaderAlone) {
  Globals().PortfolioStocks.Clear();
  main->StockList1Click();
  auto* report = ActiveForm<TfrmStockListQR>();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->PageCount(), 1);
  const QString text = PrintToPdf(report);
  EXPECT_EQ(Pages(text).size(), 1);
  EXPECT_EQ(Lines(text), (QStringList{"My Stocks", "Date: 3/9/2001 2:15:07 PM Page: 1",
                                      "Stock Name Stock Symbol Shares Price Per Share Cost"}));

  // The quotes commands do nothing for an empty portfolio; the date dialog does not even show.
  main->LatestQuotes1Click();
  main->PastQuotes1Click();
  EXPECT_EQ(ChildWindowCount(), 1);
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Modal).size(), 1u);  // the About box only
}

TEST_F(QuotesReportsTest, LatestQuotesOfTheWorkedExampleTotalledOnceHoweverOftenItRuns) {
  main->LatestQuotes1Click();
  auto* report = ActiveForm<TfrmLatest>();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->windowTitle(), QStringLiteral("Latest Quotes (3/9/2001 2:15:07 PM)"));
  EXPECT_EQ(Registry().IndexOf(report->windowTitle()), 0);
  EXPECT_EQ(report->size(), TReportWindow::ClientSize());
  EXPECT_EQ(report->PageCount(), 1);
  // More preview runs before printing.
  report->ThePreview->updatePreview();
  report->ThePreview->updatePreview();

  const QStringList lines = Lines(PrintToPdf(report));
  EXPECT_EQ(lines.value(0), QStringLiteral("My Stocks"));
  EXPECT_TRUE(
      lines.contains(QStringLiteral("Stock Date Updated Last Trade Last Price Change Shares Bought $ Worth +/-")))
      << lines.join('\n').toStdString();
  // Worth 1310.00 is 100 shares at 13.1, and +/- 260.00 is 1310.00 less the 100 × 10.5 paid.
  const int acme =
      int(lines.indexOf(QStringLiteral("Acme Widgets 3/7/2001 11:32AM 13.1 0.35 100 10.5 1310.00 260.00")));
  ASSERT_GE(acme, 0) << lines.join('\n').toStdString();
  // Bolt Co has no quote, so its worth is 0 and its +/- is 0 − 50 × 20 = −1000.00.
  EXPECT_EQ(lines.value(acme + 1), QStringLiteral("Bolt Co NO DATA 0 0 0 50 20 0.00 -1000.00"));
  // The totals row has 150 shares and a worth of 1310.00, with 260.00 − 1000.00 = −740.00. The
  // figures are the same after the two extra preview runs, so a run does not add onto the sums of
  // the last one.
  EXPECT_EQ(lines.value(acme + 2), QStringLiteral("TOTALS 150 1310.00 -740.00"));
  EXPECT_EQ(report->Totals().Worth, Money(1310));

  // The lines along the top of the first and the totals row; the totals figures in bold, set back to
  // regular when the next run starts.
  report->QRLatestBeforePrint();
  // Band rows 0 (the first) and 2 (the totals) get the top line, and row 1 does not.
  report->QRStringsBand1BeforePrint(0);
  EXPECT_TRUE(report->QRLatest.Band.TopLine);
  report->QRStringsBand1BeforePrint(1);
  EXPECT_FALSE(report->QRLatest.Band.TopLine);
  EXPECT_FALSE(report->lblWorth.Bold);
  report->QRStringsBand1BeforePrint(2);
  EXPECT_TRUE(report->QRLatest.Band.TopLine);
  EXPECT_TRUE(report->lblWorth.Bold && report->lblShares.Bold && report->lblBought.Bold && report->lblPlusMinus.Bold);
  // Only the figure labels turn bold on the totals row; the band's expression stays regular.
  EXPECT_FALSE(report->QRLatest.Band.Expression.Bold);
  report->QRLatestBeforePrint();
  EXPECT_FALSE(report->lblWorth.Bold);
  // A new run also sets the totals back to zero, so each print sums its rows afresh.
  EXPECT_EQ(report->Totals().Worth, 0);
}

TEST_F(QuotesReportsTest, LatestQuotesAfterThePortfolioChanged) {
  main->LatestQuotes1Click();
  auto* report = ActiveForm<TfrmLatest>();
  ASSERT_NE(report, nullptr);
  // Bolt Co deleted and a new first stock added: the rows keep their stocks and nothing is read past the
  // end of the smaller portfolio.
  Globals().PortfolioStocks.RemoveAt(Globals().PortfolioStocks.IndexOf(QStringLiteral("Bolt Co")));
  Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Aardvark"), QStringLiteral("AARD"), 9, Money(1)));
  for (int run = 0; run < 2; ++run) {
    const QStringList lines = Lines(PrintToPdf(report));
    EXPECT_TRUE(lines.contains(QStringLiteral("Acme Widgets 3/7/2001 11:32AM 13.1 0.35 100 10.5 1310.00 260.00")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Bolt Co NO DATA 0 0 0 50 20 0.00 -1000.00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TOTALS 150 1310.00 -740.00")));
    // The portfolio is emptied after the first run, yet the second run prints the same rows, so
    // the report keeps the stocks it opened with.
    Globals().PortfolioStocks.Clear();
  }
}

TEST_F(QuotesReportsTest, FiguresOfTheWorkedExamplesAndAPriceThatIsNotANumber) {
  Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Rich"), QStringLiteral("RICH"), 1, 0));
  Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Odd"), QStringLiteral("ODD"), 10, Money(2)));
  // RICH was bought at 0, so one share closing at 1234567.891 gives a worth and a +/- that both
  // round to 1234567.90.
  WriteHistory(QStringLiteral("RICH"), "1\r\n3/8/2001\t4:00PM\t1234567.891\t0\r\n", "1\r\n36958.7\r\n");
  // ODD's price is N/A, so its worth prints as 0.00 and its +/- as −10 × 2 = −20.00.
  WriteHistory(QStringLiteral("ODD"), "1\r\n3/8/2001\t4:00PM\tN/A\tN/A\r\n", "1\r\n36958.7\r\n");
  main->LatestQuotes1Click();
  auto* report = ActiveForm<TfrmLatest>();
  ASSERT_NE(report, nullptr);
  const QStringList lines = Lines(PrintToPdf(report));
  EXPECT_TRUE(lines.contains(QStringLiteral("Rich 3/8/2001 4:00PM 1234567.891 0 1 0 1234567.90 1234567.90")))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Odd 3/8/2001 4:00PM N/A N/A 10 2 0.00 -20.00")));
  // Totals are 100 + 50 + 1 + 10 = 161 shares, a worth of 1310.00 + 1234567.90 = 1235877.90, and a
  // +/- of −740.00 + 1234567.90 − 20.00 = 1233807.90.
  EXPECT_TRUE(lines.contains(QStringLiteral("TOTALS 161 1235877.90 1233807.90")));
}

TEST_F(QuotesReportsTest, PastQuotesForAChosenDay) {
  QueueDateChoice(QDate(2001, 3, 6), QStringLiteral("btnOK"));
  main->PastQuotes1Click();
  auto* report = ActiveForm<TfrmLatest>();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->windowTitle(), QStringLiteral("Past Quotes (3/6/2001)"));
  // The chosen day is kept as the day number 36956, which the later tests compare with 0 for "no
  // day".
  EXPECT_EQ(Globals().PastQuoteDate, 36956);
  const QStringList lines = Lines(PrintToPdf(report));
  // The close of 12.75 × 100 shares gives 1275.00, and less the 1050.00 paid that leaves 225.00.
  EXPECT_TRUE(lines.contains(QStringLiteral("Acme Widgets 3/6/2001 4:00PM 12.75 0.25 100 10.5 1275.00 225.00")))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Bolt Co NO DATA 0 0 0 50 20 0.00 -1000.00")));

  // The same day again brings the open window forward with its old rows.
  WriteHistory(QStringLiteral("ACMW"), "1\r\nnew\tquote\t99\t0\r\n", "1\r\n36956.9\r\n");
  QueueDateChoice(QDate(2001, 3, 6), QStringLiteral("btnOK"));
  main->PastQuotes1Click();
  EXPECT_EQ(ChildWindowCount(), 1);
  EXPECT_EQ(ActiveForm<TfrmLatest>(), report);
  EXPECT_EQ(report->ReportLines().front(), QStringLiteral("3/6/2001\t4:00PM\t12.75\t0.25"));
}

TEST_F(QuotesReportsTest, CancellingOrClosingTheDateDialogChoosesNoDay) {
  QueueDateChoice(QDate(2001, 3, 6), QStringLiteral("btnCancel"));
  main->PastQuotes1Click();
  EXPECT_EQ(Globals().PastQuoteDate, 0);

  // After a day was chosen once, closing the dialog by its close box still opens nothing.
  QueueDateChoice(QDate(2001, 3, 6), QStringLiteral("btnOK"));
  main->PastQuotes1Click();
  ASSERT_EQ(ChildWindowCount(), 1);
  ActiveForm<TfrmLatest>()->CloseWindow();
  // Rejecting the dialog, as its close box does, resets PastQuoteDate to 0 even though a day was
  // chosen before.
  UiTest::QueueModal([](QDialog& dialog) { dialog.reject(); });
  main->PastQuotes1Click();
  EXPECT_EQ(Globals().PastQuoteDate, 0);
  EXPECT_EQ(ChildWindowCount(), 0);
  EXPECT_EQ(Registry().Count(), 0);
}

TEST_F(QuotesReportsTest, TheDateDialog) {
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 9), QTime(14, 15, 7)); });
  TfrmSelectDate dialog(Globals());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Date"));
  EXPECT_EQ(dialog.size(), QSize(213, 90));
  EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Show quotes from this date:"));
  EXPECT_EQ(dialog.TheDate->date(), QDate(2001, 3, 9));
  EXPECT_TRUE(dialog.TheDate->calendarPopup());
  EXPECT_EQ(dialog.TheDate->text(), QStringLiteral("3/9/2001"));
}

TEST_F(QuotesReportsTest, RegistryLimitAndCaptions) {
  main->LatestQuotes1Click();
  ASSERT_EQ(Registry().Count(), 1);
  // The same moment gives the same caption: the open window comes forward.
  main->LatestQuotes1Click();
  EXPECT_EQ(ChildWindowCount(), 1);

  // FillRegistry brings the registry to its limit. A later moment then gives Latest Quotes a new
  // caption, so it meets the limit too, and Past Quotes meets it after its day is chosen; each
  // shows the too-many-windows message once.
  FillRegistry();
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 9), QTime(15, 0)); });
  main->LatestQuotes1Click();
  // For past quotes the limit is tested after the day was chosen.
  QueueDateChoice(QDate(2001, 3, 6), QStringLiteral("btnOK"));
  main->PastQuotes1Click();
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Message), std::vector<QString>(2, Messages::TooManyWindows()));
  EXPECT_EQ(ChildWindowCount(), 1);

  // Closing a report window takes it out of the registry.
  ActiveForm<TfrmLatest>()->CloseWindow();
  EXPECT_EQ(ChildWindowCount(), 0);
  // Only the closed report's entry leaves the registry; the entries FillRegistry added stay.
  EXPECT_EQ(Registry().Count(), WindowRegistry::Limit - 1);
  EXPECT_EQ(Registry().IndexOf(QStringLiteral("Latest Quotes (3/9/2001 2:15:07 PM)")), -1);
}

TEST_F(QuotesReportsTest, AHistoryThatCannotBeReadOpensNoReport) {
  // The count line "many" is not a number, so reading the history fails with the
  // integer-conversion error and no report window opens.
  WriteHistory(QStringLiteral("BOLT"), "many\r\nx\r\n", "1\r\n1\r\n");
  main->LatestQuotes1Click();
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Error),
            std::vector<QString>{QStringLiteral("'many' is not a valid integer value.")});
  EXPECT_EQ(ChildWindowCount(), 0);
}

}  // namespace
