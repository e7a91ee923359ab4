/*
 * Google Test cases that drive the main window through its click handlers, menus, key presses and
 * mouse, and check the results: portfolio files on disk, panel labels, the download timer, the
 * window registry and the dialogs recorded by the UiTest seam. Each test starts a window with a
 * fresh application folder and data folder, and the window is destroyed before the base fixture
 * tears down. Answers to dialogs are queued before the action that asks for them. UiTest::Record
 * and UiTest::Texts then read back what was asked, in order and by kind. The last cases check the
 * help window and the parser of its contents file.
 */
#include "AboutBox.h"
#include "HelpWindow.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "MdiChild.h"
#include "ProgressBar.h"
#include "QuoteService.h"
#include "TestSupport.h"
#include "WindowMessages.h"
#include "WindowRegistry.h"
#include "history/Currencies.h"

#include "Dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::WriteBytes;
using UiTest::Kind;

// A portfolio as the tests expect it on disk, with CRLF line ends: the name, the stock count, one
// tab-separated line per stock, then a closing number. Save tests compare written files byte for
// byte against it. From it the panel shows Acme Widgets at 12.50 for 40 shares, a cost of 40 *
// 12.50 = 500.00, and the command-line test expects a 15-minute download timer.
const QByteArray ExamplePortfolio =
    "My Portfolio\r\n2\r\nAcme Widgets\tACME\t40\t12.5\t\t\r\nGlobex\tGLX\t100\t30\t\t\r\n15\r\n";

// Fixture that owns one main window at a time, together with the two temporary folders it reads
// and writes.
class MainWindowTest : public TestSupport::UiFixture {
 protected:
  // Passed as the application path, so relative files such as p.sjp, the help folder and
  // AppDirectory all land here.
  TempFolder app;
  // Given to the window through ZELMOOR_DATA_DIR as the parent of its "Data" folder.
  TempFolder data;
  // Only one window lives at a time; Start replaces it, which destroys the previous one.
  std::unique_ptr<TfrmMainMenu> window;

  // The environment variable is set before any Start so that the window sees it when it creates
  // its data folder.
  void SetUp() override {
    UiFixture::SetUp();
    qputenv("ZELMOOR_DATA_DIR", data.File(QStringLiteral("Data")).toLocal8Bit());
  }
  // The window goes first so that it is destroyed while the base fixture's UI state still exists.
  void TearDown() override {
    window.reset();
    UiFixture::TearDown();
  }

  // Assigning to the unique_ptr destroys any earlier window. The shortcut loop relies on this to
  // begin each round with a fresh window.
  TfrmMainMenu& Start(const QStringList& arguments = {}) {
    window = TestSupport::StartMainWindow(app.Path(), arguments);
    return *window;
  }
  // Writes the given bytes to p.sjp and starts with that path as the only argument, as if the file
  // had been named on the command line.
  TfrmMainMenu& StartWith(const QByteArray& portfolio) {
    WriteBytes(app.File(QStringLiteral("p.sjp")), portfolio);
    return Start({app.File(QStringLiteral("p.sjp"))});
  }
  void ShowWindow() { TestSupport::ShowMainWindow(*window); }
  // Looks the label up by object name among the window's children and returns its current text.
  QString Label(const char* name) {
    return TestSupport::Child<QLabel>(window.get(), QString::fromLatin1(name))->text();
  }
  QAction* Action(const char* name) { return TestSupport::Child<QAction>(window.get(), QString::fromLatin1(name)); }
};

// A registered child window for the registry tests.
TMdiChildForm* OpenTestWindow(TfrmMainMenu& main, const QString& caption) {
  return static_cast<TMdiChildForm*>(
      OpenRegisteredWindow(main, caption, QSize(200, 100), [&main] { return new TMdiChildForm(&main.Registry()); }));
}

// A start without arguments and without showing the window: an untitled unsaved portfolio, no
// timer and no dialogs.
TEST_F(MainWindowTest, StartsUntitledUnsavedWithItsDataFolder) {
  TfrmMainMenu& main = Start();
  EXPECT_EQ(main.windowTitle(), QStringLiteral("Zelmoor Stocks - Untitled"));
  EXPECT_FALSE(main.Globals().PortfolioSaved);
  EXPECT_TRUE(main.Globals().PortfolioFileName.isEmpty());
  EXPECT_TRUE(QDir(data.File(QStringLiteral("Data"))).exists());
  EXPECT_EQ(main.Globals().AppDirectory, app.Path() + QStringLiteral("/"));
  EXPECT_FALSE(main.DownloadTimer()->isActive());
  // An empty record shows that no dialog is asked before the window is shown.
  EXPECT_TRUE(UiTest::Record().empty());
}

