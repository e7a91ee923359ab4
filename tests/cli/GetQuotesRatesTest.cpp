// Exchange rates fetched with the quotes, by --get-quotes and by the window's Get Quotes, from the local
// quote service in its mode of the European Central Bank's files.

#include "CommandProcess.h"
#include "DownloadCommandFolders.h"
#include "DownloadWait.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "QuoteService.h"
#include "QuoteServiceEcb.h"
#include "TestSupport.h"
#include "download/QuoteSourceSettings.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "portfolio/PortfolioFile.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using TestSupport::DayNumber;
using TestSupport::TempFolder;
using TestSupport::US;
using TestSupport::WriteBytes;

// Each test points the program at the local quote service, runs one download by command line or by
// the window, then reads what it left: currency files (.SJC), stored histories of quotes and rate
// pairs, and the requests the service logged.
class GetQuotesRatesTest : public TestSupport::UiFixture, protected DownloadCommandFolders {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Port 0 lets the system pick a free port, read back later through service.Address(); the
    // ASSERT stops the test before any download if the service cannot listen.
    ASSERT_TRUE(service.Listen(0));
    // ZAF gets no currency file in this fixture, while VOD.L and SAP.DE get theirs from
    // SetCurrencies or learn them from chart answers.
    WritePortfolio({{"Alpha Foods", L("ZAF")}, {"Vodafone", L("VOD.L")}, {"SAP", L("SAP.DE")}});
    ServeRatesOn(QDate(2026, 3, 4), true);
  }

  // Fixes the service's clock at 16:01:30 New York time on the given day, so which working day's
  // rates it serves is set by the test, not the machine's date; with ecb false it serves no rates,
  // and the failure test expects HTTP 404 then.
  void ServeRatesOn(const QDate& today, bool ecb) {
    QuoteServiceOptions options;
    options.EcbRates = ecb;
    options.Now = [today] { return QDateTime(today, QTime(16, 1, 30), QTimeZone("America/New_York")); };
    service.SetOptions(options);
  }
  void SetUserCurrency(const QString& user) {
    // mkpath comes first because the subfolder may not exist yet in the temporary configuration
    // folder.
    const QString file = configuration.Path() + L("/Zelmoor Technologies/Zelmoor Stocks Currency.txt");
    QDir().mkpath(QFileInfo(file).path());
    SaveUserCurrency(user, file);
  }
  void SetCurrencies(const QString& user, const QByteArray& vodafone, const QByteArray& sap) {
    SetUserCurrency(user);
    WriteBytes(data.File(L("VOD.L.SJC")), vodafone);
    WriteBytes(data.File(L("SAP.DE.SJC")), sap);
  }
  Finished GetQuotes() {
    return RunProgram({L("--get-quotes"), portfolio}, files.Path(), CommandLineEnvironment(service.Address()));
  }
  // The local service speaks Yahoo's chart form, its answers naming these currencies, and is the source
  // "Chart here" of the command line's configuration (and of the window's, with `window`).
  void ServeChart(const QHash<QByteArray, QString>& currencies, bool window = false) {
    QuoteServiceOptions options;
    options.Protocol = QuoteProtocol::YahooChart;
    options.EcbRates = true;
    options.Currencies = currencies;
    options.Now = [] { return QDateTime(QDate(2026, 3, 4), QTime(16, 1, 30), QTimeZone("America/New_York")); };
    service.SetOptions(options);
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    // Only for the command line is XDG_CONFIG_HOME pointed at the test's configuration folder
    // while the source is saved; with window true the source goes to this process's own settings.
    if (!window) qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
    QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
    source.Name = L("Chart here");
    QuoteSourceSettings settings;
    // Saving only a missing name keeps repeated cases from adding the source twice; it is made
    // active every time.
    if (!settings.Find(source.Name)) settings.SaveUserSource({}, source);
    settings.SetActiveSourceName(source.Name);
    if (!window) qputenv("XDG_CONFIG_HOME", before);
  }
  Finished GetQuotesFromChart() {
    // Unlike GetQuotes, the quotes come from the active source "Chart here" saved by ServeChart;
    // the service's address goes in only as the rates address.
    QProcessEnvironment environment = CommandLineEnvironment();
    environment.insert(QStringLiteral("ZELMOOR_RATES_URL"), service.Address());
    return RunProgram({L("--get-quotes"), portfolio}, files.Path(), environment);
  }
  // Empty when the symbol has none.
  QByteArray CurrencyFile(const char* symbol) const {
    const QString file = data.File(L(symbol) + L(".SJC"));
    return QFileInfo::exists(file) ? TestSupport::ReadBytes(file) : QByteArray();
  }
  // The log grows for the fixture's whole life, so tests compare with a count taken before the
  // download; "eurofxref" marks a request for the bank's rate files.
  int RateRequests() const {
    const auto& requests = service.Requests();
    return int(std::count_if(requests.begin(), requests.end(),
                             [](const ServedRequest& request) { return request.Target.contains("eurofxref"); }));
  }
  // The rates stored of a pair, oldest first.
  std::vector<DayRate> StoredRates(const QString& symbol) const {
    const QuoteHistoryStore store(data.Path(), US);
    // Without the .SJS file the pair was never stored; an empty result lets the size assertions
    // report that.
    if (!QFileInfo::exists(data.File(symbol + L(".SJS")))) return {};
    return RateHistory::FromLines(symbol, store.LoadQuoteHistory(symbol), US, nullptr).Rates();
  }
  // Rate pairs are stored under names ending "=X"; sorting by name makes the list comparable to
  // fixed expectations.
  QStringList RateFiles() const { return QDir(data.Path()).entryList({L("*=X.*")}, QDir::Files, QDir::Name); }
};

