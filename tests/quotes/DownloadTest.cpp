/*
 * Drives the quote program's main window against a local QuoteService and checks what each
 * download stores, shows and reports. DownloadTest starts the service on a free port, points the
 * program at it and at a temporary data folder through the environment, then starts the main
 * window and fixes the clock. Helpers hold the first request back so that a test can act while the
 * download waits, and ProgressTexts records every step text a progress window shows. The derived
 * fixtures cover a data folder locked by another program, quote sources chosen in the settings,
 * Get Price History runs, automatic history runs, and splits and dividends sent with the quotes.
 */
#include "AddStock.h"
#include "DownloadWait.h"
#include "Graph.h"
#include "GraphImage.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "ProgressBar.h"
#include "QuoteCommands.h"
#include "QuoteService.h"
#include "QuoteServiceHistory.h"
#include "QuoteWindowMessages.h"
#include "SingleStock.h"
#include "SourceAdvice.h"
#include "StockSplit.h"
#include "TestSupport.h"
#include "WindowMessages.h"
#include "WindowRegistry.h"
#include "base/BaseMessages.h"
#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/QuoteKeys.h"
#include "download/QuoteSourceSettings.h"
#include "history/HistoryCommit.h"
#include "history/HistoryMessages.h"
#include "sources/QuoteSource.h"
#include "sources/SourceMessages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::WorkedExampleAnswer;

// Records the step texts of every progress window from the moment it is shown.
class ProgressTexts : public QObject {
 public:
  // Step texts in the order the progress windows announced them; one list gathers the texts of all
  // windows, so two downloads interleave here.
  QStringList texts;

 protected:
  // Watches every object of the application and connects to a progress window on its first Show,
  // so that the texts of a window created during a download are caught from its first step onward.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* progress = qobject_cast<TfrmProgress*>(watched);
    // seen_ keeps a window from being connected twice; a window shown, hidden and shown again
    // would otherwise append each of its texts once per Show.
    if (event->type() == QEvent::Show && progress && !seen_.contains(progress)) {
      seen_.insert(progress);
      // The connection is owned by this filter as context, so it ends with the filter as well as
      // with the window.
      connect(progress, &TfrmProgress::OperationChanged, this, [this](const QString& text) { texts.append(text); });
    }
    // Returning false lets every event go on to its target; the filter only looks.
    return false;
  }

 private:
  // Windows already connected, by address; it grows for the whole test and is never pruned.
  QSet<QObject*> seen_;
};

// Fixture shared by every download test: a data folder, an application folder, the local quote
// service, the progress-text recorder and the main window, torn down in the reverse order of
// SetUp.
class DownloadTest : public TestSupport::UiFixture {
 protected:
  TempFolder data;
  TempFolder app;
  QuoteService service;
  ProgressTexts progressTexts;
  std::unique_ptr<TfrmMainMenu> w;

  void SetUp() override {
    UiFixture::SetUp();
    // Port 0 lets the system choose a free port; Address() then gives the URL the program is
    // pointed at.
    ASSERT_TRUE(service.Listen(0));
    // The environment is set before StartMainWindow, so the window sees the temporary data folder
    // and the local service from its start.
    qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
    qputenv("ZELMOOR_QUOTE_URL", service.Address().toLatin1());
    w = TestSupport::StartMainWindow(app.Path());
    w->Globals().PortfolioSaved = true;
    // Every "now" the program reads becomes a fixed afternoon time, which makes the retrieval
    // times in the .SJT files predictable.
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });
    // Installed last, after the window exists, so it records only the progress windows the test
    // itself brings about.
    qApp->installEventFilter(&progressTexts);
  }

  // The event filter goes first so that no progress window destroyed with the main window is still
  // reported to it.
  void TearDown() override {
    qApp->removeEventFilter(&progressTexts);
    // One test switches real message boxes on; putting test mode back here keeps them off for the
    // next test even if that test ends early.
    UiTest::SetTestMode(true);
    w.reset();
    // An empty function hands the clock back to real time after the window that used the fixed
    // time is gone.
    Clock::SetNowForTesting({});
    qunsetenv("ZELMOOR_QUOTE_URL");
    UiFixture::TearDown();
  }

  // Adds the stock directly to the portfolio, without the Add Stock dialog.
  void AddStock(const char* name, const char* symbol) { TestSupport::AddStockTo(*w, name, symbol); }

  // Get Quotes, and the wait for its end.
  void GetQuotes() {
    w->GetQuotes1Click();
    TestSupport::WaitForDownloadEnd(*w);
  }
  // Runs one timer tick as the download timer would, then waits like GetQuotes; a tick that starts
  // nothing ends the wait at once.
  void TimerTick() {
    w->tmrDownloadTimer();
    TestSupport::WaitForDownloadEnd(*w);
  }

  // Makes the service answer every request with these exact lines, whatever symbols were asked.
  void AnswerWith(const QByteArray& lines) {
    QuoteServiceOptions options;
    options.FixedAnswer = lines;
    service.SetOptions(options);
  }

  // Holds the first request back, runs `action` while the download waits for it, then answers it.
  void WhileTheRequestWaits(const std::function<void()>& action) {
    // Holding starts before the download, so the first request to arrive is parked at the service
    // instead of answered.
    service.SetHold(true);
    // Qt::SingleShotConnection disconnects after the first emission, so a second request, from a
    // refused download or a timer tick, does not run the action again.
    QObject::connect(
        &service, &QuoteService::RequestArrived, &service,
        [this, action] {
          // Hold is switched off before the action runs, so requests the action causes are
          // answered at once and not parked behind the first.
          service.SetHold(false);
          action();
          // Answering the held request last lets the first download go on only after the action's
          // checks are done.
          service.ReleaseHeld();
        },
        Qt::SingleShotConnection);
  }

  // Only visible windows count: a download that ended may leave its window object behind, hidden.
  std::vector<TfrmProgress*> OpenProgressWindows() const {
    std::vector<TfrmProgress*> open;
    for (TfrmProgress* progress : w->findChildren<TfrmProgress*>()) {
      if (progress->isVisible()) open.push_back(progress);
    }
    return open;
  }

  // Plain files sorted by name; QDir::Files without QDir::Hidden leaves dot-files out, such as the
  // lock file one fixture creates in this folder.
  QStringList DataFiles() const { return QDir(data.Path()).entryList(QDir::Files, QDir::Name); }
  QByteArray DataFile(const char* name) const { return ReadBytes(data.File(L(name))); }
  std::vector<QString> Errors() const { return UiTest::Texts(UiTest::Kind::Error); }
};

