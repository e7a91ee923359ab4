#pragma once

// A real main window with the portfolio of the worked examples (Acme Widgets with three quotes, Bolt Co
// without any), a fixed clock, and ways to print a report window to a PDF file and read it back.

#include "MainUnit.h"
#include "MainWindowStart.h"
#include "MdiChild.h"
#include "Printing.h"
#include "ReportWindow.h"
#include "TestSupport.h"
#include "WindowRegistry.h"
#include "base/Clock.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>

#include <memory>

namespace ReportTest {

inline Currency Money(double amount) { return Currency(std::llround(amount * double(CurrencyScale))); }

inline StockPtr MakeStock(const QString& name, const QString& symbol, qint32 shares, Currency paid) {
  auto stock = std::make_shared<TStock>();
  stock->Name = name;
  stock->Symbol = symbol;
  stock->SharesOwned = shares;
  stock->BoughtPrice = paid;
  return stock;
}

// The text of a PDF file as pdftotext lays it out; pages are separated by form feeds.
inline QString PdfText(const QString& path) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  EXPECT_TRUE(process.waitForFinished(30000)) << "pdftotext did not finish";
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines of a text with the blanks between words folded to one, empty lines left out.
inline QStringList Lines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString simple = line.simplified();
    if (!simple.isEmpty()) lines.append(simple);
  }
  return lines;
}

// The pages of a PDF's text.
inline QStringList Pages(const QString& text) {
  QStringList pages = text.split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

class ReportsFixture : public TestSupport::UiFixture {
 protected:
  TestSupport::TempFolder folder;
  std::unique_ptr<TfrmMainMenu> main;
  int pdfCount = 0;

  void SetUp() override {
    UiFixture::SetUp();
    qputenv("ZELMOOR_DATA_DIR", folder.Path().toLocal8Bit());
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 9), QTime(14, 15, 7)); });
    main = TestSupport::StartMainWindow(folder.Path());
    // Maximised, as the program opens it: the report windows then have the room they ask for.
    TestSupport::ShowMainWindow(*main);

    Globals().PortfolioName = QStringLiteral("My Stocks");
    Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Acme Widgets"), QStringLiteral("ACMW"), 100, Money(10.5)));
    Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Bolt Co"), QStringLiteral("BOLT"), 50, Money(20)));
    main->RefreshStockList();
    WriteHistory(
        QStringLiteral("ACMW"),
        "3\r\n3/5/2001\t4:01PM\t12.5\t-0.25\r\n3/6/2001\t4:00PM\t12.75\t0.25\r\n3/7/2001\t11:32AM\t13.1\t0.35\r\n",
        "3\r\n36955.6875\r\n36956.6979166667\r\n36957.4861111111\r\n");
  }

  void TearDown() override {
    main.reset();
    Clock::SetNowForTesting({});
    UiFixture::TearDown();
  }

  TGlobals& Globals() { return main->Globals(); }
  WindowRegistry& Registry() { return main->Registry(); }

  void WriteHistory(const QString& symbol, const QByteArray& quotes, const QByteArray& times) {
    TestSupport::WriteBytes(QDir(Globals().DataDirectory).filePath(symbol + QStringLiteral(".SJS")), quotes);
    TestSupport::WriteBytes(QDir(Globals().DataDirectory).filePath(symbol + QStringLiteral(".SJT")), times);
  }

  void SelectStock(const QString& name) {
    const int row = Globals().PortfolioStocks.IndexOf(name);
    main->lstStocks->setCurrentRow(row);
    main->lstStocks->item(row)->setSelected(true);
  }

  // The form of the active child window.
  template <typename T>
  T* ActiveForm() {
    QMdiSubWindow* frame = main->MdiArea()->activeSubWindow();
    return frame ? qobject_cast<T*>(frame->widget()) : nullptr;
  }

  int ChildWindowCount() {
    QApplication::processEvents();
    return int(main->MdiArea()->subWindowList().size());
  }

  // Fills the registry up to its limit with windows of no interest.
  void FillRegistry() {
    for (int i = Registry().Count(); i < WindowRegistry::Limit; ++i) {
      auto* window = new QWidget(main.get());
      Registry().RegisterWindow(QStringLiteral("Filler %1").arg(i), window);
    }
  }

  // Chooses a new PDF file in the window's printer setup, prints, and returns the PDF's text.
  QString PrintToPdf(TReportWindow* report) {
    const QString path = folder.File(QStringLiteral("report%1.pdf").arg(++pdfCount));
    UiTest::QueuePrinterSetup([path](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(path);
      return true;
    });
    TestSupport::Click(report, QStringLiteral("Button1"));
    TestSupport::Click(report, QStringLiteral("btnPrint"));
    return PdfText(path);
  }
};

}  // namespace ReportTest
