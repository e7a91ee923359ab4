/*
 * Serves past daily prices in four forms: the chart JSON asked with period1 and period2, a Twelve
 * Data time series, an Alpha Vantage daily series and Stooq's CSV. Every close depends only on the
 * symbol and the day. ServiceHistoryFormOf tells the form from path and query,
 * ServiceHistorySymbol takes the symbol out of them, and ServiceHistoryAnswer builds the body;
 * outside the chart, an unknown symbol gets an error in the form's own shape. Three event days
 * counted back from today (a day without trade, a 2:1 split and a dividend) shape the series.
 * Closes are sent divided by the split, and only the Alpha Vantage series multiplies them back.
 */
#include "QuoteServiceHistory.h"

#include "QuoteService.h"
#include "QuoteServiceEcb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace {

// Chart requests name their symbol after this prefix; IsChartHistoryRequest needs at least one
// character after it.
const QByteArray ChartPath = "/v8/finance/chart/";
// Closes before SplitDay traded at this multiple of what the series send. TradedClose rebuilds
// them, and ChartEvents reports it as numerator 2.
constexpr double SplitRatio = 2;

// A weekday on or after `day`.
QDate WeekdayFrom(QDate day) {
  while (day.dayOfWeek() > 5) day = day.addDays(1);
  // Saturday and Sunday both end on the next Monday.
  return day;
}

// Finds the first parameter of that name whose value parses as a whole number, read without
// percent-decoding. A value that fails to parse lets a later parameter of the same name count;
// none gives std::nullopt.
std::optional<qint64> QuerySeconds(const QByteArray& query, const QByteArray& name) {
  for (const QByteArray& parameter : query.split('&')) {
    if (!parameter.startsWith(name + '=')) continue;
    bool ok = false;
    const qint64 value = parameter.mid(name.size() + 1).toLongLong(&ok);
    if (ok) return value;
  }
  return std::nullopt;
}

// Unix seconds of a wall time in the exchange's zone, so a session open follows that zone's
// daylight-saving offset.
qint64 SecondsAt(const QDate& day, const QTime& time, const QTimeZone& zone) {
  return QDateTime(day, time, zone).toSecsSinceEpoch();
}

// Each daily bar is stamped at the session open, and both DailyBars and the chart loop leave out
// today before this time.
const QTime SessionOpen(9, 30);
const QTime SessionClose(16, 0);

// The chart's meta block always names USD here. Its trading period is today's session in the zone
// of `now`, and regularMarketTime and regularMarketPrice come from the caller's last bar.
QJsonObject Meta(const QByteArray& symbol, const QDateTime& now, qint64 lastTrade, double lastPrice) {
  const QTimeZone zone = now.timeZone();
  const QDate today = now.date();
  const QJsonObject regular{{QStringLiteral("timezone"), zone.abbreviation(now)},
                            {QStringLiteral("start"), SecondsAt(today, SessionOpen, zone)},
                            {QStringLiteral("end"), SecondsAt(today, SessionClose, zone)},
                            {QStringLiteral("gmtoffset"), zone.offsetFromUtc(now)}};
  return {{QStringLiteral("currency"), QStringLiteral("USD")},
          {QStringLiteral("symbol"), QString::fromLatin1(symbol.toUpper())},
          {QStringLiteral("exchangeName"), QStringLiteral("NMS")},
          {QStringLiteral("instrumentType"), QStringLiteral("EQUITY")},
          {QStringLiteral("regularMarketTime"), lastTrade},
          {QStringLiteral("gmtoffset"), zone.offsetFromUtc(now)},
          {QStringLiteral("timezone"), zone.abbreviation(now)},
          {QStringLiteral("exchangeTimezoneName"), QString::fromLatin1(zone.id())},
          {QStringLiteral("regularMarketPrice"), lastPrice},
          {QStringLiteral("currentTradingPeriod"), QJsonObject{{QStringLiteral("regular"), regular}}},
          {QStringLiteral("dataGranularity"), QStringLiteral("1d")},
          {QStringLiteral("range"), QString()}};
}

