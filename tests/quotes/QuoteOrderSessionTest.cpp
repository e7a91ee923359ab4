// Downloads along an order of sources, each a local quote service on 127.0.0.1: which symbols the first
// leaves to the next, what the user is told, and which source answered each symbol.

#include "DownloadWait.h"
#include "QuoteService.h"
#include "TestSupport.h"
#include "base/AppError.h"
#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteKeys.h"
#include "download/QuoteOrderSession.h"
#include "download/QuoteSourceSettings.h"
#include "history/QuoteImport.h"
#include "sources/SourceMessages.h"

#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

const QByteArray TestKey = "SECRETKEY42";

QuoteServiceOptions Options(QuoteProtocol protocol) {
  QuoteServiceOptions options;
  options.Protocol = protocol;
  options.MovePrices = false;
  options.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
  if (QuoteProtocolHasKey(protocol)) options.Key = TestKey;
  return options;
}

// A clock whose waits pass at once, shared by every source of the download: the spacing shows in the
// moments the requests start.
struct InstantClock {
  QDateTime now = QDateTime(QDate(2001, 3, 7), QTime(10, 0), QTimeZone::utc());
  QList<QDateTime> starts;  // of the quote requests, all sources together
  void Use(QuoteDownloadSetup& setup) {
    setup.Now = [this] { return now; };
    setup.After = [this](qint64 ms, std::function<void()> then) {
      now = now.addMSecs(ms);
      QTimer::singleShot(0, std::move(then));
    };
  }
};

// The symbols a service was asked for, in the order asked (one per request for these protocols).
QStringList AskedSymbols(const QuoteService& service) {
  QStringList symbols;
  for (const ServedRequest& request : service.Requests()) {
    const QString target = QString::fromLatin1(request.Target);
    const QUrlQuery query(target.mid(target.indexOf(QLatin1Char('?')) + 1));
    if (query.hasQueryItem(L("symbol")))
      symbols.append(query.queryItemValue(L("symbol")));
    else if (target.contains(L("/chart/")))
      symbols.append(target.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0));
  }
  return symbols;
}

