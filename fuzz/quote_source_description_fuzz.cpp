// Fuzzes the reader of quote source descriptions (the JSON files users export and import): any input is
// either refused with an AppError or read into a description that survives its own export unchanged.

#include "base/AppError.h"
#include "sources/QuoteSource.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    const QuoteSource source = QuoteSourceFromJson(input, QStringLiteral("fuzz.json"));
    if (!(QuoteSourceFromJson(QuoteSourceToJson(source)) == source)) std::abort();
  } catch (const AppError&) {
  }
  return 0;
}
