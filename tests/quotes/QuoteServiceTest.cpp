/*
 * Checks a local quote service that answers in the protocols of several quote providers: its
 * classic CSV answers, its options, and, through a fixture, each protocol as read back by the
 * matching built-in source. Requests are built by hand as ServedRequest values and handed straight
 * to Respond, so no socket is opened; Split turns each raw answer back into a QuoteHttpAnswer for
 * the readers. The protocol tests fix the service's clock and prices and set quotes with SetQuote
 * before a download. Restart builds a fresh service whenever the options change, so its count of
 * requests starts at zero. The crumb test drives the first requests of a session by hand, sending
 * the service's session cookie with the later requests.
 */
#include "QuoteService.h"
#include "TestSupport.h"
#include "files/TextFile.h"
#include "history/QuoteCsv.h"
#include "sources/QuoteSourceAnswer.h"
#include "sources/SourceMessages.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Builds a bare HTTP/1.0 GET with no header lines; the request line is made from the same target,
// so the two never disagree.
ServedRequest Get(const QByteArray& target) {
  ServedRequest request;
  request.Method = "GET";
  request.Target = target;
  request.Version = "HTTP/1.0";
  request.RequestLine = "GET " + target + " HTTP/1.0";
  return request;
}

// The body starts after the first blank line, so an answer whose head ends in "\r\n\r\n" followed
// by "abc" gives "abc".
QByteArray BodyOf(const QByteArray& answer) { return answer.mid(answer.indexOf("\r\n\r\n") + 4); }

TEST(QuoteService, AnswersEachRequestedSymbolInTheFormTheImportReads) {
  QuoteService service;
  const QDateTime now(QDate(2001, 3, 7), QTime(16, 1));
  // The query asks for three symbols joined by '+', the third percent-encoded because a bare '&'
  // would end the parameter; only the status line of this answer is checked.
  const QByteArray answer = service.Respond(Get("/d/quotes.csv?s=ZAF+bml+A%26B&f=sl1d1t1c1ohgv&e=.csv"));
  EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK\r\n"));

  // QuoteLines takes the moment explicitly, so the date and time fields below can be checked
  // against it.
  const QByteArray body = service.QuoteLines({"ZAF", "bml", "A&B"}, now);
  QStringList lines;
  // This is the splitter the import uses, so the trailing CRLF checked below must not yield an
  // empty fourth line.
  SplitDownloadedLines(lines, body);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(body.endsWith("\r\n"));
  const char* symbols[] = {"ZAF", "bml", "A&B"};
  for (int i = 0; i < 3; ++i) {
    // Each line must parse as the import parses it, and the lines must keep the order in which the
    // symbols were asked.
    const auto quote = ParseQuoteAnswerLine(lines[i]);
    ASSERT_TRUE(quote) << lines[i].toStdString();
    EXPECT_EQ(quote->Symbol, QString::fromLatin1(symbols[i]));
    // The parsed QuoteLine holds tab-separated fields, read below as date, 12-hour time, last
    // price and change.
    const QStringList fields = quote->QuoteLine.split(QLatin1Char('\t'));
    EXPECT_EQ(fields[0], QStringLiteral("3/7/2001"));
    EXPECT_EQ(fields[1], QStringLiteral("4:01pm"));
    EXPECT_GT(fields[2].toDouble(), 0.0) << lines[i].toStdString();
    EXPECT_NE(fields[3], QStringLiteral("0")) << "the change is a number";
  }
  // The served HTTP body also ends each of its three lines with a newline.
  EXPECT_EQ(BodyOf(answer).count('\n'), 3);
}

// With default options the prices move, so ten answers for the same symbols at the same moment
// must not all be equal.
TEST(QuoteService, PricesMoveFromRequestToRequest) {
  QuoteService service;
  QSet<QByteArray> answers;
  for (int i = 0; i < 10; ++i)
    answers.insert(service.QuoteLines({"ZAF", "BML", "ACMW"}, QDateTime(QDate(2001, 3, 7), QTime(16, 1))));
  EXPECT_GT(answers.size(), 1);
}

