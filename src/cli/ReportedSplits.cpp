/*
 * Turns the splits offered for the reported events into one told line each, without applying any
 * of them.
 */
#include "ReportedSplits.h"

#include "CommandLineMessages.h"
#include "base/AppError.h"
#include "history/SplitOffers.h"

namespace Cli {

QString ReportedSplitLines(const QuoteHistoryStore& store, const QList<SymbolEvents>& reported,
                           const QHash<QString, QDate>& newestBefore, QStringList& errors) {
  QString lines;
  try {
    for (const ReportedSplit& split : SplitsToOffer(store.DataDirectory(), reported, newestBefore)) {
      const SplitShares shares = SharesOfRatio(split.Split.Ratio);
      lines += Messages::SplitReportedNotApplied(split.Symbol, split.Split.Day.toString(Qt::ISODate), shares.New,
                                                 shares.Old) +
               QLatin1Char('\n');
    }
  } catch (const AppError& error) {
    // An AppError while gathering ends the loop; its message joins errors and the lines built so
    // far are returned.
    errors.append(error.Message());
  }
  return lines;
}

}  // namespace Cli
