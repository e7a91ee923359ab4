/*
 * Builds the main window: a left pane with the stock list, the selected stock's figures and the
 * list of open windows, beside an MDI area where the report and graph windows open. It also sets
 * up the menus, a download timer and the F1 key. The shared program state lives in globals_: the
 * portfolio, its file name, the saved flag, the download interval and the folders. Most commands
 * run inside RunGuarded with this window as parent. Quote downloads and price-history runs are
 * handed to downloader_ and priceHistory_, and both report stock splits back to OfferSplits.
 * Start-up runs in order: the constructor, FormCreate, the first show, the first exposure, then
 * the follow-ups.
 */
#include "MainUnit.h"

#include "AboutBox.h"
#include "Dialogs.h"
#include "ElidedLabel.h"
#include "ErrorReport.h"
#include "GraphCommands.h"
#include "HelpWindow.h"
#include "MainWindowMessages.h"
#include "MdiChild.h"
#include "QuoteCommands.h"
#include "QuoteSources.h"
#include "QuoteWindowMessages.h"
#include "ReportCommands.h"
#include "StockCommands.h"
#include "StockSplit.h"
#include "WindowRegistry.h"
#include "base/AppError.h"
#include "files/DataDirectory.h"
#include "files/TextFile.h"
#include "history/Currencies.h"
#include "history/HistoryCommit.h"
#include "history/HistoryMerge.h"
#include "portfolio/PortfolioFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QString UntitledName = QStringLiteral("Untitled");

QFont ArialFont(int points) { return QFont(QStringLiteral("Arial"), points); }

// A header panel: a raised bar with a centred caption.
QLabel* HeaderPanel(const QString& name, const QString& caption) {
  auto* panel = new QLabel(caption);
  panel->setObjectName(name);
  panel->setFont(ArialFont(8));
  panel->setAlignment(Qt::AlignCenter);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setMinimumHeight(20);
  return panel;
}

