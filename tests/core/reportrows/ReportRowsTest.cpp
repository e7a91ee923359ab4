#include "TestSupport.h"
#include "base/AppError.h"
#include "files/TextFile.h"
#include "reportrows/ReportRows.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using TestSupport::Error;
using TestSupport::Money;
using TestSupport::TempFolder;
using TestSupport::US;
using TestSupport::WriteBytes;

StockPtr MakeStock(const QString& name, const QString& symbol, qint32 shares, Currency paid) {
  auto stock = std::make_shared<TStock>();
  stock->Name = name;
  stock->Symbol = symbol;
  stock->SharesOwned = shares;
  stock->BoughtPrice = paid;
  return stock;
}

// The portfolio and history of the worked examples: Acme Widgets with three quotes, Bolt Co without any.
class ReportRowsTest : public ::testing::Test {
 protected:
  TempFolder folder;
  QuoteHistoryStore store{folder.Path(), US};
  PortfolioStockList stocks;

  void SetUp() override {
    stocks.Add(MakeStock(QStringLiteral("Acme Widgets"), QStringLiteral("ACMW"), 100, Money(10.5)));
    stocks.Add(MakeStock(QStringLiteral("Bolt Co"), QStringLiteral("BOLT"), 50, Money(20)));
    WriteHistory(
        QStringLiteral("ACMW"),
        "3\r\n3/5/2001\t4:01PM\t12.5\t-0.25\r\n3/6/2001\t4:00PM\t12.75\t0.25\r\n3/7/2001\t11:32AM\t13.1\t0.35\r\n",
        "3\r\n36955.6875\r\n36956.6979166667\r\n36957.4861111111\r\n");
  }

  void WriteHistory(const QString& symbol, const QByteArray& quotes, const QByteArray& times) {
    WriteBytes(folder.File(symbol + QStringLiteral(".SJS")), quotes);
    WriteBytes(folder.File(symbol + QStringLiteral(".SJT")), times);
  }

  // Every row of a report as one run prints them.
  std::vector<QuoteReportRow> Run(const QuoteReportRows& rows, const Locale& locale = US) {
    QuoteReportTotals totals;
    std::vector<QuoteReportRow> printed;
    for (int k = 0; k < rows.Names.size(); ++k) printed.push_back(QuoteReportRowAt(k, rows, stocks, totals, locale));
    return printed;
  }
};

QStringList Figures(const QuoteReportRow& row) {
  return {row.Date, row.LastTrade, row.Price, row.Change, row.Shares, row.Bought, row.Worth, row.PlusMinus};
}

TEST_F(ReportRowsTest, LatestQuotesOfTheWorkedExample) {
  const QuoteReportRows rows = BuildLatestQuotesRows(stocks, store);
  EXPECT_EQ(rows.Names, (QStringList{"Acme Widgets", "Bolt Co", "TOTALS"}));
  EXPECT_EQ(rows.Lines, (QStringList{"3/7/2001\t11:32AM\t13.1\t0.35", "NO DATA\t0\t0\t0", " \t \t \t "}));

  const auto printed = Run(rows);
  EXPECT_EQ(Figures(printed[0]),
            (QStringList{"3/7/2001", "11:32AM", "13.1", "0.35", "100", "10.5", "1310.00", "260.00"}));
  EXPECT_EQ(Figures(printed[1]), (QStringList{"NO DATA", "0", "0", "0", "50", "20", "0.00", "-1000.00"}));
  EXPECT_EQ(Figures(printed[2]), (QStringList{" ", " ", " ", " ", "150", "", "1310.00", "-740.00"}));
  // Lines along the top of the first row and of the totals row only; the totals figures in bold.
  EXPECT_TRUE(printed[0].TopLine);
  EXPECT_FALSE(printed[1].TopLine);
  EXPECT_TRUE(printed[2].TopLine);
  EXPECT_FALSE(printed[0].Bold || printed[1].Bold);
  EXPECT_TRUE(printed[2].Bold);
}

