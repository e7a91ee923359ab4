/*
 * Tests the single-stock window that SingleStock1Click opens for the selected portfolio stock. It
 * fills a quote grid from the stock's .SJS quote file and .SJT time file, and RefreshQuotes
 * rereads both files and appends only rows beyond those already shown. Dividends come from a .SJD
 * file and appear in a second grid only when that file exists and parses. The Generate button
 * opens a report window for the picked date range. The window registry's rules are tested too: an
 * open stock's window is reused, new windows are refused at the limit, and a window is
 * unregistered when it closes.
 */
#include "ReportTestSupport.h"
#include "SingleStock.h"
#include "SingleStockQR.h"
#include "WindowMessages.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ReportTest;
using TestSupport::Click;

class SingleStockTest : public ReportsFixture {
 protected:
  // The stock must be selected before the click, because the handler acts on the current
  // selection.
  TfrmSingleStock* OpenSingleStock(const QString& name) {
    SelectStock(name);
    main->SingleStock1Click();
    return ActiveForm<TfrmSingleStock>();
  }

  static QStringList Headings(const QTableWidget* grid) {
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c) texts.append(grid->horizontalHeaderItem(c)->text());
    return texts;
  }

  // Cells without an item read as empty strings, so a blank row compares equal to four empty
  // texts.
  static QStringList Row(const QTableWidget* grid, int row) {
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c)
      texts.append(grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return texts;
  }

  // Only the dates are set, so the pickers' hidden times stay as they were; the test of Generate
  // checks this.
  static void SetRange(TfrmSingleStock* window, QDate from, QDate to) {
    window->StartDate->setDate(from);
    window->EndDate->setDate(to);
  }
};

