// Past daily closes merged into quote histories: prices as traded, one entry per day in day order beside
// the stored ones, which stay as they were, never past 4,999 entries, all histories by one commit.

#include "TestSupport.h"
#include "history/HistoryMerge.h"

#include <iterator>

#include <gtest/gtest.h>

namespace {

using TestSupport::D;
using TestSupport::TempFolder;

QStringList Texts(const QList<DailyClose>& closes) {
  QStringList texts;
  for (const DailyClose& close : closes) texts.append(close.Day.toString(Qt::ISODate) + L(" ") + close.Close);
  return texts;
}

struct SplitCase {
  const char* what;
  QList<StockSplitEvent> splits;
  QStringList traded;
};

TEST(ClosesAsTraded, MultiplyEachCloseBackByTheSplitsAfterItsDay) {
  const QList<DailyClose> sent = {
      {D(2021, 7, 19), L("187.797")}, {D(2021, 7, 20), L("46.78")}, {D(2021, 7, 21), L("48.059999465942383")}};
  const SplitCase cases[] = {
      {"no split: the closes rounded to four decimals",
       {},
       {L("2021-07-19 187.797"), L("2021-07-20 46.78"), L("2021-07-21 48.06")}},
      // The split's own day is traded at the new price already: the first bar of the window stays.
      {"a split on the first bar's day",
       {{D(2021, 7, 19), 4}},
       {L("2021-07-19 187.797"), L("2021-07-20 46.78"), L("2021-07-21 48.06")}},
      {"a split inside the window",
       {{D(2021, 7, 20), 4}},
       {L("2021-07-19 751.188"), L("2021-07-20 46.78"), L("2021-07-21 48.06")}},
      {"two later splits compound",
       {{D(2021, 7, 20), 4}, {D(2024, 6, 10), 10}},
       {L("2021-07-19 7511.88"), L("2021-07-20 467.8"), L("2021-07-21 480.6")}},
      {"a reverse split divides",
       {{D(2021, 7, 21), 0.1}},
       {L("2021-07-19 18.7797"), L("2021-07-20 4.678"), L("2021-07-21 48.06")}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Texts(ClosesAsTraded(sent, c.splits)), c.traded);
  }
}

// Closes and changes are written as plain decimals of at most four places without trailing zeros, a
// minus sign before a fall, whatever the size of the number or how many leading zeros its fraction has.
TEST(ClosesAsTraded, WritesClosesAndChangesAsPlainDecimals) {
  struct TextCase {
    const char* sent;
    const char* traded;
    const char* change;  // from the close before, as traded
  };
  const TextCase cases[] = {
      {"10", "10", "0"},
      {"9.9375", "9.9375", "-0.0625"},
      {"10.0375", "10.0375", "0.1"},
      {"10.0376", "10.0376", "0.0001"},
      {"9", "9", "-1.0376"},
      {"0.00004", "0", "-9"},
      {"0.00005", "0.0001", "0.0001"},
      {"1234567.89016", "1234567.8902", "1234567.8901"},
      {"1234567.8902", "1234567.8902", "0"},
      {"0.5", "0.5", "-1234567.3902"},
      {"0.05", "0.05", "-0.45"},
      {"100.000", "100", "99.95"},
  };
  QList<DailyClose> sent;
  QDate day(2024, 1, 1);
  for (const TextCase& c : cases) {
    sent.append({day, L(c.sent)});
    day = day.addDays(1);
  }
  const QList<DailyClose> traded = ClosesAsTraded(sent, {});
  ASSERT_EQ(traded.size(), qsizetype(std::size(cases)));
  const DailyMerge merge = MergeDailyCloses({{L("0")}, {L("0")}}, traded, QTime(16, 0), Locale::UnitedStates());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].sent);
    EXPECT_EQ(traded[qsizetype(i)].Close, L(cases[i].traded));
    EXPECT_TRUE(
        merge.Lines.QuoteLines[qsizetype(i) + 1].endsWith(L("\t") + L(cases[i].traded) + L("\t") + L(cases[i].change)));
  }
  EXPECT_EQ(merge.Lines.QuoteLines[1], L("1/1/2024\t4:00pm\t10\t0"));
  EXPECT_EQ(merge.Lines.QuoteLines[12], L("1/12/2024\t4:00pm\t100\t99.95"));
}

QuoteHistoryLines Lines(const QStringList& quotes, const QStringList& times) {
  return {QStringList{QString::number(quotes.size())} + quotes, QStringList{QString::number(times.size())} + times};
}

