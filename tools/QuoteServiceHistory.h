#pragma once

// Past daily prices as the local quote service gives them, in the form of Yahoo's chart request:
//   GET /v8/finance/chart/SYM?period1=SECONDS&period2=SECONDS&interval=1d&events=div%7Csplit
// One bar per weekday whose session opens (9:30 in the exchange's zone) within [period1, period2) and not
// after today. The closes follow a walk that depends only on the symbol and the day, so that every window
// over the same days agrees. Each series holds the events a history download must cope with, at fixed
// distances before today: a 2:1 split (closes before it are sent divided by two, as Yahoo adjusts them),
// a dividend, a weekday without trade (null close) and, while the session is open, a bar still running.

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <optional>

struct ServiceHistoryEvents {
  QDate SplitDay;     // 2:1, in effect from this day's session on
  QDate DividendDay;  // ex-date
  QDate NoTradeDay;   // a weekday whose bar has no close
};

// The days of the events of every series when the service's today is `today`.
ServiceHistoryEvents ServiceHistoryEventsFor(const QDate& today);

// The close sent for a day, already divided by the later split as Yahoo sends it.
double ServiceHistoryClose(const QByteArray& symbol, const QDate& day);

// Whether a chart request asks for past days (it names period1) rather than today's quote.
bool IsChartHistoryRequest(const QByteArray& path, const QByteArray& query);

// The JSON body of the answer to a chart history request at the moment `now` (its time zone is the
// exchange's); std::nullopt when period1 or period2 is missing or not a number.
std::optional<QByteArray> ChartHistoryBody(const QByteArray& symbol, const QByteArray& query, const QDateTime& now);
