/*
 * These tests cover ImportQuoteAnswer, which takes the quote lines a service sent and appends each
 * line to the quote history of every portfolio stock whose symbol it names. It writes through a
 * QuoteHistoryStore, which keeps quotes in SYMBOL.SJS, retrieval times in SYMBOL.SJT and dividends
 * in SYMBOL.SJD. Each file starts with a count line and uses CRLF line ends. The fixtures pin the
 * clock, so every retrieval time written is the same known value. The progress callback can stop
 * the import between symbols, and the result lists the stored symbols, the refusals and the
 * dividend problems. A randomized fixture checks that the import writes byte for byte what
 * AppendQuote writes when called once per matching stock.
 */
#include "TestSupport.h"
#include "base/AppError.h"
#include "base/Clock.h"
#include "files/FilePlatform.h"
#include "files/TextFile.h"
#include "history/HistoryCommit.h"
#include "history/QuoteCsv.h"
#include "history/QuoteImport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

namespace {

using TestSupport::ReadBytes;
using TestSupport::StockList;
using TestSupport::TempFolder;
using TestSupport::WriteBytes;

class QuoteImportTest : public ::testing::Test {
 protected:
  TempFolder folder;
  // Members are built in declaration order, so folder exists and has a path before the store is
  // created on it.
  QuoteHistoryStore store{folder.Path(), Locale::UnitedStates()};

  void SetUp() override {
    // 2001-03-07 is day 36957 counted from 1899-12-30, and 16:20 is 980/1440 = 0.6805555556 of a
    // day, so every .SJT entry written under this clock reads 36957.6805555556.
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });
  }
  // Clears the fixed clock so later tests see the real time again.
  void TearDown() override { Clock::SetNowForTesting({}); }

  QByteArray File(const QString& name) const { return ReadBytes(folder.File(name)); }
  // Only files are listed, sorted by name, so the expected lists below are in alphabetical order.
  QStringList Files() const { return QDir(folder.Path()).entryList(QDir::Files, QDir::Name); }
};

// The fields are symbol, price, date, time and change, then more fields. The price 12 3/8 is
// 12.375 and the change -1/8 is -0.125; the import stores them as 12.38 and -.13.
const char* const ZafLine = "\"ZAF\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,12 1/2,12 1/2,12 1/4,104300";
const char* const BmlLine = "\"BML\",31.05,\"3/7/2001\",\"3:58pm\",+0.45,30.60,31.20,30.55,5200";

// XYZ is held by no stock, so it is passed over without a refusal and leaves no files.
TEST_F(QuoteImportTest, EachLineReachesTheStocksOfItsSymbolWhateverTheOrder) {
  const PortfolioStockList stocks = StockList({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}});
  qint64 lastDone = -1;
  qint64 lastTotal = 0;
  const QStringList lines{L(BmlLine), L("\"XYZ\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1"), L(ZafLine)};
  const QuoteImportResult result = ImportQuoteAnswer(lines, stocks, store, [&](qint64 done, qint64 total) {
    lastDone = done;
    lastTotal = total;
    return true;
  });
  EXPECT_TRUE(result.RefusalMessages().isEmpty());
  EXPECT_EQ(result.StoredSymbols(), (QStringList{L("BML"), L("ZAF")}));
  // The last progress report has done equal to total, so a progress bar driven by it ends full.
  EXPECT_EQ(lastDone, lastTotal);
  EXPECT_EQ(Files(), (QStringList{L("BML.SJS"), L("BML.SJT"), L("ZAF.SJS"), L("ZAF.SJT")}));
  // The stored quote line is date, time, price and change joined by tabs, after a count of 1.
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  // This is the pinned clock's value, written with a dot under the US locale.
  EXPECT_EQ(File(L("BML.SJT")), QByteArray("1\r\n36957.6805555556\r\n"));
}

