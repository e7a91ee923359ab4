// --export-history SYMBOL --csv FILE: a quote history as CSV, in a file or on the standard output.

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
  context.ExpectNoArguments();
  const QuoteHistoryStore store = context.HistoryStore();
  // A symbol without any history file is most likely mistyped: a header alone would hide that.
  const QuoteHistoryPaths paths = store.PathsOf(symbol);
  if (!QFileInfo::exists(paths.QuoteFile) && !QFileInfo::exists(paths.RetrievalTimeFile))
    throw AppError(Messages::NoQuoteHistory(symbol, store.DataDirectory()));
  // Only a symbol with a currency file gets the Currency column: every other export keeps its old layout.
  const std::optional<CurrencyUnit> unit = LoadStockCurrency(store, symbol);
  const auto unitCode = unit ? std::optional<QString>(unit->Code) : std::nullopt;
  WriteOutputFile(csv, HistoryCsv(store.LoadQuoteHistory(symbol), store.UserLocale(), unitCode), context.Out);
  return Done;
}

}  // namespace Cli