TEST(QuoteService, FixedLinesStatusAndUnknownPaths) {
  QuoteService service;
  // Only the /d/quotes.csv path is served; this other target gets 404.
  EXPECT_TRUE(service.Respond(Get("/quotes?s=ZAF")).startsWith("HTTP/1.0 404 Not Found\r\n"));

  QuoteServiceOptions fixed;
  // FixedAnswer is served byte for byte as the body, although the request asks for a different
  // symbol.
  fixed.FixedAnswer = QByteArray("\"ZAF\",1,\"x\",\"y\",0,1,1,1,1\n");
  service.SetOptions(fixed);
  EXPECT_EQ(BodyOf(service.Respond(Get("/d/quotes.csv?s=BML&f=sl1d1t1c1ohgv&e=.csv"))), *fixed.FixedAnswer);

  QuoteServiceOptions failing;
  // A Status of 503 makes the quote request answer with that code and its standard reason phrase.
  failing.Status = 503;
  service.SetOptions(failing);
  EXPECT_TRUE(service.Respond(Get("/d/quotes.csv?s=BML&f=sl1d1t1c1ohgv&e=.csv"))
                  .startsWith("HTTP/1.0 503 Service Unavailable\r\n"));
}

// ---- Every protocol, read with the matching built-in source pointed at the local service ----

const QByteArray TestKey = "SECRETKEY42";

// Parses a raw answer: the code is the second word of the first line and the reason is what
// follows it. For "HTTP/1.0 503 Service Unavailable" it skips 8 + 3 + 2 characters and keeps
// "Service Unavailable".
QuoteHttpAnswer Split(const QByteArray& answer) {
  const qsizetype headEnd = answer.indexOf("\r\n\r\n");
  const QList<QByteArray> head = answer.left(headEnd).split('\n');
  const QList<QByteArray> status = head.front().trimmed().split(' ');
  QuoteHttpAnswer http;
  http.Status = status.value(1).toInt();
  http.Reason = head.front().trimmed().mid(status.value(0).size() + status.value(1).size() + 2);
  for (const QByteArray& line : head) {
    // Header names are matched case-insensitively; 13 is the length of "content-type:", so the
    // value is what follows it, trimmed.
    if (line.toLower().startsWith("content-type:")) http.ContentType = line.mid(13).trimmed();
  }
  http.Body = answer.mid(headEnd + 4);
  return http;
}

QByteArray Target(const QString& url) {
  static const QRegularExpression origin(QStringLiteral("^[^:/?#]+://[^/?#]*"));
  return url.mid(origin.match(url).capturedLength()).toLatin1();
}

ServedRequest Get(const PlannedQuoteRequest& request, const QByteArray& cookie = {}) {
  ServedRequest served = Get(Target(request.Url));
  // The cookie is sent only when one is given, as a single Cookie header line.
  if (!cookie.isEmpty()) served.HeaderLines.append("Cookie: " + cookie);
  return served;
}

// One protocol, the built-in source that reads it, and the lines expected for ZAF and then BML.
struct ProtocolCase {
  QuoteProtocol protocol;
  const char* source;
  QStringList lines;  // of ZAF and BML
};

// Holds one service at a time. A test builds options with Options, replaces the service with
// Restart, and downloads through Download, which answers each planned request with a direct
// Respond call.
class ProtocolTest : public ::testing::Test {
 protected:
  // The quotes stand still at a moment in New York, so every answer can be predicted.
  QuoteServiceOptions Options(QuoteProtocol protocol) {
    QuoteServiceOptions options;
    options.Protocol = protocol;
    options.MovePrices = false;
    options.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
    // Only protocols that take a key get one. It is the same key that Download passes to the plan,
    // so the service accepts it.
    if (QuoteProtocolHasKey(protocol)) options.Key = TestKey;
    return options;
  }
  // A new service: its count of requests starts again.
  void Restart(const QuoteServiceOptions& options) { service = std::make_unique<QuoteService>(options); }
  // Every protocol case starts from a fresh service with the same two quotes. The five values are
  // open, last, high, low and volume, as the classic lines below show them.
  void Start(QuoteProtocol protocol) {
    Restart(Options(protocol));
    service->SetQuote("ZAF", {30.60, 31.05, 31.20, 30.55, 5200});
    service->SetQuote("BML", {12.5, 12.38, 12.5, 12.25, 104300});
  }
  static QuoteSource Local(const char* name) {
    // The address is only parsed. Target strips it before a request reaches Respond, and nothing
    // in this fixture listens on it.
    return QuoteSourceAt(*FindBuiltInQuoteSource(L(name)), L("http://127.0.0.1:8765"));
  }
  // Every request of a download, answered by the service and read by the source.
  QList<QuoteAnswerOutcome> Download(const QuoteSource& source, const QStringList& symbols,
                                     const QByteArray& cookie = {}) {
    QList<QuoteAnswerOutcome> outcomes;
    // One outcome per planned request, in the order of the plan; each request is answered and read
    // before the next is sent.
    for (const PlannedQuoteRequest& request : PlanQuoteDownload(source, QString::fromLatin1(TestKey), symbols).Requests)
      outcomes.append(ReadQuoteAnswer(source, request, Split(service->Respond(Get(request, cookie)))));
    return outcomes;
  }

