#include "QuoteServiceHistory.h"

#include "QuoteService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace {

const QByteArray ChartPath = "/v8/finance/chart/";
constexpr double SplitRatio = 2;

// A weekday on or after `day`.
QDate WeekdayFrom(QDate day) {
  while (day.dayOfWeek() > 5) day = day.addDays(1);
  return day;
}

std::optional<qint64> QuerySeconds(const QByteArray& query, const QByteArray& name) {
  for (const QByteArray& parameter : query.split('&')) {
    if (!parameter.startsWith(name + '=')) continue;
    bool ok = false;
    const qint64 value = parameter.mid(name.size() + 1).toLongLong(&ok);
    if (ok) return value;
  }
  return std::nullopt;
}

qint64 SecondsAt(const QDate& day, const QTime& time, const QTimeZone& zone) {
  return QDateTime(day, time, zone).toSecsSinceEpoch();
}

const QTime SessionOpen(9, 30);
const QTime SessionClose(16, 0);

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

}  // namespace

ServiceHistoryEvents ServiceHistoryEventsFor(const QDate& today) {
  return {WeekdayFrom(today.addDays(-91)), WeekdayFrom(today.addDays(-63)), WeekdayFrom(today.addDays(-35))};
}

double ServiceHistoryClose(const QByteArray& symbol, const QDate& day) {
  const double base = StartingPrice(symbol);
  const double phase = double(qHash(symbol.toUpper(), 1) % 628) / 100;
  const double n = double(day.toJulianDay());
  const double walk = 1 + 0.15 * std::sin(n / 23 + phase) + 0.04 * std::sin(n / 5.3 + 2 * phase);
  return std::round(base * walk * 100) / 100;
}

bool IsChartHistoryRequest(const QByteArray& path, const QByteArray& query) {
  return path.startsWith(ChartPath) && path.size() > ChartPath.size() && QuerySeconds(query, "period1");
}

std::optional<QByteArray> ChartHistoryBody(const QByteArray& symbol, const QByteArray& query, const QDateTime& now) {
  const auto period1 = QuerySeconds(query, "period1");
  const auto period2 = QuerySeconds(query, "period2");
  if (!period1 || !period2) return std::nullopt;
  const QTimeZone zone = now.timeZone();
  const QDate today = now.date();
  const ServiceHistoryEvents events = ServiceHistoryEventsFor(today);
  const bool sessionRunning = today.dayOfWeek() <= 5 && now.time() >= SessionOpen && now.time() < SessionClose;

  QJsonArray timestamps, closes;
  qint64 lastTrade = SecondsAt(today, SessionClose, zone);
  double lastPrice = 0;
  // The first session that can open at or after period1 is on the day before period1's date in UTC, for
  // zones west of it.
  for (QDate day = QDateTime::fromSecsSinceEpoch(*period1, QTimeZone::utc()).date().addDays(-1); day <= today;
       day = day.addDays(1)) {
    const qint64 open = SecondsAt(day, SessionOpen, zone);
    if (open >= *period2) break;
    if (open < *period1 || day.dayOfWeek() > 5) continue;
    if (day == today && now.time() < SessionOpen) break;
    timestamps.append(open);
    if (day == events.NoTradeDay) {
      closes.append(QJsonValue());
      continue;
    }
    lastPrice = ServiceHistoryClose(symbol, day);
    closes.append(lastPrice);
    if (day == today && sessionRunning) lastTrade = now.toSecsSinceEpoch();
  }

  const auto inWindow = [&](const QDate& day) {
    const qint64 open = SecondsAt(day, SessionOpen, zone);
    return open >= *period1 && open < *period2 && day <= today;
  };
  QJsonObject splits, dividends;
  if (inWindow(events.SplitDay)) {
    const qint64 date = SecondsAt(events.SplitDay, SessionOpen, zone);
    splits.insert(QString::number(date), QJsonObject{{QStringLiteral("date"), date},
                                                     {QStringLiteral("numerator"), SplitRatio},
                                                     {QStringLiteral("denominator"), 1},
                                                     {QStringLiteral("splitRatio"), QStringLiteral("2:1")}});
  }
  if (inWindow(events.DividendDay)) {
    const qint64 date = SecondsAt(events.DividendDay, SessionOpen, zone);
    const double amount = std::round(ServiceHistoryClose(symbol, events.DividendDay) * 0.5) / 100;
    dividends.insert(QString::number(date),
                     QJsonObject{{QStringLiteral("amount"), amount}, {QStringLiteral("date"), date}});
  }
  QJsonObject eventsObject;
  if (!splits.isEmpty()) eventsObject.insert(QStringLiteral("splits"), splits);
  if (!dividends.isEmpty()) eventsObject.insert(QStringLiteral("dividends"), dividends);

  QJsonObject result{
      {QStringLiteral("meta"), Meta(symbol, now, lastTrade, lastPrice)},
      {QStringLiteral("timestamp"), timestamps},
      {QStringLiteral("indicators"),
       QJsonObject{{QStringLiteral("quote"), QJsonArray{QJsonObject{{QStringLiteral("close"), closes}}}},
                   {QStringLiteral("adjclose"), QJsonArray{QJsonObject{{QStringLiteral("adjclose"), closes}}}}}}};
  if (!eventsObject.isEmpty()) result.insert(QStringLiteral("events"), eventsObject);
  const QJsonObject chart{{QStringLiteral("result"), QJsonArray{result}}, {QStringLiteral("error"), QJsonValue()}};
  return QJsonDocument(QJsonObject{{QStringLiteral("chart"), chart}}).toJson(QJsonDocument::Compact);
}
