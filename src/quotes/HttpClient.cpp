/*
 * Runs one HTTP GET at a time through curl's multi interface, with the Qt event loop doing the
 * waiting. Get builds a Request from the client's settings on its own stack and points request_ at
 * it so Abandon can reach it, then calls Run, which adds the easy handle and spins a local
 * QEventLoop. curl's socket and timer callbacks create QSocketNotifiers and restart a single-shot
 * QTimer. Their signals call Act, which hands the event to curl and collects the done message.
 * When the loop ends, ThrowOnFailure turns the recorded flags and curl result into a plain return
 * or exactly one exception.
 */
#include "HttpClient.h"

#include "Messages.h"
#include "QuoteDownload.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <exception>
#include <map>
#include <vector>

namespace {

const char* const UserAgent = "Mozilla/3.0 (compatible)";
const char* const AcceptHeader = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

// The static's initialiser runs once, on the first call. If it failed, the stored false is never
// retried, and every later call throws again.
void InitialiseCurlOnce() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) throw AppError(Messages::RequestFailed(QStringLiteral("the network library could not start")));
}

}  // namespace

HttpRequestAbandoned::HttpRequestAbandoned() : AppError(Messages::RequestAbandoned()) {}

// One GET driven through curl's multi interface: curl says which sockets to watch and when to call it
// back; socket notifiers and a timer of the Qt event loop do that while a local event loop waits.
class HttpClient::Request {
 public:
  explicit Request(const HttpClient& settings);
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Waits until the answer is complete, the request failed, or Abandon was called.
  void Run();
  void Abandon();
  // Returns for a complete answer with a status below 400, throws otherwise.
  void ThrowOnFailure() const;

 private:
  // Notifiers for one socket, one per direction. Each is created the first time curl asks for that
  // direction; after that it is only enabled or disabled.
  struct Watch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
  };

  static int SocketCallback(CURL*, curl_socket_t socket, int what, void* request, void*);
  static int TimerCallback(CURLM*, long timeoutMs, void* request);
  static int PrereqCallback(void* request, char*, char*, int, int);
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* request);
  static size_t WriteCallback(char* data, size_t size, size_t count, void* request);

  void WatchSocket(curl_socket_t socket, int what);
  void Retire(std::unique_ptr<QSocketNotifier>& notifier);
  std::unique_ptr<QSocketNotifier> Notifier(curl_socket_t socket, QSocketNotifier::Type type, int selectMask);
  void Act(curl_socket_t socket, int selectMask);
  void CollectResult();
  // Runs an event; an exception it throws ends the request and is thrown by ThrowOnFailure.
  bool Raise(const std::function<void()>& event);

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  // Borrowed from RcvdStream and not owned. When it is null the body is read and dropped, but
  // onDocBegin_ is still raised.
  QByteArray* body_;
  std::function<void()> onRequestHeaderBegin_;
  std::function<void()> onDocBegin_;
  QString host_;
  QString address_;  // host and port, for the messages

  QEventLoop loop_;
  QTimer timer_;
  std::map<curl_socket_t, Watch> watches_;
  // Notifiers curl no longer needs; kept until the request ends, since one of them may be the sender of
  // the signal that is being handled.
  std::vector<std::unique_ptr<QSocketNotifier>> retired_;

  // finished_ is set only by CollectResult, on curl's done message. abandoned_ is set by Abandon,
  // or when Run's loop returns without finished_. Once either is set, Act ignores every later
  // socket or timer event.
  bool finished_ = false;
  bool abandoned_ = false;
  bool bodyStarted_ = false;
  bool tooLarge_ = false;
  CURLcode result_ = CURLE_OK;
  long status_ = 0;
  // The last header line starting with HTTP/ overwrites any earlier one, so it holds the status
  // line seen last.
  QByteArray statusLine_;
  std::exception_ptr eventError_;
  // curl fills this through CURLOPT_ERRORBUFFER. It starts zeroed, so a buffer curl never wrote
  // reads as empty and ThrowOnFailure falls back to curl_easy_strerror.
  char errorText_[CURL_ERROR_SIZE] = {};
};

