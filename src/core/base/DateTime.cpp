#include "base/DateTime.h"

#include <cmath>

namespace {

const QDate& Epoch() {
  static const QDate epoch(1899, 12, 30);
  return epoch;
}

constexpr qint64 MillisecondsPerDay = 86400000;

// The value itself when it lies in the range, its nearer end otherwise (NaN: day 0), so that no
// conversion below ever sees a number its integer types cannot hold.
double WithinRange(double value) {
  if (std::isnan(value)) return 0;
  if (value <= double(FirstDateTimeDay) - 1) return double(FirstDateTimeDay);
  if (value >= double(LastDateTimeDay) + 1) return double(LastDateTimeDay);
  return value;
}

// The day (the whole part) and the milliseconds into it (the fraction's size). Rounding stops at the
// day's last millisecond, so the date is always that of the whole part.
struct DayAndTime {
  qint32 day;
  int milliseconds;
};

DayAndTime Split(DateTimeValue value) {
  const double inRange = WithinRange(value);
  const double day = std::trunc(inRange);
  const qint64 ms = std::llround(std::fabs(inRange - day) * double(MillisecondsPerDay));
  return {static_cast<qint32>(day), static_cast<int>(std::min(ms, MillisecondsPerDay - 1))};
}

}  // namespace

bool IsValidDateTime(double value) {
  return value > double(FirstDateTimeDay) - 1 && value < double(LastDateTimeDay) + 1;
}

DateTimeValue DateToValue(QDate date) { return double(Epoch().daysTo(date)); }

DateTimeValue DateTimeToValue(QDate date, QTime time) {
  return DateToValue(date) + double(time.msecsSinceStartOfDay()) / double(MillisecondsPerDay);
}

DateTimeValue DateTimeToValue(const QDateTime& dateTime) { return DateTimeToValue(dateTime.date(), dateTime.time()); }

qint32 DayOf(DateTimeValue value) { return Split(value).day; }

QDate DateOf(DateTimeValue value) { return Epoch().addDays(Split(value).day); }

QTime TimeOf(DateTimeValue value) { return QTime::fromMSecsSinceStartOfDay(Split(value).milliseconds); }

QString DateTimeText(DateTimeValue value, const Locale& locale) {
  const DayAndTime parts = Split(value);
  const QString date = Epoch().addDays(parts.day).toString(locale.ShortDateFormat);
  if (value == std::trunc(value)) return date;
  return date + QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(parts.milliseconds).toString(locale.LongTimeFormat);
}

QString ShortDateText(QDate date, const Locale& locale) { return date.toString(locale.ShortDateFormat); }

QString ShortDateText(DateTimeValue value, const Locale& locale) { return ShortDateText(DateOf(value), locale); }