// Unlike QuerySeconds, this takes the first parameter of that name whatever its value,
// percent-decoded, even when the value is empty.
std::optional<QByteArray> QueryText(const QByteArray& query, const QByteArray& name) {
  for (const QByteArray& parameter : query.split('&')) {
    if (parameter.startsWith(name + '=')) return QByteArray::fromPercentEncoding(parameter.mid(name.size() + 1));
  }
  return std::nullopt;
}

// Cuts the value to the length of the format, so a value with a time after its date still reads
// with yyyy-MM-dd (ten characters). A missing or unreadable value gives an invalid date, which the
// callers replace with their default.
QDate QueryDate(const QByteArray& query, const QByteArray& name, const QString& format) {
  const auto text = QueryText(query, name);
  return text ? QDate::fromString(QString::fromLatin1(text->left(format.size())), format) : QDate();
}

// One day's bar as the chart sends it: its close already divided by a later split.
struct DailyBar {
  QDate Day;
  double Close = 0;
};

// The bars of the days from `from` to `to`: weekdays whose session has opened by `now`, but the day without
// trade; today's bar runs while the session is open.
std::vector<DailyBar> DailyBars(const QByteArray& symbol, const QDate& from, const QDate& to, const QDateTime& now) {
  std::vector<DailyBar> bars;
  const QDate today = now.date();
  const QDate noTrade = ServiceHistoryEventsFor(today).NoTradeDay;
  for (QDate day = from; day <= to && day <= today; day = day.addDays(1)) {
    // Weekends, the no-trade day and today before 9:30 give no bar. Closes come from
    // ServiceHistoryClose, so every form sends the same close for the same day.
    if (day.dayOfWeek() > 5 || day == noTrade || (day == today && now.time() < SessionOpen)) continue;
    bars.push_back({day, ServiceHistoryClose(symbol, day)});
  }
  return bars;
}

// The close as traded: what the chart sends multiplied back by the split after its day.
double TradedClose(const DailyBar& bar, const QDate& today) {
  // Bars before the split day are multiplied by SplitRatio, while the split day and later ones go
  // out as they are. For example, a bar sent as 60.00 before the split traded at 120.00.
  return bar.Day < ServiceHistoryEventsFor(today).SplitDay ? bar.Close * SplitRatio : bar.Close;
}

QByteArray Decimals(double value, int decimals) { return QByteArray::number(value, 'f', decimals); }

// Stooq's ".us" symbols have the prices of the plain ones, as the service's quotes do.
QByteArray SeriesSymbol(const QByteArray& symbol) {
  // "abc.us" and "ABC" give the same series; other symbols come back upper-cased.
  const QByteArray upper = symbol.toUpper();
  return upper.endsWith(".US") ? upper.chopped(3) : upper;
}

