// Splits a quote source reports, offered once: only those after the newest entry held before the download,
// never one offered before (confirmed or declined), remembered in the data folder.

#include "TestSupport.h"
#include "base/AppError.h"
#include "history/SplitOffers.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::D;
using TestSupport::TempFolder;

// One row: what the quote source reports, the day of the newest entry held before the download (an
// invalid QDate when there is none), the splits offered earlier, and the days expected back in
// order.
struct OfferCase {
  const char* what;
  QList<StockSplitEvent> reported;
  QDate newestBefore;
  QList<ReportedSplit> offered;
  QList<QDate> expected;
};

// A split is offered only if it falls strictly after the newest entry, has a ratio other than
// zero, and was never offered for this symbol in any letter case. Duplicates collapse to one and
// results come oldest first.
TEST(SplitsToOffer, OnlySplitsAfterTheNewestEntryThatWereNeverOffered) {
  const StockSplitEvent august{D(2020, 8, 31), 4};
  const StockSplitEvent june{D(2022, 6, 6), 20};
  const OfferCase cases[] = {
      {"a split after the newest entry", {august}, D(2020, 8, 28), {}, {august.Day}},
      {"a split on the newest entry's day is in that entry's price already", {august}, D(2020, 8, 31), {}, {}},
      {"an older split is history", {august}, D(2021, 1, 4), {}, {}},
      {"a symbol without entries had no split while held", {august}, QDate(), {}, {}},
      {"offered before (confirmed or declined alike)", {august}, D(2020, 8, 28), {{L("ACME"), august}}, {}},
      {"offered before under another letter case", {august}, D(2020, 8, 28), {{L("acme"), august}}, {}},
      {"offered before for another symbol only", {august}, D(2020, 8, 28), {{L("BOLT"), august}}, {august.Day}},
      {"reported twice in one answer", {august, august}, D(2020, 8, 28), {}, {august.Day}},
      {"two new splits, oldest first",
       {june, august},
       D(2020, 1, 2),
       {{L("ACME"), {D(2019, 1, 2), 2}}},
       {august.Day, june.Day}},
      {"a ratio of zero is no split", {{D(2020, 8, 31), 0}}, D(2020, 8, 28), {}, {}},
  };
  for (const OfferCase& c : cases) {
    QList<QDate> days;
    // Every offer carries the symbol asked for, whatever case the earlier offers used; only the
    // days are then compared against the row.
    for (const ReportedSplit& offer : SplitsToOffer(L("ACME"), c.reported, c.newestBefore, c.offered)) {
      EXPECT_EQ(offer.Symbol, L("ACME")) << c.what;
      days.append(offer.Split.Day);
    }
    EXPECT_EQ(days, c.expected) << c.what;
  }
}

// Each split is remembered as one TAB-separated CRLF line. The third call matches ACME ignoring
// case and adds nothing, so the file and its reload hold only the first two.
TEST(OfferedSplits, RememberedOnceEachAndReadBackAsWritten) {
  TempFolder data;
  EXPECT_TRUE(LoadOfferedSplits(data.Path()).isEmpty());
  const ReportedSplit acme{L("ACME"), {D(2020, 8, 31), 4}};
  // A fractional ratio is written in its shortest form, "0.1".
  const ReportedSplit bolt{L("BOLT"), {D(2021, 3, 1), 0.1}};
  RememberOfferedSplit(data.Path(), acme);
  RememberOfferedSplit(data.Path(), bolt);
  RememberOfferedSplit(data.Path(), {L("acme"), {D(2020, 8, 31), 4}});
  EXPECT_EQ(TestSupport::ReadBytes(OfferedSplitsFile(data.Path())), "ACME\t2020-08-31\t4\r\nBOLT\t2021-03-01\t0.1\r\n");
  EXPECT_EQ(LoadOfferedSplits(data.Path()), (QList<ReportedSplit>{acme, bolt}));
}

