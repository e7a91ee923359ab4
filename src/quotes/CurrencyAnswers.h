#pragma once

// The question after Get Quotes when a source says a unit for a stock other than the one stored: the
// user decides once per stock and pair of codes, and the answer is remembered.

#include "history/Currencies.h"

#include <vector>

class QWidget;

namespace Quotes {

// Asks about each change in turn: Yes stores the unit said, No keeps the stored one and remembers the
// answer. A currency file or answer that cannot be written is shown as an error; the next is still asked.
void AskCurrencyChanges(QWidget* parent, const QuoteHistoryStore& store, const std::vector<CurrencyChange>& changes);

}  // namespace Quotes
