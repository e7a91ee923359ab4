/*
 * Passes the units the sources named to the history layer, then writes every problem it reports,
 * and each change it did not store (symbol, stored and said unit), as one error line on standard
 * error.
 */
#include "AnsweredCurrencies.h"

#include "CommandLineMessages.h"
#include "base/BaseMessages.h"
#include "history/Currencies.h"

#include <QIODevice>

#include <vector>

namespace Cli {

void TakeAnsweredCurrencies(const CommandContext& context, const QList<std::pair<QString, QString>>& said) {
  QStringList problems;
  const std::vector<CurrencyChange> changes =
      ::TakeAnsweredCurrencies(context.HistoryStore(), said, LoadUserCurrency(), problems);
  for (const CurrencyChange& change : changes)
    problems.append(Messages::CurrencyFromSourceKept(change.Symbol, change.Stored, change.Said));
  for (const QString& problem : problems) context.Err.write((Messages::ErrorReportText(problem) + '\n').toUtf8());
}

}  // namespace Cli