TEST_F(ReportRowsTest, PastQuotesTakeTheLastRetrievalOfTheDay) {
  const QuoteReportRows rows = BuildPastQuotesRows(stocks, store, 36956);
  const auto printed = Run(rows);
  EXPECT_EQ(Figures(printed[0]),
            (QStringList{"3/6/2001", "4:00PM", "12.75", "0.25", "100", "10.5", "1275.00", "225.00"}));
  EXPECT_EQ(printed[1].Date, QStringLiteral("NO DATA"));

  // Two downloads on one day: the later one. The trade date written in the line plays no part.
  const QuoteHistoryLines twice{{"3", "1/1/1999\tearly\t1\t0", "1/1/1999\tlate\t2\t0", "x\tnext day\t3\t0"},
                                {"3", "36956.25", "36956.75", "36957.1"}};
  EXPECT_EQ(PastQuoteLine(twice, 36956, US), QStringLiteral("1/1/1999\tlate\t2\t0"));
  EXPECT_EQ(PastQuoteLine(twice, 36955, US), NoDataLine());
  // A header of 0 means no data whatever the file holds.
  EXPECT_EQ(PastQuoteLine({{"0", "a\tb\t1\t0"}, {"0", "36956.5"}}, 36956, US), NoDataLine());
  // A retrieval time without a quote line beside it is never read past the end of the quotes.
  EXPECT_EQ(PastQuoteLine({{"2", "a\tb\t1\t0"}, {"2", "36955.5", "36956.5"}}, 36956, US), NoDataLine());
  EXPECT_EQ(Error([&] {
              PastQuoteLine({{"1", "q"}, {"1", "soon"}}, 36956, US);
            }),
            QStringLiteral("'soon' is not a valid floating point value"));
}

TEST_F(ReportRowsTest, NumberFormatsAndRounding) {
  struct Case {
    const char* price;
    qint32 shares;
    double paid;
    const char* bought;
    const char* worth;
    const char* plusMinus;
  } cases[] = {
      {"1234567.891", 1, 0, "0", "1234567.90", "1234567.90"},  // eight significant digits, then two decimals
      {"10", 3, 12.125, "12.125", "30.00", "-6.38"},           // a cost above the worth: leading minus
      {"0.125", 1, 0, "0", "0.13", "0.13"},                    // one row: half away from zero
      {"N/A", 10, 2, "2", "0.00", "-20.00"},                   // a price that is not a number counts as 0
      {"", 10, 2, "2", "0.00", "-20.00"},
  };
  for (const Case& c : cases) {
    stocks.Clear();
    stocks.Add(MakeStock(QStringLiteral("S"), QStringLiteral("S"), c.shares, Money(c.paid)));
    QuoteReportRows rows{
        {"S", "TOTALS"}, {QStringLiteral("d\tt\t%1\t0").arg(QLatin1String(c.price)), TotalsLine()}, {}};
    const QuoteReportRow row = Run(rows)[0];
    EXPECT_EQ(row.Bought, QLatin1String(c.bought)) << c.price;
    EXPECT_EQ(row.Worth, QLatin1String(c.worth)) << c.price;
    EXPECT_EQ(row.PlusMinus, QLatin1String(c.plusMinus)) << c.price;
  }
}

TEST_F(ReportRowsTest, TotalsAreRoundedToTheEvenCent) {
  // Two rows worth 0.0625 each print 0.06; their total of 0.125 goes to the even cent, 0.12, where a single
  // row worth 0.125 prints 0.13.
  stocks.Clear();
  stocks.Add(MakeStock(QStringLiteral("A"), QStringLiteral("A"), 1, 0));
  stocks.Add(MakeStock(QStringLiteral("B"), QStringLiteral("B"), 1, 0));
  const QuoteReportRows rows{{"A", "B", "TOTALS"}, {"d\tt\t0.0625\t0", "d\tt\t0.0625\t0", TotalsLine()}, {}};
  const auto printed = Run(rows);
  EXPECT_EQ(printed[0].Worth, QStringLiteral("0.06"));
  EXPECT_EQ(printed[2].Worth, QStringLiteral("0.12"));
  EXPECT_EQ(printed[2].Shares, QStringLiteral("2"));
}

TEST_F(ReportRowsTest, PricesWithEitherSeparatorUnderACommaLocale) {
  const Locale de = Locale::Germany();
  const QuoteReportRows rows{
      {"Acme Widgets", "Bolt Co", "TOTALS"}, {"d\tt\t13.1\t0", "d\tt\t2,5\t0", TotalsLine()}, {}};
  const auto printed = Run(rows, de);
  EXPECT_EQ(printed[0].Worth, QStringLiteral("1310,00"));
  EXPECT_EQ(printed[0].Bought, QStringLiteral("10,5"));
  EXPECT_EQ(printed[1].Worth, QStringLiteral("125,00"));
  EXPECT_EQ(printed[2].PlusMinus, QStringLiteral("-615,00"));
}

