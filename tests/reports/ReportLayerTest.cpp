/*
 * Tests Report rendering directly. The report has two columns, and one of them is a label whose
 * caption the band's per-row callback sets. It is rendered to a PDF through a high-resolution
 * QPrinter, and the pdftotext output is compared line by line. The fixture fixes the clock so the
 * header's date is stable, and it records callback order in events. The tests cover callback order
 * across repeated renders, a page header on every page including an empty report, and a printer
 * that cannot start.
 */
#include "ReportLayer.h"
#include "ReportTestSupport.h"
#include "WindowMessages.h"
#include "base/AppError.h"
#include "base/Clock.h"

#include <QPrinter>

#include <gtest/gtest.h>

namespace {

using ReportTest::Lines;
using ReportTest::Pages;
using ReportTest::PdfText;

class ReportLayerTest : public ::testing::Test {
 protected:
  TestSupport::TempFolder folder;
  Report report;
  ReportLabel lblValue;
  // Collects "run" from the report callback and each row index from the band callback, in the
  // order they are called.
  std::vector<QString> events;

  void SetUp() override {
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 9), QTime(0, 0)); });
    report.Title = QStringLiteral("Title");
    report.AddColumn(QStringLiteral("Name"), report.Band.Expression, 0.05, 2.5);
    report.AddColumn(QStringLiteral("Value"), lblValue, 3, 2, Qt::AlignRight);
    report.Band.Labels = {&lblValue};
    report.BeforePrint = [this] { events.push_back(QStringLiteral("run")); };
    // The band callback sets lblValue before its row is drawn, so row n prints "value n*10"; index
    // 2 gives "value 20".
    report.Band.BeforePrint = [this](int index) {
      events.push_back(QString::number(index));
      lblValue.Caption = QStringLiteral("value %1").arg(index * 10);
    };
  }
  void TearDown() override { Clock::SetNowForTesting({}); }

  QString RenderToPdf(int* pageCount = nullptr) {
    const QString path = folder.File(QStringLiteral("layer.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    SetLetterPortrait(printer);
    const int pages = report.Render(printer);
    if (pageCount) *pageCount = pages;
    return PdfText(path);
  }
};

TEST_F(ReportLayerTest, EventsComeOncePerRunAndOncePerBandInOrder) {
  report.Band.Items = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
  const QStringList lines = Lines(RenderToPdf());
  EXPECT_EQ(events, (std::vector<QString>{"run", "0", "1", "2"}));
  EXPECT_EQ(lines, (QStringList{"Title", "Date: 3/9/2001 Page: 1", "Name Value", "first value 0", "second value 10",
                                "third value 20"}));
  // A second render must fire the same events again, from the report callback onward.
  events.clear();
  RenderToPdf();
  EXPECT_EQ(events, (std::vector<QString>{"run", "0", "1", "2"}));
}

TEST_F(ReportLayerTest, APageHeaderOnEveryPageAndOnAnEmptyReport) {
  int pages = 0;
  EXPECT_EQ(Lines(RenderToPdf(&pages)), (QStringList{"Title", "Date: 3/9/2001 Page: 1", "Name Value"}));
  EXPECT_EQ(pages, 1);

  // 90 rows fill three pages at the default margins; the loop strips each page's three header
  // lines and collects the rest as rows.
  for (int i = 0; i < 90; ++i) report.Band.Items.append(QStringLiteral("row %1").arg(i));
  const QStringList printed = Pages(RenderToPdf(&pages));
  ASSERT_EQ(pages, 3);
  ASSERT_EQ(printed.size(), 3);
  QStringList rows;
  for (int page = 0; page < pages; ++page) {
    const QStringList lines = Lines(printed[page]);
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{"Title", QStringLiteral("Date: 3/9/2001 Page: %1").arg(page + 1), "Name Value"}));
    rows += lines.mid(3);
  }
  ASSERT_EQ(rows.size(), 90);
  EXPECT_EQ(rows.back(), QStringLiteral("row 89 value 890"));

  // Larger margins leave room for fewer rows.
  report.Margins = {0.5, 2, 0.5, 2};
  RenderToPdf(&pages);
  EXPECT_EQ(pages, 4);
}

TEST_F(ReportLayerTest, APrinterThatCannotStartIsAnError) {
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The subfolder inside the temp folder is never created, so the printer cannot start and Render
  // must throw an AppError naming the file.
  printer.setOutputFileName(folder.File(QStringLiteral("missing/folder/x.pdf")));
  try {
    report.Render(printer);
    ADD_FAILURE() << "no error";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), Messages::CannotStartPrinting(printer.outputFileName()));
  }
}

}  // namespace