TEST_F(GetQuotesRatesTest, ThePairsTheTotalsNeedAreFetchedWithTheQuotesAndStored) {
  struct Case {
    const char* what;
    QDate today;
    QDate rateDay;  // the working day whose rates the bank's daily file holds
  };
  // 2026-03-08 is a Sunday, so the daily file holds Friday 2026-03-06.
  const Case cases[] = {
      {"a working day", QDate(2026, 3, 4), QDate(2026, 3, 4)},
      {"a Sunday gives Friday's rates", QDate(2026, 3, 8), QDate(2026, 3, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rate files from the previous case are removed so each case starts with no stored pair.
    for (const QString& file : RateFiles()) QFile::remove(data.File(file));
    ServeRatesOn(c.today, true);
    SetCurrencies(L("USD"), "GBp\r\n", "EUR\r\n");
    const int before = RateRequests();

    const Finished finished = GetQuotes();
    EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
    EXPECT_EQ(finished.err, QByteArray());
    // Both pairs come from the one daily file, so a single request to the bank serves the whole
    // download.
    EXPECT_EQ(RateRequests() - before, 1);
    // Pence need GBP's pair, dollar totals USD's; the euro stock's rate is USD's pair itself.
    EXPECT_EQ(RateFiles(), (QStringList{L("EURGBP=X.SJS"), L("EURGBP=X.SJT"), L("EURUSD=X.SJS"), L("EURUSD=X.SJT")}));
    for (const char* currency : {"GBP", "USD"}) {
      const std::vector<DayRate> rates = StoredRates(L("EUR") + L(currency) + L("=X"));
      ASSERT_EQ(rates.size(), 1u) << currency;
      EXPECT_EQ(rates.front().Day, DayNumber(c.rateDay)) << currency;
      // ServiceEcbRate gives the rate the service put in that day's file, so the stored value must
      // equal it exactly.
      EXPECT_DOUBLE_EQ(rates.front().Rate, ServiceEcbRate(L(currency), c.rateDay)) << currency;
    }
    EXPECT_TRUE(QFileInfo::exists(data.File(L("VOD.L.SJS"))));
  }
}

TEST_F(GetQuotesRatesTest, APortfolioOfTheUsersCurrencyAsksForNoRate) {
  // Every stock in the user's currency, stored or not: not a single request to the bank.
  SetCurrencies(L("EUR"), "EUR\r\n", "eur\r\n");
  const Finished finished = GetQuotes();
  EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
  EXPECT_EQ(RateRequests(), 0);
  EXPECT_TRUE(RateFiles().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(data.File(L("ZAF.SJS"))));
}

TEST_F(GetQuotesRatesTest, RatesThatCannotBeFetchedLeaveTheQuotesStoredAndSaySo) {
  ServeRatesOn(QDate(2026, 3, 4), false);
  SetCurrencies(L("USD"), "GBp\r\n", "USD\r\n");
  const Finished finished = GetQuotes();
  // A failed rate download is only a warning: the exit status stays 0 and the message carries the
  // HTTP status and its reason phrase.
  EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
  EXPECT_EQ(finished.err,
            "The exchange rates could not be fetched from the European Central Bank (HTTP 404 Not Found).  The quotes "
            "are stored; the totals use the rates stored before.\n");
  EXPECT_TRUE(RateFiles().isEmpty());
  for (const char* symbol : {"ZAF", "VOD.L", "SAP.DE"})
    EXPECT_TRUE(QFileInfo::exists(data.File(L(symbol) + L(".SJS"))));
}

TEST_F(GetQuotesRatesTest, TheWindowsGetQuotesFetchesThemToo) {
  SetCurrencies(L("USD"), "GBp\r\n", "EUR\r\n");
  // Without a file argument the currency goes to the user's default place, which the window reads;
  // it is removed after the window closes.
  SaveUserCurrency(L("USD"));
  // These process-wide variables point the in-process window at the test's data folder and the
  // local service; the quote address is unset again afterwards.
  qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
  qputenv("ZELMOOR_QUOTE_URL", service.Address().toLatin1());
  {
    const auto window = TestSupport::StartMainWindow(files.Path(), {portfolio});
    // Clicks Get Quotes and waits for the download's end; leaving the block destroys the window
    // before the files are checked.
    window->GetQuotes1Click();
    TestSupport::WaitForDownloadEnd(*window);
  }
  qunsetenv("ZELMOOR_QUOTE_URL");
  QFile::remove(UserCurrencyFile());
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Error).empty());
  EXPECT_EQ(RateRequests(), 1);
  const std::vector<DayRate> rates = StoredRates(L("EURGBP=X"));
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_DOUBLE_EQ(rates.front().Rate, ServiceEcbRate(L("GBP"), QDate(2026, 3, 4)));
}

