#pragma once

#include <QStringList>

class QPainter;
class QPrinter;
class QWidget;

// The application's printer: the choice made in the printer setup dialog applies to all later printing.
namespace Printing {

// US Letter, portrait, unless the printer setup changed it.
QPrinter& ApplicationPrinter();
// Runs the printer setup dialog on the application's printer; false when cancelled.
bool PrinterSetup(QWidget* parent);
// True when the application's printer can print now. Otherwise says so, offers the printer setup (which
// includes printing to a PDF file), and returns whether a usable printer was chosen.
bool EnsurePrinterReady(QWidget* parent);
// Starts painting on the printer; throws AppError naming the printer or PDF file when it cannot start.
void BeginPrinting(QPainter& painter, QPrinter& printer);

// True when a printer, or a PDF file, is chosen.
bool IsPrinterReady(const QPrinter& printer);

}  // namespace Printing

// The test side of the printing seam. A test sees only the printers it names, never those of the machine
// it runs on: once this is called, the application's printer starts with no printer chosen, and a printer
// counts as ready only when it is one of `names` (or a PDF file is chosen). Call it before anything prints.
namespace PrintingTest {

void UseInstalledPrinters(QStringList names);

}  // namespace PrintingTest
