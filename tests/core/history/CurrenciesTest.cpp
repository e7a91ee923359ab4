/*
 * Tests currency codes and their minor units, and the per-symbol currency file kept beside a quote
 * history. It also tests exchange-rate symbols, the checks on rates, and finding a day's rate in a
 * rate history. Further tests cover conversion between currencies (directly, inversely or through
 * the euro) and the set of currencies whose rates a portfolio's totals need. Each fixture writes
 * into its own temporary folder, read through a QuoteHistoryStore with the US locale, so every
 * test starts from an empty folder.
 */
#include "TestSupport.h"
#include "base/AppError.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using TestSupport::Error;
using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::US;
using TestSupport::WriteBytes;

// Turns a calendar date into the day number that rate histories are keyed by, going through the
// program's stored value for that date.
qint32 Day(int year, int month, int day) { return DayOf(DateToValue(QDate(year, month, day))); }

// ---- Codes and units ----

TEST(CurrencyUnitTest, CodesAndMinorUnits) {
  // A code as typed, the unit it should resolve to, the whole currency behind it, and how many
  // units make one of that currency.
  struct Case {
    const char* code;
    const char* unit;  // nullptr: unknown
    const char* currency;
    int perCurrency;
  };
  // Whole-currency codes match ignoring case and surrounding blanks, and GBX matches in lower case
  // too; GBp and ZAc must keep their mixed case, so ZAC in capitals is unknown.
  const Case cases[] = {
      {"USD", "USD", "USD", 1},   {"usd", "USD", "USD", 1},   {" EUR ", "EUR", "EUR", 1}, {"GBP", "GBP", "GBP", 1},
      {"GBp", "GBp", "GBP", 100}, {"GBX", "GBX", "GBP", 100}, {"gbx", "GBX", "GBP", 100}, {"ZAc", "ZAc", "ZAR", 100},
      {"ZAR", "ZAR", "ZAR", 1},   {"ILA", "ILA", "ILS", 100}, {"ILS", "ILS", "ILS", 1},   {"CNY", "CNY", "CNY", 1},
      {"", nullptr, "", 0},       {"XYZ", nullptr, "", 0},    {"US", nullptr, "", 0},     {"EURO", nullptr, "", 0},
      {"ZAC", nullptr, "", 0},    {"US$", nullptr, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto unit = CurrencyUnitOf(QString::fromLatin1(c.code));
    if (!c.unit) {
      EXPECT_FALSE(unit.has_value());
      // An unknown code gives no unit, and the checked form throws a message quoting the code as
      // typed.
      EXPECT_EQ(Error([&] { CheckedCurrencyUnit(QString::fromLatin1(c.code)); }),
                QStringLiteral("\"%1\" is not a known currency code.  Use a code of ISO 4217 such as USD or EUR, or "
                               "one of the minor units GBp, GBX, ZAc and ILA")
                    .arg(QString::fromLatin1(c.code)));
      continue;
    }
    // ASSERT ends this case at once, so the dereferences below never touch an empty optional.
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->Code, QLatin1String(c.unit));
    EXPECT_EQ(unit->Currency, QLatin1String(c.currency));
    EXPECT_EQ(unit->UnitsPerCurrency, c.perCurrency);
  }
}

// ---- The per-symbol currency file ----

class StockCurrencyTest : public ::testing::Test {
 protected:
  // A fresh folder per test; the store reads and writes its files there.
  TempFolder folder;
  QuoteHistoryStore store{folder.Path(), US};
};

TEST_F(StockCurrencyTest, StoredBesideTheHistoryAndReadBack) {
  EXPECT_FALSE(LoadStockCurrency(store, QStringLiteral("VOD.L")).has_value());
  // With no currency file, StockCurrencyOr falls back to the code it is given.
  EXPECT_EQ(StockCurrencyOr(store, QStringLiteral("VOD.L"), QStringLiteral("USD")).Code, QStringLiteral("USD"));

  SaveStockCurrency(store, QStringLiteral("VOD.L"), QStringLiteral("GBp"));
  // The file is the symbol plus .SJC and holds the code and a CR LF line end.
  EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("VOD.L.SJC"))), QByteArray("GBp\r\n"));
  EXPECT_EQ(LoadStockCurrency(store, QStringLiteral("VOD.L"))->Code, QStringLiteral("GBp"));
  // A file made where letter case does not count is the same file.
  EXPECT_EQ(LoadStockCurrency(store, QStringLiteral("vod.l"))->Currency, QStringLiteral("GBP"));

  // Saving under another letter case rewrites the existing file under its first name instead of
  // adding a second file, and stores the code as the known unit, USD.
  SaveStockCurrency(store, QStringLiteral("vod.l"), QStringLiteral("usd"));
  EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList{QStringLiteral("VOD.L.SJC")});
  EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("VOD.L.SJC"))), QByteArray("USD\r\n"));
}

