#pragma once

// The window every report lives in: a toolbar for printer setup, printing, zoom, fit and page navigation
// above a preview of the report's pages. Each report is a subclass that owns its report definition.

#include "MdiChild.h"

#include <QPrinter>

class QFrame;
class QPrintPreviewWidget;
class QPushButton;
class QStatusBar;
class Report;

class TReportWindow : public TMdiChildForm {
  Q_OBJECT

 public:
  ~TReportWindow() override;

  // The client area every report window opens with.
  static QSize ClientSize() { return {542, 348}; }
  // The window opens with its client area at ClientSize().
  QSize sizeHint() const override { return ClientSize(); }
  // The preview accepts zooms from 2 to 2000 per cent.
  static constexpr int MinimumZoom = 2;
  static constexpr int MaximumZoom = 2000;

  // Zoom of the preview in per cent; values the preview does not accept are ignored.
  int Zoom() const;
  void SetZoom(int percent);
  // The page shown, from 1; a page that was not built is ignored.
  int PageNumber() const;
  void SetPageNumber(int page);
  int PageCount() const;

  // Toolbar handlers.
  void Button1Click();  // "Printer Setup"
  void btnPrintClick();
  void btnZoomInClick();
  void btnZoomOutClick();
  void btnFitClick();
  void btnFitWidthClick();
  void btnNextClick();
  void btnPrevClick();

  QFrame* Panel1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnZoomIn = nullptr;
  QPushButton* btnZoomOut = nullptr;
  QPushButton* btnFit = nullptr;
  QPushButton* btnFitWidth = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnPrev = nullptr;
  QPrintPreviewWidget* ThePreview = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 protected:
  TReportWindow(WindowRegistry* registry, const QString& designCaption, QWidget* parent);
  virtual Report& TheReport() = 0;

 private:
  void BuildToolbar();
  // Builds the preview's pages: a run of the report on the preview's own printer.
  void PaintPreview(QPrinter* printer);

  QPrinter previewPrinter_{QPrinter::HighResolution};
};