// Every shortcut of the window's menus is given once, and pressing it runs its command, seen by what the
// command does: the dialogs it asks through the dialog seam, the files it writes, the windows it opens.
TEST_F(MainWindowTest, EveryShortcutIsUniqueAndRunsItsCommand) {
  // A local quote server on any free port (port 0). The environment variable points the window at
  // it for this test only, and the scope guard unsets it on every exit path.
  QuoteService service;
  ASSERT_TRUE(service.Listen(0));
  qputenv("ZELMOOR_QUOTE_URL", service.Address().toLatin1());
  const auto restore = qScopeGuard([] { qunsetenv("ZELMOOR_QUOTE_URL"); });
  const QString portfolio = app.File(QStringLiteral("p.sjp"));
  const QString other = app.File(QStringLiteral("other.sjp"));
  const QString copy = app.File(QStringLiteral("copy.sjp"));
  // An empty portfolio named "Other", loaded by the Ctrl+O row.
  WriteBytes(other, "Other\r\n0\r\n0\r\n");
  // Shared check for New (Ctrl+N) and Close (Ctrl+C). Both leave an empty "Untitled" portfolio,
  // and neither asks to save, because the portfolio was just loaded.
  const auto startedAfresh = [](TfrmMainMenu& main) {
    EXPECT_EQ(main.Globals().PortfolioName, QStringLiteral("Untitled"));
    EXPECT_EQ(main.lstStocks->count(), 0);
  };

  // One row per shortcut. arrange runs after the record is reset and before the key press; ran
  // checks the effect on the same window.
  const struct {
    const char* keys;
    std::function<void()> arrange;  // the answers of the command's dialogs, the files it meets
    std::function<void(TfrmMainMenu&)> ran;
  } shortcuts[] = {
      {"Ctrl+N", [] {}, startedAfresh},
      {"Ctrl+O", [&] { UiTest::QueueOpenFileName(other); },
       [](TfrmMainMenu& main) { EXPECT_EQ(main.Globals().PortfolioName, QStringLiteral("Other")); }},
      {"Ctrl+C", [] {}, startedAfresh},
      {"Ctrl+S", [&] { WriteBytes(portfolio, "changed on disk"); },
       [&](TfrmMainMenu&) { EXPECT_EQ(ReadBytes(portfolio), ExamplePortfolio); }},
      {"Ctrl+A", [&] { UiTest::QueueSaveFileName(copy); },
       [&](TfrmMainMenu& main) {
         EXPECT_EQ(ReadBytes(copy), ExamplePortfolio);
         EXPECT_EQ(main.Globals().PortfolioFileName, copy);
       }},
      {"Ctrl+X", [] {}, [](TfrmMainMenu& main) { EXPECT_FALSE(main.isVisible()); }},
      {"Ctrl+G", [] {},
       [&](TfrmMainMenu& main) {
         // Waits up to five seconds for the download to reach the server. The request target must
         // name both symbols of the portfolio.
         QTRY_COMPARE_WITH_TIMEOUT(service.Requests().size(), 1, 5000);
         const QByteArray target = service.Requests().front().Target;
         EXPECT_TRUE(target.contains("ACME") && target.contains("GLX")) << target.toStdString();
         // The download ends before the window goes.
         const auto downloading = [&main] {
           const QList<TfrmProgress*> windows = main.findChildren<TfrmProgress*>();
           return std::any_of(windows.cbegin(), windows.cend(), [](TfrmProgress* p) { return p->isVisible(); });
         };
         // Without this wait the next round's Start would destroy the window while a progress
         // window is still shown.
         QTRY_VERIFY_WITH_TIMEOUT(!downloading(), 5000);
       }},
      {"Ctrl+L", [] {},
       [](TfrmMainMenu& main) {
         // Latest Quotes opens one registered window whose caption begins with its title.
         ASSERT_EQ(main.Registry().Count(), 1);
         EXPECT_TRUE(main.lstWindows->item(0)->text().startsWith(QStringLiteral("Latest Quotes (")));
       }},
      {"F1", [] {},
       [](TfrmMainMenu& main) {
         // The application folder has no help files, so F1 ends in the missing-file message.
         EXPECT_EQ(UiTest::Texts(Kind::Message),
                   std::vector<QString>{QStringLiteral("Cannot find the help file \"%1\".").arg(main.HelpFile())});
       }},
  };

  // The shortcuts of the menus: each once, and each one of the table's.
  Start();
  // PortableText gives the same string for both sides whatever the locale, so the two lists
  // compare as plain strings.
  const auto text = [](const QKeySequence& keys) { return keys.toString(QKeySequence::PortableText).toStdString(); };
  std::vector<std::string> given;
  for (QAction* action : window->findChildren<QAction*>()) {
    if (!action->shortcut().isEmpty()) given.push_back(text(action->shortcut()));
  }
  std::vector<std::string> tested;
  for (const auto& shortcut : shortcuts) tested.push_back(text(QKeySequence(QString::fromLatin1(shortcut.keys))));
  std::sort(given.begin(), given.end());
  std::sort(tested.begin(), tested.end());
  // After sorting, equal neighbours mean the same key sequence is set on two actions.
  EXPECT_EQ(std::adjacent_find(given.begin(), given.end()), given.end()) << "a shortcut is given twice";
  // Equality means every shortcut in the menus has a row in the table and no row tests a missing
  // shortcut. Adding a shortcut without a row makes this fail.
  EXPECT_EQ(given, tested);

  for (const auto& shortcut : shortcuts) {
    SCOPED_TRACE(shortcut.keys);
    // The file is restored each round, because rows such as Ctrl+S compare against it and an
    // earlier row may have changed it.
    WriteBytes(portfolio, ExamplePortfolio);
    TfrmMainMenu& main = Start({portfolio});
    ShowWindow();
    // Shortcuts reach only the active window, so activation is awaited before any key is sent.
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Focus goes to the stock list, not to an editing field, where Ctrl+A, Ctrl+C and Ctrl+X stay
    // with the text.
    main.lstStocks->setFocus();
    // Clears the record and any answers from the previous round, so Texts and HasUnanswered see
    // only this row.
    UiTest::Reset();
    shortcut.arrange();
    QTest::keySequence(main.lstStocks, QKeySequence(QString::fromLatin1(shortcut.keys)));
    shortcut.ran(main);
    // Every answer the row queued must have been used by its command.
    EXPECT_FALSE(UiTest::HasUnanswered());
  }
}

