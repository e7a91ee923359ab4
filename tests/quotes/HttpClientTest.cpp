/*
 * Tests HttpClient against a QuoteService listening on a free local port. The tests cover the
 * bytes of the request line and headers, answers of any status, answers that break off or exceed
 * the size cap, refused connections, requests running side by side with cookies kept per client,
 * aborting, errors thrown from event handlers, and proxies taken from the environment. Each test
 * first sets what the service answers (a fixed answer, raw bytes or held requests) and then
 * fetches. EnvironmentValue scopes each proxy variable so that it is put back when its block ends.
 */
#include "EnvironmentValue.h"
#include "QuoteService.h"
#include "base/AppError.h"
#include "download/DownloadMessages.h"
#include "download/HttpClient.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The request target of the classic requests and of the default Fetch; the first test checks that
// it arrives byte for byte in the request line.
const QString Path = QStringLiteral("/d/quotes.csv?s=ZAF+BML&f=sl1d1t1c1ohgv&e=.csv");
// Two CSV lines, one of them with fractional prices; tests compare the received body with these
// bytes exactly.
const QByteArray Answer =
    "\"ZAF\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,12 1/2,12 1/2,12 1/4,104300\r\n"
    "\"BML\",31.05,\"3/7/2001\",\"3:58pm\",+0.45,30.60,31.20,30.55,5200\r\n";

// The classic quote request, as the program has always sent it.
HttpRequest ClassicRequest(const QString& url) {
  // The first test checks that these fields reach the service as an HTTP/1.0 request line and
  // header lines, with the Host header before them.
  HttpRequest request;
  request.Url = url;
  request.Version = QuoteHttpVersion::Http10;
  request.UserAgent = QStringLiteral("Mozilla/3.0 (compatible)");
  request.Headers = {QStringLiteral("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*")};
  return request;
}

class HttpClientTest : public ::testing::Test {
 protected:
  QuoteService service;
  HttpClient client;

  void SetUp() override { ASSERT_TRUE(service.Listen(0)); }

  // The responder returns the same raw bytes whatever is asked, so a test controls the status line
  // and the framing, broken framing included.
  void AnswerWith(const QByteArray& raw) {
    service.SetResponder([raw](const ServedRequest&) { return raw; });
  }

  // Starts the request and waits for its end.
  HttpResult Fetch(const HttpRequest& request, HttpClient::Events events = {}) {
    // Filled by the Finished handler; this overwrites any Finished already in `events`.
    std::optional<HttpResult> result;
    events.Finished = [&result](const HttpResult& r) { result = r; };
    client.Start(request, events);
    // If nothing ends within 30 s the expectation fails and a default HttpResult comes back.
    EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 30000));
    return result.value_or(HttpResult{});
  }
  // Prefixes the service's address, so the default fetch asks the classic request of Path.
  HttpResult Fetch(const QString& target = Path) { return Fetch(ClassicRequest(service.Address() + target)); }

  // The host:port form that is expected in the Host header and in the connection error messages.
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(service.Port()); }
};

TEST_F(HttpClientTest, TheClassicRequestGoesAsItAlwaysWentAndItsAnswerComesWhole) {
  QuoteServiceOptions options;
  options.FixedAnswer = Answer;
  service.SetOptions(options);
  std::vector<std::string> events;
  HttpClient::Events handlers;
  // Records how many requests the service had at that moment; expecting 0 shows the event fires
  // before the service has received the request.
  handlers.RequestHeaderBegin = [&] {
    events.push_back("request header begin, requests at the service: " + std::to_string(service.Requests().size()));
  };
  handlers.DocBegin = [&] { events.push_back("doc begin"); };

  const HttpResult result = Fetch(ClassicRequest(service.Address() + Path), handlers);

  ASSERT_EQ(service.Requests().size(), 1);
  const ServedRequest& request = service.Requests().front();
  EXPECT_EQ(request.RequestLine, "GET " + Path.toLatin1() + " HTTP/1.0");
  EXPECT_EQ(request.HeaderLines,
            (QList<QByteArray>{"Host: " + Address().toLatin1(), "User-Agent: Mozilla/3.0 (compatible)",
                               "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"}));
  ASSERT_TRUE(result.Answered()) << result.Error.toStdString();
  EXPECT_EQ(result.Answer.Status, 200);
  EXPECT_EQ(result.Answer.ContentType, "text/csv");
  EXPECT_EQ(result.Answer.Body, Answer);
  EXPECT_EQ(events, (std::vector<std::string>{"request header begin, requests at the service: 0", "doc begin"}));
  // After the end no request stays open.
  EXPECT_EQ(client.Open(), 0);
}

