// Fuzzes the readers of quote source answers: JSON, CSV with a header row and the classic CSV, with the
// built-in descriptions and one of several symbols per request, and the reader of first-request answers.
// The first byte picks the source and the HTTP status; the rest is the body. Whatever comes, every line
// handed to the import must be one the import reads as a quote of a requested symbol.

#include "base/AppError.h"
#include "history/QuoteCsv.h"
#include "sources/QuoteSourceAnswer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QList<QuoteSource> Sources() {
  QList<QuoteSource> sources = BuiltInQuoteSources();
  // A JSON source whose records come as a list, matched by their symbol, with the time as text.
  sources.append(QuoteSourceFromJson(R"json({
    "version": 1, "name": "list", "url": "https://x/q?s={symbols}&c={crumb}", "symbolsPerRequest": 3,
    "symbolSeparator": ",",
    "firstRequests": [{"url": "https://x/c", "variable": "crumb", "valueAt": "/a/0"},
                      {"url": "https://x/d", "variable": "other", "valuePattern": "v=(\\w+)"}],
    "answer": {"format": "json", "records": "/data",
      "fields": {"symbol": "/s", "price": ["/p", "/q"], "previousClose": "/pc", "date": "/d",
                 "dateFormats": ["yyyy-MM-dd HH:mm:ss", "dd.MM.yyyy"], "time": "/t", "timeFormats": ["HH:mm"],
                 "timeZoneName": "/z", "utcOffset": "/o"},
      "unknownSymbol": {"noPrice": true, "zeroPrice": true, "priceTexts": ["N/D"]},
      "refusals": [{"at": "/status", "equals": "error", "means": "code", "codeAt": "/code"},
                   {"bodyText": "limit", "means": "limit", "statuses": [200, 429]}]}
  })json"));
  return sources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QList<QuoteSource> sources = Sources();
  static const int statuses[] = {200, 200, 200, 401, 404, 429, 503, 302};
  if (size < 1) return 0;
  const QuoteSource& source = sources[data[0] % sources.size()];
  const int status = statuses[(data[0] / sources.size()) % 8];
  const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QStringList symbols{QStringLiteral("AAPL"), QStringLiteral("msft"), QStringLiteral("BRK.B"),
                            QStringLiteral("AAPL")};

  for (const PlannedQuoteRequest& request : PlanQuoteDownload(source, QStringLiteral("KEY"), symbols).Requests) {
    const QuoteAnswerOutcome outcome = ReadQuoteAnswer(source, request, {status, "OK", "application/json", body});
    if (!outcome.Lines.isEmpty() && outcome.Kind != QuoteAnswerKind::Quotes) std::abort();
    if (source.Format == QuoteAnswerFormat::ClassicCsv) continue;  // its lines go to the import as they came
    for (const QString& line : outcome.Lines) {
      const auto quote = ParseQuoteAnswerLine(line);
      if (!quote || !symbols.contains(quote->Symbol)) std::abort();
    }
  }
  for (int i = 0; i < source.FirstRequests.size(); ++i) {
    const FirstRequestResult result = ReadFirstRequestAnswer(source, i, status, "text/plain", body);
    if (result.Value.has_value() == !result.Error.isEmpty()) std::abort();
  }
  return 0;
}
