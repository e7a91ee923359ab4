// The exchange rates of a Get Quotes: the European Central Bank first, then the currencies it did not give as
// euro pairs from the first source of the order that quotes pairs, each a local quote service on 127.0.0.1.

#include "QuoteService.h"
#include "QuoteServiceEcb.h"
#include "TestSupport.h"
#include "base/DateTime.h"
#include "download/DownloadMessages.h"
#include "download/ExchangeRateDownload.h"
#include "history/ExchangeRates.h"
#include "history/HistoryMessages.h"
#include "sources/HistoryAnswer.h"
#include "sources/QuoteSourceAnswer.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::TempFolder;
using TestSupport::US;

// A Wednesday: the bank's daily file holds this day's rates, and the chart's quotes are of it.
const QDateTime ServiceNow(QDate(2026, 3, 4), QTime(16, 1, 30), QTimeZone("America/New_York"));
const QDate Today = ServiceNow.date();

QuoteDownloadSetup SourceSetup(const char* builtIn, const QString& name, bool quotesPairs) {
  QuoteDownloadSetup setup;
  setup.Source = *FindBuiltInQuoteSource(L(builtIn));
  setup.Source.Name = name;
  setup.Source.QuotesPairs = quotesPairs;
  return setup;
}

// Which source the pairs are asked of: the first of the order that quotes them and can start.
TEST(ExchangeRateDownloadTest, ThePairsAreAskedOfTheFirstSourceThatQuotesThemAndCanStart) {
  struct Case {
    const char* what;
    QList<QuoteDownloadSetup> order;
    QString chosen;  // empty: none
  };
  QuoteDownloadSetup keyed = SourceSetup("Twelve Data", L("Keyed pairs"), true);
  keyed.Key = L("KEY");
  const QuoteDownloadSetup keyless = SourceSetup("Twelve Data", L("Pairs without their key"), true);
  const QuoteDownloadSetup chart = SourceSetup("Yahoo Finance chart", L("Chart"), true);
  const QuoteDownloadSetup plain = SourceSetup("Finnhub", L("No pairs"), false);
  const Case cases[] = {
      {"the first that quotes pairs, not the first of the order", {plain, chart}, L("Chart")},
      {"in the order's order", {keyed, chart}, L("Keyed pairs")},
      {"a source without the key it needs cannot start", {keyless, chart}, L("Chart")},
      {"no source quotes pairs", {plain}, {}},
      {"only a source that cannot start quotes them", {plain, keyless}, {}},
  };
  for (const Case& c : cases) {
    const auto chosen = PairSourceOf(c.order);
    EXPECT_EQ(chosen ? chosen->Source.Name : QString(), c.chosen) << c.what;
  }

  // Of the built-in sources Yahoo's chart quotes pairs, and the copy of it that a user makes too.
  QList<QuoteDownloadSetup> builtIns;
  for (const QuoteSource& source : BuiltInQuoteSources()) builtIns.append({source, {}, {}, 0, {}, {}});
  const auto builtIn = PairSourceOf(builtIns);
  ASSERT_TRUE(builtIn.has_value());
  EXPECT_EQ(builtIn->Source.Name, L("Yahoo Finance chart"));
  EXPECT_TRUE(QuoteSourceFromJson(QuoteSourceToJson(builtIn->Source)).QuotesPairs);

  // The requests this download made of the source count against its day.
  QuoteDownloadSetup counted = chart;
  counted.RequestsMadeToday = 3;
  EXPECT_EQ(PairSourceOf({counted}, {{L("Chart"), 2}, {L("Other"), 9}})->RequestsMadeToday, 5);
}