TEST_F(ReportRowsTest, RowsFollowTheirStockWhenThePortfolioChanges) {
  const QuoteReportRows rows = BuildLatestQuotesRows(stocks, store);
  // A stock added before both, a split of Acme Widgets, and Bolt Co deleted: rows keep their own stock,
  // Acme Widgets shows its new holding and Bolt Co the one it had when the report opened.
  stocks.Add(MakeStock(QStringLiteral("Aardvark"), QStringLiteral("AARD"), 7, Money(1)));
  stocks.Stock(stocks.IndexOf(QStringLiteral("Acme Widgets")))->SharesOwned = 200;
  stocks.RemoveAt(stocks.IndexOf(QStringLiteral("Bolt Co")));
  const auto printed = Run(rows);
  EXPECT_EQ(printed[0].Shares, QStringLiteral("200"));
  EXPECT_EQ(printed[0].Worth, QStringLiteral("2620.00"));
  EXPECT_EQ(printed[1].Shares, QStringLiteral("50"));
  EXPECT_EQ(printed[1].Bought, QStringLiteral("20"));
  EXPECT_EQ(printed[2].Shares, QStringLiteral("250"));

  // With every stock gone a row still prints; a row position beyond the rows prints nothing.
  stocks.Clear();
  EXPECT_EQ(Run(rows)[2].Shares, QStringLiteral("150"));
  QuoteReportTotals totals;
  EXPECT_TRUE(QuoteReportRowAt(3, rows, stocks, totals, US).Shares.isEmpty());
}

TEST_F(ReportRowsTest, FiguresBeyondTheRangeOfMoneyDoNotOverflow) {
  stocks.Clear();
  stocks.Add(MakeStock(QStringLiteral("A"), QStringLiteral("A"), std::numeric_limits<qint32>::max(), Money(1e9)));
  stocks.Add(MakeStock(QStringLiteral("B"), QStringLiteral("B"), std::numeric_limits<qint32>::max(), Money(1e9)));
  const QuoteReportRows rows{
      {"A", "B", "TOTALS"}, {"d\tt\t900000000000\t0", "d\tt\t900000000000\t0", TotalsLine()}, {}};
  const auto printed = Run(rows);
  EXPECT_FALSE(printed[2].Worth.isEmpty());
  EXPECT_EQ(printed[2].Shares, QStringLiteral("4294967294"));
}

TEST_F(ReportRowsTest, LatestQuoteReadsOnlyTheEndsButEqualsReadingTheWholeFile) {
  const auto wholeFile = [&](const QString& symbol) {
    const QStringList lines = store.LoadQuoteHistory(symbol).QuoteLines;
    return HistoryHeader(lines) <= 0 || lines.size() < 2 ? NoDataLine() : lines.back();
  };
  // Long histories, lines ends of every kind, and a header of 0 before lines that are still there.
  QByteArray quotes = "4999\r\n";
  QByteArray times = "4999\r\n";
  for (int i = 1; i <= 4999; ++i) {
    quotes += "1/1/2000\t4:00pm\t" + QByteArray::number(i) + ".25\t0\r\n";
    times += QByteArray::number(36000 + i) + ".5\r\n";
  }
  WriteHistory(QStringLiteral("LONG"), quotes, times);
  WriteHistory(QStringLiteral("LF"), "2\na\tb\t1\t0\nc\td\t\xe9\t1\n", "2\n1\n2\n");
  WriteHistory(QStringLiteral("CR"), "2\ra\tb\t1\t0\rc\td\t2\t1", "2\r1\r2");
  WriteHistory(QStringLiteral("ZERO"), "0\r\na\tb\t1\t0\r\n", "0\r\n1\r\n");
  WriteHistory(QStringLiteral("BLANK"), "1\r\n\r\n", "1\r\n1\r\n");
  for (const char* symbol : {"ACMW", "LONG", "LF", "CR", "ZERO", "BLANK"}) {
    EXPECT_EQ(LatestQuoteLine(store, QLatin1String(symbol)), wholeFile(QLatin1String(symbol))) << symbol;
  }
  EXPECT_EQ(LatestQuoteLine(store, QStringLiteral("LONG")), QStringLiteral("1/1/2000\t4:00pm\t4999.25\t0"));
  EXPECT_EQ(LatestQuoteLine(store, QStringLiteral("long")), LatestQuoteLine(store, QStringLiteral("LONG")));
  EXPECT_EQ(LatestQuoteLine(store, QStringLiteral("LF")), QStringLiteral("c\td\t\u00e9\t1"));

  // No file, a symbol that cannot name a file, a header announcing entries that are not there.
  EXPECT_EQ(LatestQuoteLine(store, QStringLiteral("NONE")), NoDataLine());
  EXPECT_EQ(LatestQuoteLine(store, QStringLiteral("A/B")), NoDataLine());
  WriteBytes(folder.File(QStringLiteral("ONLY.SJS")), "3\r\n");
  EXPECT_EQ(LatestQuoteLine(store, QStringLiteral("ONLY")), NoDataLine());
  // An empty file or a header that is not a number stops the report with the conversion error.
  WriteBytes(folder.File(QStringLiteral("EMPTY.SJS")), "");
  EXPECT_EQ(Error([&] { LatestQuoteLine(store, QStringLiteral("EMPTY")); }),
            QStringLiteral("'' is not a valid integer value"));
  WriteBytes(folder.File(QStringLiteral("WORD.SJS")), "three\r\nx\r\n");
  EXPECT_EQ(Error([&] { LatestQuoteLine(store, QStringLiteral("WORD")); }),
            QStringLiteral("'three' is not a valid integer value"));
}

