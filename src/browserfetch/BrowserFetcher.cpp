#include "BrowserFetcher.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QVariant>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace {

// A page that loads itself again and again never settles; a browser check reloads once or twice.
constexpr int MaxLoadsPerRequest = 8;
// A load that has not sent its request after this long is taken for stuck.
constexpr int UnsentMs = 4000;

// The document's type and what the program reads of it: the markup of an HTML page (a browser check, a
// service's error page), the text of anything the engine shows as text (JSON, CSV, plain text).
const char* const readPageScript = R"((function () {
  var type = document.contentType || '';
  var html = type === 'text/html' || type === 'application/xhtml+xml';
  var text = html ? document.documentElement.outerHTML
                  : (document.body ? document.body.textContent : document.documentElement.textContent);
  return [type, text];
})())";

// Chromium's network error codes (net/base/net_error_list.h) that mean the service is out of reach.
BrowserFetchFailure FailureOfNetError(int code) {
  switch (code) {
    case -105:  // NAME_NOT_RESOLVED
    case -137:  // NAME_RESOLUTION_FAILED
      return BrowserFetchFailure::HostNotFound;
    case -102:  // CONNECTION_REFUSED
    case -104:  // CONNECTION_FAILED
    case -106:  // INTERNET_DISCONNECTED
    case -109:  // ADDRESS_UNREACHABLE
    case -118:  // CONNECTION_TIMED_OUT
      return code == -118 ? BrowserFetchFailure::TimedOut : BrowserFetchFailure::CannotConnect;
    default:
      return BrowserFetchFailure::Other;
  }
}

QWebEngineHttpRequest HttpRequestOf(const BrowserFetchRequest& fetch) {
  QWebEngineHttpRequest request(QUrl::fromEncoded(fetch.Url.toUtf8()));
  for (const QString& header : fetch.Headers) {
    const qsizetype colon = header.indexOf(QLatin1Char(':'));
    const QByteArray name = header.left(colon).trimmed().toUtf8();
    // The engine sends its own user agent: the request is a browser's, and says so.
    if (name.compare("User-Agent", Qt::CaseInsensitive) == 0) continue;
    request.setHeader(name, header.mid(colon + 1).trimmed().toUtf8());
  }
  return request;
}

bool IsHtml(const QByteArray& type) { return type == "text/html" || type == "application/xhtml+xml"; }

}  // namespace

BrowserFetcher::BrowserFetcher(const QString& profileFolder, BrowserFetchLimits limits, QObject* parent)
    : QObject(parent),
      limits_(limits),
      profile_(new QWebEngineProfile(QStringLiteral("zelmoor-browser-fetch"), this)),
      page_(nullptr),
      downloadFolder_(QDir(profileFolder).filePath(QStringLiteral("downloads"))) {
  profile_->setPersistentStoragePath(profileFolder);
  profile_->setCachePath(QDir(profileFolder).filePath(QStringLiteral("cache")));
  // A solved check often lives in a session cookie: it is kept as long as the service lets it live.
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  profile_->setHttpCacheType(QWebEngineProfile::NoCache);
  // Answers that came as downloads are read and removed at once; one that a killed run left is of no use.
  QDir(downloadFolder_).removeRecursively();
  profile_->setDownloadPath(downloadFolder_);
  connect(profile_, &QWebEngineProfile::downloadRequested, this, &BrowserFetcher::DownloadRequested);

  page_ = new QWebEnginePage(profile_, this);
  page_->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
  page_->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  connect(page_, &QWebEnginePage::loadingChanged, this, &BrowserFetcher::LoadingChanged);
  // Bytes that keep coming keep the request alive, as they do in the plain transport.
  connect(page_, &QWebEnginePage::loadProgress, this, [this](int progress) {
    if (!current_) return;
    ArmLimit(limits_.SilenceSeconds);
    if (progress > 0) unsent_.stop();
  });
  connect(page_, &QWebEnginePage::urlChanged, &unsent_, qOverload<>(&QTimer::stop));
  // Now and then the engine's first load of a run never sends its request; it is asked once more.
  unsent_.setSingleShot(true);
  connect(&unsent_, &QTimer::timeout, this, [this] {
    if (!current_ || current_->AskedAgain) return;
    current_->AskedAgain = true;
    page_->triggerAction(QWebEnginePage::Stop);
    page_->load(HttpRequestOf(current_->Request));
  });

  limit_.setSingleShot(true);
  connect(&limit_, &QTimer::timeout, this, [this] {
    page_->triggerAction(QWebEnginePage::Stop);
    Fail(BrowserFetchFailure::TimedOut, QStringLiteral("The service did not answer in time."));
  });
  settle_.setSingleShot(true);
  connect(&settle_, &QTimer::timeout, this, &BrowserFetcher::SettleEnded);
}

BrowserFetcher::~BrowserFetcher() {
  // The page must go before its profile.
  delete page_;
}

void BrowserFetcher::Enqueue(const BrowserFetchRequest& request) {
  queue_.push_back(request);
  if (!current_) StartNext();
}

void BrowserFetcher::InputEnded() {
  inputEnded_ = true;
  if (!current_ && queue_.empty()) Q_EMIT Finished();
}

void BrowserFetcher::ArmLimit(int seconds) { limit_.start(std::max(1, seconds) * 1000); }

