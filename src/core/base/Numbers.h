#pragma once

// The number texts of the program. Each conversion the files, dialogs and reports need is one
// function here, so that every window writes and reads a number the same way.

#include "base/Locale.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

// Money: the amount times 10000 (four decimals) in a 64-bit integer.
using Currency = qint64;
inline constexpr Currency CurrencyScale = 10000;

// ---- Texts ----

// Shortest decimal form: no trailing zeros, no separator for whole amounts ("12.5", "30", "-3.5").
QString CurrencyToShortestText(Currency value, QChar decimalSeparator);
// The same with "." as separator, as plain ASCII for writers that build bytes.
std::string CurrencyToShortestAscii(Currency value);

// Two decimals, half away from zero, no thousands separators ("10.125" -> "10.13").
QString CurrencyToFixed2Text(Currency value, QChar decimalSeparator);

// Two decimals of a floating-point amount: first taken to 15 significant digits, then rounded half away
// from zero, so 1.005 (stored as 1.00499999...) still shows 1.01.
QString FloatToFixed2Text(double value, QChar decimalSeparator);

// General notation with up to 15 significant digits ("37533.6805555556", "37533").
QString FloatToGeneralText(double value, QChar decimalSeparator);

// Two decimals after first rounding to 8 significant digits ("1234567.891" -> "1234567.90");
// magnitudes of 100 000 000 or more come out in scientific notation ("1.2345679E+8").
QString CurrencyToFixed2After8SignificantText(Currency value, QChar decimalSeparator);

// Money in the locale's currency layout, at most 8 significant digits and two decimals ("$3.27").
QString FloatToCurrencyText(double value, const Locale& locale);

// Whole cents, a half cent going to the even cent (12.345 -> 12.34, 0.015 -> 0.02).
Currency RoundToEvenCents(Currency value);

// ---- Conversions of typed or stored text; std::nullopt when the text is not such a number ----

// A 32-bit signed decimal integer; leading blanks and a sign are allowed, nothing after the digits.
std::optional<qint32> TextToInt32(const QString& text);

// A decimal number in the locale's notation: surrounding blanks, sign, decimals and exponent allowed,
// no thousands separators.
std::optional<long double> TextToFloat(const QString& text, QChar decimalSeparator);

// The same notation, taken exactly and rounded to four decimals (a half going to the even digit).
std::optional<Currency> TextToCurrency(const QString& text, QChar decimalSeparator);

// A number that a file of the program holds: written with the locale's separator, or with the other of "."
// and "," by the same user under another locale ("10,5" read under a locale with "." as separator). A text
// that holds one separator and no grouping cannot be mistaken for anything else; the program never writes
// grouping into its files. Every reader of portfolios and histories takes its numbers through these.
std::optional<long double> StoredTextToFloat(const QString& text, QChar decimalSeparator);
std::optional<Currency> StoredTextToCurrency(const QString& text, QChar decimalSeparator);
// The separator a number of a file may have been written with besides the locale's: "," for ".", else ".".
QChar OtherDecimalSeparator(QChar decimalSeparator);

// Nearest integer, ties to even; std::nullopt when the value is not finite or does not fit.
std::optional<qint64> RoundToInt64(long double value);
