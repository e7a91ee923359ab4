/*
 * Converts between decimal texts and the program's numbers: Currency values in ten-thousandths,
 * doubles and long doubles. Each formatter first turns its value into DecimalDigits, rounds that
 * digit string in decimal, then lays it out as fixed or scientific text. Rounding on the digits
 * avoids the binary error that rounding the double itself would carry. The parsers run the other
 * way: ParseDecimal yields DecimalDigits, and these are rebuilt as a long double or scaled into a
 * Currency. The helpers keep no state between calls.
 */
#include "base/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// A decimal number as its significant digits: value = 0.d1d2d3... x 10^exponent, so `exponent` is the
// number of digits before the decimal point. No leading or trailing zeros; empty digits mean zero.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }

  // Leading zeros are dropped and the exponent lowered by their count, so the value stays the
  // same: "0012" with exponent 4 becomes "12" with exponent 2, both meaning 12. Trailing zeros go
  // without changing the exponent. All zeros become the one form of zero, with exponent 0.
  void Normalise() {
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
      digits.clear();
      exponent = 0;
      return;
    }
    digits.erase(0, first);
    exponent -= static_cast<int>(first);
    digits.erase(digits.find_last_not_of('0') + 1);
  }
};

DecimalDigits DigitsOfCurrency(Currency value) {
  DecimalDigits d;
  d.negative = value < 0;
  // The magnitude of the most negative value does not fit a signed 64-bit integer; unsigned does.
  const quint64 magnitude = d.negative ? quint64(0) - quint64(value) : quint64(value);
  d.digits = std::to_string(magnitude);
  // Four of the digits lie after the point: 12345 (1.2345) gives "12345" with exponent 1.
  d.exponent = static_cast<int>(d.digits.size()) - 4;
  d.Normalise();
  return d;
}

DecimalDigits DigitsOfFloat(long double value, int significant) {
  DecimalDigits d;
  // Zero, infinities and NaN all come back as zero digits.
  if (value == 0 || !std::isfinite(value)) return d;
  d.negative = value < 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Le", significant - 1, std::fabs(value));
  // buffer: d.ddddde+XX
  std::string text(buffer);
  const auto e = text.find('e');
  // The digit before the point, then those after it; with one significant digit there is no point,
  // and 'e' sits at index 1.
  d.digits = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : std::string());
  // One more than the printed exponent, because %e puts one digit before the point and
  // DecimalDigits puts all of them after it: "1.5e+02" gives "15" with exponent 3, which is 150.
  d.exponent = std::stoi(text.substr(e + 1)) + 1;
  d.Normalise();
  return d;
}

// Keeps the first `keep` significant digits, rounding half away from zero.
void RoundHalfAwayFromZero(DecimalDigits& d, int keep) {
  // A negative `keep` means the value lies below the place before the first kept one, so it
  // becomes zero. With `keep` 0 the first digit alone decides: 0.6 rounded to no decimals becomes
  // "1" with exponent 1.
  if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d = DecimalDigits{};
    return;
  }
  const bool roundUp = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (roundUp) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  d.Normalise();
}

// Keeps `decimals` digits after the point, rounding half away from zero.
void RoundToDecimals(DecimalDigits& d, int decimals) { RoundHalfAwayFromZero(d, d.exponent + decimals); }

char DigitAt(const DecimalDigits& d, int index) {
  // Places outside the significant digits read as zeros. This fills the whole places after the
  // last digit and the decimals before the first one.
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(index)] : '0';
}

QString IntegerPartText(const DecimalDigits& d) {
  // An exponent of zero or below leaves no digit before the point.
  if (d.exponent <= 0) return QStringLiteral("0");
  QString text;
  for (int i = 0; i < d.exponent; ++i) text += QLatin1Char(DigitAt(d, i));
  return text;
}

