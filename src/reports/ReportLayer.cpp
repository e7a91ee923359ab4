/*
 * Paints a Report on any QPrinter. Render raises the report's BeforePrint and paints the page
 * header. Then, for each string of the band, it sets the expression caption, raises the band's
 * BeforePrint and paints the band, starting a new page with a new header when the band would pass
 * the bottom margin. PageGeometry turns inches into device pixels for one run, and PrintReport
 * wraps Render so the printer gets its own layout back afterwards.
 */
#include "ReportLayer.h"

#include "Printing.h"

#include "base/AppError.h"
#include "base/Clock.h"
#include "base/DateTime.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace {

// Rows start this far below the page header.
constexpr double GapBelowHeader = 0.05;
constexpr double TitleFontPoints = 22;

// Asks for Arial, and the sans serif style hint lets Qt pick a similar face where Arial is
// missing.
QFont ArialFont(double points, bool bold) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// Turns the report's inches, measured from the top left corner of the margins, into the printer's device
// pixels, whatever margins the printer itself keeps.
class PageGeometry {
 public:
  // dpi_ comes from the printer, so the report keeps the same inches at any resolution. When the
  // printer does not print on the full page, its origin is already at its own printable corner,
  // and that offset is taken away. For example, at 600 dpi a 0.25-inch margin is 150 pixels, and a
  // printable area starting 100 pixels in leaves an origin of 50.
  PageGeometry(const QPrinter& printer, const Report& report) : dpi_(printer.resolution()), width_(report.BodyWidth()) {
    const QPointF printerOrigin = printer.fullPage() ? QPointF()
                                                     : printer.pageRect(QPrinter::DevicePixel).topLeft() -
                                                           printer.paperRect(QPrinter::DevicePixel).topLeft();
    origin_ = QPointF(report.Margins.left() * dpi_, report.Margins.top() * dpi_) - printerOrigin;
    bodyHeight_ = Report::PaperHeight - report.Margins.top() - report.Margins.bottom();
  }

  QRectF Rect(double left, double top, double width, double height) const {
    return {origin_.x() + left * dpi_, origin_.y() + top * dpi_, width * dpi_, height * dpi_};
  }
  QLineF HorizontalLine(double top) const {
    return {Rect(0, top, width_, 0).topLeft(), Rect(0, top, width_, 0).topRight()};
  }
  double Width() const { return width_; }
  double BodyHeight() const { return bodyHeight_; }
  // A hundredth of an inch at every resolution.
  double LineWidth() const { return 0.01 * dpi_; }

 private:
  double dpi_;
  double width_;
  double bodyHeight_ = 0;
  QPointF origin_;
};

void PaintLabel(QPainter& painter, const PageGeometry& page, const ReportLabel& label, double top, double height,
                double points) {
  painter.setFont(ArialFont(points, label.Bold));
  painter.drawText(page.Rect(label.Left, top, label.Width, height),
                   int(label.Alignment | Qt::AlignVCenter | Qt::TextSingleLine), label.Caption);
}

// The page header: the framed band with the title, the date and time, the page number and the headings.
// Returns where the rows start.
double PaintPageHeader(QPainter& painter, const PageGeometry& page, const Report& report, int pageNumber) {
  const double width = page.Width();
  painter.setPen(QPen(Qt::black, page.LineWidth()));
  // The frame is 1.05 inches high. Inside it the title takes 0.08 to 0.50, the date and page row
  // 0.55 to 0.75 and the headings 0.80 to 1.02, and rows start at 1.10.
  painter.drawRect(page.Rect(0, 0, width, Report::PageHeaderHeight));

  PaintLabel(painter, page, {report.Title, 0.05, width - 0.1, Qt::AlignHCenter}, 0.08, 0.42, TitleFontPoints);

  const double infoTop = 0.55;
  const double infoHeight = 0.2;
  const QString now = DateTimeText(DateTimeToValue(Clock::Now()), report.DateLocale);
  PaintLabel(painter, page, {QStringLiteral("Date:"), 0.08, 0.45}, infoTop, infoHeight, report.FontPoints);
  PaintLabel(painter, page, {now, 0.55, 3}, infoTop, infoHeight, report.FontPoints);
  PaintLabel(painter, page, {QStringLiteral("Page:"), width - 1.1, 0.45}, infoTop, infoHeight, report.FontPoints);
  PaintLabel(painter, page, {QString::number(pageNumber), width - 0.6, 0.5}, infoTop, infoHeight, report.FontPoints);

  // Each heading is a copy, so making it bold leaves the report's headings as they were.
  for (ReportLabel heading : report.Headings) {
    heading.Bold = true;
    PaintLabel(painter, page, heading, 0.8, 0.22, report.FontPoints);
  }
  return Report::PageHeaderHeight + GapBelowHeader;
}

void PaintBand(QPainter& painter, const PageGeometry& page, const Report& report, double top) {
  const StringsBand& band = report.Band;
  if (band.TopLine) {
    painter.setPen(QPen(Qt::black, page.LineWidth()));
    painter.drawLine(page.HorizontalLine(top));
  }
  PaintLabel(painter, page, band.Expression, top, band.Height, report.FontPoints);
  for (const ReportLabel* label : band.Labels) PaintLabel(painter, page, *label, top, band.Height, report.FontPoints);
}

}  // namespace

void Report::AddColumn(const QString& heading, ReportLabel& label, double left, double width, Qt::Alignment alignment) {
  // Clears the label's caption and bold. The heading gets the same left, width and alignment, so
  // each column lines up under its heading.
  label = {QString(), left, width, alignment};
  Headings.push_back({heading, left, width, alignment});
}

int Report::Render(QPrinter& printer) {
  if (BeforePrint) BeforePrint();
  QPainter painter;
  Printing::BeginPrinting(painter, printer);
  painter.setRenderHint(QPainter::Antialiasing);
  const PageGeometry page(printer, *this);

  int pageNumber = 1;
  double top = PaintPageHeader(painter, page, *this, pageNumber);
  const double firstRowTop = top;
  for (int index = 0; index < Band.Items.size(); ++index) {
    // The caption is set before the band's handler runs, so the handler can read it or replace it.
    Band.Expression.Caption = Band.Items[index];
    if (Band.BeforePrint) Band.BeforePrint(index);
    // A band that does not fit goes to a new page, unless it would not fit on any page.
    if (top + Band.Height > page.BodyHeight() && top > firstRowTop) {
      printer.newPage();
      ++pageNumber;
      top = PaintPageHeader(painter, page, *this, pageNumber);
    }
    PaintBand(painter, page, *this, top);
    top += Band.Height;
  }
  painter.end();
  // Counts the pages started, which is at least 1 even when there are no rows.
  return pageNumber;
}

void SetLetterPortrait(QPrinter& printer) {
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setPageOrientation(QPageLayout::Portrait);
}

int PrintReport(Report& report, QPrinter& printer) {
  const QPageLayout saved = printer.pageLayout();
  SetLetterPortrait(printer);
  // The destructor puts the saved layout back even when Render throws.
  struct Restore {
    QPrinter& printer;
    const QPageLayout& layout;
    ~Restore() { printer.setPageLayout(layout); }
  } restore{printer, saved};
  return report.Render(printer);
}

void PrintReportToPdf(Report& report, const QString& path) {
  // The PDF goes through the same PrintReport path as a printer, which sets the paper.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  PrintReport(report, printer);
}
