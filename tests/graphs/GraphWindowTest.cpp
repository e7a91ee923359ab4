/*
 * Tests the graph window as a user sees it: its layout on opening, a pixel-exact drawing of a
 * worked example, the grid and colour options, the period buttons, resizing, following a portfolio
 * record, reporting a damaged history, printing to a PDF file, and opening numbered windows from
 * the main window. GraphWindowTest builds a standalone window that reads history files from a
 * temporary folder, with the clock fixed on day 129. GraphPrintTest adds a PDF printer on top of
 * it, and GraphsCommandTest starts the whole main window instead. Dialogs are answered from UiTest
 * queues, and UiTest records what each dialog was shown.
 */
#include "Graph.h"
#include "GraphCommands.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "Printing.h"
#include "TestSupport.h"
#include "WindowMessages.h"
#include "WindowRegistry.h"
#include "base/Clock.h"
#include "base/DateTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using TestSupport::Child;
using TestSupport::Click;
using TestSupport::TempFolder;

// One history entry: a retrieval time as RetrievalTimeText takes it, in the same days as DateOf,
// and the price text copied into the quote line as written.
struct Entry {
  double time;
  const char* price;
};

// Writes a symbol's two history files as the store keeps them.
void WriteHistory(const TempFolder& folder, const QString& symbol, const std::vector<Entry>& entries, int header = -1) {
  // A negative header writes the true entry count; any other value lets a test write a count that
  // disagrees with the lines, as the damaged-history test does with 5 over 3 entries.
  const QByteArray count = QByteArray::number(header < 0 ? int(entries.size()) : header) + "\r\n";
  QByteArray quotes = count;
  QByteArray times = count;
  for (const Entry& entry : entries) {
    // Every quote line has the same date and time fields, so entries differ only by price and by
    // the matching line of the times file.
    quotes += QByteArray("1/1/1900\t4:00pm\t") + entry.price + "\t0.12\r\n";
    times += RetrievalTimeText(entry.time, Locale::UnitedStates()).toLatin1() + "\r\n";
  }
  // Both files begin with the same count line.
  TestSupport::WriteBytes(folder.File(symbol + QStringLiteral(".SJS")), quotes);
  TestSupport::WriteBytes(folder.File(symbol + QStringLiteral(".SJT")), times);
}

// Prices 10, 12 and 11 retrieved on days 100.5, 110.25 and 129.9, which all fall inside the
// default range of days 99 to 129.
const std::vector<Entry> ExampleEntries = {{100.5, "10.00"}, {110.25, "12.00"}, {129.9, "11.00"}};

// Comparing through QColor lets a pixel match Qt's named colours such as Qt::black.
bool IsColor(const QImage& image, int x, int y, QColor color) { return QColor(image.pixel(x, y)) == color; }

// The columns of row y, from x0 up to x1, that show `color`.
int CountInRow(const QImage& image, int y, int x0, int x1, QColor color) {
  // The range is half open, so 0 to 540 covers a whole row of the 540-pixel graph exactly once.
  int count = 0;
  for (int x = x0; x < x1; ++x) count += IsColor(image, x, y, color) ? 1 : 0;
  return count;
}

// A graph window on its own, over a portfolio of two stocks, with today on day 129.
class GraphWindowTest : public TestSupport::UiFixture {
 protected:
  // The window's default end date follows this clock: day 129, with the begin date 30 days earlier
  // on day 99.
  void SetUp() override {
    UiFixture::SetUp();
    Clock::SetNowForTesting([] { return QDateTime(DateOf(129), QTime(15, 0)); });
    // Globex is added first, yet the stock list shows Acme Widgets at index 0.
    stocks.Add(std::make_shared<TStock>(TStock{QStringLiteral("Globex"), QStringLiteral("GLX"), 0, 0}));
    stocks.Add(std::make_shared<TStock>(TStock{QStringLiteral("Acme Widgets"), QStringLiteral("ACME"), 0, 0}));
  }
  void TearDown() override {
    // The QPointer is null if the window already deleted itself, so the window is deleted at most
    // once; deleting null does nothing.
    delete alive.data();
    // An empty function is set back so that later tests are not left on the fixed day.
    Clock::SetNowForTesting({});
    UiFixture::TearDown();
  }

