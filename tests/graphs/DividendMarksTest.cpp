// Dividends on the price graph: a mark under each ex-date within the range, its amount in the mark's tip;
// a graph of a stock without dividends is drawn as it always was.

#include "DividendMarks.h"
#include "Graph.h"
#include "TestSupport.h"
#include "WindowRegistry.h"
#include "base/Clock.h"
#include "base/DateTime.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPointer>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TestSupport::TempFolder;

TEST(DividendMarks, OneMarkPerExDateInTheRangeWhereThatDaysCloseStands) {
  // Days 100 to 129 on 300 pixels: ten pixels a day; a close of day d stands at 10 * (d - 100) + 7.
  const QList<DividendEvent> dividends = {{DateOf(99), L("0.20"), L("USD")},
                                          {DateOf(100), L("0.21"), L("USD")},
                                          {DateOf(115), L("0.22"), {}},
                                          {DateOf(129), L("0.23"), L("EUR")},
                                          {DateOf(130), L("0.24"), L("USD")}};
  const std::vector<DividendMark> marks = DividendMarks(300, 100, 129, dividends, Locale::UnitedStates());
  const std::vector<DividendMark> expected = {
      {7, L("Dividend 0.21 USD, ex-date ") + ShortDateText(DateOf(100), Locale::UnitedStates())},
      {157, L("Dividend 0.22, ex-date ") + ShortDateText(DateOf(115), Locale::UnitedStates())},
      {297, L("Dividend 0.23 EUR, ex-date ") + ShortDateText(DateOf(129), Locale::UnitedStates())}};
  EXPECT_EQ(marks, expected);

  EXPECT_EQ(DividendTipAt(marks, 155), expected[1].Tip);
  EXPECT_EQ(DividendTipAt(marks, 159), expected[1].Tip);
  EXPECT_EQ(DividendTipAt(marks, 160), QString());
  // A range of one day on a narrow image still keeps its mark on the image.
  EXPECT_EQ(DividendMarks(3, 129, 129, dividends, Locale::UnitedStates()).front().X, 2);
  EXPECT_TRUE(DividendMarks(0, 100, 129, dividends, Locale::UnitedStates()).empty());
}

class GraphDividendsTest : public TestSupport::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Clock::SetNowForTesting([] { return QDateTime(DateOf(129), QTime(15, 0)); });
    stocks.Add(std::make_shared<TStock>(TStock{L("Acme Widgets"), L("ACME"), 0, 0}));
    TestSupport::WriteBytes(folder.File(L("ACME.SJS")),
                            "2\r\n1/1/1900\t4:00pm\t10.00\t0\r\n1/1/1900\t4:00pm\t12.00\t0\r\n");
    TestSupport::WriteBytes(folder.File(L("ACME.SJT")), "2\r\n100.5\r\n128.5\r\n");
  }
  void TearDown() override {
    delete alive.data();
    Clock::SetNowForTesting({});
    UiFixture::TearDown();
  }
  QImage ShownGraph() {
    delete alive.data();
    form = new TfrmGraphs(&registry, QuoteHistoryStore(folder.Path(), Locale::UnitedStates()));
    alive = form;
    form->FillStockList(stocks);
    form->resize(TfrmGraphs::InitialClientSize);
    form->show();
    form->BeginDate->setDate(DateOf(100));
    form->cbxStock->setCurrentIndex(0);
    return form->TheGraph->Surface();
  }

  TempFolder folder;
  WindowRegistry registry;
  PortfolioStockList stocks;
  TfrmGraphs* form = nullptr;
  QPointer<TfrmGraphs> alive;  // null once the window is gone
};

TEST_F(GraphDividendsTest, MarksAppearOnlyWhereTheStockHasDividendsInRange) {
  const QImage without = ShownGraph();
  EXPECT_TRUE(form->TheGraph->DividendMarksShown().empty());

  // A dividend before the range changes nothing.
  TestSupport::WriteBytes(folder.File(L("ACME.SJD")), "1900-01-01\t0.10\tUSD\r\n");
  EXPECT_EQ(ShownGraph(), without);

  const QDate exDate = DateOf(110);
  TestSupport::WriteBytes(folder.File(L("ACME.SJD")),
                          "1900-01-01\t0.10\tUSD\r\n" + exDate.toString(Qt::ISODate).toLatin1() + "\t0.24\tUSD\r\n");
  const QImage with = ShownGraph();
  ASSERT_EQ(form->TheGraph->DividendMarksShown().size(), 1u);
  const DividendMark mark = form->TheGraph->DividendMarksShown().front();
  EXPECT_TRUE(mark.Tip.startsWith(L("Dividend 0.24 USD"))) << mark.Tip.toStdString();
  // The mark sits on the bottom edge under its day, in the line's colour; the rest of the image is unchanged.
  EXPECT_EQ(QColor(with.pixel(mark.X, with.height() - 2)), QColor(Qt::black));
  EXPECT_EQ(QColor(without.pixel(mark.X, without.height() - 2)), QColor(Qt::white));
  EXPECT_EQ(with.copy(0, 0, with.width(), with.height() - 8),
            without.copy(0, 0, without.width(), without.height() - 8));

  // A dividends file that cannot be read is named in the status bar; the prices are still drawn.
  TestSupport::WriteBytes(folder.File(L("ACME.SJD")), "yesterday\t0.24\r\n");
  EXPECT_EQ(ShownGraph(), without);
  EXPECT_TRUE(form->StatusBar1->currentMessage().contains(L("ACME.SJD")))
      << form->StatusBar1->currentMessage().toStdString();
}

}  // namespace
