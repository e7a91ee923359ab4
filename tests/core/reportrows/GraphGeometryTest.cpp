/*
 * Checks the plot geometry computed from stored quote history lines, and the fit of a drawn image
 * to a printed page. History builds the two line lists the store reads, with the entry count as
 * the header of each list. Plot calls ComputeGraphPlot over a day range with the symbol ACME,
 * which is the name that appears in the error messages. RowsOf and LabelsOf pull out the
 * horizontal grid lines so whole plots can be compared with one check.
 */
#include "base/AppError.h"
#include "reportrows/GraphGeometry.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// One stored entry: its retrieval time in days, and the price text exactly as it stands in the
// quote line.
struct Entry {
  double time;
  QString price;
};

// A history as the store reads it: headers, then one quote line and one retrieval time per entry.
QuoteHistoryLines History(const std::vector<Entry>& entries, const Locale& locale = Locale::UnitedStates()) {
  // Both lists start with the entry count, so entry i sits at index i of each list and index 0 is
  // the header.
  QuoteHistoryLines lines{{QString::number(entries.size())}, {QString::number(entries.size())}};
  for (const Entry& entry : entries) {
    lines.QuoteLines.append(QStringLiteral("10/3/2002\t4:00pm\t%1\t0.12").arg(entry.price));
    // The time is written in the locale's format, so a German history stores 110.25 as "110,25".
    lines.RetrievalTimes.append(RetrievalTimeText(entry.time, locale));
  }
  return lines;
}

// The width and height are in pixels. Begin and end are whole day numbers, and both days are
// included in the range.
GraphPlot Plot(int width, int height, qint32 begin, qint32 end, const QuoteHistoryLines& history,
               const Locale& locale = Locale::UnitedStates()) {
  return ComputeGraphPlot(width, height, begin, end, history, locale, QStringLiteral("ACME"));
}

std::vector<int> RowsOf(const GraphPlot& plot) {
  std::vector<int> rows;
  for (const GraphGridLine& line : plot.GridLines) rows.push_back(line.Y);
  return rows;
}

std::vector<QString> LabelsOf(const GraphPlot& plot) {
  std::vector<QString> labels;
  for (const GraphGridLine& line : plot.GridLines) labels.push_back(line.Label);
  return labels;
}

// Three prices within days 100 to 129. The highest, 12, sets the top of the scale.
const QuoteHistoryLines ExampleHistory = History({{100.5, "10.00"}, {110.25, "12.00"}, {129.9, "11.00"}});

TEST(GraphGeometry, TheWorkedExamplePointForPoint) {
  // The 30 days span 540 columns, so each day is 18 columns wide. 110.25 is 10.25 days in, and
  // 184.5 is drawn at column 185. The scale top is 1.1 × 12 = 13.2, so 12 stands 12/13.2 × 202 ≈
  // 183.6 rows up, at row 18. The line begins at column 0 at the first point's height and ends at
  // column 540 at the last point's height.
  const GraphPlot plot = Plot(540, 202, 100, 129, ExampleHistory);
  EXPECT_EQ(plot.Line, (std::vector<QPoint>{{0, 48}, {9, 48}, {185, 18}, {539, 33}, {540, 33}}));
  // A grid line's label is the price at its row: row 2 is 200/202 × 13.2 ≈ 13.07.
  EXPECT_EQ(RowsOf(plot), (std::vector<int>{152, 102, 52, 2}));
  EXPECT_EQ(LabelsOf(plot), (std::vector<QString>{"$3.27", "$6.53", "$9.80", "$13.07"}));
}

TEST(GraphGeometry, LabelsAndPricesFollowTheLocale) {
  // Downloads store prices with "." and manual entries with the locale's separator; both are read.
  const Locale germany = Locale::Germany();
  // Entries one and three use a decimal comma and entry two a point, yet the plot is the same as
  // in the worked example.
  const QuoteHistoryLines history = History({{100.5, "10,00"}, {110.25, "12.00"}, {129.9, "11,00"}}, germany);
  ASSERT_EQ(history.RetrievalTimes[2], QStringLiteral("110,25"));
  const GraphPlot plot = Plot(540, 202, 100, 129, history, germany);
  EXPECT_EQ(plot.Line, (std::vector<QPoint>{{0, 48}, {9, 48}, {185, 18}, {539, 33}, {540, 33}}));
  EXPECT_EQ(plot.GridLines.at(2).Label, QStringLiteral("9,80 \u20AC"));
}

TEST(GraphGeometry, ASingleEntryIsAFlatLineAcrossAtNineTenthsOfTheScale) {
  // A single point has only the two end points added, both at its own row.
  const GraphPlot plot = Plot(540, 202, 100, 129, History({{110.25, "12.00"}}));
  // The highest price sits at 184 of 202 rows, about 1/1.1 of the height.
  EXPECT_EQ(plot.Line, (std::vector<QPoint>{{0, 18}, {185, 18}, {540, 18}}));
}

