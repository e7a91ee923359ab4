// --export-history SYMBOL --csv FILE [--dividends FILE]: a quote history as CSV, in a file or on the standard
// output, and its dividends as a second CSV.

#include "CommandLineMessages.h"
#include "Commands.h"
#include "HistoryCsv.h"
#include "history/Currencies.h"

#include <QFileInfo>

namespace Cli {

int ExportHistoryCommand(const CommandContext& context) {
  const QString command = QStringLiteral("export-history");
  const QString symbol = context.Parser.value(command);
  const QString csv = context.RequiredValue(command, QStringLiteral("csv"));
  const QString dividends = context.Parser.value(QStringLiteral("dividends"));
  context.ExpectNoArguments();
  const QuoteHistoryStore store = context.HistoryStore();
  // A symbol without any history file is most likely mistyped: a header alone would hide that.
  const QuoteHistoryPaths paths = store.PathsOf(symbol);
  if (!QFileInfo::exists(paths.QuoteFile) && !QFileInfo::exists(paths.RetrievalTimeFile))
    throw AppError(Messages::NoQuoteHistory(symbol, store.DataDirectory()));
  // Only a symbol with a currency file gets the Currency column: every other export keeps its old layout.
  const std::optional<CurrencyUnit> unit = LoadStockCurrency(store, symbol);
  const auto unitCode = unit ? std::optional<QString>(unit->Code) : std::nullopt;
  // Both are read before either file is written: a damaged dividends file leaves no half export behind.
  const QByteArray history = HistoryCsv(store.LoadQuoteHistory(symbol), store.UserLocale(), unitCode);
  const std::optional<QByteArray> dividendRows =
      dividends.isEmpty() ? std::nullopt : std::optional<QByteArray>(DividendsCsv(LoadDividends(store, symbol)));
  WriteOutputFile(csv, history, context.Out);
  if (dividendRows) WriteOutputFile(dividends, *dividendRows, context.Out);
  return Done;
}

}  // namespace Cli