  TfrmGraphs* Open() {
    // The store reads the fixture's folder on each drawing, so a history rewritten after opening
    // is seen at the next redraw.
    form = new TfrmGraphs(&registry, QuoteHistoryStore(folder.Path(), Locale::UnitedStates()));
    alive = form;
    form->FillStockList(stocks);
    form->resize(TfrmGraphs::InitialClientSize);
    form->show();
    return form;
  }
  // Shows the worked example: days 100 to 129 of Acme's three quotes.
  void ShowExample() {
    WriteHistory(folder, QStringLiteral("ACME"), ExampleEntries);
    Open();
    // The range is set before Acme is chosen, so the drawing that choosing index 0 triggers
    // already covers days 100 to 129.
    form->BeginDate->setDate(DateOf(100));
    form->cbxStock->setCurrentIndex(0);
  }
  // Renders the widget as it is shown, including the labels written over the grid lines.
  QImage Shown() const { return form->TheGraph->grab().toImage(); }

  TempFolder folder;
  WindowRegistry registry;
  PortfolioStockList stocks;
  TfrmGraphs* form = nullptr;
  QPointer<TfrmGraphs> alive;  // null once the window is gone
};

TEST_F(GraphWindowTest, OpensWithTheOptionsPanelAndNothingChosen) {
  Open();
  EXPECT_EQ(form->TheGraph->size(), QSize(540, 202));
  EXPECT_EQ(form->pnlOptions->height(), 125);
  EXPECT_EQ(form->cbxStock->currentIndex(), -1);
  EXPECT_EQ(form->cbxStock->count(), 2);
  EXPECT_EQ(form->cbxStock->itemText(0), QStringLiteral("Acme Widgets"));
  EXPECT_EQ(form->cbxStock->itemText(1), QStringLiteral("Globex"));
  EXPECT_EQ(form->BeginDate->date(), DateOf(99));
  EXPECT_EQ(form->EndDate->date(), DateOf(129));
  EXPECT_TRUE(form->cbxGrid->isChecked());
  EXPECT_EQ(form->cbxGrid->text(), QStringLiteral("Grid Lines"));
  EXPECT_EQ(form->imgColor->size(), QSize(75, 25));
  // The colour swatch starts black, checked here at its far corner.
  EXPECT_TRUE(IsColor(form->imgColor->pixmap().toImage(), 74, 24, Qt::black));
  const std::pair<const char*, const char*> buttons[] = {
      {"btnPrint", "Print"},       {"btnColor", "Color"},       {"btnWeek", "1 Week"},  {"btnMonth", "1 Month"},
      {"btnTwoMonth", "2 Months"}, {"btnSixMonth", "6 Months"}, {"btnYear", "1 Years"}, {"btnTwoYear", "2 Years"},
  };
  for (const auto& [name, text] : buttons) {
    auto* button = Child<QPushButton>(form, QString::fromLatin1(name));
    if (button) {
      EXPECT_EQ(button->text(), QString::fromLatin1(text));
    }
  }
  // Only requires that a status bar named StatusBar1 exists.
  Child<QStatusBar>(form, QStringLiteral("StatusBar1"));
  // Nothing is plotted until a stock is chosen.
  const QImage image = Shown();
  // Rows 48 and 152 hold the price line and the lowest grid line of the example; both being white
  // means nothing was drawn.
  EXPECT_EQ(CountInRow(image, 48, 0, 540, Qt::white), 540);
  EXPECT_EQ(CountInRow(image, 152, 0, 540, Qt::white), 540);
}

