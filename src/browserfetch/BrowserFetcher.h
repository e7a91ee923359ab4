#pragma once

// Fetches the requests that come on standard input, one after the other, in one page of a browser engine
// whose profile (cookies, a solved browser check) lasts across runs, and writes each answer to standard
// output. A page that runs a script and loads again (a browser check) is followed until it settles.

#include "download/BrowserFetchRecord.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <optional>

class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

struct BrowserFetchLimits {
  qint64 MaxBody = qint64(16) * 1024 * 1024;
  int ConnectSeconds = 30;
  int SilenceSeconds = 60;
  // An HTML page is waited on this long for a script that loads the next one.
  int SettleMs = 1500;
};

class BrowserFetcher : public QObject {
  Q_OBJECT

 public:
  // `profileFolder`: where the profile's cookies and storage are kept.
  BrowserFetcher(const QString& profileFolder, BrowserFetchLimits limits, QObject* parent = nullptr);
  ~BrowserFetcher() override;

  void Enqueue(const BrowserFetchRequest& request);
  // No request follows: Finished comes once the last one is answered.
  void InputEnded();

 Q_SIGNALS:
  void Answered(const BrowserFetchAnswer& answer);
  void Finished();

 private:
  struct Current {
    BrowserFetchRequest Request;
    int Status = 0;
    int Loads = 0;
    bool Downloading = false;
    bool Aborted = false;     // the last load was broken off
    bool AskedAgain = false;  // the address was loaded once more after that
    quint64 Generation = 0;
  };

  void StartNext();
  void LoadingChanged(const QWebEngineLoadingInfo& info);
  void LoadSucceeded(int status);
  void ReadPage(bool settled);
  void SettleEnded();
  void DownloadRequested(QWebEngineDownloadRequest* download);
  void DownloadEnded(QWebEngineDownloadRequest* download);
  void Fail(BrowserFetchFailure failure, const QString& error);
  void Deliver(BrowserFetchAnswer answer);
  void ArmLimit(int seconds);

  BrowserFetchLimits limits_;
  QWebEngineProfile* profile_;
  QWebEnginePage* page_;
  QString downloadFolder_;
  std::deque<BrowserFetchRequest> queue_;
  std::optional<Current> current_;
  quint64 generation_ = 0;
  bool inputEnded_ = false;
  QTimer limit_;
  QTimer settle_;
  QTimer unsent_;
};
