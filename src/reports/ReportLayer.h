#pragma once

// The program's small report engine. A report has a page header band, printed at the top of every page
// (also when there are no rows), and a strings band printed once for each of its strings. Before every run
// that builds the pages the report's BeforePrint is raised, and before each band the band's BeforePrint
// with the zero-based index of its string, so that handlers can set the captions, alignment and font
// style of the band's labels and its top line. One function paints the pages on any printer: the
// preview, a real printer and a PDF file all go through it.

#include "base/Locale.h"

#include <QMarginsF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPrinter;

// A text of a band. Positions are in inches from the left margin; the label prints in its own box,
// clipped to it.
struct ReportLabel {
  QString Caption;
  double Left = 0;
  double Width = 1;
  Qt::Alignment Alignment = Qt::AlignLeft;
  bool Bold = false;
};

// The band printed once per string of `Items`, in order.
struct StringsBand {
  QStringList Items;
  double Height = 0.2;   // inches
  bool TopLine = false;  // a line along the band's top
  // The expression control: prints the string being printed.
  ReportLabel Expression;
  // The band's other labels; their captions come from BeforePrint.
  std::vector<ReportLabel*> Labels;
  std::function<void(int index)> BeforePrint;
};

class Report {
 public:
  // US Letter, portrait, in inches.
  static constexpr double PaperWidth = 8.5;
  static constexpr double PaperHeight = 11;
  static constexpr double PageHeaderHeight = 1.05;

  // The text of the title in the page header, centred in Arial 22 pt.
  QString Title;
  // Left, top, right, bottom, in inches.
  QMarginsF Margins{0.5, 0.5, 0.5, 0.5};
  // Arial, for the labels; the column headings use the same size in bold.
  double FontPoints = 10;
  std::vector<ReportLabel> Headings;
  StringsBand Band;
  std::function<void()> BeforePrint;
  // How the page header writes the date and time of each page.
  Locale DateLocale;

  // A column: `label` gets its place and alignment, and its heading goes over it in the page header.
  void AddColumn(const QString& heading, ReportLabel& label, double left, double width,
                 Qt::Alignment alignment = Qt::AlignLeft);

  // Width of the printable area between the left and right margins, in inches.
  double BodyWidth() const { return PaperWidth - Margins.left() - Margins.right(); }

  // Builds the pages again, raising the before-print events, and paints them on `printer`, which must
  // be set to US Letter portrait. Returns the number of pages. Throws AppError when the printer cannot
  // be opened.
  int Render(QPrinter& printer);
};

// A report with its labels and band handlers, kept apart from any window so that the preview window and
// the command line print the same pages. It must stay where it was made: its handlers point into it.
class ReportDefinition {
 public:
  ReportDefinition() = default;
  ReportDefinition(const ReportDefinition&) = delete;
  ReportDefinition& operator=(const ReportDefinition&) = delete;
  virtual ~ReportDefinition() = default;

  virtual Report& TheReport() = 0;
};

// Prints a report on a printer that may be set to another paper: for the run the printer is set to US
// Letter portrait, and afterwards it gets its own page layout back.
int PrintReport(Report& report, QPrinter& printer);
// Sets a printer to the reports' paper.
void SetLetterPortrait(QPrinter& printer);
// Prints a report to a PDF file at `path`, written directly: the same pages a printer set to that file gets.
// Throws AppError when the file cannot be written.
void PrintReportToPdf(Report& report, const QString& path);
