#pragma once

// The splits and dividends a source sends, in a history answer or beside a quote: an object keyed by any name
// (Yahoo keys them by a bar's time, which need not be the event's day) or an array, of events that each hold
// their day in "date", and a split's "numerator" and "denominator" (read as floating point: Yahoo writes 4.0)
// or a dividend's "amount". One reader for both answers, so that they agree on what an event is. Pure
// functions: no network, no files.

#include "history/HistoryMerge.h"

#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct AnswerEvents {
  QList<StockSplitEvent> Splits;   // oldest first
  QList<DividendEvent> Dividends;  // oldest first

  bool IsEmpty() const { return Splits.isEmpty() && Dividends.isEmpty(); }
  bool operator==(const AnswerEvents&) const = default;
};

// The day of an event from its "date" value; an invalid date when it is not one. It may throw instead: the
// exception passes through ReadAnswerEvents.
using EventDayReader = std::function<QDate(const QJsonValue& date)>;

// The events at the JSON Pointers `splitsAt` and `dividendsAt` of `root` (an empty pointer, or nothing there:
// none), the dividends in `currency` (empty when the answer names none). std::nullopt, with `problem` saying
// what, when one event cannot be read: a split ratio that is not above 0, a dividend that is not a positive
// number, a day that is not one. Nothing of such an answer's events is kept: a half-read list would look whole.
std::optional<AnswerEvents> ReadAnswerEvents(const QJsonValue& root, const QString& splitsAt,
                                             const QString& dividendsAt, const QString& currency,
                                             const EventDayReader& dayOf, QString& problem);
