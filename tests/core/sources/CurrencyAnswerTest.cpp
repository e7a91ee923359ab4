// The unit a source's answer names for a price: read through the description's "currency" place, stored
// for a symbol without one, and never switched without the user when it differs from the stored one.

#include "TestSupport.h"
#include "history/Currencies.h"
#include "history/HistoryMessages.h"
#include "sources/QuoteSourceAnswer.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::US;
using TestSupport::WriteBytes;

// Reads a recorded answer body given by its path below the quote-samples folder of the test data.
QByteArray Sample(const char* path) { return ReadBytes(L(ZELMOOR_TEST_DATA "/quote-samples/") + L(path)); }

// Finds the built-in source by name, plans a download of the single symbol with the key "KEY", and
// hands the body to ReadQuoteAnswer as a status 200 JSON answer to the plan's first request.
QuoteAnswerOutcome Read(const char* sourceName, const QString& symbol, const QByteArray& body) {
  const QuoteSource& source = *FindBuiltInQuoteSource(L(sourceName));
  const QuoteDownloadPlan plan = PlanQuoteDownload(source, L("KEY"), {symbol}, {});
  return ReadQuoteAnswer(source, plan.Requests.front(), {200, {}, "application/json", body});
}

// Every test gets a fresh store folder, and the file of remembered currency answers is removed
// before and after the test, so one test's answers never suppress another test's questions.
class CurrencyAnswerTest : public ::testing::Test {
 protected:
  TempFolder folder;
  QuoteHistoryStore store{folder.Path(), US};

  void SetUp() override { QFile::remove(CurrencyAnswersFile()); }
  void TearDown() override { QFile::remove(CurrencyAnswersFile()); }
};

