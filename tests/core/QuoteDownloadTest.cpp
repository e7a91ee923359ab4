#include "AppError.h"
#include "Clock.h"
#include "QuoteDownload.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::WriteBytes;

QString L(const char* text) { return QString::fromLatin1(text); }

StockPtr MakeStock(const QString& name, const QString& symbol) {
  auto stock = std::make_shared<TStock>();
  stock->Name = name;
  stock->Symbol = symbol;
  return stock;
}

PortfolioStockList Stocks(std::initializer_list<std::pair<const char*, QString>> stocks) {
  PortfolioStockList list;
  for (const auto& [name, symbol] : stocks) list.Add(MakeStock(L(name), symbol));
  return list;
}

TEST(QuoteRequest, SymbolsInStockNameOrderJoinedWithPlus) {
  EXPECT_EQ(QuoteRequestPath(QuoteSymbolList(Stocks({{"Beta Mills", L("BML")}, {"Alpha Foods", L("ZAF")}}))),
            L("/d/quotes.csv?s=ZAF+BML&f=sl1d1t1c1ohgv&e=.csv"));
  EXPECT_EQ(QuoteRequestPath(QuoteSymbolList(Stocks({{"Only", L("ABC")}}))),
            L("/d/quotes.csv?s=ABC&f=sl1d1t1c1ohgv&e=.csv"));
  // As stored: no change of case, duplicates sent twice.
  EXPECT_EQ(QuoteSymbolList(Stocks({{"A", L("acmw")}, {"B", L("GLX")}, {"C", L("acmw")}})), L("acmw+GLX+acmw"));
}

TEST(QuoteRequest, OnlyCharactersThatWouldBreakTheRequestAreEscaped) {
  const std::pair<QString, const char*> cases[] = {
      {L("^GSPC"), "^GSPC"},
      {L("BRK.B"), "BRK.B"},
      {L("BRK-B"), "BRK-B"},
      {L("BRK B"), "BRK%20B"},
      {L("A&B"), "A%26B"},
      {L("X+Y"), "X%2BY"},
      {L("50%"), "50%25"},
      {L("A#1"), "A%231"},
      {QStringLiteral("CAF\u00C9"), "CAF%C9"},
      {QStringLiteral("\u20AC"), "%80"},
  };
  for (const auto& [symbol, sent] : cases) {
    EXPECT_EQ(QuoteSymbolList(Stocks({{"Stock", symbol}})), L(sent)) << symbol.toStdString();
  }
}

TEST(QuoteRequest, ServiceAddress) {
  EXPECT_EQ(QuoteServiceAddress({}), L("http://download.finance.yahoo.com:80"));
  EXPECT_EQ(QuoteServiceAddress(L("http://127.0.0.1:8765")), L("http://127.0.0.1:8765"));
  EXPECT_EQ(QuoteServiceAddress(L("http://127.0.0.1:8765/")), L("http://127.0.0.1:8765"));
  EXPECT_EQ(QuoteServiceAddress(L("https://quotes.example")), L("https://quotes.example"));
  for (const char* bad : {"127.0.0.1:8765", "ftp://quotes.example", "http://quotes.example/d", "http://",
                          "http://quotes.example?x=1", "http://user@quotes.example", "file:///etc/passwd"}) {
    try {
      QuoteServiceAddress(L(bad));
      ADD_FAILURE() << bad << " was accepted";
    } catch (const AppError& error) {
      EXPECT_TRUE(error.Message().contains(L(bad))) << error.Message().toStdString();
      EXPECT_TRUE(error.Message().contains(L("ZELMOOR_QUOTE_URL")));
    }
  }
}

TEST(QuoteRequest, ReasonPhraseOfTheStatusLine) {
  const std::pair<QByteArray, const char*> cases[] = {
      {"HTTP/1.1 404 Not Found\r\n", "Not Found"},
      {"HTTP/1.0 503 Service Unavailable\r\n", "Service Unavailable"},
      {"HTTP/1.1 404\r\n", ""},
      {"HTTP/1.1 404 \r\n", ""},
      {"", ""},
  };
  for (const auto& [line, reason] : cases) EXPECT_EQ(StatusLineReason(line), L(reason)) << line.toStdString();
}

class StoreDownloadedQuotesTest : public ::testing::Test {
 protected:
  TempFolder folder;
  QuoteHistoryStore store{folder.Path(), Locale::UnitedStates()};

  void SetUp() override {
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });
  }
  void TearDown() override { Clock::SetNowForTesting({}); }

  QByteArray File(const QString& name) const { return ReadBytes(folder.File(name)); }
  QStringList Files() const { return QDir(folder.Path()).entryList(QDir::Files, QDir::Name); }
};

const char* const ZafLine = "\"ZAF\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,12 1/2,12 1/2,12 1/4,104300";
const char* const BmlLine = "\"BML\",31.05,\"3/7/2001\",\"3:58pm\",+0.45,30.60,31.20,30.55,5200";

