#pragma once

// The Quotes menu and the portfolio options: downloads, manual entry, automatic download interval.

#include "history/SplitOffers.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class DataFolderLock;
class HistoryDownloadSession;
struct HistoryDownloadResult;
class MainServices;
class QLabel;
class QPushButton;
class QuoteSourceSettings;
struct QuoteDownloadSetup;
class TfrmProgress;

namespace Quotes {

// The download of the quotes of all stocks from the active quote source, on demand or on the timer, with
// its progress window, and their import into the quote histories; then the windows are told which
// histories changed. Owned by the main window, which must outlive every download it starts.
//
// A download runs on the main window's event loop, step after step (the source's key, the requests, the
// data folder's lock, the import, the windows' refresh), and never waits in a loop of its own: whatever the
// user does meanwhile finds it either running or ended, never halfway through a call.
class Downloader : public QObject {
  Q_OBJECT

 public:
  explicit Downloader(MainServices& main);
  ~Downloader() override;
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Quotes > Get Quotes: starts the download and returns. Errors before it started (a download already
  // runs, a source that does not exist) are thrown to the caller, which shows them; later ones are shown
  // by the download itself.
  void GetQuotes1Click();
  // A tick of the download timer; shows its own errors.
  void tmrDownloadTimer();
  // The main window is closing: a download under way is given up, and nothing of it is stored.
  void MainWindowClosing();

  // From the start of a download until it has ended and its message, if it has one, was closed.
  bool Running() const;

 Q_SIGNALS:
  // A download has ended and its message, if it had one, was closed.
  void DownloadEnded();
  // Before DownloadEnded: splits the quote answers reported for days after the newest entry each history held
  // before the download, not offered before.
  void SplitsReported(const QList<ReportedSplit>& splits);

 private:
  class Download;

  void Start(bool byTimer);
  // "Cancel" closed the progress window: no further request starts and the open ones are waited for;
  // before the requests and while the import waits for the data folder, the download ends at once.
  void Cancel(Download& download);
  void SessionEnded(Download& download);
  void DataFolderLocked(Download& download, std::unique_ptr<DataFolderLock> lock, const QString& error);
  void Import(Download& download);
  void TakeReportedEvents(Download& download, const QHash<QString, QDate>& newestBefore);
  void RefreshWindows(Download& download);
  // Ends the current download: its error, when given, stays in its progress window and is shown.
  void End(Download& download, const QString& error = {});
  // Runs one step of the current download; an error ends it.
  void Step(Download& download, const std::function<void()>& body);
  bool IsCurrent(const Download& download) const { return current_.get() == &download; }

  MainServices& main_;
  std::unique_ptr<Download> current_;
  // True from the start of a timer-started download until its error report is closed.
  bool timerDownloadRunning_ = false;
  // True while the error of an ended download is shown.
  bool showingError_ = false;
  // True while the splits its answers reported are offered.
  bool offeringSplits_ = false;
};

// Quotes > Get Price History...: the past daily closes of every stock of the portfolio from the source Get
// Quotes uses, each from the day after its newest stored entry (five years back without one), fetched in
// the background while the window stays usable, and stored by one commit. The status bar shows how far it
// is and a Cancel button; a message at the end names the days stored and the stocks that got none.
//
// The program starts the same run by itself for stocks that have no history yet (one just added, or those of
// a portfolio just opened). Such a run never opens a message box: its outcome and its errors are told in the
// status bar, and a source that gives no past prices is named there once, not at every stock added.
class PriceHistoryRun : public QObject {
  Q_OBJECT

 public:
  explicit PriceHistoryRun(MainServices& main);
  ~PriceHistoryRun() override;
  PriceHistoryRun(const PriceHistoryRun&) = delete;
  PriceHistoryRun& operator=(const PriceHistoryRun&) = delete;

  // Starts and returns; throws AppError when the source gives no past prices (nothing started then).
  void Start();
  // The run the program starts by itself for `symbols`; while a run is under way they wait for its end.
  void StartFor(const QStringList& symbols);
  // No further request: the stocks answered so far are stored.
  void Cancel();
  bool Running() const { return running_; }
  // The main window is closing: nothing of a run under way is stored.
  void MainWindowClosing();

  // A test must never reach a real service: in the dialogs' test mode the program starts no run by itself
  // unless the test allows it.
  static void AllowAutomaticRunsInTestMode(bool allow);

 Q_SIGNALS:
  // Started, or ended and its message closed.
  void RunningChanged(bool running);
  // After the end: splits the source reported for days after the newest entry each history held before the
  // run, not offered before; the receiver offers each to the user and remembers it.
  void SplitsReported(const QList<ReportedSplit>& splits);

 private:
  QList<ReportedSplit> SplitsToOfferOf(const HistoryDownloadResult& download) const;
  void Launch(const QStringList& symbols, bool automatic);
  void Begin(const QuoteDownloadSetup& prepared);
  void ShowProgress(int answered, int total);
  void SessionEnded();
  void Finish(const QString& message, bool failed);
  void StartWaitingSymbols();

  MainServices& main_;
  std::unique_ptr<QuoteSourceSettings> settings_;
  std::unique_ptr<HistoryDownloadSession> session_;
  QPointer<QLabel> status_;
  QPointer<QPushButton> cancel_;
  bool running_ = false;
  QStringList symbols_;                 // the stocks of the run under way
  bool automatic_ = false;              // the run under way was started by the program
  QStringList waiting_;                 // stocks added or opened while a run was under way
  QHash<QString, QDate> newestBefore_;  // each stock's newest stored day when the run began
  bool toldNoHistory_ = false;
};

void ManuallyEnterWuotes1Click(MainServices& main);
void Options1Click(MainServices& main);

}  // namespace Quotes
