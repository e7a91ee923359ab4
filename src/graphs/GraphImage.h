#pragma once

// The image control of the graph window. It draws on a surface of exactly its own size, pixel for
// pixel (no anti-aliasing, pen width 1), and shows that surface unscaled.

#include "DividendMarks.h"
#include "reportrows/GraphGeometry.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class TGraphImage : public QWidget {
  Q_OBJECT

 public:
  explicit TGraphImage(QWidget* parent = nullptr);

  const QImage& Surface() const { return surface_; }
  // What the surface says instead of a plot, or empty.
  const QString& Notice() const { return notice_; }

  // Paints the whole surface white, then the price line and, with `gridLines`, the dotted grid lines in
  // `color`, each followed by its label in black on white. An image without width or height stays empty.
  void DrawPlot(const GraphPlot& plot, bool gridLines, const QColor& color);
  // Paints the whole surface white with `text` in its middle.
  void DrawNotice(const QString& text);
  // Adds the dividends' marks to the plot drawn last; hovering over one shows its tip.
  void DrawDividendMarks(std::vector<DividendMark> marks, const QColor& color);
  const std::vector<DividendMark>& DividendMarksShown() const { return dividendMarks_; }

 Q_SIGNALS:
  // The control, and with it the surface, has a new size; the surface is blank.
  void Resized();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Makes the surface match the control's size, blank when it had to change.
  void FitSurface();

  QImage surface_;
  QString notice_;
  std::vector<DividendMark> dividendMarks_;
};
