// The browser transport: the records the download and zelmoor-browser-fetch exchange, what a download does
// where the helper is not installed, and downloads through the helper from the local quote service whose
// script check turns away every client that does not run scripts. The tests that start the browser engine
// are skipped, with the reason, where it cannot start.

#include "DownloadWait.h"
#include "QuoteService.h"
#include "QuoteServiceCheck.h"
#include "TestSupport.h"
#include "base/AppError.h"
#include "download/BrowserTransport.h"
#include "download/DownloadMessages.h"
#include "download/HistoryDownloadSession.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteDownloadSession.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- The records ----

std::vector<BrowserFetchAnswer> ReadAll(const QByteArray& output, qsizetype piece, bool* broken = nullptr) {
  BrowserFetchAnswerReader reader(1000);
  std::vector<BrowserFetchAnswer> answers;
  for (qsizetype at = 0; at < output.size(); at += piece) {
    reader.Append(output.mid(at, piece));
    while (std::optional<BrowserFetchAnswer> answer = reader.Next()) answers.push_back(*answer);
  }
  if (broken) *broken = reader.Broken();
  return answers;
}

TEST(BrowserFetchRecord, AnswersOfAnyBodyComeBackWholeInPiecesOfAnySize) {
  static constexpr char Binary[] = "a\nb \0=%\n9 200 1 = = none =\n";
  const std::vector<BrowserFetchAnswer> answers{
      {1, 200, L("https://stooq.com/q/l/?s=a.us&e=csv"), "text/csv", "Symbol,Close\r\nA.US,1.5\r\n", {}, {}},
      // Line ends, a zero byte and the record's own separators inside the body.
      {2, 200, L("https://x/b"), "application/octet-stream", QByteArray(Binary, sizeof(Binary) - 1), {}, {}},
      {3, 429, L("https://query2.finance.yahoo.com/v8/finance/chart/A?x=1 2"), "text/html; charset=utf-8", {}, {}, {}},
      {4, 0, {}, {}, {}, BrowserFetchFailure::CannotConnect, L("net::ERR_CONNECTION_REFUSED 100% \n sure")},
      {5, 0, {}, {}, {}, BrowserFetchFailure::TooLarge, {}},
      {6, 200, L("https://x/\u00e9t\u00e9"), "text/plain", QByteArray(1000, 'x'), {}, {}},
  };
  QByteArray output;
  for (const BrowserFetchAnswer& answer : answers) output += WriteBrowserFetchAnswer(answer);
  for (const qsizetype piece : {qsizetype(1), qsizetype(7), output.size()}) {
    bool broken = true;
    EXPECT_EQ(ReadAll(output, piece, &broken), answers) << "pieces of " << piece;
    EXPECT_FALSE(broken);
  }
}

TEST(BrowserFetchRecord, RequestsKeepTheirHeadersWhateverTheyHold) {
  const BrowserFetchRequest requests[] = {
      {7, L("https://stooq.com/q/l/?s=a.us+b.us&f=sd2t2ohlcv&h&e=csv&apikey=K%2F1"), {L("Accept: text/csv")}},
      {8, L("https://x/q?s=\u00c5"), {L("X-Key: a\tb"), L("X-Two: 100% sure"), L("Accept-Language: en")}},
      {9, L("http://127.0.0.1:8765/"), {}},
  };
  for (const BrowserFetchRequest& request : requests) {
    const QByteArray line = WriteBrowserFetchRequest(request);
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(ReadBrowserFetchRequest(line.chopped(1)), request) << line.toStdString();
  }
}

TEST(BrowserFetchRecord, OutputThatIsNoAnswerStopsTheReading) {
  const struct {
    const char* what;
    QByteArray output;
  } cases[] = {
      {"chatter", "qt.webenginecontext: GL Type: disabled\n"},
      {"a body longer than the cap", "1 200 1001 =u =t none =\n" + QByteArray(1001, 'x') + '\n'},
      {"a body longer than it said", "1 200 3 =u =t none =\nabcd\n"},
      {"a signed number", "1 -200 0 =u =t none =\n\n"},
      {"a failure this program does not know", "1 0 0 = = on-fire =\n\n"},
      {"a text without its mark", "1 200 0 u =t none =\n\n"},
      {"a head line without end", QByteArray(70000, 'x')},
  };
  for (const auto& c : cases) {
    bool broken = false;
    EXPECT_TRUE(ReadAll(c.output, 5, &broken).empty()) << c.what;
    EXPECT_TRUE(broken) << c.what;
  }
}

// ---- Without the helper ----

// The test programs run as if the helper were not installed (TestMain); these tests keep it so.
class WithoutHelper : public ::testing::Test {
 protected:
  std::unique_ptr<QuoteService> service;

