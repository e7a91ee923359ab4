/*
 * Converts between day-count doubles and QDate/QTime, with Split as the shared step that breaks a
 * value into its whole day and rounded milliseconds for the date, time and text functions.
 */
#include "DateTime.h"

#include <cmath>

namespace {

const QDate& Epoch() {
  static const QDate epoch(1899, 12, 30);
  return epoch;
}

constexpr qint64 MillisecondsPerDay = 86400000;

// Whole day and milliseconds into it, the milliseconds rounded as the date-time texts need them.
struct DayAndTime {
  qint64 day;
  qint64 milliseconds;
};

DayAndTime Split(DateTimeValue value) {
  // Flooring puts negative values in the day before: -0.25 is day -1 and 64800000 ms (18:00).
  const double day = std::floor(value);
  qint64 ms = std::llround((value - day) * double(MillisecondsPerDay));
  qint64 wholeDay = static_cast<qint64>(day);
  // Rounding can reach a whole day: a fraction of 0.9999999999 gives 86400000 ms, carried into the
  // next day at 0 ms.
  if (ms >= MillisecondsPerDay) {
    ms -= MillisecondsPerDay;
    ++wholeDay;
  }
  return {wholeDay, ms};
}

}  // namespace

DateTimeValue DateToValue(QDate date) { return double(Epoch().daysTo(date)); }

DateTimeValue DateTimeToValue(QDate date, QTime time) {
  return DateToValue(date) + double(time.msecsSinceStartOfDay()) / double(MillisecondsPerDay);
}

DateTimeValue DateTimeToValue(const QDateTime& dateTime) { return DateTimeToValue(dateTime.date(), dateTime.time()); }

// Truncates toward zero, unlike Split: DayOf(-0.25) is 0 while DateOf(-0.25) is 1899-12-29.
qint32 DayOf(DateTimeValue value) { return static_cast<qint32>(std::trunc(value)); }

QDate DateOf(DateTimeValue value) { return Epoch().addDays(Split(value).day); }

QTime TimeOf(DateTimeValue value) { return QTime::fromMSecsSinceStartOfDay(int(Split(value).milliseconds)); }

QString DateTimeText(DateTimeValue value, const Locale& locale) {
  const DayAndTime parts = Split(value);
  const QString date = Epoch().addDays(parts.day).toString(locale.ShortDateFormat);
  if (value == std::floor(value)) return date;
  return date + QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(int(parts.milliseconds)).toString(locale.LongTimeFormat);
}

QString ShortDateText(QDate date, const Locale& locale) { return date.toString(locale.ShortDateFormat); }

QString ShortDateText(DateTimeValue value, const Locale& locale) { return ShortDateText(DateOf(value), locale); }
