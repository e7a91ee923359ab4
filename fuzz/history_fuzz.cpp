// The quote history as its readers take it: a header and line rules, retrieval times, prices, and the
// graph, the past quotes and the single stock window on top of them. Any lines give either the
// readers' results or the program's error, never a crash; the two forms of each rule agree.

#include "FuzzSupport.h"
#include "history/QuoteHistory.h"
#include "history/QuoteNumbers.h"
#include "reportrows/GraphGeometry.h"
#include "reportrows/ReportRows.h"

namespace {

// Both retrieval time readers agree: the same day, or the same refusal.
void CheckRetrievalTime(const QString& text, const Locale& locale) {
  DateTimeValue value = 0;
  const bool parsed = Fuzz::Runs([&] { value = ParseRetrievalTime(text, locale); });
  qint32 day = 0;
  const bool dayRead = Fuzz::Runs([&] { day = DayOfRetrievalTime(text, locale); });
  Fuzz::Check(parsed == dayRead, "both retrieval time readers take the same texts");
  if (!parsed) return;
  Fuzz::Check(IsValidDateTime(value), "a retrieval time read is a date-time the program can show");
  Fuzz::Check(day == DayOf(value), "the day of a retrieval time is its whole part");
  DateTimeText(value, locale);
}

// The graph and the reports take the same prices.
void CheckPrice(const QString& text, const Locale& locale) {
  const auto number = ParseQuoteNumber(text, locale);
  const auto amount = ParseQuoteAmount(text, locale);
  Fuzz::Check(number.has_value() == amount.has_value(), "graph and reports take the same prices");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes = Fuzz::Bytes(data, size);
  const Locale locale = Fuzz::TakeLocale(bytes);
  // Two files, split at the first NUL byte: the quote file and the retrieval time file.
  const qsizetype split = bytes.indexOf('\0');
  QuoteHistoryLines history{SplitLines(Ansi::Decode(split < 0 ? bytes : bytes.left(split))),
                            SplitLines(Ansi::Decode(split < 0 ? QByteArray() : bytes.mid(split + 1)))};
  if (history.QuoteLines.isEmpty()) history.QuoteLines.append(QStringLiteral("0"));
  if (history.RetrievalTimes.isEmpty()) history.RetrievalTimes.append(QStringLiteral("0"));
  if (history.QuoteLines.size() > 2000 || history.RetrievalTimes.size() > 2000) return 0;

  Fuzz::Runs([&] { HistoryHeader(history.QuoteLines); });
  for (const QString& time : history.RetrievalTimes) CheckRetrievalTime(time, locale);
  for (const QString& line : history.QuoteLines) {
    const QuoteFields fields = SplitQuoteLine(line);
    Fuzz::Check(fields.Date.count(QLatin1Char('\t')) == 0 && fields.Price.count(QLatin1Char('\t')) == 0,
                "the fields before the change hold no TAB");
    CheckPrice(fields.Price, locale);
  }

  // The readers over the whole history, for a range of days the input picks.
  const qint32 begin = qint32(size % 1000) + 36000;
  const qint32 end = begin + qint32(size % 97);
  Fuzz::Runs([&] { ComputeGraphPlot(540, 202, begin, end, history, locale, QStringLiteral("FUZZ")); });
  Fuzz::Runs([&] { PastQuoteLine(history, begin, locale); });
  Fuzz::Runs([&] { QuotesRetrievedBetween(history, begin, end + 0.9999, locale); });
  Fuzz::Runs([&] {
    const int count = SingleStockEntryCount(history);
    for (int entry = 1; entry <= count; ++entry) SingleStockGridRowAt(history, entry, locale);
  });
  return 0;
}
