#include "download/HttpClient.h"

#include "base/AppError.h"
#include "download/DesktopProxy.h"
#include "download/DownloadMessages.h"
#include "sources/QuoteDownload.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

AppError NetworkLibraryCannotStart() {
  return AppError(Messages::RequestFailed(QStringLiteral("the network library could not start")));
}

void InitialiseCurlOnce() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) throw NetworkLibraryCannotStart();
}

long CurlHttpVersion(QuoteHttpVersion version) {
  switch (version) {
    case QuoteHttpVersion::Http10:
      return CURL_HTTP_VERSION_1_0;
    case QuoteHttpVersion::Http11:
      return CURL_HTTP_VERSION_1_1;
    case QuoteHttpVersion::Http2:
      // HTTP/2 where the service offers it over TLS, 1.1 otherwise (and always to a plain http:// address).
      return CURL_HTTP_VERSION_2TLS;
    case QuoteHttpVersion::Default:
      break;
  }
  return CURL_HTTP_VERSION_NONE;
}

}  // namespace

namespace {

HttpProxy& ProxyInUse() {
  static HttpProxy proxy;
  return proxy;
}

bool UserProxySet() { return !ProxyInUse().Address.isEmpty(); }

// The user's own proxy goes first; without one libcurl takes http_proxy, https_proxy, all_proxy and
// no_proxy from the environment, and when the environment names none, the desktop's proxy is used (no_proxy
// still applies to it, as libcurl reads no_proxy whichever proxy it is given).
void UseProxy(CURL* easy, const QString& desktopProxy) {
  const HttpProxy& proxy = ProxyInUse();
  if (proxy.Address.isEmpty()) {
    if (!desktopProxy.isEmpty()) curl_easy_setopt(easy, CURLOPT_PROXY, desktopProxy.toUtf8().constData());
    return;
  }
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.Address.toUtf8().constData());
  if (!proxy.Login.isEmpty()) curl_easy_setopt(easy, CURLOPT_PROXYUSERPWD, proxy.Login.toUtf8().constData());
}

}  // namespace

void SetHttpProxy(const HttpProxy& proxy) { ProxyInUse() = {proxy.Address.trimmed(), proxy.Login}; }

QString DefaultUserAgent() { return QStringLiteral("Zelmoor Stocks/") + QStringLiteral(ZELMOOR_FILE_VERSION); }

// One request: its easy handle and what it has received so far.
class Transfer {
 public:
  // `desktopProxy`: the desktop's proxy for the request, empty for none or when it was not asked.
  Transfer(const HttpRequest& request, HttpClient::Events events, CURLSH* cookies, const QString& desktopProxy);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* Easy() const { return easy_; }
  HttpResult Result(CURLcode code) const;
  // The result of a request whose service went silent for longer than its limit.
  HttpResult SilentResult() const;
  // Runs out once the service has sent nothing for the request's limit since the connection stood;
  // null for a request without that limit.
  QTimer* Silence() const { return silence_.get(); }
  const HttpClient::Events& Events() const { return events_; }

 private:
  static int PrereqCallback(void* transfer, char*, char*, int, int);
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* transfer);
  static size_t WriteCallback(char* data, size_t size, size_t count, void* transfer);
  // Runs an event; an error in it ends the request and becomes its failure.
  bool Raise(const std::function<void()>& event);
  // A byte arrived (or the connection stood): the silence starts anew.
  void Heard();

  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  HttpClient::Events events_;
  QString host_;
  QString address_;  // host and port, for the messages
  int connectSeconds_ = 0;
  int stallSeconds_ = 0;
  bool connected_ = false;  // the connection stood and the request went out
  std::unique_ptr<QTimer> silence_;

  QByteArray body_;
  QByteArray statusLine_;
  QByteArray contentType_;
  QByteArray retryAfter_;
  bool bodyStarted_ = false;
  bool tooLarge_ = false;
  QString eventError_;
  char errorText_[CURL_ERROR_SIZE] = {};
};