// The full path through the menu item: one request for both symbols, two files per symbol, the raw
// lines kept, and the step texts in order.
TEST_F(DownloadTest, GetQuotesStoresTheWorkedExampleByteForByte) {
  AddStock("Beta Mills", "BML");
  AddStock("Alpha Foods", "ZAF");
  AnswerWith(WorkedExampleAnswer);

  w->findChild<QAction*>(L("GetQuotes1"))->trigger();
  TestSupport::WaitForDownloadEnd(*w);

  ASSERT_EQ(service.Requests().size(), 1);
  // ZAF is asked before BML although BML was added first; the downloaded lines below keep the same
  // order.
  EXPECT_EQ(service.Requests().front().RequestLine, "GET /d/quotes.csv?s=ZAF+BML&f=sl1d1t1c1ohgv&e=.csv HTTP/1.0");
  EXPECT_EQ(DataFiles(), (QStringList{L("BML.SJS"), L("BML.SJT"), L("ZAF.SJS"), L("ZAF.SJT")}));
  // The fractional price "12 3/8" is 12.375 and stored as 12.38, and "-1/8" is -0.125 and stored
  // as "-.13" without a leading zero; the first line is the entry count.
  EXPECT_EQ(DataFile("ZAF.SJS"), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  // The fraction .6805555556 is the fixed time 16:20 as a share of a day, 980 of 1440 minutes; the
  // whole part counts days from the same epoch StoreOldHistory uses below.
  EXPECT_EQ(DataFile("ZAF.SJT"), QByteArray("1\r\n36957.6805555556\r\n"));
  EXPECT_EQ(DataFile("BML.SJS"), QByteArray("1\r\n3/7/2001\t3:58pm\t31.05\t0.45\r\n"));
  EXPECT_EQ(DataFile("BML.SJT"), QByteArray("1\r\n36957.6805555556\r\n"));
  // The answer lines are kept exactly as served, quotes and fractions included, one entry per
  // symbol.
  EXPECT_EQ(w->DownloadedLines(),
            (QStringList{L("\"ZAF\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,12 1/2,12 1/2,12 1/4,104300"),
                         L("\"BML\",31.05,\"3/7/2001\",\"3:58pm\",+0.45,30.60,31.20,30.55,5200")}));
  // The requesting step is announced twice before retrieving starts; a change in the step order
  // shows up here.
  EXPECT_EQ(progressTexts.texts, (QStringList{Messages::RequestingInformation(), Messages::RequestingInformation(),
                                              Messages::RetrievingInformation(), Messages::ProcessingInformation(),
                                              Messages::UpdatingOpenStockLists(), Messages::Finished()}));
  EXPECT_TRUE(OpenProgressWindows().empty());
  EXPECT_TRUE(Errors().empty());
  // Storing quotes does not mark the portfolio as changed.
  EXPECT_TRUE(w->Globals().PortfolioSaved);
}

// Windows opened before the download are refreshed from the new files: the single-stock grid gets
// the stored price and change, and the graph redraws.
TEST_F(DownloadTest, OpenSingleStockAndGraphWindowsShowTheNewQuotes) {
  AddStock("Beta Mills", "BML");
  AddStock("Alpha Foods", "ZAF");
  AnswerWith(WorkedExampleAnswer);
  w->lstStocks->setCurrentRow(0);
  w->SingleStock1Click();
  w->Graphs1Click();
  ASSERT_EQ(w->Registry().Count(), 2);
  TfrmSingleStock* single = w->Registry().WindowsOfType<TfrmSingleStock>().front();
  TfrmGraphs* graph = w->Registry().WindowsOfType<TfrmGraphs>().front();
  graph->cbxStock->setCurrentIndex(0);
  // The surface before the download is kept to show afterwards that the graph was drawn again.
  const QImage before = graph->TheGraph->Surface();
  ASSERT_FALSE(before.isNull());

  GetQuotes();

  ASSERT_EQ(single->grdQuotes->rowCount(), 1);
  ASSERT_NE(single->grdQuotes->item(0, 2), nullptr);
  EXPECT_EQ(single->grdQuotes->item(0, 2)->text(), QStringLiteral("12.38"));
  EXPECT_EQ(single->grdQuotes->item(0, 3)->text(), QStringLiteral("-.13"));
  // The single entry of Alpha Foods now runs as a line across the whole graph.
  EXPECT_NE(graph->TheGraph->Surface(), before);
  EXPECT_TRUE(Errors().empty());
}

// Checks the progress window's look while its first request is held at the service, when it can
// still be inspected.
TEST_F(DownloadTest, TheProgressWindow) {
  AddStock("Alpha Foods", "ZAF");
  WhileTheRequestWaits([this] {
    ASSERT_EQ(OpenProgressWindows().size(), 1u);
    TfrmProgress* progress = OpenProgressWindows().front();
    EXPECT_EQ(progress->windowTitle(), L("Progress"));
    // A fixed size in pixels, so a layout change that resizes the window fails here.
    EXPECT_EQ(progress->size(), QSize(349, 91));
    // None of the window-manager buttons may be offered; only the Cancel button ends the window.
    EXPECT_FALSE(progress->windowFlags() &
                 (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(progress->lblOperation->font().pixelSize(), 16);
    EXPECT_TRUE(progress->lblOperation->font().bold());
    EXPECT_EQ(progress->lblOperation->text(), Messages::RequestingInformation());
    // The bar goes over the symbols of the download.
    EXPECT_EQ(progress->prgProgress->minimum(), 0);
    EXPECT_EQ(progress->prgProgress->maximum(), 1);
    EXPECT_EQ(progress->prgProgress->text(), L("0 of 1 symbols"));
    EXPECT_EQ(progress->btnCancel->text(), L("Cancel"));
  });
  GetQuotes();
}

// A 404 answer gives one error naming the source and stores nothing; the progress window stays at
// the requesting step until Cancel closes it.
TEST_F(DownloadTest, ANotFoundAnswerIsShownAndNothingStored) {
  AddStock("Alpha Foods", "ZAF");
  QuoteServiceOptions options;
  options.Status = 404;
  service.SetOptions(options);

  GetQuotes();

  // The service may have changed: the message says so and points to the Quote Sources window.
  EXPECT_EQ(Errors(), std::vector<QString>{Messages::QuoteSourceNotFound(ClassicQuoteSourceName())});
  EXPECT_TRUE(DataFiles().isEmpty());
  EXPECT_TRUE(w->DownloadedLines().isEmpty());
  // After an error the window stays open, unlike after a finished download.
  ASSERT_EQ(OpenProgressWindows().size(), 1u);
  TfrmProgress* progress = OpenProgressWindows().front();
  EXPECT_EQ(progress->lblOperation->text(), Messages::RequestingInformation());
  TestSupport::Click(progress, L("btnCancel"));
  EXPECT_TRUE(OpenProgressWindows().empty());
}

// Neither Get Quotes nor a timer tick with an empty portfolio sends a request or creates a
// progress window at all.
TEST_F(DownloadTest, AnEmptyPortfolioDownloadsNothing) {
  GetQuotes();
  w->tmrDownloadTimer();
  EXPECT_TRUE(service.Requests().isEmpty());
  // findChildren also counts hidden windows, so this proves no window was ever made, not just that
  // none is shown.
  EXPECT_TRUE(w->findChildren<TfrmProgress*>().isEmpty());
  EXPECT_TRUE(Errors().empty());
}

// An empty answer is no error: it clears the previous run's lines, stores nothing and ends with
// the Finished step, closing the window.
TEST_F(DownloadTest, AnEmptyAnswerEndsTheDownloadQuietly) {
  AddStock("Alpha Foods", "ZAF");
  // Lines from an earlier run are planted to show that an empty answer replaces them with nothing
  // rather than keeping them.
  w->DownloadedLines() = QStringList{L("lines of an earlier download")};
  AnswerWith("");
  GetQuotes();
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(w->DownloadedLines().isEmpty());
  EXPECT_TRUE(DataFiles().isEmpty());
  EXPECT_TRUE(OpenProgressWindows().empty());
  EXPECT_EQ(progressTexts.texts.back(), Messages::Finished());
}

// A symbol that would climb out of the data folder as a file name is refused alone with an error,
// while the other symbol in the same answer is stored.
TEST_F(DownloadTest, ASymbolThatCannotNameAFileIsReportedAndTheOthersStored) {
  AddStock("Alpha Foods", "ZAF");
  AddStock("Parent", "../X");
  AnswerWith("\"../X\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1\r\n" + WorkedExampleAnswer);
  GetQuotes();
  EXPECT_EQ(Errors(), std::vector<QString>{L("The symbol \"../X\" cannot name a quote history file.")});
  EXPECT_EQ(DataFiles(), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
  ASSERT_EQ(OpenProgressWindows().size(), 1u);
  // The bar still counts both symbols, the refused one included; the window stays because an error
  // was shown.
  EXPECT_EQ(OpenProgressWindows().front()->prgProgress->maximum(), 2);
}

// Cancel during the wait closes only the window: the download still takes the answer and stores
// the quote, without an error.
TEST_F(DownloadTest, CancelWhileTheRequestWaitsLetsTheDownloadFinishWithoutItsWindow) {
  AddStock("Alpha Foods", "ZAF");
  AnswerWith(WorkedExampleAnswer);
  WhileTheRequestWaits([this] { TestSupport::Click(OpenProgressWindows().front(), L("btnCancel")); });
  GetQuotes();
  EXPECT_TRUE(OpenProgressWindows().empty());
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(DataFile("ZAF.SJS"), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
}

// A second Get Quotes while the first waits is refused as busy; the first download still finishes
// and closes its own window, and the refused window stays stopped.
TEST_F(DownloadTest, ASecondDownloadWhileOneWaitsIsRefusedAndTheFirstFinishes) {
  AddStock("Alpha Foods", "ZAF");
  AnswerWith(WorkedExampleAnswer);
  TfrmProgress* first = nullptr;
  bool firstCameForward = false;
  WhileTheRequestWaits([&] {
    first = OpenProgressWindows().front();
    w->findChild<QAction*>(L("GetQuotes1"))->trigger();
    // The running download's window comes in front of the refused one.
    firstCameForward = QTest::qWaitFor([&] { return QApplication::activeWindow() == first; }, 2000);
  });
  GetQuotes();
  EXPECT_TRUE(firstCameForward);

  EXPECT_EQ(Errors(), std::vector<QString>{Messages::ErrorReportText(Messages::HttpClientBusy())});
  for (const ServedRequest& request : service.Requests()) EXPECT_FALSE(request.Target.contains("NOPE"));
  EXPECT_EQ(DataFile("ZAF.SJS"), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  // Two lines, as in the worked example, so the refused start did not clear or replace the running
  // download's lines.
  EXPECT_EQ(w->DownloadedLines().size(), 2);
  // The first download closed its own window; the refused one stays until its "Cancel".
  ASSERT_EQ(OpenProgressWindows().size(), 1u);
  TfrmProgress* second = OpenProgressWindows().front();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->lblOperation->text(), Messages::RequestingInformation());
  EXPECT_EQ(second->CurrentState(), TfrmProgress::State::Stopped);
  EXPECT_EQ(second->lblState->toolTip(), Messages::DownloadStopped(Messages::HttpClientBusy()));
  EXPECT_EQ(second->parentWidget(), w.get());
}

// Exit while the request is held ends the download without storing anything; the window object is
// still held by the fixture, so its portfolio can be read afterwards.
TEST_F(DownloadTest, ClosingTheMainWindowWhileTheRequestWaitsGivesTheDownloadUp) {
  AddStock("Alpha Foods", "ZAF");
  AnswerWith(WorkedExampleAnswer);
  WhileTheRequestWaits([this] { w->findChild<QAction*>(L("Exit1"))->trigger(); });
  GetQuotes();
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(DataFiles().isEmpty());
  EXPECT_TRUE(w->DownloadedLines().isEmpty());
  EXPECT_TRUE(OpenProgressWindows().empty());
  // The portfolio keeps its one stock: giving the download up does not clear it.
  EXPECT_EQ(w->Globals().PortfolioStocks.Count(), 1);
}

// Switching the timer on starts a full period, with no download right away.
TEST_F(DownloadTest, TheTimerFirstDownloadsOnePeriodAfterItWasSwitchedOn) {
  AddStock("Alpha Foods", "ZAF");
  AnswerWith(WorkedExampleAnswer);
  w->Globals().DownloadInterval = 5;
  w->RefreshStockList();
  QTimer* timer = w->DownloadTimer();
  EXPECT_TRUE(timer->isActive());
  // A five-minute interval in milliseconds: 5 × 60 × 1000 = 300000.
  EXPECT_EQ(timer->interval(), 300000);
  // More than 290000 ms left shows the timer was just started, not partway through an older
  // period.
  EXPECT_GT(timer->remainingTime(), 290000);
  QCoreApplication::processEvents();
  EXPECT_TRUE(service.Requests().isEmpty());

  // A short period stands in for the five minutes; the first tick ends the test's waiting.
  timer->setInterval(20);
  // Connected after the program's own handling of the timer, so the first tick both starts the
  // download and stops the timer, which ends qWaitFor.
  QObject::connect(timer, &QTimer::timeout, timer, &QTimer::stop);
  ASSERT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000));
  TestSupport::WaitForDownloadEnd(*w);
  for (const ServedRequest& request : service.Requests()) EXPECT_FALSE(request.Target.contains("NOPE"));
  EXPECT_EQ(DataFile("ZAF.SJS"), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  EXPECT_TRUE(OpenProgressWindows().empty());
}

// A tick during a held request neither starts a second download nor opens a second progress
// window.
TEST_F(DownloadTest, ATimerTickWhileADownloadWaitsDoesNothing) {
  AddStock("Alpha Foods", "ZAF");
  AnswerWith(WorkedExampleAnswer);
  size_t windowsAfterTick = 0;
  WhileTheRequestWaits([&] {
    w->tmrDownloadTimer();
    windowsAfterTick = OpenProgressWindows().size();
  });
  GetQuotes();
  EXPECT_EQ(windowsAfterTick, 1u);
  for (const ServedRequest& request : service.Requests()) EXPECT_FALSE(request.Target.contains("NOPE"));
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(OpenProgressWindows().empty());
}

// While the error box of a timer download is open, a further tick does nothing; once it is closed,
// the next tick downloads again.
TEST_F(DownloadTest, ATimerTickWhileTheLastTimerDownloadsErrorIsShownDoesNothing) {
  AddStock("Alpha Foods", "ZAF");
  QuoteServiceOptions options;
  options.Status = 503;
  service.SetOptions(options);
  // Real message boxes this time, so that a tick can come while one is open; every box is closed.
  UiTest::SetTestMode(false);
  QStringList shown;
  qsizetype requestsDuringBox = -1;
  size_t windowsDuringBox = 0;
  QTimer watch;
  QSet<QMessageBox*> seen;
  // Polls every 5 ms for the active modal message box; each box is handled once, found by its
  // address in seen.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || seen.contains(box)) return;
    seen.insert(box);
    shown.append(box->text());
    // Any box after the first is closed straight away; only the first one takes the tick.
    if (shown.size() > 1) {
      box->accept();
      return;
    }
    // The tick comes from a timer of its own, so that this one can go on closing boxes meanwhile.
    QTimer::singleShot(0, [&, box] {
      w->tmrDownloadTimer();
      requestsDuringBox = service.Requests().size();
      windowsDuringBox = OpenProgressWindows().size();
      box->accept();
    });
  });
  watch.start(5);
  TimerTick();
  watch.stop();
  UiTest::SetTestMode(true);

  // The reason phrase first, as always, then which source answered and what to try.
  const QString unavailable =
      Messages::ClassicQuoteSourceServerError(L("Service Unavailable"), ClassicQuoteSourceName(), 503);
  EXPECT_EQ(shown, QStringList{unavailable});
  // One request while the box was open: the tick during the box sent nothing.
  EXPECT_EQ(requestsDuringBox, 1);
  EXPECT_EQ(windowsDuringBox, 1u);
  // Once the box is closed, the next tick tries again.
  TimerTick();
  EXPECT_EQ(service.Requests().size(), 2);
  EXPECT_EQ(Errors(), std::vector<QString>{unavailable});
  // Two windows: each failed download leaves its progress window open, the first from the real box
  // run and the second from this tick.
  EXPECT_EQ(OpenProgressWindows().size(), 2u);
}

// Another program holds the data folder: the download waits for it without blocking the window.
class DataFolderWaitTest : public DownloadTest {
 protected:
  // A lock on the data folder held as another program would hold it; resetting the pointer
  // releases it.
  std::unique_ptr<QLockFile> other;

  void SetUp() override {
    DownloadTest::SetUp();
    AddStock("Alpha Foods", "ZAF");
    AnswerWith(WorkedExampleAnswer);
    // The lock file lies in the data folder itself; tryLock(0) takes it without waiting, or the
    // fixture fails.
    other = std::make_unique<QLockFile>(data.File(L(".zelmoor-lock")));
    ASSERT_TRUE(other->tryLock(0));
  }
  // The lock is released first, then the folder wait put back to 0 after the one test that sets it
  // to 300.
  void TearDown() override {
    other.reset();
    DataFolderLock::SetWaitForTesting(0);
    DownloadTest::TearDown();
  }

  // Starts Get Quotes and returns its progress window once the download waits for the data folder.
  TfrmProgress* StartAndWaitForTheFolder() {
    // Starts the download without waiting for its end, since the download must stay blocked on the
    // folder.
    w->GetQuotes1Click();
    const auto waiting = [this] {
      const auto open = OpenProgressWindows();
      return open.size() == 1 && open.front()->CurrentState() == TfrmProgress::State::WaitingForDataFolder;
    };
    // EXPECT rather than ASSERT, since gtest allows ASSERT only in functions returning void; a
    // timeout is reported and the caller checks for nullptr.
    EXPECT_TRUE(QTest::qWaitFor(waiting, 10000));
    // No open window means the download never reached the wait; the caller's ASSERT_NE then ends
    // the test.
    if (OpenProgressWindows().empty()) return nullptr;
    TfrmProgress* progress = OpenProgressWindows().front();
    EXPECT_EQ(progress->lblOperation->text(), Messages::ProcessingInformation());
    EXPECT_EQ(progress->prgProgress->text(), Messages::WaitingForDataFolder());
    return progress;
  }
};

TEST_F(DataFolderWaitTest, TheWindowStaysUsableAndCancelEndsTheDownloadWithNothingStored) {
  TfrmProgress* progress = StartAndWaitForTheFolder();
  ASSERT_NE(progress, nullptr);
  // The main window's commands run meanwhile.
  AddStock("Beta Mills", "BML");
  EXPECT_EQ(w->lstStocks->count(), 2);
  EXPECT_TRUE(w->DownloadRunning());
  TestSupport::Click(progress, L("btnCancel"));
  TestSupport::WaitForDownloadEnd(*w);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(DataFiles().isEmpty());
  EXPECT_TRUE(OpenProgressWindows().empty());
}

// First the folder is freed during the wait and the quotes are stored; then it is held past a 300
// ms wait, and the error names the folder and the lock's owner.
TEST_F(DataFolderWaitTest, AFolderFreedInTimeGetsTheQuotesAndOneHeldTooLongIsNamed) {
  ASSERT_NE(StartAndWaitForTheFolder(), nullptr);
  other->unlock();
  TestSupport::WaitForDownloadEnd(*w);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(DataFile("ZAF.SJS"), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  EXPECT_TRUE(OpenProgressWindows().empty());

  // The lock is taken again; the second download must find the folder held for longer than the
  // wait allows.
  ASSERT_TRUE(other->tryLock(0));
  // The wait is shortened to 300 ms so that the held folder fails the download quickly.
  DataFolderLock::SetWaitForTesting(300);
  AnswerWith("\"ZAF\",13,\"3/8/2001\",\"4:01pm\",0.62,12,13,12,100\r\n");
  GetQuotes();
  qint64 pid = 0;
  QString host;
  QString program;
  // The owner's process id, host and program are read from the lock file, as the error message
  // must quote them.
  ASSERT_TRUE(other->getLockInfo(&pid, &host, &program));
  EXPECT_EQ(Errors(), std::vector<QString>{Messages::ErrorReportText(
                          Messages::DataFolderInUse(QDir::toNativeSeparators(data.Path()), program, pid, host))});
  EXPECT_EQ(DataFile("ZAF.SJS"), QByteArray("1\r\n3/7/2001\t4:01pm\t12.38\t-.13\r\n"));
  // The progress window stays, and says what stopped the download.
  ASSERT_EQ(OpenProgressWindows().size(), 1u);
  TfrmProgress* progress = OpenProgressWindows().front();
  EXPECT_EQ(progress->CurrentState(), TfrmProgress::State::Stopped);
  EXPECT_FALSE(progress->lblState->isHidden());
  EXPECT_TRUE(progress->lblState->toolTip().contains(program));
}

// A history whose two files disagree is refused for its symbol alone; the open single-stock window
// asks to repair it, is refused once, then accepts after the download.
TEST_F(DownloadTest, ADamagedHistoryIsRefusedAloneAndItsWindowOffersTheRepair) {
  AddStock("Beta Mills", "BML");
  AddStock("Alpha Foods", "ZAF");
  // A quote file that lost its retrieval time file's last line.
  TestSupport::WriteBytes(data.File(L("ZAF.SJS")), "2\r\n3/5/2001\t4:01pm\t12.5\t0\r\n3/6/2001\t4:00pm\t13\t0\r\n");
  TestSupport::WriteBytes(data.File(L("ZAF.SJT")), "1\r\n36955.6875\r\n");
  const QString damage = L("The quote history of ZAF is damaged: %1 has 3 lines but %2 has 2")
                             .arg(data.File(L("ZAF.SJS")), data.File(L("ZAF.SJT")));
  AnswerWith(WorkedExampleAnswer);
  w->lstStocks->setCurrentRow(0);
  // The first confirm, asked when the window opens, is declined, so the window shows no quotes.
  UiTest::QueueConfirm(false);
  w->SingleStock1Click();
  TfrmSingleStock* single = w->Registry().WindowsOfType<TfrmSingleStock>().front();
  EXPECT_EQ(single->grdQuotes->item(0, 0), nullptr);

  // The download stores Beta Mills and names Alpha Foods' files; the window asks again, and repairs.
  UiTest::QueueConfirm(true);
  GetQuotes();
  EXPECT_EQ(DataFile("BML.SJS"), QByteArray("1\r\n3/7/2001\t3:58pm\t31.05\t0.45\r\n"));
  // The repair is asked twice with the same text: once at opening, declined, and once after the
  // download, accepted.
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Confirm), std::vector<QString>(2, Messages::AskRepairHistory(damage)));
  EXPECT_EQ(Errors(), std::vector<QString>{Messages::ErrorReportText(
                          Messages::QuotesNotStored(L("ZAF"), data.File(L("ZAF.SJS")), damage))});
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Message),
            std::vector<QString>{Messages::HistoryRepaired(
                L("ZAF"), {data.File(L("ZAF.SJS.damaged")), data.File(L("ZAF.SJT.damaged"))})});
  ASSERT_EQ(single->grdQuotes->rowCount(), 1);
  EXPECT_EQ(single->grdQuotes->item(0, 2)->text(), L("12.5"));
  // The damaged quote file is kept byte for byte under a .damaged name.
  EXPECT_EQ(DataFile("ZAF.SJS.damaged"), QByteArray("2\r\n3/5/2001\t4:01pm\t12.5\t0\r\n3/6/2001\t4:00pm\t13\t0\r\n"));
}

