#include "Printing.h"

#include "AppError.h"
#include "Dialogs.h"
#include "Messages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

QPrinter& Printing::ApplicationPrinter() {
  static QPrinter* printer = [] {
    auto* p = new QPrinter(QPrinter::HighResolution);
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
  return !printer.printerName().isEmpty() && !QPrinterInfo::printerInfo(printer.printerName()).isNull();
}

bool Printing::EnsurePrinterReady(QWidget* parent) {
  if (IsPrinterReady(ApplicationPrinter())) return true;
  const bool setUp = Ui::Confirm(parent, QStringLiteral("No printer is set up.  Do you want to choose a printer, or a PDF file "
                                                        "to print to, now?"));
  if (!setUp) return false;
  return PrinterSetup(parent) && IsPrinterReady(ApplicationPrinter());
}

void Printing::BeginPrinting(QPainter& painter, QPrinter& printer) {
  if (painter.begin(&printer)) return;
  const QString target = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
  throw AppError(Messages::CannotStartPrinting(target));
}