QString ClosedAddress() {
  QTcpServer closed;
  if (!closed.listen(QHostAddress::LocalHost)) return {};
  const QString address = L("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  return address;
}

struct Fallback {
  const char* what;
  QuoteProtocol protocol;  // of the first source
  const char* source;      // its built-in description, at the first service's address
  std::function<void(QuoteServiceOptions&, QuoteDownloadSetup&)> change;
  bool someMarketsOnly;  // the first source's description says so
  QStringList passed;    // the symbols the second source is asked for
};

// Every reason of a source sends the symbols it concerns to the next source; a symbol that a source of every
// market does not know stays unknown.
TEST(QuoteOrderSessionTest, SymbolsGoOnToTheNextSourceForEveryReasonOfTheSource) {
  const QStringList all{L("ZAF"), L("BML"), L("NOPE")};
  const Fallback cases[] = {
      {"the limit",
       QuoteProtocol::Finnhub,
       "Finnhub",
       [](QuoteServiceOptions& o, QuoteDownloadSetup&) { o.LimitAfter = 1; },
       false,
       {L("BML"), L("NOPE")}},
      {"a refused key", QuoteProtocol::AlphaVantage, "Alpha Vantage",
       [](QuoteServiceOptions&, QuoteDownloadSetup& s) { s.Key = L("WRONG"); }, false, all},
      {"a missing key", QuoteProtocol::AlphaVantage, "Alpha Vantage",
       [](QuoteServiceOptions&, QuoteDownloadSetup& s) { s.Key.clear(); }, false, all},
      {"a service that cannot be reached", QuoteProtocol::YahooChart, "Yahoo Finance chart",
       [](QuoteServiceOptions&, QuoteDownloadSetup& s) { s.Source = QuoteSourceAt(s.Source, ClosedAddress()); }, false,
       all},
      {"a server error", QuoteProtocol::Finnhub, "Finnhub",
       [](QuoteServiceOptions& o, QuoteDownloadSetup&) { o.Status = 503; }, false, all},
      {"an unknown symbol on a source of every market",
       QuoteProtocol::Finnhub,
       "Finnhub",
       [](QuoteServiceOptions& o, QuoteDownloadSetup&) { o.UnknownSymbols = {"NOPE"}; },
       false,
       {}},
      {"an unknown symbol on a source of some markets",
       QuoteProtocol::Finnhub,
       "Finnhub",
       [](QuoteServiceOptions& o, QuoteDownloadSetup&) { o.UnknownSymbols = {"NOPE"}; },
       true,
       {L("NOPE")}},
  };
  for (const Fallback& c : cases) {
    QuoteServiceOptions firstOptions = Options(c.protocol);
    QuoteDownloadSetup first;
    InstantClock clock;
    first.Key = QString::fromLatin1(TestKey);
    QuoteService firstService(firstOptions);
    ASSERT_TRUE(firstService.Listen(0));
    first.Source = QuoteSourceAt(*FindBuiltInQuoteSource(L(c.source)), firstService.Address());
    first.Source.SomeMarketsOnly = c.someMarketsOnly;
    // Retries of a limit would only repeat the same answer here.
    first.Source.Retry = {};
    c.change(firstOptions, first);
    firstService.SetOptions(firstOptions);
    clock.Use(first);

    QuoteService secondService(Options(QuoteProtocol::TwelveData));
    ASSERT_TRUE(secondService.Listen(0));
    QuoteDownloadSetup second;
    second.Source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Twelve Data")), secondService.Address());
    second.Key = QString::fromLatin1(TestKey);
    clock.Use(second);

    QuoteOrderSession session({first, second});
    const QuoteDownloadResult result = TestSupport::RunToEnd(session, all);
    EXPECT_EQ(AskedSymbols(secondService), c.passed) << c.what;
    for (const auto& [symbol, source] : result.AnsweredBy) {
      const bool bySecond = c.passed.contains(symbol);
      EXPECT_EQ(source, bySecond ? second.Source.Name : first.Source.Name) << c.what << ": " << symbol.toStdString();
    }
    QStringList answered;
    for (const auto& answeredBy : result.AnsweredBy) answered.append(answeredBy.first);
    const QStringList expected = c.passed.isEmpty() ? QStringList{L("ZAF"), L("BML")} : all;
    EXPECT_EQ(QSet<QString>(answered.begin(), answered.end()), QSet<QString>(expected.begin(), expected.end()))
        << c.what;
    EXPECT_EQ(result.Messages.isEmpty(), !c.passed.isEmpty())
        << c.what << ": " << result.Messages.join(L("\n")).toStdString();
    EXPECT_EQ(result.RequestsBySource.value(second.Source.Name), int(c.passed.size())) << c.what;
  }
}

// When no source of the order answers, the user hears why each one did not, the last one's reason first;
// when none can even start, nothing is asked and the first one's reason is the error.
TEST(QuoteOrderSessionTest, WhenNoSourceAnswersEveryReasonIsTold) {
  QuoteServiceOptions limited = Options(QuoteProtocol::Finnhub);
  limited.LimitAfter = 0;
  QuoteService finnhub(limited);
  ASSERT_TRUE(finnhub.Listen(0));
  QuoteDownloadSetup first;
  first.Source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Finnhub")), finnhub.Address());
  first.Key = QString::fromLatin1(TestKey);
  QuoteDownloadSetup second;
  second.Source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), ClosedAddress());
  InstantClock clock;
  clock.Use(first);
  clock.Use(second);

  QuoteOrderSession session({first, second});
  const QuoteDownloadResult result = TestSupport::RunToEnd(session, {L("ZAF"), L("BML")});
  EXPECT_TRUE(result.Lines.isEmpty());
  ASSERT_FALSE(result.StoppedBy.isEmpty());
  EXPECT_TRUE(result.StoppedBy.startsWith(L("The quote source Yahoo Finance chart could not be reached")))
      << result.StoppedBy.toStdString();
  EXPECT_EQ(result.Messages.front(), result.StoppedBy);
  EXPECT_TRUE(result.Messages.filter(L("The quote source Finnhub has reached its limit")).size() == 1)
      << result.Messages.join(L("\n")).toStdString();
  EXPECT_TRUE(result.NothingReceived());
  // The way out names the sources that answer with a free key, their allowance and where the key is had.
  const QString advice = NoSourceAnsweredAdvice();
  for (const char* offer : {"Twelve Data (800 requests a day, key at https://twelvedata.com/apikey)",
                            "Alpha Vantage (25 requests a day, key at ", "Finnhub (60 requests a minute, key at "})
    EXPECT_TRUE(advice.contains(L(offer))) << advice.toStdString();

  QuoteDownloadSetup keyless;
  keyless.Source = *FindBuiltInQuoteSource(L("Alpha Vantage"));
  QuoteDownloadSetup keyless2;
  keyless2.Source = *FindBuiltInQuoteSource(L("Twelve Data"));
  QuoteOrderSession none({keyless, keyless2});
  try {
    none.Start({L("ZAF")});
    ADD_FAILURE() << "a download without any source that can start must not start";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), Messages::QuoteSourceKeyMissing(keyless.Source.Name, keyless.Source.KeyHelpUrl));
  }
  EXPECT_FALSE(none.Running());
}

