/*
 * Hosts a report in an MDI child window: a toolbar of buttons at fixed positions, a print preview
 * on the window's own printer, and a status bar. The preview asks for pages through
 * paintRequested, and PaintPreview answers by rendering TheReport, which the subclass supplies.
 * Print renders the same report on the application printer. Zoom and page moves go through SetZoom
 * and SetPageNumber, which ignore values out of range.
 */
#include "ReportWindow.h"

#include "ErrorReport.h"
#include "Printing.h"
#include "ReportLayer.h"

#include <QFrame>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The zoom buttons step by 10 percent; ZoomInLimit and ZoomOutLimit only decide whether a button
// acts.
constexpr int ZoomStep = 10;
constexpr int ZoomInLimit = 200;
constexpr int ZoomOutLimit = 20;

// Places a button by pixel at the top of the panel, 25 high, with tab focus only so a click does
// not take focus away.
QPushButton* ToolButton(QWidget* panel, const QString& name, const QString& caption, int left, int width,
                        const QFont& font) {
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(name);
  button->setGeometry(left, 1, width, 25);
  button->setFont(font);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

TReportWindow::TReportWindow(WindowRegistry* registry, const QString& designCaption, QWidget* parent)
    : TMdiChildForm(registry, parent) {
  setWindowTitle(designCaption);
  // The printer is set to Letter portrait before the preview is made on it, which is what Render
  // expects.
  SetLetterPortrait(previewPrinter_);
  BuildToolbar();

  ThePreview = new QPrintPreviewWidget(&previewPrinter_, this);
  ThePreview->setObjectName(QStringLiteral("ThePreview"));
  // The pages open fitted to the window's width.
  ThePreview->fitToWidth();
  connect(ThePreview, &QPrintPreviewWidget::paintRequested, this, &TReportWindow::PaintPreview);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addWidget(ThePreview, 1);
  layout->addWidget(StatusBar1);
}

// The preview draws on the window's own printer, so it goes first.
TReportWindow::~TReportWindow() { delete ThePreview; }

void TReportWindow::BuildToolbar() {
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // 27 pixels holds the 25-pixel buttons placed one pixel down.
  Panel1->setFixedHeight(27);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  const QFont small(QStringLiteral("Arial"), 8);
  QFont large(QStringLiteral("Arial"), 14);
  large.setBold(true);
  Button1 = ToolButton(Panel1, QStringLiteral("Button1"), QStringLiteral("Printer Setup"), 1, 73, small);
  btnPrint = ToolButton(Panel1, QStringLiteral("btnPrint"), QStringLiteral("Print"), 75, 41, small);
  btnZoomIn = ToolButton(Panel1, QStringLiteral("btnZoomIn"), QStringLiteral("+"), 117, 41, large);
  btnZoomOut = ToolButton(Panel1, QStringLiteral("btnZoomOut"), QStringLiteral("-"), 159, 41, large);
  btnFit = ToolButton(Panel1, QStringLiteral("btnFit"), QStringLiteral("Fit"), 201, 41, small);
  btnFitWidth = ToolButton(Panel1, QStringLiteral("btnFitWidth"), QStringLiteral("Width"), 243, 41, small);
  btnNext = ToolButton(Panel1, QStringLiteral("btnNext"), QStringLiteral("Next"), 301, 41, small);
  btnPrev = ToolButton(Panel1, QStringLiteral("btnPrev"), QStringLiteral("Prev"), 343, 41, small);
  KeepPlacedControlsInSight(Panel1);

  connect(Button1, &QPushButton::clicked, this, &TReportWindow::Button1Click);
  connect(btnPrint, &QPushButton::clicked, this, &TReportWindow::btnPrintClick);
  connect(btnZoomIn, &QPushButton::clicked, this, &TReportWindow::btnZoomInClick);
  connect(btnZoomOut, &QPushButton::clicked, this, &TReportWindow::btnZoomOutClick);
  connect(btnFit, &QPushButton::clicked, this, &TReportWindow::btnFitClick);
  connect(btnFitWidth, &QPushButton::clicked, this, &TReportWindow::btnFitWidthClick);
  connect(btnNext, &QPushButton::clicked, this, &TReportWindow::btnNextClick);
  connect(btnPrev, &QPushButton::clicked, this, &TReportWindow::btnPrevClick);
}

// The preview hands over the printer it paints on; an error from Render, such as a printer that
// cannot be opened, goes to RunGuarded instead of out of the signal.
void TReportWindow::PaintPreview(QPrinter* printer) {
  RunGuarded(this, [this, printer] { TheReport().Render(*printer); });
}

// The preview's factor as a whole percent: 1.5 reads as 150.
int TReportWindow::Zoom() const { return qRound(ThePreview->zoomFactor() * 100); }

void TReportWindow::SetZoom(int percent) {
  // A percentage outside MinimumZoom and MaximumZoom is ignored, and the zoom stays as it was.
  if (percent < MinimumZoom || percent > MaximumZoom) return;
  ThePreview->setZoomFactor(percent / 100.0);
}

int TReportWindow::PageNumber() const { return ThePreview->currentPage(); }

// Pages count from 1. Prev on page 1, or Next on the last page, asks for a page out of range, and
// nothing happens.
void TReportWindow::SetPageNumber(int page) {
  if (page < 1 || page > PageCount()) return;
  ThePreview->setCurrentPage(page);
}

int TReportWindow::PageCount() const { return ThePreview->pageCount(); }

void TReportWindow::Button1Click() {
  RunGuarded(this, [this] { Printing::PrinterSetup(this); });
}

void TReportWindow::btnPrintClick() {
  RunGuarded(this, [this] {
    // Nothing prints unless the printer is ready; PrintReport sets it to Letter portrait for the
    // run and then restores its own layout.
    if (!Printing::EnsurePrinterReady(this)) return;
    PrintReport(TheReport(), Printing::ApplicationPrinter());
  });
}

void TReportWindow::btnZoomInClick() {
  // The check is on the current zoom, so from 195 the step asks for 205 and SetZoom's limits
  // decide.
  if (Zoom() < ZoomInLimit) SetZoom(Zoom() + ZoomStep);
}

void TReportWindow::btnZoomOutClick() {
  if (Zoom() > ZoomOutLimit) SetZoom(Zoom() - ZoomStep);
}

void TReportWindow::btnFitClick() { ThePreview->fitInView(); }
void TReportWindow::btnFitWidthClick() { ThePreview->fitToWidth(); }
void TReportWindow::btnNextClick() { SetPageNumber(PageNumber() + 1); }
void TReportWindow::btnPrevClick() { SetPageNumber(PageNumber() - 1); }