// The stock is ACMW but the answer spelled it acmw; the file names follow the answer's spelling.
TEST_F(QuoteImportTest, TheAnswersLetterCaseNamesTheFiles) {
  const PortfolioStockList stocks = StockList({{"Acme Widgets", L("ACMW")}});
  ImportQuoteAnswer({L("\"acmw\",1.5,\"3/7/2001\",\"4:00pm\",0,1,1,1,1")}, stocks, store);
  EXPECT_EQ(Files(), (QStringList{L("acmw.SJS"), L("acmw.SJT")}));
}

// ZAF and zaf match ignoring case, yet the history gets one entry and a count of 1, not two.
TEST_F(QuoteImportTest, TwoStocksWithOneSymbolGetOneEntry) {
  const PortfolioStockList stocks = StockList({{"Alpha Foods", L("ZAF")}, {"Alpha Foods Again", L("zaf")}});
  ImportQuoteAnswer({L(ZafLine)}, stocks, store);
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
}

// The lines are an empty line, a line too short to hold a quote, and a line whose quote never
// closes. All three are dropped silently: no refusal and no files for ZAF.
TEST_F(QuoteImportTest, LinesThatGiveNoQuoteAreSkippedAndTheOthersStored) {
  const PortfolioStockList stocks = StockList({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}});
  const QStringList lines{L(""), L("\"ZAF\",12.5"), L("\"ZAF,1,2,3,4,5"), L(BmlLine)};
  EXPECT_TRUE(ImportQuoteAnswer(lines, stocks, store).RefusalMessages().isEmpty());
  EXPECT_EQ(Files(), (QStringList{L("BML.SJS"), L("BML.SJT")}));
}

TEST_F(QuoteImportTest, ASymbolThatCannotNameAFileIsRefusedAndTheOthersStored) {
  // The Data folder sits in a folder of the test's own, so that whatever else lies beside it on this machine
  // cannot be taken for a file the symbol escaped into.
  const QString data = folder.File(L("Data"));
  ASSERT_TRUE(QDir().mkdir(data));
  const QuoteHistoryStore nested(data, Locale::UnitedStates());
  // "../x" matches "../X" ignoring case, but the test still expects only one refusal for that
  // symbol.
  const PortfolioStockList stocks = StockList({{"Alpha Foods", L("ZAF")}, {"Slash", L("../X")}, {"Twice", L("../x")}});
  const QStringList lines{L("\"../X\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1"), L(ZafLine)};
  const QStringList refusals = ImportQuoteAnswer(lines, stocks, nested).RefusalMessages();
  ASSERT_EQ(refusals.size(), 1);
  EXPECT_EQ(refusals.front(), L("The symbol \"../X\" cannot name a quote history file"));
  EXPECT_EQ(QDir(data).entryList(QDir::Files, QDir::Name), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
  // Nothing may appear in the outer folder, which is where "../X.SJS" would resolve.
  EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList());
}

TEST_F(QuoteImportTest, TheServicesNumbersAreStoredAsSentUnderACommaLocale) {
  const QuoteHistoryStore german(folder.Path(), Locale::Germany());
  ImportQuoteAnswer({L(BmlLine), L(ZafLine)}, StockList({{"Beta Mills", L("BML")}, {"Alpha Foods", L("ZAF")}}), german);
  // Under the German locale the prices keep their dots as sent, and the change loses only its
  // leading "+".
  EXPECT_EQ(File(L("BML.SJS")), QByteArray("1\r\n3/7/2001\t3:58pm\t31.05\t0.45\r\n"));
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  // The retrieval time is written by the store, so it takes the locale's comma.
  EXPECT_EQ(File(L("BML.SJT")), QByteArray("1\r\n36957,6805555556\r\n"));
  // Readers take either separator.
  EXPECT_EQ(ParseQuoteNumber(SplitQuoteLine(L("3/7/2001\t3:58pm\t31.05\t0.45")).Price, Locale::Germany()), 31.05L);
}

