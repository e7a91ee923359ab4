/*
 * Exercises the store that keeps, per symbol, a quote file (.SJS) and a retrieval-time file
 * (.SJT). Each file starts with a count line and then holds one line per entry, paired by
 * position. AppendQuote stamps an entry with the clock's current time, and InsertQuoteByDay places
 * an entry by a given day number. Past the entry limit, the oldest downloaded entries move into an
 * overflow file (.SJO) as "time TAB quote" lines. The fixture gives each test an empty folder and
 * a clock it can pin, and every rewrite is compared byte for byte. Free functions for reading
 * retrieval times and building manual quote lines are checked alongside.
 */
#include "TestSupport.h"
#include "base/AppError.h"
#include "base/Clock.h"
#include "history/QuoteHistory.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::WriteBytes;

// folder is declared before store, so it is built first and its path exists when store is
// constructed; swapping the two members would hand store a path from an unbuilt folder.
class QuoteHistoryTest : public ::testing::Test {
 protected:
  TempFolder folder;
  QuoteHistoryStore store{folder.Path(), Locale::UnitedStates()};

  // Drops the pinned clock so a later test never sees this test's time.
  void TearDown() override { Clock::SetNowForTesting({}); }

  // AppendQuote takes its retrieval time from this clock. With 2002-10-04 12:00 it writes 37533.5,
  // the day number plus half a day.
  static void SetNow(QDate date, QTime time) {
    Clock::SetNowForTesting([date, time] { return QDateTime(date, time); });
  }
  QByteArray File(const QString& name) const { return ReadBytes(folder.File(name)); }

  // A history of `entries` downloaded quotes, quote i retrieved on day 1000 + i.
  void WriteHistory(const QString& symbol, int entries) {
    QByteArray quotes = QByteArray::number(entries) + "\r\n";
    QByteArray times = quotes;
    for (int i = 1; i <= entries; ++i) {
      quotes += "1/1/2000\t4:00pm\t" + QByteArray::number(i) + "\t0\r\n";
      times += QByteArray::number(1000 + i) + ".5\r\n";
    }
    WriteBytes(folder.File(symbol + QStringLiteral(".SJS")), quotes);
    WriteBytes(folder.File(symbol + QStringLiteral(".SJT")), times);
  }

  // Returns the AppError message, or "(no error)" when the operation completes; any other
  // exception passes through.
  QString Error(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const AppError& error) {
      return error.Message();
    }
    return QStringLiteral("(no error)");
  }
};

// Day 37533 is 10/4/2002, so the manual entry lands between the 10/3 and 10/7 downloads. Three
// entries are far below the limit, so no overflow file may appear.
TEST_F(QuoteHistoryTest, TheExampleHistoryByteForByte) {
  SetNow(QDate(2002, 10, 3), QTime(16, 20));
  store.AppendQuote(QStringLiteral("ACME"), QStringLiteral("10/3/2002\t4:00pm\t12.38\t-0.12"));
  SetNow(QDate(2002, 10, 7), QTime(11, 50));
  store.AppendQuote(QStringLiteral("ACME"), QStringLiteral("10/7/2002\t11:45am\t12.75\t0.25"));
  store.InsertQuoteByDay(QStringLiteral("ACME"), 37533, QStringLiteral("10/4/2002\t12:00AM\t12.5\t0.12"));
  EXPECT_EQ(File(QStringLiteral("ACME.SJS")), ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/history/ACME.SJS")));
  EXPECT_EQ(File(QStringLiteral("ACME.SJT")), ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/history/ACME.SJT")));
  EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("ACME.SJO"))));
}

