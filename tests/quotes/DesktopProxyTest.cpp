// The desktop's proxy setting: when it is asked, what its answer means, and requests carried by the proxy
// it names. The desktop's answer is always the test's own: no test reads this computer's settings.

#include "EnvironmentValue.h"
#include "QuoteService.h"
#include "TestSupport.h"
#include "download/DesktopProxy.h"
#include "download/HttpClient.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace {

const QByteArray Quote = "\"ZAF\",12.5,\"3/7/2001\",\"4:01pm\",-0.125,12.5,12.5,12.25,104300\r\n";

// The answers of a desktop, counted per address asked; each lookup also says whether it ran off the
// window's thread.
struct FakeDesktop {
  std::mutex mutex;
  QStringList asked;
  std::atomic<bool> onWindowThread = false;
  DesktopProxyAnswer answer;

  DesktopProxyLookup Lookup() {
    return [this](const QString& url) {
      if (QThread::currentThread() == QCoreApplication::instance()->thread()) onWindowThread = true;
      const std::lock_guard lock(mutex);
      asked.append(url);
      return answer;
    };
  }
  QStringList Asked() {
    const std::lock_guard lock(mutex);
    return asked;
  }
};

class DesktopProxyTest : public ::testing::Test {
 protected:
  QuoteService proxy;  // answers as a proxy does: every request it gets, it carried
  FakeDesktop desktop;
  QByteArray closedAddress;

  void SetUp() override {
    ASSERT_TRUE(proxy.Listen(0));
    proxy.SetResponder(
        [](const ServedRequest&) { return "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\n" + Quote; });
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    closedAddress = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    SetDesktopProxyLookup(desktop.Lookup());
  }
  void TearDown() override {
    SetDesktopProxyLookup({});
    SetHttpProxy({});
  }

  QByteArray ProxyAddress() const { return proxy.Address().toLatin1(); }

  // Starts GETs of every address at once and waits for all their ends.
  static std::vector<HttpResult> FetchAll(HttpClient& client, const QStringList& urls) {
    std::vector<std::optional<HttpResult>> results(std::size_t(urls.size()));
    for (qsizetype i = 0; i < urls.size(); ++i) {
      HttpRequest request;
      request.Url = urls[i];
      client.Start(request, {{}, {}, [&results, i](const HttpResult& result) { results[std::size_t(i)] = result; }});
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&results] { return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); }); },
        30000));
    std::vector<HttpResult> ended;
    for (const auto& result : results) ended.push_back(result.value_or(HttpResult{}));
    return ended;
  }
  static HttpResult Fetch(const QString& url) {
    HttpClient client;
    return FetchAll(client, {url}).front();
  }
};

// The user's field goes first, then the environment (the desktop is not asked then), then the desktop. The
// one that should carry the request names the live proxy, every other one a closed port: a request that took
// the wrong one cannot connect. The service's host is far away; only a proxy reaches it.
TEST_F(DesktopProxyTest, TheFieldGoesBeforeTheEnvironmentAndTheEnvironmentBeforeTheDesktop) {
  struct Case {
    const char* what;
    bool field, environment, desktop;  // set, each; the first set is the live one
    bool desktopAsked;
  };
  const Case cases[] = {
      {"field", true, true, true, false},
      {"field over desktop", true, false, true, false},
      {"environment", false, true, true, false},
      {"desktop", false, false, true, true},
  };
  for (const Case& c : cases) {
    desktop.asked.clear();
    const QByteArray fieldProxy = c.field ? ProxyAddress() : QByteArray();
    const QByteArray environmentProxy = c.environment ? (c.field ? closedAddress : ProxyAddress()) : QByteArray();
    const QByteArray desktopProxy = c.field || c.environment ? closedAddress : ProxyAddress();
    SetHttpProxy({QString::fromLatin1(fieldProxy), {}});
    const EnvironmentValue environment("http_proxy", environmentProxy);
    desktop.answer = {{QString::fromLatin1(desktopProxy)}, {}};
    const qsizetype carriedBefore = proxy.Requests().size();

    const HttpResult result = Fetch(L("http://quotes.example/q?s=ZAF"));

    ASSERT_TRUE(result.Answered()) << c.what << ": " << result.Error.toStdString();
    EXPECT_EQ(result.Answer.Body, Quote) << c.what;
    ASSERT_EQ(proxy.Requests().size(), carriedBefore + 1) << c.what;
    EXPECT_EQ(proxy.Requests().back().Target, "http://quotes.example/q?s=ZAF") << c.what;
    EXPECT_EQ(desktop.Asked().size(), c.desktopAsked ? 1 : 0) << c.what;
  }
  EXPECT_FALSE(desktop.onWindowThread) << "the desktop's answer may take long: never asked on the window's thread";
}

