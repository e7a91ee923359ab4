#include "TestSupport.h"
#include "reportrows/GraphGeometry.h"
#include "reportrows/ReportRows.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using TestSupport::Money;
using TestSupport::TempFolder;
using TestSupport::US;
using TestSupport::WriteBytes;

}  // namespace

// Figures print as text when a check fails.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << list.join(QLatin1Char('|')).toStdString(); }
QT_END_NAMESPACE

namespace {

qint32 Day(int year, int month, int day) { return DayOf(DateToValue(QDate(year, month, day))); }

const qint32 Friday = Day(2026, 12, 11);
const qint32 Sunday = Day(2026, 12, 13);

// A portfolio of stocks in several currencies, the user's being USD, with the rates of a Friday: one euro
// is 1.10 USD and 0.88 GBP, so one pound is 1.25 USD. The figures below are worked by hand.
class CurrencyRowsTest : public ::testing::Test {
 protected:
  TempFolder folder;
  QuoteHistoryStore store{folder.Path(), US};
  PortfolioStockList stocks;

  void SetUp() override {
    AddStock("Acme Widgets", "ACMW", 100, 10.5, "13.1", nullptr);
    AddStock("Vodafone", "VOD.L", 50, 1000, "1259.5", "GBp");
    AddStock("SAP", "SAP.DE", 10, 20, "25", "EUR");
    AddStock("Toyota", "7203.T", 100, 1000, "1500", "JPY");
    WriteQuote(QStringLiteral("EURUSD=X"), "1.1", Friday);
    WriteQuote(QStringLiteral("EURGBP=X"), "0.88", Friday);
  }

  void AddStock(const char* name, const char* symbol, qint32 shares, double paid, const char* price,
                const char* currency) {
    auto stock = std::make_shared<TStock>();
    stock->Name = QString::fromLatin1(name);
    stock->Symbol = QString::fromLatin1(symbol);
    stock->SharesOwned = shares;
    stock->BoughtPrice = Money(paid);
    stocks.Add(stock);
    WriteQuote(stock->Symbol, price, Friday);
    if (currency) SaveStockCurrency(store, stock->Symbol, QString::fromLatin1(currency));
  }

  void WriteQuote(const QString& symbol, const char* price, qint32 day) {
    WriteBytes(folder.File(symbol + QStringLiteral(".SJS")),
               "1\r\n12/11/2026\t4:00PM\t" + QByteArray(price) + "\t0\r\n");
    WriteBytes(folder.File(symbol + QStringLiteral(".SJT")), "1\r\n" + QByteArray::number(day) + ".7\r\n");
  }

  struct Report {
    QuoteReportRows Rows;
    QuoteReportMoney Money;
  };
  Report Rows(const QString& userCurrency, qint32 day) {
    QuoteReportRows rows = BuildLatestQuotesRows(stocks, store);
    QuoteReportMoney money = CurrenciesOfRows(rows, stocks, store, userCurrency, day);
    return {std::move(rows), std::move(money)};
  }