// The menus as the user sees them: the captions in order, "-" for a separator.
TEST_F(MainWindowTest, TheMenusAndTheirItems) {
  Start();
  // Lists a menu's captions in order, writing "-" for each separator.
  const auto items = [](const QMenu* menu) {
    QStringList captions;
    for (const QAction* action : menu->actions())
      captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
  };
  QStringList menus;
  std::vector<QStringList> menuItems;
  for (QAction* menu : window->menuBar()->actions()) {
    menus.append(menu->text());
    menuItems.push_back(items(menu->menu()));
  }
  EXPECT_EQ(menus, (QStringList{"&File", "&Portfolio", "&Stocks", "&Quotes", "&Reports", "&Windows", "&About"}));
  const std::vector<QStringList> expected{
      {"&New", "&Open", "&Close", "&Save", "Save &As", "-", "E&xit"},
      {"&Name Portfolio", "-", "&Options"},
      {"&Add Stock", "&Delete Stock", "&Edit Stock", "-", "&Stock Split", "&Bought More Shares"},
      {"&Get Quotes", "&Manually Enter Quotes", "Get Price &History...", "-", "Quote &Sources..."},
      {"&Stock List", "-", "S&ingle Stock", "-", "&Latest Quotes", "&Past Quotes", "-", "&Graphs"},
      {"Tile &Vertically", "Tile &Horizontally", "&Cascade"},
      {"&About", "-", "&Help"},
  };
  EXPECT_EQ(menuItems, expected);
  // The right-click menu offers the Stocks commands, without accelerator marks.
  EXPECT_EQ(items(window->mnuStockPopup),
            (QStringList{"Add Stock", "Delete Stock", "Edit Stock", "-", "Stock Split", "Bought More Shares"}));
}

TEST_F(MainWindowTest, APortfolioNamedOnTheCommandLineIsLoadedAndSaved) {
  TfrmMainMenu& main = StartWith(ExamplePortfolio);
  EXPECT_EQ(main.windowTitle(), QStringLiteral("Zelmoor Stocks - My Portfolio"));
  EXPECT_TRUE(main.Globals().PortfolioSaved);
  EXPECT_EQ(main.Globals().PortfolioFileName, app.File(QStringLiteral("p.sjp")));
  EXPECT_EQ(main.lstStocks->count(), 2);
  EXPECT_EQ(main.lstStocks->item(0)->text(), QStringLiteral("Acme Widgets"));
  // Loading selects no stock, so the panel starts empty.
  EXPECT_EQ(main.lstStocks->currentRow(), -1);
  // The portfolio asks for automatic downloads every 15 minutes.
  EXPECT_TRUE(main.DownloadTimer()->isActive());
  // The interval is 15 minutes expressed in milliseconds.
  EXPECT_EQ(main.DownloadTimer()->interval(), 15 * 60000);
  main.close();
  // The portfolio is saved, so closing asks nothing.
  EXPECT_TRUE(UiTest::Texts(Kind::Confirm).empty());
}

TEST_F(MainWindowTest, ExitAsksAboutAnUnsavedPortfolio) {
  TfrmMainMenu& main = Start();
  // Answering No to the save question lets the close go ahead unsaved.
  UiTest::QueueConfirm(false);
  EXPECT_TRUE(main.close());
  EXPECT_EQ(UiTest::Texts(Kind::Confirm),
            std::vector<QString>{QStringLiteral("Changes to Untitled have not been saved.  Do you wish to save it?")});
}

TEST_F(MainWindowTest, AFailedSaveWhenClosingKeepsTheWindowOpen) {
  TfrmMainMenu& main = StartWith(ExamplePortfolio);
  main.Globals().PortfolioSaved = false;
  // The path runs through p.sjp, which is a file and not a folder, so the save fails.
  main.Globals().PortfolioFileName = app.File(QStringLiteral("p.sjp/cannot.sjp"));
  UiTest::QueueConfirm(true);
  // After the user says Yes, a failed save refuses the close: one error is shown, the portfolio
  // stays unsaved and the original file is unchanged.
  EXPECT_FALSE(main.close());
  ASSERT_EQ(UiTest::Texts(Kind::Error).size(), 1u);
  EXPECT_FALSE(main.Globals().PortfolioSaved);
  EXPECT_EQ(ReadBytes(app.File(QStringLiteral("p.sjp"))), ExamplePortfolio);
}

TEST_F(MainWindowTest, AClickShowsTheStocksFiguresARightClickOnlySelects) {
  TfrmMainMenu& main = StartWith(ExamplePortfolio);
  QListWidget* list = main.lstStocks;
  list->resize(200, 200);
  // The centre of the first row, to hit it with both buttons.
  const QPoint first = list->visualItemRect(list->item(0)).center();
  // A right click selects the row but leaves the panel empty; only the left click below fills it.
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, first);
  EXPECT_EQ(main.SelectedListIndex(), 0);
  EXPECT_EQ(Label("lblStockName"), QString());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(Label("lblStockName"), QStringLiteral("Acme Widgets"));
  EXPECT_EQ(Label("lblStockSymbol"), QStringLiteral("ACME"));
  EXPECT_EQ(Label("lblBoughtPrice"), QStringLiteral("12.50"));
  EXPECT_EQ(Label("lblSharesOwned"), QStringLiteral("40"));
  EXPECT_EQ(Label("lblTotalCost"), QStringLiteral("500.00"));
  // A press below the last item clears the selection.
  QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(5, 190));
  EXPECT_EQ(main.SelectedListIndex(), -1);
  // After the refresh the panel follows the cleared selection and empties.
  main.RefreshStockList();
  EXPECT_EQ(Label("lblStockName"), QString());
}

