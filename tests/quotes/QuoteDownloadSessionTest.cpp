// Downloads from the local quote service in the form of every built-in source, each description pointed at
// 127.0.0.1, stored by the import as Get Quotes stores them.

#include "DownloadWait.h"
#include "QuoteService.h"
#include "SlowServers.h"
#include "TestSupport.h"
#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/QuoteDownloadSession.h"
#include "history/QuoteImport.h"
#include "sources/SourceMessages.h"

#include <QDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;

const QString TestKey = QStringLiteral("SECRETKEY42");

// The two stored lines of ZAF and BML in each service's form, as the history files hold them.
struct SourceCase {
  QuoteProtocol protocol;
  const char* source;
  QByteArray zaf;
  QByteArray bml;
};

const SourceCase Sources[] = {
    {QuoteProtocol::Classic, "Classic CSV quotes", "3/7/2001\t4:01pm\t31.05\t0.45", "3/7/2001\t4:01pm\t12.38\t-0.12"},
    {QuoteProtocol::YahooChart, "Yahoo Finance chart", "3/7/2001\t4:01pm\t31.05\t0.45",
     "3/7/2001\t4:01pm\t12.38\t-0.12"},
    {QuoteProtocol::AlphaVantage, "Alpha Vantage", "3/7/2001\tN/A\t31.0500\t0.4500", "3/7/2001\tN/A\t12.3800\t-0.1200"},
    {QuoteProtocol::Finnhub, "Finnhub", "3/7/2001\t4:01pm\t31.05\t0.45", "3/7/2001\t4:01pm\t12.38\t-0.12"},
    {QuoteProtocol::TwelveData, "Twelve Data", "3/7/2001\tN/A\t31.05000\t0.45000", "3/7/2001\tN/A\t12.38000\t-0.12000"},
    // Stooq gives no change; the import stores what it cannot read as 0.
    {QuoteProtocol::Stooq, "Stooq", "3/7/2001\t4:01pm\t31.05\t0", "3/7/2001\t4:01pm\t12.38\t0"},
};

class SessionTest : public ::testing::Test {
 protected:
  TempFolder data;
  std::unique_ptr<QuoteService> service;
  QuoteHistoryStore store{data.Path(), Locale::UnitedStates()};

  void SetUp() override {
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });
  }
  void TearDown() override { Clock::SetNowForTesting({}); }

  // The quotes stand still at a moment in New York, so every answer can be predicted.
  static QuoteServiceOptions Options(QuoteProtocol protocol) {
    QuoteServiceOptions options;
    options.Protocol = protocol;
    options.MovePrices = false;
    options.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
    if (QuoteProtocolHasKey(protocol)) options.Key = TestKey.toLatin1();
    return options;
  }
  void Start(const QuoteServiceOptions& options) {
    service = std::make_unique<QuoteService>(options);
    ASSERT_TRUE(service->Listen(0));
    service->SetQuote("ZAF", {30.60, 31.05, 31.20, 30.55, 5200});
    service->SetQuote("BML", {12.5, 12.38, 12.5, 12.25, 104300});
  }
  QuoteSource Local(const char* name) const {
    return QuoteSourceAt(*FindBuiltInQuoteSource(L(name)), service->Address());
  }
  static QuoteDownloadResult Download(const QuoteSource& source, const QStringList& symbols,
                                      QuoteDownloadSetup setup = {}, QuoteDownloadEvents events = {}) {
    setup.Source = source;
    if (setup.Key.isEmpty()) setup.Key = TestKey;
    QuoteDownloadSession session(setup, events);
    return TestSupport::RunToEnd(session, symbols);
  }
  QuoteImportResult Store(const QuoteDownloadResult& result) {
    return ImportQuoteAnswer(
        result.Lines,
        TestSupport::StockList({{"Alpha Foods", L("ZAF")}, {"Beta Mills", L("BML")}, {"Nope Inc", L("NOPE")}}), store);
  }
  QStringList DataFiles() const { return QDir(data.Path()).entryList(QDir::Files, QDir::Name); }
  QByteArray History(const char* name) const { return ReadBytes(data.File(L(name))); }
};