HttpClient::Request::Request(const HttpClient& settings)
    : body_(settings.RcvdStream),
      onRequestHeaderBegin_(settings.OnRequestHeaderBegin),
      onDocBegin_(settings.OnDocBegin) {
  InitialiseCurlOnce();
  const QUrl url(settings.URL);
  host_ = url.host();
  address_ = url.port() >= 0 ? QStringLiteral("%1:%2").arg(host_).arg(url.port()) : host_;

  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  // If only one handle was created, it is freed here, because the destructor does not run when a
  // constructor throws.
  if (!easy_ || !multi_) {
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    throw AppError(Messages::RequestFailed(QStringLiteral("the network library could not start")));
  }
  headers_ = curl_slist_append(nullptr, AcceptHeader);

  // curl copies string options, so the temporary from toUtf8 may die at the end of the statement.
  curl_easy_setopt(easy_, CURLOPT_URL, settings.URL.toUtf8().constData());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, UserAgent);
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  // An empty proxy also keeps curl from taking one from the environment.
  curl_easy_setopt(easy_, CURLOPT_PROXY, settings.Proxy.toUtf8().constData());
  // A ProxyPort that does not parse as a number gives 0 through QString::toLong.
  if (!settings.Proxy.isEmpty()) curl_easy_setopt(easy_, CURLOPT_PROXYPORT, settings.ProxyPort.toLong());
  // With this option curl ends a status of 400 or more with CURLE_HTTP_RETURNED_ERROR instead of
  // handing over the body. ThrowOnFailure turns that result into the reason phrase.
  curl_easy_setopt(easy_, CURLOPT_FAILONERROR, 1L);
  // curl can refuse an answer whose announced length is over the cap before any body arrives.
  // WriteCallback counts the bytes of answers that announce no length.
  curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxAnswerSize));
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
  // Every callback gets this Request as its user pointer, so the object must stay where it is
  // while curl holds it. Copying is deleted, and Get keeps it on its stack for the whole transfer.
  curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Request::PrereqCallback);
  curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Request::HeaderCallback);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Request::WriteCallback);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);

  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Request::SocketCallback);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Request::TimerCallback);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);

  // curl asks for one deadline at a time. When the deadline passes, the timer calls Act with
  // CURL_SOCKET_TIMEOUT, and TimerCallback restarts or stops it.
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
}

// The easy handle is taken out of the multi handle before either is freed. Any SocketCallback this
// causes still finds watches_ alive, because members are destroyed only after this body, and the
// retired notifiers are destroyed with them.
HttpClient::Request::~Request() {
  if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) curl_multi_cleanup(multi_);
  curl_slist_free_all(headers_);
}

// Adding the handle makes curl ask for a deadline through TimerCallback. The first Act therefore
// comes from the timer once the loop runs.
void HttpClient::Request::Run() {
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    throw AppError(Messages::RequestFailed(QStringLiteral("the request could not be started")));
  }
  // The loop also ends without either flag when the application quits; that counts as given up.
  if (!finished_ && !abandoned_) loop_.exec();
  // At this point finished_ unset means the loop quit through Abandon or because the application
  // quit. Both become abandoned_, so ThrowOnFailure throws HttpRequestAbandoned before it looks at
  // curl's result.
  if (!finished_) abandoned_ = true;
}

// Only sets the flag and asks the loop to quit. The curl handles are freed when Get's Request goes
// out of scope, and Act ignores any event that arrives in between.
void HttpClient::Request::Abandon() {
  abandoned_ = true;
  loop_.quit();
}

// Every socket and timer event passes through here. curl does what it can on that socket, may call
// SocketCallback or TimerCallback to change the watches, and CollectResult then looks for the done
// message.
void HttpClient::Request::Act(curl_socket_t socket, int selectMask) {
  if (finished_ || abandoned_) return;
  int running = 0;
  curl_multi_socket_action(multi_, socket, selectMask, &running);
  CollectResult();
}

// Drains every queued message, but acts only on CURLMSG_DONE; with one easy handle that message is
// this request's. Stopping the timer keeps a pending deadline from firing after the end.
void HttpClient::Request::CollectResult() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    result_ = message->data.result;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
    finished_ = true;
  }
  if (finished_) {
    timer_.stop();
    loop_.quit();
  }
}

std::unique_ptr<QSocketNotifier> HttpClient::Request::Notifier(curl_socket_t socket, QSocketNotifier::Type type,
                                                               int selectMask) {
  // The lambda captures the socket and curl's flag for this direction, so each activation tells
  // curl which way the socket became ready.
  auto notifier = std::make_unique<QSocketNotifier>(qintptr(socket), type);
  QObject::connect(notifier.get(), &QSocketNotifier::activated,
                   [this, socket, selectMask] { Act(socket, selectMask); });
  return notifier;
}

// Disabling stops further activations at once. The object moves to retired_ and dies with the
// request, because WatchSocket can run inside this notifier's own activated signal.
void HttpClient::Request::Retire(std::unique_ptr<QSocketNotifier>& notifier) {
  if (!notifier) return;
  notifier->setEnabled(false);
  retired_.push_back(std::move(notifier));
}