// The desktop is asked once per host (and scheme) of a download, however many requests go there, also when
// they start before the first answer came; the next download asks again, as the setting may have changed.
TEST_F(DesktopProxyTest, EachHostIsAskedOncePerDownload) {
  desktop.answer = {{QString::fromLatin1(ProxyAddress())}, {}};
  {
    HttpClient client;
    const std::vector<HttpResult> results =
        FetchAll(client, {L("http://quotes.example/a"), L("http://quotes.example/b"), L("http://rates.example/c")});
    for (const HttpResult& result : results) EXPECT_TRUE(result.Answered()) << result.Error.toStdString();
    EXPECT_EQ(client.Open(), 0);
    FetchAll(client, {L("http://quotes.example/d")});
    QStringList asked = desktop.Asked();
    asked.sort();  // the lookups run side by side
    EXPECT_EQ(asked, QStringList({L("http://quotes.example/a"), L("http://rates.example/c")}));
  }
  EXPECT_EQ(proxy.Requests().size(), 4);
  Fetch(L("http://quotes.example/e"));
  EXPECT_EQ(desktop.Asked().size(), 3);
}

// A download dropped while the desktop is still being asked starts nothing once the answer comes.
TEST_F(DesktopProxyTest, ADownloadDroppedBeforeTheAnswerStartsNothing) {
  desktop.answer = {{QString::fromLatin1(ProxyAddress())}, {}};
  bool finished = false;
  HttpRequest request;
  request.Url = L("http://quotes.example/a");
  const HttpClient::Events events{{}, {}, [&finished](const HttpResult&) { finished = true; }};
  HttpClient client;
  client.Start(request, events);
  EXPECT_EQ(client.Open(), 1) << "waiting for the desktop's answer";
  client.AbortAll();
  EXPECT_EQ(client.Open(), 0);
  // A client that goes at once, before its answer comes.
  std::make_unique<HttpClient>()->Start(request, events);
  EXPECT_TRUE(QTest::qWaitFor([this] { return desktop.Asked().size() == 2; }, 30000));
  QTest::qWait(100);  // the answers' way back
  EXPECT_FALSE(finished);
  EXPECT_TRUE(proxy.Requests().isEmpty());
}

// When the desktop is asked at all: not when the environment names a proxy, nor for the hosts no_proxy names
// (no_proxy alone names exceptions, not a proxy: the desktop is still asked for the others), nor for the
// local computer.
TEST(DesktopProxyAsked, OnlyWhenNeitherTheEnvironmentNorNoProxyDecide) {
  struct Case {
    const char* variable;
    const char* value;
    const char* url;
    bool asked;
  };
  const Case cases[] = {
      {nullptr, nullptr, "http://quotes.example/q", true},
      {nullptr, nullptr, "https://quotes.example/q", true},
      {"http_proxy", "http://proxy.example:3128", "http://quotes.example/q", false},
      {"https_proxy", "http://proxy.example:3128", "http://quotes.example/q", false},
      {"HTTPS_PROXY", "http://proxy.example:3128", "https://quotes.example/q", false},
      {"all_proxy", "socks5://proxy.example:1080", "http://quotes.example/q", false},
      {"ALL_PROXY", "socks5://proxy.example:1080", "http://quotes.example/q", false},
      {"http_proxy", "", "http://quotes.example/q", true},  // set but empty: none
      {"no_proxy", "quotes.example", "http://quotes.example/q", false},
      {"no_proxy", "quotes.example", "http://eu.quotes.example/q", false},
      {"no_proxy", "quotes.example", "http://otherquotes.example/q", true},
      {"no_proxy", "rates.example, .quotes.example", "http://quotes.example/q", false},
      {"NO_PROXY", "QUOTES.example", "http://quotes.example/q", false},
      {"no_proxy", "*", "http://quotes.example/q", false},
      {"no_proxy", "rates.example", "http://quotes.example/q", true},
      {nullptr, nullptr, "http://127.0.0.1:8080/q", false},
      {nullptr, nullptr, "http://127.1.2.3/q", false},
      {nullptr, nullptr, "http://localhost:8080/q", false},
      {nullptr, nullptr, "http://[::1]:8080/q", false},
      {nullptr, nullptr, "http://128.0.0.1/q", true},
  };
  for (const Case& c : cases) {
    std::optional<EnvironmentValue> variable;
    if (c.variable) variable.emplace(c.variable, QByteArray(c.value));
    EXPECT_EQ(DesktopProxyAsked(QUrl(L(c.url))), c.asked)
        << (c.variable ? c.variable : "") << "=" << (c.value ? c.value : "") << " " << c.url;
  }
}