  void Start(QuoteServiceOptions options) {
    options.Protocol = QuoteProtocol::Stooq;
    options.MovePrices = false;
    options.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
    service = std::make_unique<QuoteService>(options);
    ASSERT_TRUE(service->Listen(0));
  }
  QuoteSource Stooq(QuoteTransport transport, bool whenRefused) const {
    QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Stooq")), service->Address());
    source.Transport = transport;
    source.BrowserWhenRefused = whenRefused;
    return source;
  }
};

TEST_F(WithoutHelper, ASourceOnlyForBrowsersSaysWhatToInstallBeforeAnyRequest) {
  QuoteServiceOptions options;
  Start(options);
  QuoteDownloadSetup setup;
  setup.Source = Stooq(QuoteTransport::Browser, false);
  setup.Key = L("K");
  QuoteDownloadSession quotes(setup);
  try {
    quotes.Start({L("ZAF")});
    ADD_FAILURE() << "the download started";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), Messages::BrowserHelperMissing(L("Stooq")));
  }
  HistoryDownloadSession history({setup.Source, L("K"), {}, QDate(2001, 3, 7), {}});
  EXPECT_THROW(history.Start({{L("ZAF"), QDate(2001, 3, 1)}}), AppError);
  EXPECT_TRUE(service->Requests().isEmpty());
}

TEST_F(WithoutHelper, ARefusalAsAProgramAddsWhatToInstallToTheSourcesOwnMessage) {
  QuoteServiceOptions options;
  options.ScriptCheck = true;
  Start(options);
  QuoteDownloadSetup setup;
  setup.Source = Stooq(QuoteTransport::Plain, true);
  setup.Key = L("K");
  QuoteDownloadSession session(setup);
  const QuoteDownloadResult result = TestSupport::RunToEnd(session, {L("ZAF"), L("BML")});
  EXPECT_TRUE(result.Lines.isEmpty());
  EXPECT_EQ(result.Messages,
            QStringList({setup.Source.Refusals.back().Message, Messages::BrowserHelperMissing(L("Stooq"))}));
  EXPECT_EQ(service->Requests().size(), 1);
}

TEST(BrowserTransportLayering, TheProgramsLibrariesNeverLoadTheBrowserEngine) {
  // This test program links every library of the main program; the browser engine must not come with them.
  QFile maps(L("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_FALSE(maps.readAll().contains("WebEngine"));
}

// ---- Through the helper ----

QString HelperProgram() { return QString::fromUtf8(ZELMOOR_BROWSER_FETCH_PROGRAM); }

class ThroughHelper : public ::testing::Test {
 protected:
  std::unique_ptr<QuoteService> service;

  void SetUp() override {
    if (HelperProgram().isEmpty()) GTEST_SKIP() << "zelmoor-browser-fetch is not built here (no Qt WebEngine)";
    qputenv("ZELMOOR_BROWSER_FETCH", HelperProgram().toLocal8Bit());
    QuoteServiceOptions options;
    options.Protocol = QuoteProtocol::Stooq;
    options.MovePrices = false;
    options.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
    options.ScriptCheck = true;
    service = std::make_unique<QuoteService>(options);
    ASSERT_TRUE(service->Listen(0));
    service->SetQuote("ZAF", {30.60, 31.05, 31.20, 30.55, 5200});
    service->SetQuote("BML", {12.5, 12.38, 12.5, 12.25, 104300});
    const QString engine = EngineProblem();
    if (!engine.isEmpty()) GTEST_SKIP() << "Qt WebEngine cannot start here: " << engine.toStdString();
  }
  void TearDown() override { qputenv("ZELMOOR_BROWSER_FETCH", ""); }

  // Empty when the engine fetched a page; otherwise why it did not.
  QString EngineProblem() {
    std::optional<HttpResult> result = Fetch(service->Address() + L("/cookie"));
    if (!result) return L("no answer in a minute");
    return result->Answered() ? QString() : result->Error;
  }
  std::optional<HttpResult> Fetch(const QString& url) {
    BrowserTransport transport(L("Local check"));
    std::optional<HttpResult> result;
    HttpRequest request;
    request.Url = url;
    request.ConnectSeconds = 10;
    request.StallSeconds = 20;
    HttpClient::Events events;
    events.Finished = [&result](const HttpResult& r) { result = r; };
    transport.Start(request, events);
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 60000)) return std::nullopt;
    return result;
  }
  QuoteSource Stooq(QuoteTransport transport, bool whenRefused) const {
    QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Stooq")), service->Address());
    source.Transport = transport;
    source.BrowserWhenRefused = whenRefused;
    return source;
  }
  int RequestsWithTheCheckCookie() const {
    int count = 0;
    for (const ServedRequest& request : service->Requests())
      count += ScriptCheckPassed(request.Header("Cookie")) ? 1 : 0;
    return count;
  }
};