TEST_F(GraphWindowTest, DrawsTheWorkedExamplePixelForPixel) {
  ShowExample();
  const QImage image = Shown();
  // Thirty days on 540 pixels gives 18 pixels a day: day 100.5 lands at x = 9, and day 110.25 at
  // 10.25 * 18 ≈ 185. The highest price, 12, sits at row 202 - 202 / 1.1 ≈ 18.
  ASSERT_EQ(image.size(), QSize(540, 202));
  // Flat from the left edge to the first quote, then up to the second one.
  for (int x = 0; x <= 9; ++x) EXPECT_TRUE(IsColor(image, x, 48, Qt::black)) << x;
  // The line is one pixel thick: the rows just above and below it stay white.
  EXPECT_TRUE(IsColor(image, 0, 47, Qt::white));
  EXPECT_TRUE(IsColor(image, 0, 49, Qt::white));
  EXPECT_TRUE(IsColor(image, 185, 18, Qt::black));
  // x = 539 lies past the last quote at day 129.9 (29.9 * 18 ≈ 538), so the line is flat there at
  // price 11's row, 33.
  EXPECT_TRUE(IsColor(image, 539, 33, Qt::black));
  EXPECT_TRUE(IsColor(image, 539, 32, Qt::white));
  // Dotted grid lines: some pixels of the row set, some not, none anywhere else between them.
  for (const int y : {152, 102, 52, 2}) {
    // Grid rows lie 50 pixels apart. Between 60 and 200 of the 300 columns being set is what tells
    // a dotted line from a solid one or none.
    const int set = CountInRow(image, y, 100, 400, Qt::black);
    EXPECT_GT(set, 60) << y;
    EXPECT_LT(set, 200) << y;
  }
  // The row just above a grid line and row 127, away from both the grid and the price line, must
  // stay empty.
  EXPECT_EQ(CountInRow(image, 151, 100, 400, Qt::black), 0);
  EXPECT_EQ(CountInRow(image, 127, 0, 540, Qt::black), 0);
}

TEST_F(GraphWindowTest, WithoutGridLinesOnlyThePriceLineIsDrawn) {
  ShowExample();
  // The box starts checked, so one click turns the grid off.
  form->cbxGrid->click();
  const QImage image = Shown();
  EXPECT_EQ(CountInRow(image, 152, 0, 540, Qt::white), 540);
  EXPECT_TRUE(IsColor(image, 9, 48, Qt::black));
}

TEST_F(GraphWindowTest, TheChosenColourDrawsLineAndGridAndTheDialogReopensWithIt) {
  ShowExample();
  // The colour dialog that btnColor opens will answer red.
  UiTest::QueueColor(QColor(Qt::red));
  Click(form, QStringLiteral("btnColor"));
  QImage image = Shown();
  EXPECT_EQ(form->LineColor(), QColor(Qt::red));
  EXPECT_TRUE(IsColor(form->imgColor->pixmap().toImage(), 0, 0, Qt::red));
  EXPECT_TRUE(IsColor(form->imgColor->pixmap().toImage(), 74, 24, Qt::red));
  EXPECT_TRUE(IsColor(image, 9, 48, Qt::red));
  EXPECT_GT(CountInRow(image, 152, 100, 400, Qt::red), 60);
  // The label is written over its line in black on white: no red shows through it.
  EXPECT_EQ(CountInRow(image, 152, 2, 20, Qt::red), 0);
  EXPECT_GT(CountInRow(image, 155, 2, 40, Qt::black), 0);

  // Cancelling changes nothing, not even the picture of a history that changed meanwhile.
  WriteHistory(folder, QStringLiteral("ACME"), {{110.25, "12.00"}});
  UiTest::QueueColor(std::nullopt);
  Click(form, QStringLiteral("btnColor"));
  // The colours the dialog was opened with: black the first time, then the red chosen before.
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Color),
            (std::vector<QString>{QStringLiteral("#000000"), QStringLiteral("#ff0000")}));
  EXPECT_EQ(form->LineColor(), QColor(Qt::red));
  EXPECT_EQ(Shown(), image);
}