// Yahoo as its web pages use it: the cookie, then the crumb, then the quotes with both; without them, or
// asked too fast, the service refuses.
TEST(QuoteOrderSessionTest, YahooIsAskedWithItsCookieAndCrumb) {
  QuoteServiceOptions options = Options(QuoteProtocol::YahooChart);
  options.RequireCrumb = true;
  options.BurstLimit = 5;
  QuoteService service(options);
  ASSERT_TRUE(service.Listen(0));
  QuoteDownloadSetup yahoo;
  yahoo.Source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
  InstantClock clock;
  clock.Use(yahoo);
  QuoteOrderSession session({yahoo});
  const QuoteDownloadResult result = TestSupport::RunToEnd(session, {L("ZAF"), L("BML")});
  EXPECT_TRUE(result.Messages.isEmpty()) << result.Messages.join(L("\n")).toStdString();
  EXPECT_EQ(result.Lines.size(), 2);
  ASSERT_EQ(service.Requests().size(), 4);
  EXPECT_EQ(service.Requests()[0].Target, "/");
  EXPECT_EQ(service.Requests()[1].Target, "/v1/test/getcrumb");
  for (const ServedRequest& request : service.Requests().mid(2)) {
    EXPECT_TRUE(request.Target.contains("&crumb=")) << request.Target.toStdString();
    EXPECT_TRUE(request.Header("Cookie").contains(QuoteService::SessionCookie()));
    EXPECT_TRUE(request.Header("User-Agent").startsWith("Mozilla/5.0"));
    EXPECT_EQ(request.Header("Accept-Language"), "en-US,en;q=0.9");
  }
}

// The measure of a first source that refuses every request with 429: every one of 100 symbols is stored
// from the second, the first is asked at most three times for any symbol, and the second keeps its spacing.
TEST(QuoteOrderSessionTest, AHundredSymbolsRefusedWith429AreAllStoredFromTheNextSource) {
  QuoteServiceOptions refusing = Options(QuoteProtocol::YahooChart);
  refusing.LimitAfter = 0;
  QuoteService yahooService(refusing);
  ASSERT_TRUE(yahooService.Listen(0));
  QuoteService finnhubService(Options(QuoteProtocol::Finnhub));
  ASSERT_TRUE(finnhubService.Listen(0));

  InstantClock clock;
  QuoteDownloadSetup yahoo;
  yahoo.Source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), yahooService.Address());
  clock.Use(yahoo);
  QuoteDownloadSetup finnhub;
  finnhub.Source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Finnhub")), finnhubService.Address());
  finnhub.Key = QString::fromLatin1(TestKey);
  clock.Use(finnhub);
  QList<QDateTime> finnhubStarts;
  QuoteDownloadEvents events;
  events.RequestStarted = [&](const PlannedQuoteRequest& request, const QDateTime& at) {
    if (request.Url.startsWith(finnhubService.Address())) finnhubStarts.append(at);
  };

  QStringList symbols;
  for (int i = 0; i < 100; ++i) symbols.append(L("S%1").arg(i, 3, 10, QLatin1Char('0')));
  QuoteOrderSession session({yahoo, finnhub}, events);
  const QuoteDownloadResult result = TestSupport::RunToEnd(session, symbols);

  TestSupport::TempFolder data;
  QuoteHistoryStore store(data.Path(), Locale::UnitedStates());
  PortfolioStockList stocks;
  for (const QString& symbol : symbols) {
    auto stock = std::make_shared<TStock>();
    stock->Name = symbol;
    stock->Symbol = symbol;
    stocks.Add(stock);
  }
  const QuoteImportResult imported = ImportQuoteAnswer(result.Lines, stocks, store);
  EXPECT_EQ(imported.StoredSymbols().size(), 100);
  EXPECT_TRUE(result.Problems.isEmpty());
  EXPECT_TRUE(result.Messages.isEmpty()) << result.Messages.join(L("\n")).toStdString();

  QHash<QString, int> triesOfFirst;
  for (const QString& symbol : AskedSymbols(yahooService)) ++triesOfFirst[symbol];
  ASSERT_FALSE(triesOfFirst.isEmpty());
  for (auto it = triesOfFirst.cbegin(); it != triesOfFirst.cend(); ++it)
    EXPECT_LE(it.value(), 3) << it.key().toStdString();
  EXPECT_EQ(finnhubStarts.size(), 100);
  for (qsizetype i = 1; i < finnhubStarts.size(); ++i)
    EXPECT_GE(finnhubStarts[i - 1].msecsTo(finnhubStarts[i]), 1000) << "request " << i;
  std::printf("first source: %lld symbols asked, %lld requests; second source: %lld requests over %lld s\n",
              qlonglong(triesOfFirst.size()), qlonglong(AskedSymbols(yahooService).size()),
              qlonglong(finnhubStarts.size()), qlonglong(finnhubStarts.front().secsTo(finnhubStarts.back())));
}