// A clock whose waits pass at once: the spacing shows in the moments the requests start, not in the time the
// test takes.
struct InstantClock {
  QDateTime now = QDateTime(QDate(2001, 3, 7), QTime(10, 0), QTimeZone::utc());
  void Use(QuoteDownloadSetup& setup) {
    setup.Now = [this] { return now; };
    setup.After = [this](qint64 ms, std::function<void()> then) {
      now = now.addMSecs(ms);
      QTimer::singleShot(0, std::move(then));
    };
  }
};

TEST_F(SessionTest, EveryBuiltInSourceStoresTheExpectedHistoryLines) {
  for (const SourceCase& c : Sources) {
    TempFolder folder;
    store = QuoteHistoryStore(folder.Path(), Locale::UnitedStates());
    Start(Options(c.protocol));
    InstantClock clock;
    QuoteDownloadSetup setup;
    clock.Use(setup);
    const QuoteDownloadResult result = Download(Local(c.source), {L("ZAF"), L("BML")}, setup);
    EXPECT_TRUE(result.Messages.isEmpty()) << c.source << ": " << result.Messages.join('\n').toStdString();
    EXPECT_EQ(Store(result).StoredSymbols(), (QStringList{L("ZAF"), L("BML")})) << c.source;
    EXPECT_EQ(ReadBytes(folder.File(L("ZAF.SJS"))), "1\r\n" + c.zaf + "\r\n") << c.source;
    EXPECT_EQ(ReadBytes(folder.File(L("BML.SJS"))), "1\r\n" + c.bml + "\r\n") << c.source;
    EXPECT_EQ(ReadBytes(folder.File(L("ZAF.SJT"))), "1\r\n36957.6805555556\r\n") << c.source;
  }
}

