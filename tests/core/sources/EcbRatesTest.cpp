/*
 * Tests for the European Central Bank reference rates. The daily XML and the history CSV are
 * parsed into one ReferenceRate per day and currency, and answers that hold no rate are refused
 * with a fixed message. The rates are then stored as euro pair histories such as EURUSD=X in a
 * QuoteHistoryStore, which ExchangeRates reads back to convert one currency into another. Each
 * storing test works in its own temporary folder, so files never carry over between tests.
 */
#include "TestSupport.h"
#include "base/AppError.h"
#include "history/ExchangeRates.h"
#include "sources/EcbRates.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::Error;
using TestSupport::TempFolder;
using TestSupport::US;

// Loads a recorded bank answer by file name from the ecb folder of the test data.
QByteArray Sample(const char* name) {
  return TestSupport::ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/quote-samples/history/ecb/") +
                                QString::fromLatin1(name));
}
// Both samples are named after the days they cover: the daily XML for a single day, and a trimmed
// CSV for the history.
const char* const Daily = "eurofxref-daily-2022-07-08.xml";
const char* const History = "eurofxref-hist-2024-01-02..2025-05-09.trimmed.csv";

// A linear search returning the first rate that matches both the day and the currency code;
// nullopt when none matches, which is how the tests show that a currency got no rate.
std::optional<double> RateIn(const std::vector<ReferenceRate>& rates, QDate day, const char* currency) {
  for (const ReferenceRate& rate : rates) {
    if (rate.Day == day && rate.Currency == QLatin1String(currency)) return rate.Rate;
  }
  return std::nullopt;
}

TEST(EcbRatesTest, TheDailyXmlAndTheHistoryCsv) {
  const auto daily = ParseEcbAnswer(Sample(Daily));
  const QDate july8(2022, 7, 8);
  // Exact comparison of doubles, since the parsed value must equal the literal as written in the
  // answer.
  EXPECT_EQ(RateIn(daily, july8, "USD"), 1.0163);
  EXPECT_EQ(RateIn(daily, july8, "GBP"), 0.84585);
  EXPECT_EQ(RateIn(daily, july8, "ZAR"), 17.1922);
  // The daily answer covers a single day, so every rate it yields carries that day.
  EXPECT_TRUE(std::all_of(daily.begin(), daily.end(), [&](const ReferenceRate& r) { return r.Day == july8; }));

  const auto history = ParseEcbAnswer(Sample(History));
  // Oldest first: the first entry is the earliest day of the CSV and the last entry is the latest.
  EXPECT_EQ(history.front().Day, QDate(2024, 1, 2));
  EXPECT_EQ(history.back().Day, QDate(2025, 5, 9));
  EXPECT_EQ(RateIn(history, QDate(2024, 1, 2), "USD"), 1.0956);
  EXPECT_EQ(RateIn(history, QDate(2025, 5, 9), "GBP"), 0.8477);
  // "N/A" columns of currencies the bank no longer quotes give no rate.
  EXPECT_FALSE(RateIn(history, QDate(2025, 5, 9), "CYP").has_value());
  EXPECT_FALSE(RateIn(history, QDate(2025, 5, 9), "RUB").has_value());
}

TEST(EcbRatesTest, AnswersThatAreNotRatesAreRefused) {
  const struct {
    QByteArray answer;
    const char* detail;
  } cases[] = {
      {"", "neither the XML nor the CSV of the reference rates"},
      {"<html><body>Service unavailable</body></html>", "it holds no rate"},
      {"<Cube><Cube time='2022-07-08'><Cube currency='USD' rate='1.0163'/></Cube>", "Premature end of document."},
      {"Date,USD,\n2025-05-09,N/A,\n", "it holds no rate"},
      {"Date,USD,\nyesterday,1.1,\n", "line 2 has no date"},
      {"<Cube time='2022-07-08'><Cube currency='USD' rate='-1'/><Cube currency='XYZ' rate='2'/></Cube>",
       "it holds no rate"},
  };
  // Each case's detail is inserted into one fixed sentence, so both the wording and the brackets
  // around the detail are checked.
  for (const auto& c : cases) {
    EXPECT_EQ(Error([&] { ParseEcbAnswer(c.answer); }),
              QStringLiteral("The answer of the quote source European Central Bank could not be read (%1); nothing "
                             "was stored.")
                  .arg(QLatin1String(c.detail)))
        << c.answer.toStdString();
  }
}

TEST(EcbRatesTest, StoredAsPairHistoriesOncePerDay) {
  TempFolder folder;
  const QuoteHistoryStore store(folder.Path(), US);
  const auto history = ParseEcbAnswer(Sample(History));
  // Only USD and GBP are stored: 2 currencies times 345 days gives 690 entries, and JPY, although
  // present in the answer, gets no file.
  StoredRates stored = StoreReferenceRates(store, history, {QStringLiteral("USD"), QStringLiteral("GBP")});
  EXPECT_EQ(stored.Added, 2 * 345);
  EXPECT_TRUE(stored.Refused.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("EURJPY=X.SJS"))));
  // The same answer again stores nothing.
  EXPECT_EQ(StoreReferenceRates(store, history, {QStringLiteral("USD")}).Added, 0);

  const QuoteHistoryLines usd = store.LoadQuoteHistory(QStringLiteral("EURUSD=X"));
  EXPECT_EQ(usd.QuoteLines.value(1), QStringLiteral("1/2/2024\t12:00AM\t1.0956\t0"));
  EXPECT_EQ(usd.RetrievalTimes.value(1), QString::number(DayOf(DateToValue(QDate(2024, 1, 2)))));

  ExchangeRates rates(store);
  const qint32 saturday = DayOf(DateToValue(QDate(2025, 5, 10)));
  // No rate exists for Saturday 2025-05-10, so Friday's rates are used, crossing through the euro:
  // USD per euro divided by GBP per euro, 1.1252 / 0.8477 ≈ 1.3274.
  const auto pound = rates.RateOf(QStringLiteral("GBP"), QStringLiteral("USD"), saturday);
  ASSERT_TRUE(pound.has_value());
  EXPECT_DOUBLE_EQ(pound->Factor, 1.1252 / 0.8477);
  EXPECT_EQ(pound->Day, saturday - 1);
}

TEST(EcbRatesTest, ARateThatJumpsAThousandfoldIsNotStored) {
  TempFolder folder;
  const QuoteHistoryStore store(folder.Path(), US);
  // 1130 / 1.1297 ≈ 1000.3, a factor of 1,000 or more, so the second rate is refused while the
  // first is stored.
  const std::vector<ReferenceRate> rates = {{QDate(2025, 5, 8), QStringLiteral("USD"), 1.1297},
                                            {QDate(2025, 5, 9), QStringLiteral("USD"), 1130}};
  const StoredRates stored = StoreReferenceRates(store, rates);
  EXPECT_EQ(stored.Added, 1);
  EXPECT_EQ(stored.Refused, QStringList{QStringLiteral("The exchange rate 1130 of EURUSD=X differs from the one "
                                                       "before it (1.1297) by a factor of 1,000 or more")});
  // Two lines: the count header plus the one accepted entry.
  EXPECT_EQ(store.LoadQuoteHistory(QStringLiteral("EURUSD=X")).QuoteLines.size(), 2);
}

}  // namespace