// Missing files read as a count of 0 with no entries. The first append creates both files with CR
// LF ends, and midnight gives the whole number 37533.
TEST_F(QuoteHistoryTest, ASymbolWithoutFilesHasNoEntriesUntilItsFirstQuote) {
  const QuoteHistoryLines empty = store.LoadQuoteHistory(QStringLiteral("NEW"));
  EXPECT_EQ(empty.QuoteLines, QStringList{QStringLiteral("0")});
  EXPECT_EQ(empty.RetrievalTimes, QStringList{QStringLiteral("0")});
  SetNow(QDate(2002, 10, 4), QTime(0, 0));
  store.AppendQuote(QStringLiteral("NEW"), QStringLiteral("a\tb\t1\t2"));
  EXPECT_EQ(File(QStringLiteral("NEW.SJS")), QByteArray("1\r\na\tb\t1\t2\r\n"));
  EXPECT_EQ(File(QStringLiteral("NEW.SJT")), QByteArray("1\r\n37533\r\n"));
}

// Stored bytes, including 0x81, which the expected output shows coming back unchanged, must
// round-trip through the rewrite. The new € and é are written as 0x80 and 0xE9.
TEST_F(QuoteHistoryTest, Windows1252TextAndOldLineEndsSurviveARewrite) {
  // Euro sign, e acute, an unassigned byte; LF and CR line ends come back as CR LF.
  WriteBytes(folder.File(QStringLiteral("EU.SJS")), "2\n1/2/2002\t\x80 \xE9\x81\t1\t0\r1/3/2002\tx\t2\t0\r\n");
  WriteBytes(folder.File(QStringLiteral("EU.SJT")), "2\r\n37258\n37259\n");
  store.InsertQuoteByDay(QStringLiteral("EU"), 37260, QString::fromUtf8("1/4/2002\t\u20AC\u00E9\t3\t0"));
  EXPECT_EQ(File(QStringLiteral("EU.SJS")),
            QByteArray("3\r\n1/2/2002\t\x80 \xE9\x81\t1\t0\r\n1/3/2002\tx\t2\t0\r\n1/4/2002\t\x80\xE9\t3\t0\r\n"));
  EXPECT_EQ(File(QStringLiteral("EU.SJT")), QByteArray("3\r\n37258\r\n37259\r\n37260\r\n"));
}

// The new quote differs from the stored one only in letter case, so no entry is added. Both files
// are still rewritten, which turns their LF ends into CR LF.
TEST_F(QuoteHistoryTest, AStoredQuoteIsNotAddedAgainButBothFilesAreRewritten) {
  WriteBytes(folder.File(QStringLiteral("ACME.SJS")), "1\na\tb\t1\t2\n");
  WriteBytes(folder.File(QStringLiteral("ACME.SJT")), "1\n37533.5\n");
  store.AppendQuote(QStringLiteral("ACME"), QStringLiteral("A\tB\t1\t2"));
  EXPECT_EQ(File(QStringLiteral("ACME.SJS")), QByteArray("1\r\na\tb\t1\t2\r\n"));
  EXPECT_EQ(File(QStringLiteral("ACME.SJT")), QByteArray("1\r\n37533.5\r\n"));
}

// 4998 entries plus one new one exceed the limit, so the oldest (price 1, time 1001.5) is moved
// out and the count stays 4998. The next append moves price 2 and adds it after the earlier
// overflow line, oldest first.
TEST_F(QuoteHistoryTest, The4999thEntryMovesTheOldestToTheOverflowFile) {
  WriteHistory(QStringLiteral("BIG"), 4998);
  SetNow(QDate(2002, 10, 4), QTime(12, 0));
  store.AppendQuote(QStringLiteral("BIG"), QStringLiteral("new\tquote\t1\t0"));
  QuoteHistoryLines lines = store.LoadQuoteHistory(QStringLiteral("BIG"));
  EXPECT_EQ(lines.QuoteLines.size(), 4999);
  EXPECT_EQ(lines.QuoteLines[0], QStringLiteral("4998"));
  EXPECT_EQ(lines.RetrievalTimes[0], QStringLiteral("4998"));
  EXPECT_EQ(lines.QuoteLines[1], QStringLiteral("1/1/2000\t4:00pm\t2\t0"));
  EXPECT_EQ(lines.QuoteLines.back(), QStringLiteral("new\tquote\t1\t0"));
  EXPECT_EQ(lines.RetrievalTimes.back(), QStringLiteral("37533.5"));
  EXPECT_EQ(File(QStringLiteral("BIG.SJO")), QByteArray("1001.5\t1/1/2000\t4:00pm\t1\t0\r\n"));

  store.AppendQuote(QStringLiteral("BIG"), QStringLiteral("newer\tquote\t1\t0"));
  EXPECT_EQ(store.LoadQuoteHistory(QStringLiteral("BIG")).QuoteLines[0], QStringLiteral("4998"));
  EXPECT_EQ(File(QStringLiteral("BIG.SJO")),
            QByteArray("1001.5\t1/1/2000\t4:00pm\t1\t0\r\n1002.5\t1/1/2000\t4:00pm\t2\t0\r\n"));
}

