/*
 * Keeps an off-screen image the exact size of the widget and draws the graph into it; paintEvent
 * only copies that image to the screen, unscaled. DrawPlot and DrawNotice each repaint the whole
 * image white first. DrawDividendMarks adds to what is already there, so it belongs after
 * DrawPlot. A resize replaces the image with a blank one and emits Resized, which leaves the
 * redraw to whoever listens. Tooltips are answered from the dividend marks shown last, by the
 * pointer's x position.
 */
#include "GraphImage.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>

#include <utility>

namespace {

// A one-pixel pen whose lines end before their last point, so that a polyline sets each pixel once.
QPen LinePen(const QColor& color, Qt::PenStyle style) {
  QPen pen(color, 1, style, Qt::FlatCap);
  pen.setCosmetic(true);
  return pen;
}

void DrawLabel(QPainter& painter, QPoint topLeft, const QString& label) {
  const QFontMetrics metrics = painter.fontMetrics();
  const QRect box(topLeft, QSize(metrics.horizontalAdvance(label), metrics.height()));
  painter.fillRect(box, Qt::white);
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
}

}  // namespace

TGraphImage::TGraphImage(QWidget* parent) : QWidget(parent) {
  // The widget paints every pixel from the surface, so Qt need not clear its background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The plot's labels are drawn without smoothing, like everything else on the surface.
  QFont plain = font();
  plain.setStyleStrategy(QFont::NoAntialias);
  setFont(plain);
  // The panel decides the size; the image may shrink to nothing.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TGraphImage::FitSurface() {
  if (surface_.size() == size()) return;
  // An empty size, for example 0 x 202 while the panel is collapsed, gives a null image, and every
  // drawing method then returns before painting.
  surface_ = size().isEmpty() ? QImage() : QImage(size(), QImage::Format_RGB32);
  if (!surface_.isNull()) surface_.fill(Qt::white);
}

void TGraphImage::DrawPlot(const GraphPlot& plot, bool gridLines, const QColor& color) {
  FitSurface();
  notice_.clear();
  dividendMarks_.clear();
  if (surface_.isNull()) return;
  // Filled again even when FitSurface just blanked it, because an unchanged size keeps the
  // previous plot on the surface.
  surface_.fill(Qt::white);
  QPainter painter(&surface_);
  painter.setFont(font());
  painter.setPen(LinePen(color, Qt::SolidLine));
  painter.drawPolyline(plot.Line.data(), static_cast<int>(plot.Line.size()));
  if (gridLines) {
    for (const GraphGridLine& line : plot.GridLines) {
      painter.setPen(LinePen(color, Qt::DotLine));
      painter.drawLine(1, line.Y, surface_.width(), line.Y);
      // Written after its line, so that the label stays readable where the two meet.
      DrawLabel(painter, QPoint(2, line.Y), line.Label);
    }
  }
  painter.end();
  update();
}

void TGraphImage::DrawNotice(const QString& text) {
  FitSurface();
  notice_ = text;
  dividendMarks_.clear();
  if (surface_.isNull()) return;
  surface_.fill(Qt::white);
  QPainter painter(&surface_);
  painter.setFont(font());
  painter.setPen(Qt::black);
  painter.drawText(surface_.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
  painter.end();
  update();
}

void TGraphImage::DrawDividendMarks(std::vector<DividendMark> marks, const QColor& color) {
  dividendMarks_ = std::move(marks);
  PaintDividendMarks(surface_, dividendMarks_, color);
  update();
}

bool TGraphImage::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  // Only the pointer's x is passed, so the tip is found from the column alone, whatever the
  // pointer's height.
  const QString tip = DividendTipAt(dividendMarks_, help->pos().x());
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), tip, this);
  return true;
}

void TGraphImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (surface_.isNull()) return;
  painter.drawImage(0, 0, surface_);
}

void TGraphImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitSurface();
  // The notice text is dropped because the new surface no longer shows it.
  notice_.clear();
  Q_EMIT Resized();
}