// The recorded answer of Yahoo's chart for a pair reads as its rate on the day of its last trade.
TEST(ExchangeRateDownloadTest, AnAnswerLineOfAEuroPairIsItsRateOnTheDayOfTheQuote) {
  const QuoteSource& yahoo = *FindBuiltInQuoteSource(L("Yahoo Finance chart"));
  const QByteArray sample = TestSupport::ReadBytes(
      QStringLiteral(ZELMOOR_TEST_DATA "/quote-samples/history/yahoo-chart/EURUSD=X-1d-2020-01-01..2020-01-03.json"));
  const QuoteDownloadPlan plan = PlanQuoteDownload(yahoo, {}, {L("EURUSD=X")});
  const QuoteAnswerOutcome answer =
      ReadQuoteAnswer(yahoo, plan.Requests.front(), {200, {}, "application/json", sample});
  ASSERT_EQ(answer.Lines.size(), 1) << answer.Message.toStdString();

  struct Case {
    const char* what;
    QString line;
    std::vector<ReferenceRate> rates;
  };
  const Case cases[] = {
      // Its last trade, 11:46 in London on 20 February 2025.
      {"Yahoo's recorded pair", answer.Lines.front(), {{QDate(2025, 2, 20), L("USD"), 1.0436}}},
      {"a pair the bank does not quote",
       L("\"EURTWD=X\",35.25,\"3/4/2026\",\"4:01pm\",0,35.25,35.25,35.25,0"),
       {{QDate(2026, 3, 4), L("TWD"), 35.25}}},
      {"a rate of 0 is kept for the store to refuse",
       L("\"EURTWD=X\",0,\"3/4/2026\",\"4:01pm\",0,0,0,0,0"),
       {{QDate(2026, 3, 4), L("TWD"), 0}}},
      {"a stock's line", L("\"ZAF\",31.05,\"3/4/2026\",\"4:01pm\",0.5,30.55,31.2,30.5,1000"), {}},
      {"a pair of another currency than the euro", L("\"USDJPY=X\",150.1,\"3/4/2026\",\"4:01pm\",0,0,0,0,0"), {}},
      {"a quote without its day", L("\"EURTWD=X\",35.25,\"N/A\",\"N/A\",0,0,0,0,0"), {}},
      {"a price that is no number", L("\"EURTWD=X\",N/A,\"3/4/2026\",\"4:01pm\",0,0,0,0,0"), {}},
  };
  for (const Case& c : cases) {
    const std::vector<ReferenceRate> rates = RatesOfPairLines({c.line});
    ASSERT_EQ(rates.size(), c.rates.size()) << c.what;
    for (size_t i = 0; i < rates.size(); ++i) {
      EXPECT_EQ(rates[i].Day, c.rates[i].Day) << c.what;
      EXPECT_EQ(rates[i].Currency, c.rates[i].Currency) << c.what;
      EXPECT_DOUBLE_EQ(rates[i].Rate, c.rates[i].Rate) << c.what;
    }
  }
}

// The recorded past prices of a pair read as its rates of those days, New Year's Day included.
TEST(ExchangeRateDownloadTest, ThePastPricesOfAEuroPairAreItsRatesOfThoseDays) {
  const QuoteSource& yahoo = *FindBuiltInQuoteSource(L("Yahoo Finance chart"));
  const QByteArray sample = TestSupport::ReadBytes(
      QStringLiteral(ZELMOOR_TEST_DATA "/quote-samples/history/yahoo-chart/EURUSD=X-1d-2020-01-01..2020-01-03.json"));
  const QuoteDownloadPlan plan = PlanHistoryDownload(yahoo, {}, L("EURUSD=X"), QDate(2020, 1, 1), QDate(2020, 1, 3));
  const HistoryAnswerOutcome answer =
      ReadHistoryAnswer(yahoo, plan.Requests.front(), {200, {}, "application/json", sample});
  DailyHistory history;
  history.Symbol = L("EURUSD=X");
  history.Closes = answer.Closes;

  const std::vector<ReferenceRate> rates = RatesOfPairHistory(history);
  ASSERT_EQ(rates.size(), 3u);
  const QDate days[] = {QDate(2020, 1, 1), QDate(2020, 1, 2), QDate(2020, 1, 3)};
  const double sent[] = {1.1220825910568237, 1.1220825910568237, 1.1171437501907349};
  for (size_t i = 0; i < rates.size(); ++i) {
    EXPECT_EQ(rates[i].Day, days[i]);
    EXPECT_EQ(rates[i].Currency, L("USD"));
    EXPECT_DOUBLE_EQ(rates[i].Rate, sent[i]);
  }
  // The closes of a stock are no rates.
  history.Symbol = L("AAPL");
  EXPECT_TRUE(RatesOfPairHistory(history).empty());
}