// The panel names a unit that is not the user's: the price in the unit it is quoted in, the cost in the
// currency proper (pence to pounds); a currency file that cannot be read marks the figures instead of
// passing them for the user's currency.
TEST_F(MainWindowTest, TheStockPanelNamesACurrencyOtherThanTheUsers) {
  // The configuration folder is redirected to a temporary folder while the user currency is saved
  // as USD; the guard restores the earlier value.
  TempFolder configuration;
  const QByteArray configurationBefore = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
  const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", configurationBefore); });
  SaveUserCurrency(QStringLiteral("USD"));
  TfrmMainMenu& main = StartWith(ExamplePortfolio);
  const QString currencyFile = CurrencyFilePath(main.Globals().DataDirectory, QStringLiteral("ACME"));
  const struct {
    const char* stored;  // null: no currency file
    const char* price;
    const char* cost;
  } cases[] = {
      {nullptr, "12.50", "500.00"},           {"USD\r\n", "12.50", "500.00"},
      {"EUR\r\n", "12.50 EUR", "500.00 EUR"}, {"GBp\r\n", "12.50 GBp", "5.00 GBP"},
      {"ZAc\r\n", "12.50 ZAc", "5.00 ZAR"},   {"pence\r\n", "12.50 ?", "500.00 ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    // The file is removed each round, so the null case truly has none and the others start clean.
    QFile::remove(currencyFile);
    if (c.stored) WriteBytes(currencyFile, c.stored);
    // Selecting again refills the panel, so each round reads the currency file anew.
    main.SelectListIndex(0);
    EXPECT_EQ(Label("lblStockSymbol"), QStringLiteral("ACME"));
    EXPECT_EQ(Label("lblBoughtPrice"), QString::fromLatin1(c.price));
    EXPECT_EQ(Label("lblTotalCost"), QString::fromLatin1(c.cost));
  }
}

// Traces the timer through DownloadInterval changes. 5 switches it on at 300000 ms. 10 while it is
// running keeps 300000. 0 switches it off with an interval of 0. 10 switches it on again at
// 600000. -1 switches it off.
TEST_F(MainWindowTest, TheTimerChangesOnlyWhenSwitchedOnOrOff) {
  TfrmMainMenu& main = Start();
  QTimer* timer = main.DownloadTimer();
  const struct {
    qint32 minutes;
    bool active;
    int interval;
  } steps[] = {{5, true, 300000}, {10, true, 300000}, {0, false, 0}, {10, true, 600000}, {-1, false, 0}};
  for (const auto& step : steps) {
    main.Globals().DownloadInterval = step.minutes;
    // The refresh is where the window compares the interval with the timer.
    main.RefreshStockList();
    EXPECT_EQ(timer->isActive(), step.active) << step.minutes;
    EXPECT_EQ(timer->interval(), step.interval) << step.minutes;
  }
}

// Open and Close on an unsaved window, with every dialog answered through the queue.
TEST_F(MainWindowTest, FileCommandsAskFirstAndKeepGoing) {
  TfrmMainMenu& main = Start();
  WriteBytes(app.File(QStringLiteral("other.sjp")), ExamplePortfolio);
  // Open while unsaved: Yes, the Save As dialog is cancelled, and the chosen file still loads.
  UiTest::QueueOpenFileName(app.File(QStringLiteral("other.sjp")));
  // Yes to saving first, and the Save As dialog is cancelled; the open still goes on.
  UiTest::QueueConfirm(true);
  UiTest::QueueSaveFileName(std::nullopt);
  main.Open1Click();
  EXPECT_EQ(main.Globals().PortfolioName, QStringLiteral("My Portfolio"));
  EXPECT_TRUE(main.Globals().PortfolioSaved);
  ASSERT_EQ(UiTest::Texts(Kind::SaveFile).size(), 1u);
  // The open dialog is recorded with the application directory.
  EXPECT_EQ(UiTest::Texts(Kind::OpenFile).front(), main.Globals().AppDirectory);

  // Save As writes the file where the dialog says; Close then asks nothing.
  UiTest::QueueSaveFileName(app.File(QStringLiteral("copy.sjp")));
  main.SaveAs1Click();
  EXPECT_EQ(ReadBytes(app.File(QStringLiteral("copy.sjp"))), ExamplePortfolio);
  EXPECT_EQ(main.Globals().PortfolioFileName, app.File(QStringLiteral("copy.sjp")));
  // Marked saved so that Close asks no second question; the only Confirm stays the one from Open.
  main.Globals().PortfolioSaved = true;
  Action("Close1")->trigger();
  EXPECT_EQ(main.Globals().PortfolioName, QStringLiteral("Untitled"));
  EXPECT_EQ(UiTest::Texts(Kind::Confirm).size(), 1u);
  // Close stops the timer that the loaded file had switched on.
  EXPECT_FALSE(main.DownloadTimer()->isActive());
}

TEST_F(MainWindowTest, SaveWritesThePortfolioBackByteForByte) {
  TfrmMainMenu& main = StartWith(ExamplePortfolio);
  // The disk copy is spoiled first, so the comparison below shows the save wrote the portfolio
  // held in memory.
  WriteBytes(app.File(QStringLiteral("p.sjp")), "changed on disk");
  main.Save1Click();
  EXPECT_EQ(ReadBytes(app.File(QStringLiteral("p.sjp"))), ExamplePortfolio);
  // A successful save asks nothing and reports nothing.
  EXPECT_TRUE(UiTest::Record().empty());
}

TEST_F(MainWindowTest, AFailedSaveShowsTheErrorAndChangesNothing) {
  TfrmMainMenu& main = Start();
  // The folder does not exist, so writing fails.
  main.Globals().PortfolioFileName = app.File(QStringLiteral("missing folder/p.sjp"));
  main.Save1Click();
  ASSERT_EQ(UiTest::Texts(Kind::Error).size(), 1u);
  EXPECT_FALSE(main.Globals().PortfolioSaved);
  // A failed save keeps both the unsaved flag and the chosen file name.
  EXPECT_EQ(main.Globals().PortfolioFileName, app.File(QStringLiteral("missing folder/p.sjp")));
}

TEST_F(MainWindowTest, AMissingFileKeepsItsNameSoThatSaveCreatesIt) {
  const QString path = app.File(QStringLiteral("new.sjp"));
  // The named file does not exist.
  TfrmMainMenu& main = Start({path});
  ShowWindow();
  EXPECT_EQ(UiTest::Texts(Kind::Error), std::vector<QString>{QStringLiteral("File not found.")});
  EXPECT_EQ(main.Globals().PortfolioFileName, path);
  // The missing file keeps its name and counts as saved, so a save goes to that path without
  // asking for one.
  EXPECT_TRUE(main.Globals().PortfolioSaved);
  EXPECT_EQ(main.Globals().PortfolioName, QStringLiteral("Untitled"));
  main.Save1Click();
  // An empty portfolio written out: the name, a stock count of 0 and a final 0.
  EXPECT_EQ(ReadBytes(path), QByteArray("Untitled\r\n0\r\n0\r\n"));
}

TEST_F(MainWindowTest, ADamagedFileLeavesAnEmptyPortfolioThatCannotOverwriteIt) {
  // Announces 3 stocks but ends partway through the second.
  const QByteArray truncated = "Mine\r\n3\r\nAcme\tACME\t1\t2\t\t\r\nBolt\tB";
  TfrmMainMenu& main = StartWith(truncated);
  // The error waits for the window to be on screen, and comes before the About box.
  EXPECT_TRUE(UiTest::Record().empty());
  ShowWindow();
  EXPECT_EQ(UiTest::Record().front().kind, Kind::Error);
  EXPECT_EQ(UiTest::Texts(Kind::Error),
            std::vector<QString>{QStringLiteral("The portfolio file ends inside stock 2 of the 3 it announces: the "
                                                "portfolio file %1 could not be read and was not opened.")
                                     .arg(QDir::toNativeSeparators(app.File(QStringLiteral("p.sjp"))))});
  EXPECT_EQ(main.Globals().PortfolioName, QStringLiteral("Untitled"));
  EXPECT_EQ(main.Globals().PortfolioStocks.Count(), 0);
  EXPECT_EQ(main.lstStocks->count(), 0);
  // The file name is dropped, so a later save cannot overwrite the damaged file.
  EXPECT_TRUE(main.Globals().PortfolioFileName.isEmpty());
  // Save now asks where to save instead of writing over the damaged file.
  UiTest::QueueSaveFileName(std::nullopt);
  main.Save1Click();
  EXPECT_EQ(UiTest::Texts(Kind::SaveFile).size(), 1u);
  // The save dialog was cancelled, so the damaged file is still byte for byte the same.
  EXPECT_EQ(ReadBytes(app.File(QStringLiteral("p.sjp"))), truncated);
}

// The reader's own words come first, then the file they are about, and the report's full stop.
TEST_F(MainWindowTest, LoadErrorsNameTheFileAndReachTheErrorReportWithAFullStop) {
  Start();
  const QString path = app.File(QStringLiteral("bad.sjp"));
  // Each case is a file and the reader's message, or null when the file must load. "5" as the
  // closing number reads fine; "soon" in its place, a comma decimal and a non-numeric count each
  // fail.
  const std::pair<QByteArray, const char*> cases[] = {
      {"P\r\nx\r\n", "'x' is not a valid integer value"},
      {"P\r\n1\r\nA\tA\t1\t1.234,5\t\t\r\n", "'1.234,5' is not a valid floating point value"},
      {"P\r\n0\r\n5\r\n", nullptr},
      {"P\r\n0\r\nsoon\r\n", "Invalid numeric input"},
  };
  for (const auto& [file, problem] : cases) {
    WriteBytes(path, file);
    UiTest::Reset();
    // Marked saved so that Open goes straight to the file dialog without asking to save first.
    window->Globals().PortfolioSaved = true;
    UiTest::QueueOpenFileName(path);
    window->Open1Click();
    const auto errors = UiTest::Texts(Kind::Error);
    const QString expected = problem ? QStringLiteral("%1: the portfolio file %2 could not be read and was not opened.")
                                           .arg(QString::fromLatin1(problem), QDir::toNativeSeparators(path))
                                     : QStringLiteral("(no error)");
    // The placeholder lets one comparison cover both an expected error and an expected clean load.
    EXPECT_EQ(errors.empty() ? QStringLiteral("(no error)") : errors.front(), expected);
  }
}

TEST_F(MainWindowTest, NamePortfolio) {
  TfrmMainMenu& main = StartWith(ExamplePortfolio);
  // An empty answer is taken as the new name, so the title ends right after the dash.
  UiTest::QueueInput(QString());
  main.Name1Click();
  EXPECT_EQ(main.windowTitle(), QStringLiteral("Zelmoor Stocks - "));
  EXPECT_TRUE(main.Globals().PortfolioSaved);
  // A cancelled dialog (nullopt) leaves the name as it was.
  UiTest::QueueInput(std::nullopt);
  main.Name1Click();
  EXPECT_EQ(main.Globals().PortfolioName, QString());
  // A name with a line break is refused with a message, and the name stays empty.
  UiTest::QueueInput(QStringLiteral("Two\nlines"));
  main.Name1Click();
  EXPECT_EQ(main.Globals().PortfolioName, QString());
  EXPECT_EQ(UiTest::Texts(Kind::Message),
            std::vector<QString>{QStringLiteral("The portfolio name cannot hold a line break.")});
  // All three calls asked with the same caption.
  EXPECT_EQ(UiTest::Texts(Kind::Input), std::vector<QString>(3, QStringLiteral("Portfolio Name")));
}

TEST_F(MainWindowTest, TheRegistryHoldsTwentyWindows) {
  TfrmMainMenu& main = Start();
  // Twenty registrations all succeed.
  for (int i = 1; i <= 20; ++i) ASSERT_NE(OpenTestWindow(main, QStringLiteral("Window %1").arg(i)), nullptr);
  EXPECT_EQ(main.lstWindows->count(), 20);
  // The limit comes before the caption is looked up, so an open window is not brought forward either.
  EXPECT_EQ(OpenTestWindow(main, QStringLiteral("Window 21")), nullptr);
  // This caption matches "Window 3" without regard to case, yet the limit refuses it before any
  // lookup.
  EXPECT_EQ(OpenTestWindow(main, QStringLiteral("window 3")), nullptr);
  EXPECT_EQ(UiTest::Texts(Kind::Message), std::vector<QString>(2, Messages::TooManyWindows()));
  EXPECT_EQ(Messages::TooManyWindows(),
            QStringLiteral("You have too many open windows.  You may only have 20 open windows.  Please close 1 or "
                           "more before performing this operation."));
  // Unregistering also ignores case, and an unknown caption changes nothing, so exactly one of the
  // 20 goes.
  main.UnregisterWindow(QStringLiteral("WINDOW 20"));
  main.UnregisterWindow(QStringLiteral("not registered"));
  EXPECT_EQ(main.Registry().Count(), 19);
}

TEST_F(MainWindowTest, ACaptionAlreadyOpenBringsThatWindowForward) {
  TfrmMainMenu& main = Start();
  TMdiChildForm* first = OpenTestWindow(main, QStringLiteral("Single Stock List - Acme"));
  OpenTestWindow(main, QStringLiteral("Other"));
  MdiFrameOf(first)->showMinimized();
  // The upper-case caption matches the open one: the same form is returned, restored from
  // minimized and made active, and nothing new is registered.
  EXPECT_EQ(OpenTestWindow(main, QStringLiteral("SINGLE STOCK LIST - ACME")), first);
  EXPECT_FALSE(MdiFrameOf(first)->isMinimized());
  EXPECT_EQ(main.MdiArea()->activeSubWindow(), MdiFrameOf(first));
  EXPECT_EQ(main.Registry().Count(), 2);
}

TEST_F(MainWindowTest, ClosingAWindowUnregistersItAndTheListFollows) {
  TfrmMainMenu& main = Start();
  TMdiChildForm* a = OpenTestWindow(main, QStringLiteral("A"));
  OpenTestWindow(main, QStringLiteral("B"));
  a->CloseWindow();
  // Closing deletes the form later, so the deferred deletions are flushed before the list and the
  // MDI area are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(main.lstWindows->count(), 1);
  EXPECT_EQ(main.lstWindows->item(0)->text(), QStringLiteral("B"));
  EXPECT_EQ(main.MdiArea()->subWindowList().size(), 1);
}

TEST_F(MainWindowTest, OpenWindowsListBringsWindowsForward) {
  TfrmMainMenu& main = Start();
  TMdiChildForm* a = OpenTestWindow(main, QStringLiteral("A"));
  TMdiChildForm* b = OpenTestWindow(main, QStringLiteral("B"));
  MdiFrameOf(a)->showMaximized();
  MdiFrameOf(b)->showMinimized();
  // The list keeps registration order, so row 1 is B. Clicking its row restores the minimized B.
  main.lstWindows->setCurrentRow(1);
  main.lstWindowsClick();
  EXPECT_FALSE(MdiFrameOf(b)->isMinimized());
  main.lstWindows->setCurrentRow(0);
  main.lstWindowsClick();
  // Bringing A forward keeps it maximized rather than restoring it.
  EXPECT_TRUE(MdiFrameOf(a)->isMaximized());
  EXPECT_EQ(main.MdiArea()->activeSubWindow(), MdiFrameOf(a));
  // A window that went away without unregistering.
  main.Registry().RegisterWindow(QStringLiteral("Gone"), nullptr);
  main.lstWindows->setCurrentRow(2);
  main.lstWindowsClick();
  EXPECT_EQ(UiTest::Texts(Kind::Message), std::vector<QString>{QStringLiteral("form doesnt exist")});
}

TEST_F(MainWindowTest, NewClosesRegisteredWindowsOnly) {
  TfrmMainMenu& main = Start();
  // Saved, so New asks nothing.
  main.Globals().PortfolioSaved = true;
  for (const char* caption : {"A", "B", "C"}) OpenTestWindow(main, QString::fromLatin1(caption));
  // Shown in the MDI area but never registered, so New must leave it.
  auto* unregistered = new TMdiChildForm(&main.Registry());
  ShowMdiChild(main.MdiArea(), unregistered, QSize(100, 100));
  main.New1Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(main.Registry().Count(), 0);
  EXPECT_EQ(main.lstWindows->count(), 0);
  // The deferred deletions are flushed first; only the unregistered child remains.
  EXPECT_EQ(main.MdiArea()->subWindowList().size(), 1);
}

TEST_F(MainWindowTest, TilingArrangesSideBySideOrOneAboveTheOther) {
  TfrmMainMenu& main = Start();
  main.resize(1000, 700);
  main.show();
  OpenTestWindow(main, QStringLiteral("A"));
  OpenTestWindow(main, QStringLiteral("B"));
  const QList<QMdiSubWindow*> frames = main.MdiArea()->subWindowList(QMdiArea::CreationOrder);
  // After this handler the frames share a top edge and the first ends left of the second.
  main.TileHorizontally1Click();
  EXPECT_EQ(frames[0]->geometry().top(), frames[1]->geometry().top());
  EXPECT_LT(frames[0]->geometry().right(), frames[1]->geometry().left());
  // After this handler they share a left edge and the first ends above the second.
  main.TileHorizontally2Click();
  EXPECT_EQ(frames[0]->geometry().left(), frames[1]->geometry().left());
  EXPECT_LT(frames[0]->geometry().bottom(), frames[1]->geometry().top());
  // Showing the window queued the About box, so the record is cleared before teardown.
  UiTest::Reset();  // the About box of the first show
}

TEST_F(MainWindowTest, TheAboutBoxShowsTheVersionOnceAtStartUp) {
  EXPECT_EQ(GetVersionString(), QStringLiteral("1.0.0.32"));
  TfrmMainMenu& main = Start();
  QStringList shown;
  bool mainWindowOnScreen = false;
  // Handles the About box when it opens: records its title and version, notes whether the main
  // window was exposed at that moment, then presses OK.
  UiTest::QueueModal([&](QDialog& dialog) {
    shown.append(dialog.windowTitle());
    shown.append(TestSupport::Child<QLabel>(&dialog, QStringLiteral("lblVersion"))->text());
    mainWindowOnScreen = main.windowHandle()->isExposed();
    TestSupport::Click(&dialog, QStringLiteral("btnOK"));
  });
  main.show();
  QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 5000);
  EXPECT_EQ(shown, (QStringList{QStringLiteral("About Zelmoor Stocks"), QStringLiteral("1.0.0.32")}));
  EXPECT_TRUE(mainWindowOnScreen);  // it opens over the window once that is on screen, not merely shown
  main.hide();
  // Showing the window a second time does not bring up the box again; only one modal is ever
  // recorded.
  main.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(UiTest::Texts(Kind::Modal).size(), 1u);
}