TEST_F(StockCurrencyTest, AnUnknownCodeIsRefusedAndTheStoredOneKept) {
  SaveStockCurrency(store, QStringLiteral("SAP.DE"), QStringLiteral("EUR"));
  // A refused code throws before anything is written, so the stored EUR is still read back below.
  EXPECT_EQ(Error([&] { SaveStockCurrency(store, QStringLiteral("SAP.DE"), QStringLiteral("EURO")); }),
            QStringLiteral("\"EURO\" is not a known currency code.  Use a code of ISO 4217 such as USD or EUR, or one "
                           "of the minor units GBp, GBX, ZAc and ILA"));
  EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("SAP.DE.SJC"))), QByteArray("EUR\r\n"));
  // A symbol with a path separator is refused before any file is made.
  EXPECT_EQ(Error([&] { SaveStockCurrency(store, QStringLiteral("../x"), QStringLiteral("EUR")); }),
            QStringLiteral("The symbol \"../x\" cannot name a quote history file"));
}

TEST_F(StockCurrencyTest, ADamagedFileIsAnErrorNamingIt) {
  const QString path = folder.File(QStringLiteral("SAP.DE.SJC"));
  // Three damages: an empty file, an unknown code, and bytes that are no code.
  for (const QByteArray& bytes : {QByteArray(""), QByteArray("Euro\r\n"), QByteArray("\x80\x81\r\n")}) {
    SCOPED_TRACE(bytes.toStdString());
    WriteBytes(path, bytes);
    EXPECT_TRUE(Error([&] {
                  LoadStockCurrency(store, QStringLiteral("SAP.DE"));
                }).startsWith(QStringLiteral("The currency file \"%1\" is damaged: ").arg(path)));
  }
}

// ---- Pairs and rates ----

TEST(RateSymbolTest, PairsAndTheirSymbols) {
  // A rate symbol is the two currency codes followed by =X.
  EXPECT_EQ(RateSymbol(QStringLiteral("EUR"), QStringLiteral("USD")), QStringLiteral("EURUSD=X"));
  // A lower-case symbol is accepted, and its codes come back in capitals.
  const auto pair = PairOfRateSymbol(QStringLiteral("eurgbp=x"));
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->From, QStringLiteral("EUR"));
  EXPECT_EQ(pair->To, QStringLiteral("GBP"));
  // Refused: no suffix, an unknown currency, a minor unit, a longer suffix, an ordinary ticker,
  // and codes too short.
  for (const char* symbol : {"EURUSD", "EURXYZ=X", "GBpUSD=X", "EURUSD=XX", "MSFT", "EU=X"}) {
    EXPECT_FALSE(IsRateSymbol(QString::fromLatin1(symbol))) << symbol;
  }
}

TEST(CheckRateTest, RefusesRatesNoMarketGives) {
  const QString pair = QStringLiteral("EURUSD=X");
  // Error returns "(no error)" when nothing is thrown; any positive rate passes when there is no
  // earlier one, and a jump under a factor of 1000 passes (999 after 1.0).
  EXPECT_EQ(Error([&] { CheckRate(pair, 1.0832, 1.0811); }), QStringLiteral("(no error)"));
  EXPECT_EQ(Error([&] { CheckRate(pair, 1.0832, std::nullopt); }), QStringLiteral("(no error)"));
  EXPECT_EQ(Error([&] { CheckRate(pair, 999, 1.0); }), QStringLiteral("(no error)"));
  EXPECT_EQ(Error([&] { CheckRate(pair, 0, 1.08); }),
            QStringLiteral("The exchange rate 0 of EURUSD=X is not a positive number"));
  EXPECT_EQ(Error([&] { CheckRate(pair, -1.08, std::nullopt); }),
            QStringLiteral("The exchange rate -1.08 of EURUSD=X is not a positive number"));
  // 1083.2 / 1.0832 is exactly 1000, so a factor of exactly 1000 is already refused.
  EXPECT_EQ(Error([&] { CheckRate(pair, 1083.2, 1.0832); }),
            QStringLiteral("The exchange rate 1083.2 of EURUSD=X differs from the one before it (1.0832) by a factor "
                           "of 1,000 or more"));
  // The factor is checked both ways: a fall from 1.0832 to 0.001 (about 1083 times) is refused
  // too.
  EXPECT_NE(Error([&] { CheckRate(pair, 0.001, 1.0832); }), QStringLiteral("(no error)"));
}