ServiceHistoryBody Json(int status, const QJsonObject& object) {
  return {status, "application/json; charset=utf-8", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

ServiceHistoryBody TwelveDataSeries(const QByteArray& symbol, const QByteArray& query, const QDateTime& now) {
  const QDate from = QueryDate(query, "start_date", QStringLiteral("yyyy-MM-dd"));
  const QDate to = QueryDate(query, "end_date", QStringLiteral("yyyy-MM-dd"));
  const std::vector<DailyBar> bars =
      DailyBars(symbol, from.isValid() ? from : now.date().addDays(-45), to.isValid() ? to : now.date(), now);
  QJsonArray values;
  // Newest first, numbers as strings with five decimals.
  for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
    // Open, high, low and close are all the same close, so every bar is flat; the volume is a
    // fixed string.
    const QString close = QString::fromLatin1(Decimals(bar->Close, 5));
    values.append(QJsonObject{{QStringLiteral("datetime"), bar->Day.toString(Qt::ISODate)},
                              {QStringLiteral("open"), close},
                              {QStringLiteral("high"), close},
                              {QStringLiteral("low"), close},
                              {QStringLiteral("close"), close},
                              {QStringLiteral("volume"), QStringLiteral("1200300")}});
  }
  // Apart from the symbol and the zone of `now`, the meta values are fixed.
  const QJsonObject meta{{QStringLiteral("symbol"), QString::fromLatin1(symbol.toUpper())},
                         {QStringLiteral("interval"), QStringLiteral("1day")},
                         {QStringLiteral("currency"), QStringLiteral("USD")},
                         {QStringLiteral("exchange_timezone"), QString::fromLatin1(now.timeZone().id())},
                         {QStringLiteral("exchange"), QStringLiteral("NASDAQ")},
                         {QStringLiteral("mic_code"), QStringLiteral("XNGS")},
                         {QStringLiteral("type"), QStringLiteral("Common Stock")}};
  return Json(200, {{QStringLiteral("meta"), meta},
                    {QStringLiteral("values"), values},
                    {QStringLiteral("status"), QStringLiteral("ok")}});
}

ServiceHistoryBody AlphaVantageSeries(const QByteArray& symbol, const QDateTime& now) {
  // The free plan's compact series: the last 100 trading days, as traded.
  constexpr size_t compactDays = 100;
  // 200 calendar days hold about 140 weekdays, more than the 100 kept, so the trim below normally
  // runs.
  std::vector<DailyBar> bars = DailyBars(symbol, now.date().addDays(-200), now.date(), now);
  // Keeps the newest 100 bars, which sit at the end because DailyBars runs forward.
  if (bars.size() > compactDays) bars.erase(bars.begin(), bars.end() - qsizetype(compactDays));
  QJsonObject series;
  // Each key is an ISO date. QJsonObject keeps its keys sorted, so the series reads oldest first
  // whatever the insert order.
  for (const DailyBar& bar : bars) {
    // Unlike the other series, these closes are as traded: TradedClose doubles those before the
    // split day.
    const QString close = QString::fromLatin1(Decimals(TradedClose(bar, now.date()), 4));
    series.insert(bar.Day.toString(Qt::ISODate), QJsonObject{{QStringLiteral("1. open"), close},
                                                             {QStringLiteral("2. high"), close},
                                                             {QStringLiteral("3. low"), close},
                                                             {QStringLiteral("4. close"), close},
                                                             {QStringLiteral("5. volume"), QStringLiteral("1200300")}});
  }
  // The symbol goes out as it is after SeriesSymbol. Last Refreshed is the newest bar's day, and
  // it is empty when no bar falls in the window.
  const QJsonObject meta{
      {QStringLiteral("1. Information"), QStringLiteral("Daily Prices (open, high, low, close) and Volumes")},
      {QStringLiteral("2. Symbol"), QString::fromLatin1(symbol)},
      {QStringLiteral("3. Last Refreshed"), bars.empty() ? QString() : bars.back().Day.toString(Qt::ISODate)},
      {QStringLiteral("4. Output Size"), QStringLiteral("Compact")},
      {QStringLiteral("5. Time Zone"), QStringLiteral("US/Eastern")}};
  return Json(200, {{QStringLiteral("Meta Data"), meta}, {QStringLiteral("Time Series (Daily)"), series}});
}

ServiceHistoryBody StooqSeries(const QByteArray& symbol, const QByteArray& query, const QDateTime& now) {
  // d1 and d2 are read as yyyyMMdd; missing ones fall back to five years back and to today.
  const QDate from = QueryDate(query, "d1", QStringLiteral("yyyyMMdd"));
  const QDate to = QueryDate(query, "d2", QStringLiteral("yyyyMMdd"));
  QByteArray csv = "Date,Open,High,Low,Close,Volume\r\n";
  for (const DailyBar& bar :
       DailyBars(symbol, from.isValid() ? from : now.date().addYears(-5), to.isValid() ? to : now.date(), now)) {
    // Uses the shortest round-trip form, so 31.5 goes out as 31.5 and not as 31.50.
    const QByteArray close = QByteArray::number(bar.Close, 'g', QLocale::FloatingPointShortest);
    csv += bar.Day.toString(Qt::ISODate).toLatin1() + ',' + close + ',' + close + ',' + close + ',' + close +
           ",1200300\r\n";
  }
  return {200, "text/csv", csv};
}

// Every error answer keeps status 200 and carries the error in the body. A form without a case of
// its own, Stooq among them, gets the plain text "No data".
ServiceHistoryBody UnknownSymbolAnswer(ServiceHistoryForm form) {
  switch (form) {
    case ServiceHistoryForm::TwelveData:
      return Json(200,
                  {{QStringLiteral("code"), 404},
                   {QStringLiteral("message"),
                    QStringLiteral("**symbol** or **figi** parameter is missing or invalid. Please provide a valid "
                                   "symbol according to API documentation: "
                                   "https://twelvedata.com/docs#reference-data")},
                   {QStringLiteral("status"), QStringLiteral("error")}});
    case ServiceHistoryForm::AlphaVantage:
      return Json(200, {{QStringLiteral("Error Message"),
                         QStringLiteral("Invalid API call. Please retry or visit the documentation "
                                        "(https://www.alphavantage.co/documentation/) for TIME_SERIES_DAILY.")}});
    default:
      return {200, "text/plain", "No data"};
  }
}

}  // namespace

