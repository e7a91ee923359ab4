// The window's Get Price History with the local quote service in Yahoo's chart form and the bank's files:
// the past rates of a unit the history answers name are stored with the prices, the days before the bank's
// file from the pair's past prices, and the unit is taken.

#include "DownloadWait.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "QuoteService.h"
#include "QuoteServiceEcb.h"
#include "TestSupport.h"
#include "base/Clock.h"
#include "download/QuoteSourceSettings.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "portfolio/PortfolioFile.h"

#include <QAction>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using TestSupport::TempFolder;
using TestSupport::US;

// A Wednesday in the session in New York, the program's today and the service's.
const QDateTime Now(QDate(2024, 3, 13), QTime(11, 0), QTimeZone("America/New_York"));

class PriceHistoryRatesTest : public TestSupport::UiFixture {
 protected:
  TempFolder data;
  TempFolder configuration;
  TempFolder files;
  QuoteService service;
  const QByteArray configurationBefore = qgetenv("XDG_CONFIG_HOME");

  void SetUp() override {
    UiFixture::SetUp();
    ASSERT_TRUE(service.Listen(0));
    QuoteServiceOptions options;
    options.Protocol = QuoteProtocol::YahooChart;
    options.EcbRates = true;
    options.Currencies = {{"SAP.DE", L("EUR")}};
    options.Now = [] { return Now; };
    service.SetOptions(options);
    Clock::SetNowForTesting([] { return Now; });
    qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
    qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
    qputenv("ZELMOOR_RATES_URL", service.Address().toLatin1());
    qunsetenv("ZELMOOR_QUOTE_URL");
    QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
    source.Name = L("Chart here");
    QuoteSourceSettings settings;
    settings.SaveUserSource({}, source);
    settings.SetActiveSourceName(source.Name);
    SaveUserCurrency(L("USD"));
  }
  void TearDown() override {
    Clock::SetNowForTesting({});
    qunsetenv("ZELMOOR_RATES_URL");
    qputenv("XDG_CONFIG_HOME", configurationBefore);
    UiFixture::TearDown();
  }
};

TEST_F(PriceHistoryRatesTest, TheRatesOfAUnitTheAnswersNameAreStoredWithThePrices) {
  const QString portfolio = files.File(L("My Stocks.sjp"));
  WritePortfolioFile(portfolio, FormatPortfolio(L("My Stocks"), TestSupport::StockList({{"SAP", L("SAP.DE")}}), 0, US));
  {
    const auto window = TestSupport::StartMainWindow(files.Path(), {portfolio});
    QAction* item = window->findChild<QAction*>(L("GetPriceHistory1"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return !UiTest::Texts(UiTest::Kind::Message).empty() || !UiTest::Texts(UiTest::Kind::Error).empty(); },
        TestSupport::DownloadWaitMs));
  }
  // Five years asked for: the days before the bank's 90 come as the pair's past prices from the source, which
  // quotes pairs, so that no day is told as not fetched.
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Error).empty());
  const std::vector<QString> messages = UiTest::Texts(UiTest::Kind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(messages.front().contains(L("not fetched"))) << messages.front().toStdString();
  EXPECT_EQ(TestSupport::ReadBytes(data.File(L("SAP.DE.SJC"))), "EUR\r\n");
  const QuoteHistoryStore store(data.Path(), US);
  const std::vector<DayRate> rates =
      RateHistory::FromLines(L("EURUSD=X"), store.LoadQuoteHistory(L("EURUSD=X")), US, nullptr).Rates();
  ASSERT_FALSE(rates.empty());
  QDate first = Now.date().addYears(-5);
  while (first.dayOfWeek() > 5) first = first.addDays(1);
  EXPECT_EQ(rates.front().Day, DayOf(DateToValue(first)));
  EXPECT_DOUBLE_EQ(rates.front().Rate, ServicePairRate("EURUSD=X", first));
  EXPECT_EQ(rates.back().Day, DayOf(DateToValue(Now.date())));
  EXPECT_DOUBLE_EQ(rates.back().Rate, ServiceEcbRate(L("USD"), Now.date()));
  EXPECT_TRUE(QFileInfo::exists(data.File(L("SAP.DE.SJS"))));
}

}  // namespace
