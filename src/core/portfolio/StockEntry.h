#pragma once

// The checks of a stock as typed in the stock dialog, without the dialog: what is stored, or the one
// message that says what is wrong.

#include "portfolio/Portfolio.h"

#include <QString>

#include <optional>

// The four fields as typed.
struct TypedStock {
  QString Name;
  QString Symbol;
  QString BoughtPrice;
  QString SharesOwned;
};

// What OK stores. Empty `Message` with no `Stock`: a required field is empty, which stops without a word.
struct StockEntryCheck {
  std::optional<TStock> Stock;
  QString Message;
};

// Checks the fields in the dialog's order and stops at the first that is wrong. `edited` is the stock being
// edited, or null when one is added; its own name and its stored symbol pass unchanged.
StockEntryCheck CheckStockEntry(const TypedStock& typed, const PortfolioStockList& stocks, const TStock* edited,
                                QChar decimalSeparator);

// What a symbol typed by the user cannot hold, in words ("a blank"); empty when it is fine. Blanks at both
// ends are not counted: callers trim them.
QString SymbolProblem(const QString& symbol);