QListWidget* StockListBox(const QString& name) {
  auto* list = new QListWidget;
  list->setObjectName(name);
  list->setFont(ArialFont(8));
  // Uniform sizes and a fixed 14-pixel item height let the list lay out its rows without measuring
  // each one.
  list->setUniformItemSizes(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setStyleSheet(QStringLiteral("QListWidget::item { height: 14px; }"));
  return list;
}

// The timer's period for a download interval in minutes, kept within what a timer can count.
int IntervalMilliseconds(qint32 minutes) {
  // Widened to 64 bits before multiplying. For example, 60000 minutes gives 3,600,000,000 ms,
  // which is above the int maximum of 2,147,483,647 and is clamped to it; a negative interval
  // gives 0.
  const qint64 ms = qint64(minutes) * 60000;
  return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

TfrmMainMenu::TfrmMainMenu(const MainWindowSettings& settings) : globals_(settings.UserLocale) {
  setObjectName(QStringLiteral("frmMainMenu"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.png")));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  // An empty setting falls back to the program's own folder, and a trailing slash is added so file
  // names can be appended directly, as FormCreate does for the help file.
  globals_.AppDirectory = settings.AppDirectory.isEmpty() ? ProgramDirectory() : settings.AppDirectory;
  if (!globals_.AppDirectory.endsWith(QLatin1Char('/'))) globals_.AppDirectory += QLatin1Char('/');
  // The order matters. BuildLayout creates the widgets that the menus connect to, priceHistory_
  // must exist before BuildMenus connects its RunningChanged signal, and FormCreate runs last
  // because it refreshes the stock list and the timer.
  BuildLayout();
  priceHistory_ = std::make_unique<Quotes::PriceHistoryRun>(*this);
  ConnectSplitOffers();
  BuildMenus();
  downloader_ = std::make_unique<Quotes::Downloader>(*this);
  ConnectQuoteSplitOffers();
  FormCreate(settings.Arguments);
}

TfrmMainMenu::~TfrmMainMenu() {
  // Child windows go first: they may still hold on to the registry and the portfolio.
  if (mdiArea_) mdiArea_->closeAllSubWindows();
  downloader_.reset();
  priceHistory_.reset();
}

void TfrmMainMenu::BuildLayout() {
  auto* panel1 = new QFrame;
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel1->setMinimumWidth(60);

  lstStocks = StockListBox(QStringLiteral("lstStocks"));
  lstStocks->setMinimumHeight(30);
  lstStocks->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter sees presses on the list's viewport, so a press of either button makes the row
  // under the pointer current and selected, or clears the selection on empty space.
  lstStocks->viewport()->installEventFilter(this);
  connect(lstStocks, &QListWidget::clicked, this, [this] { lstStocksClick(); });
  // Moving through the list with the keyboard shows the figures as a left click does.
  connect(lstStocks, &QListWidget::currentRowChanged, this, [this] {
    // The focus and button checks keep mouse clicks, which already arrive through clicked, and
    // changes made in code from running lstStocksClick a second time.
    if (lstStocks->hasFocus() && QApplication::mouseButtons() == Qt::NoButton) lstStocksClick();
  });

  auto* panel4 = new QFrame;
  panel4->setObjectName(QStringLiteral("Panel4"));
  panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel4->setLineWidth(2);
  panel4->setMinimumHeight(30);
  auto* figures = new QGridLayout(panel4);
  figures->setContentsMargins(6, 4, 6, 4);
  figures->setVerticalSpacing(2);
  // Each row is a caption plus an ElidedLabel whose text the user can select; the label is
  // returned so the caller can keep it.
  const auto addFigure = [&](int row, const QString& caption, const QString& name) {
    figures->addWidget(new QLabel(caption), row, 0);
    auto* value = new ElidedLabel;
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures->addWidget(value, row, 1);
    return value;
  };
  lblStockName = addFigure(0, QStringLiteral("Stock Name:"), QStringLiteral("lblStockName"));
  lblStockSymbol = addFigure(1, QStringLiteral("Stock Symbol:"), QStringLiteral("lblStockSymbol"));
  lblBoughtPrice = addFigure(2, QStringLiteral("Bought Price:"), QStringLiteral("lblBoughtPrice"));
  lblSharesOwned = addFigure(3, QStringLiteral("Shares Owned:"), QStringLiteral("lblSharesOwned"));
  lblTotalCost = addFigure(4, QStringLiteral("Total Cost:"), QStringLiteral("lblTotalCost"));
  figures->setColumnStretch(1, 1);
  // Column 1 takes the spare width and an empty row 5 takes the spare height, which keeps the five
  // rows packed at the top.
  figures->setRowStretch(5, 1);

  lstWindows = StockListBox(QStringLiteral("lstWindows"));
  connect(lstWindows, &QListWidget::itemClicked, this, [this] { lstWindowsClick(); });

  const auto section = [](QWidget* header, QWidget* body) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(body, 1);
    return box;
  };
  auto* paneSplitter = new QSplitter(Qt::Vertical);
  paneSplitter->setObjectName(QStringLiteral("LeftPaneSplitter"));
  // No pane can be collapsed to nothing by dragging a splitter.
  paneSplitter->setChildrenCollapsible(false);
  paneSplitter->addWidget(section(HeaderPanel(QStringLiteral("Panel2"), QStringLiteral("Stock List")), lstStocks));
  paneSplitter->addWidget(section(HeaderPanel(QStringLiteral("Panel3"), QStringLiteral("Current Stock")), panel4));
  paneSplitter->addWidget(section(HeaderPanel(QStringLiteral("Panel5"), QStringLiteral("Open Windows")), lstWindows));
  paneSplitter->handle(1)->setObjectName(QStringLiteral("Splitter2"));
  paneSplitter->handle(2)->setObjectName(QStringLiteral("Splitter3"));
  // Of any extra height, the stock list gets 3 parts, the open-windows list 2 and the figures
  // panel none, so the figures keep their size.
  paneSplitter->setStretchFactor(0, 3);
  paneSplitter->setStretchFactor(1, 0);
  paneSplitter->setStretchFactor(2, 2);
  paneSplitter->setSizes({300, 110, 200});

  auto* paneLayout = new QVBoxLayout(panel1);
  paneLayout->setContentsMargins(1, 1, 1, 1);
  paneLayout->addWidget(paneSplitter);

  mdiArea_ = new QMdiArea;
  mdiArea_->setObjectName(QStringLiteral("MdiClient"));
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  auto* splitter1 = new QSplitter(Qt::Horizontal);
  splitter1->setObjectName(QStringLiteral("Splitter1"));
  splitter1->setChildrenCollapsible(false);
  splitter1->addWidget(panel1);
  splitter1->addWidget(mdiArea_);
  splitter1->setStretchFactor(0, 0);
  splitter1->setStretchFactor(1, 1);
  // The left pane starts 217 pixels wide and keeps that width when the window resizes; the MDI
  // area takes the rest.
  splitter1->setSizes({217, 800});
  setCentralWidget(splitter1);

  auto* statusBar1 = new QStatusBar;
  statusBar1->setObjectName(QStringLiteral("StatusBar1"));
  setStatusBar(statusBar1);

  // The registry fills lstWindows with the captions of the open child windows; lstWindowsClick
  // maps a row back to a window by the same index.
  registry_ = new WindowRegistry(lstWindows, this);

  tmrDownload = new QTimer(this);
  tmrDownload->setObjectName(QStringLiteral("tmrDownload"));
  // Not started here: RefreshStockList sets the real period and starts the timer when the
  // portfolio has a download interval.
  tmrDownload->setInterval(0);
  connect(tmrDownload, &QTimer::timeout, this, &TfrmMainMenu::tmrDownloadTimer);
}

QAction* TfrmMainMenu::AddMenuItem(QMenu* menu, const QString& caption, const QString& name,
                                   const QKeySequence& shortcut, void (TfrmMainMenu::*handler)()) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, handler);
  return action;
}

void TfrmMainMenu::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  AddMenuItem(file, QStringLiteral("&New"), QStringLiteral("New1"), QKeySequence(QStringLiteral("Ctrl+N")),
              &TfrmMainMenu::New1Click);
  AddMenuItem(file, QStringLiteral("&Open"), QStringLiteral("Open1"), QKeySequence(QStringLiteral("Ctrl+O")),
              &TfrmMainMenu::Open1Click);
  // Close runs the same handler as New, which leaves an empty untitled portfolio.
  AddMenuItem(file, QStringLiteral("&Close"), QStringLiteral("Close1"), QKeySequence(QStringLiteral("Ctrl+C")),
              &TfrmMainMenu::New1Click);
  AddMenuItem(file, QStringLiteral("&Save"), QStringLiteral("Save1"), QKeySequence(QStringLiteral("Ctrl+S")),
              &TfrmMainMenu::Save1Click);
  AddMenuItem(file, QStringLiteral("Save &As"), QStringLiteral("SaveAs1"), QKeySequence(QStringLiteral("Ctrl+A")),
              &TfrmMainMenu::SaveAs1Click);
  file->addSeparator();
  AddMenuItem(file, QStringLiteral("E&xit"), QStringLiteral("Exit1"), QKeySequence(QStringLiteral("Ctrl+X")),
              &TfrmMainMenu::Exit1Click);

  QMenu* portfolio = bar->addMenu(QStringLiteral("&Portfolio"));
  AddMenuItem(portfolio, QStringLiteral("&Name Portfolio"), QStringLiteral("Name1"), {}, &TfrmMainMenu::Name1Click);
  portfolio->addSeparator();
  AddMenuItem(portfolio, QStringLiteral("&Options"), QStringLiteral("Options1"), {}, &TfrmMainMenu::Options1Click);

  QMenu* stocks = bar->addMenu(QStringLiteral("&Stocks"));
  AddMenuItem(stocks, QStringLiteral("&Add Stock"), QStringLiteral("AddStock1"), {}, &TfrmMainMenu::AddStock1Click);
  AddMenuItem(stocks, QStringLiteral("&Delete Stock"), QStringLiteral("DeleteStock1"), {},
              &TfrmMainMenu::DeleteStock1Click);
  AddMenuItem(stocks, QStringLiteral("&Edit Stock"), QStringLiteral("StockInformation1"), {},
              &TfrmMainMenu::StockInformation1Click);
  stocks->addSeparator();
  AddMenuItem(stocks, QStringLiteral("&Stock Split"), QStringLiteral("StockSplit1"), {},
              &TfrmMainMenu::StockSplit1Click);
  AddMenuItem(stocks, QStringLiteral("&Bought More Shares"), QStringLiteral("BoughtMoreShares1"), {},
              &TfrmMainMenu::BoughtMoreShares1Click);

  QMenu* quotes = bar->addMenu(QStringLiteral("&Quotes"));
  AddMenuItem(quotes, QStringLiteral("&Get Quotes"), QStringLiteral("GetQuotes1"),
              QKeySequence(QStringLiteral("Ctrl+G")), &TfrmMainMenu::GetQuotes1Click);
  AddMenuItem(quotes, QStringLiteral("&Manually Enter Quotes"), QStringLiteral("ManuallyEnterWuotes1"), {},
              &TfrmMainMenu::ManuallyEnterWuotes1Click);
  QAction* priceHistory = AddMenuItem(quotes, Messages::GetPriceHistoryItem(), QStringLiteral("GetPriceHistory1"), {},
                                      &TfrmMainMenu::GetPriceHistory1Click);
  // The run's own window is the status bar: the item turns into its Cancel while it runs.
  connect(priceHistory_.get(), &Quotes::PriceHistoryRun::RunningChanged, priceHistory, [priceHistory](bool running) {
    priceHistory->setText(running ? Messages::CancelPriceHistoryItem() : Messages::GetPriceHistoryItem());
  });
  quotes->addSeparator();
  AddMenuItem(quotes, QStringLiteral("Quote &Sources..."), QStringLiteral("QuoteSources1"), {},
              &TfrmMainMenu::QuoteSources1Click);

  QMenu* reports = bar->addMenu(QStringLiteral("&Reports"));
  AddMenuItem(reports, QStringLiteral("&Stock List"), QStringLiteral("StockList1"), {}, &TfrmMainMenu::StockList1Click);
  reports->addSeparator();
  AddMenuItem(reports, QStringLiteral("S&ingle Stock"), QStringLiteral("SingleStock1"), {},
              &TfrmMainMenu::SingleStock1Click);
  reports->addSeparator();
  AddMenuItem(reports, QStringLiteral("&Latest Quotes"), QStringLiteral("LatestQuotes1"),
              QKeySequence(QStringLiteral("Ctrl+L")), &TfrmMainMenu::LatestQuotes1Click);
  AddMenuItem(reports, QStringLiteral("&Past Quotes"), QStringLiteral("PastQuotes1"), {},
              &TfrmMainMenu::PastQuotes1Click);
  reports->addSeparator();
  AddMenuItem(reports, QStringLiteral("&Graphs"), QStringLiteral("Graphs1"), {}, &TfrmMainMenu::Graphs1Click);

  QMenu* windows = bar->addMenu(QStringLiteral("&Windows"));
  AddMenuItem(windows, QStringLiteral("Tile &Vertically"), QStringLiteral("TileHorizontally1"), {},
              &TfrmMainMenu::TileHorizontally1Click);
  AddMenuItem(windows, QStringLiteral("Tile &Horizontally"), QStringLiteral("TileHorizontally2"), {},
              &TfrmMainMenu::TileHorizontally2Click);
  AddMenuItem(windows, QStringLiteral("&Cascade"), QStringLiteral("Cascade1"), {}, &TfrmMainMenu::Cascade1Click);

  QMenu* about = bar->addMenu(QStringLiteral("&About"));
  AddMenuItem(about, QStringLiteral("&About"), QStringLiteral("About2"), {}, &TfrmMainMenu::About2Click);
  about->addSeparator();
  QAction* help = AddMenuItem(about, QStringLiteral("&Help"), QStringLiteral("Help1"), QKeySequence(Qt::Key_F1),
                              &TfrmMainMenu::Help1Click);
  // The menu item opens the overview; the key F1 opens the topic of the child window it is pressed in, and
  // the overview elsewhere. The menu still shows F1 beside the item.
  help->setShortcutContext(Qt::WidgetShortcut);
  // The window-wide F1 shortcut works whichever child has focus; HelpKeyPressed then picks the
  // topic from the active MDI child.
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
  helpKey->setObjectName(QStringLiteral("HelpKey"));
  connect(helpKey, &QShortcut::activated, this, [this] { RunGuarded(this, [this] { HelpKeyPressed(); }); });

  // The stock list's right-click menu offers the Stocks menu's commands on the same handlers.
  mnuStockPopup = new QMenu(this);
  mnuStockPopup->setObjectName(QStringLiteral("mnuStockPopup"));
  AddMenuItem(mnuStockPopup, QStringLiteral("Add Stock"), QStringLiteral("AddStock2"), {},
              &TfrmMainMenu::AddStock1Click);
  AddMenuItem(mnuStockPopup, QStringLiteral("Delete Stock"), QStringLiteral("DeleteStock2"), {},
              &TfrmMainMenu::DeleteStock1Click);
  AddMenuItem(mnuStockPopup, QStringLiteral("Edit Stock"), QStringLiteral("EditStock1"), {},
              &TfrmMainMenu::StockInformation1Click);
  mnuStockPopup->addSeparator();
  AddMenuItem(mnuStockPopup, QStringLiteral("Stock Split"), QStringLiteral("StockSplit2"), {},
              &TfrmMainMenu::StockSplit1Click);
  AddMenuItem(mnuStockPopup, QStringLiteral("Bought More Shares"), QStringLiteral("BoughtMore1"), {},
              &TfrmMainMenu::BoughtMoreShares1Click);
  connect(lstStocks, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { mnuStockPopup->popup(lstStocks->viewport()->mapToGlobal(position)); });
}

