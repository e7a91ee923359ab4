// Fills a data folder with a few months of made-up daily quotes for the demo portfolio's symbols, so that
// the reports and graphs of a first run have something to show. Each history ends at the price the local
// quote service starts from, so the first download goes on from there. Symbols that already have a
// history are left alone.  make_demo_history <data folder> SYMBOL...

#include "QuoteService.h"
#include "base/Clock.h"
#include "base/DateTime.h"
#include "base/Locale.h"
#include "history/QuoteHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Days = 180;

QuoteHistoryLines MadeUpHistory(const QString& symbol, QDate lastDay) {
  // The walk runs back in time from the service's starting price; the lines are then written forward.
  QRandomGenerator random(qHash(symbol));
  std::vector<double> prices{StartingPrice(symbol.toLatin1())};
  for (int back = 1; back < Days; ++back)
    prices.push_back(std::max(1.0, prices.back() / (1 + random.bounded(0.05) - 0.023)));
  QuoteHistoryLines lines{{QStringLiteral("0")}, {QStringLiteral("0")}};
  for (int back = Days; back >= 1; --back) {
    const QDate day = lastDay.addDays(-back);
    if (day.dayOfWeek() > 5) continue;
    const double price = prices[size_t(back - 1)];
    const double change = price - prices[std::min(size_t(back), prices.size() - 1)];
    lines.QuoteLines.append(QStringLiteral("%1\t4:00pm\t%2\t%3")
                                .arg(day.toString(QStringLiteral("M/d/yyyy")))
                                .arg(price, 0, 'f', 2)
                                .arg(change, 0, 'f', 2));
    lines.RetrievalTimes.append(RetrievalTimeText(DateTimeToValue(day, QTime(16, 5)), Locale::FromSystem()));
  }
  lines.QuoteLines[0] = QString::number(lines.QuoteLines.size() - 1);
  lines.RetrievalTimes[0] = lines.QuoteLines[0];
  return lines;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 3) {
    std::fprintf(stderr, "usage: make_demo_history <data folder> SYMBOL...\n");
    return 2;
  }
  const QString& folder = arguments[1];
  QDir().mkpath(folder);
  const QuoteHistoryStore store(folder, Locale::FromSystem());
  for (const QString& symbol : arguments.mid(2)) {
    if (QFileInfo::exists(store.PathsOf(symbol).QuoteFile)) continue;
    store.SaveQuoteHistory(symbol, MadeUpHistory(symbol, Clock::Today()));
  }
  return 0;
}
