#pragma once

// The Quotes menu and the portfolio options: downloads, manual entry, automatic download interval.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class DataFolderLock;
class MainServices;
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

 private:
  class Download;

  void Start(bool byTimer);
  // "Cancel" closed the progress window: no further request starts and the open ones are waited for;
  // before the requests and while the import waits for the data folder, the download ends at once.
  void Cancel(Download& download);
  void SessionEnded(Download& download);
  void DataFolderLocked(Download& download, std::unique_ptr<DataFolderLock> lock, const QString& error);
  void Import(Download& download);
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
};

void ManuallyEnterWuotes1Click(MainServices& main);
void Options1Click(MainServices& main);

}  // namespace Quotes
