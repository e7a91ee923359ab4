#include "HttpClient.h"
#include "Messages.h"
#include "QuoteService.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString Path = QStringLiteral("/d/quotes.csv?s=ZAF+BML&f=sl1d1t1c1ohgv&e=.csv");
const QByteArray Answer =
    "\"ZAF\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,12 1/2,12 1/2,12 1/4,104300\r\n"
    "\"BML\",31.05,\"3/7/2001\",\"3:58pm\",+0.45,30.60,31.20,30.55,5200\r\n";

class HttpClientTest : public ::testing::Test {
 protected:
  QuoteService service;
  HttpClient client;
  QByteArray body;

  void SetUp() override {
    ASSERT_TRUE(service.Listen(0));
    client.URL = service.Address() + Path;
    client.RcvdStream = &body;
  }

  void AnswerWith(const QByteArray& raw) {
    service.SetResponder([raw](const ServedRequest&) { return raw; });
  }

  // The message of the error Get raised.
  QString GetError() {
    try {
      client.Get();
    } catch (const AppError& error) {
      return error.Message();
    }
    return QStringLiteral("(no error)");
  }

  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(service.Port()); }
};

TEST_F(HttpClientTest, SendsAnHttp10GetAndReceivesTheWholeBody) {
  QuoteServiceOptions options;
  options.FixedAnswer = Answer;
  service.SetOptions(options);
  std::vector<std::string> events;
  client.OnRequestHeaderBegin = [&] {
    events.push_back("request header begin, requests at the service: " + std::to_string(service.Requests().size()));
  };
  client.OnDocBegin = [&] { events.push_back("doc begin"); };

  client.Get();

  ASSERT_EQ(service.Requests().size(), 1);
  const ServedRequest& request = service.Requests().front();
  EXPECT_EQ(request.RequestLine, "GET " + Path.toLatin1() + " HTTP/1.0");
  EXPECT_EQ(request.Header("User-Agent"), "Mozilla/3.0 (compatible)");
  EXPECT_EQ(request.Header("Accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
  EXPECT_EQ(request.Header("Host"), Address().toLatin1());
  EXPECT_EQ(request.Header("Pragma"), "");
  EXPECT_EQ(body, Answer);
  EXPECT_EQ(events, (std::vector<std::string>{"request header begin, requests at the service: 0", "doc begin"}));
  EXPECT_FALSE(client.Busy());
}

TEST_F(HttpClientTest, FailuresRaiseWithTheirMessages) {
  const std::pair<QByteArray, QString> cases[] = {
      {"HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", QStringLiteral("Not Found")},
      {"HTTP/1.1 503 Service Unavailable\r\n\r\n", QStringLiteral("Service Unavailable")},
      {"HTTP/1.0 500\r\n\r\n", Messages::HttpStatusWithoutReason(500)},
      {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", Messages::ConnectionBroken(Address())},
      {"", Messages::ConnectionBroken(Address())},
  };
  for (const auto& [raw, message] : cases) {
    body.clear();
    bool docBegan = false;
    client.OnDocBegin = [&docBegan] { docBegan = true; };
    AnswerWith(raw);
    EXPECT_EQ(GetError(), message) << raw.toStdString();
    EXPECT_EQ(docBegan, !body.isEmpty()) << raw.toStdString();
    EXPECT_FALSE(client.Busy());
  }
}

TEST_F(HttpClientTest, ARefusedConnectionRaises) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  client.URL = QStringLiteral("http://127.0.0.1:%1").arg(port) + Path;
  EXPECT_EQ(GetError(), Messages::CannotConnect(QStringLiteral("127.0.0.1:%1").arg(port)));
}

TEST_F(HttpClientTest, AnAnswerBeyondTheCapEndsWithAnError) {
  const QByteArray fits(HttpClient::MaxAnswerSize, 'x');
  AnswerWith("HTTP/1.0 200 OK\r\n\r\n" + fits);
  client.Get();
  EXPECT_EQ(body.size(), HttpClient::MaxAnswerSize);

  const QString tooLarge = Messages::AnswerTooLarge(HttpClient::MaxAnswerSize);
  body.clear();
  AnswerWith("HTTP/1.0 200 OK\r\n\r\n" + fits + 'x');
  EXPECT_EQ(GetError(), tooLarge);
  EXPECT_LE(body.size(), HttpClient::MaxAnswerSize);

  body.clear();
  AnswerWith("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(HttpClient::MaxAnswerSize + 1) + "\r\n\r\nx");
  EXPECT_EQ(GetError(), tooLarge);
}

TEST_F(HttpClientTest, ASecondGetWhileOneWaitsIsRefusedAndDisturbsNothing) {
  QuoteServiceOptions options;
  options.FixedAnswer = Answer;
  service.SetOptions(options);
  service.SetHold(true);
  QByteArray secondBody;
  QString refusal;
  std::vector<std::string> events;
  client.OnDocBegin = [&] { events.push_back("first"); };
  QObject::connect(&service, &QuoteService::RequestArrived, &service, [&] {
    client.URL = service.Address() + QStringLiteral("/elsewhere");
    client.RcvdStream = &secondBody;
    client.OnDocBegin = [&] { events.push_back("second"); };
    refusal = GetError();
    service.ReleaseHeld();
  });

  client.Get();

  EXPECT_EQ(refusal, Messages::HttpClientBusy());
  EXPECT_EQ(body, Answer);
  EXPECT_TRUE(secondBody.isEmpty());
  EXPECT_EQ(events, std::vector<std::string>{"first"});
  EXPECT_EQ(service.Requests().size(), 1);
}

TEST_F(HttpClientTest, AbandoningAWaitingGetEndsItAndFreesTheClient) {
  service.SetHold(true);
  QObject::connect(
      &service, &QuoteService::RequestArrived, &service, [this] { client.Abandon(); }, Qt::SingleShotConnection);
  EXPECT_THROW(client.Get(), HttpRequestAbandoned);
  EXPECT_FALSE(client.Busy());
  EXPECT_TRUE(body.isEmpty());

  service.SetHold(false);
  QuoteServiceOptions options;
  options.FixedAnswer = Answer;
  service.SetOptions(options);
  client.Get();
  EXPECT_EQ(body, Answer);
}

TEST_F(HttpClientTest, AnErrorInAnEventEndsTheRequest) {
  client.OnDocBegin = [] { throw AppError(QStringLiteral("the window is gone")); };
  EXPECT_EQ(GetError(), QStringLiteral("the window is gone"));
  EXPECT_FALSE(client.Busy());
}

}  // namespace