TEST_F(MainWindowTest, HelpOpensTheOverviewOrSaysTheFileIsMissing) {
  TfrmMainMenu& main = Start();
  // No help folder yet, so the missing-file message appears.
  main.Help1Click();
  EXPECT_EQ(UiTest::Texts(Kind::Message),
            std::vector<QString>{QStringLiteral("Cannot find the help file \"%1\".").arg(main.HelpFile())});
  // Folder and file are found whatever their letter case.
  QDir(app.Path()).mkdir(QStringLiteral("help"));
  // The help file exists only in upper case, and the contents file in a third casing, to show the
  // lookup ignores case.
  WriteBytes(app.File(QStringLiteral("help/ZELMOOR STOCKS HELP.HLP")),
             "<html><body><a name=\"Overview\"></a><h1>Overview</h1><p>Start here.</p></body></html>");
  // The contents file has a header line, one level-1 heading and one level-2 topic under it, so
  // the tree shows one top-level item.
  WriteBytes(app.File(QStringLiteral("help/Zelmoor Stocks Help.cnt")),
             ":Base Zelmoor Stocks Help.hlp\r\n1 Basics\r\n2 Overview=Overview\r\n");
  main.Help1Click();
  THelpWindow* help = CurrentHelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->CurrentTopic(), QStringLiteral("Overview"));
  EXPECT_TRUE(help->txtTopic->toPlainText().contains(QStringLiteral("Start here.")));
  EXPECT_EQ(help->tvContents->topLevelItemCount(), 1);
  help->close();
}