TEST(OfferedSplits, ADamagedFileIsNamedWithItsLine) {
  TempFolder data;
  // Each file has a good first line and a damaged second one: a date not in year-month-day form, a
  // negative ratio, or an empty symbol. The error must point at that line.
  for (const QByteArray& bytes : {QByteArray("ACME\t2020-08-31\t4\r\nACME\t31.8.2020\t4\r\n"),
                                  QByteArray("ACME\t2020-08-31\t4\r\nACME\t2020-08-31\t-2\r\n"),
                                  QByteArray("ACME\t2020-08-31\t4\r\n\t2020-08-31\t2\r\n")}) {
    TestSupport::WriteBytes(OfferedSplitsFile(data.Path()), bytes);
    try {
      LoadOfferedSplits(data.Path());
      ADD_FAILURE() << bytes.toStdString();
    } catch (const AppError& error) {
      EXPECT_TRUE(error.Message().contains(L("line 2"))) << error.Message().toStdString();
    }
  }
}

// The ratio becomes new:old whole shares. 0.6666666667 gives 2:3 while 1.2345 gives 1235:1000, and
// 1e12 stops at 1000000:1. Zero and negative ratios give 1:1.
TEST(SharesOfRatio, TheSmallestWholeSharesOfTheRatio) {
  const struct {
    double ratio;
    SplitShares shares;
  } cases[] = {{4, {4, 1}},           {2, {2, 1}},       {0.1, {1, 10}}, {1.5, {3, 2}}, {0.6666666667, {2, 3}},
               {20, {20, 1}},         {1.0 / 7, {1, 7}}, {0, {1, 1}},    {-3, {1, 1}},  {1e12, {1000000, 1}},
               {1.2345, {1235, 1000}}};
  for (const auto& c : cases) EXPECT_EQ(SharesOfRatio(c.ratio), c.shares) << c.ratio;
}

}  // namespace

// ---- The offer both Get Quotes and a price history run make ----

namespace {

// Each symbol is judged against its own newest entry and the remembered offers. A symbol missing
// from the map holds nothing, and dividends alone produce no offer. ACME's two splits come back
// oldest first.
TEST(SplitsToOfferOfADownload, EachSymbolAgainstItsOwnNewestEntryAndTheSplitsOfferedBefore) {
  TempFolder data;
  const StockSplitEvent august{D(2020, 8, 31), 4};
  const StockSplitEvent june{D(2022, 6, 6), 20};
  // Remembered before the call, so BOLT's split counts as already offered.
  RememberOfferedSplit(data.Path(), {L("BOLT"), june});
  const QList<SymbolEvents> reported{
      {L("ACME"), {august, june}, {}},  // held since before both
      {L("BOLT"), {june}, {}},          // offered before
      {L("CRAB"), {august}, {}},        // its history begins after the split
      {L("NEW"), {june}, {}},           // no entries: nothing held
      {L("DIVS"), {}, {{D(2022, 6, 1), L("0.5"), {}}}},
  };
  const QHash<QString, QDate> newest{
      {L("ACME"), D(2020, 1, 2)}, {L("BOLT"), D(2020, 1, 2)}, {L("CRAB"), D(2021, 1, 4)}, {L("DIVS"), D(2020, 1, 2)}};
  EXPECT_EQ(SplitsToOffer(data.Path(), reported, newest),
            (QList<ReportedSplit>{{L("ACME"), august}, {L("ACME"), june}}));
  // Nothing reported: the file of offered splits is not even read.
  TestSupport::WriteBytes(OfferedSplitsFile(data.Path()), "damaged\r\n");
  EXPECT_TRUE(SplitsToOffer(data.Path(), {{L("DIVS"), {}, {{D(2022, 6, 1), L("0.5"), {}}}}}, newest).isEmpty());
  // Once splits are reported the damaged file is read, and its fault surfaces as an AppError
  // rather than being skipped.
  EXPECT_THROW(SplitsToOffer(data.Path(), reported, newest), AppError);
}

}  // namespace