// What the desktop's answer means: its first proxy that libcurl can use, "direct://" for none, and a desktop
// that cannot answer means none, told once per reason.
TEST(DesktopProxyAnswerTest, TheFirstUsableProxyOrNone) {
  struct Case {
    QStringList proxies;
    const char* failure;
    const char* proxy;
  };
  const Case cases[] = {
      {{L("http://proxy.example:3128")}, "", "http://proxy.example:3128"},
      {{L("direct://")}, "", ""},
      {{L("direct://"), L("http://proxy.example:3128")}, "", ""},
      {{L("socks://proxy.example:1080")}, "", "socks5://proxy.example:1080"},
      {{L("socks5://proxy.example:1080")}, "", "socks5://proxy.example:1080"},
      {{L("ftp://proxy.example:21"), L("https://proxy.example:3129")}, "", "https://proxy.example:3129"},
      {{}, "", ""},
      {{L("http://proxy.example:3128")}, "the desktop's settings could not be read", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProxyOfDesktopAnswer({c.proxies, L(c.failure)}), L(c.proxy)) << c.proxies.join(' ').toStdString();
}

QStringList& Warnings() {
  static QStringList warnings;
  return warnings;
}

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) Warnings().append(message);
}

// A desktop that cannot answer (libproxy missing, a proxy script that fails, a lookup that throws) is not an
// error: the request goes without a proxy, and one warning line names the reason however often it recurs.
TEST_F(DesktopProxyTest, ADesktopThatCannotAnswerMeansNoProxyWithOneWarning) {
  Warnings().clear();
  const QtMessageHandler before = qInstallMessageHandler(KeepWarning);
  const auto failing = [](const QString&) -> DesktopProxyAnswer { return {{}, L("libproxy.so.1 cannot be loaded")}; };
  const auto throwing = [](const QString&) -> DesktopProxyAnswer { throw std::runtime_error("the script broke"); };
  const QUrl address(L("http://quotes.example/q"));
  for (const DesktopProxyLookup& lookup :
       {DesktopProxyLookup(failing), DesktopProxyLookup(failing), DesktopProxyLookup(throwing)}) {
    SetDesktopProxyLookup(lookup);
    DesktopProxies proxies;
    std::optional<QString> found;
    proxies.Find(address, [&found](const QString& answer) { found = answer; });
    EXPECT_FALSE(found.has_value()) << "answered later, never from inside Find";
    EXPECT_TRUE(QTest::qWaitFor([&found] { return found.has_value(); }, 30000));
    EXPECT_EQ(found, QString());
    EXPECT_EQ(proxies.Known(address), QString());
  }
  qInstallMessageHandler(before);
  EXPECT_EQ(Warnings(),
            QStringList({L("The desktop's proxy setting cannot be read (libproxy.so.1 cannot be loaded): downloads go "
                           "without a proxy"),
                         L("The desktop's proxy setting cannot be read (the script broke): downloads go without a "
                           "proxy")}));
}

}  // namespace
