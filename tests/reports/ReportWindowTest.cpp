/*
 * Tests the stock-list report window that StockList1Click opens on the ReportsFixture portfolio.
 * The checks cover the toolbar's layout, zoom stepping and its limits, page navigation, and
 * printing to PDF through a queued printer setup. Printing is also tested with no printer set up
 * and with an output file that cannot be written. A further test checks that printing a Letter
 * report leaves the application printer's own paper size unchanged.
 */
#include "ReportTestSupport.h"
#include "StockListQR.h"

#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

using namespace ReportTest;
using TestSupport::Click;

class ReportWindowTest : public ReportsFixture {
 protected:
  // Goes through the main menu handler and returns the form that became active, or null if the
  // active child is not a stock-list report.
  TfrmStockListQR* OpenStockList() {
    main->StockList1Click();
    return ActiveForm<TfrmStockListQR>();
  }
};

TEST_F(ReportWindowTest, Toolbar) {
  TfrmStockListQR* report = OpenStockList();
  ASSERT_NE(report, nullptr);
  const struct {
    const char* name;
    const char* caption;
    int width;
  } buttons[] = {{"Button1", "Printer Setup", 73}, {"btnPrint", "Print", 41}, {"btnZoomIn", "+", 41},
                 {"btnZoomOut", "-", 41},          {"btnFit", "Fit", 41},     {"btnFitWidth", "Width", 41},
                 {"btnNext", "Next", 41},          {"btnPrev", "Prev", 41}};
  // Each button must lie to the right of the one before it, so the table's order is the toolbar's
  // left-to-right order; starting at -1 lets the first button sit at x 0.
  int left = -1;
  for (const auto& b : buttons) {
    auto* button = TestSupport::Child<QPushButton>(report, QLatin1String(b.name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QLatin1String(b.caption));
    EXPECT_EQ(button->width(), b.width) << b.name;
    EXPECT_EQ(button->height(), 25);
    EXPECT_GT(button->x(), left) << b.name << " is out of order";
    left = button->x();
  }
  EXPECT_TRUE(report->btnZoomIn->font().bold());
  EXPECT_EQ(report->btnZoomIn->font().pointSize(), 14);
  EXPECT_EQ(report->Panel1->height(), 27);
  // The preview fills the client area between the toolbar and the status bar.
  EXPECT_EQ(report->ThePreview->y(), report->Panel1->height());
  EXPECT_EQ(report->ThePreview->geometry().bottom() + 1, report->StatusBar1->y());
  EXPECT_EQ(report->ThePreview->width(), TReportWindow::ClientSize().width());
}

TEST_F(ReportWindowTest, ZoomStepsAndFitting) {
  TfrmStockListQR* report = OpenStockList();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->ThePreview->zoomMode(), QPrintPreviewWidget::FitToWidth);

  // From 100, ten presses step by 10 to 200. A press at 200 is refused, yet from 195 one press
  // reaches 205 and only the next is refused, so a press is refused once the zoom is already 200
  // or more.
  report->SetZoom(100);
  for (int press = 1; press <= 10; ++press) {
    Click(report, QStringLiteral("btnZoomIn"));
    EXPECT_EQ(report->Zoom(), 100 + 10 * press);
  }
  Click(report, QStringLiteral("btnZoomIn"));
  EXPECT_EQ(report->Zoom(), 200);
  report->SetZoom(195);
  Click(report, QStringLiteral("btnZoomIn"));
  EXPECT_EQ(report->Zoom(), 205);
  Click(report, QStringLiteral("btnZoomIn"));
  EXPECT_EQ(report->Zoom(), 205);

  // Eight presses take 100 down to 20 and the next is refused; from 25 one press gives 15 and then
  // stops, so zooming out is refused once the zoom is 20 or less.
  report->SetZoom(100);
  for (int press = 0; press < 8; ++press) Click(report, QStringLiteral("btnZoomOut"));
  EXPECT_EQ(report->Zoom(), 20);
  Click(report, QStringLiteral("btnZoomOut"));
  EXPECT_EQ(report->Zoom(), 20);
  report->SetZoom(25);
  Click(report, QStringLiteral("btnZoomOut"));
  EXPECT_EQ(report->Zoom(), 15);
  Click(report, QStringLiteral("btnZoomOut"));
  EXPECT_EQ(report->Zoom(), 15);

  // The preview takes 2 to 2000 per cent only.
  report->SetZoom(1);
  report->SetZoom(2001);
  EXPECT_EQ(report->Zoom(), 15);

  Click(report, QStringLiteral("btnFit"));
  EXPECT_EQ(report->ThePreview->zoomMode(), QPrintPreviewWidget::FitInView);
  const int whole = report->Zoom();
  Click(report, QStringLiteral("btnFitWidth"));
  EXPECT_EQ(report->ThePreview->zoomMode(), QPrintPreviewWidget::FitToWidth);
  // A page is taller than wide: fitting the whole page shows it smaller than fitting its width.
  EXPECT_LT(whole, report->Zoom());
}

