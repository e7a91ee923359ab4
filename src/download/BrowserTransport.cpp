#include "download/BrowserTransport.h"

#include "base/AppError.h"
#include "download/DownloadMessages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <utility>

namespace {

// Past its own limits the helper answers with a failure; this much longer, it is taken for hung.
constexpr int HelperGraceMs = 30000;

QString AddressOf(const QUrl& url) {
  return url.port() >= 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

}  // namespace

QString BrowserFetchProgram() {
  if (qEnvironmentVariableIsSet("ZELMOOR_BROWSER_FETCH")) {
    const QString program = qEnvironmentVariable("ZELMOOR_BROWSER_FETCH");
    return program.isEmpty() || !QFileInfo(program).isExecutable() ? QString() : program;
  }
  const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/zelmoor-browser-fetch"));
  return beside.isExecutable() ? beside.absoluteFilePath() : QString();
}

void CheckBrowserHelperFor(const QuoteSource& source) {
  if (source.Transport == QuoteTransport::Browser && BrowserFetchProgram().isEmpty())
    throw AppError(Messages::BrowserHelperMissing(source.Name));
}

// ---- BrowserTransport ----

BrowserTransport::BrowserTransport(const QString& sourceName, QObject* parent)
    : QObject(parent), sourceName_(sourceName), watchdog_(new QTimer(this)) {
  watchdog_->setSingleShot(true);
  connect(watchdog_, &QTimer::timeout, this, [this] {
    if (helper_) helper_->kill();
  });
}

BrowserTransport::~BrowserTransport() {
  if (!helper_) return;
  // The helper ends by itself once its input ends, after the request it is at, so that the cookies of its
  // profile (a solved browser check) are written; it is killed only when it does not end in time.
  QProcess* helper = std::exchange(helper_, nullptr);
  helper->disconnect(this);
  helper->closeWriteChannel();
  // Owned by the application from now on, so that a helper still ending when the program ends is reaped with
  // it rather than left behind.
  helper->setParent(QCoreApplication::instance());
  connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
  QTimer::singleShot(HelperGraceMs, helper, [helper] { helper->kill(); });
}

void BrowserTransport::StartHelper(const HttpRequest& request) {
  const QString program = BrowserFetchProgram();
  if (program.isEmpty()) throw AppError(Messages::BrowserHelperMissing(sourceName_));
  QStringList arguments{QStringLiteral("--source"), sourceName_, QStringLiteral("--max-size"),
                        QString::number(HttpClient::MaxAnswerSize)};
  if (request.ConnectSeconds > 0)
    arguments << QStringLiteral("--connect-seconds") << QString::number(request.ConnectSeconds);
  if (request.StallSeconds > 0)
    arguments << QStringLiteral("--silence-seconds") << QString::number(request.StallSeconds);
  watchdogMs_ = request.ConnectSeconds > 0 && request.StallSeconds > 0
                    ? (request.ConnectSeconds + request.StallSeconds) * 1000 + HelperGraceMs
                    : 0;

  auto* helper = new QProcess(this);
  // The engine's own chatter is of no use to the user.
  if (!qEnvironmentVariableIsSet("ZELMOOR_BROWSER_DEBUG")) helper->setStandardErrorFile(QProcess::nullDevice());
  connect(helper, &QProcess::readyReadStandardOutput, this, &BrowserTransport::ReadAnswers);
  connect(helper, &QProcess::finished, this, &BrowserTransport::HelperEnded);
  helper->start(program, arguments);
  if (!helper->waitForStarted(10000)) {
    const QString detail = helper->errorString();
    delete helper;
    throw AppError(Messages::BrowserHelperCannotStart(program, detail));
  }
  helper_ = helper;
  reader_ = BrowserFetchAnswerReader(HttpClient::MaxAnswerSize);
}

void BrowserTransport::ArmWatchdog() {
  if (open_.isEmpty() || watchdogMs_ <= 0)
    watchdog_->stop();
  else
    watchdog_->start(watchdogMs_);
}

void BrowserTransport::Start(const HttpRequest& request, HttpClient::Events events) {
  if (!helper_) StartHelper(request);
  BrowserFetchRequest fetch;
  fetch.Id = nextId_++;
  fetch.Url = request.Url;
  fetch.Headers = request.Headers;
  helper_->write(WriteBrowserFetchRequest(fetch));
  const bool first = open_.isEmpty();
  open_.insert(fetch.Id, {request, std::move(events)});
  if (first) ArmWatchdog();
  // The helper makes the connection; for the progress the request is under way as soon as it has it.
  QTimer::singleShot(0, this, [this, id = fetch.Id] {
    const auto found = open_.constFind(id);
    if (found == open_.constEnd() || !found->Events.RequestHeaderBegin) return;
    try {
      found->Events.RequestHeaderBegin();
    } catch (const AppError& error) {
      HttpResult failed;
      failed.Failure = HttpFailure::Other;
      failed.Error = error.Message();
      Finish(id, failed);
    }
  });
}

void BrowserTransport::AbortAll() {
  open_.clear();
  watchdog_->stop();
}

void BrowserTransport::ReadAnswers() {
  if (!helper_) return;
  reader_.Append(helper_->readAllStandardOutput());
  while (std::optional<BrowserFetchAnswer> answer = reader_.Next()) {
    const auto found = open_.constFind(answer->Id);
    if (found == open_.constEnd()) continue;  // dropped by AbortAll
    HttpResult result = ResultOf(*found, *answer);
    if (result.Answered() && result.Answer.Status < 400 && found->Events.DocBegin) {
      try {
        found->Events.DocBegin();
      } catch (const AppError& error) {
        result = HttpResult{HttpFailure::Other, error.Message(), {}, {}};
      }
    }
    Finish(answer->Id, result);
    if (!helper_) return;
  }
  if (reader_.Broken()) {
    helper_->kill();  // its end fails the requests still open
    return;
  }
  ArmWatchdog();
}

void BrowserTransport::HelperEnded() {
  QProcess* helper = std::exchange(helper_, nullptr);
  if (helper) helper->deleteLater();
  HttpResult stopped;
  stopped.Failure = HttpFailure::Other;
  stopped.Error = Messages::BrowserHelperStopped();
  const QList<quint64> ids = open_.keys();
  for (const quint64 id : ids) Finish(id, stopped);
  watchdog_->stop();
}

void BrowserTransport::Finish(quint64 id, const HttpResult& result) {
  const auto found = open_.find(id);
  if (found == open_.end()) return;
  // Taken out first: Finished may start further requests.
  const OpenRequest done = std::move(*found);
  open_.erase(found);
  if (done.Events.Finished) done.Events.Finished(result);
}

HttpResult BrowserTransport::ResultOf(const OpenRequest& open, const BrowserFetchAnswer& answer) const {
  const QUrl url(open.Request.Url);
  HttpResult result;
  switch (answer.Failure) {
    case BrowserFetchFailure::None:
      result.Answer.Status = answer.Status;
      result.Answer.ContentType = answer.ContentType;
      result.Answer.Body = answer.Body;
      return result;
    case BrowserFetchFailure::HostNotFound:
      return {HttpFailure::HostNotFound, Messages::QuoteHostNotFound(url.host()), {}, {}};
    case BrowserFetchFailure::CannotConnect:
      return {HttpFailure::CannotConnect, Messages::CannotConnect(AddressOf(url)), {}, {}};
    case BrowserFetchFailure::TimedOut:
      return {HttpFailure::TimedOut, Messages::RequestStalled(AddressOf(url), open.Request.StallSeconds), {}, {}};
    case BrowserFetchFailure::TooLarge:
      return {HttpFailure::TooLarge, Messages::AnswerTooLarge(HttpClient::MaxAnswerSize), {}, {}};
    case BrowserFetchFailure::Other:
      break;
  }
  return {HttpFailure::Other, Messages::RequestFailed(answer.Error), {}, {}};
}

// ---- DownloadTransport ----

DownloadTransport::DownloadTransport(const QuoteSource& source) : source_(source) {
  if (source.Transport == QuoteTransport::Browser) browser_ = std::make_unique<BrowserTransport>(source.Name);
}

DownloadTransport::~DownloadTransport() = default;

void DownloadTransport::Start(const HttpRequest& request, HttpClient::Events events) {
  if (browser_)
    browser_->Start(request, std::move(events));
  else
    plain_.Start(request, std::move(events));
}

int DownloadTransport::Open() const { return plain_.Open() + (browser_ ? browser_->Open() : 0); }

void DownloadTransport::AbortAll() {
  plain_.AbortAll();
  if (browser_) browser_->AbortAll();
}

bool DownloadTransport::RefusedAsProgram(const QuoteHttpAnswer& answer, QuoteAnswerKind kind) {
  return answer.Status == 429 || kind == QuoteAnswerKind::WebPage;
}

bool DownloadTransport::SwitchToBrowser() {
  if (browser_ || !source_.BrowserWhenRefused) return false;
  if (BrowserFetchProgram().isEmpty()) {
    missingHelper_ = Messages::BrowserHelperMissing(source_.Name);
    return false;
  }
  browser_ = std::make_unique<BrowserTransport>(source_.Name);
  return true;
}
