#pragma once

// What the commands and child windows of the other subsystems need of the main window.

#include "history/QuoteHistory.h"
#include "portfolio/Portfolio.h"

#include <QStringList>

#include <functional>

class QMdiArea;
class QuoteNotices;
class QWidget;
class TMdiChildForm;
class WindowRegistry;

class MainServices {
 public:
  virtual ~MainServices() = default;

  virtual TGlobals& Globals() = 0;
  virtual WindowRegistry& Registry() = 0;
  virtual QMdiArea* MdiArea() = 0;
  // The main window, as parent of dialogs and message boxes.
  virtual QWidget* MainWidget() = 0;
  // Rebuilds the stock list, clears the current-stock panel and arms the download timer.
  virtual void RefreshStockList() = 0;
  // The selected index of the stock list, or -1.
  virtual int SelectedListIndex() const = 0;
  // Selects a stock of the list again (-1: none) and shows its figures, as a click on it does.
  virtual void SelectListIndex(int index) = 0;
  // The lines of the last quote download.
  virtual QStringList& DownloadedLines() = 0;
  // Where downloads announce the symbols whose histories they changed.
  virtual QuoteNotices& Notices() = 0;
  // Opens the help at a topic ("QuoteSources").
  virtual void ShowHelpTopic(const QString& topic) = 0;

  QuoteHistoryStore HistoryStore() { return QuoteHistoryStore(Globals().DataDirectory, Globals().UserLocale); }
};

// The opening of a registered child window: refused with the window-limit message when 20 are
// registered; a window already registered under `caption` is shown in normal size and brought to the
// front; otherwise `create` makes the form, which gets the caption, is registered and shown with the
// given client size. Returns the window shown, or null when refused.
QWidget* OpenRegisteredWindow(MainServices& main, const QString& caption, QSize clientSize,
                              const std::function<TMdiChildForm*()>& create);

// True when the window limit allows one more registered window; shows the limit message otherwise.
bool CheckWindowLimit(MainServices& main);
