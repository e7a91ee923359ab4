// Fills a data folder with past daily quotes for the demo portfolio's symbols, so that the reports and graphs
// of a first run have something to show. With --service-history, five years of the local quote service's own
// series (with its split and dividend), read and stored as a Get Price History run from the service would
// store them; otherwise a few months of made-up quotes that end at the price the service starts from.
// Symbols that already have a history are left alone.
//   make_demo_history [--service-history] <data folder> SYMBOL...

#include "QuoteService.h"
#include "QuoteServiceHistory.h"
#include "base/AppError.h"
#include "base/Clock.h"
#include "base/DateTime.h"
#include "base/Locale.h"
#include "history/HistoryMerge.h"
#include "history/QuoteHistory.h"
#include "sources/HistoryAnswer.h"
#include "sources/QuoteSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>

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

// Five years of the local service's series, through the chart source's own request and answer reading.
DailyHistory ServiceHistory(const QString& symbol, const QDateTime& now) {
  const QuoteSource* chart = FindBuiltInQuoteSource(QStringLiteral("Yahoo Finance chart"));
  if (!chart) throw AppError(QStringLiteral("the built-in chart source is missing"));
  const QDate today = now.date();
  const QuoteDownloadPlan plan = PlanHistoryDownload(*chart, {}, symbol, today.addYears(-5), today);
  const PlannedQuoteRequest& request = plan.Requests.constLast();
  const QByteArray query = QUrl(request.Url).query(QUrl::FullyEncoded).toLatin1();
  QuoteHttpAnswer http;
  http.ContentType = "application/json";
  http.Body = ChartHistoryBody(symbol.toLatin1(), query, now).value_or(QByteArray());
  HistoryAnswerOutcome outcome = ReadHistoryAnswer(*chart, request, http);
  if (outcome.Kind != QuoteAnswerKind::Quotes) throw AppError(outcome.Message);
  LeaveOutUnclosedBars(outcome, now);
  return {symbol, outcome.Closes, outcome.Splits, outcome.SplitAdjusted, outcome.CloseTime, outcome.Dividends};
}

int StoreServiceHistories(const QuoteHistoryStore& store, const QStringList& symbols) {
  const QDateTime now = Clock::Now().toTimeZone(QTimeZone("America/New_York"));
  std::vector<DailyHistory> histories;
  for (const QString& symbol : symbols) histories.push_back(ServiceHistory(symbol, now));
  int failed = 0;
  for (const DailyHistoryOutcome& outcome : StoreDailyHistories(store, histories)) {
    if (outcome.Error.isEmpty()) continue;
    std::fprintf(stderr, "%s\n", qPrintable(outcome.Error));
    ++failed;
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QStringList arguments = QCoreApplication::arguments().mid(1);
  const bool fromService = !arguments.isEmpty() && arguments.first() == QStringLiteral("--service-history");
  if (fromService) arguments.removeFirst();
  if (arguments.size() < 2) {
    std::fprintf(stderr, "usage: make_demo_history [--service-history] <data folder> SYMBOL...\n");
    return 2;
  }
  const QString& folder = arguments[0];
  QDir().mkpath(folder);
  const QuoteHistoryStore store(folder, Locale::FromSystem());
  QStringList missing;
  for (const QString& symbol : arguments.mid(1)) {
    if (!QFileInfo::exists(store.PathsOf(symbol).QuoteFile)) missing.append(symbol);
  }
  try {
    if (fromService) return StoreServiceHistories(store, missing);
    for (const QString& symbol : missing) store.SaveQuoteHistory(symbol, MadeUpHistory(symbol, Clock::Today()));
  } catch (const AppError& error) {
    std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
    return 1;
  }
  return 0;
}