// The graph window asks the same repair question when it shows a stock whose quote file has no
// time file.
TEST_F(DownloadTest, TheGraphOfADamagedHistoryOffersTheRepair) {
  AddStock("Alpha Foods", "ZAF");
  TestSupport::WriteBytes(data.File(L("ZAF.SJS")), "1\r\n3/5/2001\t4:01pm\t12.5\t0\r\n");
  w->Graphs1Click();
  TfrmGraphs* graph = w->Registry().WindowsOfType<TfrmGraphs>().front();
  const QImage before = graph->TheGraph->Surface();
  UiTest::QueueConfirm(true);
  graph->cbxStock->setCurrentIndex(0);
  ASSERT_EQ(UiTest::Texts(UiTest::Kind::Confirm).size(), 1u);
  EXPECT_TRUE(Errors().empty());
  // After the repair both files hold only the entry count 0.
  EXPECT_EQ(DataFile("ZAF.SJS"), QByteArray("0\r\n"));
  EXPECT_EQ(DataFile("ZAF.SJT"), QByteArray("0\r\n"));
  EXPECT_EQ(DataFile("ZAF.SJS.damaged"), QByteArray("1\r\n3/5/2001\t4:01pm\t12.5\t0\r\n"));
}

// ---- Downloads from a quote source chosen in the settings ----