  // Price, bought, worth and +/- of every row as one run prints them.
  std::vector<QStringList> Run(const Report& report) {
    QuoteReportTotals totals;
    std::vector<QStringList> printed;
    for (int k = 0; k < report.Rows.Names.size(); ++k) {
      const QuoteReportRow row = QuoteReportRowAt(k, report.Rows, report.Money, stocks, totals, US);
      printed.push_back({row.Price, row.Shares, row.Bought, row.Worth, row.PlusMinus});
    }
    return printed;
  }
};

TEST_F(CurrencyRowsTest, EachRowInItsCurrencyTheTotalsInTheUsers) {
  const Report rows = Rows(QStringLiteral("USD"), Sunday);
  const std::vector<QStringList> expected = {
      {"13.1", "100", "10.5", "1310.00", "260.00"},
      // 10 x 25 EUR, paid 200 EUR; at 1.10: 275 and 55 USD.
      {"25 EUR", "10", "20 EUR", "250.00 EUR", "50.00 EUR"},
      // No rate for JPY: shown in yen and left out of the worth and +/- totals.
      {"1500 JPY", "100", "1000 JPY", "150000.00 JPY", "50000.00 JPY"},
      // 50 x 12.595 GBP = 629.75 GBP, paid 500 GBP; in the totals at 1.25: 787.1875 and 162.1875 USD.
      {"1259.5 GBp", "50", "1000 GBp", "629.75 GBP", "129.75 GBP"},
      // 1310 + 787.1875 + 275 = 2372.1875; 260 + 162.1875 + 55 = 477.1875.
      {" ", "260", "", "2372.19 USD", "477.19 USD"},
  };
  EXPECT_EQ(Run(rows), expected);
  EXPECT_EQ(rows.Money.Notes, (QStringList{"Totals in USD, at these rates:", "1 EUR = 1.1 USD (the rate of 12/11/2026)",
                                           "1 GBP = 1.25 USD (the rate of 12/11/2026)",
                                           "Not in the totals, as there is no rate from JPY to USD: Toyota"}));
}

TEST_F(CurrencyRowsTest, ARateOfTheReportsOwnDayIsNotDated) {
  const Report rows = Rows(QStringLiteral("USD"), Friday);
  EXPECT_EQ(rows.Money.Notes.at(1), QStringLiteral("1 EUR = 1.1 USD"));
  // Before the first stored rate there is none: only the dollar stock is in the totals.
  const Report early = Rows(QStringLiteral("USD"), Friday - 1);
  EXPECT_EQ(Run(early).back(), (QStringList{" ", "260", "", "1310.00 USD", "260.00 USD"}));
}

TEST_F(CurrencyRowsTest, ThePoundUserSeesPenceAsAUnitNotARate) {
  stocks = PortfolioStockList();
  AddStock("Vodafone", "VOD.L", 50, 1000, "1259.5", "GBp");
  AddStock("Barclays", "BARC.L", 10, 2, "2.5", "GBP");
  const Report rows = Rows(QStringLiteral("GBP"), Sunday);
  const std::vector<QStringList> expected = {
      {"2.5", "10", "2", "25.00", "5.00"},
      {"1259.5 GBp", "50", "1000 GBp", "629.75", "129.75"},
      {" ", "60", "", "654.75 GBP", "134.75 GBP"},
  };
  EXPECT_EQ(Run(rows), expected);
  EXPECT_TRUE(rows.Money.Notes.isEmpty());
}

TEST_F(CurrencyRowsTest, APortfolioInTheUsersCurrencyPrintsAsAlways) {
  stocks = PortfolioStockList();
  AddStock("Acme Widgets", "ACMW", 100, 10.5, "13.1", nullptr);
  AddStock("Bolt Co", "BOLT", 50, 20, "21", "usd");
  const Report plain{BuildLatestQuotesRows(stocks, store), {}};
  const Report rows = Rows(QStringLiteral("USD"), Sunday);
  EXPECT_TRUE(rows.Money.Rows.empty());
  EXPECT_TRUE(rows.Money.Notes.isEmpty());
  EXPECT_EQ(Run(rows), Run(plain));
  EXPECT_EQ(Run(rows).back(), (QStringList{" ", "150", "", "2360.00", "310.00"}));
}

TEST_F(CurrencyRowsTest, UnknownCurrencyAndDamagedRatesKeepRowsOutOfTheTotals) {
  WriteBytes(folder.File(QStringLiteral("SAP.DE.SJC")), "Euro\r\n");
  WriteBytes(folder.File(QStringLiteral("EURGBP=X.SJT")), "2\r\n1\r\n2\r\n");
  const Report rows = Rows(QStringLiteral("USD"), Sunday);
  const std::vector<QStringList> printed = Run(rows);
  EXPECT_EQ(printed[1], (QStringList{"25 ?", "10", "20 ?", "250.00 ?", "50.00 ?"}));
  // Only the dollar stock is summed.
  EXPECT_EQ(printed.back(), (QStringList{" ", "260", "", "1310.00 USD", "260.00 USD"}));
  ASSERT_EQ(rows.Money.Notes.size(), 5);
  EXPECT_EQ(rows.Money.Notes[0], QStringLiteral("Not in the totals, as there is no rate from GBP to USD: Vodafone"));
  EXPECT_EQ(rows.Money.Notes[1], QStringLiteral("Not in the totals, as there is no rate from JPY to USD: Toyota"));
  EXPECT_EQ(rows.Money.Notes[2], QStringLiteral("Not in the totals, as their currency is not known: SAP"));
  EXPECT_TRUE(rows.Money.Notes[3].startsWith(QStringLiteral("The currency file"))) << rows.Money.Notes[3].toStdString();
  EXPECT_TRUE(rows.Money.Notes[4].startsWith(QStringLiteral("The quote history of EURGBP=X is damaged")))
      << rows.Money.Notes[4].toStdString();
}

TEST_F(CurrencyRowsTest, TheStockListNamesEachUnitAndTotalsTheCostInTheUsers) {
  const QuoteReportMoney money = CurrenciesOfRows(StockListNames(stocks), stocks, store, QStringLiteral("USD"), Sunday);
  const auto printed = [](const std::vector<StockListRow>& rows) {
    std::vector<QStringList> texts;
    for (const StockListRow& row : rows)
      texts.push_back({row.Name, row.Symbol, row.Shares, row.PricePerShare, row.Cost});
    return texts;
  };
  const std::vector<QStringList> expected = {
      {"Acme Widgets", "ACMW", "100", "10.50", "1050.00"},
      {"SAP", "SAP.DE", "10", "20.00 EUR", "200.00 EUR"},
      {"Toyota", "7203.T", "100", "1000.00 JPY", "100000.00 JPY"},
      // 50 x 1000 pence: 500 pounds.
      {"Vodafone", "VOD.L", "50", "1000.00 GBp", "500.00 GBP"},
      // 1050 + 200 x 1.10 + 500 x 1.25 = 1895; the yen, without a rate, left out.
      {"TOTALS", "", "260", "", "1895.00 USD"},
  };
  EXPECT_EQ(printed(StockListRows(stocks, US, money)), expected);
  EXPECT_EQ(money.Notes.back(), QStringLiteral("Not in the totals, as there is no rate from JPY to USD: Toyota"));

  // One currency: the rows of the plain stock list, without a totals row.
  stocks = PortfolioStockList();
  AddStock("Acme Widgets", "ACMW", 100, 10.5, "13.1", nullptr);
  AddStock("Bolt Co", "BOLT", 50, 20, "21", "USD");
  const QuoteReportMoney none = CurrenciesOfRows(StockListNames(stocks), stocks, store, QStringLiteral("USD"), Sunday);
  EXPECT_TRUE(none.Rows.empty());
  EXPECT_EQ(printed(StockListRows(stocks, US, none)), printed(StockListRows(stocks, US)));
}

TEST_F(CurrencyRowsTest, PricesNameTheirUnitWhereItIsNotTheUsersCurrency) {
  WriteBytes(folder.File(QStringLiteral("BAD.SJC")), "pence\r\n");
  const struct {
    const char* symbol;
    const char* user;
    const char* suffix;
  } cases[] = {
      {"ACMW", "USD", ""},       // no file: the user's currency
      {"VOD.L", "USD", " GBp"},  // the unit, not the currency proper
      {"VOD.L", "GBP", " GBp"},  // pence are not pounds, even for a pound user
      {"SAP.DE", "EUR", ""},     // stored, and the user's
      {"BAD", "USD", " ?"},      // never passed for the user's currency
      {"../x", "USD", ""},       // a symbol that names no file has none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PriceUnitSuffix(store, QString::fromLatin1(c.symbol), QString::fromLatin1(c.user)),
              QString::fromLatin1(c.suffix))
        << c.symbol << " for " << c.user;
  }
}

TEST_F(CurrencyRowsTest, TheGraphsPriceScaleNamesTheUnit) {
  SaveUserCurrency(QStringLiteral("USD"));
  // The labels as drawn, and as the plot computes them bare.
  const auto labels = [&](const char* symbol, bool named) {
    const QString name = QString::fromLatin1(symbol);
    GraphPlot plot = ComputeGraphPlot(200, 160, Friday, Friday, store.LoadQuoteHistory(name), US, name);
    if (named) NameUnitOnPriceScale(plot, store, name);
    QStringList texts;
    for (const GraphGridLine& line : plot.GridLines) texts.append(line.Label);
    return texts;
  };
  const QStringList pence = labels("VOD.L", true);
  const QStringList dollars = labels("ACMW", true);
  QFile::remove(UserCurrencyFile());
  QStringList expected = labels("VOD.L", false);
  ASSERT_GE(expected.size(), 2);
  for (QString& label : expected) label += QStringLiteral(" GBp");
  EXPECT_EQ(pence, expected);
  EXPECT_EQ(dollars, labels("ACMW", false));
}

}  // namespace