TEST_F(QuoteImportTest, DamagedAndUnwritableHistoriesAreRefusedAloneEachWithItsPath) {
  // A count line of "x" makes the existing ZAF history unreadable, so it cannot be appended to.
  WriteBytes(folder.File(L("ZAF.SJS")), "x\r\n");
  WriteBytes(folder.File(L("ZAF.SJT")), "x\r\n");
  // 300 characters plus ".SJS" is longer than a file name the system accepts, so creating it fails
  // with ENAMETOOLONG.
  const QString tooLong(300, QLatin1Char('L'));
  const PortfolioStockList stocks = StockList({{"Alpha Foods", L("ZAF")},
                                               {"Beta Mills", L("BML")},
                                               {"Gamma", L("GAM")},
                                               {"Long", tooLong},
                                               {"Slash", L("A/B")}});
  const QStringList lines{
      L(BmlLine), L(ZafLine), QStringLiteral("\"%1\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1").arg(tooLong),
      L("\"A/B\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1"), L("\"GAM\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1")};
  const QuoteImportResult result = ImportQuoteAnswer(lines, stocks, store);

  EXPECT_EQ(result.StoredSymbols(), (QStringList{L("BML"), L("GAM")}));
  const QStringList refusals = result.RefusalMessages();
  ASSERT_EQ(refusals.size(), 3);
  // The refusals come in the order their lines appear in the answer. A damaged history's refusal
  // names the .SJS path and the parse error of its count line.
  EXPECT_EQ(refusals[0], QStringLiteral("The quotes of ZAF (%1) were not stored: 'x' is not a valid integer value")
                             .arg(folder.File(L("ZAF.SJS"))));
  const QString longPath = folder.File(tooLong + L(".SJS"));
  EXPECT_TRUE(refusals[1].startsWith(QStringLiteral("The quotes of %1 (%2) were not stored: ").arg(tooLong, longPath)))
      << refusals[1].toStdString();
  // The system's own reason, in the machine's language.
  EXPECT_TRUE(refusals[1].contains(FilePlatform::ErrorText(ENAMETOOLONG))) << refusals[1].toStdString();
  EXPECT_EQ(refusals[2], L("The symbol \"A/B\" cannot name a quote history file"));
  // The refused history keeps its damaged bytes; it is neither rewritten nor cleared.
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("x\r\n"));
  EXPECT_EQ(File(L("GAM.SJS")), QByteArray("1\r\n3/7/2001\t4:00pm\t1\t0\r\n"));
  EXPECT_EQ(Files(), (QStringList{L("BML.SJS"), L("BML.SJT"), L("GAM.SJS"), L("GAM.SJT"), L("ZAF.SJS"), L("ZAF.SJT")}));
}

TEST_F(QuoteImportTest, CancelStopsBetweenSymbolsAndLeavesEachStoredSymbolWhole) {
  const PortfolioStockList stocks = StockList({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}});
  const QStringList lines{L(ZafLine), L(BmlLine), L("\"ZAF\",13,\"3/8/2001\",\"4:00pm\",0,1,1,1,1")};
  // Asked to stop as soon as the first symbol is in hand.
  const QuoteImportResult result =
      ImportQuoteAnswer(lines, stocks, store, [&lines](qint64 done, qint64) { return done <= lines.size(); });
  EXPECT_TRUE(result.Cancelled);
  ASSERT_EQ(result.Symbols.size(), 1u);
  // Both ZAF lines of the answer land in one history write, so cancelling after ZAF still leaves
  // both entries in place.
  EXPECT_EQ(result.Symbols[0].NewEntries, 2);
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("2\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n3/8/2001\t4:00pm\t13\t0\r\n"));
  // BML was never reached, so none of its files exist.
  EXPECT_EQ(Files(), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
}

TEST_F(QuoteImportTest, AHistoryAnotherProgramChangesMeanwhileGetsTheLinesAppliedToWhatIsThereNow) {
  const PortfolioStockList stocks = StockList({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}});
  bool stored = false;
  ImportQuoteAnswer({L(ZafLine), L(BmlLine)}, stocks, store, [&](qint64 done, qint64) {
    // After ZAF was read and its quote applied, another program stores into ZAF (without waiting for us).
    if (done > 2 && !stored) {
      QuoteHistoryStore(folder.Path(), Locale::UnitedStates()).AppendQuote(L("ZAF"), L("other\tprogram\t1\t0"));
      stored = true;
    }
    return true;
  });
  // The other program's line comes first and the count becomes 2: the import re-applied its line
  // to the file as it is now.
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("2\r\nother\tprogram\t1\t0\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  // Both times are equal because the clock is pinned.
  EXPECT_EQ(File(L("ZAF.SJT")), QByteArray("2\r\n36957.6805555556\r\n36957.6805555556\r\n"));
}

