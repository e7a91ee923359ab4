#pragma once

// Date-times are doubles: days since 1899-12-30, the fraction being the time of day. This is the one
// place that turns them into QDate/QTime and into the texts the program shows.

#include "Locale.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

using DateTimeValue = double;

DateTimeValue DateToValue(QDate date);
DateTimeValue DateTimeToValue(const QDateTime& dateTime);
DateTimeValue DateTimeToValue(QDate date, QTime time);

// The day of a date-time: its whole part, as a day number.
qint32 DayOf(DateTimeValue value);
QDate DateOf(DateTimeValue value);
// The time of day, rounded to the millisecond.
QTime TimeOf(DateTimeValue value);

// Short date, a blank, long time; the time is left out when it is exactly midnight.
QString DateTimeText(DateTimeValue value, const Locale& locale);
// The date alone in the short date format.
QString ShortDateText(DateTimeValue value, const Locale& locale);
QString ShortDateText(QDate date, const Locale& locale);
