/*
 * Tests CheckStockEntry, which turns the four typed fields of a stock into a new TStock or a
 * message. It checks them against the existing list and the locale's decimal separator. The third
 * argument is the stock being edited, or null for a new one. With it, the stock's own name and
 * unchanged stored symbol pass. No Stock and an empty Message means a required field is empty and
 * there is nothing to report.
 */
#include "portfolio/PortfolioMessages.h"
#include "portfolio/StockEntry.h"

#include <gtest/gtest.h>

namespace {

// Each record is copied into its own shared TStock, so the list's entries can be compared by
// pointer.
PortfolioStockList StocksWith(std::initializer_list<TStock> records) {
  PortfolioStockList stocks;
  for (const TStock& record : records) stocks.Add(std::make_shared<TStock>(record));
  return stocks;
}

// Fields are checked in order and the first fault wins. The first rows use "x" for price and
// amount, so an error about them would show that the check went past the empty field. A symbol is
// trimmed before its blanks are refused, and 2147483648 is one past the largest qint32.
TEST(StockEntry, StopsAtTheFirstWrongFieldWithItsMessage) {
  const PortfolioStockList stocks = StocksWith({{"Acme", "ACME", 0, 0}});
  const struct {
    TypedStock typed;
    QString message;  // empty: stops without a word
  } cases[] = {
      {{"", "ACME", "x", "x"}, {}},
      {{"Globex", "", "x", "x"}, {}},
      {{"Globex", "   ", "x", "x"}, {}},
      {{"Glo\tbex", "GLX", "", ""}, "The company name cannot hold a TAB."},
      {{"Globex \u4E2D", "GLX", "", ""},
       "The company name cannot hold a character that the portfolio file cannot hold."},
      {{"Globex", "G\tX", "", ""}, "The stock symbol cannot hold a TAB."},
      {{"Globex", " ab c ", "", ""}, "The stock symbol cannot hold a blank."},
      {{"Globex", "G/X", "", ""},
       "The stock symbol cannot hold \"/\": symbols hold only letters, digits and . - ^ = _ &."},
      {{"Globex", "GLX+", "", ""},
       "The stock symbol cannot hold \"+\": symbols hold only letters, digits and . - ^ = _ &."},
      {{"Globex", "GL\u00C9", "", ""},
       "The stock symbol cannot hold \"\u00C9\": symbols hold only letters, digits and . - ^ = _ &."},
      {{"Globex", "..", "", ""}, Messages::StockSymbolCannotNameFiles()},
      {{"Globex", "GLX", "12.3.4", "x"}, "12.3.4 is not a valid purchase price."},
      {{"Globex", "GLX", "1,5", ""}, "1,5 is not a valid purchase price."},
      {{"Globex", "GLX", "", "1.5"}, "1.5 is not a valid amount."},
      {{"Globex", "GLX", "", "2147483648"}, "2147483648 is not a valid amount."},
      {{"ACME", "GLX", "", ""}, "A stock with this name already exists."},
  };
  for (const auto& c : cases) {
    const StockEntryCheck check = CheckStockEntry(c.typed, stocks, nullptr, QLatin1Char('.'));
    EXPECT_FALSE(check.Stock) << c.typed.Name.toStdString() << " / " << c.typed.Symbol.toStdString();
    EXPECT_EQ(check.Message, c.message) << c.typed.Symbol.toStdString();
  }
}

// Names are stored as typed and symbols trimmed. Prices keep two decimals, with a halfway case
// going to the even hundredth: 12.345 gives 12.34 (123400), 12.355 gives 12.36 and 0.015 gives
// 0.02. An empty price or amount is stored as 0.
TEST(StockEntry, StoresTheTrimmedSymbolAndTheRoundedFigures) {
  const PortfolioStockList stocks = StocksWith({{"Acme", "ACME", 0, 0}});
  const struct {
    TypedStock typed;
    TStock stored;
  } cases[] = {
      {{"Globex", "  GLX ", "", ""}, {"Globex", "GLX", 0, 0}},
      {{" Globex ", "^GSPC", "12.345", "-5"}, {" Globex ", "^GSPC", 123400, -5}},  // names stay as typed
      {{"Globex", "BRK-B", "12.355", "40"}, {"Globex", "BRK-B", 123600, 40}},
      {{"Globex", "EURUSD=X", "0.015", ""}, {"Globex", "EURUSD=X", 200, 0}},
      {{"Globex", "aapl.us", "-3.5", ""}, {"Globex", "aapl.us", -35000, 0}},
      {{"Globex", "M&M.NS", "", ""}, {"Globex", "M&M.NS", 0, 0}},
  };
  for (const auto& c : cases) {
    const StockEntryCheck check = CheckStockEntry(c.typed, stocks, nullptr, QLatin1Char('.'));
    ASSERT_TRUE(check.Stock) << check.Message.toStdString();
    EXPECT_EQ(check.Stock->Name, c.stored.Name);
    EXPECT_EQ(check.Stock->Symbol, c.stored.Symbol);
    EXPECT_EQ(check.Stock->BoughtPrice, c.stored.BoughtPrice) << c.typed.BoughtPrice.toStdString();
    EXPECT_EQ(check.Stock->SharesOwned, c.stored.SharesOwned);
  }
}

TEST(StockEntry, EditingKeepsTheStocksOwnNameAndStoredSymbol) {
  const PortfolioStockList stocks = StocksWith({{"Acme", " ab c ", 0, 0}, {"Globex", "GLX", 0, 0}});
  // Acme sorts first, so this is the stock being edited; the reference stays valid while stocks is
  // alive.
  const TStock& acme = *stocks.Stock(0);
  // A symbol stored before symbols were checked still names its history while the stock is edited.
  const StockEntryCheck kept = CheckStockEntry({"Acme", " ab c ", "7", ""}, stocks, &acme, QLatin1Char('.'));
  ASSERT_TRUE(kept.Stock) << kept.Message.toStdString();
  EXPECT_EQ(kept.Stock->Symbol, QStringLiteral(" ab c "));
  EXPECT_EQ(kept.Stock->BoughtPrice, 70000);
  // Once changed, the symbol is checked as any typed one.
  EXPECT_EQ(CheckStockEntry({"Acme", " ab d ", "", ""}, stocks, &acme, QLatin1Char('.')).Message,
            QStringLiteral("The stock symbol cannot hold a blank."));
  // Only a change of letter case finds the stock itself and is refused; another stock's name too.
  EXPECT_EQ(CheckStockEntry({"ACME", "AB", "", ""}, stocks, &acme, QLatin1Char('.')).Message,
            Messages::StockNameExists());
  // Editing Acme under the name of another stock, Globex, is refused however the letters are
  // cased.
  EXPECT_EQ(CheckStockEntry({"globex", "AB", "", ""}, stocks, &acme, QLatin1Char('.')).Message,
            Messages::StockNameExists());
  // A comma is the separator of a locale that writes one.
  EXPECT_EQ(CheckStockEntry({"Acme", "AB", "1,25", ""}, stocks, &acme, QLatin1Char(',')).Stock->BoughtPrice, 12500);
}

}  // namespace