// Fixed notation with exactly `decimals` decimals (0 for none) of an already rounded number.
QString FixedText(const DecimalDigits& d, int decimals, QChar separator) {
  // A rounded-away negative value prints without a minus sign.
  QString text = d.negative && !d.IsZero() ? QStringLiteral("-") : QString();
  text += IntegerPartText(d);
  if (decimals > 0) {
    text += separator;
    for (int i = 0; i < decimals; ++i) text += QLatin1Char(DigitAt(d, d.exponent + i));
  }
  return text;
}

// Fixed notation without trailing zeros.
QString ShortestFixedText(const DecimalDigits& d, QChar separator) {
  // The count of digits after the point; none for a whole number.
  const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
  return FixedText(d, decimals, separator);
}

// Mantissa with one digit before the point, "E", the exponent with its sign when negative: "1.5E20".
QString ScientificText(const DecimalDigits& d, QChar separator, bool signedExponent) {
  QString text = d.negative ? QStringLiteral("-") : QString();
  text += QLatin1Char(d.digits[0]);
  if (d.digits.size() > 1) {
    text += separator;
    text += QString::fromStdString(d.digits.substr(1));
  }
  // One digit stands before the point, so the printed exponent is one less: 0.15 x 10^21 prints as
  // "1.5E20".
  const int exponent = d.exponent - 1;
  text += QLatin1Char('E');
  if (exponent < 0)
    text += QLatin1Char('-');
  else if (signedExponent)
    text += QLatin1Char('+');
  text += QString::number(std::abs(exponent));
  return text;
}

QString WithThousandSeparators(const QString& integerDigits, QChar separator) {
  QString text;
  const int n = static_cast<int>(integerDigits.size());
  for (int i = 0; i < n; ++i) {
    // A separator goes before each group of three digits, counted from the right: "1234567" gives
    // "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) text += separator;
    text += integerDigits[i];
  }
  return text;
}

// Spaces and all control characters count as blanks.
bool IsBlank(QChar c) { return c.unicode() <= ' '; }

// Reads "[sign] digits [separator digits] [e [sign] digits]" between optional blanks, exactly.
std::optional<DecimalDigits> ParseDecimal(const QString& text, QChar decimalSeparator) {
  qsizetype i = 0;
  qsizetype end = text.size();
  while (i < end && IsBlank(text[i])) ++i;
  while (end > i && IsBlank(text[end - 1])) --end;

  DecimalDigits d;
  if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    d.negative = text[i] == QLatin1Char('-');
    ++i;
  }
  // Leading zeros count as integer digits here, and Normalise takes them back off: "012.5" gives
  // exponent 3 and then "125" with exponent 2.
  int integerDigits = 0;
  int mantissaDigits = 0;
  bool seenSeparator = false;
  for (; i < end; ++i) {
    const QChar c = text[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      d.digits += static_cast<char>(c.unicode());
      ++mantissaDigits;
      if (!seenSeparator) ++integerDigits;
    } else if (c == decimalSeparator && !seenSeparator) {
      seenSeparator = true;
    } else {
      break;
    }
  }
  // At least one digit is needed, before or after the separator: ".5" and "5." are read, while "-"
  // and "." alone are not.
  if (mantissaDigits == 0) return std::nullopt;

  long exponent = 0;
  if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    ++i;
    bool negativeExponent = false;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
      negativeExponent = text[i] == QLatin1Char('-');
      ++i;
    }
    int exponentDigits = 0;
    for (; i < end && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i, ++exponentDigits) {
      // The cap keeps long exponent digit strings from overflowing. A capped exponent is still far
      // beyond what any caller accepts.
      exponent = std::min(exponent * 10 + (text[i].unicode() - '0'), 100000L);
    }
    if (exponentDigits == 0) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  // Anything left over rejects the whole text, such as a second separator, a thousands separator
  // or a letter.
  if (i != end) return std::nullopt;

  d.exponent = integerDigits + static_cast<int>(exponent);
  d.Normalise();
  return d;
}

}  // namespace