class SourceDownloadTest : public DownloadTest {
 protected:
  // Stands in for the user's configuration folder, so that source settings and keys land in a
  // temporary place.
  TempFolder configuration;
  const QString key = L("SECRETKEY42");

  // Read when the fixture object is built, before SetUp changes the variable, so TearDown can put
  // it back.
  const QByteArray configurationBefore = qgetenv("XDG_CONFIG_HOME");

  // The quote URL variable is removed so that the source chosen in the settings is used, and the
  // configuration folder points at the temporary one.
  void SetUp() override {
    DownloadTest::SetUp();
    qunsetenv("ZELMOOR_QUOTE_URL");
    // QStandardPaths reads XDG_CONFIG_HOME for the configuration location on Linux.
    qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
    // Keys then go to the settings file, which StoreKey checks as KeyPlace::SettingsFile.
    QuoteKeys::UseDesktopStore(false);
  }
  void TearDown() override {
    DownloadTest::TearDown();
    qputenv("XDG_CONFIG_HOME", configurationBefore);
  }

  // A copy of a built-in source at the local service, made the active source, with the key stored.
  QuoteSource UseSource(const char* builtIn, int perMinute, const QString& address = {}) {
    // With no address given, the copy points at the local service; a given address is used as it
    // stands.
    QuoteSource source =
        QuoteSourceAt(*FindBuiltInQuoteSource(L(builtIn)), address.isEmpty() ? service.Address() : address);
    source.Name = L(builtIn) + L(" here");
    source.RequestsPerMinute = perMinute;
    QuoteSourceSettings settings;
    // An empty first argument saves the source as new rather than replacing a named one.
    settings.SaveUserSource({}, source);
    settings.SetActiveSourceName(source.Name);
    return source;
  }
  // Get Quotes that gets nothing from any source of the order: the window that offers other sources says
  // why, in the error box's place. Its reasons, as it shows them.
  QString GetQuotesAdvised() {
    QString why;
    // The modal window is answered by reading its reason text; the queued handler replaces the
    // error box that would otherwise be recorded.
    UiTest::QueueModal([&why](QDialog& dialog) { why = static_cast<TfrmSourceAdvice&>(dialog).lblWhy->text(); });
    GetQuotes();
    EXPECT_TRUE(Errors().empty());
    return why;
  }
  void StoreKey(const QString& source) {
    QuoteSourceSettings settings;
    EXPECT_EQ(TestSupport::WriteKey(settings, source, key), KeyPlace::SettingsFile);
  }
  // Sets the service to speak the given protocol with fixed prices; protocols with a key expect
  // the fixture's key, and change may adjust the options last.
  void ServeProtocol(QuoteProtocol protocol, const std::function<void(QuoteServiceOptions&)>& change = {}) {
    QuoteServiceOptions options;
    options.Protocol = protocol;
    // With prices held still, repeated downloads give the same stored values.
    options.MovePrices = false;
    if (QuoteProtocolHasKey(protocol)) options.Key = key.toLatin1();
    if (change) change(options);
    service.SetOptions(options);
  }
};