// With a manual entry (whole-day time 900) at the front, the count grows to 5000 and then 5001,
// and no overflow file is made.
TEST_F(QuoteHistoryTest, ManualEntriesAreNeverMovedOut) {
  WriteHistory(QStringLiteral("BIG"), 4999);
  store.InsertQuoteByDay(QStringLiteral("BIG"), 900, QStringLiteral("manual\t12:00AM\t1\t0"));
  EXPECT_EQ(store.LoadQuoteHistory(QStringLiteral("BIG")).QuoteLines[0], QStringLiteral("5000"));
  SetNow(QDate(2002, 10, 4), QTime(12, 0));
  store.AppendQuote(QStringLiteral("BIG"), QStringLiteral("new\tquote\t1\t0"));
  EXPECT_EQ(store.LoadQuoteHistory(QStringLiteral("BIG")).QuoteLines[0], QStringLiteral("5001"));
  EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("BIG.SJO"))));
}

// An entry goes after every stored entry whose day is the same or earlier. Day 1002 follows the
// entries of days 1001 and 1002, so it lands at index 3; day 2000 lands at the end.
TEST_F(QuoteHistoryTest, InsertionByDayGoesAfterEveryEntryOfThatDayOrEarlier) {
  const struct {
    qint32 day;
    int expectedIndex;
  } cases[] = {{900, 1}, {1001, 2}, {1002, 3}, {1003, 4}, {2000, 4}};
  for (const auto& c : cases) {
    // The history is rewritten on each pass, so every case starts from the same three entries.
    WriteHistory(QStringLiteral("DAY"), 3);  // days 1001, 1002, 1003
    store.InsertQuoteByDay(QStringLiteral("DAY"), c.day, QStringLiteral("manual"));
    const QuoteHistoryLines lines = store.LoadQuoteHistory(QStringLiteral("DAY"));
    EXPECT_EQ(lines.QuoteLines.indexOf(QStringLiteral("manual")), c.expectedIndex) << c.day;
    EXPECT_EQ(lines.RetrievalTimes[c.expectedIndex], QString::number(c.day));
    EXPECT_EQ(lines.QuoteLines[0], QStringLiteral("4"));
    EXPECT_EQ(lines.RetrievalTimes[0], QStringLiteral("4"));
  }
}

// The files keep the letter case of the first symbol stored. Later quotes in any case join them,
// giving a count line plus two entries.
TEST_F(QuoteHistoryTest, TwoLetterCasesOfASymbolShareTheirFiles) {
  SetNow(QDate(2002, 10, 4), QTime(12, 0));
  store.AppendQuote(QStringLiteral("acmw"), QStringLiteral("a\tb\t1\t2"));
  store.AppendQuote(QStringLiteral("ACMW"), QStringLiteral("c\td\t3\t4"));
  EXPECT_EQ(store.LoadQuoteHistory(QStringLiteral("AcMw")).QuoteLines.size(), 3);
  EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files),
            (QStringList{QStringLiteral("acmw.SJS"), QStringLiteral("acmw.SJT")}));
}

