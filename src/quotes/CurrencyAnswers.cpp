/*
 * Asks about each currency change a quote source reported, one at a time, and saves or remembers
 * each answer under RunGuarded, so a failed write is shown and the loop goes on.
 */
#include "CurrencyAnswers.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "QuoteWindowMessages.h"

namespace Quotes {

void AskCurrencyChanges(QWidget* parent, const QuoteHistoryStore& store, const std::vector<CurrencyChange>& changes) {
  for (const CurrencyChange& change : changes) {
    const bool take = Ui::Confirm(parent, Messages::TakeCurrencyFromSource(change.Symbol, change.Stored, change.Said));
    RunGuarded(parent, [&] {
      if (take)
        SaveStockCurrency(store, change.Symbol, change.Said);
      else
        RememberCurrencyAnswer(change);
    });
  }
}

}  // namespace Quotes