TEST(FirstAndLastLine, AgreesWithSplittingTheWholeFileAtEveryReadSize) {
  TempFolder folder;
  std::vector<QByteArray> contents = {"",
                                      "3",
                                      "3\r\n",
                                      "\r\n",
                                      "\n\n\n",
                                      "3\r\na\r\nb",
                                      "3\r\na\r\nb\r\n",
                                      "3\na\nb\n",
                                      "3\ra\rb\r",
                                      "3\r\na\r\r\n",
                                      "3\r\n\r\n",
                                      "3\n\r",
                                      "12\r\n" + QByteArray(50, 'x') + "\r\n" + QByteArray(30, 'y'),
                                      QByteArray(40, 'z') + "\r\n",
                                      "\x80\x99\r\n\x9f\xff"};
  // Random mixtures of short lines and line ends reach the boundaries the fixed cases miss.
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', '\r', '\n'};
  for (int i = 0; i < 200; ++i) {
    QByteArray bytes;
    const int length = int(random() % 24);
    for (int j = 0; j < length; ++j) bytes += alphabet[random() % 4];
    contents.push_back(bytes);
  }
  for (const QByteArray& bytes : contents) {
    const QString path = folder.File(QStringLiteral("f.txt"));
    WriteBytes(path, bytes);
    const QStringList lines = ReadAnsiLines(path);
    for (const qint64 chunk : {1, 2, 3, 5, 4096}) {
      const FirstAndLastLine ends = ReadFirstAndLastLine(path, chunk);
      const std::string where = bytes.toPercentEncoding().toStdString() + " read by " + std::to_string(chunk);
      EXPECT_EQ(ends.LineCount, std::min<qsizetype>(lines.size(), 2)) << where;
      EXPECT_EQ(ends.First, lines.value(0)) << where;
      EXPECT_EQ(ends.Last, lines.isEmpty() ? QString() : lines.back()) << where;
    }
  }
}

TEST(StockListRows, TheWorkedExampleAndTheRoundingOfPrices) {
  PortfolioStockList stocks;
  stocks.Add(MakeStock(QStringLiteral("Bolt Co"), QStringLiteral("BOLT"), 50, Money(20)));
  stocks.Add(MakeStock(QStringLiteral("Acme Widgets"), QStringLiteral("ACMW"), 100, Money(10.5)));
  stocks.Add(MakeStock(QStringLiteral("Cog"), QStringLiteral("COG"), -3, Money(10.125)));
  const auto rows = StockListRows(stocks, US);
  ASSERT_EQ(rows.size(), 3u);
  const auto texts = [](const StockListRow& r) {
    return QStringList{r.Name, r.Symbol, r.Shares, r.PricePerShare, r.Cost};
  };
  EXPECT_EQ(texts(rows[0]), (QStringList{"Acme Widgets", "ACMW", "100", "10.50", "1050.00"}));
  EXPECT_EQ(texts(rows[1]), (QStringList{"Bolt Co", "BOLT", "50", "20.00", "1000.00"}));
  EXPECT_EQ(texts(rows[2]), (QStringList{"Cog", "COG", "-3", "10.13", "-30.38"}));
  EXPECT_EQ(StockListRowOf(*stocks.Stock(0), Locale::Germany()).Cost, QStringLiteral("1050,00"));
}

