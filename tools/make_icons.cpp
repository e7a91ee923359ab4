// Draws the program's two icons, MAINICON (the program) and ZFILEICON (a portfolio file), in the sizes a
// desktop's icon theme asks for (NAME-16.png ... NAME-128.png, NAME.png at 256) and as scalable SVG
// (NAME.svg), every one from the same drawing. Run it again after changing a drawing: make_icons <folder>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgGenerator>

#include <functional>

namespace {

void DrawRisingLine(QPainter& p, const QPolygonF& points, qreal width) {
  p.setPen(QPen(QColor(0x3e, 0xe0, 0x7a), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(points);
}

// Each drawing is made on a canvas of 256 x 256.
constexpr int Canvas = 256;

void DrawMainIcon(QPainter& p) {
  QLinearGradient backdrop(0, 0, 0, 256);
  backdrop.setColorAt(0, QColor(0x2f, 0x5f, 0xc4));
  backdrop.setColorAt(1, QColor(0x12, 0x2a, 0x66));
  p.setPen(Qt::NoPen);
  p.setBrush(backdrop);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 36, 36);
  p.setPen(QPen(QColor(0x9f, 0xb6, 0xe8), 5));
  p.drawLine(QPointF(40, 212), QPointF(220, 212));
  p.drawLine(QPointF(40, 44), QPointF(40, 212));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf2, 0xc2, 0x30));
  const qreal heights[] = {58, 92, 74, 124};
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(58 + i * 40, 212 - heights[i], 28, heights[i]));
  DrawRisingLine(p, QPolygonF({{52, 160}, {104, 110}, {150, 132}, {204, 70}}), 16);
  p.setBrush(QColor(0x3e, 0xe0, 0x7a));
  p.drawPolygon(QPolygonF({{224, 44}, {226, 96}, {184, 66}}));
}

void DrawFileIcon(QPainter& p) {
  const QColor outline(0x4a, 0x5a, 0x78);
  QPainterPath page;
  page.moveTo(48, 12);
  page.lineTo(168, 12);
  page.lineTo(216, 60);
  page.lineTo(216, 244);
  page.lineTo(48, 244);
  page.closeSubpath();
  p.setPen(QPen(outline, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.setBrush(QColor(0xd9, 0xe2, 0xf2));
  p.drawPolygon(QPolygonF({{168, 12}, {168, 60}, {216, 60}}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x9f, 0xb0, 0xcc));
  p.drawRect(QRectF(70, 80, 124, 12));
  p.drawRect(QRectF(70, 102, 96, 12));
  p.setBrush(QColor(0x1d, 0x3f, 0x8f));
  p.drawRoundedRect(QRectF(64, 130, 136, 96), 10, 10);
  DrawRisingLine(p, QPolygonF({{80, 206}, {110, 172}, {140, 188}, {184, 148}}), 12);
}

using Drawing = std::function<void(QPainter&)>;

// Drawn at the size itself rather than scaled down from 256, so that small sizes stay sharp.
QImage Rendered(const Drawing& draw, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(qreal(size) / Canvas, qreal(size) / Canvas);
  draw(p);
  return image;
}

bool SaveSvg(const Drawing& draw, const QString& path, const QString& title) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(QSize(Canvas, Canvas));
  svg.setViewBox(QRect(0, 0, Canvas, Canvas));
  svg.setTitle(title);
  QPainter p;
  if (!p.begin(&svg)) return false;
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return p.end();
}

bool Save(const Drawing& draw, const QString& folder, const QString& name) {
  bool saved = true;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString file = size == Canvas ? name : name + QStringLiteral("-%1").arg(size);
    saved = Rendered(draw, size).save(QDir(folder).filePath(file + QStringLiteral(".png"))) && saved;
  }
  return SaveSvg(draw, QDir(folder).filePath(name + QStringLiteral(".svg")), name) && saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  const bool saved =
      Save(DrawMainIcon, folder, QStringLiteral("MAINICON")) && Save(DrawFileIcon, folder, QStringLiteral("ZFILEICON"));
  return saved ? 0 : 1;
}