// No symbol has a stored currency here. A file is written only when the answered unit differs from
// the user's currency, and the code keeps the case it was sent in.
TEST_F(CurrencyAnswerTest, TheSamplesStoreTheirCurrencies) {
  const QByteArray apple = Sample("yahoo-chart/AAPL-chart-1d.body.json");
  QByteArray london = apple;
  london.replace("\"currency\": \"USD\"", "\"currency\": \"GBp\"");
  QByteArray shanghai = apple;
  shanghai.replace("\"currency\": \"USD\"", "\"currency\": \"CNY\"");
  // Guards that the replacement actually hit the sample's text; otherwise the London case would
  // quietly test USD again.
  ASSERT_NE(london, apple);
  struct Case {
    const char* what;
    const char* source;
    const char* symbol;
    QByteArray answer;
    const char* user;
    QByteArray stored;  // the currency file afterwards; empty: none
  };
  const Case cases[] = {
      {"a US share for a Swiss user", "Yahoo Finance chart", "AAPL", apple, "CHF", "USD\r\n"},
      {"a US share for a US user: a file would say what no file says", "Yahoo Finance chart", "AAPL", apple, "USD", ""},
      {"Frankfurt in euros", "Yahoo Finance chart", "WSU.DE",
       Sample("history/yahoo-chart/WSU.DE-EUR-1d-2023-08-04..2023-08-09.json"), "USD", "EUR\r\n"},
      {"London in pence, kept in their case", "Yahoo Finance chart", "VOD.L", london, "GBP", "GBp\r\n"},
      {"Shanghai in yuan", "Yahoo Finance chart", "600519.SS", shanghai, "EUR", "CNY\r\n"},
      {"Twelve Data's field", "Twelve Data", "AAPL",
       R"({"symbol":"AAPL","name":"Apple Inc","exchange":"NASDAQ","currency":"USD","datetime":"2025-03-24",)"
       R"("close":"220.003","previous_close":"218.27"})",
       "EUR", "USD\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString symbol = L(c.symbol);
    const QuoteAnswerOutcome outcome = Read(c.source, symbol, c.answer);
    ASSERT_EQ(outcome.Lines.size(), 1) << outcome.Message.toStdString();
    QStringList problems;
    // With no currency stored beforehand there is nothing to ask the user; the answered unit is
    // simply stored.
    EXPECT_TRUE(TakeAnsweredCurrencies(store, outcome.Currencies, L(c.user), problems).empty());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(L("; ")).toStdString();
    const QString file = folder.File(symbol + L(".SJC"));
    EXPECT_EQ(QFile::exists(file) ? ReadBytes(file) : QByteArray(), c.stored);
    // AAPL appears in three cases, so its file has to go, or the US user case would find the Swiss
    // user's file.
    QFile::remove(file);
  }
}

TEST_F(CurrencyAnswerTest, AnotherUnitThanTheStoredOneIsAskedOnceAndNeverStoredHere) {
  SaveStockCurrency(store, L("VOD.L"), L("GBP"));
  // The lowercase vod.l names the same stock, and the expected single change shows it is matched
  // regardless of case and asked about only once.
  const QList<std::pair<QString, QString>> said = {
      {L("VOD.L"), L("GBp")}, {L("vod.l"), L("GBp")}, {L("ZAF"), L("EUR")}};
  QStringList problems;
  const std::vector<CurrencyChange> changes = TakeAnsweredCurrencies(store, said, L("USD"), problems);
  // ZAF had no file: it is in euros from now on. VOD.L is asked about once, its file untouched.
  EXPECT_EQ(changes, (std::vector<CurrencyChange>{{L("VOD.L"), L("GBP"), L("GBp")}}));
  // The stored GBP file stays unchanged until the user decides.
  EXPECT_EQ(ReadBytes(folder.File(L("VOD.L.SJC"))), "GBP\r\n");
  EXPECT_EQ(ReadBytes(folder.File(L("ZAF.SJC"))), "EUR\r\n");

  // The user kept GBP: the same pair of codes is not asked again, another one is.
  RememberCurrencyAnswer(changes.front());
  // A remembered answer covers exactly this triple of symbol, stored code and answered code.
  EXPECT_TRUE(CurrencyChangeAnswered({L("VOD.L"), L("GBP"), L("GBp")}));
  EXPECT_TRUE(TakeAnsweredCurrencies(store, {{L("VOD.L"), L("GBp")}}, L("USD"), problems).empty());
  // USD differs from both the stored and the remembered code, so it is asked about again.
  EXPECT_EQ(TakeAnsweredCurrencies(store, {{L("VOD.L"), L("USD")}}, L("USD"), problems),
            (std::vector<CurrencyChange>{{L("VOD.L"), L("GBP"), L("USD")}}));
  // A stock without a file is in the user's currency already: a source that says so stores nothing.
  QFile::remove(folder.File(L("ZAF.SJC")));
  // With ZAF's file removed, an answer equal to the user's currency stores nothing.
  EXPECT_TRUE(TakeAnsweredCurrencies(store, {{L("ZAF"), L("USD")}}, L("USD"), problems).empty());
  EXPECT_FALSE(QFile::exists(folder.File(L("ZAF.SJC"))));
  EXPECT_TRUE(problems.isEmpty());
}

// An unknown code and an unreadable stored file each add one problem, in the order of the answers,
// and neither stores anything.
TEST_F(CurrencyAnswerTest, AnUnknownCodeOrADamagedFileStoresNothingAndSaysWhy) {
  WriteBytes(folder.File(L("SAP.DE.SJC")), "Euro\r\n");
  QStringList problems;
  const auto changes =
      TakeAnsweredCurrencies(store, {{L("AAPL"), L("US Dollar")}, {L("SAP.DE"), L("EUR")}}, L("USD"), problems);
  EXPECT_TRUE(changes.empty());
  ASSERT_EQ(problems.size(), 2);
  EXPECT_EQ(problems[0], Messages::UnknownCurrencyFromSource(L("AAPL"), L("US Dollar")));
  // Only the opening words of the damaged-file message are checked.
  EXPECT_TRUE(problems[1].startsWith(L("The currency file"))) << problems[1].toStdString();
  EXPECT_FALSE(QFile::exists(folder.File(L("AAPL.SJC"))));
  // The damaged file is left exactly as it was.
  EXPECT_EQ(ReadBytes(folder.File(L("SAP.DE.SJC"))), "Euro\r\n");
}

}  // namespace