TEST(MergeDailyCloses, AddsOneEntryPerMissingDayInDayOrderAndKeepsTheStoredOnes) {
  // Stored: a download of 3/5 and a manual entry of 3/7, as the program writes them.
  const QuoteHistoryLines stored =
      Lines({L("3/5/2024\t11:45am\t20.25\t0.25"), L("3/7/2024\t12:00AM\t21\t0")}, {L("45356.4895833333"), L("45358")});
  const QList<DailyClose> closes = {{D(2024, 3, 4), L("20")},
                                    {D(2024, 3, 5), L("20.5")},
                                    {D(2024, 3, 6), L("20.75")},
                                    {D(2024, 3, 7), L("21.5")},
                                    {D(2024, 3, 8), L("22")}};
  const DailyMerge merge = MergeDailyCloses(stored, closes, QTime(16, 0), Locale::UnitedStates());
  EXPECT_EQ(merge.Added, 3);
  EXPECT_TRUE(merge.Overflow.isEmpty());
  // The first new day has no close before it; every other change is from the previous day's close as
  // sent, whether that day was stored already or not.
  EXPECT_EQ(
      merge.Lines.QuoteLines,
      (QStringList{L("5"), L("3/4/2024\t4:00pm\t20\t0"), L("3/5/2024\t11:45am\t20.25\t0.25"),
                   L("3/6/2024\t4:00pm\t20.75\t0.25"), L("3/7/2024\t12:00AM\t21\t0"), L("3/8/2024\t4:00pm\t22\t0.5")}));
  EXPECT_EQ(merge.Lines.RetrievalTimes, (QStringList{L("5"), L("45355.6666666667"), L("45356.4895833333"),
                                                     L("45357.6666666667"), L("45358"), L("45359.6666666667")}));
}

TEST(MergeDailyCloses, TakesTheFirstChangeFromTheStoredCloseBefore) {
  const QuoteHistoryLines stored = Lines({L("3/1/2024\t4:00pm\t19.5\t0")}, {L("45352.6666666667")});
  const DailyMerge merge = MergeDailyCloses(stored, {{D(2024, 3, 4), L("20")}}, QTime(17, 30), Locale::UnitedStates());
  EXPECT_EQ(merge.Lines.QuoteLines.back(), L("3/4/2024\t5:30pm\t20\t0.5"));
}

TEST(MergeDailyCloses, SendsWhatDoesNotFitBelow4999EntriesToTheOverflowOldestFirst) {
  QStringList quotes;
  QStringList times;
  for (int i = 0; i < 4990; ++i) {
    quotes.append(L("1/2/2030\t4:00pm\t1\t0"));
    times.append(L("47485.6666666667"));
  }
  QList<DailyClose> closes;
  for (int day = 1; day <= 12; ++day) closes.append({D(2024, 1, day), QString::number(day)});
  const DailyMerge merge = MergeDailyCloses(Lines(quotes, times), closes, QTime(16, 0), Locale::UnitedStates());
  EXPECT_EQ(merge.Added, 9);
  EXPECT_EQ(merge.Lines.QuoteLines.front(), L("4999"));
  EXPECT_EQ(merge.Lines.RetrievalTimes.size(), 5000);
  EXPECT_EQ(merge.Overflow,
            (QStringList{L("45292.6666666667\t1/1/2024\t4:00pm\t1\t0"), L("45293.6666666667\t1/2/2024\t4:00pm\t2\t1"),
                         L("45294.6666666667\t1/3/2024\t4:00pm\t3\t1")}));
  EXPECT_EQ(merge.Lines.QuoteLines[1], L("1/4/2024\t4:00pm\t4\t1"));
  // A full history takes nothing more in.
  const DailyMerge full =
      MergeDailyCloses(merge.Lines, {{D(2024, 2, 1), L("5")}}, QTime(16, 0), Locale::UnitedStates());
  EXPECT_EQ(full.Added, 0);
  EXPECT_EQ(full.Overflow.size(), 1);
  EXPECT_EQ(full.Lines.QuoteLines, merge.Lines.QuoteLines);
  EXPECT_EQ(full.Lines.RetrievalTimes, merge.Lines.RetrievalTimes);
}

