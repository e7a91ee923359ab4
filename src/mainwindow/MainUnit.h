#pragma once

// The main window: an MDI frame with the portfolio's stock list, the selected stock's figures and the
// list of open child windows on the left. It owns start-up and shutdown, the portfolio file commands,
// the refresh every stock command runs afterwards, and the window registry.

#include "MainServices.h"
#include "QuoteNotices.h"
#include "history/SplitOffers.h"
#include "portfolio/Portfolio.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QMdiArea;
class QMenu;
class QTimer;
class WindowRegistry;

namespace Quotes {
class Downloader;
class PriceHistoryRun;
}  // namespace Quotes

struct MainWindowSettings {
  QStringList Arguments;  // the command line without the program's own name
  Locale UserLocale = Locale::FromSystem();
  QString AppDirectory;  // empty: the program file's folder
};

class TfrmMainMenu : public QMainWindow, public MainServices {
  Q_OBJECT

 public:
  explicit TfrmMainMenu(const MainWindowSettings& settings = {});
  ~TfrmMainMenu() override;

  // MainServices
  TGlobals& Globals() override { return globals_; }
  WindowRegistry& Registry() override { return *registry_; }
  QMdiArea* MdiArea() override { return mdiArea_; }
  QWidget* MainWidget() override { return this; }
  void RefreshStockList() override;
  int SelectedListIndex() const override;
  void SelectListIndex(int index) override;
  QStringList& DownloadedLines() override { return downloadedLines_; }
  QuoteNotices& Notices() override { return notices_; }
  void ShowHelpTopic(const QString& topic) override;

  // Portfolio file operations.
  void LoadPortfolio(const QString& path);
  void SavePortfolio();
  void AskToSaveChanges();
  void UnregisterWindow(const QString& caption);

  QString HelpFile() const { return helpFile_; }
  QTimer* DownloadTimer() const { return tmrDownload; }
  // A quote download runs, or its message is still shown.
  bool DownloadRunning() const;

  // Menu and list handlers; each runs its body through the general error report.
  void New1Click();
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  void Exit1Click();
  void Name1Click();
  void Options1Click();
  void AddStock1Click();
  void DeleteStock1Click();
  void StockInformation1Click();
  void StockSplit1Click();
  void BoughtMoreShares1Click();
  void GetQuotes1Click();
  void ManuallyEnterWuotes1Click();
  // Starts the price history of every stock, or cancels the one running.
  void GetPriceHistory1Click();
  void QuoteSources1Click();
  void StockList1Click();
  void SingleStock1Click();
  void LatestQuotes1Click();
  void PastQuotes1Click();
  void Graphs1Click();
  void TileHorizontally1Click();  // "Tile Vertically": side by side
  void TileHorizontally2Click();  // "Tile Horizontally": one above the other
  void Cascade1Click();
  void About2Click();
  void Help1Click();
  // F1: the help topic of the active child window, or the overview.
  void HelpKeyPressed();
  void lstStocksClick();
  void lstStocksMouseDown(const QPoint& position);
  void lstWindowsClick();
  void tmrDownloadTimer();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What follows the first show once the window is on screen: the error of the portfolio named at start-up,
  // the histories its stocks lack, the About box. Runs once.
  void RunStartUpFollowUps();
  // What the Current Stock panel adds to a stock's price and amounts: nothing in the user's currency,
  // else the unit's and the currency's codes.
  struct StockUnitSuffixes {
    QString Price;
    QString Amount;
    int UnitsPerCurrency = 1;
  };
  StockUnitSuffixes UnitSuffixesOf(const QString& symbol);
  void FormCreate(const QStringList& arguments);
  // Splits the quote sources report are offered through the Stock Split window.
  void ConnectSplitOffers();
  void ConnectQuoteSplitOffers();
  void OfferSplits(const QList<ReportedSplit>& splits);
  // The stocks among `symbols` that have no history get their past prices in the background.
  void FetchMissingHistories(const QStringList& symbols);
  // Once, when the data folder holds no histories and a setup program's installation has some.
  void OfferOtherInstallationsHistories();
  void BuildLayout();
  void BuildMenus();
  QAction* AddMenuItem(QMenu* menu, const QString& caption, const QString& name, const QKeySequence& shortcut,
                       void (TfrmMainMenu::*handler)());
  void UpdateCaption();
  void ClearStockPanel();
  // New, and the first step of Open and Close.
  void NewPortfolio();
  void Save();
  void SaveAs();
  void TileSubWindows(Qt::Orientation orientation);
  // Runs a command body through the general error report.
  void Run(void (TfrmMainMenu::*body)());

  TGlobals globals_;
  QString helpFile_;
  QStringList downloadedLines_;
  QuoteNotices notices_;
  bool aboutShown_ = false;
  bool startUpFollowUpsRun_ = false;
  // The error of the portfolio named on the command line, shown once the window is.
  std::optional<QString> startupError_;

  QMdiArea* mdiArea_ = nullptr;
  WindowRegistry* registry_ = nullptr;
  std::unique_ptr<Quotes::Downloader> downloader_;
  std::unique_ptr<Quotes::PriceHistoryRun> priceHistory_;

 public:
  // Controls, by the program's own names.
  QListWidget* lstStocks = nullptr;
  QListWidget* lstWindows = nullptr;
  QLabel* lblStockName = nullptr;
  QLabel* lblStockSymbol = nullptr;
  QLabel* lblBoughtPrice = nullptr;
  QLabel* lblSharesOwned = nullptr;
  QLabel* lblTotalCost = nullptr;
  QMenu* mnuStockPopup = nullptr;
  QTimer* tmrDownload = nullptr;
};