class ExchangeRateRunTest : public ::testing::Test {
 protected:
  QuoteService service;
  TempFolder data;

  void SetUp() override {
    ASSERT_TRUE(service.Listen(0));
    qputenv("ZELMOOR_RATES_URL", service.Address().toLatin1());
  }
  void TearDown() override { qunsetenv("ZELMOOR_RATES_URL"); }

  // The service answers the chart's quotes, pairs included, and the bank's files when `bank`.
  void Serve(bool bank, const QSet<QByteArray>& unknown = {}) {
    QuoteServiceOptions options;
    options.Protocol = QuoteProtocol::YahooChart;
    options.EcbRates = bank;
    options.UnknownSymbols = unknown;
    options.Now = [] { return ServiceNow; };
    service.SetOptions(options);
  }
  // A copy of Yahoo's chart at the service, whose waits pass at once.
  QuoteDownloadSetup Chart(bool quotesPairs) const {
    QuoteDownloadSetup setup;
    setup.Source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
    setup.Source.Name = L("Chart here");
    setup.Source.QuotesPairs = quotesPairs;
    setup.After = [](qint64, std::function<void()> then) { QTimer::singleShot(0, std::move(then)); };
    return setup;
  }
  RateDownloadResult Run(const QStringList& currencies, const QList<QuoteDownloadSetup>& order) {
    ExchangeRateDownload download(currencies, PairSourceOf(order));
    QSignalSpy ended(&download, &ExchangeRateDownload::Ended);
    download.Start();
    EXPECT_TRUE(ended.wait(30000)) << "the rates did not come";
    return download.Result();
  }
  // The pairs the chart was asked for since the request `from`, in the order asked.
  QStringList PairsAsked(qsizetype from) const {
    QStringList pairs;
    for (const ServedRequest& request : service.Requests().mid(from)) {
      const QString target = QString::fromLatin1(request.Target);
      if (target.contains(L("/chart/")))
        pairs.append(target.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0));
    }
    return pairs;
  }
  std::vector<DayRate> StoredRates(const QString& pair) const {
    const QuoteHistoryStore store(data.Path(), US);
    if (!QFileInfo::exists(data.File(pair + L(".SJS")))) return {};
    return RateHistory::FromLines(pair, store.LoadQuoteHistory(pair), US, nullptr).Rates();
  }
};

