#pragma once

// Past daily prices as the local quote service gives them, in the form of Yahoo's chart request:
//   GET /v8/finance/chart/SYM?period1=SECONDS&period2=SECONDS&interval=1d&events=div%7Csplit
// and in the forms of the other services that give them, whatever protocol the service speaks for quotes:
//   GET /time_series?symbol=SYM&interval=1day&start_date=YYYY-MM-DD&end_date=YYYY-MM-DD  (Twelve Data)
//   GET /query?function=TIME_SERIES_DAILY&symbol=SYM                                    (Alpha Vantage)
//   GET /q/d/l/?s=SYM&i=d&d1=YYYYMMDD&d2=YYYYMMDD                                       (Stooq)
// Those three send no events, as the services do: Twelve Data and Stooq send closes adjusted for the split,
// Alpha Vantage's free daily series sends them as traded, only its last 100 days; a day without trade has no
// row, and a session still open has its running bar.
// One bar per weekday whose session opens (9:30 in the exchange's zone) within [period1, period2) and not
// after today. The closes follow a walk that depends only on the symbol and the day, so that every window
// over the same days agrees. Each series holds the events a history download must cope with, at fixed
// distances before today: a 2:1 split (closes before it are sent divided by two, as Yahoo adjusts them),
// a dividend, a weekday without trade (null close) and, while the session is open, a bar still running.
// The chart's series of a currency pair ("EURUSD=X") is its rate of each weekday (QuoteServiceEcb.h), without
// events.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>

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

enum class ServiceHistoryForm { None, Chart, TwelveData, AlphaVantage, Stooq };
// The form of past prices a request asks for; None for every other request.
ServiceHistoryForm ServiceHistoryFormOf(const QByteArray& path, const QByteArray& query);
// The symbol a history request names.
QByteArray ServiceHistorySymbol(ServiceHistoryForm form, const QByteArray& path, const QByteArray& query);

struct ServiceHistoryBody {
  int Status = 200;
  QByteArray ContentType;
  QByteArray Text;
};
// The answer to a history request in its form at the moment `now`, or the form's answer for a symbol it does not
// know; std::nullopt when the request lacks what the form needs (its window, its symbol).
std::optional<ServiceHistoryBody> ServiceHistoryAnswer(ServiceHistoryForm form, const QByteArray& symbol, bool known,
                                                       const QByteArray& query, const QDateTime& now);

// The chart's "events" object of the series' events on days from `from` to `to` (both included, none after the
// service's today), as the chart sends them: the splits when `splits`, the dividends when `dividends`. Empty when
// none falls there.
QJsonObject ChartEvents(const QByteArray& symbol, const QDate& from, const QDate& to, const QDateTime& now, bool splits,
                        bool dividends);

// The first day a chart request's range ("5d", "3mo", "1y", "ytd", "max") covers at the service's today; an
// invalid date for a range it does not know. "5d" is the last five weekdays, today among them.
QDate ChartRangeStart(const QByteArray& range, const QDate& today);

// The JSON body of the answer to a chart history request at the moment `now` (its time zone is the
// exchange's); std::nullopt when period1 or period2 is missing or not a number.
std::optional<QByteArray> ChartHistoryBody(const QByteArray& symbol, const QByteArray& query, const QDateTime& now);
