#pragma once

// Date-times are doubles: days since 1899-12-30, the fraction being the time of day. This is the one
// place that turns them into QDate/QTime and into the texts the program shows.
//
// The day of a date-time is always its whole part, also before 1899-12-30: -1.25 is 1899-12-29 at 6:00,
// the fraction's size giving the time of day.

#include "base/Locale.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

using DateTimeValue = double;

// The days the program can show: 1/1/0001 to 12/31/9999.
inline constexpr qint32 FirstDateTimeDay = -693593;
inline constexpr qint32 LastDateTimeDay = 2958465;

// True when `value` is a date-time of those days (its whole part between them), false for anything
// else, also infinities and NaN. Every date-time read from a file passes this check first; the
// functions below take a value outside the range as the nearest end of it.
bool IsValidDateTime(double value);

DateTimeValue DateToValue(QDate date);
DateTimeValue DateTimeToValue(const QDateTime& dateTime);
DateTimeValue DateTimeToValue(QDate date, QTime time);

// The day of a date-time: its whole part, as a day number.
qint32 DayOf(DateTimeValue value);
QDate DateOf(DateTimeValue value);
// The time of day, rounded to the millisecond but never on into the next day.
QTime TimeOf(DateTimeValue value);

// Short date, a blank, long time; the time is left out when it is exactly midnight.
QString DateTimeText(DateTimeValue value, const Locale& locale);
// The date alone in the short date format.
QString ShortDateText(DateTimeValue value, const Locale& locale);
QString ShortDateText(QDate date, const Locale& locale);
