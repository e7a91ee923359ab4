// --export-history SYMBOL --csv FILE: a quote history as CSV, in a file or on the standard output.

#include "Commands.h"
#include "HistoryCsv.h"

namespace Cli {

int ExportHistoryCommand(const CommandContext& context) {
  const QString command = QStringLiteral("export-history");
  const QString symbol = context.Parser.value(command);
  const QString csv = context.RequiredValue(command, QStringLiteral("csv"));
  context.ExpectNoArguments();
  const QuoteHistoryStore store = context.HistoryStore();
  WriteOutputFile(csv, HistoryCsv(store.LoadQuoteHistory(symbol), store.UserLocale()), context.Out);
  return Done;
}

}  // namespace Cli
