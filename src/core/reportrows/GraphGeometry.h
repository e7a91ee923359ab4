#pragma once

// The price graph as numbers: where the line runs and where the grid lines and their labels go, for
// an image of W x H pixels, a range of whole days and a symbol's quote history. The window only turns
// this into pixels.

#include "base/Locale.h"
#include "history/QuoteHistory.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

struct GraphGridLine {
  int Y = 0;      // the row of the dotted line, drawn from x = 1 to the right edge
  QString Label;  // the price the row stands for, written with its top-left corner at (2, Y)
};

struct GraphPlot {
  // One polyline: flat from the left edge to the first price, through every price in range in file
  // order, and flat on to the right edge. Empty when no entry lies in the range.
  std::vector<QPoint> Line;
  // One line every 50 pixels up from the bottom edge.
  std::vector<GraphGridLine> GridLines;
};

// The plot of the entries retrieved from the start of `beginDay` to the end of `endDay` (day numbers).
// The price scale runs from 0 at the bottom edge to 1.1 times the highest price in range at the top.
// Needs width and height of at least 1 (an empty plot otherwise). Throws AppError, naming `symbol`,
// when the history is damaged: a header or retrieval time that is not a number, fewer entries than
// the header announces, or a quote line in range without a price field or with a price that is not a
// number.
GraphPlot ComputeGraphPlot(int width, int height, qint32 beginDay, qint32 endDay, const QuoteHistoryLines& history,
                           const Locale& locale, const QString& symbol);

// Adds the unit of the symbol's prices to every grid line's label (" GBp"), so that the price scale names
// it; nothing for a symbol quoted in the user's currency.
void NameUnitOnPriceScale(GraphPlot& plot, const QuoteHistoryStore& store, const QString& symbol);

// The size at which an image is printed on a page: as high as the page when it is then no wider than
// the page, as wide as the page otherwise; the aspect ratio is kept, each side rounded to the nearest
// pixel. Empty when either size is empty.
QSize FitToPage(QSize image, QSize page);