TEST_F(ExchangeRateRunTest, WhatTheBankDoesNotGiveIsAskedAsPairsAndOnlyWhatNeitherGaveIsTold) {
  struct Case {
    const char* what;
    bool bank;                 // the bank answers
    bool pairSource;           // the order holds a source that quotes pairs
    QSet<QByteArray> unknown;  // pairs the source does not know
    QStringList asked;         // the currencies
    QStringList pairsAsked;    // of the source
    QStringList fromBank;      // the currencies whose rate is the bank's; the others' are the source's
    QString problem;
    QStringList pairProblems;
  };
  const QString bankLacksTwd =
      L("The exchange rates could not be fetched from the European Central Bank (the answer held no rate of TWD).  "
        "The quotes are stored; the totals use the rates stored before");
  const Case cases[] = {
      {"the bank gives every rate", true, true, {}, {L("GBP"), L("USD")}, {}, {L("GBP"), L("USD")}, {}, {}},
      {"the bank lacks TWD", true, true, {}, {L("TWD"), L("USD")}, {L("EURTWD=X")}, {L("USD")}, {}, {}},
      {"the bank fails", false, true, {}, {L("TWD"), L("USD")}, {L("EURTWD=X"), L("EURUSD=X")}, {}, {}, {}},
      {"no source quotes pairs", true, false, {}, {L("TWD"), L("USD")}, {}, {L("USD")}, bankLacksTwd, {}},
      {"neither gives TWD",
       true,
       true,
       {"EURTWD=X"},
       {L("TWD"), L("USD")},
       {L("EURTWD=X")},
       {L("USD")},
       L("The exchange rates of TWD could not be fetched from the European Central Bank (the answer held no rate of "
         "TWD) nor from the quote source Chart here.  The quotes are stored; the totals use the rates stored before"),
       {L("The quote source Chart here does not know the symbol EURTWD=X; no quote was stored for it.")}},
      {"the bank fails and the source gives USD alone",
       false,
       true,
       {"EURTWD=X"},
       {L("TWD"), L("USD")},
       {L("EURTWD=X"), L("EURUSD=X")},
       {},
       L("The exchange rates of TWD could not be fetched from the European Central Bank (HTTP 404 Not Found) nor "
         "from the quote source Chart here.  The quotes are stored; the totals use the rates stored before"),
       {L("The quote source Chart here does not know the symbol EURTWD=X; no quote was stored for it.")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& file : QDir(data.Path()).entryList(QDir::Files)) QFile::remove(data.File(file));
    Serve(c.bank, c.unknown);
    const qsizetype requestsBefore = service.Requests().size();

    const RateDownloadResult result = Run(c.asked, {Chart(c.pairSource)});
    QStringList pairsAsked = PairsAsked(requestsBefore);
    pairsAsked.sort();
    EXPECT_EQ(pairsAsked, c.pairsAsked);
    EXPECT_EQ(result.Problem.toStdString(), c.problem.toStdString());
    EXPECT_EQ(result.PairProblems, c.pairProblems);
    EXPECT_EQ(result.PairRequestsMade, int(c.pairsAsked.size()));

    // Stored as the bank's rates are, one entry of the day a pair.
    const QStringList messages = StoreDownloadedRates(QuoteHistoryStore(data.Path(), US), result);
    EXPECT_EQ(messages, c.problem.isEmpty() ? QStringList() : QStringList{c.problem} + c.pairProblems);
    for (const QString& currency : c.asked) {
      SCOPED_TRACE(currency.toStdString());
      const QString pair = RateSymbol(L("EUR"), currency);
      const std::vector<DayRate> rates = StoredRates(pair);
      const bool fromSource = c.pairSource && !c.unknown.contains(pair.toLatin1());
      if (!c.fromBank.contains(currency) && !fromSource) {
        EXPECT_TRUE(rates.empty());
        continue;
      }
      ASSERT_EQ(rates.size(), 1u);
      EXPECT_EQ(rates.front().Day, DayOf(DateToValue(Today)));
      const double sent =
          c.fromBank.contains(currency) ? ServiceEcbRate(currency, Today) : ServicePairRate(pair.toLatin1(), Today);
      EXPECT_DOUBLE_EQ(rates.front().Rate, sent);
    }
  }
}

// A download cancelled while the bank is asked asks no pair afterwards: what the bank lacked is told as before.
TEST_F(ExchangeRateRunTest, ACancelledDownloadAsksNoPair) {
  Serve(true);
  ExchangeRateDownload download({L("TWD"), L("USD")}, PairSourceOf({Chart(true)}));
  QSignalSpy ended(&download, &ExchangeRateDownload::Ended);
  download.Start();
  download.Cancel();
  ASSERT_TRUE(ended.wait(30000));
  EXPECT_TRUE(PairsAsked(0).isEmpty());
  EXPECT_EQ(download.Result().Problem, Messages::RatesNotFetched(Messages::RatesMissing({L("TWD")})));
  EXPECT_EQ(download.Result().Rates.size(), 1u);
}

// A pair's rate of 0 is refused and named as a bank's would be, and nothing is stored of it.
TEST_F(ExchangeRateRunTest, APairsRateThatIsNotPositiveIsRefusedByTheStore) {
  RateDownloadResult result;
  result.Currencies = {L("TWD")};
  result.Rates = RatesOfPairLines({L("\"EURTWD=X\",0,\"3/4/2026\",\"4:01pm\",0,0,0,0,0")});
  const QStringList messages = StoreDownloadedRates(QuoteHistoryStore(data.Path(), US), result);
  EXPECT_EQ(messages, QStringList{Messages::RateNotPositive(L("EURTWD=X"), L("0"))});
  EXPECT_TRUE(StoredRates(L("EURTWD=X")).empty());
}

}  // namespace