TEST_F(GraphWindowTest, PeriodButtonsMoveTheBeginDateBeforeTheEndDate) {
  Open();
  // Each button sets the begin date that many days before day 400 and leaves the end date alone.
  const QDate end = DateOf(400);
  form->EndDate->setDate(end);
  const std::pair<const char*, int> periods[] = {
      {"btnWeek", 7},       {"btnMonth", 30}, {"btnTwoMonth", 60},
      {"btnSixMonth", 180}, {"btnYear", 365}, {"btnTwoYear", 730},
  };
  for (const auto& [button, days] : periods) {
    Click(form, QString::fromLatin1(button));
    EXPECT_EQ(form->BeginDate->date(), end.addDays(-days)) << button;
    EXPECT_EQ(form->EndDate->date(), end) << button;
  }
}

TEST_F(GraphWindowTest, APeriodButtonRedrawsOverItsRange) {
  // A quote 50 days back is outside the first month and inside two.
  WriteHistory(folder, QStringLiteral("ACME"), {{79.5, "10"}});
  Open();
  form->cbxStock->setCurrentIndex(0);
  // The quote is 129 - 79.5 = 49.5 days back, before the default begin on day 99, so nothing is
  // drawn.
  EXPECT_EQ(CountInRow(Shown(), 18, 0, 540, Qt::black), 0);
  Click(form, QStringLiteral("btnTwoMonth"));
  // Two months begin on day 69, which includes the quote; a single quote draws a flat line over
  // the whole width, at row 18.
  EXPECT_EQ(CountInRow(Shown(), 18, 0, 540, Qt::black), 540);
}

TEST_F(GraphWindowTest, ResizingRedrawsAtTheNewSize) {
  WriteHistory(folder, QStringLiteral("ACME"), {{110.25, "12.00"}});
  Open();
  form->cbxStock->setCurrentIndex(0);
  form->resize(802, 500);
  QApplication::processEvents();
  // The graph is 2 pixels narrower and 146 pixels shorter than the window.
  ASSERT_EQ(form->TheGraph->size(), QSize(800, 354));
  EXPECT_EQ(form->TheGraph->Surface().size(), QSize(800, 354));
  // The flat line of a single quote still spans the whole width, at 1/1.1 of the new height.
  const int y = 354 - 322;
  // At the new height, 354 / 1.1 ≈ 322, so the flat line lies on row 354 - 322 = 32.
  EXPECT_EQ(CountInRow(Shown(), y, 0, 800, Qt::black), 800);

  // An image without height has nothing to draw on; growing again draws once more.
  form->resize(802, 146);
  QApplication::processEvents();
  EXPECT_EQ(form->TheGraph->height(), 0);
  EXPECT_TRUE(form->TheGraph->Surface().isNull());
  // A height of 348 gives back the 540 by 202 graph, with the flat line on row 18 again.
  form->resize(542, 348);
  QApplication::processEvents();
  EXPECT_EQ(CountInRow(Shown(), 18, 0, 540, Qt::black), 540);
}

TEST_F(GraphWindowTest, FollowsTheStockRecordAndStopsOnceTheStockIsDeleted) {
  WriteHistory(folder, QStringLiteral("ACME"), ExampleEntries);
  WriteHistory(folder, QStringLiteral("ACME2"), {{110.25, "12.00"}});
  Open();
  form->BeginDate->setDate(DateOf(100));
  form->cbxStock->setCurrentIndex(0);
  EXPECT_TRUE(IsColor(Shown(), 0, 48, Qt::black));

  // A changed symbol takes the record's new history.
  stocks.Stock(stocks.IndexOf(QStringLiteral("Acme Widgets")))->Symbol = QStringLiteral("ACME2");
  // The redraw looks the stock's record up again, so the new symbol's one quote draws a flat line
  // across the whole width.
  form->RedrawGraph();
  EXPECT_EQ(CountInRow(Shown(), 18, 0, 540, Qt::black), 540);

  // Once deleted, the stock's record is never used again: the window says so instead of drawing.
  stocks.RemoveAt(stocks.IndexOf(QStringLiteral("Acme Widgets")));
  // The removed record gives a notice in place of a drawing, and no dialog is recorded.
  form->RedrawGraph();
  EXPECT_EQ(form->TheGraph->Notice(),
            QStringLiteral("Acme Widgets has been deleted from the portfolio.  Choose another stock."));
  EXPECT_EQ(CountInRow(Shown(), 18, 0, 540, Qt::black), 0);
  EXPECT_TRUE(UiTest::Record().empty());

  // The other stocks still draw.
  WriteHistory(folder, QStringLiteral("GLX"), {{110.25, "12.00"}});
  // Choosing Globex clears the notice.
  form->cbxStock->setCurrentIndex(1);
  EXPECT_TRUE(form->TheGraph->Notice().isEmpty());
  EXPECT_EQ(CountInRow(Shown(), 18, 0, 540, Qt::black), 540);
}