// The checks run in order. The chart form needs a numeric period1 as well as its path. Alpha
// Vantage shares /query with other functions and is chosen only for TIME_SERIES_DAILY. Stooq's
// path is taken with or without its last slash.
ServiceHistoryForm ServiceHistoryFormOf(const QByteArray& path, const QByteArray& query) {
  if (IsChartHistoryRequest(path, query)) return ServiceHistoryForm::Chart;
  if (path == "/time_series") return ServiceHistoryForm::TwelveData;
  if (path == "/query" && QueryText(query, "function") == QByteArray("TIME_SERIES_DAILY"))
    return ServiceHistoryForm::AlphaVantage;
  if (path == "/q/d/l/" || path == "/q/d/l") return ServiceHistoryForm::Stooq;
  return ServiceHistoryForm::None;
}

QByteArray ServiceHistorySymbol(ServiceHistoryForm form, const QByteArray& path, const QByteArray& query) {
  switch (form) {
    case ServiceHistoryForm::Chart:
      // The chart names the symbol in its path, percent-encoded: "EURUSD%3DX" gives "EURUSD=X".
      return QByteArray::fromPercentEncoding(path.mid(ChartPath.size()));
    case ServiceHistoryForm::Stooq:
      // Stooq names the symbol in s and the others in symbol. A missing parameter gives an empty
      // symbol, which ServiceHistoryAnswer answers with std::nullopt.
      return QueryText(query, "s").value_or(QByteArray());
    default:
      return QueryText(query, "symbol").value_or(QByteArray());
  }
}

std::optional<ServiceHistoryBody> ServiceHistoryAnswer(ServiceHistoryForm form, const QByteArray& symbol, bool known,
                                                       const QByteArray& query, const QDateTime& now) {
  if (symbol.isEmpty() || form == ServiceHistoryForm::None) return std::nullopt;
  // `known` is consulted only outside the chart form, so a chart request for an unknown symbol
  // still gets a series.
  if (!known && form != ServiceHistoryForm::Chart) return UnknownSymbolAnswer(form);
  switch (form) {
    case ServiceHistoryForm::Chart: {
      const auto body = ChartHistoryBody(symbol, query, now);
      // std::nullopt comes back when period1 or period2 is missing or is not a number.
      if (!body) return std::nullopt;
      return ServiceHistoryBody{200, "application/json; charset=utf-8", *body};
    }
    case ServiceHistoryForm::TwelveData:
      // The other forms drop a ".us" ending first, while the chart gets the symbol as decoded.
      return TwelveDataSeries(SeriesSymbol(symbol), query, now);
    case ServiceHistoryForm::AlphaVantage:
      return AlphaVantageSeries(SeriesSymbol(symbol), now);
    case ServiceHistoryForm::Stooq:
      return StooqSeries(SeriesSymbol(symbol), query, now);
    case ServiceHistoryForm::None:
      break;
  }
  return std::nullopt;
}

// Gives three weekdays, 91, 63 and 35 days before today, each moved forward off a weekend and
// taken in the order of ServiceHistoryEvents' fields. Because they move with today, each stays the
// same distance back on every run.
ServiceHistoryEvents ServiceHistoryEventsFor(const QDate& today) {
  return {WeekdayFrom(today.addDays(-91)), WeekdayFrom(today.addDays(-63)), WeekdayFrom(today.addDays(-35))};
}