// The German store writes the day fraction with a comma. A store with a full stop still reads that
// comma time, inserts day 1 before it, and keeps the stored "37533,5" text as it was.
TEST_F(QuoteHistoryTest, RetrievalTimesUseTheLocaleSeparator) {
  QuoteHistoryStore de(folder.Path(), Locale::Germany());
  SetNow(QDate(2002, 10, 4), QTime(12, 0));
  de.AppendQuote(QStringLiteral("DE"), QStringLiteral("a\tb\t1\t2"));
  EXPECT_EQ(File(QStringLiteral("DE.SJT")), QByteArray("1\r\n37533,5\r\n"));
  de.InsertQuoteByDay(QStringLiteral("DE"), 37533, QStringLiteral("manual"));
  // Read under a locale with a full stop too, as a job of the same user reads it.
  EXPECT_EQ(Error([&] { store.InsertQuoteByDay(QStringLiteral("DE"), 1, QStringLiteral("x")); }),
            QStringLiteral("(no error)"));
  EXPECT_EQ(File(QStringLiteral("DE.SJT")), QByteArray("3\r\n1\r\n37533,5\r\n37533\r\n"));
}

// Empty names, dot names, path separators, control characters and a character the file cannot hold
// are all refused. The empty folder at the end shows that nothing was created.
TEST_F(QuoteHistoryTest, UnsafeSymbolsAreRefusedBeforeAnyFileIsTouched) {
  for (const QString& symbol :
       {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"),
        QStringLiteral("..\\x"), QStringLiteral("A\tB"), QStringLiteral("A\nB"), QStringLiteral("\u4E2D")}) {
    EXPECT_EQ(Error([&] { store.AppendQuote(symbol, QStringLiteral("a\tb\t1\t2")); }),
              QStringLiteral("The symbol \"%1\" cannot name a quote history file").arg(symbol));
    EXPECT_THROW(store.LoadQuoteHistory(symbol), AppError);
  }
  EXPECT_TRUE(QDir(folder.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A missing or disagreeing line count and empty files each raise AppError instead of being read.
TEST_F(QuoteHistoryTest, DamagedHistoriesAreReportedNotRead) {
  WriteBytes(folder.File(QStringLiteral("ONE.SJS")), "0\r\n");
  EXPECT_TRUE(Error([&] {
                store.LoadQuoteHistory(QStringLiteral("ONE"));
              }).startsWith(QStringLiteral("The quote history of ONE is damaged: ")));
  WriteBytes(folder.File(QStringLiteral("LEN.SJS")), "2\r\na\r\nb\r\n");
  WriteBytes(folder.File(QStringLiteral("LEN.SJT")), "2\r\n1\r\n");
  EXPECT_TRUE(Error([&] {
                store.AppendQuote(QStringLiteral("LEN"), QStringLiteral("c"));
              }).contains(QStringLiteral("has 3 lines but")));
  WriteBytes(folder.File(QStringLiteral("NIL.SJS")), "");
  WriteBytes(folder.File(QStringLiteral("NIL.SJT")), "");
  EXPECT_TRUE(Error([&] {
                store.InsertQuoteByDay(QStringLiteral("NIL"), 1, QStringLiteral("c"));
              }).contains(QStringLiteral("is empty")));
  // Nothing was written over the damaged files.
  EXPECT_EQ(File(QStringLiteral("LEN.SJT")), QByteArray("2\r\n1\r\n"));
}

// The header count is not checked on reading. The next write replaces it with the real count of 2
// in both files.
TEST_F(QuoteHistoryTest, AHeaderThatMiscountsItsEntriesIsReadAsItStandsAndRewrittenByTheNextQuote) {
  WriteBytes(folder.File(QStringLiteral("CNT.SJS")), "0\r\na\r\n");
  WriteBytes(folder.File(QStringLiteral("CNT.SJT")), "5\r\n1\r\n");
  const QuoteHistoryLines lines = store.LoadQuoteHistory(QStringLiteral("CNT"));
  EXPECT_EQ(lines.QuoteLines, (QStringList{QStringLiteral("0"), QStringLiteral("a")}));
  EXPECT_EQ(lines.RetrievalTimes[0], QStringLiteral("5"));
  SetNow(QDate(2002, 10, 4), QTime(12, 0));
  store.AppendQuote(QStringLiteral("CNT"), QStringLiteral("b"));
  EXPECT_EQ(File(QStringLiteral("CNT.SJS")), QByteArray("2\r\na\r\nb\r\n"));
  EXPECT_EQ(File(QStringLiteral("CNT.SJT")), QByteArray("2\r\n1\r\n37533.5\r\n"));
}

// Encoding failure is found before the oldest entry would move out. Neither the quote file nor an
// overflow file changes.
TEST_F(QuoteHistoryTest, AQuoteThatCannotBeStoredMovesNothingToTheOverflowFile) {
  WriteHistory(QStringLiteral("BIG"), 4998);
  const QByteArray quotes = File(QStringLiteral("BIG.SJS"));
  EXPECT_EQ(Error([&] { store.AppendQuote(QStringLiteral("BIG"), QStringLiteral("\u4E2D\tquote\t1\t0")); }),
            QStringLiteral("The text \"\u4E2D\tquote\t1\t0\" holds a character that cannot be stored in the file"));
  EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("BIG.SJO"))));
  EXPECT_EQ(File(QStringLiteral("BIG.SJS")), quotes);
}