TEST_F(MainWindowTest, TheErrorOfTheStartUpFileOpensCentredOverTheShownWindow) {
  TfrmMainMenu& main = Start({app.File(QStringLiteral("missing.sjp"))});
  // Away from the middle of the screen, so that a box centred on the screen would show.
  main.setGeometry(30, 40, 420, 300);
  struct Seen {
    QString text;
    QPoint centre;
    bool mainShown;
  };
  std::vector<Seen> seen;
  // The real boxes this time: they are looked at and closed as they open.
  UiTest::SetTestMode(false);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!modal) return;
    const auto* box = qobject_cast<QMessageBox*>(modal);
    seen.push_back({box ? box->text() : modal->windowTitle(), modal->frameGeometry().center(), main.isVisible()});
    modal->accept();
  });
  poll.start(10);
  main.show();
  // Two boxes are expected: the load error first, then the About box.
  QTRY_COMPARE_WITH_TIMEOUT(seen.size(), size_t(2), 5000);
  poll.stop();
  UiTest::SetTestMode(true);

  EXPECT_EQ(seen[0].text, QStringLiteral("File not found."));
  EXPECT_TRUE(seen[0].mainShown);
  const QPoint offset = seen[0].centre - main.frameGeometry().center();
  // The error box is centred over the main window's frame, to within 4 pixels in Manhattan
  // distance.
  EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
  EXPECT_EQ(seen[1].text, QStringLiteral("About Zelmoor Stocks"));
}

