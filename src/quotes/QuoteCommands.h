#pragma once

// The Quotes menu and the portfolio options: downloads, manual entry, automatic download interval.

#include "history/QuoteImport.h"

#include <QPointer>
#include <QStringList>

class MainServices;
class QuoteDownloadSession;
struct QuoteDownloadResult;
class TfrmProgress;

namespace Quotes {

// The download of the quotes of all stocks from the active quote source, on demand or on the timer, with
// its progress window, and their import into the quote histories; then the windows are told which
// histories changed. Owned by the main window, which must outlive every download it starts.
class Downloader {
 public:
  explicit Downloader(MainServices& main);
  ~Downloader() = default;
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Quotes > Get Quotes. Errors are thrown to the caller, which shows them; a download that was given up
  // because the main window closed ends quietly.
  void GetQuotes1Click();
  // A tick of the download timer; shows its own errors.
  void tmrDownloadTimer();
  // The main window is closing: a request that still waits is given up, and nothing of it is stored.
  void MainWindowClosing();

 private:
  void TheHTMLParseComplete(const QPointer<TfrmProgress>& progress, const QuoteDownloadResult& download);
  QuoteImportResult ImportQuoteLines(const QPointer<TfrmProgress>& progress);

  MainServices& main_;
  // The download that waits for its answers, if one does.
  QuoteDownloadSession* session_ = nullptr;
  // True from the start of a timer-started download until its error report is closed.
  bool timerDownloadRunning_ = false;
  // The main window is closing: an import under way stops after the symbol in hand.
  bool closing_ = false;
};

void ManuallyEnterWuotes1Click(MainServices& main);
void Options1Click(MainServices& main);

}  // namespace Quotes
