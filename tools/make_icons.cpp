// Draws the program's two icons, MAINICON (the program) and ZFILEICON (a portfolio file), as PNG files.
// Run it again after changing a drawing: make_icons <folder>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

void DrawRisingLine(QPainter& p, const QPolygonF& points, qreal width) {
  p.setPen(QPen(QColor(0x3e, 0xe0, 0x7a), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(points);
}

QImage MainIcon() {
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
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
  return image;
}

QImage FileIcon() {
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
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
  return image;
}

void Save(const QImage& image, const QString& folder, const QString& name) {
  image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
  image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)
      .save(QDir(folder).filePath(name + QStringLiteral("-48.png")));
}

}  // namespace

int main(int argc, char* argv[]) {
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  Save(MainIcon(), folder, QStringLiteral("MAINICON"));
  Save(FileIcon(), folder, QStringLiteral("ZFILEICON"));
  return 0;
}