TEST_F(GraphWindowTest, ADamagedHistoryIsReportedAndThePictureKept) {
  ShowExample();
  const QImage before = Shown();
  // The header now announces 5 entries over 3 lines; the error names the symbol and both counts,
  // and the last good picture stays.
  WriteHistory(folder, QStringLiteral("ACME"), ExampleEntries, 5);
  form->RedrawGraph();
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Error),
            (std::vector<QString>{QStringLiteral(
                "The quote history of ACME is damaged: its header announces 5 entries but it holds 3.")}));
  EXPECT_EQ(Shown(), before);
}

// Prints to a PDF file chosen in the printer setup, as a user without a printer would.
class GraphPrintTest : public GraphWindowTest {
 protected:
  void SetUp() override {
    GraphWindowTest::SetUp();
    // The application printer is shared between tests. A PDF printer with an empty file name
    // counts as no printer chosen, which makes Print ask first.
    QPrinter& printer = Printing::ApplicationPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());  // no printer chosen yet
  }
  void TearDown() override {
    // Clearing the file name again leaves later tests without a printer.
    Printing::ApplicationPrinter().setOutputFileName(QString());
    GraphWindowTest::TearDown();
  }
  void ChoosePdfFile(const QString& path) {
    // Print first asks whether to choose a printer; the answer is yes, and the setup dialog then
    // points the printer at the PDF file and accepts.
    UiTest::QueueConfirm(true);
    UiTest::QueuePrinterSetup([path](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(path);
      return true;
    });
  }
  static QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Waits up to 30 seconds for the program; only its standard output is returned.
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  }
};

TEST_F(GraphPrintTest, PrintsTheWindowOnOneLandscapePageAndLeavesThePrinterUpright) {
  ShowExample();
  const QString pdf = folder.File(QStringLiteral("graph.pdf"));
  ChoosePdfFile(pdf);
  Click(form, QStringLiteral("btnPrint"));
  ASSERT_TRUE(QFileInfo::exists(pdf));
  // The page is printed in landscape, but the printer is left in portrait once the job is done.
  EXPECT_EQ(Printing::ApplicationPrinter().pageLayout().orientation(), QPageLayout::Portrait);

  const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.contains(QStringLiteral("Pages:           1"))) << info.toStdString();
  // 792 by 612 points is a landscape US Letter page.
  EXPECT_TRUE(info.contains(QStringLiteral("792 x 612 pts"))) << info.toStdString();

  // The window image fills the printable width from the top left; its lower part stays blank.
  Run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("20"),
                                   QStringLiteral("-singlefile"), pdf, folder.File(QStringLiteral("page"))});
  const QImage page(folder.File(QStringLiteral("page.png")));
  // At 20 dots per inch, 11 by 8.5 inches gives 220 by 170 pixels.
  ASSERT_EQ(page.size(), QSize(220, 170));
  // Grows to the bounding box of every pixel that is not white.
  QRect printed;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (QColor(page.pixel(x, y)) != QColor(Qt::white)) printed |= QRect(x, y, 1, 1);
    }
  }
  QPageLayout landscape = Printing::ApplicationPrinter().pageLayout();
  landscape.setOrientation(QPageLayout::Landscape);
  // The printable area of the same page turned to landscape, in pixels at the same 20 dots per
  // inch.
  const QRect printable = landscape.paintRectPixels(20);
  EXPECT_NEAR(printed.left(), printable.left(), 2);
  EXPECT_NEAR(printed.top(), printable.top(), 2);
  EXPECT_NEAR(printed.width(), printable.width(), 2);
  // The image keeps the window's 542 by 348 aspect, scaled to the printable width; every edge is
  // allowed 2 pixels of rounding.
  EXPECT_NEAR(printed.height(), printable.width() * 348 / 542, 2);
}

