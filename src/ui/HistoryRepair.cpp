/*
 * Loads a symbol's quote history; on DamagedHistoryError it asks, repairs, reports the kept files
 * and loads again.
 */
#include "HistoryRepair.h"

#include "Dialogs.h"
#include "WindowMessages.h"

#include <QDir>

std::optional<QuoteHistoryLines> LoadHistoryOfferingRepair(QWidget* parent, const QuoteHistoryStore& store,
                                                           const QString& symbol) {
  try {
    return store.LoadQuoteHistory(symbol);
  } catch (const DamagedHistoryError& damage) {
    if (!Ui::Confirm(parent, Messages::AskRepairHistory(damage.Message()))) return std::nullopt;
    QStringList kept = store.RepairQuoteHistory(symbol);
    // Native separators make the paths in the message read as the platform writes them.
    for (QString& path : kept) path = QDir::toNativeSeparators(path);
    Ui::ShowMessage(parent, Messages::HistoryRepaired(symbol, kept));
    // A history that is still damaged throws from inside the catch and goes to the caller.
    return store.LoadQuoteHistory(symbol);
  }
}
