// The download answer reader: an answer body cut into lines, and the quote each line gives. Whatever
// the service sends, a quote line that would be stored keeps its four fields apart and holds a price
// and a change that every reader takes under any locale, or "0".

#include "FuzzSupport.h"
#include "history/QuoteCsv.h"
#include "history/QuoteHistory.h"
#include "history/QuoteNumbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QStringList lines;
  SplitDownloadedLines(lines, Fuzz::Bytes(data, size));
  for (const QString& line : lines) {
    Fuzz::Check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), "lines hold no line end");
    const auto quote = ParseQuoteAnswerLine(line);
    if (!quote) continue;
    Fuzz::Check(quote->QuoteLine.count(QLatin1Char('\t')) == 3, "a stored quote line has four fields");
    const QuoteFields fields = SplitQuoteLine(quote->QuoteLine);
    for (const QString& number : {fields.Price, fields.Change}) {
      Fuzz::Check(IsUsableDownloadedNumber(number), "the import stores only usable numbers");
      for (const Locale& locale : {Locale::UnitedStates(), Locale::Germany()}) {
        Fuzz::Check(ParseQuoteNumber(number, locale).has_value(), "every reader takes a stored number");
      }
    }
    Fuzz::Check(Ansi::CanEncode(quote->QuoteLine), "a stored quote line can be written to its file");
  }
  return 0;
}