// The messages name the text that failed: an integer for a header, a floating point value for a
// time.
TEST_F(QuoteHistoryTest, HeadersAndTimesThatAreNotNumbers) {
  WriteBytes(folder.File(QStringLiteral("BAD.SJS")), "three\r\na\r\n");
  WriteBytes(folder.File(QStringLiteral("BAD.SJT")), "1\r\nlater\r\n");
  EXPECT_EQ(Error([&] { store.AppendQuote(QStringLiteral("BAD"), QStringLiteral("c")); }),
            QStringLiteral("'three' is not a valid integer value"));
  WriteBytes(folder.File(QStringLiteral("BAD.SJS")), "1\r\na\r\n");
  EXPECT_EQ(Error([&] { store.InsertQuoteByDay(QStringLiteral("BAD"), 1, QStringLiteral("c")); }),
            QStringLiteral("'later' is not a valid floating point value"));
}

// SIGXFSZ is ignored so that an over-limit write fails as an error instead of ending the process.
// The 80-byte limit lets the new quote file be written but not the time file with its 80 zeros.
TEST_F(QuoteHistoryTest, AFailedWriteLeavesThePreviousHistoryWhole) {
  // The new quote file fits under the file size limit, the new time file does not: neither may change.
  const QByteArray quotes = "1\r\nq\r\n";
  const QByteArray times = "1\r\n1001." + QByteArray(80, '0') + "\r\n";
  WriteBytes(folder.File(QStringLiteral("OLD.SJS")), quotes);
  WriteBytes(folder.File(QStringLiteral("OLD.SJT")), times);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 80;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString error = Error([&] { store.InsertQuoteByDay(QStringLiteral("OLD"), 5, QStringLiteral("x")); });
  // The limit is restored before any assertion, so a failing check cannot leave it in place.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(error, QStringLiteral("(no error)"));
  EXPECT_EQ(File(QStringLiteral("OLD.SJS")), quotes);
  EXPECT_EQ(File(QStringLiteral("OLD.SJT")), times);
}

// DayOfRetrievalTime must agree with DayOf(ParseRetrievalTime) for each form, including a comma
// read under the US locale. "37533.99999999999999999" parses to the double 37534.0, so its day is
// 37534, not 37533.
TEST(RetrievalTimes, TheDayIsTheWholePartOfTheNumber) {
  const Locale us = Locale::UnitedStates();
  const Locale de = Locale::Germany();
  const struct {
    const char* text;
    const Locale& locale;
  } cases[] = {
      {"37533", us},   {"37533.6805555556", us}, {"5.", us},
      {"37533,5", de}, {" 37533.5", us},         {"+37533.5", us},
      {"-1.5", us},    {"3.75335E4", us},        {"37533.99999999999999999", us},
      {"0.25", us},    {"37533,5", us},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(DayOfRetrievalTime(text, c.locale), DayOf(ParseRetrievalTime(text, c.locale))) << c.text;
  }
  EXPECT_EQ(DayOfRetrievalTime(QStringLiteral("37533.99999999999999999"), us), 37534);
  EXPECT_EQ(DayOfRetrievalTime(QStringLiteral("37533.6805555556"), us), 37533);
  // Grouped digits, empty text, words and a second point all fail with the same floating point
  // message.
  for (const char* text : {"37.533,5", "", "later", "37533.5.5"}) {
    try {
      DayOfRetrievalTime(QString::fromLatin1(text), us);
      ADD_FAILURE() << text << " was read as a number";
    } catch (const AppError& error) {
      EXPECT_EQ(error.Message(),
                QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(text)));
    }
  }
}