TEST(RateHistoryTest, TheRateOfADayOrTheLatestBefore) {
  const qint32 friday = Day(2026, 12, 11);
  // Rates are given out of day order and with two on one day, so RateOn must still find them, and
  // it keeps the one listed later for that day.
  const RateHistory history = RateHistory::FromRates(
      {{friday - 1, 1.10}, {friday, 1.11}, {friday, 1.12}, {friday + 3, 1.13}, {friday - 7, 1.05}});
  struct Case {
    qint32 day;
    std::optional<double> rate;
    qint32 rateDay;
  };
  // RateOn gives the rate of the latest day not after the asked day, together with that day;
  // before the first rate there is none.
  const Case cases[] = {
      {friday - 8, std::nullopt, 0},     // before the first rate
      {friday - 7, 1.05, friday - 7},    // stored out of order, found all the same
      {friday - 3, 1.05, friday - 7},    // a gap
      {friday, 1.12, friday},            // two of a day: the one stored last
      {friday + 2, 1.12, friday},        // Sunday: Friday's
      {friday + 3, 1.13, friday + 3},    // Monday
      {friday + 400, 1.13, friday + 3},  // after the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day - friday);
    const auto found = history.RateOn(c.day);
    ASSERT_EQ(found.has_value(), c.rate.has_value());
    if (!found) continue;
    EXPECT_DOUBLE_EQ(found->Rate, *c.rate);
    EXPECT_EQ(found->Day, c.rateDay);
  }
}

TEST(RateHistoryTest, EntriesNoRateMayComeFromAreLeftOutAndNamed) {
  QuoteHistoryLines lines;
  // Each list opens with its entry count; the day each rate counts for comes from the retrieval
  // times, so 46367.5 belongs to day 46367.
  lines.QuoteLines = {"6",
                      "12/7/2026\t12:00AM\t1.08\t0",
                      "12/8/2026\t12:00AM\t0\t0",
                      "12/9/2026\t12:00AM\t-1.1\t0",
                      "12/10/2026\t12:00AM\t1082\t0",
                      "12/11/2026\t12:00AM\tn/a\t0",
                      "12/11/2026\t12:00AM\t1.09\t0"};
  // These are the retrieval times of the six entries in the same order, so 46366 goes with 1082
  // and 46367.5 with 1.09.
  lines.RetrievalTimes = {"6", "46363", "46364", "46365", "46366", "46367", "46367.5"};
  QStringList problems;
  // Refused entries are passed over and described in problems instead of throwing.
  const RateHistory history = RateHistory::FromLines(QStringLiteral("EURUSD=X"), lines, US, &problems);
  // Only 1.08 and 1.09 survive, and each of the other four adds one problem, in file order.
  ASSERT_EQ(history.Rates().size(), 2u);
  // Day 46366 holds only the refused 1082, so the latest accepted earlier rate, 1.08, is found.
  EXPECT_DOUBLE_EQ(history.RateOn(46366)->Rate, 1.08);
  EXPECT_DOUBLE_EQ(history.RateOn(46367)->Rate, 1.09);
  // 1082 is compared with 1.08, the last rate kept, because 0 and -1.1 were left out.
  EXPECT_EQ(problems, (QStringList{"The exchange rate 0 of EURUSD=X is not a positive number",
                                   "The exchange rate -1.1 of EURUSD=X is not a positive number",
                                   "The exchange rate 1082 of EURUSD=X differs from the one before it (1.08) by a "
                                   "factor of 1,000 or more",
                                   "The exchange rate n/a of EURUSD=X is not a positive number"}));
}

class ExchangeRatesTest : public ::testing::Test {
 protected:
  TempFolder folder;
  QuoteHistoryStore store{folder.Path(), US};

  // Writes a quote file and a times file for symbol, each opening with the entry count; the quote
  // lines all share one date because each rate's day is taken from the times written alongside.
  void WriteRates(const QString& symbol, const QList<std::pair<qint32, const char*>>& rates) {
    QByteArray quotes = QByteArray::number(rates.size()) + "\r\n";
    QByteArray times = quotes;
    for (const auto& [day, rate] : rates) {
      quotes += "1/1/2026\t12:00AM\t" + QByteArray(rate) + "\t0\r\n";
      times += QByteArray::number(day) + "\r\n";
    }
    WriteBytes(folder.File(symbol + QStringLiteral(".SJS")), quotes);
    WriteBytes(folder.File(symbol + QStringLiteral(".SJT")), times);
  }
};