// With the service's limit after one answer, two requests go out: the first symbol is stored, the
// second hits the limit, and one error names both the limit and what was stored.
TEST_F(SourceDownloadTest, TheLimitIsShownOnceWithWhatWasStoredBeforeIt) {
  AddStock("Alpha Foods", "ZAF");
  AddStock("Beta Mills", "BML");
  AddStock("Cobalt", "CCC");
  const QuoteSource source = UseSource("Finnhub", 60);
  StoreKey(source.Name);
  // LimitAfter = 1 makes the second request the one refused.
  ServeProtocol(QuoteProtocol::Finnhub, [](QuoteServiceOptions& o) { o.LimitAfter = 1; });

  GetQuotes();

  // Two requests for three stocks: after the refusal no third symbol is asked.
  EXPECT_EQ(service.Requests().size(), 2);
  EXPECT_TRUE(service.Requests().front().Target.contains("token=" + key.toLatin1()));
  const QString limit = Messages::QuoteSourceLimitReached(
      source.Name, L("API limit reached. Please try again later. Remaining Limit: 0"));
  EXPECT_EQ(Errors(), std::vector<QString>{Messages::ErrorReportText(limit) + L("\n") +
                                           Messages::QuotesStoredBeforeStop({L("ZAF")})});
  EXPECT_EQ(DataFiles(), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
  ASSERT_EQ(OpenProgressWindows().size(), 1u);
  // The bar stops at 2 of 3: the refused symbol counts as done, the third does not.
  EXPECT_EQ(OpenProgressWindows().front()->prgProgress->text(), L("2 of 3 symbols"));
}

// The key is stored only in the settings file, unreadable to group and others; an error that
// quotes it back shows "(key)" in its place, and the saved portfolio never contains it.
TEST_F(SourceDownloadTest, TheKeyStaysInTheSettingsFileAloneAndOutOfEveryMessage) {
  AddStock("Alpha Foods", "ZAF");
  const QuoteSource source = UseSource("Twelve Data", 0);
  StoreKey(source.Name);
  const QString settingsFile = QuoteSourceSettings::DefaultFile();
  // Every group and other permission bit; the settings file may have none of them.
  const QFile::Permissions others =
      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFile::permissions(settingsFile) & others, QFile::Permissions());

  // The service refuses the key and quotes it back: the message names the source and hides the key.
  service.SetResponder([this](const ServedRequest&) {
    return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{\"code\":401,\"status\":\"error\","
           "\"message\":\"the key " +
           key.toLatin1() + " is not valid\"}";
  });
  // The responder answers 200 but with a JSON error that repeats the key inside its message.
  const QString why = GetQuotesAdvised();
  // Twelve Data counts requests a day: this one is counted for the next download.
  EXPECT_EQ(QuoteSourceSettings().RequestsMadeOn(source.Name, Clock::Today()), 1);
  // The key inside the service's message is replaced by "(key)" before the text reaches any
  // window.
  EXPECT_EQ(why, Messages::SourceAdviceWhy({source.Name}, Messages::ErrorReportText(Messages::QuoteSourceKeyRefused(
                                                              source.Name, L("the key (key) is not valid")))));

  w->Globals().PortfolioFileName = app.File(L("portfolio.sjp"));
  w->SavePortfolio();
  EXPECT_FALSE(ReadBytes(app.File(L("portfolio.sjp"))).contains(key.toLatin1()));
  EXPECT_EQ(QuoteSourceSettings().FileKey(source.Name), key);
}

// A source that needs a key, with none stored, gives an error with the help address and sends no
// request; a port with nothing listening gives the advice window naming the address that failed.
TEST_F(SourceDownloadTest, AMissingKeyOrAServiceThatCannotBeReachedIsNamedWithWhereToLook) {
  AddStock("Alpha Foods", "ZAF");
  const QuoteSource alpha = UseSource("Alpha Vantage", 0);
  GetQuotes();
  EXPECT_EQ(Errors(), std::vector<QString>{
                          Messages::ErrorReportText(Messages::QuoteSourceKeyMissing(alpha.Name, alpha.KeyHelpUrl))});
  EXPECT_TRUE(service.Requests().isEmpty());

  // Listening on a free port and closing at once gives a port where a connection is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString address = L("http://127.0.0.1:%1").arg(closed.serverPort());
  // mid(7) below drops the seven-character scheme prefix, leaving host and port as the message
  // shows them.
  closed.close();
  const QuoteSource yahoo = UseSource("Yahoo Finance chart", 0, address);
  // Clears the error recorded by the first half, so the second half's empty-error check stands
  // alone.
  UiTest::Reset();
  EXPECT_EQ(GetQuotesAdvised(),
            Messages::SourceAdviceWhy({yahoo.Name}, Messages::ErrorReportText(Messages::QuoteSourceUnreachable(
                                                        yahoo.Name, Messages::CannotConnect(address.mid(7))))));
  EXPECT_TRUE(DataFiles().isEmpty());
  // Both failed downloads left their progress windows open.
  EXPECT_EQ(OpenProgressWindows().size(), 2u);
}

// Cancel while the first quote request is held lets that request finish and store its quote, then
// asks no further symbol and closes the window.
TEST_F(SourceDownloadTest, CancelWaitsForTheOpenRequestAndKeepsItsQuote) {
  AddStock("Alpha Foods", "ZAF");
  AddStock("Beta Mills", "BML");
  AddStock("Cobalt", "CCC");
  QuoteSource source = UseSource("Yahoo Finance chart", 60);
  // Only the quote requests are watched here, not the cookie and crumb asked before them.
  source.FirstRequests.clear();
  // With the crumb and first requests removed, the first request held is the first quote request.
  source.Url.remove(L("&crumb={crumb}"));
  QuoteSourceSettings().SaveUserSource(source.Name, source);
  ServeProtocol(QuoteProtocol::YahooChart);
  // The Cancel click happens while the first symbol's request is parked at the service.
  WhileTheRequestWaits([this] { TestSupport::Click(OpenProgressWindows().front(), L("btnCancel")); });
  GetQuotes();
  for (const ServedRequest& request : service.Requests()) EXPECT_FALSE(request.Target.contains("NOPE"));
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(DataFiles(), (QStringList{L("ZAF.SJS"), L("ZAF.SJT")}));
  EXPECT_TRUE(OpenProgressWindows().empty());
}

// After a download that stores only ZAF, only the windows showing ZAF reload; the Beta Mills
// window and graph stay as they were, though Beta Mills' files changed underneath them.
TEST_F(SourceDownloadTest, OnlyTheWindowsOfTheStoredSymbolsLookAgain) {
  // The classic service is used again here, so the fixed answer with ZAF alone applies.
  qputenv("ZELMOOR_QUOTE_URL", service.Address().toLatin1());
  AddStock("Beta Mills", "BML");
  AddStock("Alpha Foods", "ZAF");
  AnswerWith("\"ZAF\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,12 1/2,12 1/2,12 1/4,104300\r\n");
  for (int row : {0, 1}) {
    w->lstStocks->setCurrentRow(row);
    w->SingleStock1Click();
  }
  w->Graphs1Click();
  const auto singles = w->Registry().WindowsOfType<TfrmSingleStock>();
  ASSERT_EQ(singles.size(), 2u);
  TfrmGraphs* graph = w->Registry().WindowsOfType<TfrmGraphs>().front();
  graph->cbxStock->setCurrentIndex(1);  // Beta Mills
  // Beta Mills' history changes behind the windows' backs; the download does not store it.
  TestSupport::WriteBytes(data.File(L("BML.SJS")), "1\r\n3/6/2001\t4:00pm\t31\t0\r\n");
  // Files for Beta Mills are written after its windows loaded, so a reload would show them.
  TestSupport::WriteBytes(data.File(L("BML.SJT")), "1\r\n36956.5\r\n");
  const QImage before = graph->TheGraph->Surface();

  GetQuotes();

  EXPECT_TRUE(Errors().empty());
  // The registry's order is not relied on; each window is picked by its symbol.
  TfrmSingleStock* alpha = singles[0]->StockSymbol() == L("ZAF") ? singles[0] : singles[1];
  TfrmSingleStock* beta = singles[0]->StockSymbol() == L("ZAF") ? singles[1] : singles[0];
  ASSERT_NE(alpha->grdQuotes->item(0, 2), nullptr);
  EXPECT_EQ(alpha->grdQuotes->item(0, 2)->text(), L("12.38"));
  EXPECT_EQ(beta->grdQuotes->item(0, 2), nullptr);
  // The graph shows Beta Mills, so its surface must be unchanged.
  EXPECT_EQ(graph->TheGraph->Surface(), before);
}

}  // namespace

