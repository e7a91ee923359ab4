#include "reportrows/GraphGeometry.h"

#include "base/AppError.h"
#include "base/BaseMessages.h"
#include "base/Numbers.h"
#include "reportrows/ReportRowMessages.h"
#include "reportrows/ReportRows.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int GridSpacing = 50;

struct EntryInRange {
  double time;
  double price;
};

double PriceOf(qint32 entry, const QString& quoteLine, const Locale& locale, const QString& symbol) {
  if (quoteLine.count(QLatin1Char('\t')) < 3) {
    throw AppError(Messages::GraphQuoteLineWithoutPrice(symbol, entry, quoteLine));
  }
  const QString text = SplitQuoteLine(quoteLine).Price;
  const auto value = ParseQuoteNumber(text, locale);
  if (!value) throw AppError(Messages::NotValidFloatingPointValue(text));
  return static_cast<double>(*value);
}

// The entries whose retrieval time lies in [begin, end), in file order, with their prices.
std::vector<EntryInRange> EntriesInRange(double begin, double end, const QuoteHistoryLines& history,
                                         const Locale& locale, const QString& symbol) {
  const qint32 announced = HistoryHeader(history.RetrievalTimes);
  const qsizetype present = std::min(history.RetrievalTimes.size(), history.QuoteLines.size()) - 1;
  if (announced > present) throw AppError(Messages::GraphHistoryShorterThanHeader(symbol, announced, present));

  std::vector<EntryInRange> entries;
  for (qint32 i = 1; i <= announced; ++i) {
    const double time = ParseRetrievalTime(history.RetrievalTimes[i], locale);
    if (begin <= time && time < end) entries.push_back({time, PriceOf(i, history.QuoteLines[i], locale, symbol)});
  }
  return entries;
}

// The least n in [1, limit] for which `reaches(n)` holds, searched from an estimate so that the
// comparison itself, in floating point, decides; `limit` when none does.
template <typename Reaches>
int LeastReaching(double estimate, int limit, Reaches reaches) {
  int n = estimate >= 1 ? (estimate < limit ? static_cast<int>(estimate) : limit) : 1;
  while (n > 1 && reaches(n - 1)) --n;
  while (n < limit && !reaches(n)) ++n;
  return n;
}

}  // namespace

GraphPlot ComputeGraphPlot(int width, int height, qint32 beginDay, qint32 endDay, const QuoteHistoryLines& history,
                           const Locale& locale, const QString& symbol) {
  GraphPlot plot;
  if (width < 1 || height < 1) return plot;

  const double begin = beginDay;
  const double end = double(endDay) + 1;
  const double daysPerPixel = (end - begin) / width;
  const std::vector<EntryInRange> entries = EntriesInRange(begin, end, history, locale, symbol);

  double highest = 0;
  for (const EntryInRange& entry : entries) highest = std::max(highest, entry.price);
  const double pricePerPixel = (highest + highest * 0.1) / height;

  for (const EntryInRange& entry : entries) {
    // A time in range lies at most a rounding error beyond the right edge.
    const int x = LeastReaching(std::ceil((entry.time - begin) / daysPerPixel), width + 1,
                                [&](int n) { return begin + n * daysPerPixel >= entry.time; });
    // A price in range is at most the highest, which sits below the top edge.
    const int h = entry.price <= 0 ? 1 : LeastReaching(std::ceil(entry.price / pricePerPixel), height + 1, [&](int n) {
      return n * pricePerPixel >= entry.price;
    });
    if (plot.Line.empty()) plot.Line.emplace_back(0, height - h);
    plot.Line.emplace_back(x, height - h);
  }
  if (!plot.Line.empty()) plot.Line.emplace_back(width, plot.Line.back().y());

  for (int g = 1; g <= height / GridSpacing; ++g) {
    plot.GridLines.push_back({height - GridSpacing * g, FloatToCurrencyText(GridSpacing * g * pricePerPixel, locale)});
  }
  return plot;
}

QSize FitToPage(QSize image, QSize page) {
  if (image.isEmpty() || page.isEmpty()) return {};
  // a * b / c rounded to the nearest integer, for positive numbers.
  const auto scaled = [](qint64 a, qint64 b, qint64 c) { return static_cast<int>((2 * a * b + c) / (2 * c)); };
  const int width = scaled(image.width(), page.height(), image.height());
  if (width < page.width()) return {width, page.height()};
  return {page.width(), scaled(image.height(), page.width(), image.width())};
}

void NameUnitOnPriceScale(GraphPlot& plot, const QuoteHistoryStore& store, const QString& symbol) {
  const QString unitSuffix = PriceUnitSuffix(store, symbol, LoadUserCurrency());
  for (GraphGridLine& line : plot.GridLines) line.Label += unitSuffix;
}