// Histories and answers made at random are stored once by the import and once by AppendQuote, line by
// line for every stock the line names: every file must come out with the same bytes.
class ImportAgainstAppendQuote : public ::testing::Test {
 protected:
  // A fixed seed makes every random history and answer the same on each run, so a failing round
  // can be repeated.
  std::mt19937 random{20240611};

  void SetUp() override { FilePlatform::SetSyncForTesting(false); }
  // Restores the real clock and file syncing, which the tests of this fixture change.
  void TearDown() override {
    Clock::SetNowForTesting({});
    FilePlatform::SetSyncForTesting(true);
  }

  // Returns a value from 0 to n-1; n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  template <typename T, size_t N>
  const T& PickOf(const T (&items)[N]) {
    return items[Pick(int(N))];
  }

  // Quote lines drawn from a few values, so that stored lines and answer lines meet, letter case aside;
  // some hold Windows-1252 letters whose case differs.
  QString RandomQuoteText() {
    static const char* const times[] = {"4:00pm", "4:00PM", "4:01pm", "11:45am", "12:00AM"};
    static const char* const notes[] = {"", "\xE9", "\xC9", "\x9A", "\x8A", "\xFF", "\x9F", "\xB5"};
    static const char* const prices[] = {"12.38", "12.5", "0", "-.13", "1 1/8"};
    // The day is 1 to 3 and the change is always 0, which keeps the number of distinct lines small
    // so that repeats occur.
    return QStringLiteral("3/%1/2001\t%2%3\t%4\t0")
        .arg(1 + Pick(3))
        .arg(L(PickOf(times)), Ansi::Decode(QByteArray(PickOf(notes))), L(PickOf(prices)));
  }

  QByteArray RandomHistoryFile(const QStringList& lines) {
    // Four of the six endings are CRLF, so even a picked odd ending is mostly a normal one.
    static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"};
    QByteArray bytes;
    // About one line in 50 gets a picked ending instead of CRLF.
    for (const QString& line : lines) bytes += *Ansi::Encode(line) + (Pick(50) == 0 ? PickOf(ends) : "\r\n");
    // About one file in ten lacks its final CRLF.
    if (Pick(10) == 0 && bytes.endsWith("\r\n")) bytes.chop(2);
    return bytes;
  }

  // A history of `entries` random quotes; now and then a header that miscounts them.
  void WriteRandomHistory(const QStringList& folders, const QString& symbol, int entries) {
    // One history in eight has a count one higher than the lines that follow.
    QStringList quotes{QString::number(entries + (Pick(8) == 0 ? 1 : 0))};
    QStringList times{QString::number(entries)};
    for (int i = 0; i < entries; ++i) {
      quotes.append(RandomQuoteText());
      // Times range over 36950.5 to 36959.5.
      times.append(QStringLiteral("3695%1.5").arg(Pick(10)));
    }
    const QByteArray quoteBytes = RandomHistoryFile(quotes);
    const QByteArray timeBytes = RandomHistoryFile(times);
    // Both folders get identical bytes, so any difference later comes from the two ways of
    // appending.
    for (const QString& folder : folders) {
      WriteBytes(QDir(folder).filePath(symbol + L(".SJS")), quoteBytes);
      WriteBytes(QDir(folder).filePath(symbol + L(".SJT")), timeBytes);
    }
  }

  static std::vector<std::pair<QString, QByteArray>> FolderBytes(const QString& folder) {
    std::vector<std::pair<QString, QByteArray>> files;
    // Hidden files are listed too, so a hidden file left by either path makes the comparison fail.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
      files.emplace_back(name, ReadBytes(QDir(folder).filePath(name)));
    }
    return files;
  }
};