TEST_F(SingleStockTest, TheGridOfTheWorkedExampleAndItsRefresh) {
  TfrmSingleStock* window = OpenSingleStock(QStringLiteral("Acme Widgets"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Single Stock List - Acme Widgets"));
  EXPECT_EQ(window->size(), TfrmSingleStock::ClientSize());
  // Opening the window records the index of the selected stock, here the first one.
  EXPECT_EQ(Globals().SelectedStockIndex, 0);
  QTableWidget* grid = window->grdQuotes;
  EXPECT_EQ(Headings(grid), (QStringList{"Quote Retrieved", "Last Trade", "Share Price", "Change"}));
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(Row(grid, 0), (QStringList{"3/5/2001 4:30:00 PM", "4:01PM", "12.5", "-0.25"}));
  EXPECT_EQ(Row(grid, 1), (QStringList{"3/6/2001 4:45:00 PM", "4:00PM", "12.75", "0.25"}));
  EXPECT_EQ(Row(grid, 2), (QStringList{"3/7/2001 11:40:00 AM", "11:32AM", "13.1", "0.35"}));
  EXPECT_EQ(grid->columnWidth(0), 126);
  EXPECT_EQ(grid->rowHeight(0), 18);
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

  // A fourth quote is appended as row 4; rows already shown are never rewritten, even when the file's
  // earlier lines changed.
  WriteHistory(QStringLiteral("ACMW"),
               "4\r\nchanged\tline\t1\t1\r\n3/6/2001\t4:00PM\t12.75\t0.25\r\n3/7/2001\t11:32AM\t13.1\t0.35\r\n"
               "3/8/2001\t4:00PM\t13.5\t0.4\r\n",
               "4\r\n36955.6875\r\n36956.6979166667\r\n36957.4861111111\r\n36958.6875\r\n");
  // Refreshes every registered single-stock window. The header count rose from 3 to 4, so only the
  // fourth line is read and appended, and row 0 keeps its old text although the file's first line
  // changed.
  for (TfrmSingleStock* open : Registry().WindowsOfType<TfrmSingleStock>()) open->RefreshQuotes();
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(Row(grid, 0), (QStringList{"3/5/2001 4:30:00 PM", "4:01PM", "12.5", "-0.25"}));
  EXPECT_EQ(Row(grid, 3), (QStringList{"3/8/2001 4:30:00 PM", "4:00PM", "13.5", "0.4"}));
  // A header that did not grow adds nothing.
  window->RefreshQuotes();
  EXPECT_EQ(grid->rowCount(), 4);
}

TEST_F(SingleStockTest, AStockWithoutHistoryShowsOneEmptyRowUntilItsFirstQuotes) {
  TfrmSingleStock* window = OpenSingleStock(QStringLiteral("Bolt Co"));
  ASSERT_NE(window, nullptr);
  QTableWidget* grid = window->grdQuotes;
  EXPECT_EQ(Headings(grid), (QStringList{"Quote Retrieved", "Last Trade", "Share Price", "Change"}));
  // The fixture writes no BOLT files, so the grid holds one blank row rather than none; the first
  // quote fills that row instead of adding another.
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(Row(grid, 0), (QStringList{"", "", "", ""}));
  WriteHistory(QStringLiteral("BOLT"), "1\r\n3/8/2001\t12:00AM\t20.5\t0\r\n", "1\r\n36958\r\n");
  window->RefreshQuotes();
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(Row(grid, 0), (QStringList{"3/8/2001", "12:00AM", "20.5", "0"}));
}

TEST_F(SingleStockTest, ARetrievalTimeThatIsNotANumberStopsTheRefreshAfterTheRowsBeforeIt) {
  // The second time line is not a number, so loading stops after row 0 with a single error naming
  // the value, and the window still opens as the only registered one.
  WriteHistory(QStringLiteral("BOLT"), "3\r\na\tb\t1\t0\r\nc\td\t2\t0\r\ne\tf\t3\t0\r\n",
               "3\r\n36958.5\r\nlater\r\n36959\r\n");
  TfrmSingleStock* window = OpenSingleStock(QStringLiteral("Bolt Co"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Error),
            std::vector<QString>{QStringLiteral("'later' is not a valid floating point value.")});
  // Last trade, price and change come from the .SJS line ("b", "1", "0"), while its first field
  // "a" is replaced by the time from the .SJT file.
  EXPECT_EQ(Row(window->grdQuotes, 0), (QStringList{"3/8/2001 12:00:00 PM", "b", "1", "0"}));
  EXPECT_EQ(Registry().Count(), 1);
}

TEST_F(SingleStockTest, GenerateOpensTheReportOfTheRange) {
  TfrmSingleStock* window = OpenSingleStock(QStringLiteral("Acme Widgets"));
  ASSERT_NE(window, nullptr);
  // The pickers open on today and carry hidden times that a new day keeps.
  EXPECT_EQ(window->StartDate->dateTime(), QDateTime(QDate(2001, 3, 9), QTime(0, 0)));
  EXPECT_EQ(window->EndDate->dateTime(), QDateTime(QDate(2001, 3, 9), QTime(23, 59)));
  EXPECT_EQ(window->StartDate->text(), QStringLiteral("3/9/2001"));
  SetRange(window, QDate(2001, 3, 6), QDate(2001, 3, 7));
  EXPECT_EQ(window->StartDate->time(), QTime(0, 0));
  EXPECT_EQ(window->EndDate->time(), QTime(23, 59));

  // Generate opens a TfrmSingleReport titled with the stock and the range, and registers it under
  // that title.
  Click(window, QStringLiteral("btnGo"));
  auto* report = ActiveForm<TfrmSingleReport>();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->windowTitle(), QStringLiteral("Acme Widgets Quotes (3/6/2001-3/7/2001)"));
  EXPECT_GE(Registry().IndexOf(report->windowTitle()), 0);
  // Only the quotes of 3/6 and 3/7 print, and the 3/5 quote falls outside the range; each row
  // gives the retrieval time, the date alone, then the trade time, price and change.
  const QStringList lines = Lines(PrintToPdf(report));
  EXPECT_EQ(lines.value(0), QStringLiteral("Acme Widgets"));
  EXPECT_EQ(lines.value(1), QStringLiteral("Date: 3/9/2001 2:15:07 PM Page: 1"));
  EXPECT_EQ(lines.value(2), QStringLiteral("Date Retreived Date Updated Last Trade Last Price Change"));
  EXPECT_EQ(lines.mid(3), (QStringList{"3/6/2001 4:45:00 PM 3/6/2001 4:00PM 12.75 0.25",
                                       "3/7/2001 11:40:00 AM 3/7/2001 11:32AM 13.1 0.35"}));

  // The same range again: one report window. To before From: nothing.
  window->btnGoClick();
  SetRange(window, QDate(2001, 3, 7), QDate(2001, 3, 6));
  window->btnGoClick();
  EXPECT_EQ(ChildWindowCount(), 2);

  // A range without quotes: the page header alone.
  SetRange(window, QDate(2001, 4, 1), QDate(2001, 4, 2));
  window->btnGoClick();
  auto* empty = ActiveForm<TfrmSingleReport>();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->windowTitle(), QStringLiteral("Acme Widgets Quotes (4/1/2001-4/2/2001)"));
  // The three lines are the title, the date and page line, and the column headings, with no quote
  // rows.
  EXPECT_EQ(Lines(PrintToPdf(empty)).size(), 3);

  // Closing the single stock window leaves its reports open.
  window->CloseWindow();
  EXPECT_EQ(ChildWindowCount(), 2);
  EXPECT_EQ(Registry().Count(), 2);
}