std::string CurrencyToShortestAscii(Currency value) {
  // Whole units and ten-thousandths by integer arithmetic: this text is written for every stock saved.
  const bool negative = value < 0;
  const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
  std::string text = negative ? "-" : "";
  // Always with '.', whatever the locale. 12500 gives "1", then its fraction 2500 shrinks to "25"
  // and yields "1.25". A fraction of 5 is padded to "0.0005".
  text += std::to_string(magnitude / CurrencyScale);
  quint64 fraction = magnitude % CurrencyScale;
  if (fraction == 0) return text;
  int digits = 4;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  const std::string decimals = std::to_string(fraction);
  text += '.';
  text.append(size_t(digits) - decimals.size(), '0');
  text += decimals;
  return text;
}

QString CurrencyToShortestText(Currency value, QChar decimalSeparator) {
  QString text = QString::fromLatin1(CurrencyToShortestAscii(value));
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  if (point >= 0) text[point] = decimalSeparator;
  return text;
}

QString CurrencyToFixed2Text(Currency value, QChar decimalSeparator) {
  DecimalDigits d = DigitsOfCurrency(value);
  RoundToDecimals(d, 2);
  return FixedText(d, 2, decimalSeparator);
}

// Magnitudes of 10^15 and above (more than 15 digits before the point) are shown in scientific
// form, with a "+" on a positive exponent.
QString FloatToFixed2Text(double value, QChar decimalSeparator) {
  DecimalDigits d = DigitsOfFloat(value, 15);
  if (d.exponent > 15) return ScientificText(d, decimalSeparator, true);
  RoundToDecimals(d, 2);
  return FixedText(d, 2, decimalSeparator);
}

QString FloatToGeneralText(double value, QChar decimalSeparator) {
  const DecimalDigits d = DigitsOfFloat(value, 15);
  if (d.IsZero()) return QStringLiteral("0");
  // Fixed notation covers 0.00001 (exponent -4) up to below 10^15. Anything smaller or larger is
  // scientific with an unsigned positive exponent: 0.000001 gives "1E-6".
  if (d.exponent > 15 || d.exponent < -4) return ScientificText(d, decimalSeparator, false);
  return ShortestFixedText(d, decimalSeparator);
}

QString CurrencyToFixed2After8SignificantText(Currency value, QChar decimalSeparator) {
  DecimalDigits d = DigitsOfCurrency(value);
  // No more than 8 significant digits are shown. A value with over 8 digits before the point is
  // rounded to 8 and shown in scientific form; a smaller one keeps at most 2 decimals within those
  // 8 digits.
  if (d.exponent > 8) {
    RoundHalfAwayFromZero(d, 8);
    return ScientificText(d, decimalSeparator, true);
  }
  RoundHalfAwayFromZero(d, std::min(8, d.exponent + 2));
  return FixedText(d, 2, decimalSeparator);
}

QString FloatToCurrencyText(double value, const Locale& locale) {
  // Eighteen significant digits are read from the double before rounding. The sign goes before the
  // symbol. For Germany, -1234.5 gives "-1.234,50 €": the last three characters of the fixed text
  // are the separator and two decimals.
  DecimalDigits d = DigitsOfFloat(value, 18);
  RoundHalfAwayFromZero(d, std::min(8, d.exponent + 2));
  const bool negative = d.negative && !d.IsZero();
  d.negative = false;
  const QString fixed = FixedText(d, 2, locale.DecimalSeparator);
  const qsizetype point = fixed.size() - 3;
  const QString amount = WithThousandSeparators(fixed.left(point), locale.ThousandSeparator) + fixed.mid(point);
  const QString withSymbol =
      locale.CurrencySymbolFirst ? locale.CurrencySymbol + amount : amount + QLatin1Char(' ') + locale.CurrencySymbol;
  return negative ? QStringLiteral("-") + withSymbol : withSymbol;
}

// Rounds ten-thousandths to whole cents, ties going to the even cent. 12350 gives 12400 and 12250
// gives 12200; -12350 gives -12400, because the remainder keeps the value's sign.
Currency RoundToEvenCents(Currency value) {
  const Currency cents = value / 100;  // toward zero
  const Currency rest = value % 100;   // same sign as value
  const Currency away = value < 0 ? -1 : 1;
  const Currency magnitude = rest < 0 ? -rest : rest;
  Currency rounded = cents;
  if (magnitude > 50 || (magnitude == 50 && cents % 2 != 0)) rounded += away;
  return rounded * 100;
}