// ---- Quotes > Get Price History... ----

class PriceHistoryTest : public SourceDownloadTest {
 protected:
  // Two stocks, ACME known and NOPE unknown at the service, with the chart source at the local
  // service and no request limit.
  void SetUp() override {
    SourceDownloadTest::SetUp();
    AddStock("Acme", "ACME");
    AddStock("Nope Ltd", "NOPE");
    UseSource("Yahoo Finance chart", 0);
    // The session of the program's today (3/7/2001, a Wednesday) is still open at the service.
    ServeProtocol(QuoteProtocol::YahooChart, [](QuoteServiceOptions& o) {
      // The service's clock sits at 11:00 in New York on the program's fixed day, inside the
      // trading session.
      o.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(11, 0), QTimeZone("America/New_York")); };
      // The service answers NOPE as an unknown symbol.
      o.UnknownSymbols = {"NOPE"};
    });
  }

  QAction* Item() const { return w->findChild<QAction*>(L("GetPriceHistory1")); }
  // A run ends with either a message or an error; both are recorded in test mode.
  bool Ended() const {
    return !UiTest::Texts(UiTest::Kind::Message).empty() || !UiTest::Texts(UiTest::Kind::Error).empty();
  }
};

// The menu item starts a background run that turns into a cancel item, adds a Cancel button to the
// status bar, and ends with one message counting the days stored and naming NOPE.
TEST_F(PriceHistoryTest, RunsInTheBackgroundAndNamesTheDaysStoredAndTheStockWithout) {
  ASSERT_NE(Item(), nullptr);
  EXPECT_EQ(Item()->text(), Messages::GetPriceHistoryItem());
  Item()->trigger();
  // The window stays usable: the run shows itself in the status bar and its item cancels it.
  EXPECT_EQ(Item()->text(), Messages::CancelPriceHistoryItem());
  ASSERT_NE(w->findChild<QPushButton*>(L("PriceHistoryCancel")), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, TestSupport::DownloadWaitMs));

  // Five years of weekdays up to yesterday, but the service's day without trade; today's session runs.
  const QDate today(2001, 3, 7);
  // The service's one day without trade inside the range is excluded from the count.
  const QDate noTrade = ServiceHistoryEventsFor(today).NoTradeDay;
  int weekdays = 0;
  // dayOfWeek runs 1 for Monday to 7 for Sunday, so <= 5 keeps weekdays; the bool adds 1 or 0.
  for (QDate day = today.addYears(-5); day < today; day = day.addDays(1))
    weekdays += day.dayOfWeek() <= 5 && day != noTrade;
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Message),
            std::vector<QString>{Messages::PriceHistoryStored(weekdays, {L("NOPE")})});
  // Only ACME gets files: dividends (.SJD), quotes and times; NOPE gets none.
  EXPECT_EQ(DataFiles(), (QStringList{L("ACME.SJD"), L("ACME.SJS"), L("ACME.SJT")}));
  EXPECT_EQ(Item()->text(), Messages::GetPriceHistoryItem());
  EXPECT_EQ(w->findChild<QPushButton*>(L("PriceHistoryCancel")), nullptr);
}

