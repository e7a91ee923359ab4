/*
 * Works out a holding's new share count and price per share after a split or a further purchase,
 * and reads a typed purchase price. Both adjustments first reduce the holding to a total cost in
 * whole currency and a new whole share count. Spread then turns those into a price per share in
 * ten-thousandths, refusing a zero count, a count beyond 32 bits and a price the currency type
 * cannot hold.
 */
#include "portfolio/PositionArithmetic.h"

#include "base/AppError.h"
#include "base/BaseMessages.h"

#include <cmath>
#include <limits>

namespace {

using Extended = long double;
// On platforms where long double is only a 64-bit double (53-bit significand), the build stops
// here instead of giving different last digits.
static_assert(std::numeric_limits<Extended>::digits >= 64, "the position arithmetic needs a 64-bit significand");

// Prices are stored in ten-thousandths, so 12000 stands for 1.2000.
constexpr Extended Scale = 10000;

// The new position from the new share count (already truncated to a whole number) and the total cost.
Adjustment Spread(Extended newShares, Extended total) {
  if (newShares == 0) return {AdjustmentProblem::NoSharesLeft, {}};
  // For example, a 3-for-1 split of 1,000,000,000 shares gives 3,000,000,000, which is above
  // 2147483647.
  if (newShares > std::numeric_limits<qint32>::max() || newShares < std::numeric_limits<qint32>::min()) {
    return {AdjustmentProblem::TooManyShares, {}};
  }
  // For example, 100 shares at 12000 split 2-for-1: the total is 120, the new count is 200, and
  // the price is 120 / 200 * 10000 = 6000.
  const auto price = RoundToInt64(total / newShares * Scale);
  if (!price) return {AdjustmentProblem::PriceOutOfRange, {}};
  return {AdjustmentProblem::None, {static_cast<qint32>(newShares), *price}};
}

}  // namespace

Adjustment SplitPosition(Position before, qint32 left, qint32 right) {
  if (right == 0) {
    throw AppError(left == 0 ? Messages::InvalidFloatingPointOperation() : Messages::FloatingPointDivisionByZero());
  }
  const Extended ratio = Extended(left) / Extended(right);
  const Extended total = Extended(before.SharesOwned) * Extended(before.BoughtPrice) / Scale;
  // trunc rounds toward zero, so 3 shares split 1-for-2 give 1 share (1.5 truncated) and the same
  // total cost.
  const Extended newShares = std::trunc(Extended(before.SharesOwned) * ratio);
  return Spread(newShares, total);
}

Adjustment BuyMoreShares(Position before, qint32 sharesBought, Currency pricePerShare) {
  const Extended paidBefore = Extended(before.SharesOwned) * Extended(before.BoughtPrice);
  // A sale gives a negative paidNow, which lowers the total.
  const Extended paidNow = Extended(sharesBought) * Extended(pricePerShare);
  const Extended total = (paidBefore + paidNow) / Scale;
  // The sum of two 32-bit counts is exact in 64 bits; whether it fits 32 bits is checked with the rest.
  const qint64 newShares = qint64(before.SharesOwned) + qint64(sharesBought);
  return Spread(Extended(newShares), total);
}

std::optional<Currency> PricePerShareFromText(const QString& text, QChar decimalSeparator) {
  const auto amount = TextToFloat(text, decimalSeparator);
  if (!amount) return std::nullopt;
  return RoundToInt64(*amount * Scale);
}