TEST_F(ImportAgainstAppendQuote, TheSameBytesAsAppendQuoteLineByLine) {
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });
  // Two stocks share a symbol; "caf\u00C9" reaches CAF\u00C9 (only a to z are matched ignoring case) and
  // names the same files; XYZ is held by no stock.
  const PortfolioStockList stocks = StockList(
      {{"Alpha", L("ZAF")}, {"Beta", L("BML")}, {"Beta Again", L("bml")}, {"Cafe", QStringLiteral("CAF\u00C9")}});
  const QStringList spellings[] = {
      {L("ZAF"), L("zaf"), L("Zaf")},
      {L("BML"), L("bml")},
      {QStringLiteral("CAF\u00C9"), QStringLiteral("caf\u00C9"), QStringLiteral("CAF\u00E9")},
      {L("XYZ")}};
  // History lengths around the 5000-line rule, a new history, and one that manual entries pushed past it.
  const int lengths[] = {0, 3, 40, 4990, 4997, 4998, 5003};
  for (int round = 0; round < 10; ++round) {
    TempFolder byImport;
    TempFolder byAppend;
    // The histories are written under ZAF, bml and CAFÉ, spellings that differ from the stocks'
    // own, to test matching ignoring case.
    for (const QString& symbol : {L("ZAF"), L("bml"), QStringLiteral("CAF\u00C9")}) {
      const int entries = PickOf(lengths);
      // For a length of 0, a history with only a count line is written half the time and no file
      // at all the other half.
      if (entries > 0 || Pick(2) == 0) WriteRandomHistory({byImport.Path(), byAppend.Path()}, symbol, entries);
    }
    // Mostly answers of a few lines; one long one that passes the 5000-line rule many times over.
    const int answerLines = round == 0 ? 400 : 1 + Pick(30);
    QStringList answer;
    for (int i = 0; i < answerLines; ++i) {
      const QStringList& symbol = PickOf(spellings);
      const QStringList fields = RandomQuoteText().split(QLatin1Char('\t'));
      answer.append(QStringLiteral("\"%1\",%2,\"%3\",\"%4\",%5,1,1,1,1")
                        .arg(symbol[Pick(int(symbol.size()))], fields[2], fields[0], fields[1], fields[3]));
    }

    const QuoteImportResult result =
        ImportQuoteAnswer(answer, stocks, QuoteHistoryStore(byImport.Path(), Locale::UnitedStates()));
    EXPECT_TRUE(result.RefusalMessages().isEmpty()) << result.RefusalMessages().join(L("\n")).toStdString();
    const QuoteHistoryStore appendStore(byAppend.Path(), Locale::UnitedStates());
    for (const QString& line : answer) {
      const auto quote = ParseQuoteAnswerLine(line);
      // AppendQuote is called once for each stock whose symbol matches, so a BML line is appended
      // twice, once for BML and once for bml. The import must end with the same bytes.
      for (int k = 0; quote && k < stocks.Count(); ++k) {
        if (SameSymbol(quote->Symbol, stocks.Stock(k)->Symbol))
          appendStore.AppendQuote(quote->Symbol, quote->QuoteLine);
      }
    }
    const auto expected = FolderBytes(byAppend.Path());
    const auto actual = FolderBytes(byImport.Path());
    // Same count of files, then same names in the same order, then same bytes.
    ASSERT_EQ(actual.size(), expected.size()) << "round " << round;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(actual[i].first, expected[i].first) << "round " << round;
      EXPECT_TRUE(actual[i].second == expected[i].second)
          << "round " << round << ": " << expected[i].first.toStdString();
    }
  }
}