std::optional<qint32> TextToInt32(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  qint64 magnitude = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    magnitude = magnitude * 10 + (c.unicode() - '0');
    // The bound of 2^31 lets "-2147483648" through and stops the loop before the magnitude can
    // overflow. The check below then rejects "+2147483648".
    if (magnitude > qint64(std::numeric_limits<qint32>::max()) + 1) return std::nullopt;
  }
  const qint64 value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<qint32>::max()) return std::nullopt;
  return static_cast<qint32>(value);
}

std::optional<long double> TextToFloat(const QString& text, QChar decimalSeparator) {
  const auto d = ParseDecimal(text, decimalSeparator);
  if (!d) return std::nullopt;
  // A negative zero keeps its sign.
  if (d->IsZero()) return d->negative ? -0.0L : 0.0L;
  // Beyond any representable magnitude: not a number the program can use.
  if (d->exponent > 4900 || d->exponent < -4900) {
    // Tiny magnitudes become zero; huge ones are rejected.
    if (d->exponent < 0) return 0.0L;
    return std::nullopt;
  }
  // The digits are rebuilt with '.' so that from_chars reads them whatever the user's separator
  // is.
  const std::string canonical = "0." + d->digits + "e" + std::to_string(d->exponent);
  long double value = 0;
  const auto result = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return d->negative ? -value : value;
}

std::optional<Currency> TextToCurrency(const QString& text, QChar decimalSeparator) {
  auto d = ParseDecimal(text, decimalSeparator);
  if (!d) return std::nullopt;
  if (d->IsZero()) return Currency{0};
  // Scaled by 10000: the digits before the fifth decimal form the integer, the rest decides the rounding.
  const int integerDigits = d->exponent + 4;
  // Any 19 decimal digits fit an unsigned 64-bit integer.
  if (integerDigits > 19) return std::nullopt;
  quint64 magnitude = 0;
  for (int i = 0; i < integerDigits; ++i) magnitude = magnitude * 10 + quint64(DigitAt(*d, i) - '0');
  const int restStart = std::max(integerDigits, 0);
  const std::string rest = restStart < static_cast<int>(d->digits.size()) ? d->digits.substr(size_t(restStart)) : "";
  if (integerDigits < 0) {
    // Below 0.00005 in magnitude: rounds to zero.
    return Currency{0};
  }
  if (!rest.empty()) {
    // Ties at the fifth decimal go to the even value: 0.00025 gives 2 and 0.00035 gives 4.
    const bool aboveHalf = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
    const bool exactlyHalf = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
    if (aboveHalf || (exactlyHalf && magnitude % 2 != 0)) ++magnitude;
  }
  const quint64 limit =
      d->negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
  if (magnitude > limit) return std::nullopt;
  return d->negative ? static_cast<Currency>(quint64(0) - magnitude) : static_cast<Currency>(magnitude);
}

QChar OtherDecimalSeparator(QChar decimalSeparator) {
  return decimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
}

std::optional<long double> StoredTextToFloat(const QString& text, QChar decimalSeparator) {
  // Stored texts are read with the locale's separator first and then with the other of '.' and
  // ',', so a file written under either convention reads back.
  if (const auto value = TextToFloat(text, decimalSeparator)) return value;
  return TextToFloat(text, OtherDecimalSeparator(decimalSeparator));
}

std::optional<Currency> StoredTextToCurrency(const QString& text, QChar decimalSeparator) {
  if (const auto value = TextToCurrency(text, decimalSeparator)) return value;
  return TextToCurrency(text, OtherDecimalSeparator(decimalSeparator));
}

std::optional<qint64> RoundToInt64(long double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Rounds in the current floating-point rounding mode, which by default sends halves to the even
  // neighbour.
  const long double rounded = std::nearbyint(value);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (rounded >= 9223372036854775808.0L || rounded < -9223372036854775808.0L) return std::nullopt;
  return static_cast<qint64>(rounded);
}
