// The number readers: TextToFloat, TextToCurrency, FractionToDecimal, manual quote numbers and retrieval
// times, on any text. None crashes or overflows; each agrees with the others where their rules meet.

#include "FuzzSupport.h"
#include "base/Numbers.h"
#include "history/QuoteCsv.h"
#include "history/QuoteNumbers.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes = Fuzz::Bytes(data, size);
  const Locale locale = Fuzz::TakeLocale(bytes);
  const QString text = Ansi::Decode(bytes);
  const QChar separator = locale.DecimalSeparator;

  const auto number = TextToFloat(text, separator);
  const auto amount = TextToCurrency(text, separator);
  Fuzz::Check(!amount || number, "an amount of money is a number");
  if (number) Fuzz::Check(std::isfinite(*number), "a number read is finite");
  if (amount) {
    Fuzz::Check(TextToCurrency(CurrencyToShortestText(*amount, separator), separator) == amount,
                "money survives its shortest text");
    if (const auto manual = ManualQuoteNumber(text, separator)) {
      Fuzz::Check(TextToCurrency(*manual, separator).has_value(), "a manual quote number reads back");
    }
  }

  QString decimal;
  if (Fuzz::Runs([&] { decimal = FractionToDecimal(text); })) {
    Fuzz::Check(TextToFloat(decimal, QLatin1Char('.')).has_value(), "a converted price is a number");
  }

  DateTimeValue time = 0;
  if (Fuzz::Runs([&] { time = ParseRetrievalTime(text, locale); })) {
    Fuzz::Check(IsValidDateTime(time), "a retrieval time read lies in the range");
    Fuzz::Check(DayOfRetrievalTime(text, locale) == DayOf(time), "both readers give the same day");
    // Written back with 15 significant digits, it reads as the same day or, at a day's last instant, the
    // next (which, after the last day of all, is no date-time any more).
    qint32 day = 0;
    if (Fuzz::Runs([&] { day = DayOfRetrievalTime(RetrievalTimeText(time, locale), locale); })) {
      Fuzz::Check(day == DayOf(time) || day == DayOf(time) + (time < 0 ? -1 : 1), "a retrieval time survives its text");
    } else {
      Fuzz::Check(DayOf(time) == LastDateTimeDay || DayOf(time) == FirstDateTimeDay, "only the ends round out");
    }
    DateTimeText(time, locale);
    TimeOf(time);
  } else {
    Fuzz::Check(!Fuzz::Runs([&] { DayOfRetrievalTime(text, locale); }), "both readers refuse the same texts");
  }
  return 0;
}