double ServiceHistoryClose(const QByteArray& symbol, const QDate& day) {
  // The starting price sets the level. Two sine waves of the Julian day, with periods near 145 and
  // 33 days and a phase from the symbol's hash, move it up to 19% either way. With base 100 and
  // both waves at their peaks, the walk is 1.19 and the close is 119.00.
  const double base = StartingPrice(symbol);
  const double phase = double(qHash(symbol.toUpper(), 1) % 628) / 100;
  const double n = double(day.toJulianDay());
  const double walk = 1 + 0.15 * std::sin(n / 23 + phase) + 0.04 * std::sin(n / 5.3 + 2 * phase);
  return std::round(base * walk * 100) / 100;
}

bool IsChartHistoryRequest(const QByteArray& path, const QByteArray& query) {
  // Needs a symbol after the prefix and a numeric period1; period2 is checked only when the body
  // is built.
  return path.startsWith(ChartPath) && path.size() > ChartPath.size() && QuerySeconds(query, "period1");
}

// Each event is reported only when its day lies within [from, to] and not after today. A kind with
// nothing to report is left out, and no events at all gives an empty object.
QJsonObject ChartEvents(const QByteArray& symbol, const QDate& from, const QDate& to, const QDateTime& now, bool splits,
                        bool dividends) {
  const QTimeZone zone = now.timeZone();
  const ServiceHistoryEvents events = ServiceHistoryEventsFor(now.date());
  const auto covered = [&](const QDate& day) { return day >= from && day <= to && day <= now.date(); };
  QJsonObject splitsObject, dividendsObject;
  if (splits && covered(events.SplitDay)) {
    // Events are keyed by the session-open Unix seconds as a string, the same stamp the bar of
    // that day carries.
    const qint64 date = SecondsAt(events.SplitDay, SessionOpen, zone);
    splitsObject.insert(QString::number(date), QJsonObject{{QStringLiteral("date"), date},
                                                           {QStringLiteral("numerator"), SplitRatio},
                                                           {QStringLiteral("denominator"), 1},
                                                           {QStringLiteral("splitRatio"), QStringLiteral("2:1")}});
  }
  if (dividends && covered(events.DividendDay)) {
    const qint64 date = SecondsAt(events.DividendDay, SessionOpen, zone);
    // The dividend is half a percent of that day's close, in cents: a close of 120.37 gives
    // round(60.185) / 100 = 0.60.
    const double amount = std::round(ServiceHistoryClose(symbol, events.DividendDay) * 0.5) / 100;
    dividendsObject.insert(QString::number(date),
                           QJsonObject{{QStringLiteral("amount"), amount}, {QStringLiteral("date"), date}});
  }
  QJsonObject eventsObject;
  if (!splitsObject.isEmpty()) eventsObject.insert(QStringLiteral("splits"), splitsObject);
  if (!dividendsObject.isEmpty()) eventsObject.insert(QStringLiteral("dividends"), dividendsObject);
  return eventsObject;
}

// Any other text gives an invalid date: the count must run from 1 to 999 and the unit must be d,
// mo or y.
QDate ChartRangeStart(const QByteArray& range, const QDate& today) {
  if (range == "max") return QDate(1900, 1, 1);
  if (range == "ytd") return QDate(today.year(), 1, 1);
  static const QRegularExpression form(QStringLiteral("^([1-9][0-9]{0,2})(d|mo|y)$"));
  const auto match = form.match(QString::fromLatin1(range));
  if (!match.hasMatch()) return {};
  const int count = match.captured(1).toInt();
  // Month and year ranges end today and start the day after the same date that many units back.
  if (match.captured(2) == QStringLiteral("mo")) return today.addMonths(-count).addDays(1);
  if (match.captured(2) == QStringLiteral("y")) return today.addYears(-count).addDays(1);
  QDate day = today;
  // Day ranges count weekdays back, today included when it is a weekday, and stop on a weekday. On
  // a Wednesday "5d" passes Tuesday, Monday and the weekend, then Friday, and returns the Thursday
  // before; on a Saturday "1d" returns Friday.
  for (int weekdays = today.dayOfWeek() <= 5 ? 1 : 0; weekdays < count || day.dayOfWeek() > 5;) {
    day = day.addDays(-1);
    if (day.dayOfWeek() <= 5) ++weekdays;
  }
  return day;
}