TEST(StoreDailyHistories, StoresEveryHistoryOnceAndRefusesADamagedOneAlone) {
  TempFolder folder;
  TestSupport::WriteBytes(folder.File(L("BROKEN.SJS")), "2\r\n3/1/2024\t4:00pm\t1\t0\r\n");
  const QuoteHistoryStore store(folder.Path(), Locale::UnitedStates());
  DailyHistory acme{L("ACME"), {{D(2024, 3, 4), L("10")}, {D(2024, 3, 5), L("11")}}, {}, false, QTime(16, 0), {}};
  DailyHistory broken = acme;
  broken.Symbol = L("BROKEN");
  const auto first = StoreDailyHistories(store, {acme, broken});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].Added, 2);
  EXPECT_TRUE(first[0].Error.isEmpty());
  EXPECT_EQ(first[1].Added, 0);
  EXPECT_TRUE(first[1].Error.contains(L("BROKEN"))) << first[1].Error.toStdString();
  EXPECT_EQ(TestSupport::ReadBytes(folder.File(L("BROKEN.SJS"))), QByteArray("2\r\n3/1/2024\t4:00pm\t1\t0\r\n"));
  EXPECT_EQ(TestSupport::ReadBytes(folder.File(L("ACME.SJS"))),
            QByteArray("2\r\n3/4/2024\t4:00pm\t10\t0\r\n3/5/2024\t4:00pm\t11\t1\r\n"));
  EXPECT_EQ(NewestStoredDay(store, L("ACME")), D(2024, 3, 5));
  // The same run again finds every day stored.
  const auto again = StoreDailyHistories(store, {acme});
  EXPECT_EQ(again[0].Added, 0);
  EXPECT_EQ(store.LoadQuoteHistory(L("ACME")).QuoteLines.size(), 3);
}

TEST(StoreDailyHistories, KeepsDividendsBesideTheHistoryOncePerDay) {
  TempFolder folder;
  const QuoteHistoryStore store(folder.Path(), Locale::UnitedStates());
  TestSupport::WriteBytes(folder.File(L("ACME.SJD")), "2024-02-15\t0.24\tUSD\r\n");
  DailyHistory acme{L("ACME"), {{D(2024, 3, 4), L("10")}}, {}, false, QTime(16, 0), {}};
  // The stored day keeps its amount; a new day goes in day order.
  acme.Dividends = {{D(2024, 2, 15), L("0.25"), L("USD")}, {D(2024, 1, 10), L("0.22"), L("USD")}};
  const auto first = StoreDailyHistories(store, {acme});
  EXPECT_EQ(first[0].Dividends, 1);
  EXPECT_EQ(TestSupport::ReadBytes(folder.File(L("ACME.SJD"))),
            QByteArray("2024-01-10\t0.22\tUSD\r\n2024-02-15\t0.24\tUSD\r\n"));
  EXPECT_EQ(LoadDividends(store, L("ACME")),
            (QList<DividendEvent>{{D(2024, 1, 10), L("0.22"), L("USD")}, {D(2024, 2, 15), L("0.24"), L("USD")}}));
  EXPECT_EQ(StoreDailyHistories(store, {acme})[0].Dividends, 0);

  // A damaged dividends file refuses its symbol and is left as it was.
  TestSupport::WriteBytes(folder.File(L("ACME.SJD")), "yesterday\t1\r\n");
  acme.Closes = {{D(2024, 3, 5), L("11")}};
  const auto damaged = StoreDailyHistories(store, {acme});
  EXPECT_TRUE(damaged[0].Error.contains(L("ACME.SJD"))) << damaged[0].Error.toStdString();
  EXPECT_EQ(store.LoadQuoteHistory(L("ACME")).QuoteLines.size(), 2);
  EXPECT_EQ(TestSupport::ReadBytes(folder.File(L("ACME.SJD"))), QByteArray("yesterday\t1\r\n"));
}

TEST(MergeDailyCloses, WritesEachRetrievalTimeAsTheStoreWritesIt) {
  // Every day of forty years (a decade per history) at close times whose decimals round every way, in both separators.
  for (const Locale& locale : {Locale::UnitedStates(), Locale::Germany()}) {
    for (const QTime time : {QTime(16, 0), QTime(17, 30), QTime(23, 59), QTime(9, 31), QTime(0, 0)}) {
      for (int decade = 1990; decade < 2030; decade += 10) {
        QList<DailyClose> closes;
        for (QDate day(decade, 1, 1); day < QDate(decade + 10, 1, 1); day = day.addDays(1))
          closes.append({day, L("1")});
        const DailyMerge merge = MergeDailyCloses(Lines({}, {}), closes, time, locale);
        ASSERT_EQ(merge.Lines.RetrievalTimes.size(), closes.size() + 1);
        for (qsizetype i = 0; i < closes.size(); ++i) {
          ASSERT_EQ(merge.Lines.RetrievalTimes[i + 1], RetrievalTimeText(DateTimeToValue(closes[i].Day, time), locale))
              << closes[i].Day.toString(Qt::ISODate).toStdString() << " " << time.toString().toStdString();
        }
      }
    }
  }
}

}  // namespace
