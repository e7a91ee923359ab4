#pragma once

// The splits a download reported for days after a history's newest entry, told by the commands that store
// quotes and past prices: one line each on the standard output. The command line applies no split (the Stock
// Split window does, where the user confirms it), and remembers none as offered.

#include "history/QuoteHistory.h"
#include "history/SymbolEvents.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Cli {

// One line per split to tell, each ending in a line feed; a list of offered splits that cannot be read goes to
// `errors`, and no line is told then.
QString ReportedSplitLines(const QuoteHistoryStore& store, const QList<SymbolEvents>& reported,
                           const QHash<QString, QDate>& newestBefore, QStringList& errors);

}  // namespace Cli
