/*
 * Paints the setup dialogs' 117 by 290 side picture in code. It builds it in three layers, each
 * drawn over the last: a blue gradient ground with faint ruled lines, a bar chart with a rising
 * trend arrow, and the product and company names at the top. Everything is drawn with antialiasing
 * on one painter.
 */
#include "SidePicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kWidth = 117;
constexpr int kHeight = 290;

// Filling every pixel first means the pixmap's unset contents never show.
void PaintGround(QPainter& painter) {
  QLinearGradient ground(0, 0, 0, kHeight);
  ground.setColorAt(0.0, QColor(0x2f, 0x5d, 0xc4));
  ground.setColorAt(1.0, QColor(0x0b, 0x1d, 0x4f));
  painter.fillRect(0, 0, kWidth, kHeight, ground);
  painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
  // Lines every 16 pixels from 150 to 246, seven in all; 262 is excluded and is where the chart's
  // axis lies.
  for (int y = 150; y < 262; y += 16) painter.drawLine(10, y, kWidth - 10, y);
}

void PaintChart(QPainter& painter) {
  const int baseline = 262;
  painter.setPen(QPen(QColor(0x9d, 0xb4, 0xe8), 2));
  painter.drawLine(14, 140, 14, baseline);
  painter.drawLine(14, baseline, kWidth - 10, baseline);
  const int heights[] = {34, 58, 46, 84};
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xf5, 0xc0, 0x36));
  // The bars stand at x = 22, 44, 66, 88, each 16 wide, ending two pixels above the axis: the last
  // bar runs from 176 to 260.
  for (int i = 0; i < 4; ++i) painter.drawRect(22 + i * 22, baseline - 2 - heights[i], 16, heights[i]);

  QPainterPath trend;
  trend.moveTo(24, 212);
  trend.lineTo(50, 190);
  trend.lineTo(72, 200);
  trend.lineTo(98, 158);
  painter.setBrush(Qt::NoBrush);
  // Round caps and joins keep the seven-pixel line smooth at its bends.
  painter.setPen(QPen(QColor(0x3d, 0xdc, 0x84), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(trend);
  // A filled triangle at the trend line's upper end serves as its arrowhead.
  QPainterPath head;
  head.moveTo(108, 142);
  head.lineTo(84, 152);
  head.lineTo(104, 170);
  head.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x3d, 0xdc, 0x84));
  painter.drawPath(head);
}

void PaintName(QPainter& painter) {
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  font.setPixelSize(22);
  painter.setFont(font);
  const QRect nameBox(0, 22, kWidth, 60);
  painter.setPen(QColor(0, 0, 0, 110));
  // Dark, semi-transparent copy offset by 2,2 under the white text, as a drop shadow.
  painter.drawText(nameBox.translated(2, 2), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Zelmoor\nStocks"));
  painter.setPen(Qt::white);
  painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Zelmoor\nStocks"));
  font.setBold(false);
  font.setPixelSize(10);
  painter.setFont(font);
  painter.setPen(QColor(0xc9, 0xd6, 0xf5));
  painter.drawText(QRect(0, 84, kWidth, 16), Qt::AlignHCenter, QStringLiteral("Zelmoor Technologies"));
}

}  // namespace

QPixmap SetupSidePicture() {
  QPixmap picture(kWidth, kHeight);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintGround(painter);
  PaintChart(painter);
  PaintName(painter);
  return picture;
}