  std::unique_ptr<QuoteService> service = std::make_unique<QuoteService>();
};

TEST_F(ProtocolTest, EachProtocolGivesTheClassicLinesItsBuiltInSourceExpects) {
  // The expected lines keep each protocol's own number formatting, with four or five decimals
  // where the service writes them and N/A where a field is not given. The change is last minus
  // open: 31.05 - 30.60 = 0.45 and 12.38 - 12.5 = -0.12.
  const ProtocolCase cases[] = {
      {QuoteProtocol::Classic,
       "Classic CSV quotes",
       {L("\"ZAF\",31.05,\"3/7/2001\",\"4:01pm\",+0.45,30.60,31.20,30.55,5200"),
        L("\"BML\",12.38,\"3/7/2001\",\"4:01pm\",-0.12,12.50,12.50,12.25,104300")}},
      {QuoteProtocol::YahooChart,
       "Yahoo Finance chart",
       {L("\"ZAF\",31.05,\"3/7/2001\",\"4:01pm\",0.45,30.6,31.2,30.55,5200"),
        L("\"BML\",12.38,\"3/7/2001\",\"4:01pm\",-0.12,12.5,12.5,12.25,104300")}},
      {QuoteProtocol::AlphaVantage,
       "Alpha Vantage",
       {L("\"ZAF\",31.0500,\"3/7/2001\",\"N/A\",0.4500,30.6000,31.2000,30.5500,5200"),
        L("\"BML\",12.3800,\"3/7/2001\",\"N/A\",-0.1200,12.5000,12.5000,12.2500,104300")}},
      {QuoteProtocol::Finnhub,
       "Finnhub",
       {L("\"ZAF\",31.05,\"3/7/2001\",\"4:01pm\",0.45,30.6,31.2,30.55,N/A"),
        L("\"BML\",12.38,\"3/7/2001\",\"4:01pm\",-0.12,12.5,12.5,12.25,N/A")}},
      {QuoteProtocol::TwelveData,
       "Twelve Data",
       {L("\"ZAF\",31.05000,\"3/7/2001\",\"N/A\",0.45000,30.60000,31.20000,30.55000,5200"),
        L("\"BML\",12.38000,\"3/7/2001\",\"N/A\",-0.12000,12.50000,12.50000,12.25000,104300")}},
      {QuoteProtocol::Stooq,
       "Stooq",
       {L("\"ZAF\",31.05,\"3/7/2001\",\"4:01pm\",N/A,30.6,31.2,30.55,5200"),
        L("\"BML\",12.38,\"3/7/2001\",\"4:01pm\",N/A,12.5,12.5,12.25,104300")}},
  };
  for (const ProtocolCase& c : cases) {
    // Start replaces the service, so each case begins with a request count of zero.
    Start(c.protocol);
    QStringList lines;
    for (const QuoteAnswerOutcome& outcome : Download(Local(c.source), {L("ZAF"), L("BML")})) {
      EXPECT_EQ(outcome.Kind, QuoteAnswerKind::Quotes) << c.source << ": " << outcome.Message.toStdString();
      EXPECT_TRUE(outcome.Problems.isEmpty()) << c.source;
      lines += outcome.Lines;
    }
    // The lines of all outcomes are compared in order, so the planned requests must keep the order
    // of the symbols.
    EXPECT_EQ(lines, c.lines) << c.source;
    // What the import stores of the first line.
    const auto stored = ParseQuoteAnswerLine(lines.value(0));
    ASSERT_TRUE(stored) << c.source;
    EXPECT_EQ(stored->Symbol, L("ZAF"));
  }
}