Transfer::Transfer(const HttpRequest& request, HttpClient::Events events, CURLSH* cookies, const QString& desktopProxy)
    : events_(std::move(events)), connectSeconds_(request.ConnectSeconds), stallSeconds_(request.StallSeconds) {
  const QUrl url(request.Url);
  host_ = url.host();
  address_ = url.port() >= 0 ? QStringLiteral("%1:%2").arg(host_).arg(url.port()) : host_;
  easy_ = curl_easy_init();
  if (!easy_) throw NetworkLibraryCannotStart();
  for (const QString& header : request.Headers) headers_ = curl_slist_append(headers_, header.toUtf8().constData());

  const QString agent = request.UserAgent.isEmpty() ? DefaultUserAgent() : request.UserAgent;
  curl_easy_setopt(easy_, CURLOPT_URL, request.Url.toUtf8().constData());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CurlHttpVersion(request.Version));
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, agent.toUtf8().constData());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  UseProxy(easy_, desktopProxy);
  // The cookie engine, with the cookies of this client's requests only.
  curl_easy_setopt(easy_, CURLOPT_SHARE, cookies);
  curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");
  if (request.FollowRedirects) {
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(HttpClient::MaxAnswerSize));
  if (connectSeconds_ > 0) curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, long(connectSeconds_) * 1000);
  // Every byte counts, of the headers as of the body (curl's own speed limit counts the body's alone): an
  // answer that trickles in keeps its request alive.
  if (stallSeconds_ > 0) {
    silence_ = std::make_unique<QTimer>();
    silence_->setSingleShot(true);
    silence_->setInterval(stallSeconds_ * 1000);
  }
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::PrereqCallback);
  curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::HeaderCallback);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::WriteCallback);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
}

Transfer::~Transfer() {
  curl_easy_cleanup(easy_);
  curl_slist_free_all(headers_);
}

bool Transfer::Raise(const std::function<void()>& event) {
  try {
    if (event) event();
    return true;
  } catch (const AppError& error) {
    eventError_ = error.Message();
  } catch (const std::exception& error) {
    eventError_ = QString::fromLocal8Bit(error.what());
  }
  return false;
}

void Transfer::Heard() {
  if (silence_) silence_->start();
}

int Transfer::PrereqCallback(void* transfer, char*, char*, int, int) {
  auto* self = static_cast<Transfer*>(transfer);
  self->connected_ = true;
  self->Heard();
  return self->Raise(self->events_.RequestHeaderBegin) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

size_t Transfer::HeaderCallback(char* data, size_t size, size_t count, void* transfer) {
  auto* self = static_cast<Transfer*>(transfer);
  self->Heard();
  const QByteArray line(data, qsizetype(size * count));
  // An interim answer ("100 Continue") is followed by the real one, which starts its headers anew.
  if (line.startsWith("HTTP/")) {
    self->statusLine_ = line.trimmed();
    self->contentType_.clear();
    self->retryAfter_.clear();
  } else if (line.toLower().startsWith("content-type:")) {
    self->contentType_ = line.mid(13).trimmed();
  } else if (line.toLower().startsWith("retry-after:")) {
    self->retryAfter_ = line.mid(12).trimmed();
  }
  return size * count;
}

size_t Transfer::WriteCallback(char* data, size_t size, size_t count, void* transfer) {
  auto* self = static_cast<Transfer*>(transfer);
  const qsizetype length = qsizetype(size) * qsizetype(count);
  if (length == 0) return 0;
  self->Heard();
  if (!self->bodyStarted_) {
    self->bodyStarted_ = true;
    // Only an answer that may hold quotes is "being retrieved"; the body of a refusal is just kept.
    long status = 0;
    curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 400 && !self->Raise(self->events_.DocBegin)) return 0;
  }
  if (self->body_.size() + length > HttpClient::MaxAnswerSize) {
    self->tooLarge_ = true;
    return 0;  // curl ends the transfer with a write error
  }
  self->body_.append(data, length);
  return size * count;
}

HttpResult Transfer::Result(CURLcode code) const {
  HttpResult result;
  const auto fail = [&result](HttpFailure failure, const QString& error) {
    result.Failure = failure;
    result.Error = error;
    return result;
  };
  if (!eventError_.isEmpty()) return fail(HttpFailure::Other, eventError_);
  if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED)
    return fail(HttpFailure::TooLarge, Messages::AnswerTooLarge(HttpClient::MaxAnswerSize));
  switch (code) {
    case CURLE_OK: {
      long status = 0;
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      result.Answer.Status = int(status);
      result.Answer.Reason = StatusLineReason(statusLine_).toUtf8();
      result.Answer.ContentType = contentType_;
      result.Answer.Body = body_;
      result.RetryAfter = retryAfter_;
      return result;
    }
    case CURLE_COULDNT_RESOLVE_HOST:
      return fail(HttpFailure::HostNotFound, Messages::QuoteHostNotFound(host_));
    case CURLE_COULDNT_CONNECT:
      return fail(HttpFailure::CannotConnect, Messages::CannotConnect(address_));
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return fail(HttpFailure::ConnectionBroken, Messages::ConnectionBroken(address_));
    case CURLE_OPERATION_TIMEDOUT:
      if (!connected_) return fail(HttpFailure::TimedOut, Messages::ConnectTimedOut(address_, connectSeconds_));
      return SilentResult();
    default:
      return fail(HttpFailure::Other,
                  Messages::RequestFailed(errorText_[0] ? QString::fromUtf8(errorText_)
                                                        : QString::fromUtf8(curl_easy_strerror(code))));
  }
}