// Cancel during ACME's held history request stores what that request brings and names NOPE as not
// asked.
TEST_F(PriceHistoryTest, CancelStoresWhatCameAndNamesTheStocksNotAsked) {
  // The first request held is to be ACME's history, not the cookie and crumb asked before it.
  QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
  source.Name = L("Yahoo Finance chart here");
  source.RequestsPerMinute = 0;
  source.FirstRequests.clear();
  source.Url.remove(L("&crumb={crumb}"));
  source.History->Url.remove(L("&crumb={crumb}"));
  QuoteSourceSettings().SaveUserSource(source.Name, source);
  service.SetHold(true);
  Item()->trigger();
  // Waits until exactly one request is parked, the ACME history request.
  ASSERT_TRUE(QTest::qWaitFor([this] { return service.HeldCount() == 1; }, TestSupport::DownloadWaitMs));
  w->findChild<QPushButton*>(L("PriceHistoryCancel"))->click();
  // Hold is switched off before releasing, so nothing later is parked; by then Cancel has stopped
  // further requests.
  service.SetHold(false);
  service.ReleaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, TestSupport::DownloadWaitMs));

  for (const ServedRequest& request : service.Requests()) EXPECT_FALSE(request.Target.contains("NOPE"));
  ASSERT_EQ(UiTest::Texts(UiTest::Kind::Message).size(), 1u);
  // The message ends with the sentence naming NOPE; the whole text is printed if it does not.
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Message).front().endsWith(L("  Nothing stored for NOPE.")))
      << UiTest::Texts(UiTest::Kind::Message).front().toStdString();
  EXPECT_TRUE(QFile::exists(data.File(L("ACME.SJS"))));
}

// ---- Past prices the program fetches by itself ----

class AutomaticPriceHistoryTest : public PriceHistoryTest {
 protected:
  // Automatic runs are allowed only for these tests and switched off again before the base
  // teardown.
  void SetUp() override {
    PriceHistoryTest::SetUp();
    Quotes::PriceHistoryRun::AllowAutomaticRunsInTestMode(true);
  }
  void TearDown() override {
    Quotes::PriceHistoryRun::AllowAutomaticRunsInTestMode(false);
    PriceHistoryTest::TearDown();
  }

  // Add Stock, filled in and confirmed as the user does.
  void AddStockThroughItsWindow(const char* name, const char* symbol) {
    // The dialog is queued first, since AddStock1Click opens it modally; it is filled as a user
    // would and confirmed with OK.
    UiTest::QueueModal([name, symbol](QDialog& dialog) {
      auto& add = static_cast<TfrmAddStock&>(dialog);
      add.edtStockName->setText(L(name));
      add.edtStockSymbol->setText(L(symbol));
      add.edtBuyPrice->setText(L("10"));
      add.edtAmountOwned->setText(L("5"));
      add.btnOKClick();
    });
    w->AddStock1Click();
  }
  QString StatusMessage() const { return w->statusBar()->currentMessage(); }
  bool StatusTold() const {
    return QTest::qWaitFor([this] { return !StatusMessage().isEmpty(); }, TestSupport::DownloadWaitMs);
  }
  // Collects one entry per request whose target holds "/SYMBOL?", so a symbol asked twice appears
  // twice.
  QByteArrayList AskedSymbols() const {
    QByteArrayList asked;
    for (const ServedRequest& request : service.Requests()) {
      for (const char* symbol : {"ACME", "BOLT", "CRAB", "NOPE"})
        if (request.Target.contains(QByteArray("/") + symbol + "?")) asked.append(symbol);
    }
    return asked;
  }
  // Weekdays of the five years before the program's today, but the service's day without trade.
  static int FiveYearsOfTradingDays() {
    // Same count as the Get Price History test: weekdays of five years before the fixed day,
    // without the service's day without trade.
    const QDate today(2001, 3, 7);
    const QDate noTrade = ServiceHistoryEventsFor(today).NoTradeDay;
    int weekdays = 0;
    for (QDate day = today.addYears(-5); day < today; day = day.addDays(1))
      weekdays += day.dayOfWeek() <= 5 && day != noTrade;
    return weekdays;
  }
};

// Adding a stock starts a history run for that stock alone; a stock added while the run is held
// waits its turn and is asked after it.
TEST_F(AutomaticPriceHistoryTest, AStockAddedGetsItsPastPricesInTheBackgroundAndOneAddedMeanwhileWaitsItsTurn) {
  service.SetHold(true);
  AddStockThroughItsWindow("Bolt Works", "BOLT");
  // The window stays usable: the run shows itself in the status bar, with its Cancel, and the menu item.
  EXPECT_EQ(Item()->text(), Messages::CancelPriceHistoryItem());
  ASSERT_NE(w->findChild<QPushButton*>(L("PriceHistoryCancel")), nullptr);
  AddStockThroughItsWindow("Crab Shell", "CRAB");
  service.SetHold(false);
  service.ReleaseHeld();
  // Waits for CRAB's files and then for the item to lose its Cancel text, which marks the end of
  // the run.
  ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(data.File(L("CRAB.SJS"))); }, TestSupport::DownloadWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Item()->text().contains(L("Cancel")); }, TestSupport::DownloadWaitMs));

  // Only the stocks added were asked for, each once; the end is told in the status bar, never in a box.
  EXPECT_EQ(AskedSymbols(), (QByteArrayList{"BOLT", "CRAB"}));
  EXPECT_EQ(StatusMessage(), Messages::PriceHistoryStored(FiveYearsOfTradingDays(), {}));
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Message).empty());
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(DataFiles(),
            (QStringList{L("BOLT.SJD"), L("BOLT.SJS"), L("BOLT.SJT"), L("CRAB.SJD"), L("CRAB.SJS"), L("CRAB.SJT")}));
  EXPECT_EQ(w->findChild<QPushButton*>(L("PriceHistoryCancel")), nullptr);
}

// Opening a portfolio asks history only for stocks without any stored entry: CRAB's header-only
// file counts as empty, ACME's one entry keeps it out.
TEST_F(AutomaticPriceHistoryTest, OpeningAPortfolioAsksOnlyForTheStocksWithoutHistory) {
  TestSupport::WriteBytes(data.File(L("ACME.SJS")), "1\r\n3/6/2001\t4:00pm\t31\t0\r\n");
  TestSupport::WriteBytes(data.File(L("ACME.SJT")), "1\r\n36956.66667\r\n");
  // A history of the header alone holds nothing: its stock is asked for like one without files.
  TestSupport::WriteBytes(data.File(L("CRAB.SJS")), "0\r\n");
  // "0\r\n" is a history holding only its entry count, zero.
  TestSupport::WriteBytes(data.File(L("CRAB.SJT")), "0\r\n");
  TestSupport::AddStockTo(*w, "Crab Shell", "CRAB");
  w->Globals().PortfolioFileName = app.File(L("held.sjp"));
  w->SavePortfolio();

  // The file dialog answer is queued before Open1Click asks for it.
  UiTest::QueueOpenFileName(app.File(L("held.sjp")));
  w->Open1Click();
  ASSERT_TRUE(StatusTold());

  // Sorted, since the order of the run's requests is not part of what is checked.
  QByteArrayList asked = AskedSymbols();
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (QByteArrayList{"CRAB", "NOPE"}));
  EXPECT_EQ(StatusMessage(), Messages::PriceHistoryStored(FiveYearsOfTradingDays(), {L("NOPE")}));
  EXPECT_EQ(ReadBytes(data.File(L("ACME.SJS"))), "1\r\n3/6/2001\t4:00pm\t31\t0\r\n");
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Message).empty());
}

