#include "history/QuoteCsv.h"

#include "base/AppError.h"
#include "base/BaseMessages.h"
#include "base/Numbers.h"
#include "files/TextFile.h"
#include "history/QuoteNumbers.h"

#include <algorithm>
#include <cmath>

namespace {

const QChar Quote = QLatin1Char('"');
const QChar Comma = QLatin1Char(',');
const QChar Blank = QLatin1Char(' ');
const QChar Slash = QLatin1Char('/');

bool HoldsControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  }
  return false;
}

// An optional "-" and decimal digits; "" and "-" count as a whole number of 0.
bool IsWholeNumberText(const QString& text) {
  for (qsizetype i = text.startsWith(QLatin1Char('-')) ? 1 : 0; i < text.size(); ++i) {
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
  }
  return true;
}

// numerator / denominator of a fraction without blanks ("3/8", "-1/8", "9/8"). Quotients too large for
// two fixed decimals are no price either.
long double FractionValue(const QString& fraction, const QString& value) {
  const qsizetype slash = fraction.indexOf(Slash);
  const auto numerator = TextToFloat(fraction.left(slash), QLatin1Char('.'));
  const auto denominator = TextToFloat(fraction.mid(slash + 1), QLatin1Char('.'));
  if (!numerator || !denominator || *denominator == 0) throw AppError(Messages::NotValidFloatingPointValue(value));
  const long double quotient = *numerator / *denominator;
  if (!std::isfinite(quotient) || std::fabs(quotient) >= 1e15L)
    throw AppError(Messages::NotValidFloatingPointValue(value));
  return quotient;
}

QString WithoutBlanks(QString text) { return text.remove(Blank); }

// "12 3/8": the whole number as sent, followed by the decimals of the fraction. A fraction of 1 or more
// (also one that rounds up to 1) carries its whole part over into the whole number.
QString MixedNumberToDecimal(const QString& value, qsizetype firstBlank) {
  const QString whole = value.left(firstBlank);
  const QString fraction = WithoutBlanks(value.mid(firstBlank + 1));
  if (!IsWholeNumberText(whole) || !fraction.contains(Slash))
    throw AppError(Messages::NotValidFloatingPointValue(value));
  const QString decimals = FloatToFixed2Text(double(std::fabs(FractionValue(fraction, value))), QLatin1Char('.'));
  const qsizetype point = decimals.indexOf(QLatin1Char('.'));
  const QString carried = decimals.left(point);
  if (carried == QStringLiteral("0")) return whole + decimals.mid(point);

  const bool negative = whole.startsWith(QLatin1Char('-'));
  const QString wholeDigits = whole.mid(negative ? 1 : 0);
  bool ok = true;
  const qulonglong magnitude = (wholeDigits.isEmpty() ? 0 : wholeDigits.toULongLong(&ok)) + carried.toULongLong();
  if (!ok) throw AppError(Messages::NotValidFloatingPointValue(value));
  return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude) + decimals.mid(point);
}

// "3/8" -> ".38", "-1/8" -> "-.13"; a fraction of 1 or more keeps its whole part ("9/8" -> "1.13").
QString PlainFractionToDecimal(const QString& value) {
  const QString decimals = FloatToFixed2Text(double(FractionValue(WithoutBlanks(value), value)), QLatin1Char('.'));
  if (decimals.startsWith(QStringLiteral("0."))) return decimals.mid(1);
  if (decimals.startsWith(QStringLiteral("-0."))) return QLatin1Char('-') + decimals.mid(2);
  return decimals;
}

// The price or change the import stores: "0" in place of a value that is no number or one that the
// readers of the history would refuse.
QString StoredQuoteNumber(const QString& value) {
  try {
    const QString decimal = FractionToDecimal(value);
    if (IsUsableDownloadedNumber(decimal)) return decimal;
  } catch (const AppError&) {
  }
  return QStringLiteral("0");
}

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c; }

}  // namespace

void SplitDownloadedLines(QStringList& lines, const QByteArray& body) { lines.append(SplitLines(Ansi::Decode(body))); }

bool NextCsvField(QString& line, QString& field) {
  if (line.startsWith(Quote)) {
    const qsizetype closing = line.indexOf(Quote, 1);
    if (closing < 0 || closing + 1 >= line.size() || line[closing + 1] != Comma) return false;
    field = line.mid(1, closing - 1);
    line.remove(0, closing + 2);
    return true;
  }
  const qsizetype comma = line.indexOf(Comma);
  if (comma < 0) return false;
  field = line.left(comma);
  line.remove(0, comma + 1);
  return true;
}

QString FractionToDecimal(const QString& value) {
  // The value as sent: blanks around it are not trimmed away.
  QString text = value;
  if (text.startsWith(QLatin1Char('+'))) text.remove(0, 1);
  if (text.isEmpty() || HoldsControlCharacter(text)) throw AppError(Messages::NotValidFloatingPointValue(value));
  if (!text.contains(Slash)) {
    // Kept unchanged, blanks around it included: every reader of the history takes a number with blanks
    // around it, as the conversion here does.
    if (!TextToFloat(text, QLatin1Char('.'))) throw AppError(Messages::NotValidFloatingPointValue(value));
    return text;
  }
  // A blank with no character after it counts as one not followed by "/".
  const qsizetype firstBlank = text.indexOf(Blank);
  if (firstBlank >= 0 && (firstBlank + 1 == text.size() || text[firstBlank + 1] != Slash))
    return MixedNumberToDecimal(text, firstBlank);
  return PlainFractionToDecimal(text);
}

std::optional<DownloadedQuote> ParseQuoteAnswerLine(const QString& line) {
  QString rest = line;
  QString symbol, price, date, time, change;
  for (QString* field : {&symbol, &price, &date, &time, &change}) {
    if (!NextCsvField(rest, *field)) return std::nullopt;
  }
  if (HoldsControlCharacter(date) || HoldsControlCharacter(time)) return std::nullopt;
  const QChar tab = QLatin1Char('\t');
  return DownloadedQuote{symbol, date + tab + time + tab + StoredQuoteNumber(price) + tab + StoredQuoteNumber(change)};
}

std::optional<QString> UnknownSymbolOfAnswerLine(const QString& line) {
  QString rest = line;
  QString symbol, price, date;
  for (QString* field : {&symbol, &price, &date}) {
    if (!NextCsvField(rest, *field)) return std::nullopt;
  }
  try {
    const QString decimal = FractionToDecimal(price);
    // The service's answer for a symbol it does not know: a price of 0 and no day of a last trade.
    const auto amount = TextToCurrency(decimal, QLatin1Char('.'));
    if (amount && *amount == 0 && date.trimmed() == QStringLiteral("N/A")) return symbol;
    return std::nullopt;
  } catch (const AppError&) {
    return symbol;
  }
}

bool SameSymbol(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode())) return false;
  }
  return true;
}

bool HoldsSymbol(const QStringList& symbols, const QString& symbol) {
  return std::any_of(symbols.begin(), symbols.end(), [&symbol](const QString& s) { return SameSymbol(s, symbol); });
}