TEST_F(ReportWindowTest, PagesAndTheirHeaders) {
  // 100 extra stocks plus the fixture's two make 102 rows, which the test expects across three
  // pages; names are padded to three digits, such as "Stock 007".
  for (int i = 0; i < 100; ++i) {
    Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Stock %1").arg(i, 3, 10, QLatin1Char('0')),
                                            QStringLiteral("S%1").arg(i), i, Money(1)));
  }
  TfrmStockListQR* report = OpenStockList();
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->PageCount(), 3);
  EXPECT_EQ(report->PageNumber(), 1);
  // Prev on the first page and Next on the last page leave the page number where it was.
  Click(report, QStringLiteral("btnPrev"));
  EXPECT_EQ(report->PageNumber(), 1);
  Click(report, QStringLiteral("btnNext"));
  Click(report, QStringLiteral("btnNext"));
  EXPECT_EQ(report->PageNumber(), 3);
  Click(report, QStringLiteral("btnNext"));
  EXPECT_EQ(report->PageNumber(), 3);
  Click(report, QStringLiteral("btnPrev"));
  EXPECT_EQ(report->PageNumber(), 2);

  // Every printed page has the header with its number; every stock is printed once.
  const QStringList pages = Pages(PrintToPdf(report));
  ASSERT_EQ(pages.size(), 3);
  int rows = 0;
  for (int page = 0; page < 3; ++page) {
    const QStringList lines = Lines(pages[page]);
    EXPECT_EQ(lines.value(0), QStringLiteral("My Stocks"));
    EXPECT_EQ(lines.value(1), QStringLiteral("Date: 3/9/2001 2:15:07 PM Page: %1").arg(page + 1));
    EXPECT_EQ(lines.value(2), QStringLiteral("Stock Name Stock Symbol Shares Price Per Share Cost"));
    // The first three lines of each page are the header, so the remaining lines are stock rows.
    rows += int(lines.size()) - 3;
  }
  EXPECT_EQ(rows, 102);
}

TEST_F(ReportWindowTest, PrintingWithoutAPrinterSaysSoAndOffersTheSetup) {
  TfrmStockListQR* report = OpenStockList();
  ASSERT_NE(report, nullptr);
  // The application printer is shared, so an empty output file name here is what the report sees
  // as no printer being set up.
  QPrinter& printer = Printing::ApplicationPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString());

  // The offer is declined, so nothing prints and exactly one confirm text is recorded.
  UiTest::QueueConfirm(false);
  Click(report, QStringLiteral("btnPrint"));
  ASSERT_EQ(UiTest::Texts(UiTest::Kind::Confirm).size(), 1u);
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Confirm).front().startsWith(QStringLiteral("No printer is set up.")));

  // Accepting the offer: the setup chooses a PDF file, the report prints there, and the choice stays.
  const QString path = folder.File(QStringLiteral("chosen.pdf"));
  UiTest::QueueConfirm(true);
  UiTest::QueuePrinterSetup([path](QPrinter& p) {
    p.setOutputFileName(path);
    return true;
  });
  Click(report, QStringLiteral("btnPrint"));
  EXPECT_TRUE(Lines(PdfText(path)).contains(QStringLiteral("Acme Widgets ACMW 100 10.50 1050.00")));
  // The PDF is deleted and printed again with nothing queued: the file reappears and the confirm
  // count only reaches two, so the chosen file stayed on the printer.
  QFile::remove(path);
  Click(report, QStringLiteral("btnPrint"));
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Confirm).size(), 2u);

  // A file that cannot be written is reported, not printed silently to nowhere.
  printer.setOutputFileName(folder.File(QStringLiteral("no such folder/report.pdf")));
  Click(report, QStringLiteral("btnPrint"));
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Error).size(), 1u);
  // Cancelling the printer setup changes nothing.
  UiTest::QueuePrinterSetup([](QPrinter&) { return false; });
  Click(report, QStringLiteral("Button1"));
  EXPECT_EQ(printer.outputFileName(), folder.File(QStringLiteral("no such folder/report.pdf")));
}

TEST_F(ReportWindowTest, PrintingKeepsThePrintersOwnPaper) {
  TfrmStockListQR* report = OpenStockList();
  ASSERT_NE(report, nullptr);
  const QString path = folder.File(QStringLiteral("a4.pdf"));
  UiTest::QueuePrinterSetup([path](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  });
  Click(report, QStringLiteral("Button1"));
  Click(report, QStringLiteral("btnPrint"));
  // The report goes on US Letter; the printer keeps A4 for what else prints on it.
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {path});
  ASSERT_TRUE(info.waitForFinished(30000));
  // pdfinfo reports US Letter as 612 x 792 points.
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("612 x 792 pts (letter)")));
  EXPECT_EQ(Printing::ApplicationPrinter().pageLayout().pageSize().id(), QPageSize::A4);
  // Restores Letter on the shared application printer so that later tests start from it.
  Printing::ApplicationPrinter().setPageSize(QPageSize(QPageSize::Letter));
}

}  // namespace
