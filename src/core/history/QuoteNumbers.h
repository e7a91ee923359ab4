#pragma once

// The numbers in a quote history's lines, one rule for each, shared by the import, manual entry and
// every reader:
//   retrieval times  date-times in the locale's notation, within the days the program can show;
//   prices, changes  decimal numbers with "." (downloads) or the locale's separator (manual entries),
//                    no larger than an amount of money the program can hold.
// Numbers written under another locale, with the other of "." and "," as separator, are read as well
// (StoredTextToFloat): a user's files stay readable when a job of theirs runs under another locale.

#include "base/DateTime.h"
#include "base/Locale.h"
#include "base/Numbers.h"

#include <QString>

#include <optional>

// ---- Retrieval times ----

// A retrieval time in the locale's notation. Throws AppError "'x' is not a valid floating point value"
// when the text is not a number or not a date-time of the years 1 to 9999.
DateTimeValue ParseRetrievalTime(const QString& text, const Locale& locale);
// The day (whole part) of a retrieval time, as DayOf(ParseRetrievalTime(...)) gives it, with the same error.
qint32 DayOfRetrievalTime(const QString& text, const Locale& locale);
// General notation with up to 15 significant digits ("37533.6805555556").
QString RetrievalTimeText(DateTimeValue value, const Locale& locale);

// ---- Prices and changes ----

// A price or change of a quote line as money: a decimal number with the locale's separator or the other one,
// blanks around it, a sign and an exponent allowed, rounded to four decimals. std::nullopt when the text
// is no such number or its amount is beyond what money holds (922337203685477.5807 in size).
std::optional<Currency> ParseQuoteAmount(const QString& text, const Locale& locale);
// The same numbers, and only those, as they are written (not rounded to four decimals).
std::optional<long double> ParseQuoteNumber(const QString& text, const Locale& locale);
// True when every reader takes a downloaded price or change as a number, under any locale: the import
// stores "0" in place of any other.
bool IsUsableDownloadedNumber(const QString& text);

// A price or change typed for a manual entry, as it is stored: read as a currency amount, rounded to whole
// cents (a half cent to the even cent) and written in the shortest form ("12.50" -> "12.5", "+0.25" ->
// "0.25"). std::nullopt when the text is not a number.
std::optional<QString> ManualQuoteNumber(const QString& typed, QChar decimalSeparator);