void TfrmMainMenu::OfferOtherInstallationsHistories() {
  const QString folder = QDir::cleanPath(globals_.DataDirectory);
  // The question is asked at most once per data folder: a marker file is written after it whatever
  // the answer, and a folder that already holds histories is never asked about.
  const QString asked = QDir(folder).filePath(QStringLiteral(".zelmoor-other-histories-offered"));
  // A folder named by ZELMOOR_DATA_DIR is the user's own choice.
  if (!qEnvironmentVariableIsEmpty("ZELMOOR_DATA_DIR") || QFileInfo::exists(asked) || HoldsQuoteHistories(folder))
    return;
  QStringList others =
      InstallationHistoryFolders(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
  // The current folder is removed so it is never offered to itself; when several candidates
  // remain, the last one found is offered.
  others.removeAll(folder);
  if (others.isEmpty()) return;
  const QString from = others.back();
  if (Ui::Confirm(this, Messages::CopyOtherInstallationsHistories(from, folder))) CopyQuoteHistories(from, folder);
  // The marker records the folder that was offered, and it is written even when the user declines.
  WriteFilesAtomically({{asked, QFile::encodeName(from)}});
}

void TfrmMainMenu::FormCreate(const QStringList& arguments) {
  // The help file lives in a Help folder under the program directory; help asked for elsewhere is
  // routed through SetHelpOpener to ShowHelpTopic.
  helpFile_ = globals_.AppDirectory + QStringLiteral("Help/Zelmoor Stocks Help.hlp");
  Ui::SetHelpOpener([this](QWidget*, const QString& topic) { ShowHelpTopic(topic); });
  downloadedLines_.clear();
  globals_.PortfolioStocks.Clear();
  globals_.PortfolioSaved = true;
  // PortfolioSaved was just set to true, so NewPortfolio asks nothing before clearing; it then
  // marks the empty portfolio as unsaved.
  RunGuarded(this, [this] { NewPortfolio(); });
  RefreshStockList();
  // The data folder is located after the empty portfolio is set up and before the offer that needs
  // it.
  globals_.DataDirectory = LocateDataDirectory(globals_.AppDirectory);
  RunGuarded(this, [this] { OfferOtherInstallationsHistories(); });
  if (!arguments.isEmpty()) {
    // The window is not on screen yet: its error box waits until it is, so that it opens over it.
    startupError_ = ErrorOf([this, &arguments] {
      // Only the first argument is used, as the portfolio file to open.
      LoadPortfolio(arguments.front());
      globals_.PortfolioFileName = arguments.front();
    });
  }
}

void TfrmMainMenu::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The flag makes the rest run only at the first show; later show events skip it.
  if (aboutShown_) return;
  aboutShown_ = true;
  // Once the maximised window is on screen, the error of the file named at start-up and then the About box
  // open over it. On screen is the window's first exposure, not its show: work begun at the show would
  // come between the show and the window's reaching the screen. A window that is never exposed (shown on
  // another workspace) gets them a second later all the same.
  if (QWindow* window = windowHandle()) window->installEventFilter(this);
  QTimer::singleShot(1000, this, [this] { RunStartUpFollowUps(); });
}