// Turns curl's wish for a socket into notifier states. For example, CURL_POLL_INOUT after
// CURL_POLL_IN keeps the read notifier, adds a write one and enables both; a later CURL_POLL_OUT
// disables the read one without deleting it. CURL_POLL_REMOVE retires both and forgets the socket,
// and a socket not in watches_ is ignored.
void HttpClient::Request::WatchSocket(curl_socket_t socket, int what) {
  if (what == CURL_POLL_REMOVE) {
    const auto found = watches_.find(socket);
    if (found == watches_.end()) return;
    Retire(found->second.read);
    Retire(found->second.write);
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

int HttpClient::Request::SocketCallback(CURL*, curl_socket_t socket, int what, void* request, void*) {
  static_cast<Request*>(request)->WatchSocket(socket, what);
  return 0;
}

// A negative timeout from curl means there is no deadline. Otherwise the wait is capped at 2^30 ms
// so it fits QTimer's int, and 0 fires on the event loop's next pass.
int HttpClient::Request::TimerCallback(CURLM*, long timeoutMs, void* request) {
  QTimer& timer = static_cast<Request*>(request)->timer_;
  if (timeoutMs < 0)
    timer.stop();
  else
    timer.start(int(std::min<long>(timeoutMs, 1 << 30)));
  return 0;
}

// Catches everything, because an exception must not cross curl's C callbacks. A null event counts
// as success, and a later failure replaces an earlier stored one.
bool HttpClient::Request::Raise(const std::function<void()>& event) {
  try {
    if (event) event();
    return true;
  } catch (...) {
    eventError_ = std::current_exception();
    return false;
  }
}

// curl calls this after connecting, just before sending the request. Aborting makes curl fail the
// transfer, but ThrowOnFailure reports the stored exception first.
int HttpClient::Request::PrereqCallback(void* request, char*, char*, int, int) {
  auto* self = static_cast<Request*>(request);
  return self->Raise(self->onRequestHeaderBegin_) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// Each call delivers one header line, the status line included. Returning the full length tells
// curl to go on.
size_t HttpClient::Request::HeaderCallback(char* data, size_t size, size_t count, void* request) {
  auto* self = static_cast<Request*>(request);
  const QByteArray line(data, qsizetype(size * count));
  if (line.startsWith("HTTP/")) self->statusLine_ = line;
  return size * count;
}

// Returning less than size*count makes curl fail with a write error. That happens when onDocBegin_
// throws, or when the body would pass the cap: with 16 MiB already stored, any further byte sets
// tooLarge_. onDocBegin_ is raised once, on the first non-empty chunk, even when body_ is null.
size_t HttpClient::Request::WriteCallback(char* data, size_t size, size_t count, void* request) {
  auto* self = static_cast<Request*>(request);
  const qsizetype length = qsizetype(size * count);
  if (length == 0) return 0;
  if (!self->bodyStarted_) {
    self->bodyStarted_ = true;
    if (!self->Raise(self->onDocBegin_)) return 0;
  }
  if (!self->body_) return size * count;
  if (self->body_->size() + length > MaxAnswerSize) {
    self->tooLarge_ = true;
    return 0;  // curl ends the transfer with a write error
  }
  self->body_->append(data, length);
  return size * count;
}

// The order of the checks decides which cause wins: giving up, then an event's exception, then
// size, then curl's code. A write aborted by a throwing onDocBegin_ therefore reports that
// exception, not CURLE_WRITE_ERROR.
void HttpClient::Request::ThrowOnFailure() const {
  if (abandoned_) throw HttpRequestAbandoned();
  if (eventError_) std::rethrow_exception(eventError_);
  if (tooLarge_ || result_ == CURLE_FILESIZE_EXCEEDED) throw AppError(Messages::AnswerTooLarge(MaxAnswerSize));
  switch (result_) {
    case CURLE_OK:
      return;
    case CURLE_HTTP_RETURNED_ERROR: {
      // A status line such as "HTTP/1.0 404 Not Found" gives the message. An empty reason falls
      // back to the numeric status.
      const QString reason = StatusLineReason(statusLine_);
      throw AppError(reason.isEmpty() ? Messages::HttpStatusWithoutReason(status_) : reason);
    }
    case CURLE_COULDNT_RESOLVE_HOST:
      throw AppError(Messages::QuoteHostNotFound(host_));
    case CURLE_COULDNT_CONNECT:
      throw AppError(Messages::CannotConnect(address_));
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      throw AppError(Messages::ConnectionBroken(address_));
    default: {
      const QString detail =
          errorText_[0] ? QString::fromUtf8(errorText_) : QString::fromUtf8(curl_easy_strerror(result_));
      throw AppError(Messages::RequestFailed(detail));
    }
  }
}

HttpClient::HttpClient() = default;

// alive_ is cleared first. A Get still waiting in its loop further up the stack then sees the
// client is gone and does not write request_ into freed memory when it resumes.
HttpClient::~HttpClient() {
  *alive_ = false;
  Abandon();
}

// request_ points at the stack Request only while Run waits; Busy and Abandon use it. The copy of
// alive_ exists because an event handled inside Run may destroy this client. ThrowOnFailure runs
// after request_ is cleared, so a caller that catches can start the next Get at once.
void HttpClient::Get() {
  if (request_) throw AppError(Messages::HttpClientBusy());
  Request request(*this);
  const std::shared_ptr<bool> alive = alive_;
  request_ = &request;
  try {
    request.Run();
  } catch (...) {
    if (*alive) request_ = nullptr;
    throw;
  }
  if (*alive) request_ = nullptr;
  request.ThrowOnFailure();
}

void HttpClient::Abandon() {
  if (request_) request_->Abandon();
}
