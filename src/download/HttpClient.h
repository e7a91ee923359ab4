#pragma once

// The HTTP client of the quote downloads: GET requests that run side by side on one libcurl multi handle,
// driven by the Qt event loop (socket notifiers and a timer), so that the program stays usable while they
// wait. A download has a client of its own, and with it its own cookies: a cookie that one answer sets goes
// with the later requests of the same download, and with no other.

#include "sources/QuoteSource.h"
#include "sources/QuoteSourceAnswer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct HttpRequest {
  QString Url;
  QuoteHttpVersion Version = QuoteHttpVersion::Default;
  QString UserAgent;    // empty: the program's own name and version
  QStringList Headers;  // "Name: value", sent in this order
  // Seconds the connection may take to stand, and seconds without a byte of the answer, after which the
  // request is given up; 0: it waits as long as it takes.
  int ConnectSeconds = 0;
  int StallSeconds = 0;
  // Follows up to five redirections (a cookie page that sends the browser on to a consent page), keeping
  // the cookies each one sets.
  bool FollowRedirects = false;
};

// Why no answer came.
enum class HttpFailure { None, HostNotFound, CannotConnect, TimedOut, ConnectionBroken, TooLarge, Other };

struct HttpResult {
  HttpFailure Failure = HttpFailure::None;
  QString Error;           // what failed, for the user; empty when an answer came
  QuoteHttpAnswer Answer;  // the answer as it came, whatever its status
  QByteArray RetryAfter;   // the answer's Retry-After header, when it had one

  bool Answered() const { return Failure == HttpFailure::None; }
  // The service could not be reached, or did not answer in time: every further request would most likely
  // fail the same way.
  bool Unreachable() const {
    return Failure == HttpFailure::HostNotFound || Failure == HttpFailure::CannotConnect ||
           Failure == HttpFailure::TimedOut;
  }
};

class HttpClient {
 public:
  // An answer larger than this ends its request with an error instead of filling memory.
  static constexpr qint64 MaxAnswerSize = qint64(16) * 1024 * 1024;

  struct Events {
    // The connection stands and the request is about to be sent.
    std::function<void()> RequestHeaderBegin;
    // The first data of the body of an answer with a status below 400 arrived.
    std::function<void()> DocBegin;
    // The request ended, with an answer or a failure; called once, from the event loop. It may start
    // further requests.
    std::function<void(const HttpResult&)> Finished;
  };

  HttpClient();
  // Requests still open are dropped without their Finished.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET; its events come while the caller's event loop runs. A request that needs the desktop's
  // proxy waits for its answer (asked once per host of the client) and counts as open meanwhile. An error in
  // RequestHeaderBegin or DocBegin ends the request, with the error's text as its failure. Throws AppError when the
  // network library cannot start the request.
  void Start(const HttpRequest& request, Events events);
  // Requests started and not yet finished.
  int Open() const;
  // Drops every open request at once, without their Finished.
  void AbortAll();

 private:
  class Engine;
  std::unique_ptr<Engine> engine_;
};

// The proxy the user gave in the Quote Sources window, used by every request started after it is set:
// "host:port" or a URL ("http://host:port", "socks5://host:port"), with "user:password" when the proxy asks
// for one. Without an address the environment's proxy is used (http_proxy, https_proxy, all_proxy and
// no_proxy, as libcurl reads them), and without one there the desktop's (DesktopProxy.h).
struct HttpProxy {
  QString Address;
  QString Login;
};
void SetHttpProxy(const HttpProxy& proxy);

// The user agent of requests that name none: "Zelmoor Stocks/1.0.0.32".
QString DefaultUserAgent();