void TfrmMainMenu::RunStartUpFollowUps() {
  // Reached both from the first exposure and from the one-second timer; the flag lets only the
  // first of the two run the follow-ups.
  if (std::exchange(startUpFollowUpsRun_, true)) return;
  // The filter is no longer needed once the follow-ups have run.
  if (QWindow* window = windowHandle()) window->removeEventFilter(this);
  // The held error is taken out before it is shown, so it can never be shown twice.
  if (startupError_) Ui::ShowError(this, *std::exchange(startupError_, std::nullopt));
  // Histories missing for the loaded portfolio's stocks are fetched before the About box opens.
  FetchMissingHistories(globals_.PortfolioStocks.Symbols());
  About2Click();
}

void TfrmMainMenu::ConnectSplitOffers() {
  connect(priceHistory_.get(), &Quotes::PriceHistoryRun::SplitsReported, this, &TfrmMainMenu::OfferSplits);
}

// Get Quotes offers the splits its answers reported as a price history run does.
void TfrmMainMenu::ConnectQuoteSplitOffers() {
  connect(downloader_.get(), &Quotes::Downloader::SplitsReported, this, &TfrmMainMenu::OfferSplits);
}

void TfrmMainMenu::OfferSplits(const QList<ReportedSplit>& splits) {
  RunGuarded(this, [&] { Stocks::OfferReportedSplits(*this, splits); });
}