void BrowserFetcher::StartNext() {
  if (queue_.empty()) {
    if (inputEnded_) Q_EMIT Finished();
    return;
  }
  current_ = Current{};
  current_->Request = queue_.front();
  current_->Generation = ++generation_;
  queue_.pop_front();
  ArmLimit(limits_.ConnectSeconds + limits_.SilenceSeconds);
  unsent_.start(UnsentMs);
  page_->load(HttpRequestOf(current_->Request));
}

void BrowserFetcher::LoadingChanged(const QWebEngineLoadingInfo& info) {
  if (!current_ || current_->Downloading) return;
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      settle_.stop();
      current_->Aborted = false;
      if (++current_->Loads > MaxLoadsPerRequest)
        Fail(BrowserFetchFailure::Other, QStringLiteral("The page kept loading itself again."));
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      LoadSucceeded(info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 200);
      return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
      // An answer with an error status still has its page, which the program reads as any answer.
      if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        LoadSucceeded(info.errorCode());
      } else if (info.errorCode() == -3 || info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
        // ABORTED: a script loads the page again, or a download takes the answer over; should neither
        // follow, the address is asked again (SettleEnded).
        current_->Aborted = true;
        settle_.start(limits_.SettleMs);
      } else {
        Fail(FailureOfNetError(info.errorCode()), info.errorString());
      }
      return;
  }
}

void BrowserFetcher::SettleEnded() {
  if (!current_) return;
  if (current_->Aborted && !current_->AskedAgain) {
    current_->AskedAgain = true;
    current_->Aborted = false;
    page_->load(HttpRequestOf(current_->Request));
    return;
  }
  ReadPage(true);
}

void BrowserFetcher::LoadSucceeded(int status) {
  unsent_.stop();
  current_->Status = status;
  ReadPage(false);
}

void BrowserFetcher::ReadPage(bool settled) {
  const quint64 generation = current_ ? current_->Generation : 0;
  const int loads = current_ ? current_->Loads : 0;
  page_->runJavaScript(QString::fromLatin1(readPageScript), QWebEngineScript::ApplicationWorld,
                       [this, generation, loads, settled](const QVariant& result) {
                         if (!current_ || current_->Generation != generation || current_->Loads != loads) return;
                         const QStringList parts = result.toStringList();
                         const QByteArray type = parts.value(0).toUtf8();
                         // A browser check is an HTML page whose script loads the answer: it is waited on a moment.
                         if (IsHtml(type) && !settled && current_->Status < 300) {
                           settle_.start(limits_.SettleMs);
                           return;
                         }
                         BrowserFetchAnswer answer;
                         answer.Status = current_->Status;
                         answer.ContentType = type;
                         answer.Body = parts.value(1).toUtf8();
                         answer.FinalUrl = page_->url().toString(QUrl::FullyEncoded);
                         Deliver(std::move(answer));
                       });
}

void BrowserFetcher::DownloadRequested(QWebEngineDownloadRequest* download) {
  if (!current_ || current_->Downloading) {
    download->cancel();
    return;
  }
  current_->Downloading = true;
  settle_.stop();
  unsent_.stop();
  QDir().mkpath(downloadFolder_);
  download->setDownloadDirectory(downloadFolder_);
  download->setDownloadFileName(QStringLiteral("answer-%1").arg(current_->Generation));
  connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, download] {
    ArmLimit(limits_.SilenceSeconds);
    if (download->receivedBytes() > limits_.MaxBody) download->cancel();
  });
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] { DownloadEnded(download); });
  download->accept();
}

void BrowserFetcher::DownloadEnded(QWebEngineDownloadRequest* download) {
  if (!current_ || !download->isFinished()) return;
  const QString path = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
  QFile file(path);
  BrowserFetchAnswer answer;
  if (download->state() == QWebEngineDownloadRequest::DownloadCompleted && file.open(QIODevice::ReadOnly)) {
    answer.Status = 200;
    answer.ContentType = download->mimeType().toUtf8();
    answer.Body = file.read(limits_.MaxBody + 1);
    answer.FinalUrl = download->url().toString(QUrl::FullyEncoded);
  } else if (download->receivedBytes() > limits_.MaxBody) {
    answer.Failure = BrowserFetchFailure::TooLarge;
  } else {
    answer.Failure = BrowserFetchFailure::Other;
    answer.Error = download->interruptReasonString();
  }
  file.close();
  QFile::remove(path);
  download->deleteLater();
  Deliver(std::move(answer));
}

void BrowserFetcher::Fail(BrowserFetchFailure failure, const QString& error) {
  BrowserFetchAnswer answer;
  answer.Failure = failure;
  answer.Error = error;
  Deliver(std::move(answer));
}

void BrowserFetcher::Deliver(BrowserFetchAnswer answer) {
  if (!current_) return;
  limit_.stop();
  settle_.stop();
  unsent_.stop();
  answer.Id = current_->Request.Id;
  if (answer.Body.size() > limits_.MaxBody) {
    answer = BrowserFetchAnswer{answer.Id, 0, {}, {}, {}, BrowserFetchFailure::TooLarge, {}};
  }
  if (answer.Failure == BrowserFetchFailure::TooLarge)
    answer.Error = QStringLiteral("The answer is larger than %1 bytes.").arg(limits_.MaxBody);
  current_.reset();
  Q_EMIT Answered(answer);
  StartNext();
}