// A failure of every kind, from every source: its message, and only the quotes answered before it stored.
TEST_F(SessionTest, FailureAnswersGiveTheirMessageAndStoreNothingWrong) {
  const QByteArray webPage =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><title>Are you a robot?</title></html>";
  const QByteArray garbage = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n\x01\x02garbage{";
  const QByteArray tooLarge =
      "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + QByteArray(HttpClient::MaxAnswerSize + 1, 'x');
  for (const SourceCase& c : Sources) {
    const bool perSymbol = c.protocol != QuoteProtocol::Classic && c.protocol != QuoteProtocol::Stooq;
    const QString name = L(c.source);
    struct Failure {
      const char* what;
      std::function<void(QuoteServiceOptions&)> options;
      QByteArray raw;   // the service's whole answer, when set
      QString message;  // the first message, or its beginning
      int stored;       // how many symbols the import stores
    };
    std::vector<Failure> failures = {
        {"limit",
         [perSymbol](QuoteServiceOptions& o) { o.LimitAfter = perSymbol ? 1 : 0; },
         {},
         Messages::QuoteSourceLimitReached(name, {}),
         perSymbol ? 1 : 0},
        {"server error",
         [](QuoteServiceOptions& o) { o.Status = 503; },
         {},
         c.protocol == QuoteProtocol::Classic ? L("Service Unavailable")
                                              : Messages::QuoteSourceServerError(name, 503, L("Service Unavailable")),
         0},
        // Stooq's description knows its browser check and says so in its own words.
        {"web page",
         {},
         webPage,
         c.protocol == QuoteProtocol::Stooq ? FindBuiltInQuoteSource(name)->Refusals.back().Message
                                            : Messages::QuoteSourceWebPage(name, L("Are you a robot?")),
         0},
        {"16 MiB cap", {}, tooLarge, Messages::AnswerTooLarge(HttpClient::MaxAnswerSize), 0},
        // The classic answer goes to the import line by line, which skips what is not a quote.
        {"garbage",
         {},
         garbage,
         c.protocol == QuoteProtocol::Classic ? QString()
                                              : L("The answer of the quote source %1 could not be read (").arg(name),
         0},
    };
    if (QuoteProtocolHasKey(c.protocol))
      failures.push_back({"bad key",
                          [](QuoteServiceOptions& o) { o.Key = "ANOTHERKEY"; },
                          {},
                          Messages::QuoteSourceKeyRefused(name, {}).chopped(1),
                          0});
    // An unknown symbol is refused by every source, the classic one too (its line carries no price); the
    // message names the symbol as the source was asked for it.
    const QString asked = ServiceSymbol(*FindBuiltInQuoteSource(name), L("NOPE"));
    failures.push_back({"unknown symbol",
                        [](QuoteServiceOptions& o) { o.UnknownSymbols = {"NOPE"}; },
                        {},
                        Messages::QuoteSourceUnknownSymbol(
                            name, asked == L("NOPE") ? asked : Messages::SymbolAskedAs(asked, L("NOPE"))),
                        1});

    for (const Failure& f : failures) {
      TempFolder folder;
      store = QuoteHistoryStore(folder.Path(), Locale::UnitedStates());
      QuoteServiceOptions options = Options(c.protocol);
      if (f.options) f.options(options);
      Start(options);
      if (!f.raw.isEmpty()) service->SetResponder([raw = f.raw](const ServedRequest&) { return raw; });
      const QStringList symbols =
          QString(f.what) == L("unknown symbol") ? QStringList{L("ZAF"), L("NOPE")} : QStringList{L("ZAF"), L("BML")};
      // Two requests of a source with a limit a minute go side by side: which is answered first is open.
      InstantClock clock;
      QuoteDownloadSetup setup;
      clock.Use(setup);
      // Whole answers in place of the quotes: the cookie and crumb asked before them would meet them first.
      QuoteSource source = Local(c.source);
      source.FirstRequests.clear();
      source.Url.remove(L("&crumb={crumb}"));
      const QuoteDownloadResult result = Download(source, symbols, setup);
      const QString where = name + L(", ") + L(f.what) + L(": ") + result.Messages.join('\n');
      if (f.message.isEmpty()) {
        EXPECT_TRUE(result.Messages.isEmpty()) << where.toStdString();
      } else {
        ASSERT_FALSE(result.Messages.isEmpty()) << where.toStdString();
        EXPECT_TRUE(result.Messages.front().startsWith(f.message)) << where.toStdString();
      }
      for (const QString& message : result.Messages) EXPECT_FALSE(message.contains(TestKey)) << where.toStdString();
      const QStringList stored = Store(result).StoredSymbols();
      EXPECT_EQ(stored.size(), f.stored) << where.toStdString();
      EXPECT_FALSE(stored.contains(L("NOPE"))) << where.toStdString();
      QStringList files;
      for (const QString& symbol : stored) files << symbol + L(".SJS") << symbol + L(".SJT");
      files.sort();
      EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files, QDir::Name), files) << where.toStdString();
    }
  }
}

QuoteSource PerSymbolSource(const QString& address, int perMinute, int perDay) {
  QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Finnhub")), address);
  source.Name = L("Finnhub at 127.0.0.1");
  source.RequestsPerMinute = perMinute;
  source.RequestsPerDay = perDay;
  return source;
}

