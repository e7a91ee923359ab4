#pragma once

// Dividends on the price graph: a small mark at the bottom edge under each ex-date within the range, its
// amount in the mark's tool tip.

#include "base/Locale.h"
#include "history/HistoryMerge.h"

#include <QImage>
#include <QString>

#include <vector>

struct DividendMark {
  int X = 0;    // the column of the ex-date's close
  QString Tip;  // "Dividend 0.24 USD, ex-date 3/7/2001"

  bool operator==(const DividendMark&) const = default;
};

// The marks of the dividends whose ex-date lies from `beginDay` to `endDay` (day numbers) on a surface
// `width` pixels wide, in the order given. A close is retrieved late in its day: the mark stands where the
// ex-date's close stands.
std::vector<DividendMark> DividendMarks(int width, qint32 beginDay, qint32 endDay,
                                        const QList<DividendEvent>& dividends, const Locale& locale);

// Paints each mark, a small triangle on the bottom edge, in `color`.
void PaintDividendMarks(QImage& surface, const std::vector<DividendMark>& marks, const QColor& color);

// The tip of the mark under column `x` (two pixels either side), empty when there is none.
QString DividendTipAt(const std::vector<DividendMark>& marks, int x);
