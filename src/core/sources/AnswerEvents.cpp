/*
 * Reads a source answer's splits and dividends into lists sorted by day, or reports the first
 * event it cannot read. ReadAnswerEvents runs Splits, then Dividends. Each gathers the objects at
 * its JSON Pointer through EventObjects, checks each event's figures and its day through DayOf and
 * the caller's reader, and sorts the result. A bad event throws BadEvent, which only
 * ReadAnswerEvents catches, turning it into `problem` and no events.
 */
#include "sources/AnswerEvents.h"

#include "sources/QuoteSourceAnswer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

struct BadEvent {
  QString detail;
};

// An empty pointer, nothing at it, or a value that is neither object nor array gives no events. An
// object's member names are dropped. A member or element that is not an object becomes an empty
// object, which then fails its figures.
QList<QJsonObject> EventObjects(const QJsonValue& root, const QString& pointer) {
  QList<QJsonObject> events;
  if (pointer.isEmpty()) return events;
  const auto value = JsonPointerValue(root, pointer);
  if (!value) return events;
  if (value->isObject()) {
    for (const QJsonValue event : value->toObject()) events.append(event.toObject());
  } else if (value->isArray()) {
    for (const QJsonValue event : value->toArray()) events.append(event.toObject());
  }
  return events;
}

QDate DayOf(const QJsonObject& event, const EventDayReader& dayOf) {
  const QJsonValue date = event.value(QStringLiteral("date"));
  const QDate day = dayOf(date);
  if (!day.isValid()) throw BadEvent{QStringLiteral("an event on a day that is not a date")};
  return day;
}

QList<StockSplitEvent> Splits(const QJsonValue& root, const QString& pointer, const EventDayReader& dayOf) {
  QList<StockSplitEvent> splits;
  for (const QJsonObject& event : EventObjects(root, pointer)) {
    // A missing or non-number field reads as -1 and fails the test below, and the negated tests
    // also refuse NaN. Overflow and underflow are caught too: 1e308 over 1e-10 is infinite, and
    // 1e-300 over 1e300 is 0.
    const double numerator = event.value(QStringLiteral("numerator")).toDouble(-1);
    const double denominator = event.value(QStringLiteral("denominator")).toDouble(-1);
    const double ratio = numerator / denominator;
    if (!(numerator > 0) || !(denominator > 0) || !std::isfinite(ratio) || ratio <= 0)
      throw BadEvent{QStringLiteral("a split ratio of %1:%2").arg(numerator).arg(denominator)};
    splits.append({DayOf(event, dayOf), ratio});
  }
  // std::sort is not stable, so two events of one day may come in either order.
  std::sort(splits.begin(), splits.end(), [](const auto& a, const auto& b) { return a.Day < b.Day; });
  return splits;
}

std::optional<QString> AmountText(const QJsonValue& value) {
  if (value.isDouble()) return ShortestNumberText(value.toDouble());
  if (value.isString()) return value.toString().trimmed();
  return std::nullopt;
}

// Only plain digits with an optional fraction pass, so "1e3", "-0.5" and ".5" fail; "0.00" matches
// the pattern but fails the > 0 test.
bool IsPositiveDecimal(const QString& text) {
  static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
  return decimal.match(text).hasMatch() && text.toDouble() > 0;
}

QList<DividendEvent> Dividends(const QJsonValue& root, const QString& pointer, const QString& currency,
                               const EventDayReader& dayOf) {
  QList<DividendEvent> dividends;
  for (const QJsonObject& event : EventObjects(root, pointer)) {
    const auto amount = AmountText(event.value(QStringLiteral("amount")));
    if (!amount || !IsPositiveDecimal(*amount))
      throw BadEvent{QStringLiteral("a dividend amount that is not a positive number")};
    dividends.append({DayOf(event, dayOf), *amount, currency});
  }
  std::sort(dividends.begin(), dividends.end(), [](const auto& a, const auto& b) { return a.Day < b.Day; });
  return dividends;
}

}  // namespace

// Splits are read first, so a bad split is the problem reported even when a dividend is bad too.
std::optional<AnswerEvents> ReadAnswerEvents(const QJsonValue& root, const QString& splitsAt,
                                             const QString& dividendsAt, const QString& currency,
                                             const EventDayReader& dayOf, QString& problem) {
  try {
    return AnswerEvents{Splits(root, splitsAt, dayOf), Dividends(root, dividendsAt, currency, dayOf)};
  } catch (const BadEvent& bad) {
    problem = bad.detail;
    return std::nullopt;
  }
}