TEST_F(ThroughHelper, OnlyTheBrowserTransportGetsPastTheScriptCheck) {
  const struct {
    const char* what;
    QuoteTransport transport;
    bool whenRefused;
    bool quotes;
  } cases[] = {
      {"plain", QuoteTransport::Plain, false, false},
      {"plain, the browser after a refusal", QuoteTransport::Plain, true, true},
      {"the browser from the start", QuoteTransport::Browser, false, true},
  };
  for (const auto& c : cases) {
    // Each case starts from a browser profile without the check's cookie.
    TestSupport::TempFolder cache;
    qputenv("XDG_CACHE_HOME", cache.Path().toLocal8Bit());
    QuoteDownloadSetup setup;
    setup.Source = Stooq(c.transport, c.whenRefused);
    setup.Key = L("K");
    QuoteDownloadSession session(setup);
    const qsizetype before = service->Requests().size();
    const QuoteDownloadResult result = TestSupport::RunToEnd(session, {L("ZAF"), L("BML")});
    const QStringList both{L("ZAF"), L("BML")};
    if (!c.quotes) {
      EXPECT_TRUE(result.Lines.isEmpty()) << c.what;
      EXPECT_EQ(result.Messages, QStringList{setup.Source.Refusals.back().Message}) << c.what;
      EXPECT_TRUE(result.ThroughBrowser.isEmpty()) << c.what;
      continue;
    }
    ASSERT_EQ(result.Lines.size(), 2) << c.what << ": " << result.Messages.join(L(" | ")).toStdString();
    EXPECT_TRUE(result.Lines[0].startsWith(L("\"ZAF\",31.05,\"3/7/2001\","))) << result.Lines[0].toStdString();
    EXPECT_TRUE(result.Lines[1].startsWith(L("\"BML\",12.38,\"3/7/2001\","))) << result.Lines[1].toStdString();
    EXPECT_EQ(result.ThroughBrowser, both) << c.what;
    EXPECT_TRUE(result.Messages.isEmpty()) << c.what << ": " << result.Messages.join(L(" | ")).toStdString();
    // Quote requests made: the one plain request refused, then the one through the browser.
    EXPECT_EQ(result.RequestsMade, c.transport == QuoteTransport::Plain ? 2 : 1) << c.what;
    EXPECT_GE(service->Requests().size() - before, 2) << c.what << ": the check page, then its reload";
  }
  EXPECT_GE(RequestsWithTheCheckCookie(), 2);
}

TEST_F(ThroughHelper, TheReportSaysWhichSymbolsCameThroughTheBrowser) {
  TestSupport::TempFolder cache;
  qputenv("XDG_CACHE_HOME", cache.Path().toLocal8Bit());
  QuoteDownloadSetup setup;
  setup.Source = Stooq(QuoteTransport::Plain, true);
  setup.Key = L("K");
  QuoteDownloadSession session(setup);
  QuoteDownloadResult download = TestSupport::RunToEnd(session, {L("ZAF")});
  download.AnsweredBy = {{L("ZAF"), L("Stooq")}};
  QuoteImportResult import;
  SymbolImport stored;
  stored.Result = SymbolImport::Outcome::Stored;
  stored.Symbol = L("ZAF");
  stored.NewEntries = 1;
  import.Symbols.push_back(stored);
  const QList<SymbolReport> reports = ReportSymbols({L("ZAF")}, download, import);
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(SymbolReportLine(reports[0]), L("ZAF: stored, 1 new quote (from Stooq, through the browser helper)"));
}

// A port that was free a moment ago (the engine refuses the well-known ones it deems unsafe).
quint16 ClosedPort() {
  static const quint16 port = [] {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return server.serverPort();
  }();
  return port;
}

TEST_F(ThroughHelper, AnswersAndFailuresComeAsThePlainTransportGivesThem) {
  const struct {
    const char* what;
    QString url;
    HttpFailure failure;
    int status;
    QString error;
  } cases[] = {
      {"an address the service does not have", service->Address() + L("/nothing"), HttpFailure::None, 404, {}},
      {"a page", service->Address() + L("/cookie"), HttpFailure::None, 200, {}},
      {"a port nobody listens on", L("http://127.0.0.1:%1/x").arg(ClosedPort()), HttpFailure::CannotConnect, 0,
       Messages::CannotConnect(L("127.0.0.1:%1").arg(ClosedPort()))},
  };
  for (const auto& c : cases) {
    const std::optional<HttpResult> result = Fetch(c.url);
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(result->Failure, c.failure) << c.what << ": " << result->Error.toStdString();
    EXPECT_EQ(result->Error, c.error) << c.what;
    if (c.failure == HttpFailure::None) {
      EXPECT_EQ(result->Answer.Status, c.status) << c.what;
    }
  }
}

}  // namespace