void TfrmMainMenu::FetchMissingHistories(const QStringList& symbols) {
  // Only symbols without a stored history are passed on, so StartFor gets an empty list when every
  // stock has one.
  RunGuarded(this, [&] { priceHistory_->StartFor(SymbolsWithoutHistory(HistoryStore(), symbols)); });
}

void TfrmMainMenu::closeEvent(QCloseEvent* event) {
  // With unsaved changes the user is asked first. A save that throws keeps the window open, while
  // declining to save lets it close.
  if (!globals_.PortfolioSaved && !RunGuarded(this, [this] { AskToSaveChanges(); })) {
    event->ignore();  // the save failed: the portfolio stays and so does the window
    return;
  }
  // The order is: no new timed download starts, pending work is given up, and then the child
  // windows close while the registry still exists.
  tmrDownload->stop();
  // A download that still waits is given up, so that nothing of it runs on after the window closed.
  downloader_->MainWindowClosing();
  priceHistory_->MainWindowClosing();
  mdiArea_->closeAllSubWindows();
  event->accept();
}

bool TfrmMainMenu::eventFilter(QObject* watched, QEvent* event) {
  // A press on the viewport is seen here before the list handles it, so the row is already current
  // when any click or context-menu signal follows.
  if (watched == lstStocks->viewport() && event->type() == QEvent::MouseButtonPress) {
    lstStocksMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
  }
  // The window's first exposure: its first picture is made as this event is handled, the follow-ups after.
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
    QTimer::singleShot(0, this, [this] { RunStartUpFollowUps(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMainMenu::Run(void (TfrmMainMenu::*body)()) {
  // Wraps a member without parameters, as New, Save and Save As use it.
  RunGuarded(this, [this, body] { (this->*body)(); });
}

// ---- The stock list and the current-stock panel ----

void TfrmMainMenu::SelectListIndex(int index) {
  // The list's signals are not blocked here; lstStocksClick is called directly so the panel is
  // filled whatever the focus.
  lstStocks->setCurrentRow(index);
  lstStocksClick();
}

int TfrmMainMenu::SelectedListIndex() const {
  const int row = lstStocks->currentRow();
  // A current row whose item is not selected counts as no row, so -1 is returned.
  if (row < 0 || !lstStocks->item(row)->isSelected()) return -1;
  return row;
}

void TfrmMainMenu::ClearStockPanel() {
  for (QLabel* label : {lblStockName, lblStockSymbol, lblBoughtPrice, lblSharesOwned, lblTotalCost}) label->clear();
}

void TfrmMainMenu::UpdateCaption() { setWindowTitle(QStringLiteral("Zelmoor Stocks - ") + globals_.PortfolioName); }

void TfrmMainMenu::RefreshStockList() {
  const PortfolioStockList& stocks = globals_.PortfolioStocks;
  QStringList names;
  names.reserve(stocks.Count());
  for (int i = 0; i < stocks.Count(); ++i) names.append(stocks.Name(i));
  {
    // Signals are blocked so that clearing and refilling the list does not run lstStocksClick for
    // the rows passed on the way.
    const QSignalBlocker block(lstStocks);
    lstStocks->clear();
    lstStocks->addItems(names);
    // The refreshed list has no current row, and the panel is cleared below to match.
    lstStocks->setCurrentRow(-1);
    lstStocks->clearSelection();
  }
  ClearStockPanel();

  // The timer changes only when it should switch on or off; a new period while it runs waits until
  // it has been off once.
  const bool wanted = globals_.DownloadInterval > 0;
  if (wanted != tmrDownload->isActive()) {
    // For example, an interval of 15 minutes starts a stopped timer at 900,000 ms, while going
    // from 15 to 30 minutes while it runs keeps 900,000.
    tmrDownload->setInterval(IntervalMilliseconds(globals_.DownloadInterval));
    if (wanted)
      tmrDownload->start();
    else
      tmrDownload->stop();
  }

  UpdateCaption();
  // Painted now; the events that came meanwhile wait for the event loop, so that no command re-enters
  // the one that asked for the refresh.
  repaint();
}

void TfrmMainMenu::lstStocksClick() {
  const int index = SelectedListIndex();
  // An index the portfolio does not accept leaves the panel as it was.
  if (!globals_.PortfolioStocks.IsValidIndex(index)) return;
  const TStock& stock = *globals_.PortfolioStocks.Stock(index);
  const QChar separator = globals_.UserLocale.DecimalSeparator;
  lblStockName->setText(stock.Name);
  lblStockSymbol->setText(stock.Symbol);
  const StockUnitSuffixes unit = UnitSuffixesOf(stock.Symbol);
  lblBoughtPrice->setText(CurrencyToFixed2Text(stock.BoughtPrice, separator) + unit.Price);
  lblSharesOwned->setText(QString::number(stock.SharesOwned));
  // BoughtPrice is stored scaled by CurrencyScale and is priced in units of the currency, so cost
  // = shares x (price / CurrencyScale) / UnitsPerCurrency. For example, 200 shares at 1250.00
  // units, with 100 units per currency, cost 200 x 1250 / 100 = 2500.00.
  const double totalCost =
      double(stock.SharesOwned) * (double(stock.BoughtPrice) / double(CurrencyScale)) / double(unit.UnitsPerCurrency);
  lblTotalCost->setText(FloatToFixed2Text(totalCost, separator) + unit.Amount);
}

TfrmMainMenu::StockUnitSuffixes TfrmMainMenu::UnitSuffixesOf(const QString& symbol) {
  // A stock in the user's currency shows its figures bare, as a portfolio of one currency always has.
  const QString userCurrency = LoadUserCurrency();
  // A symbol that cannot name a file has no currency file either.
  if (ErrorOf([&] { CheckSymbolCanNameFile(symbol); })) return {};
  std::optional<CurrencyUnit> unit;
  const auto error = ErrorOf([&] { unit = StockCurrencyOr(HistoryStore(), symbol, userCurrency); });
  // A currency file that cannot be read names no unit: the figures are marked, never passed for the user's.
  if (error || !unit) return {QStringLiteral(" ?"), QStringLiteral(" ?"), 1};
  // A code equal to the user's currency gets no suffix and any other gets a blank and the code;
  // the price is marked with the unit's code and the total with its currency.
  const auto suffix = [&](const QString& code) { return code == userCurrency ? QString() : QLatin1Char(' ') + code; };
  return {suffix(unit->Code), suffix(unit->Currency), unit->UnitsPerCurrency};
}

void TfrmMainMenu::lstStocksMouseDown(const QPoint& position) {
  QListWidgetItem* item = lstStocks->itemAt(position);
  // Signals are blocked so that making the row current here emits no currentRowChanged; the panel
  // is filled by the click that follows.
  const QSignalBlocker block(lstStocks);
  if (item) {
    lstStocks->setCurrentItem(item);
    item->setSelected(true);
  } else {
    // A press below the last row clears both the current row and the selection.
    lstStocks->setCurrentRow(-1);
    lstStocks->clearSelection();
  }
}

// ---- The window registry ----

void TfrmMainMenu::UnregisterWindow(const QString& caption) { registry_->UnregisterWindow(caption); }

void TfrmMainMenu::lstWindowsClick() {
  const int row = lstWindows->currentRow();
  // Rows and registry entries share an index, and a row beyond the registry's count is ignored.
  if (row < 0 || row >= registry_->Count()) return;
  QWidget* window = registry_->Window(row);
  // The registry can hold a caption whose window is gone; in that case the user is told so.
  if (!window) {
    Ui::ShowMessage(this, Messages::FormDoesntExist());
    return;
  }
  RaiseKeepingMaximised(window);
}

void TfrmMainMenu::TileSubWindows(Qt::Orientation orientation) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    // Only windows that are visible and not minimised share the area; the others keep their place.
    if (window->isVisible() && !window->isMinimized()) windows.append(window);
  }
  if (windows.isEmpty()) return;
  const QRect area = mdiArea_->viewport()->rect();
  const int n = int(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* window = windows[i];
    // A maximised window is restored first so that it takes the geometry given below.
    window->showNormal();
    if (orientation == Qt::Vertical) {
      // Integer division spreads the remainder: a width of 1000 over 3 windows gives edges at 0,
      // 333, 666 and 1000, so widths of 333, 333 and 334 fill the area exactly.
      const int left = area.width() * i / n;
      window->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
    } else {
      const int top = area.height() * i / n;
      window->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
    }
  }
}

// The Tile Vertically item places the windows side by side, since Qt::Vertical splits the width;
// Tile Horizontally stacks them.
void TfrmMainMenu::TileHorizontally1Click() { TileSubWindows(Qt::Vertical); }
void TfrmMainMenu::TileHorizontally2Click() { TileSubWindows(Qt::Horizontal); }
void TfrmMainMenu::Cascade1Click() { mdiArea_->cascadeSubWindows(); }

// ---- Portfolio file commands ----

void TfrmMainMenu::AskToSaveChanges() {
  // Only a yes saves; a no returns without saving and the caller goes on.
  if (Ui::Confirm(this, Messages::AskToSaveChanges(globals_.PortfolioName))) Save();
}

void TfrmMainMenu::NewPortfolio() {
  if (!globals_.PortfolioSaved) AskToSaveChanges();
  // The child windows close before the stocks are cleared, since they may hold on to the
  // portfolio.
  registry_->CloseAll();
  lstStocks->clear();
  globals_.PortfolioFileName.clear();
  globals_.PortfolioStocks.Clear();
  globals_.PortfolioName = UntitledName;
  // A new portfolio counts as unsaved, so closing or replacing it asks to save even when it is
  // empty.
  globals_.PortfolioSaved = false;
  globals_.DownloadInterval = 0;
  RefreshStockList();
}

void TfrmMainMenu::LoadPortfolio(const QString& path) {
  // Reset before reading, so a failed read leaves neither the previous portfolio's stocks nor an
  // unsaved flag behind.
  globals_.PortfolioSaved = true;
  globals_.PortfolioFileName = path;
  globals_.PortfolioStocks.Clear();
  PortfolioFileContents contents;
  try {
    contents = ReadPortfolioFile(path, globals_.UserLocale);
  } catch (const AppError& error) {
    // Nothing of a damaged file is kept, and a later Save must not write over it: only a file that does
    // not exist keeps its name, so that Save creates it.
    const bool damaged = QFileInfo::exists(path);
    if (damaged) globals_.PortfolioFileName.clear();
    globals_.PortfolioName = UntitledName;
    globals_.DownloadInterval = 0;
    // The list and the caption show the empty portfolio before the error leaves this method.
    RefreshStockList();
    // The path is added to the message only when it names a file and the message does not already
    // contain it; otherwise the error is rethrown as it came.
    if (damaged && QFileInfo(path).isFile() && !error.Message().contains(path))
      throw AppError(Messages::PortfolioFileNotOpened(error.Message(), QDir::toNativeSeparators(path)));
    throw;
  }
  globals_.PortfolioName = contents.Name;
  globals_.PortfolioStocks.Assign(std::move(contents.Stocks));
  globals_.DownloadInterval = contents.DownloadInterval;
  RefreshStockList();
}

void TfrmMainMenu::SavePortfolio() {
  const QByteArray bytes =
      FormatPortfolio(globals_.PortfolioName, globals_.PortfolioStocks, globals_.DownloadInterval, globals_.UserLocale);
  WritePortfolioFile(globals_.PortfolioFileName, bytes);
  // Set only after the write returns, so a write that throws leaves the portfolio marked unsaved.
  globals_.PortfolioSaved = true;
}

void TfrmMainMenu::Save() {
  // A portfolio that has no file name, such as a new one or one whose damaged file lost its name,
  // goes through Save As.
  if (globals_.PortfolioFileName.isEmpty())
    SaveAs();
  else
    SavePortfolio();
}

void TfrmMainMenu::SaveAs() {
  const auto path =
      Ui::GetSaveFileName(this, globals_.AppDirectory, QStringLiteral("Stock Portfolio (*.SJP *.sjp);;All Files (*)"),
                          QStringLiteral("SJP"));
  // Cancelling the dialog leaves both the file name and the saved flag unchanged.
  if (!path) return;
  // The name is taken before the write, so a failed write still leaves the new name in place.
  globals_.PortfolioFileName = *path;
  SavePortfolio();
}

void TfrmMainMenu::New1Click() { Run(&TfrmMainMenu::NewPortfolio); }

void TfrmMainMenu::Open1Click() {
  RunGuarded(this, [this] {
    const auto path =
        Ui::GetOpenFileName(this, globals_.AppDirectory, QStringLiteral("Portfolio File (*.SJP *.sjp);;All Files (*)"));
    if (!path) return;
    // NewPortfolio runs only after a file was chosen; it asks to save the current portfolio and
    // closes its windows.
    NewPortfolio();
    LoadPortfolio(*path);
  });
  // Outside the guard, so histories are fetched for whatever portfolio is loaded, even when the
  // open failed or was cancelled.
  FetchMissingHistories(globals_.PortfolioStocks.Symbols());
}

void TfrmMainMenu::Save1Click() { Run(&TfrmMainMenu::Save); }
void TfrmMainMenu::SaveAs1Click() { Run(&TfrmMainMenu::SaveAs); }
void TfrmMainMenu::Exit1Click() { close(); }

void TfrmMainMenu::Name1Click() {
  RunGuarded(this, [this] {
    const auto name =
        Ui::InputBox(this, Messages::PortfolioNameCaption(), Messages::PortfolioNamePrompt(), globals_.PortfolioName);
    if (!name) return;
    // A non-empty result names what the name may not contain, and it is put into the message.
    const QString problem = PortfolioTextProblem(*name, true);
    if (!problem.isEmpty()) {
      Ui::ShowMessage(this, QStringLiteral("The portfolio name cannot hold %1.").arg(problem));
      return;
    }
    globals_.PortfolioName = *name;
    RefreshStockList();
  });
}

// ---- Commands of the other windows ----

void TfrmMainMenu::Options1Click() {
  RunGuarded(this, [this] { Quotes::Options1Click(*this); });
}
void TfrmMainMenu::AddStock1Click() {
  // Taken before the command so that the added symbols can be found afterwards, even if the
  // command fails partway.
  const QStringList before = globals_.PortfolioStocks.Symbols();
  RunGuarded(this, [this] { Stocks::AddStock1Click(*this); });
  QStringList added = globals_.PortfolioStocks.Symbols();
  // Symbols are compared ignoring case, so only stocks new to the portfolio get their history
  // fetched.
  added.removeIf([&before](const QString& symbol) { return before.contains(symbol, Qt::CaseInsensitive); });
  FetchMissingHistories(added);
}
void TfrmMainMenu::DeleteStock1Click() {
  RunGuarded(this, [this] { Stocks::DeleteStock1Click(*this); });
}
void TfrmMainMenu::StockInformation1Click() {
  RunGuarded(this, [this] { Stocks::StockInformation1Click(*this); });
}
void TfrmMainMenu::StockSplit1Click() {
  RunGuarded(this, [this] { Stocks::StockSplit1Click(*this); });
}
void TfrmMainMenu::BoughtMoreShares1Click() {
  RunGuarded(this, [this] { Stocks::BoughtMoreShares1Click(*this); });
}
bool TfrmMainMenu::DownloadRunning() const { return downloader_->Running(); }

void TfrmMainMenu::GetQuotes1Click() {
  RunGuarded(this, [this] { downloader_->GetQuotes1Click(); });
}
void TfrmMainMenu::tmrDownloadTimer() {
  RunGuarded(this, [this] { downloader_->tmrDownloadTimer(); });
}
void TfrmMainMenu::GetPriceHistory1Click() {
  RunGuarded(this, [this] {
    // The same item starts a run or, while one runs, cancels it, which matches the caption set in
    // BuildMenus.
    if (priceHistory_->Running())
      priceHistory_->Cancel();
    else
      priceHistory_->Start();
  });
}
void TfrmMainMenu::ManuallyEnterWuotes1Click() {
  RunGuarded(this, [this] { Quotes::ManuallyEnterWuotes1Click(*this); });
}
void TfrmMainMenu::QuoteSources1Click() {
  RunGuarded(this, [this] { Quotes::QuoteSources1Click(*this); });
}
void TfrmMainMenu::StockList1Click() {
  RunGuarded(this, [this] { Reports::StockList1Click(*this); });
}
void TfrmMainMenu::SingleStock1Click() {
  RunGuarded(this, [this] { Reports::SingleStock1Click(*this); });
}
void TfrmMainMenu::LatestQuotes1Click() {
  RunGuarded(this, [this] { Reports::LatestQuotes1Click(*this); });
}
void TfrmMainMenu::PastQuotes1Click() {
  RunGuarded(this, [this] { Reports::PastQuotes1Click(*this); });
}
void TfrmMainMenu::Graphs1Click() {
  RunGuarded(this, [this] { Graphs::Graphs1Click(*this); });
}

// ---- About and help ----

void TfrmMainMenu::About2Click() {
  RunGuarded(this, [this] {
    // A local dialog, destroyed when the modal run returns.
    TfrmAboutBox about(this);
    Ui::RunModal(about);
  });
}

void TfrmMainMenu::Help1Click() {
  RunGuarded(this, [this] { ShowHelp(this, helpFile_, QStringLiteral("Overview")); });
}

void TfrmMainMenu::HelpKeyPressed() {
  // The topic comes from the active child window; with no active child, or a child without a
  // topic, it falls back to Overview.
  const QMdiSubWindow* active = mdiArea_->activeSubWindow();
  const QString topic = active ? Ui::HelpTopicOf(active->widget()) : QString();
  ShowHelp(this, helpFile_, topic.isEmpty() ? QStringLiteral("Overview") : topic);
}

void TfrmMainMenu::ShowHelpTopic(const QString& topic) {
  // Help asked for while a modal dialog is open is parented to that dialog, so ShowHelp can move
  // the help window to it and keep it reachable.
  QWidget* modal = QApplication::activeModalWidget();
  ShowHelp(modal ? modal : this, helpFile_, topic);
}