QStringList ManySymbols(int count) {
  QStringList symbols;
  for (int i = 0; i < count; ++i) symbols.append(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')));
  return symbols;
}

TEST_F(SessionTest, HundredSymbolsAtSixtyAMinuteStartOneASecondWithAtMostFourOpen) {
  QuoteServiceOptions options = Options(QuoteProtocol::Finnhub);
  options.DelayMs = 40;  // the answers take a while, so that requests are open together
  Start(options);
  InstantClock clock;
  QuoteDownloadSetup setup;
  clock.Use(setup);
  QList<QDateTime> starts;
  QuoteDownloadEvents events;
  events.RequestStarted = [&starts](const PlannedQuoteRequest&, const QDateTime& at) { starts.append(at); };
  int answered = 0;
  events.SymbolsAnswered = [&answered](int done, int total) {
    EXPECT_EQ(total, 100);
    answered = done;
  };

  const QDateTime begin = clock.now;
  const QuoteDownloadResult result =
      Download(PerSymbolSource(service->Address(), 60, 0), ManySymbols(100), setup, events);

  EXPECT_EQ(result.Lines.size(), 100);
  EXPECT_EQ(result.RequestsMade, 100);
  EXPECT_EQ(answered, 100);
  ASSERT_EQ(starts.size(), 100);
  EXPECT_EQ(starts.front(), begin);
  for (qsizetype i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i - 1].msecsTo(starts[i]), 1000) << i;
  EXPECT_EQ(begin.msecsTo(starts.back()), 99 * 1000);
  EXPECT_EQ(service->Requests().size(), 100);
  EXPECT_EQ(service->MostOpenAtOnce(), 4);
}

TEST_F(SessionTest, TheDailyLimitCountsTheRequestsOfEarlierDownloads) {
  Start(Options(QuoteProtocol::Finnhub));
  InstantClock clock;
  QuoteDownloadSetup setup;
  clock.Use(setup);
  setup.RequestsMadeToday = 8;
  const QuoteSource source = PerSymbolSource(service->Address(), 0, 10);
  const QuoteDownloadResult result = Download(source, {L("ZAF"), L("BML"), L("CCC"), L("DDD")}, setup);
  EXPECT_EQ(result.RequestsMade, 2);
  EXPECT_EQ(result.Lines.size(), 2);
  EXPECT_EQ(result.StoppedBy, Messages::QuoteSourceDailyLimitUsed(source.Name, 10));
  EXPECT_EQ(result.Messages, QStringList{result.StoppedBy});
  EXPECT_EQ(result.NotAsked, (QStringList{L("CCC"), L("DDD")}));
}

TEST_F(SessionTest, AnExpiredSessionIsRenewedOnceAndTheRequestSentAgain) {
  QuoteServiceOptions options = Options(QuoteProtocol::YahooChart);
  options.RequireCrumb = true;
  Start(options);
  QuoteSource source = Local("Yahoo Finance chart");
  source.Url += L("&crumb={crumb}");
  source.FirstRequests = {{service->Address() + L("/cookie"), {}, std::nullopt, {}},
                          {service->Address() + L("/getcrumb"), L("crumb"), std::nullopt, {}}};
  source.RequestsPerMinute = 600;  // one request at a time, so the crumb expires between them
  // The crumb expires once the first quote has been answered.
  bool renewed = false;
  QObject::connect(service.get(), &QuoteService::RequestArrived, service.get(),
                   [this, &renewed](const ServedRequest& request) {
                     if (renewed || !request.Target.startsWith("/v8/finance/chart/BML")) return;
                     renewed = true;
                     service->RenewCrumb();
                   });

  const QuoteDownloadResult result = Download(source, {L("ZAF"), L("BML")});

  EXPECT_TRUE(result.Messages.isEmpty()) << result.Messages.join('\n').toStdString();
  EXPECT_EQ(result.Lines.size(), 2);
  QStringList paths;
  for (const ServedRequest& request : service->Requests())
    paths.append(QString::fromLatin1(request.Target).section('?', 0, 0));
  EXPECT_EQ(paths, (QStringList{L("/cookie"), L("/getcrumb"), L("/v8/finance/chart/ZAF"), L("/v8/finance/chart/BML"),
                                L("/cookie"), L("/getcrumb"), L("/v8/finance/chart/BML")}));
  EXPECT_TRUE(service->Requests().back().Target.contains("crumb=Cr%2Fumb.2"));
}

