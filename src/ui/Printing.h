#pragma once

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
