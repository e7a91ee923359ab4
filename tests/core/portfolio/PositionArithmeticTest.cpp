/*
 * Tests the arithmetic for a holding of shares at an average price in ten-thousandths.
 * SplitPosition scales the shares by left:right and spreads the same total cost over them, while
 * BuyMoreShares folds a purchase (or a sale, with a negative count) into a new average.
 * PricePerShareFromText turns typed text into ten-thousandths. Both adjustments return an
 * Adjustment with a Problem and the new Position. The tests pin the exact rounding, the Problem
 * set when a result cannot be stored, and the AppError thrown for a zero right-hand number.
 */
#include "base/AppError.h"
#include "portfolio/PositionArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// How a failing case shows its positions (found by argument lookup, so it lives beside Position).
static std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << p.SharesOwned << " shares at " << p.BoughtPrice;
}

namespace {

// The edges of the stored types, for the overflow cases below.
constexpr qint32 MaxShares = std::numeric_limits<qint32>::max();
constexpr qint32 MinShares = std::numeric_limits<qint32>::min();
constexpr Currency MaxCurrency = std::numeric_limits<Currency>::max();

// left:right is new shares for old: 2:1 turns 100 shares at 250000 into 200, and the total cost of
// 2500 over 200 shares gives 125000.
struct SplitCase {
  Position before;
  qint32 left;
  qint32 right;
  Position after;
};

// Shares are truncated to a whole count; the price is the unchanged total cost over the new count,
// rounded half to even.
TEST(StockSplit, WorkedExamples) {
  const SplitCase cases[] = {
      {{100, 250000}, 2, 1, {200, 125000}},
      {{101, 100000}, 3, 2, {151, 66887}},  // 151.5 shares truncated; 1010 / 151 = 6.68874...
      {{10, 100000}, 1, 3, {3, 333333}},
      {{7, 1234567}, 3, 1, {21, 411522}},  // 864.1969 / 21 = 41.15223...
      {{11, 123457}, 1, 4, {2, 679014}},   // 67.90135 goes to the even 679014 in extended precision
      {{1, 100001}, 2, 1, {2, 50000}},     // an odd price halves to the even neighbour
      {{1, 100003}, 2, 1, {2, 50002}},
      {{10, 100000}, -1, 1, {-10, -100000}},  // no sign check: the arithmetic simply goes on
  };
  for (const auto& c : cases) {
    const Adjustment result = SplitPosition(c.before, c.left, c.right);
    EXPECT_EQ(result.Problem, AdjustmentProblem::None) << c.before << " " << c.left << ":" << c.right;
    EXPECT_EQ(result.After, c.after) << c.before << " " << c.left << ":" << c.right;
  }
}

TEST(StockSplit, TheEvenRoundingCaseNeedsExtendedPrecision) {
  // The same steps in double precision land below the half and give 679013: the case tells the two apart.
  const double total = 11.0 * 123457.0 / 10000.0;
  EXPECT_EQ(std::nearbyint(total / 2.0 * 10000.0), 679013.0);
  EXPECT_EQ(SplitPosition({11, 123457}, 1, 4).After.BoughtPrice, 679014);
}

// A zero divisor is thrown as an AppError with the floating-point error text rather than reported
// as a Problem. 2/0 and 0/0 give different texts.
TEST(StockSplit, ARightNumberOfZeroIsTheDivisionsError) {
  const auto message = [](qint32 left) {
    try {
      SplitPosition({100, 250000}, left, 0);
    } catch (const AppError& error) {
      return error.Message();
    }
    return QStringLiteral("(no error)");
  };
  EXPECT_EQ(message(2), QStringLiteral("Floating point division by zero"));
  EXPECT_EQ(message(0), QStringLiteral("Invalid floating point operation"));
}

struct BuyCase {
  Position before;
  qint32 bought;
  Currency price;
  Position after;
};

// The average is total cost over total shares. For example, 100 at 25 plus 50 at 31 is 2500 + 1550
// = 4050 over 150, which is 27, or 270000. A sale of 40 at 30 leaves 2500 - 1200 = 1300 over 60,
// which is 21.6667.
TEST(BoughtMore, WorkedExamples) {
  const BuyCase cases[] = {
      {{100, 250000}, 50, 310000, {150, 270000}},
      {{10, 123456}, 3, 99999, {13, 118043}},  // 153.4557 / 13 = 11.804284...
      {{0, 0}, 5, 125000, {5, 125000}},
      {{100, 250000}, -40, 300000, {60, 216667}},
      {{100, 250000}, 0, 990000, {100, 250000}},  // nothing bought: the holding stays as it was
  };
  for (const auto& c : cases) {
    const Adjustment result = BuyMoreShares(c.before, c.bought, c.price);
    EXPECT_EQ(result.Problem, AdjustmentProblem::None) << c.before << " + " << c.bought;
    EXPECT_EQ(result.After, c.after) << c.before << " + " << c.bought;
  }
}

// Results computed into a wider range are checked before storing. A zero share count, a count
// beyond qint32 in either sign, and a price beyond Currency are each refused. Selling one of two
// shares held at MaxCurrency for nothing leaves a cost of 2 * MaxCurrency on one share.
TEST(PositionAdjustments, ResultsThatCannotBeStoredAreRefused) {
  const struct {
    const char* what;
    Adjustment result;
    AdjustmentProblem problem;
  } cases[] = {
      {"split of no shares", SplitPosition({0, 250000}, 2, 1), AdjustmentProblem::NoSharesLeft},
      {"reverse split below one share", SplitPosition({3, 250000}, 1, 4), AdjustmentProblem::NoSharesLeft},
      {"selling every share", BuyMoreShares({100, 250000}, -100, 300000), AdjustmentProblem::NoSharesLeft},
      {"split past 32 bits", SplitPosition({MaxShares, 10000}, 2, 1), AdjustmentProblem::TooManyShares},
      {"negative split past 32 bits", SplitPosition({MinShares, 10000}, 2, 1), AdjustmentProblem::TooManyShares},
      {"purchase past 32 bits", BuyMoreShares({MaxShares, 10000}, 1, 10000), AdjustmentProblem::TooManyShares},
      {"sale past 32 bits", BuyMoreShares({MinShares, 10000}, -1, 10000), AdjustmentProblem::TooManyShares},
      {"price past 64 bits", SplitPosition({2, MaxCurrency / 2 + 1000}, 1, 2), AdjustmentProblem::PriceOutOfRange},
      {"average past 64 bits", BuyMoreShares({2, MaxCurrency}, -1, 0), AdjustmentProblem::PriceOutOfRange},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result.Problem, c.problem) << c.what;
  // The largest counts that still fit are stored.
  EXPECT_EQ(BuyMoreShares({MaxShares - 1, 10000}, 1, 10000).After, (Position{MaxShares, 10000}));
  EXPECT_EQ(SplitPosition({MinShares, 10000}, 1, 1).After, (Position{MinShares, 10000}));
}

// Text is rounded to the nearest ten-thousandth (9.99996 gives 100000, 9.99994 gives 99999).
// Blanks are trimmed and an exponent is read. Empty text, text that is not a number, the wrong
// separator and anything past 64 bits give nullopt.
TEST(BoughtMore, PricePerShareFromTypedText) {
  const QChar dot = QLatin1Char('.');
  const struct {
    const char* text;
    std::optional<Currency> price;
  } cases[] = {
      {"31", 310000},         {"9.9999", 99999},      {"9.99996", 100000}, {"9.99994", 99999}, {"1.5e1", 150000},
      {" 12.5 ", 125000},     {"-2.25", -22500},      {"", std::nullopt},  {"1.00004", 10000}, {"abc", std::nullopt},
      {"12,5", std::nullopt}, {"1e15", std::nullopt},  // ten-thousandths beyond 64 bits
  };
  for (const auto& c : cases) EXPECT_EQ(PricePerShareFromText(QString::fromLatin1(c.text), dot), c.price) << c.text;
  EXPECT_EQ(PricePerShareFromText(QStringLiteral("12,5"), QLatin1Char(',')), 125000);
}

}  // namespace
