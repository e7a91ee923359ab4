#include "Printing.h"

#include "Dialogs.h"
#include "WindowMessages.h"
#include "base/AppError.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace {

// The printers a test named; std::nullopt outside tests, where the system's printers count.
std::optional<QStringList>& TestPrinters() {
  static std::optional<QStringList> printers;
  return printers;
}

bool IsInstalled(const QString& printerName) {
  if (TestPrinters()) return TestPrinters()->contains(printerName);
  return !QPrinterInfo::printerInfo(printerName).isNull();
}

}  // namespace

void PrintingTest::UseInstalledPrinters(QStringList names) { TestPrinters() = std::move(names); }

QPrinter& Printing::ApplicationPrinter() {
  static QPrinter* printer = [] {
    auto* p = new QPrinter(QPrinter::HighResolution);
    // Under test the system's default printer is none of the test's: start with no printer chosen.
    if (TestPrinters()) p->setOutputFormat(QPrinter::PdfFormat);
    // Without a print server Qt falls back to A4; the program's pages are US Letter.
    p->setPageSize(QPageSize(QPageSize::Letter));
    p->setPageOrientation(QPageLayout::Portrait);
    return p;
  }();
  return *printer;
}

bool Printing::PrinterSetup(QWidget* parent) { return Ui::PrinterSetup(parent, ApplicationPrinter()); }

bool Printing::IsPrinterReady(const QPrinter& printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
  return !printer.printerName().isEmpty() && IsInstalled(printer.printerName());
}

bool Printing::EnsurePrinterReady(QWidget* parent) {
  if (IsPrinterReady(ApplicationPrinter())) return true;
  const bool setUp =
      Ui::Confirm(parent, QStringLiteral("No printer is set up.  Do you want to choose a printer, or a PDF file "
                                         "to print to, now?"));
  if (!setUp) return false;
  return PrinterSetup(parent) && IsPrinterReady(ApplicationPrinter());
}

void Printing::BeginPrinting(QPainter& painter, QPrinter& printer) {
  if (painter.begin(&printer)) return;
  const QString target =
      printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
  throw AppError(Messages::CannotStartPrinting(target));
}