HttpResult Transfer::SilentResult() const {
  HttpResult result;
  result.Failure = HttpFailure::TimedOut;
  result.Error = Messages::RequestStalled(address_, stallSeconds_);
  return result;
}

// The multi handle with its requests, and the socket notifiers and the timer through which the Qt event
// loop drives it.
class HttpClient::Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Start(const HttpRequest& request, Events events);
  int Open() const { return int(transfers_.size()) + waitingForProxy_; }
  void AbortAll();

 private:
  struct Watch {
    QPointer<QSocketNotifier> read;
    QPointer<QSocketNotifier> write;
  };

  static int SocketCallback(CURL*, curl_socket_t socket, int what, void* engine, void*);
  static int TimerCallback(CURLM*, long timeoutMs, void* engine);

  void StartTransfer(const HttpRequest& request, Events events, const QString& desktopProxy);
  // Starts the request once the desktop has named its proxy; a request that cannot start then is reported
  // as failed, from the event loop.
  void StartAfterDesktopProxy(const HttpRequest& request, Events events);
  void WatchSocket(curl_socket_t socket, int what);
  QSocketNotifier* Notifier(curl_socket_t socket, QSocketNotifier::Type type, int selectMask);
  void Act(curl_socket_t socket, int selectMask);
  // Takes the finished requests out of the multi handle and tells their owners.
  void CollectFinished();
  // Ends a request whose service went silent for too long.
  void GiveUpSilent(CURL* easy, const Transfer* silent);
  using Finished = std::vector<std::pair<std::unique_ptr<Transfer>, HttpResult>>;
  void Report(const Finished& finished);

  CURLM* multi_ = nullptr;
  CURLSH* cookies_ = nullptr;
  QTimer timer_;
  std::map<curl_socket_t, Watch> watches_;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers_;
  DesktopProxies desktopProxies_;
  int waitingForProxy_ = 0;  // requests waiting for the desktop's answer
  // Counts AbortAll calls, so that requests collected before one are not reported after it.
  int generation_ = 0;
  // Tells a Finished handler's caller whether the engine still exists once the handler returns.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

HttpClient::Engine::Engine() {
  InitialiseCurlOnce();
  multi_ = curl_multi_init();
  cookies_ = curl_share_init();
  if (!multi_ || !cookies_) {
    if (multi_) curl_multi_cleanup(multi_);
    if (cookies_) curl_share_cleanup(cookies_);
    throw NetworkLibraryCannotStart();
  }
  curl_share_setopt(cookies_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Engine::SocketCallback);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Engine::TimerCallback);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
}

HttpClient::Engine::~Engine() {
  *alive_ = false;
  AbortAll();
  curl_multi_cleanup(multi_);
  // The share goes last: the easy handles that used it are gone.
  curl_share_cleanup(cookies_);
  for (auto& [socket, watch] : watches_) {
    delete watch.read.data();
    delete watch.write.data();
  }
}

void HttpClient::Engine::Start(const HttpRequest& request, Events events) {
  const QUrl url(request.Url);
  if (UserProxySet() || !DesktopProxyAsked(url)) {
    StartTransfer(request, std::move(events), {});
    return;
  }
  if (const std::optional<QString> known = desktopProxies_.Known(url)) {
    StartTransfer(request, std::move(events), *known);
    return;
  }
  StartAfterDesktopProxy(request, std::move(events));
}

void HttpClient::Engine::StartAfterDesktopProxy(const HttpRequest& request, Events events) {
  ++waitingForProxy_;
  const int generation = generation_;
  desktopProxies_.Find(QUrl(request.Url), [this, generation, request, events](const QString& proxy) {
    if (generation != generation_) return;  // dropped meanwhile
    --waitingForProxy_;
    const auto refused = [&] {
      try {
        StartTransfer(request, events, proxy);
        return QString();
      } catch (const AppError& error) {
        return error.Message();
      }
    }();
    if (refused.isEmpty() || !events.Finished) return;
    HttpResult failed;
    failed.Failure = HttpFailure::Other;
    failed.Error = refused;
    const std::shared_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        &timer_,
        [this, alive, generation, failed, finished = events.Finished] {
          if (*alive && generation == generation_) finished(failed);
        },
        Qt::QueuedConnection);
  });
}