TEST_F(MainWindowTest, EditingKeysStayWithTextAndDateFieldsAndRunTheMenuElsewhere) {
  TfrmMainMenu& main = StartWith(ExamplePortfolio);
  ShowWindow();
  QApplication::setActiveWindow(&main);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  // Opening Single Stock for the first stock gives one registered child, which holds the StartDate
  // field.
  main.lstStocks->setCurrentRow(0);
  main.SingleStock1Click();
  auto* field = main.MdiArea()->findChild<QDateTimeEdit*>(QStringLiteral("StartDate"));
  ASSERT_NE(field, nullptr);
  auto* text = field->findChild<QLineEdit*>();
  ASSERT_NE(text, nullptr);
  field->setFocus();
  QSignalSpy close(Action("Close1"), &QAction::triggered);
  QSignalSpy saveAs(Action("SaveAs1"), &QAction::triggered);
  QSignalSpy exit(Action("Exit1"), &QAction::triggered);

  // Inside the date field Ctrl+A selects all of its text, Ctrl+C copies it, and Ctrl+X fires no
  // menu action; the window and its child survive.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(text->selectedText(), text->text());
  QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text->text());
  QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(close.count() + saveAs.count() + exit.count(), 0);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.Registry().Count(), 1);

  // Anywhere else the keys are the menu's: Save As, Close, Exit.
  main.lstStocks->setFocus();
  // The Save As dialog opened by Ctrl+A is cancelled.
  UiTest::QueueSaveFileName(std::nullopt);
  QTest::keyClick(main.lstStocks, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(saveAs.count(), 1);
  QTest::keyClick(main.lstStocks, Qt::Key_C, Qt::ControlModifier);
  // Close closes the registered Single Stock window as well.
  EXPECT_EQ(close.count(), 1);
  EXPECT_EQ(main.Registry().Count(), 0);
  UiTest::QueueConfirm(false);  // Close left an unsaved "Untitled"
  QTest::keyClick(main.lstStocks, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(exit.count(), 1);
  // Exit runs once No is answered, and the window is hidden.
  EXPECT_FALSE(main.isVisible());
}

// The contents are as wide as their longest title, which would otherwise end in "...".
TEST_F(MainWindowTest, HelpContentsShowEveryTitleWhole) {
  Start();
  QDir(app.Path()).mkdir(QStringLiteral("Help"));
  for (const QString& name : {QStringLiteral("Zelmoor Stocks Help.hlp"), QStringLiteral("Zelmoor Stocks Help.cnt")}) {
    // The shipped help files from ZELMOOR_HELP_DIR are copied in under a "Help" folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMOOR_HELP_DIR "/") + name, app.File(QStringLiteral("Help/") + name)));
  }
  ShowHelp(nullptr, app.File(QStringLiteral("Help/Zelmoor Stocks Help.hlp")), QStringLiteral("Overview"));
  THelpWindow* help = CurrentHelpWindow();
  ASSERT_NE(help, nullptr);
  help->show();
  QCoreApplication::processEvents();
  const QAbstractItemView* contents = help->tvContents;
  // A contents column no wider than its viewport means no title is cut short.
  EXPECT_LE(contents->sizeHintForColumn(0), help->tvContents->viewport()->width());
  help->close();
}

TEST_F(MainWindowTest, HelpHighlightsTheTopicItShows) {
  TfrmMainMenu& main = Start();
  QDir(app.Path()).mkdir(QStringLiteral("Help"));
  for (const QString& name : {QStringLiteral("Zelmoor Stocks Help.hlp"), QStringLiteral("Zelmoor Stocks Help.cnt")}) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMOOR_HELP_DIR "/") + name, app.File(QStringLiteral("Help/") + name)));
  }
  main.Help1Click();
  THelpWindow* help = CurrentHelpWindow();
  ASSERT_NE(help, nullptr);
  const auto highlighted = [help] {
    const QTreeWidgetItem* item = help->tvContents->currentItem();
    // The title of the current tree item if it is selected, else "(none)".
    return item && item->isSelected() ? item->text(0) : QStringLiteral("(none)");
  };
  EXPECT_EQ(help->CurrentTopic(), QStringLiteral("Overview"));
  EXPECT_EQ(highlighted(), QStringLiteral("Overview"));

  // A link followed inside the text moves the highlight; so does a topic opened from the tree.
  QUrl link = help->txtTopic->source();
  link.setFragment(QStringLiteral("CommandLine"));
  // Following the CommandLine anchor inside the text moves the tree highlight to that topic's
  // entry.
  help->txtTopic->setSource(link);
  EXPECT_EQ(highlighted(), QStringLiteral("Command line"));
  help->ShowTopic(QStringLiteral("FileNew"));
  EXPECT_EQ(highlighted(), QStringLiteral("New"));

  // F1 opens the topic of the child window it is pressed in; the menu item stays with the overview.
  auto* child = new QWidget;
  // The new child carries its own help topic; once it is the active subwindow, F1 opens that
  // topic.
  Ui::SetHelpTopic(*child, QStringLiteral("ReportGraphs"));
  main.MdiArea()->setActiveSubWindow(main.MdiArea()->addSubWindow(child));
  main.HelpKeyPressed();
  EXPECT_EQ(help->CurrentTopic(), QStringLiteral("ReportGraphs"));
  // The Help menu item always returns to the overview.
  main.Help1Click();
  EXPECT_EQ(help->CurrentTopic(), QStringLiteral("Overview"));
  // Escape closes the help as it closes a dialog.
  help->show();
  // Escape hides the help window.
  QTest::keyClick(help, Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
}

