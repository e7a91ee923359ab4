#pragma once

// The texts of the stock dialogs, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

#include "portfolio/PortfolioMessages.h"

namespace Messages {

// Stock entry and deletion.
inline QString SelectStockToEditFirst() { return QStringLiteral("Please select a stock to edit first."); }
inline QString SelectStockToDeleteFirst() { return QStringLiteral("Please select a stock to delete first."); }
inline QString OpenWindowsUseStock() {
  return QStringLiteral("You have open windows that are using this stock.  Please close those windows first.");
}
inline QString AskDeleteStock(const QString& name) {
  return QStringLiteral("Are you sure you want to delete %1?").arg(name);
}

// The unit a stock is quoted in.
inline QString CurrencyFieldCaption() { return QStringLiteral("Currency (ISO 4217, or GBp, GBX, ZAc, ILA)"); }
inline QString BoughtPriceUnit(const QString& unit, const QString& currency) {
  if (unit == currency) return QStringLiteral("The bought price is in %1, the unit the stock is quoted in.").arg(unit);
  return QStringLiteral("The bought price is in %1, the unit the stock is quoted in (100 %1 = 1 %2).")
      .arg(unit, currency);
}

// Position adjustments.
inline QString NotValidInteger(const QString& text) { return text + QStringLiteral(" is not a valid integer."); }
inline QString NotValidCurrency(const QString& text) { return text + QStringLiteral(" is not a valid currency."); }

// Adjustments that cannot be stored.
inline QString NoSharesLeft() {
  return QStringLiteral("This would leave 0 shares, which have no price per share.  Nothing was changed.");
}
inline QString TooManyShares() {
  return QStringLiteral("The new number of shares must lie between -2147483648 and 2147483647.  Nothing was changed.");
}
inline QString BoughtPriceOutOfRange() {
  return QStringLiteral("The new bought price is too large to be stored.  Nothing was changed.");
}

// A split a quote source reported, offered in the Stock Split window.
inline QString SplitReported(const QString& symbol, const QString& day, int newShares, int oldShares) {
  return QStringLiteral(
             "The quote source reports a %1 : %2 split of %3 on %4.  OK applies it to your shares; "
             "Cancel leaves them as they are.  It is not offered again either way.")
      .arg(newShares)
      .arg(oldShares)
      .arg(symbol, day);
}

}  // namespace Messages
