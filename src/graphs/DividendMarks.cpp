/*
 * Turns dividend events into pixel columns on the price graph, paints them as small triangles, and
 * finds the tip of the mark under the mouse.
 */
#include "DividendMarks.h"

#include "GraphMessages.h"
#include "base/DateTime.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A close's retrieval time, as a fraction of its day: 4:00pm.
constexpr double CloseOfDay = 16.0 / 24;
constexpr int MarkHalfWidth = 3;
constexpr int MarkHeight = 5;
constexpr int TipReach = 2;

}  // namespace

std::vector<DividendMark> DividendMarks(int width, qint32 beginDay, qint32 endDay,
                                        const QList<DividendEvent>& dividends, const Locale& locale) {
  std::vector<DividendMark> marks;
  if (width < 1 || endDay < beginDay) return marks;
  const double begin = beginDay;
  // Example: days 100 to 129 on 300 pixels give 0.1 day per pixel; an ex-date on day 110 lies at
  // (10 + 0.667) / 0.1 = 106.7, and ceil puts it in column 107.
  const double daysPerPixel = (double(endDay) + 1 - begin) / width;
  for (const DividendEvent& dividend : dividends) {
    const qint32 day = DayOf(DateToValue(dividend.Day));
    if (day < beginDay || day > endDay) continue;
    // The clamp keeps every mark within columns 0 to width - 1.
    const int x = std::clamp(int(std::ceil((day + CloseOfDay - begin) / daysPerPixel)), 0, width - 1);
    marks.push_back(
        {x, Messages::DividendMarkTip(dividend.Amount, dividend.Currency, ShortDateText(dividend.Day, locale))});
  }
  return marks;
}

void PaintDividendMarks(QImage& surface, const std::vector<DividendMark>& marks, const QColor& color) {
  if (surface.isNull() || marks.empty()) return;
  QPainter painter(&surface);
  painter.setPen(color);
  painter.setBrush(color);
  // The apex stands MarkHeight pixels above the bottom row, and the base spans 7 pixels on it.
  const int bottom = surface.height() - 1;
  for (const DividendMark& mark : marks) {
    const QPolygon triangle({QPoint(mark.X, bottom - MarkHeight), QPoint(mark.X - MarkHalfWidth, bottom),
                             QPoint(mark.X + MarkHalfWidth, bottom)});
    painter.drawPolygon(triangle);
  }
}

QString DividendTipAt(const std::vector<DividendMark>& marks, int x) {
  for (const DividendMark& mark : marks) {
    // Where marks crowd, the first one within two pixels wins.
    if (std::abs(mark.X - x) <= TipReach) return mark.Tip;
  }
  return {};
}
