#include "history/QuoteNumbers.h"

#include "base/AppError.h"
#include "base/BaseMessages.h"

namespace {

// The separator a quote number is written with: the locale's, or the other one, which downloads (".") and
// manual entries made under another locale write.
std::optional<QChar> SeparatorOfQuoteNumber(const QString& text, const Locale& locale) {
  if (TextToCurrency(text, locale.DecimalSeparator)) return locale.DecimalSeparator;
  const QChar other = OtherDecimalSeparator(locale.DecimalSeparator);
  if (TextToCurrency(text, other)) return other;
  return std::nullopt;
}

}  // namespace

DateTimeValue ParseRetrievalTime(const QString& text, const Locale& locale) {
  const auto value = StoredTextToFloat(text, locale.DecimalSeparator);
  if (!value || !IsValidDateTime(double(*value))) throw AppError(Messages::NotValidFloatingPointValue(text));
  return static_cast<DateTimeValue>(*value);
}

qint32 DayOfRetrievalTime(const QString& text, const Locale& locale) {
  // Nearly every retrieval time is plain "digits[separator digits]"; with at most 15 digits its value as a
  // double lies below the next whole day, so the day is the digits before the separator. Anything else
  // (a sign, blanks, an exponent, more digits, a day beyond the range) takes the full conversion.
  const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  const qsizetype n = text.size();
  qsizetype i = 0;
  qint32 day = 0;
  while (i < n && i < 9 && isDigit(text[i])) day = day * 10 + (text[i++].unicode() - '0');
  const qsizetype wholeDigits = i;
  if (wholeDigits > 0 && i < n && text[i] == locale.DecimalSeparator) {
    ++i;
    while (i < n && isDigit(text[i])) ++i;
  }
  const qsizetype digits = i - (i > wholeDigits ? 1 : 0);
  if (wholeDigits > 0 && i == n && digits <= 15 && day <= LastDateTimeDay) return day;
  return DayOf(ParseRetrievalTime(text, locale));
}

QString RetrievalTimeText(DateTimeValue value, const Locale& locale) {
  return FloatToGeneralText(value, locale.DecimalSeparator);
}

std::optional<Currency> ParseQuoteAmount(const QString& text, const Locale& locale) {
  const auto separator = SeparatorOfQuoteNumber(text, locale);
  if (!separator) return std::nullopt;
  return TextToCurrency(text, *separator);
}

std::optional<long double> ParseQuoteNumber(const QString& text, const Locale& locale) {
  const auto separator = SeparatorOfQuoteNumber(text, locale);
  if (!separator) return std::nullopt;
  return TextToFloat(text, *separator);
}

bool IsUsableDownloadedNumber(const QString& text) { return TextToCurrency(text, QLatin1Char('.')).has_value(); }

std::optional<QString> ManualQuoteNumber(const QString& typed, QChar decimalSeparator) {
  const auto amount = TextToCurrency(typed, decimalSeparator);
  if (!amount) return std::nullopt;
  return CurrencyToShortestText(RoundToEvenCents(*amount), decimalSeparator);
}