TEST(GraphGeometry, TheRangeHoldsWholeDaysFromBeginToEnd) {
  struct Case {
    double time;
    bool inRange;
  };
  // An entry counts when its time is at or after the begin day and before the day after the end
  // day.
  const Case cases[] = {
      {100, true},        // a manual entry stamped with the begin day itself
      {99.99999, false},  // the evening before
      {129.99999, true},  // the last moment of the end day
      {130, false},       // the next day
      {115.5, true},
  };
  for (const Case& c : cases) {
    const GraphPlot plot = Plot(540, 202, 100, 129, History({{c.time, "5"}}));
    EXPECT_EQ(plot.Line.size(), c.inRange ? 3u : 0u) << c.time;
  }
  // The first pixel column past the begin day is column 1, the last moment of the end day the last column.
  EXPECT_EQ(Plot(540, 202, 100, 129, History({{100, "5"}})).Line.at(1).x(), 1);
  EXPECT_EQ(Plot(540, 202, 100, 129, History({{129.99999, "5"}})).Line.at(1).x(), 540);
}

TEST(GraphGeometry, AWeekOfEightDaysSpreadsAcrossTheWidth) {
  // "1 Week" from day 129 starts on day 122: eight days, D = 8 / W.
  const GraphPlot plot = Plot(800, 100, 122, 129, History({{122, "1"}, {126, "1"}, {127.5, "1"}}));
  EXPECT_EQ(plot.Line, (std::vector<QPoint>{{0, 9}, {1, 9}, {400, 9}, {550, 9}, {800, 9}}));
}

TEST(GraphGeometry, PricesOfZeroOrBelowSitOnTheBottomRowAndLeaveTheScaleAlone) {
  // Four entries plus the two ends give six points. Only 12 is used to set the scale, so the top
  // label is the same as in the worked example.
  const GraphPlot plot = Plot(540, 202, 100, 129, History({{101, "0"}, {102, "12"}, {103, "-4.5"}, {104, "0.00"}}));
  ASSERT_EQ(plot.Line.size(), 6u);
  EXPECT_EQ(plot.Line[0].y(), 201);
  EXPECT_EQ(plot.Line[2].y(), 18);  // as if 12 were the only price
  EXPECT_EQ(plot.Line[3].y(), 201);
  EXPECT_EQ(plot.Line[4].y(), 201);
  EXPECT_EQ(plot.GridLines.back().Label, QStringLiteral("$13.07"));
}

TEST(GraphGeometry, OnlyNegativePricesGiveAZeroScale) {
  // With no positive price the scale top is zero, so every label reads zero.
  const GraphPlot plot = Plot(540, 202, 100, 129, History({{101, "-1"}, {102, "-2"}}));
  EXPECT_EQ(plot.Line, (std::vector<QPoint>{{0, 201}, {18, 201}, {36, 201}, {540, 201}}));
  EXPECT_EQ(LabelsOf(plot), (std::vector<QString>{"$0.00", "$0.00", "$0.00", "$0.00"}));
}

TEST(GraphGeometry, PointsAreJoinedInFileOrder) {
  // A manual entry for an earlier day inserted after a later download is joined where it stands.
  const GraphPlot plot = Plot(540, 202, 100, 129, History({{120.6, "10"}, {105.2, "10"}, {110.3, "10"}}));
  std::vector<int> columns;
  for (const QPoint& point : plot.Line) columns.push_back(point.x());
  EXPECT_EQ(columns, (std::vector<int>{0, 371, 94, 186, 540}));
}

TEST(GraphGeometry, GridLinesEveryFiftyRowsUpFromTheBottom) {
  // Grid lines are placed at height − 50, height − 100 and so on, down to row 0. A height below 50
  // has none.
  const std::pair<int, std::vector<int>> cases[] = {
      {49, {}}, {50, {0}}, {99, {49}}, {100, {50, 0}}, {202, {152, 102, 52, 2}},
  };
  for (const auto& [height, rows] : cases)
    EXPECT_EQ(RowsOf(Plot(540, height, 100, 129, ExampleHistory)), rows) << height;
}

TEST(GraphGeometry, NothingInRangePlotsNoLineAndZeroLabels) {
  // Header 0 and no entry lines, the same shape as a symbol that has no files.
  const QuoteHistoryLines none{{QStringLiteral("0")}, {QStringLiteral("0")}};
  const GraphPlot plots[] = {
      Plot(540, 202, 100, 129, none),            // a symbol without history files
      Plot(540, 202, 130, 129, ExampleHistory),  // begin after end
      Plot(540, 202, 200, 230, ExampleHistory),  // a range after every entry
  };
  for (const GraphPlot& plot : plots) {
    EXPECT_TRUE(plot.Line.empty());
    EXPECT_EQ(LabelsOf(plot), (std::vector<QString>{"$0.00", "$0.00", "$0.00", "$0.00"}));
  }
}