TEST_F(HttpClientTest, EachRequestGoesWithItsOwnVersionUserAgentAndHeaders) {
  HttpRequest request;
  request.Url = service.Address() + QStringLiteral("/quote?symbol=ZAF");
  request.Version = QuoteHttpVersion::Http11;
  request.Headers = {QStringLiteral("Accept: application/json"), QStringLiteral("X-Token: abc")};
  Fetch(request);
  ASSERT_EQ(service.Requests().size(), 1);
  const ServedRequest& served = service.Requests().front();
  EXPECT_EQ(served.Version, "HTTP/1.1");
  EXPECT_EQ(served.Header("User-Agent"), DefaultUserAgent().toLatin1());
  EXPECT_EQ(served.Header("Accept"), "application/json");
  EXPECT_EQ(served.Header("X-Token"), "abc");
}

TEST_F(HttpClientTest, AnswersOfEveryStatusComeWithTheirBodiesAndBrokenOnesFail) {
  struct Case {
    QByteArray raw;
    int status;
    QByteArray reason;
    QByteArray body;
    HttpFailure failure;
  };
  // The 500 without a reason phrase gives an empty Reason. A Content-Length of 100 followed by
  // only 10 bytes, or no answer at all, counts as ConnectionBroken and not as an answer.
  const Case cases[] = {
      {"HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 404, "Not Found", "not found",
       HttpFailure::None},
      {"HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json\r\nContent-Length: "
       "13\r\n\r\n{\"error\":\"x\"}",
       429, "Too Many Requests", "{\"error\":\"x\"}", HttpFailure::None},
      {"HTTP/1.1 503 Service Unavailable\r\n\r\n", 503, "Service Unavailable", "", HttpFailure::None},
      {"HTTP/1.0 500\r\n\r\n", 500, "", "", HttpFailure::None},
      {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", 0, "", "", HttpFailure::ConnectionBroken},
      {"", 0, "", "", HttpFailure::ConnectionBroken},
  };
  for (const Case& c : cases) {
    AnswerWith(c.raw);
    const HttpResult result = Fetch();
    EXPECT_EQ(result.Failure, c.failure) << c.raw.toStdString();
    if (c.failure == HttpFailure::None) {
      EXPECT_EQ(result.Answer.Status, c.status) << c.raw.toStdString();
      EXPECT_EQ(result.Answer.Reason, c.reason) << c.raw.toStdString();
      EXPECT_EQ(result.Answer.Body, c.body) << c.raw.toStdString();
    } else {
      EXPECT_EQ(result.Error, Messages::ConnectionBroken(Address())) << c.raw.toStdString();
    }
  }
}

TEST_F(HttpClientTest, ARefusedConnectionCannotBeReached) {
  // Listening and then closing frees a port on which nothing listens, so connecting to it is
  // refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  const HttpResult result = Fetch(ClassicRequest(QStringLiteral("http://127.0.0.1:%1").arg(port) + Path));
  EXPECT_EQ(result.Failure, HttpFailure::CannotConnect);
  EXPECT_TRUE(result.Unreachable());
  EXPECT_EQ(result.Error, Messages::CannotConnect(QStringLiteral("127.0.0.1:%1").arg(port)));
}

TEST_F(HttpClientTest, AnAnswerBeyondTheCapEndsWithAnError) {
  // A body of exactly MaxAnswerSize bytes is accepted; one byte more fails with TooLarge and an
  // empty body.
  const QByteArray fits(HttpClient::MaxAnswerSize, 'x');
  AnswerWith("HTTP/1.0 200 OK\r\n\r\n" + fits);
  EXPECT_EQ(Fetch().Answer.Body.size(), HttpClient::MaxAnswerSize);

  const QString tooLarge = Messages::AnswerTooLarge(HttpClient::MaxAnswerSize);
  AnswerWith("HTTP/1.0 200 OK\r\n\r\n" + fits + 'x');
  HttpResult result = Fetch();
  EXPECT_EQ(result.Failure, HttpFailure::TooLarge);
  EXPECT_EQ(result.Error, tooLarge);
  EXPECT_TRUE(result.Answer.Body.isEmpty());

  // A declared Content-Length above the cap fails too, although only one byte follows, so the
  // declared length is enough to refuse.
  AnswerWith("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(HttpClient::MaxAnswerSize + 1) + "\r\n\r\nx");
  result = Fetch();
  EXPECT_EQ(result.Failure, HttpFailure::TooLarge);
  EXPECT_EQ(result.Error, tooLarge);
}

TEST_F(HttpClientTest, RequestsRunSideBySideAndShareTheirCookiesWithinOneClientOnly) {
  // The cookie of /cookie goes with the later requests of this client; another client has none.
  Fetch(QStringLiteral("/cookie"));
  // Held requests stay unanswered, so all three are open together; HeldCount of 3 and Open of 3
  // show they run side by side.
  service.SetHold(true);
  std::vector<int> finished;
  for (int i = 0; i < 3; ++i) {
    HttpClient::Events events;
    events.Finished = [&finished, i](const HttpResult&) { finished.push_back(i); };
    client.Start(ClassicRequest(service.Address() + QStringLiteral("/getcrumb")), events);
  }
  ASSERT_TRUE(QTest::qWaitFor([this] { return service.HeldCount() == 3; }, 30000));
  EXPECT_EQ(client.Open(), 3);
  service.ReleaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished.size() == 3; }, 30000));
  EXPECT_EQ(client.Open(), 0);
  EXPECT_EQ(service.MostOpenAtOnce(), 3);
  // Starts at 1 to skip the /cookie request, which was sent before the client had the cookie.
  for (qsizetype i = 1; i < service.Requests().size(); ++i)
    EXPECT_EQ(service.Requests()[i].Header("Cookie"), QuoteService::SessionCookie());

  service.SetHold(false);
  // A second client has its own cookies, so its request goes without one and the service answers
  // 401.
  HttpClient other;
  std::optional<HttpResult> result;
  other.Start(ClassicRequest(service.Address() + QStringLiteral("/getcrumb")),
              {{}, {}, [&result](const HttpResult& r) { result = r; }});
  ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 30000));
  EXPECT_EQ(service.Requests().back().Header("Cookie"), QByteArray());
  EXPECT_EQ(result->Answer.Status, 401);
}

