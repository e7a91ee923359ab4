#pragma once

// The arithmetic of a stock split and of a further purchase. Both run in 80-bit extended precision
// (long double on x86-64), every step rounded to nearest with ties to even, in exactly this order:
// the stored prices were made that way, and a different order or precision changes the last digit of
// some of them.

#include "base/Numbers.h"

#include <QString>

#include <optional>

// What a stock holds: the number of shares and the price paid per share (ten-thousandths).
struct Position {
  qint32 SharesOwned = 0;
  Currency BoughtPrice = 0;

  friend bool operator==(const Position&, const Position&) = default;
};

// Why an adjustment cannot be stored; the position is then left as it was.
enum class AdjustmentProblem {
  None,
  NoSharesLeft,     // the new share count is 0, so there is no price per share
  TooManyShares,    // the new share count does not fit a 32-bit integer
  PriceOutOfRange,  // the new price per share does not fit the currency type
};

struct Adjustment {
  AdjustmentProblem Problem = AdjustmentProblem::None;
  Position After;  // meaningful only without a problem
};

// A split of `left` new shares for every `right` old ones:
//   ratio := left / right; total := shares * price / 10000; shares' := truncate(shares * ratio);
//   price' := round(total / shares' * 10000).
// A right number of 0 throws AppError "Floating point division by zero" ("Invalid floating point
// operation" when the left number is 0 as well), as the division would.
Adjustment SplitPosition(Position before, qint32 left, qint32 right);

// A purchase of `sharesBought` shares (negative for a sale) at `pricePerShare` (ten-thousandths):
//   total := (shares * price + bought * pricePerShare) / 10000; shares' := shares + bought;
//   price' := round(total / shares' * 10000), the average price of the whole holding.
Adjustment BuyMoreShares(Position before, qint32 sharesBought, Currency pricePerShare);

// The price per share of a purchase as typed: a general number in the locale's notation (more than four
// decimals and an exponent allowed), times 10000, rounded ties to even. std::nullopt when the text is
// not a number or the amount does not fit the currency type.
std::optional<Currency> PricePerShareFromText(const QString& text, QChar decimalSeparator);