TEST_F(SessionTest, CancelStartsNoFurtherRequestAndKeepsTheAnswersOfThoseOpen) {
  Start(Options(QuoteProtocol::Finnhub));
  service->SetHold(true);
  // The spacing's wait never ends by itself: only the first request starts before "Cancel".
  QuoteDownloadSetup setup;
  setup.After = [](qint64, std::function<void()>) {};
  setup.Key = TestKey;
  setup.Source = PerSymbolSource(service->Address(), 5, 0);
  QuoteDownloadSession session(setup);
  QObject::connect(service.get(), &QuoteService::RequestArrived, service.get(), [&] {
    session.Cancel();
    QTimer::singleShot(0, service.get(), [this] { service->ReleaseHeld(); });
  });
  const QuoteDownloadResult result = TestSupport::RunToEnd(session, {L("ZAF"), L("BML"), L("CCC")});
  EXPECT_TRUE(result.Cancelled);
  EXPECT_EQ(service->Requests().size(), 1);
  EXPECT_EQ(result.Lines.size(), 1);
  EXPECT_EQ(result.NotAsked, (QStringList{L("BML"), L("CCC")}));
  EXPECT_TRUE(result.Messages.isEmpty());
}

TEST_F(SessionTest, AMissingKeyIsRefusedBeforeAnyRequest) {
  Start(Options(QuoteProtocol::AlphaVantage));
  QuoteDownloadSetup setup;
  setup.Source = Local("Alpha Vantage");
  QuoteDownloadSession session(setup);
  try {
    session.Start({L("ZAF")});
    ADD_FAILURE() << "no error";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), Messages::QuoteSourceKeyMissing(L("Alpha Vantage"), setup.Source.KeyHelpUrl));
  }
  EXPECT_TRUE(service->Requests().isEmpty());
}

// Every request has a time limit for its connection and for a silence of the service, for every source:
// a service that never answers ends the download with its name and the time waited, one that trickles
// its answer in is waited for as long as bytes keep coming.
class TimeLimitTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    QuoteDownloadSession::SetTimeLimitsForTesting({1, 1});
  }
  void TearDown() override {
    QuoteDownloadSession::SetTimeLimitsForTesting({0, 0});
    SessionTest::TearDown();
  }
};

TEST_F(TimeLimitTest, AServiceThatNeverAnswersIsNamedWithTheTimeItWasWaitedFor) {
  for (const SourceCase& c : Sources) {
    TestSupport::SlowServer silent;
    const QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L(c.source)), silent.Address());
    const QuoteDownloadResult result = Download(source, {L("ZAF"), L("BML")});
    EXPECT_EQ(result.StoppedBy,
              Messages::QuoteSourceUnreachable(source.Name, Messages::RequestStalled(silent.HostAndPort(), 1)))
        << c.source;
    EXPECT_TRUE(result.Lines.isEmpty()) << c.source;
    EXPECT_GE(silent.Connections(), 1) << c.source;
  }
}

TEST_F(TimeLimitTest, AnAnswerThatTricklesInSlowlyButSteadilyIsWaitedFor) {
  const QByteArray line = "\"ZAF\",31.05,\"3/7/2001\",\"4:01pm\",+0.45,30.60,31.20,30.55,5200";
  // About three seconds for the whole answer, a few bytes every tenth of a second.
  const QByteArray answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + line + "\r\n";
  TestSupport::SlowServer trickle(answer, 4, 100);
  const QuoteDownloadResult result = Download(ClassicQuoteSourceAt(trickle.Address()), {L("ZAF")});
  EXPECT_TRUE(result.Messages.isEmpty()) << result.Messages.join('\n').toStdString();
  EXPECT_EQ(result.Lines, QStringList{QString::fromLatin1(line)});
}

}  // namespace