// Each contents entry with a topic must have a matching anchor in the help HTML. Entries without a
// topic are headings and are skipped.
TEST(HelpFile, EveryTopicOfTheContentsIsInTheHelpFile) {
  QFile contents(QStringLiteral(ZELMOOR_HELP_DIR "/Zelmoor Stocks Help.cnt"));
  QFile topics(QStringLiteral(ZELMOOR_HELP_DIR "/Zelmoor Stocks Help.hlp"));
  ASSERT_TRUE(contents.open(QIODevice::ReadOnly) && topics.open(QIODevice::ReadOnly));
  const QString html = QString::fromLatin1(topics.readAll());
  int listed = 0;
  for (const HelpContentsEntry& entry : ParseHelpContents(QString::fromLatin1(contents.readAll()))) {
    if (entry.Topic.isEmpty()) continue;
    ++listed;
    EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"%1\">").arg(entry.Topic))) << entry.Topic.toStdString();
  }
  // Guards against a parse that finds nothing, which would otherwise pass with no checks at all.
  EXPECT_GT(listed, 0);
}

TEST(HelpContents, HeadingsAndTopics) {
  const QList<HelpContentsEntry> entries = ParseHelpContents(
      QStringLiteral(":Base Zelmoor Stocks Help.hlp\n:Title Zelmoor Stocks Help\n1 The File menu\n2 New=FileNew\n"
                     "2 Open=FileOpen@other.hlp>main\n; a comment\n"));
  // Three entries: the heading and the two topics under it.
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].Title, QStringLiteral("The File menu"));
  EXPECT_TRUE(entries[0].Topic.isEmpty());
  EXPECT_EQ(entries[1].Level, 2);
  EXPECT_EQ(entries[1].Topic, QStringLiteral("FileNew"));
  EXPECT_EQ(entries[2].Topic, QStringLiteral("FileOpen"));
}

}  // namespace