// The separator is passed in, so "12,5" is refused when '.' is expected. Halves in these cases go
// to the even cent (12.345 to 12.34, 12.355 to 12.36). Trailing zeros and "+" are dropped, and
// "-0" becomes "0".
TEST(ManualQuotes, NumbersAreStoredInWholeCentsInTheShortestForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"12.345", "12.34"}, {"12.355", "12.36"}, {"12.50", "12.5"}, {"12.00", "12"},
      {"+0.25", "0.25"},   {"-0.125", "-0.12"}, {"0.015", "0.02"}, {"-0", "0"},
  };
  for (const auto& [typed, stored] : cases) {
    EXPECT_EQ(ManualQuoteNumber(QString::fromLatin1(typed), QLatin1Char('.')), QString::fromLatin1(stored)) << typed;
  }
  EXPECT_EQ(ManualQuoteNumber(QStringLiteral("12,345"), QLatin1Char(',')), QStringLiteral("12,34"));
  for (const char* typed : {"", "abc", "12,5", "1.2.3"}) {
    EXPECT_FALSE(ManualQuoteNumber(QString::fromLatin1(typed), QLatin1Char('.'))) << typed;
  }
  // Manual lines carry the date in the locale's short form and a fixed 12:00AM time.
  EXPECT_EQ(ManualQuoteLine(QDate(2001, 3, 7), QStringLiteral("12.5"), QStringLiteral("-0.25"), Locale::UnitedStates()),
            QStringLiteral("3/7/2001\t12:00AM\t12.5\t-0.25"));
  EXPECT_EQ(ManualQuoteLine(QDate(2001, 3, 7), QStringLiteral("12,5"), QStringLiteral("0"), Locale::Germany()),
            QStringLiteral("07.03.2001\t12:00AM\t12,5\t0"));
}

// SplitQuoteLine cuts at the first three TABs only, so everything after them stays in Change, and
// missing fields are empty. ParseQuoteNumber accepts either decimal separator whatever the locale,
// but refuses grouped digits and words.
TEST(QuoteLines, FieldsAndNumbers) {
  const QuoteFields full = SplitQuoteLine(QStringLiteral("3/7/2001\t11:32AM\t13.1\t0.35\textra"));
  EXPECT_EQ(full.Date, QStringLiteral("3/7/2001"));
  EXPECT_EQ(full.Time, QStringLiteral("11:32AM"));
  EXPECT_EQ(full.Price, QStringLiteral("13.1"));
  EXPECT_EQ(full.Change, QStringLiteral("0.35\textra"));
  const QuoteFields shortLine = SplitQuoteLine(QStringLiteral("3/7/2001\t11:32AM"));
  EXPECT_EQ(shortLine.Time, QStringLiteral("11:32AM"));
  EXPECT_TRUE(shortLine.Price.isEmpty());
  EXPECT_TRUE(shortLine.Change.isEmpty());
  EXPECT_EQ(ParseQuoteNumber(QStringLiteral("12.5"), Locale::Germany()), 12.5L);
  EXPECT_EQ(ParseQuoteNumber(QStringLiteral("12,5"), Locale::Germany()), 12.5L);
  EXPECT_EQ(ParseQuoteNumber(QStringLiteral("12,5"), Locale::UnitedStates()), 12.5L);
  EXPECT_FALSE(ParseQuoteNumber(QStringLiteral("1.234,5"), Locale::UnitedStates()));
  EXPECT_FALSE(ParseQuoteNumber(QStringLiteral("N/A"), Locale::UnitedStates()));
}

}  // namespace