// A download of many histories is read a batch at a time on several threads: each history still comes out
// as AppendQuote makes it, a damaged one is refused alone, and a stop asked for between two histories of
// one batch keeps exactly those before it.
TEST_F(ImportAgainstAppendQuote, ManyHistoriesComeOutAsAppendQuoteMakesThemAndStopBetweenAnyTwo) {
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });
  constexpr int Count = 150;
  PortfolioStockList stocks;
  // Symbols are padded to three digits, so comparing names in text order matches comparing their
  // numbers; the cut at symbol(100) below depends on this.
  const auto symbol = [](int i) { return QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')); };
  for (int i = 0; i < Count; ++i) {
    auto stock = std::make_shared<TStock>();
    stock->Name = symbol(i);
    stock->Symbol = symbol(i);
    stocks.Add(stock);
  }
  TempFolder byImport;
  TempFolder byAppend;
  const int lengths[] = {0, 3, 4998};
  for (int i = 0; i < Count; ++i) {
    const int entries = PickOf(lengths);
    if (entries > 0) WriteRandomHistory({byImport.Path(), byAppend.Path()}, symbol(i), entries);
  }
  const QString damaged = QDir(byImport.Path()).filePath(symbol(77) + L(".SJT"));
  // The .SJT of S077 claims one entry while its .SJS claims none. Only the import's folder gets
  // this mismatch, so that import must refuse S077.
  WriteBytes(damaged, "1\r\n36957.5\r\n");
  WriteBytes(QDir(byImport.Path()).filePath(symbol(77) + L(".SJS")), "0\r\n");
  QStringList answer;
  for (int i = 0; i < Count; ++i) {
    const QStringList fields = RandomQuoteText().split(QLatin1Char('\t'));
    answer.append(QStringLiteral("\"%1\",%2,\"%3\",\"%4\",%5,1,1,1,1")
                      .arg(symbol(i), fields[2], fields[0], fields[1], fields[3]));
  }
  {
    // A copy of the folder, stopped after the 100th history (of the second batch): only those are stored.
    TempFolder stopped;
    for (const auto& [name, bytes] : FolderBytes(byImport.Path())) WriteBytes(stopped.File(name), bytes);
    const QuoteImportResult result =
        ImportQuoteAnswer(answer, stocks, QuoteHistoryStore(stopped.Path(), Locale::UnitedStates()),
                          [&answer](qint64 done, qint64) { return done < answer.size() + 100; });
    EXPECT_TRUE(result.Cancelled);
    // The refused S077 also counts among the 100 symbol results.
    ASSERT_EQ(result.Symbols.size(), 100u);
    EXPECT_EQ(result.Symbols[99].Symbol, symbol(99));
    const auto fromTheHundredth = [&](const QString& folder) {
      auto files = FolderBytes(folder);
      // Histories from S100 on must be exactly the untouched copies.
      std::erase_if(files, [&](const auto& file) { return file.first < symbol(100); });
      return files;
    };
    EXPECT_TRUE(fromTheHundredth(stopped.Path()) == fromTheHundredth(byImport.Path()));
  }
  const QuoteImportResult result =
      ImportQuoteAnswer(answer, stocks, QuoteHistoryStore(byImport.Path(), Locale::UnitedStates()));
  // Every other history is stored; the only refusal names S077.
  ASSERT_EQ(result.RefusalMessages().size(), 1);
  EXPECT_TRUE(result.RefusalMessages()[0].contains(symbol(77))) << result.RefusalMessages()[0].toStdString();
  const QuoteHistoryStore appendStore(byAppend.Path(), Locale::UnitedStates());
  for (int i = 0; i < Count; ++i) {
    // The reference skips S077, matching the import's refusal.
    if (i != 77) appendStore.AppendQuote(symbol(i), ParseQuoteAnswerLine(answer[i])->QuoteLine);
  }
  auto expected = FolderBytes(byAppend.Path());
  auto actual = FolderBytes(byImport.Path());
  // The S077 files differ between the folders by construction, so they are left out of the
  // comparison.
  const auto withoutDamaged = [&](std::vector<std::pair<QString, QByteArray>>& files) {
    std::erase_if(files, [&](const auto& file) { return file.first.startsWith(symbol(77)); });
  };
  withoutDamaged(expected);
  withoutDamaged(actual);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].first, expected[i].first);
    EXPECT_TRUE(actual[i].second == expected[i].second) << expected[i].first.toStdString();
  }
  // The refused history keeps its mismatched bytes.
  EXPECT_EQ(ReadBytes(damaged), QByteArray("1\r\n36957.5\r\n"));
}

}  // namespace