// With the classic source, which has no past prices, the first added stock gets one status
// message; the second gets none and no request is sent.
TEST_F(AutomaticPriceHistoryTest, ASourceWithoutPastPricesIsNamedOnceInTheStatusBarAndAsksNothing) {
  // The quote URL variable brings the classic source back for this test.
  qputenv("ZELMOOR_QUOTE_URL", service.Address().toLatin1());
  AddStockThroughItsWindow("Bolt Works", "BOLT");
  ASSERT_TRUE(StatusTold());
  EXPECT_TRUE(StatusMessage().startsWith(L("The quote source ")) && StatusMessage().contains(L("no past prices")))
      << StatusMessage().toStdString();
  // Cleared so that any later message would show.
  w->statusBar()->clearMessage();
  AddStockThroughItsWindow("Crab Shell", "CRAB");
  // Gives a second run time to post a message if one were to come.
  QTest::qWait(50);
  EXPECT_EQ(StatusMessage(), QString());
  EXPECT_EQ(Item()->text(), Messages::GetPriceHistoryItem());
  EXPECT_TRUE(service.Requests().isEmpty());
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Message).empty());
  EXPECT_TRUE(Errors().empty());
}

// ---- Splits the source reports, offered once ----

TEST_F(PriceHistoryTest, ASplitAfterTheNewestEntryIsOfferedOnceWithItsRatioAndNeverAgain) {
  // A split reported after ACME's newest entry is offered once with its 2:1 ratio and day;
  // accepting it doubles the shares and leaves the portfolio unsaved, and a second run never
  // offers it again.
  const QDate today(2001, 3, 7);
  const ServiceHistoryEvents events = ServiceHistoryEventsFor(today);
  // ACME was held, its newest entry a month before the split; the history holds nothing of NOPE.
  const QDate newest = events.SplitDay.addDays(-30);
  // Rewrites ACME's history to one entry 30 days before the split, so it can be restored for the
  // second run.
  const auto storeOldHistory = [&] {
    const QString line = newest.toString(L("M/d/yyyy")) + L("\t4:00pm\t31\t0\r\n");
    TestSupport::WriteBytes(data.File(L("ACME.SJS")), "1\r\n" + line.toLatin1());
    // The time value counts days from the 1899 epoch; .66667 is 4:00pm, 960 of 1440 minutes.
    TestSupport::WriteBytes(data.File(L("ACME.SJT")),
                            "1\r\n" + QByteArray::number(QDate(1899, 12, 30).daysTo(newest)) + ".66667\r\n");
  };
  storeOldHistory();
  StockPtr acme = w->Globals().PortfolioStocks.Stock(0);
  // 100 shares bought at 30; a 2:1 split accepted makes 200.
  acme->SharesOwned = 100;
  acme->BoughtPrice = 30;
  QStringList offered;
  // Records the ratio shown and the reported label, or an empty string when the dialog has no such
  // label, then accepts.
  UiTest::QueueModal([&offered](QDialog& dialog) {
    auto& split = static_cast<TfrmStockSplit&>(dialog);
    offered << split.edtLeftNumber->text() + L(":") + split.edtRightNumber->text()
            << (split.lblReported ? split.lblReported->text() : QString());
    split.btnOKClick();
  });
  Item()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, TestSupport::DownloadWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&offered] { return !offered.isEmpty(); }, TestSupport::DownloadWaitMs));

  EXPECT_EQ(offered.value(0), L("2:1"));
  EXPECT_TRUE(offered.value(1).contains(events.SplitDay.toString(L("M/d/yyyy")))) << offered.value(1).toStdString();
  // 100 × 2 = 200 shares after the 2:1 split.
  EXPECT_EQ(acme->SharesOwned, 200);
  // The split changed the portfolio, so it now counts as unsaved.
  EXPECT_FALSE(w->Globals().PortfolioSaved);

  // The same split again (the history back as it was, the same answer): not offered, whatever was answered.
  UiTest::Reset();
  // History restored and dividends removed, so the second run meets the same state and the same
  // answer.
  storeOldHistory();
  QFile::remove(data.File(L("ACME.SJD")));
  Item()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, TestSupport::DownloadWaitMs));
  QTest::qWait(50);
  // No dialog was asked after the reset, so the split was not offered a second time.
  EXPECT_FALSE(UiTest::HasUnanswered());
  EXPECT_EQ(acme->SharesOwned, 200);
}

// ---- Splits and dividends sent with the quotes ----

class QuoteEventsTest : public PriceHistoryTest {
 protected:
  // The fixed day of the program and the service, and the split and dividend days the service
  // reports around it.
  const QDate today{2001, 3, 7};
  const ServiceHistoryEvents events = ServiceHistoryEventsFor(today);

  // The quote source asks half a year of prices so that the service's split and dividend fall
  // inside the answer; the service options are set again without unknown symbols.
  void SetUp() override {
    PriceHistoryTest::SetUp();
    // The built-in description asks for five days; half a year reaches the service's split and dividend.
    QuoteSource source = *QuoteSourceSettings().Find(L("Yahoo Finance chart here"));
    // Replaces the five-day range in the URL of the saved source with six months.
    source.Url.replace(L("range=5d"), L("range=6mo"));
    QuoteSourceSettings().SaveUserSource(source.Name, source);
    ServeProtocol(QuoteProtocol::YahooChart, [](QuoteServiceOptions& o) {
      o.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(11, 0), QTimeZone("America/New_York")); };
    });
  }
  // ACME was held: its newest entry a month before the split.
  void StoreOldHistory() {
    // Same history as the split test: one entry 30 days before the split.
    const QDate newest = events.SplitDay.addDays(-30);
    const QString line = newest.toString(L("M/d/yyyy")) + L("\t4:00pm\t31\t0\r\n");
    TestSupport::WriteBytes(data.File(L("ACME.SJS")), "1\r\n" + line.toLatin1());
    TestSupport::WriteBytes(data.File(L("ACME.SJT")),
                            "1\r\n" + QByteArray::number(QDate(1899, 12, 30).daysTo(newest)) + ".66667\r\n");
  }
};

// A split sent with the quotes is offered once and may be declined; a dividend in the same answer
// is stored once, and a repeated answer neither offers the split again nor adds the dividend
// twice.
TEST_F(QuoteEventsTest, ASplitIsOfferedOnceWithItsRatioAndADividendStoredOnce) {
  StoreOldHistory();
  QStringList offered;
  UiTest::QueueModal([&offered](QDialog& dialog) {
    auto& split = static_cast<TfrmStockSplit&>(dialog);
    offered << split.edtLeftNumber->text() + L(":") + split.edtRightNumber->text()
            << (split.lblReported ? split.lblReported->text() : QString());
    // The split is declined here; declining also counts as offered.
    split.reject();
  });
  GetQuotes();
  ASSERT_TRUE(QTest::qWaitFor([&offered] { return !offered.isEmpty(); }, TestSupport::DownloadWaitMs));
  EXPECT_EQ(offered.value(0), L("2:1"));
  EXPECT_TRUE(offered.value(1).contains(events.SplitDay.toString(L("M/d/yyyy")))) << offered.value(1).toStdString();
  EXPECT_TRUE(Errors().empty()) << Errors().front().toStdString();
  // The dividend file begins with the dividend's ISO date and a tab, and holds one line.
  const QByteArray dividends = DataFile("ACME.SJD");
  EXPECT_TRUE(dividends.startsWith(events.DividendDay.toString(Qt::ISODate).toLatin1() + '\t')) << dividends.data();
  EXPECT_EQ(dividends.count("\r\n"), 1);

  // The same answer again, the history back as it was before: the split declined is not offered again, and the
  // dividend is not stored twice.
  UiTest::Reset();
  StoreOldHistory();
  GetQuotes();
  QTest::qWait(50);
  EXPECT_FALSE(UiTest::HasUnanswered());
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(DataFile("ACME.SJD"), dividends);
  // The restored one-entry history gains the downloaded entry, so its count reads 2.
  EXPECT_TRUE(DataFile("ACME.SJS").startsWith("2\r\n"));
}