std::optional<QByteArray> ChartHistoryBody(const QByteArray& symbol, const QByteArray& query, const QDateTime& now) {
  const auto period1 = QuerySeconds(query, "period1");
  const auto period2 = QuerySeconds(query, "period2");
  if (!period1 || !period2) return std::nullopt;
  const QTimeZone zone = now.timeZone();
  const QDate today = now.date();
  const ServiceHistoryEvents events = ServiceHistoryEventsFor(today);
  // Today's bar is still trading only on a weekday between 9:30 and 16:00 in the exchange zone.
  // Only then is regularMarketTime now rather than today's close.
  const bool sessionRunning = today.dayOfWeek() <= 5 && now.time() >= SessionOpen && now.time() < SessionClose;
  // A currency pair trades every weekday, at its rate of the day, without splits or dividends.
  const bool pair = ServicePairRate(symbol, today) > 0;

  QJsonArray timestamps, closes;
  qint64 lastTrade = SecondsAt(today, SessionClose, zone);
  // This stays 0 when no priced bar falls within the period.
  double lastPrice = 0;
  // The first session that can open at or after period1 is on the day before period1's date in UTC, for
  // zones west of it.
  for (QDate day = QDateTime::fromSecsSinceEpoch(*period1, QTimeZone::utc()).date().addDays(-1); day <= today;
       day = day.addDays(1)) {
    const qint64 open = SecondsAt(day, SessionOpen, zone);
    // The period is half-open: a session opening exactly at period2 is left out, and so is every
    // later one.
    if (open >= *period2) break;
    // Days that open before period1 are passed over, which drops the extra day the loop starts
    // with where that day opens too early.
    if (open < *period1 || day.dayOfWeek() > 5) continue;
    if (day == today && now.time() < SessionOpen) break;
    timestamps.append(open);
    // The no-trade day keeps its timestamp but gets a null close; a pair trades on it like any
    // weekday.
    if (day == events.NoTradeDay && !pair) {
      closes.append(QJsonValue());
      continue;
    }
    // regularMarketPrice is the last priced bar, so a null close on the no-trade day leaves the
    // one before it.
    lastPrice = pair ? ServicePairRate(symbol, day) : ServiceHistoryClose(symbol, day);
    closes.append(lastPrice);
    if (day == today && sessionRunning) lastTrade = now.toSecsSinceEpoch();
  }

  // The sessions that open within [period1, period2), as the bars above.
  const QDate firstDay = QDateTime::fromSecsSinceEpoch(*period1, zone).date();
  // When the first day's session opened before period1, that day is not covered and the range
  // starts the next day. Likewise, a last day that opens at or after period2 is dropped.
  const QDate from = SecondsAt(firstDay, SessionOpen, zone) >= *period1 ? firstDay : firstDay.addDays(1);
  const QDate lastDay = QDateTime::fromSecsSinceEpoch(*period2, zone).date();
  const QDate to = SecondsAt(lastDay, SessionOpen, zone) < *period2 ? lastDay : lastDay.addDays(-1);
  const QJsonObject eventsObject = pair ? QJsonObject() : ChartEvents(symbol, from, to, now, true, true);

  // close and adjclose carry the same array, so the adjusted closes equal the sent ones, which are
  // already divided by the split.
  QJsonObject result{
      {QStringLiteral("meta"), Meta(symbol, now, lastTrade, lastPrice)},
      {QStringLiteral("timestamp"), timestamps},
      {QStringLiteral("indicators"),
       QJsonObject{{QStringLiteral("quote"), QJsonArray{QJsonObject{{QStringLiteral("close"), closes}}}},
                   {QStringLiteral("adjclose"), QJsonArray{QJsonObject{{QStringLiteral("adjclose"), closes}}}}}}};
  if (!eventsObject.isEmpty()) result.insert(QStringLiteral("events"), eventsObject);
  // A successful answer carries a null error beside its single result.
  const QJsonObject chart{{QStringLiteral("result"), QJsonArray{result}}, {QStringLiteral("error"), QJsonValue()}};
  return QJsonDocument(QJsonObject{{QStringLiteral("chart"), chart}}).toJson(QJsonDocument::Compact);
}
