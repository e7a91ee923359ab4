#pragma once

// The history windows' way with a damaged quote history: the damage is shown with the offer to repair it.

#include "history/QuoteHistory.h"

#include <optional>

class QWidget;

// The symbol's history. A damaged one is shown in a question that offers to repair it: on "Yes" the entries
// both files hold are kept, the damaged files are kept beside them under new names (which the user is
// told), and the repaired history comes back; on "No", std::nullopt. Other errors go to the caller.
std::optional<QuoteHistoryLines> LoadHistoryOfferingRepair(QWidget* parent, const QuoteHistoryStore& store,
                                                           const QString& symbol);