TEST_F(HttpClientTest, AbortingDropsTheOpenRequestsWithoutTheirEnd) {
  service.SetHold(true);
  bool finished = false;
  client.Start(ClassicRequest(service.Address() + Path), {{}, {}, [&finished](const HttpResult&) { finished = true; }});
  // Waits until the service holds the request, so the abort hits a request in flight.
  ASSERT_TRUE(QTest::qWaitFor([this] { return service.HeldCount() == 1; }, 30000));
  client.AbortAll();
  EXPECT_EQ(client.Open(), 0);
  service.ReleaseHeld();
  // Gives a late end 50 ms to arrive; the handler must still not run after AbortAll.
  QTest::qWait(50);
  EXPECT_FALSE(finished);

  // The client serves the next request as before.
  service.SetHold(false);
  QuoteServiceOptions options;
  options.FixedAnswer = Answer;
  service.SetOptions(options);
  EXPECT_EQ(Fetch().Answer.Body, Answer);
}

TEST_F(HttpClientTest, AnErrorInAnEventEndsTheRequest) {
  HttpClient::Events events;
  // The AppError thrown from the handler ends the request as HttpFailure::Other with the error's
  // text, and the request is closed.
  events.DocBegin = [] { throw AppError(QStringLiteral("the window is gone")); };
  const HttpResult result = Fetch(ClassicRequest(service.Address() + Path), events);
  EXPECT_EQ(result.Failure, HttpFailure::Other);
  EXPECT_EQ(result.Error, QStringLiteral("the window is gone"));
  EXPECT_EQ(client.Open(), 0);
}

// A user behind a proxy: the requests go through the one the environment names (here the local service,
// answering as a proxy does), except to the hosts no_proxy names.
TEST_F(HttpClientTest, RequestsGoThroughTheProxyTheEnvironmentNames) {
  AnswerWith("HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\n" + Answer);
  {
    // The service is the proxy and no_proxy exempts nothing, so a request for another host reaches
    // the local service.
    const EnvironmentValue proxy("http_proxy", service.Address().toLatin1());
    const EnvironmentValue none("no_proxy", "");
    const HttpResult result = Fetch(ClassicRequest(QStringLiteral("http://quotes.example") + Path));
    ASSERT_TRUE(result.Answered()) << result.Error.toStdString();
    EXPECT_EQ(result.Answer.Body, Answer);
    ASSERT_EQ(service.Requests().size(), 1);
    // A proxy is asked for the whole address.
    EXPECT_EQ(service.Requests().front().Target, "http://quotes.example" + Path.toLatin1());
  }
  // A port nothing listens on serves as a proxy that cannot be reached.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QByteArray closedAddress = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
  closed.close();
  {
    const EnvironmentValue proxy("http_proxy", closedAddress);
    const EnvironmentValue direct("no_proxy", "127.0.0.1");
    const HttpResult result = Fetch();
    ASSERT_TRUE(result.Answered()) << result.Error.toStdString();
    EXPECT_EQ(service.Requests().size(), 2);
    EXPECT_EQ(service.Requests().back().Target, Path.toLatin1());
  }
  // With all_proxy alone naming the closed port, the request fails as CannotConnect.
  const EnvironmentValue proxy("all_proxy", closedAddress);
  const EnvironmentValue none("no_proxy", "");
  EXPECT_EQ(Fetch(ClassicRequest(QStringLiteral("http://quotes.example") + Path)).Failure, HttpFailure::CannotConnect)
      << "a proxy that cannot be reached is told as such";
}

}  // namespace