// The requests made today count against a source's daily limit in the next download, whichever path made
// them (the window and --get-quotes prepare and record alike): what the first can no longer ask goes to the
// next source.
TEST(QuoteOrderSessionTest, TheDaysCountCarriesOverToTheNextDownload) {
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });
  qunsetenv("ZELMOOR_QUOTE_URL");
  QuoteKeys::UseDesktopStore(false);
  QuoteService service(Options(QuoteProtocol::Finnhub));
  ASSERT_TRUE(service.Listen(0));
  TestSupport::TempFolder folder;
  QuoteSourceSettings settings(folder.File(L("settings.conf")));
  for (const char* name : {"Limited", "Other"}) {
    QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Finnhub")), service.Address());
    source.Name = L(name);
    source.RequestsPerMinute = 0;
    source.RequestsPerDay = QString::fromLatin1(name) == L("Limited") ? 3 : 0;
    settings.SaveUserSource({}, source);
    settings.SetFileKey(source.Name, QString::fromLatin1(TestKey));
  }
  settings.SetSourceOrder({L("Limited"), L("Other")});
  settings.AddRequestsMade(L("Limited"), Clock::Today(), 2);

  const auto download = [&settings](const QStringList& symbols) {
    QList<QuoteDownloadSetup> setups;
    QObject receiver;
    PrepareQuoteDownloads(settings, {}, &receiver, [&setups](const QList<QuoteDownloadSetup>& s) { setups = s; });
    EXPECT_TRUE(QTest::qWaitFor([&setups] { return !setups.isEmpty(); }, TestSupport::DownloadWaitMs));
    QuoteOrderSession session(setups);
    QuoteDownloadResult result = TestSupport::RunToEnd(session, symbols);
    RecordQuoteRequests(settings, setups, result);
    return result;
  };
  const QuoteDownloadResult first = download({L("ZAF"), L("BML")});
  EXPECT_EQ(first.AnsweredBy, (QList<std::pair<QString, QString>>{{L("ZAF"), L("Limited")}, {L("BML"), L("Other")}}));
  EXPECT_EQ(settings.RequestsMadeOn(L("Limited"), Clock::Today()), 3);
  const QuoteDownloadResult second = download({L("ZAF")});
  EXPECT_EQ(second.AnsweredBy, (QList<std::pair<QString, QString>>{{L("ZAF"), L("Other")}}));
  EXPECT_EQ(settings.RequestsMadeOn(L("Limited"), Clock::Today()), 3);
  Clock::SetNowForTesting({});
}

// A whole order's daily allowance counts for the Options warning: a second source with room to spare lifts it.
TEST(QuoteOrderSessionTest, TheWholeOrdersAllowanceDecidesWhetherAnIntervalFits) {
  QuoteSource alpha = *FindBuiltInQuoteSource(L("Alpha Vantage"));              // 25 a day, one symbol a request
  QuoteSource twelve = *FindBuiltInQuoteSource(L("Twelve Data"));               // 800 a day
  const QuoteSource yahoo = *FindBuiltInQuoteSource(L("Yahoo Finance chart"));  // no daily limit
  struct Case {
    QList<QuoteSource> order;
    int minutes;
    int stocks;
    bool exceeds;
  };
  const Case cases[] = {
      {{alpha}, 60, 2, true},           // 48 a day
      {{alpha, twelve}, 60, 2, false},  // 825 together
      {{alpha, twelve}, 5, 3, true},    // 864 quotes a day
      {{alpha, yahoo}, 5, 40, false},  {{}, 5, 40, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutomaticDownloadExceedsDailyLimit(c.order, c.minutes, c.stocks), c.exceeds)
        << c.order.size() << " sources, every " << c.minutes << " minutes, " << c.stocks << " stocks";
  }
}

// The report names the source that gave each symbol's quote.
TEST(QuoteOrderSessionTest, TheReportLinesNameTheSourceThatAnswered) {
  QuoteDownloadResult download;
  download.AnsweredBy = {{L("ZAF"), L("Stooq")}, {L("bml"), L("Finnhub")}};
  QuoteImportResult import;
  SymbolImport stored;
  stored.Result = SymbolImport::Outcome::Stored;
  stored.Symbol = L("ZAF");
  stored.NewEntries = 1;
  SymbolImport unchanged;
  unchanged.Symbol = L("BML");
  import.Symbols = {stored, unchanged};
  const QList<SymbolReport> reports = ReportSymbols({L("ZAF"), L("BML")}, download, import);
  ASSERT_EQ(reports.size(), 2);
  EXPECT_EQ(SymbolReportLine(reports[0]), L("ZAF: stored, 1 new quote (from Stooq)"));
  EXPECT_EQ(SymbolReportLine(reports[1]), L("BML: unchanged, its quote is stored already (from Finnhub)"));
}

}  // namespace