TEST_F(ReportRowsTest, SingleStockGridOfTheWorkedExample) {
  const QuoteHistoryLines history = store.LoadQuoteHistory(QStringLiteral("ACMW"));
  ASSERT_EQ(SingleStockEntryCount(history), 3);
  const auto texts = [&](int entry) {
    const SingleStockGridRow row = SingleStockGridRowAt(history, entry, US);
    return QStringList{row.Retrieved, row.LastTrade, row.SharePrice, row.Change};
  };
  EXPECT_EQ(texts(1), (QStringList{"3/5/2001 4:30:00 PM", "4:01PM", "12.5", "-0.25"}));
  EXPECT_EQ(texts(2), (QStringList{"3/6/2001 4:45:00 PM", "4:00PM", "12.75", "0.25"}));
  EXPECT_EQ(texts(3), (QStringList{"3/7/2001 11:40:00 AM", "11:32AM", "13.1", "0.35"}));

  // A manual entry shows its date alone; a short line leaves the missing fields empty.
  EXPECT_EQ(SingleStockGridRowAt({{"1", "d\t12:00AM"}, {"1", "36957"}}, 1, US).Retrieved, QStringLiteral("3/7/2001"));
  EXPECT_TRUE(SingleStockGridRowAt({{"1", "d\t12:00AM"}, {"1", "36957"}}, 1, US).SharePrice.isEmpty());
  // Entries beyond what the lists hold are neither counted nor read.
  EXPECT_EQ(SingleStockEntryCount({{"2000000000", "a\tb\t1\t0"}, {"2000000000", "1"}}), 1);
  EXPECT_EQ(SingleStockEntryCount({{"-4"}, {"-4"}}), 0);
  EXPECT_TRUE(SingleStockGridRowAt({{"2", "a", "b"}, {"2", "1"}}, 2, US).Retrieved.isEmpty());
  EXPECT_EQ(Error([&] {
              SingleStockGridRowAt({{"1", "a"}, {"1", "x"}}, 1, US);
            }),
            QStringLiteral("'x' is not a valid floating point value"));
}

TEST_F(ReportRowsTest, SingleStockReportRange) {
  const QuoteHistoryLines history = store.LoadQuoteHistory(QStringLiteral("ACMW"));
  const DateTimeValue from = DateTimeToValue(QDate(2001, 3, 6), RangeStartTime());
  const DateTimeValue to = DateTimeToValue(QDate(2001, 3, 7), RangeEndTime());
  const SingleReportRows rows = QuotesRetrievedBetween(history, from, to, US);
  EXPECT_EQ(rows.Times, (QStringList{"3/6/2001 4:45:00 PM", "3/7/2001 11:40:00 AM"}));
  EXPECT_EQ(rows.Lines, (QStringList{"3/6/2001\t4:00PM\t12.75\t0.25", "3/7/2001\t11:32AM\t13.1\t0.35"}));
  EXPECT_EQ(DateRangeText(from, to, US), QStringLiteral("3/6/2001-3/7/2001"));

  // One day: midnight (a manual entry) and 23:59:00 as stored with 15 digits are in, 23:59:30 is out.
  const QuoteHistoryLines day{{"4", "midnight", "noon", "last minute", "too late"},
                              {"4", "36957", "36957.5", "36957.9993055556", "36957.9996527778"}};
  const SingleReportRows oneDay = QuotesRetrievedBetween(day, DateTimeToValue(QDate(2001, 3, 7), RangeStartTime()),
                                                         DateTimeToValue(QDate(2001, 3, 7), RangeEndTime()), US);
  EXPECT_EQ(oneDay.Lines, (QStringList{"midnight", "noon", "last minute"}));
  EXPECT_EQ(oneDay.Times.front(), QStringLiteral("3/7/2001"));

  // Lists of different lengths are paired only as far as both go.
  const QuoteHistoryLines uneven{{"3", "a", "b", "c"}, {"3", "36957.5"}};
  EXPECT_EQ(QuotesRetrievedBetween(uneven, 0, 99999, US).Lines, QStringList{"a"});
  EXPECT_TRUE(QuotesRetrievedBetween(history, to, to + 5, US).Lines.isEmpty());
}

}  // namespace