TEST(GraphGeometry, AnImageWithoutWidthOrHeightHasNoPlot) {
  // A width or height of zero or less yields neither line nor grid.
  for (const QSize size : {QSize(0, 202), QSize(540, 0), QSize(-1, -1)}) {
    const GraphPlot plot = Plot(size.width(), size.height(), 100, 129, ExampleHistory);
    EXPECT_TRUE(plot.Line.empty());
    EXPECT_TRUE(plot.GridLines.empty());
  }
}

TEST(GraphGeometry, ANegativeHeaderMeansNoEntriesAndASmallerOneLeavesTheRestUnread) {
  QuoteHistoryLines history = ExampleHistory;
  // Only the header of the retrieval times is changed here, and it alone decides how many entries
  // are read.
  history.RetrievalTimes[0] = QStringLiteral("-3");
  EXPECT_TRUE(Plot(540, 202, 100, 129, history).Line.empty());
  // With a header of 1 only the first entry is read, so the third entry's bad time is never
  // parsed.
  history.RetrievalTimes[0] = QStringLiteral("1");
  history.RetrievalTimes[3] = QStringLiteral("not read");
  EXPECT_EQ(Plot(540, 202, 100, 129, history).Line, (std::vector<QPoint>{{0, 18}, {9, 18}, {540, 18}}));
}

TEST(GraphGeometry, ADamagedHistoryEndsTheRedrawWithAClearError) {
  struct Case {
    const char* what;
    std::function<void(QuoteHistoryLines&)> damage;
    QString error;
  };
  // Each case damages a copy of the worked example and expects the exact message of the AppError
  // thrown. The entry numbers in these messages are the list indexes. A time is parsed before its
  // range is known, so a bad time fails even on an entry that would be out of range. 1e400
  // overflows a double and is rejected as not a number.
  const Case cases[] = {
      {"header not a number", [](QuoteHistoryLines& h) { h.RetrievalTimes[0] = QStringLiteral("three"); },
       QStringLiteral("'three' is not a valid integer value")},
      {"fewer entries than the header announces",
       [](QuoteHistoryLines& h) {
         h.RetrievalTimes.removeLast();
         h.QuoteLines.removeLast();
       },
       QStringLiteral("The quote history of ACME is damaged: its header announces 3 entries but it holds 2")},
      {"retrieval time not a number, even out of range", [](QuoteHistoryLines& h) { h.RetrievalTimes[1] = "x"; },
       QStringLiteral("'x' is not a valid floating point value")},
      {"price not a number", [](QuoteHistoryLines& h) { h.QuoteLines[2] = QStringLiteral("d\tt\t12,x\t0"); },
       QStringLiteral("'12,x' is not a valid floating point value")},
      {"price too large for the scale",
       [](QuoteHistoryLines& h) { h.QuoteLines[2] = QStringLiteral("d\tt\t1e400\t0"); },
       QStringLiteral("'1e400' is not a valid floating point value")},
      {"quote line with two TABs", [](QuoteHistoryLines& h) { h.QuoteLines[3] = QStringLiteral("d\tt\t11.00"); },
       QStringLiteral("The quote history of ACME is damaged: entry 3 (\"d\tt\t11.00\") has no price field")},
      {"empty quote line", [](QuoteHistoryLines& h) { h.QuoteLines[1] = QString(); },
       QStringLiteral("The quote history of ACME is damaged: entry 1 (\"\") has no price field")},
  };
  for (const Case& c : cases) {
    QuoteHistoryLines history = ExampleHistory;
    c.damage(history);
    QString error = QStringLiteral("(no error)");
    try {
      Plot(540, 202, 100, 129, history);
    } catch (const AppError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(GraphGeometry, EntriesOutOfRangeNeedNoPrice) {
  QuoteHistoryLines history = ExampleHistory;
  // Entry 1 (day 100.5) lies before day 101, so its price is never read. The two remaining entries
  // plus the two ends give four points.
  history.QuoteLines[1] = QStringLiteral("broken");
  EXPECT_EQ(Plot(540, 202, 101, 129, history).Line.size(), 4u);
}

TEST(PrintFit, TheImageFillsThePageHeightOrWidthKeepingItsShape) {
  struct Case {
    QSize image, page, printed;
  };
  // The image is scaled to whichever side of the page limits it first. 348 × 10200 / 542 ≈ 6549.07
  // rounds to 6549, and an image without width prints as an empty size.
  const Case cases[] = {
      {{542, 348}, {10200, 7800}, {10200, 6549}},  // wide window on a landscape page: as wide as the page
      {{100, 200}, {1000, 800}, {400, 800}},       // tall window: as high as the page
      {{3, 2}, {10, 5}, {8, 5}},                   // 7.5 rounds up
      {{5, 4}, {10, 8}, {10, 8}},                  // exactly the page's shape
      {{0, 348}, {10200, 7800}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitToPage(c.image, c.page), c.printed) << c.image.width() << "x" << c.image.height();
}

}  // namespace
