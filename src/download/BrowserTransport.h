#pragma once

// The transports a download's requests travel by. The plain one is the program's HTTP client; the browser
// one hands the requests to the helper program zelmoor-browser-fetch, which fetches them in a real browser
// engine (for services that refuse programs by their TLS handshake or send a script check) and is started
// only when a source needs it, so that the program itself never loads a browser engine.

#include "download/BrowserFetchRecord.h"
#include "download/HttpClient.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QProcess;

// The helper's path: ZELMOOR_BROWSER_FETCH when it is set (empty: none is installed), otherwise
// zelmoor-browser-fetch beside the program, where the package zelmoor-stocks-browser puts it. Empty when
// it is not there.
QString BrowserFetchProgram();
// Throws AppError, saying what to install, when the source asks for the browser from the start and the
// helper is not installed.
void CheckBrowserHelperFor(const QuoteSource& source);

// Requests through the helper, with the HTTP client's events, limits and failures. One helper runs per
// transport, with the browser profile of its source; it is started by the first request.
class BrowserTransport : public QObject {
  Q_OBJECT

 public:
  explicit BrowserTransport(const QString& sourceName, QObject* parent = nullptr);
  // Ends the helper; requests still open are dropped without their Finished.
  ~BrowserTransport() override;

  // As HttpClient::Start. Throws AppError when the helper is not installed or cannot start.
  void Start(const HttpRequest& request, HttpClient::Events events);
  int Open() const { return int(open_.size()); }
  void AbortAll();

 private:
  struct OpenRequest {
    HttpRequest Request;
    HttpClient::Events Events;
  };

  void StartHelper(const HttpRequest& request);
  void ArmWatchdog();
  void ReadAnswers();
  void HelperEnded();
  void Finish(quint64 id, const HttpResult& result);
  HttpResult ResultOf(const OpenRequest& open, const BrowserFetchAnswer& answer) const;

  QString sourceName_;
  QProcess* helper_ = nullptr;
  BrowserFetchAnswerReader reader_{HttpClient::MaxAnswerSize};
  QHash<quint64, OpenRequest> open_;
  QTimer* watchdog_;
  int watchdogMs_ = 0;
  quint64 nextId_ = 1;
};

// The transport of one download: the plain HTTP client, or the browser helper when the source's
// description asks for it from the start or once the plain transport was refused as a program.
class DownloadTransport {
 public:
  explicit DownloadTransport(const QuoteSource& source);
  ~DownloadTransport();
  DownloadTransport(const DownloadTransport&) = delete;
  DownloadTransport& operator=(const DownloadTransport&) = delete;

  void Start(const HttpRequest& request, HttpClient::Events events);
  int Open() const;
  void AbortAll();
  // The requests go through the browser helper.
  bool ThroughBrowser() const { return browser_ != nullptr; }

  // An answer of the plain transport that refuses the program for being one: a 429, or a browser-check page.
  static bool RefusedAsProgram(const QuoteHttpAnswer& answer, QuoteAnswerKind kind);
  // After such a refusal: true when the later requests go through the browser helper. False for a source
  // that does not ask for it, one already there, or where the helper is not installed (then
  // MissingHelperMessage() says what to install).
  bool SwitchToBrowser();
  QString MissingHelperMessage() const { return missingHelper_; }

 private:
  QuoteSource source_;
  HttpClient plain_;
  std::unique_ptr<BrowserTransport> browser_;
  QString missingHelper_;
};