struct RefusalCase {
  QuoteProtocol protocol;
  const char* source;
};

// Every protocol paired with the name of the built-in source that reads it, shared by the refusal
// tests below.
constexpr RefusalCase AllProtocols[] = {
    {QuoteProtocol::Classic, "Classic CSV quotes"}, {QuoteProtocol::YahooChart, "Yahoo Finance chart"},
    {QuoteProtocol::AlphaVantage, "Alpha Vantage"}, {QuoteProtocol::Finnhub, "Finnhub"},
    {QuoteProtocol::TwelveData, "Twelve Data"},     {QuoteProtocol::Stooq, "Stooq"},
};

TEST_F(ProtocolTest, TheLimitAnswerOfEachServiceStopsTheDownloadAfterWhatCameBefore) {
  for (const RefusalCase& c : AllProtocols) {
    QuoteServiceOptions options = Options(c.protocol);
    // LimitAfter = 1 lets one request through. The service is not restarted between the two
    // downloads, so the second one meets the limit.
    options.LimitAfter = 1;
    Restart(options);
    const QuoteSource source = Local(c.source);
    QList<QuoteAnswerOutcome> outcomes = Download(source, {L("ZAF")});
    outcomes += Download(source, {L("BML")});
    ASSERT_EQ(outcomes.size(), 2) << c.source;
    EXPECT_EQ(outcomes[0].Kind, QuoteAnswerKind::Quotes) << c.source;
    EXPECT_EQ(outcomes[0].Lines.size(), 1) << c.source;
    EXPECT_EQ(outcomes[1].Kind, QuoteAnswerKind::LimitReached) << c.source << ": " << outcomes[1].Message.toStdString();
    // The limit answer must stop the rest of the download, not merely fail one symbol.
    EXPECT_TRUE(outcomes[1].StopsDownload());
  }
}

TEST_F(ProtocolTest, UnknownSymbolsAreNamedAndTheOthersQuoted) {
  // The classic service too: its line for a symbol it does not know carries no price.
  for (const RefusalCase& c : AllProtocols) {
    QuoteServiceOptions options = Options(c.protocol);
    options.UnknownSymbols = {"NOPE"};
    Restart(options);
    const QuoteSource source = Local(c.source);
    QStringList lines;
    QList<QuoteSymbolProblem> problems;
    // ZAF is known and nope is not, so one quote line comes back and one problem is filed under
    // the portfolio's symbol.
    for (const QuoteAnswerOutcome& outcome : Download(source, {L("ZAF"), L("nope")})) {
      lines += outcome.Lines;
      problems += outcome.Problems;
    }
    EXPECT_EQ(lines.size(), 1) << c.source;
    // The message names what was asked for ("nope.us") beside the portfolio's symbol when they differ.
    const QString asked = ServiceSymbol(source, L("nope"));
    // SymbolAskedAs is used only when the source sends the symbol in another form than the
    // portfolio's.
    const QString named = asked == L("nope") ? asked : Messages::SymbolAskedAs(asked, L("nope"));
    EXPECT_EQ(problems, (QList<QuoteSymbolProblem>{{L("nope"), QuoteAnswerKind::UnknownSymbol,
                                                    Messages::QuoteSourceUnknownSymbol(source.Name, named)}}))
        << c.source;
  }
}

TEST_F(ProtocolTest, AWrongKeyGetsEachServicesRefusalAndAServerErrorIsNamed) {
  for (const RefusalCase& c : AllProtocols) {
    QuoteServiceOptions options = Options(c.protocol);
    options.Key = "ANOTHERKEY";
    Restart(options);
    const QuoteSource source = Local(c.source);
    const QuoteAnswerOutcome outcome = Download(source, {L("ZAF")}).value(0);
    // A source that needs no key ignores the wrong one and still gets quotes.
    EXPECT_EQ(outcome.Kind, source.KeyRequired ? QuoteAnswerKind::KeyRefused : QuoteAnswerKind::Quotes)
        << c.source << ": " << outcome.Message.toStdString();

    // The same options with Status 503 must give ServerError for every protocol, whether it takes
    // a key or not.
    options.Status = 503;
    Restart(options);
    EXPECT_EQ(Download(source, {L("ZAF")}).value(0).Kind, QuoteAnswerKind::ServerError) << c.source;
  }
}