TEST_F(StoreDownloadedQuotesTest, EachLineReachesTheStocksOfItsSymbolWhateverTheOrder) {
  const PortfolioStockList stocks = Stocks({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}});
  QList<int> seen;
  const QStringList lines{L(BmlLine), L("\"XYZ\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1"), L(ZafLine)};
  EXPECT_TRUE(StoreDownloadedQuotes(lines, stocks, store, [&seen](int i) { seen.append(i); }).isEmpty());
  EXPECT_EQ(seen, (QList<int>{0, 1, 2}));
  EXPECT_EQ(Files(), (QStringList{L("BML.SJS"), L("BML.SJT"), L("ZAF.SJS"), L("ZAF.SJT")}));
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  EXPECT_EQ(File(L("BML.SJT")), QByteArray("1\r\n36957.6805555556\r\n"));
}

TEST_F(StoreDownloadedQuotesTest, TheAnswersLetterCaseNamesTheFiles) {
  const PortfolioStockList stocks = Stocks({{"Acme Widgets", L("ACMW")}});
  StoreDownloadedQuotes({L("\"acmw\",1.5,\"3/7/2001\",\"4:00pm\",0,1,1,1,1")}, stocks, store);
  EXPECT_EQ(Files(), (QStringList{L("acmw.SJS"), L("acmw.SJT")}));
}

TEST_F(StoreDownloadedQuotesTest, TwoStocksWithOneSymbolGetOneEntry) {
  const PortfolioStockList stocks = Stocks({{"Alpha Foods", L("ZAF")}, {"Alpha Foods Again", L("zaf")}});
  StoreDownloadedQuotes({L(ZafLine)}, stocks, store);
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
}

TEST_F(StoreDownloadedQuotesTest, LinesThatGiveNoQuoteAreSkippedAndTheOthersStored) {
  const PortfolioStockList stocks = Stocks({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}});
  const QStringList lines{L(""), L("\"ZAF\",12.5"), L("\"ZAF,1,2,3,4,5"), L(BmlLine)};
  EXPECT_TRUE(StoreDownloadedQuotes(lines, stocks, store).isEmpty());
  EXPECT_EQ(Files(), (QStringList{L("BML.SJS"), L("BML.SJT")}));
}

TEST_F(StoreDownloadedQuotesTest, ASymbolThatCannotNameAFileIsRefusedAndTheOthersStored) {
  const PortfolioStockList stocks = Stocks({{"Alpha Foods", L("ZAF")}, {"Slash", L("../X")}, {"Twice", L("../x")}});
  const QStringList lines{L("\"../X\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1"), L(ZafLine)};
  const QStringList refusals = StoreDownloadedQuotes(lines, stocks, store);
  ASSERT_EQ(refusals.size(), 1);
  EXPECT_EQ(refusals.front(), L("The symbol \"../X\" cannot name a quote history file"));
  EXPECT_EQ(Files(), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
  EXPECT_TRUE(QDir(folder.Path() + L("/..")).entryList({L("X.*")}, QDir::Files).isEmpty());
}

TEST_F(StoreDownloadedQuotesTest, TheServicesNumbersAreStoredAsSentUnderACommaLocale) {
  const QuoteHistoryStore german(folder.Path(), Locale::Germany());
  StoreDownloadedQuotes({L(BmlLine), L(ZafLine)}, Stocks({{"Beta Mills", L("BML")}, {"Alpha Foods", L("ZAF")}}),
                        german);
  EXPECT_EQ(File(L("BML.SJS")), QByteArray("1\r\n3/7/2001\t3:58pm\t31.05\t0.45\r\n"));
  EXPECT_EQ(File(L("ZAF.SJS")), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  EXPECT_EQ(File(L("BML.SJT")), QByteArray("1\r\n36957,6805555556\r\n"));
  // Readers take either separator.
  EXPECT_EQ(ParseQuoteNumber(SplitQuoteLine(L("3/7/2001\t3:58pm\t31.05\t0.45")).Price, Locale::Germany()), 31.05L);
}

TEST_F(StoreDownloadedQuotesTest, ADamagedHistoryEndsTheStoringAndKeepsWhatWasStored) {
  WriteBytes(folder.File(L("ZAF.SJS")), "x\r\n");
  WriteBytes(folder.File(L("ZAF.SJT")), "x\r\n");
  const PortfolioStockList stocks = Stocks({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}, {"Gamma", L("GAM")}});
  const QStringList lines{L(BmlLine), L(ZafLine), L("\"GAM\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1")};
  try {
    StoreDownloadedQuotes(lines, stocks, store);
    ADD_FAILURE() << "no error";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), L("'x' is not a valid integer value"));
  }
  EXPECT_EQ(File(L("BML.SJS")), QByteArray("1\r\n3/7/2001\t3:58pm\t31.05\t0.45\r\n"));
  EXPECT_FALSE(Files().contains(L("GAM.SJS")));
}

}  // namespace