TEST_F(GraphPrintTest, WithoutAPrinterNothingIsPrintedUnlessOneIsChosen) {
  ShowExample();
  // Declining the question must skip the printer setup and leave the orientation unchanged.
  UiTest::QueueConfirm(false);
  Click(form, QStringLiteral("btnPrint"));
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Confirm).size(), 1u);
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::PrinterSetup).empty());
  EXPECT_EQ(Printing::ApplicationPrinter().pageLayout().orientation(), QPageLayout::Portrait);
}

// Graph windows opened from the main window's Reports menu.
class GraphsCommandTest : public TestSupport::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Points the program's data folder at the temporary folder.
    qputenv("ZELMOOR_DATA_DIR", folder.Path().toLocal8Bit());
    main = TestSupport::StartMainWindow(folder.Path());
    // Maximised, as the program opens it: the graph windows then have the room they ask for.
    TestSupport::ShowMainWindow(*main);
    // The stock is added after start; a graph window lists the portfolio as it is when the window
    // opens.
    main->Globals().PortfolioStocks.Add(
        std::make_shared<TStock>(TStock{QStringLiteral("Acme"), QStringLiteral("ACME"), 0, 0}));
  }
  void TearDown() override {
    // The main window and its graph windows go first, before the fixture's own teardown.
    main.reset();
    UiFixture::TearDown();
  }
  void OpenGraph() { Child<QAction>(main.get(), QStringLiteral("Graphs1"))->trigger(); }
  std::vector<QString> Captions() const {
    std::vector<QString> captions;
    // Captions in registry order, which is the order the windows were opened in.
    for (int i = 0; i < main->Registry().Count(); ++i) captions.push_back(main->Registry().Caption(i));
    return captions;
  }

  TempFolder folder;
  std::unique_ptr<TfrmMainMenu> main;
};

TEST_F(GraphsCommandTest, EachNewWindowTakesTheSmallestFreeNumber) {
  OpenGraph();
  OpenGraph();
  EXPECT_EQ(Captions(), (std::vector<QString>{"Graphs Window (1)", "Graphs Window (2)"}));
  auto* first = qobject_cast<TfrmGraphs*>(main->Registry().Window(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Graphs Window (1)"));
  EXPECT_EQ(first->size(), TfrmGraphs::InitialClientSize);
  EXPECT_EQ(first->cbxStock->count(), 1);
  EXPECT_EQ(first->cbxStock->currentIndex(), -1);

  // Closing window 1 frees its number.
  first->CloseWindow();
  EXPECT_EQ(Captions(), (std::vector<QString>{"Graphs Window (2)"}));
  OpenGraph();
  OpenGraph();
  // The first new window takes the free number 1 and the next one takes 3; the last window opened
  // is the active one.
  EXPECT_EQ(Captions(), (std::vector<QString>{"Graphs Window (2)", "Graphs Window (1)", "Graphs Window (3)"}));
  EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget()->windowTitle(), QStringLiteral("Graphs Window (3)"));
}

TEST_F(GraphsCommandTest, TheTwentyFirstWindowIsRefused) {
  // Up to the limit, windows open without any message. One more gives only the too-many-windows
  // message, and neither the registry nor the MDI area grows.
  for (int i = 0; i < WindowRegistry::Limit; ++i) OpenGraph();
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Message).empty());
  OpenGraph();
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Message), (std::vector<QString>{Messages::TooManyWindows()}));
  EXPECT_EQ(main->Registry().Count(), WindowRegistry::Limit);
  EXPECT_EQ(main->MdiArea()->subWindowList().size(), WindowRegistry::Limit);
}

}  // namespace