void HttpClient::Engine::StartTransfer(const HttpRequest& request, Events events, const QString& desktopProxy) {
  auto transfer = std::make_unique<Transfer>(request, std::move(events), cookies_, desktopProxy);
  CURL* easy = transfer->Easy();
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
    throw AppError(Messages::RequestFailed(QStringLiteral("the request could not be started")));
  if (QTimer* silence = transfer->Silence()) {
    // Ended from the event loop, not from inside the timer's own signal: the timer goes with its request.
    const Transfer* silent = transfer.get();
    QObject::connect(silence, &QTimer::timeout, &timer_, [this, easy, silent] {
      QMetaObject::invokeMethod(
          &timer_, [this, easy, silent] { GiveUpSilent(easy, silent); }, Qt::QueuedConnection);
    });
  }
  transfers_.emplace(easy, std::move(transfer));
}

void HttpClient::Engine::GiveUpSilent(CURL* easy, const Transfer* silent) {
  // The request may have ended meanwhile, and another taken its handle's place.
  const auto found = transfers_.find(easy);
  if (found == transfers_.end() || found->second.get() != silent) return;
  std::unique_ptr<Transfer> transfer = std::move(found->second);
  transfers_.erase(found);
  curl_multi_remove_handle(multi_, easy);
  Finished finished;
  HttpResult result = transfer->SilentResult();
  finished.emplace_back(std::move(transfer), std::move(result));
  Report(finished);
}

void HttpClient::Engine::AbortAll() {
  ++generation_;
  for (auto& [easy, transfer] : transfers_) curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
  waitingForProxy_ = 0;
  timer_.stop();
}

void HttpClient::Engine::Act(curl_socket_t socket, int selectMask) {
  if (transfers_.empty()) return;
  int running = 0;
  curl_multi_socket_action(multi_, socket, selectMask, &running);
  CollectFinished();
}

void HttpClient::Engine::CollectFinished() {
  Finished finished;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    const auto found = transfers_.find(message->easy_handle);
    if (found == transfers_.end()) continue;
    const CURLcode code = message->data.result;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    curl_multi_remove_handle(multi_, transfer->Easy());
    HttpResult result = transfer->Result(code);
    finished.emplace_back(std::move(transfer), std::move(result));
  }
  Report(finished);
}

void HttpClient::Engine::Report(const Finished& finished) {
  // The owners hear of them once curl is done with its call: a handler may start new requests.
  const int generation = generation_;
  const std::shared_ptr<bool> alive = alive_;
  for (const auto& [transfer, result] : finished) {
    if (!*alive || generation != generation_) return;
    if (transfer->Events().Finished) transfer->Events().Finished(result);
  }
}

QSocketNotifier* HttpClient::Engine::Notifier(curl_socket_t socket, QSocketNotifier::Type type, int selectMask) {
  auto* notifier = new QSocketNotifier(qintptr(socket), type);
  QObject::connect(notifier, &QSocketNotifier::activated, [this, socket, selectMask] { Act(socket, selectMask); });
  return notifier;
}

void HttpClient::Engine::WatchSocket(curl_socket_t socket, int what) {
  // A notifier that curl no longer needs may be the sender of the signal being handled: it goes once
  // that signal is done.
  const auto retire = [](QPointer<QSocketNotifier>& notifier) {
    if (!notifier) return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
  };
  if (what == CURL_POLL_REMOVE) {
    const auto found = watches_.find(socket);
    if (found == watches_.end()) return;
    retire(found->second.read);
    retire(found->second.write);
    watches_.erase(found);
    return;
  }
  Watch& watch = watches_[socket];
  const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
  const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
  if (wantRead && !watch.read) watch.read = Notifier(socket, QSocketNotifier::Read, CURL_CSELECT_IN);
  if (wantWrite && !watch.write) watch.write = Notifier(socket, QSocketNotifier::Write, CURL_CSELECT_OUT);
  if (watch.read) watch.read->setEnabled(wantRead);
  if (watch.write) watch.write->setEnabled(wantWrite);
}

int HttpClient::Engine::SocketCallback(CURL*, curl_socket_t socket, int what, void* engine, void*) {
  static_cast<Engine*>(engine)->WatchSocket(socket, what);
  return 0;
}

int HttpClient::Engine::TimerCallback(CURLM*, long timeoutMs, void* engine) {
  QTimer& timer = static_cast<Engine*>(engine)->timer_;
  if (timeoutMs < 0)
    timer.stop();
  else
    timer.start(int(std::min<long>(timeoutMs, 1 << 30)));
  return 0;
}

HttpClient::HttpClient() : engine_(std::make_unique<Engine>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::Start(const HttpRequest& request, Events events) { engine_->Start(request, std::move(events)); }
int HttpClient::Open() const { return engine_->Open(); }
void HttpClient::AbortAll() { engine_->AbortAll(); }