TEST_F(ExchangeRatesTest, DirectInverseAndThroughTheEuro) {
  const qint32 friday = Day(2026, 12, 11);
  WriteRates(QStringLiteral("EURUSD=X"), {{friday - 1, "1.1"}, {friday, "1.12"}});
  WriteRates(QStringLiteral("EURGBP=X"), {{friday - 1, "0.875"}});
  WriteRates(QStringLiteral("USDJPY=X"), {{friday, "160"}});
  ExchangeRates rates(store);

  // A currency against itself is a factor of 1 with no file needed.
  const auto same = rates.RateOf(QStringLiteral("USD"), QStringLiteral("USD"), friday);
  EXPECT_DOUBLE_EQ(same->Factor, 1);
  // friday + 2 has no EURUSD rate of its own, so Friday's 1.12 is used and Friday is given as its
  // day.
  const auto direct = rates.RateOf(QStringLiteral("EUR"), QStringLiteral("USD"), friday + 2);
  EXPECT_DOUBLE_EQ(direct->Factor, 1.12);
  EXPECT_EQ(direct->Day, friday);
  // Only USDJPY is stored, so JPY to USD is found as the inverse of 160.
  const auto inverse = rates.RateOf(QStringLiteral("JPY"), QStringLiteral("USD"), friday);
  EXPECT_DOUBLE_EQ(inverse->Factor, 1 / 160.0);
  // GBP to USD through EUR: 1.12 / 0.875 = 1.28, dated by the older of the two rates.
  const auto cross = rates.RateOf(QStringLiteral("GBP"), QStringLiteral("USD"), friday);
  EXPECT_DOUBLE_EQ(cross->Factor, 1.12 / 0.875);
  EXPECT_EQ(cross->Day, friday - 1);
  // No stored pair holds CHF, either directly or through EUR.
  EXPECT_FALSE(rates.RateOf(QStringLiteral("CHF"), QStringLiteral("USD"), friday).has_value());
  // friday - 2 comes before the first EURUSD rate.
  EXPECT_FALSE(rates.RateOf(QStringLiteral("EUR"), QStringLiteral("USD"), friday - 2).has_value());
  EXPECT_TRUE(rates.Problems().isEmpty());
}

TEST_F(ExchangeRatesTest, ADamagedPairGivesNoRateAndSaysSo) {
  // The quote file has one entry but the times file has two, so the pair cannot be read.
  WriteBytes(folder.File(QStringLiteral("EURUSD=X.SJS")), "1\r\n1/1/2026\t12:00AM\t1.1\t0\r\n");
  WriteBytes(folder.File(QStringLiteral("EURUSD=X.SJT")), "2\r\n46023\r\n46024\r\n");
  ExchangeRates rates(store);
  EXPECT_FALSE(rates.RateOf(QStringLiteral("EUR"), QStringLiteral("USD"), 46100).has_value());
  // The failure is recorded once in Problems instead of being thrown, and RateOf gives no rate.
  ASSERT_EQ(rates.Problems().size(), 1);
  EXPECT_TRUE(rates.Problems().front().startsWith(QStringLiteral("The quote history of EURUSD=X is damaged")))
      << rates.Problems().front().toStdString();
}

// ---- The pairs a portfolio's totals need ----

TEST(CurrenciesNeedingRatesTest, ThePairsOfTheStocksCurrenciesAndTheUsers) {
  // A case name, the symbols with their currency files, the user's currency, and the expected
  // list.
  struct Case {
    const char* name;
    QList<std::pair<const char*, QByteArray>> files;  // symbol, its currency file ("" for none)
    const char* user;
    QStringList expected;
  };
  // Each listed currency is one whose pair with the euro is needed: every stock currency other
  // than EUR and the user's own, plus the user's own unless it is EUR, with nothing at all when no
  // stock needs converting. Minor units count as their whole currency, a symbol with no currency
  // file or a damaged one counts as in the user's currency, and the list is sorted.
  const Case cases[] = {
      {"every stock in the user's currency asks nothing", {{"ZAF", ""}, {"BML", "USD\r\n"}}, "USD", {}},
      {"pence and euros for a dollar user",
       {{"VOD.L", "GBp\r\n"}, {"SAP.DE", "EUR\r\n"}, {"ZAF", ""}},
       "USD",
       {"GBP", "USD"}},
      {"a euro user needs the stock's pair alone", {{"AAPL", "USD\r\n"}, {"SAP.DE", ""}}, "EUR", {"USD"}},
      {"two stocks of one currency ask it once", {{"VOD.L", "GBX\r\n"}, {"BP.L", "GBP\r\n"}}, "CHF", {"CHF", "GBP"}},
      {"a damaged currency file is passed over", {{"VOD.L", "pence\r\n"}, {"ZAF", ""}}, "USD", {}},
      {"a symbol that names no file has no currency", {{"../x", ""}, {"NPN.JO", "ZAc\r\n"}}, "USD", {"USD", "ZAR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    QuoteHistoryStore store{folder.Path(), US};
    QStringList symbols;
    for (const auto& [symbol, bytes] : c.files) {
      symbols.append(QString::fromLatin1(symbol));
      // An empty byte string means no currency file is written for that symbol.
      if (!bytes.isEmpty()) WriteBytes(folder.File(QString::fromLatin1(symbol) + QStringLiteral(".SJC")), bytes);
    }
    EXPECT_EQ(CurrenciesNeedingRates(store, symbols, QString::fromLatin1(c.user)), c.expected);
  }
}

}  // namespace