TEST_F(SingleStockTest, KeepsWorkingWhenItsStockIsRenamedOrDeleted) {
  TfrmSingleStock* window = OpenSingleStock(QStringLiteral("Acme Widgets"));
  ASSERT_NE(window, nullptr);
  PortfolioStockList& stocks = Globals().PortfolioStocks;
  stocks.Rename(stocks.IndexOf(QStringLiteral("Acme Widgets")), QStringLiteral("Zeta"));
  stocks.RemoveAt(stocks.IndexOf(QStringLiteral("Zeta")));
  WriteHistory(
      QStringLiteral("ACMW"),
      "4\r\n3/5/2001\t4:01PM\t12.5\t-0.25\r\n3/6/2001\t4:00PM\t12.75\t0.25\r\n3/7/2001\t11:32AM\t13.1\t0.35\r\n"
      "3/8/2001\t4:00PM\t13.5\t0.4\r\n",
      "4\r\n36955.6875\r\n36956.6979166667\r\n36957.4861111111\r\n36958.6875\r\n");
  // The stock was renamed and then removed, yet the refresh still reads ACMW's files and the
  // report keeps the name the window opened with.
  window->RefreshQuotes();
  EXPECT_EQ(window->grdQuotes->rowCount(), 4);
  SetRange(window, QDate(2001, 3, 8), QDate(2001, 3, 8));
  window->btnGoClick();
  auto* report = ActiveForm<TfrmSingleReport>();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->windowTitle(), QStringLiteral("Acme Widgets Quotes (3/8/2001-3/8/2001)"));
  // ReportLines gives the raw tab-separated quote lines within the range, here only the quote of
  // 3/8.
  EXPECT_EQ(report->ReportLines(), QStringList{"3/8/2001\t4:00PM\t13.5\t0.4"});
}