TEST_F(ProtocolTest, ACookieAndCrumbFromTheFirstRequestsAreRenewedWhenRefused) {
  QuoteServiceOptions options = Options(QuoteProtocol::YahooChart);
  // RequireCrumb makes quote requests depend on the cookie and crumb that the two first requests
  // obtain.
  options.RequireCrumb = true;
  Restart(options);
  service->SetQuote("ZAF", {30.60, 31.05, 31.20, 30.55, 5200});
  QuoteSource source = Local("Yahoo Finance chart");
  // {crumb} is filled from the first requests' variable of that name, which the second first
  // request below stores its answer under.
  source.Url += L("&crumb={crumb}");
  // The cookie request stores nothing; the crumb request keeps its answer as "crumb".
  source.FirstRequests = {{L("http://127.0.0.1:8765/cookie"), {}, std::nullopt, {}},
                          {L("http://127.0.0.1:8765/getcrumb"), L("crumb"), std::nullopt, {}}};
  CheckQuoteSource(source);

  // What a downloader does: the first requests, keeping the cookie; the crumb into the quote requests.
  const auto firstRequests = [&] {
    const QuoteDownloadPlan plan = PlanQuoteDownload(source, {}, {L("ZAF")});
    // The cookie request goes out without a cookie, and its answer must read without error.
    const QuoteHttpAnswer cookieAnswer = Split(service->Respond(Get(plan.FirstRequests[0])));
    EXPECT_EQ(ReadFirstRequestAnswer(source, 0, cookieAnswer.Status, cookieAnswer.ContentType, cookieAnswer.Body).Error,
              QString());
    const QuoteHttpAnswer crumbAnswer =
        Split(service->Respond(Get(plan.FirstRequests[1], QuoteService::SessionCookie())));
    const FirstRequestResult crumb =
        ReadFirstRequestAnswer(source, 1, crumbAnswer.Status, crumbAnswer.ContentType, crumbAnswer.Body);
    EXPECT_TRUE(crumb.Value) << crumb.Error.toStdString();
    PlannedQuoteRequest request = plan.Requests.front();
    // The crumb replaces {crumb}. If none was read, an empty string is filled in, so the checks
    // that follow fail rather than the lambda.
    FillQuoteRequestVariable(request, L("crumb"), crumb.Value.value_or(QString()));
    return request;
  };
  const auto ask = [&](const PlannedQuoteRequest& request) {
    const QuoteHttpAnswer http = Split(service->Respond(Get(request, QuoteService::SessionCookie())));
    // The status is returned too, because ShouldRenewFirstRequests decides from it.
    return std::make_pair(http.Status, ReadQuoteAnswer(source, request, http));
  };

  PlannedQuoteRequest request = firstRequests();
  EXPECT_EQ(ask(request).second.Lines.size(), 1);

  service->RenewCrumb();  // the session's crumb expired
  // The old crumb in the request is now refused, and the answer reads as Refused with the
  // service's own reason text.
  auto [status, refused] = ask(request);
  EXPECT_EQ(refused.Kind, QuoteAnswerKind::Refused);
  EXPECT_EQ(refused.Message, Messages::QuoteSourceRefused(source.Name, L("Invalid Crumb")));
  // The refusal status alone must tell the downloader to run the first requests again; the other
  // arguments are left empty and false.
  ASSERT_TRUE(ShouldRenewFirstRequests(source, status, {}, false));
  // A fresh cookie and crumb make the same quote request succeed again.
  request = firstRequests();
  EXPECT_EQ(ask(request).second.Lines,
            QStringList{L("\"ZAF\",31.05,\"3/7/2001\",\"4:01pm\",0.45,30.6,31.2,30.55,5200")});
}

}  // namespace