// ---- Dividends reported with the quotes ----

namespace {

class QuoteImportDividendsTest : public QuoteImportTest {
 protected:
  const PortfolioStockList stocks = StockList({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}});
  // Each event holds a date, an amount and a currency, stored as a tab-separated line in the .SJD
  // file.
  const DividendEvent march1{QDate(2001, 3, 1), L("0.25"), L("USD")};
  const DividendEvent march5{QDate(2001, 3, 5), L("0.3"), L("USD")};
};

TEST_F(QuoteImportDividendsTest, AreKeptBesideTheHistoryOncePerDayWhateverTheDownloadsRepeat) {
  struct Download {
    const char* what;
    QStringList lines;
    QList<SymbolEvents> events;
    int newDividends;          // of ZAF
    QByteArray dividendsFile;  // ZAF.SJD afterwards; empty: none
  };
  const QByteArray one = "2001-03-01\t0.25\tUSD\r\n";
  const QByteArray two = one + "2001-03-05\t0.3\tUSD\r\n";
  // The downloads run in order against the same store, so each row's expectations build on the
  // files the rows before it left.
  const Download downloads[] = {
      {"a dividend with a new quote", {L(ZafLine)}, {{L("ZAF"), {}, {march1}}}, 1, one},
      // The quote stored already: the commit holds the dividends alone.
      {"the same dividend again", {L(ZafLine)}, {{L("zaf"), {}, {march1}}}, 0, one},
      {"a later one, the earlier sent again, under another letter case",
       {L(ZafLine)},
       {{L("zaf"), {}, {march5, march1}}},
       1,
       two},
      // A symbol that got no quote in the answer gets no dividend either.
      {"a dividend of a symbol without a quote", {L(ZafLine)}, {{L("BML"), {}, {march1}}}, 0, two},
  };
  for (const Download& d : downloads) {
    // An empty callback means no progress reporting and no way to cancel.
    const QuoteImportResult result = ImportQuoteAnswer(d.lines, stocks, store, {}, d.events);
    // Only ZAF has a quote line, so there is one symbol result even when the events name BML.
    ASSERT_EQ(result.Symbols.size(), 1) << d.what;
    EXPECT_EQ(result.Symbols.front().NewDividends, d.newDividends) << d.what;
    EXPECT_TRUE(result.DividendProblems().isEmpty()) << d.what;
    EXPECT_EQ(File(L("ZAF.SJD")), d.dividendsFile) << d.what;
  }
  // The BML dividend never created a BML.SJD, and no BML quote files exist either.
  EXPECT_EQ(Files(), (QStringList{L("ZAF.SJD"), L("ZAF.SJS"), L("ZAF.SJT")}));
}

TEST_F(QuoteImportDividendsTest, ADamagedDividendsFileCostsTheDividendsNotTheQuote) {
  // A line that holds no day makes the dividends file unreadable.
  WriteBytes(folder.File(L("ZAF.SJD")), "not a day\r\n");
  const QuoteImportResult result = ImportQuoteAnswer({L(ZafLine)}, stocks, store, {}, {{L("ZAF"), {}, {march1}}});
  ASSERT_EQ(result.Symbols.size(), 1);
  // The quote is still stored; only the dividend step fails.
  EXPECT_EQ(result.Symbols.front().Result, SymbolImport::Outcome::Stored);
  EXPECT_EQ(result.Symbols.front().NewDividends, 0);
  ASSERT_EQ(result.DividendProblems().size(), 1);
  EXPECT_TRUE(result.DividendProblems().front().contains(L("ZAF.SJD")))
      << result.DividendProblems().front().toStdString();
  // The unreadable dividends file keeps its bytes.
  EXPECT_EQ(File(L("ZAF.SJD")), "not a day\r\n");
  EXPECT_EQ(result.Symbols.front().NewEntries, 1);
  EXPECT_TRUE(File(L("ZAF.SJS")).startsWith("1\r\n"));
}

}  // namespace