TEST_F(SingleStockTest, RegistryRules) {
  // Without a selected stock.
  main->SingleStock1Click();
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Message), std::vector<QString>{Messages::SelectStockFirst()});
  UiTest::Reset();

  // The same stock again brings its window forward, restored from minimised, and reloads nothing.
  TfrmSingleStock* window = OpenSingleStock(QStringLiteral("Acme Widgets"));
  ASSERT_NE(window, nullptr);
  MdiFrameOf(window)->showMinimized();
  // The history is emptied before reopening; the grid keeping its three rows shows that the window
  // was brought forward and not reloaded.
  WriteHistory(QStringLiteral("ACMW"), "0\r\n", "0\r\n");
  EXPECT_EQ(OpenSingleStock(QStringLiteral("Acme Widgets")), window);
  EXPECT_FALSE(MdiFrameOf(window)->isMinimized());
  EXPECT_EQ(window->grdQuotes->rowCount(), 3);
  EXPECT_EQ(ChildWindowCount(), 1);

  // With 20 windows registered, even the open stock's window is refused: the limit comes first. So is
  // "Generate".
  FillRegistry();
  OpenSingleStock(QStringLiteral("Acme Widgets"));
  SetRange(window, QDate(2001, 3, 6), QDate(2001, 3, 7));
  window->btnGoClick();
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Message), std::vector<QString>(2, Messages::TooManyWindows()));
  EXPECT_EQ(ChildWindowCount(), 1);
  EXPECT_EQ(Registry().Count(), WindowRegistry::Limit);

  // Close unregisters the window.
  Click(window, QStringLiteral("btnClose"));
  EXPECT_EQ(ChildWindowCount(), 0);
  EXPECT_EQ(Registry().IndexOf(QStringLiteral("Single Stock List - Acme Widgets")), -1);
}

// Tab leaves the grid for the dates and buttons below it; the arrow keys move inside the grid.
TEST_F(SingleStockTest, TabLeavesTheGrid) {
  TfrmSingleStock* window = OpenSingleStock(QStringLiteral("Acme Widgets"));
  ASSERT_NE(window, nullptr);
  main->activateWindow();
  window->grdQuotes->setFocus();
  window->grdQuotes->setCurrentCell(0, 0);
  // Down moves within the grid from row 0 to row 1, and Tab then moves the focus out to StartDate.
  QTest::keyClick(window->grdQuotes, Qt::Key_Down);
  EXPECT_EQ(window->grdQuotes->currentRow(), 1);
  QTest::keyClick(window->grdQuotes, Qt::Key_Tab);
  EXPECT_TRUE(window->StartDate->hasFocus());
}

// ---- Dividends ----

TEST_F(SingleStockTest, DividendsShowInTheirOwnSectionOnlyWhenTheStockHasSome) {
  TfrmSingleStock* window = OpenSingleStock(QStringLiteral("Acme Widgets"));
  ASSERT_NE(window, nullptr);
  // The fixture writes no ACMW.SJD file, so the dividend grid starts hidden.
  EXPECT_TRUE(window->grdDividends->isHidden());

  const QString file = QDir(Globals().DataDirectory).filePath(QStringLiteral("ACMW.SJD"));
  // The file holds ISO dates, which the grid shows as M/D/YYYY; the empty currency field of the
  // second line shows as an empty cell.
  TestSupport::WriteBytes(file, "2000-11-14\t0.115\tUSD\r\n2001-02-13\t0.12\t\r\n");
  window->RefreshQuotes();
  QTableWidget* grid = window->grdDividends;
  EXPECT_FALSE(grid->isHidden());
  EXPECT_EQ(Headings(grid), (QStringList{"Dividend Ex-Date", "Amount", "Currency"}));
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(Row(grid, 0), (QStringList{"11/14/2000", "0.115", "USD"}));
  EXPECT_EQ(Row(grid, 1), (QStringList{"2/13/2001", "0.12", ""}));
  // The quotes are left as they were.
  EXPECT_EQ(window->grdQuotes->rowCount(), 3);

  // A damaged file is named in the window's status bar and shows no dividends; the quotes stay.
  TestSupport::WriteBytes(file, "2000-11-14\tsome\r\n");
  // The amount is not a number and the currency field is missing, so the grid is hidden again and
  // the status bar names the file, while the quote rows stay.
  window->RefreshQuotes();
  EXPECT_TRUE(grid->isHidden());
  EXPECT_TRUE(window->StatusBar1->currentMessage().contains(QStringLiteral("ACMW.SJD")));
  EXPECT_EQ(window->grdQuotes->rowCount(), 3);
}

}  // namespace