TEST_F(GetQuotesRatesTest, AUnitLearnedFromAnAnswerGetsItsRateInTheSameDownload) {
  struct Case {
    const char* what;
    QHash<QByteArray, QString> said;  // what the answers name; the others say USD
    QByteArray sapFile;               // SAP.DE's currency file after the download
    QStringList pairs;
  };
  const Case cases[] = {
      {"an answer's EUR for a stock without a file", {{"SAP.DE", L("EUR")}}, "EUR\r\n", {L("EURUSD=X")}},
      {"pence and euros", {{"SAP.DE", L("EUR")}, {"VOD.L", L("GBp")}}, "EUR\r\n", {L("EURGBP=X"), L("EURUSD=X")}},
      {"every answer in the user's currency asks no rate", {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every data file goes, learned currency files included, so no case sees units learned in the
    // one before.
    for (const QString& file : QDir(data.Path()).entryList(QDir::Files)) QFile::remove(data.File(file));
    SetUserCurrency(L("USD"));
    ServeChart(c.said);
    const int before = RateRequests();

    const Finished finished = GetQuotesFromChart();
    EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
    EXPECT_EQ(finished.err, QByteArray());
    // An empty expectation holds for no file or an empty one, as CurrencyFile reads both as empty.
    EXPECT_EQ(CurrencyFile("SAP.DE"), c.sapFile);
    // Any number of pairs takes one request to the bank; none is made when no pair is needed.
    EXPECT_EQ(RateRequests() - before, c.pairs.isEmpty() ? 0 : 1);
    QStringList pairs;
    for (const QString& file : RateFiles()) {
      // chopped(4) drops the extension, so "EURGBP=X.SJS" gives "EURGBP=X"; mid(3, 3) below then
      // gives "GBP".
      if (file.endsWith(L(".SJS"))) pairs.append(file.chopped(4));
    }
    EXPECT_EQ(pairs, c.pairs);
    for (const QString& pair : c.pairs) {
      const std::vector<DayRate> rates = StoredRates(pair);
      ASSERT_EQ(rates.size(), 1u) << pair.toStdString();
      EXPECT_DOUBLE_EQ(rates.front().Rate, ServiceEcbRate(pair.mid(3, 3), QDate(2026, 3, 4)));
    }
  }
}

// The bank does not quote TWD: its pair comes from the source of the quotes, which quotes pairs, in the same run.
TEST_F(GetQuotesRatesTest, ACurrencyTheBankDoesNotQuoteComesAsAPairFromTheQuoteSource) {
  WritePortfolio({{"Alpha Foods", L("ZAF")}, {"Taiwan Semiconductor", L("2330.TW")}});
  SetUserCurrency(L("USD"));
  ServeChart({{"2330.TW", L("TWD")}});
  const qsizetype requestsBefore = service.Requests().size();

  const Finished finished = GetQuotesFromChart();
  EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
  EXPECT_EQ(finished.err, QByteArray());
  EXPECT_EQ(CurrencyFile("2330.TW"), "TWD\r\n");
  // The one bank request serves USD; TWD is not taken from the bank.
  EXPECT_EQ(RateRequests(), 1);
  QList<QByteArray> pairRequests;
  for (const ServedRequest& request : service.Requests().mid(requestsBefore)) {
    // The path is kept without its query, so only which pair was asked is compared.
    if (request.Target.contains("=X")) pairRequests.append(request.Target.left(request.Target.indexOf('?')));
  }
  EXPECT_EQ(pairRequests, QList<QByteArray>{"/v8/finance/chart/EURTWD=X"});
  const std::vector<DayRate> twd = StoredRates(L("EURTWD=X"));
  ASSERT_EQ(twd.size(), 1u);
  EXPECT_EQ(twd.front().Day, DayNumber(QDate(2026, 3, 4)));
  EXPECT_DOUBLE_EQ(twd.front().Rate, ServicePairRate("EURTWD=X", QDate(2026, 3, 4)));
  const std::vector<DayRate> usd = StoredRates(L("EURUSD=X"));
  ASSERT_EQ(usd.size(), 1u);
  EXPECT_DOUBLE_EQ(usd.front().Rate, ServiceEcbRate(L("USD"), QDate(2026, 3, 4)));
  EXPECT_TRUE(QFileInfo::exists(data.File(L("2330.TW.SJS"))));
}

TEST_F(GetQuotesRatesTest, TheWindowFetchesTheRateOfALearnedUnitInTheSameDownload) {
  SaveUserCurrency(L("USD"));
  // With window true the source is saved in this process's own settings, so it is removed again
  // after the window closes.
  ServeChart({{"SAP.DE", L("EUR")}}, true);
  qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
  // Only the rates address is set; the quotes come from the active chart source.
  qputenv("ZELMOOR_RATES_URL", service.Address().toLatin1());
  {
    const auto window = TestSupport::StartMainWindow(files.Path(), {portfolio});
    window->GetQuotes1Click();
    TestSupport::WaitForDownloadEnd(*window);
  }
  qunsetenv("ZELMOOR_RATES_URL");
  QuoteSourceSettings().RemoveUserSource(L("Chart here"));
  QFile::remove(UserCurrencyFile());
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Error).empty());
  EXPECT_EQ(CurrencyFile("SAP.DE"), "EUR\r\n");
  EXPECT_EQ(RateRequests(), 1);
  const std::vector<DayRate> rates = StoredRates(L("EURUSD=X"));
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_DOUBLE_EQ(rates.front().Rate, ServiceEcbRate(L("USD"), QDate(2026, 3, 4)));
}

}  // namespace
