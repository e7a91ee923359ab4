#pragma once

// The HTTP client of the quote download: one GET at a time, sent as HTTP/1.0, waited for while the
// application goes on handling its events, so the program stays usable during a download.

#include "AppError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// A waiting request that was given up (the main window closed) ends with this; it is not an error to show.
class HttpRequestAbandoned : public AppError {
 public:
  HttpRequestAbandoned();
};

class HttpClient {
 public:
  // An answer larger than this ends the request with an error instead of filling memory.
  static constexpr qint64 MaxAnswerSize = qint64(16) * 1024 * 1024;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The settings of the next request. They are taken when Get starts, so setting them while a request
  // waits changes nothing of that request.
  QString URL;
  QString Proxy;  // host of a proxy; empty: none, whatever the environment says
  QString ProxyPort = QStringLiteral("80");
  QByteArray* RcvdStream = nullptr;  // receives the answer body; must live until Get returns
  // Raised when the connection stands and the request is about to be sent.
  std::function<void()> OnRequestHeaderBegin;
  // Raised when the first data of the answer body arrives.
  std::function<void()> OnDocBegin;
  // The events run in the middle of the transfer: they may change windows but must not run an event loop.

  // Sends the GET and returns once the whole answer arrived with a status below 400. While it waits the
  // application handles its events, so other commands, dialogs and timer ticks run meanwhile. Throws
  // AppError when the host is not found, the connection is refused or broken, the status is 400 or above
  // (the status line's reason phrase is the message), the answer is too large, or a request is already
  // waiting (the busy refusal); HttpRequestAbandoned when Abandon ended the wait.
  void Get();

  bool Busy() const { return request_ != nullptr; }
  // Ends a waiting Get at once with HttpRequestAbandoned; nothing happens when none waits.
  void Abandon();

 private:
  class Request;
  Request* request_ = nullptr;
  // Tells a waiting Get whether its client still exists when the wait ends.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
