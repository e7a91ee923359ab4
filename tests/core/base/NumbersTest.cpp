/*
 * Tests the conversions between numbers and text: currency amounts (64-bit counts of
 * ten-thousandths) and doubles written in shortest, two-decimal, significant-digit and locale
 * money forms, text read back as integers, floats and currency, and stored text read under the
 * other of "." and ",". Each test pairs inputs with the exact text or value expected, so the
 * rounding rule of each conversion shows in its cases.
 */
#include "base/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QChar Dot = QLatin1Char('.');
const QChar Comma = QLatin1Char(',');

// Turns a decimal amount into ten-thousandths: C(12.5) is 125000 and C(7.0625) is 70625; llround
// takes the nearest whole count, so the decimal inputs below become exact ties where the tests
// need them.
Currency C(double amount) { return static_cast<Currency>(std::llround(amount * 10000)); }

struct CurrencyTextCase {
  Currency value;
  const char* shortest;
  const char* fixed2;
};

TEST(CurrencyTexts, ShortestAndTwoDecimalForms) {
  // Two-decimal text rounds halves away from zero: 10.125 gives 10.13 and -10.125 gives -10.13.
  // The last case is the most negative amount, whose magnitude has no positive 64-bit counterpart,
  // written in full in both forms.
  const CurrencyTextCase cases[] = {
      {C(12.5), "12.5", "12.50"},
      {C(30), "30", "30.00"},
      {C(7.0625), "7.0625", "7.06"},
      {C(0.0625), "0.0625", "0.06"},
      {C(-3.5), "-3.5", "-3.50"},
      {0, "0", "0.00"},
      {C(10.125), "10.125", "10.13"},
      {C(-10.125), "-10.125", "-10.13"},
      {C(0.005), "0.005", "0.01"},
      {C(0.0049), "0.0049", "0.00"},
      {C(99.995), "99.995", "100.00"},
      {1, "0.0001", "0.00"},
      {std::numeric_limits<Currency>::min(), "-922337203685477.5808", "-922337203685477.58"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurrencyToShortestText(c.value, Dot), QString::fromLatin1(c.shortest)) << c.shortest;
    EXPECT_EQ(CurrencyToFixed2Text(c.value, Dot), QString::fromLatin1(c.fixed2)) << c.shortest;
  }
}

TEST(CurrencyTexts, UseTheLocaleSeparator) {
  EXPECT_EQ(CurrencyToShortestText(C(12.5), Comma), QStringLiteral("12,5"));
  EXPECT_EQ(CurrencyToFixed2Text(C(12.5), Comma), QStringLiteral("12,50"));
  EXPECT_EQ(FloatToFixed2Text(500, Comma), QStringLiteral("500,00"));
  EXPECT_EQ(FloatToGeneralText(37533.6805555556, Comma), QStringLiteral("37533,6805555556"));
}

TEST(FloatTexts, TwoDecimalsAfterFifteenSignificantDigits) {
  // Doubles are first cut to fifteen significant digits and only then to two decimals: 1.005 is
  // stored just below 1.005 but reads 1.00500000000000 at fifteen digits, so it rounds to 1.01. A
  // result of zero prints without a minus sign, as -0.004 shows.
  const std::pair<double, const char*> cases[] = {
      {500, "500.00"},   {12.5 * 40, "500.00"}, {1.005, "1.01"},  {2.675, "2.68"},
      {-1.005, "-1.01"}, {0.004, "0.00"},       {-0.004, "0.00"}, {1e14, "100000000000000.00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatToFixed2Text(value, Dot), QString::fromLatin1(text)) << text;
}

TEST(FloatTexts, GeneralFormWithFifteenSignificantDigits) {
  // Trailing zeros are dropped and large or tiny values take an exponent with no plus sign. 37533
  // + 58800/86400 is 37533.6805555555..., and at fifteen significant digits its last kept digit
  // rounds up to 6.
  const std::pair<double, const char*> cases[] = {
      {37533 + 58800.0 / 86400, "37533.6805555556"},
      {37533, "37533"},
      {0.5, "0.5"},
      {36956.697916666664, "36956.6979166667"},
      {-2.25, "-2.25"},
      {0, "0"},
      {1e20, "1E20"},
      {1e-7, "1E-7"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatToGeneralText(value, Dot), QString::fromLatin1(text)) << text;
}

// Eight significant digits come first, then two decimals: 1234567.891 becomes 1234567.9 and prints
// as 1234567.90. 123456789 needs nine digits and is written as 1.2345679E+8, this time with a plus
// sign.
TEST(CurrencyTexts, TwoDecimalsAfterEightSignificantDigits) {
  const std::pair<Currency, const char*> cases[] = {
      {C(1234567.891), "1234567.90"},
      {C(1310), "1310.00"},
      {C(-740), "-740.00"},
      {C(12.345678), "12.35"},
      {C(0.005), "0.01"},
      {0, "0.00"},
      {C(99999999.99), "100000000.00"},
      {C(123456789), "1.2345679E+8"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(CurrencyToFixed2After8SignificantText(value, Dot), QString::fromLatin1(text)) << text;
  }
}

// Takes the symbol, its place and the digit grouping from the locale: the dollar sign goes before
// with comma groups, the euro goes after a space with a comma as separator.
TEST(CurrencyTexts, MoneyInTheLocaleLayout) {
  EXPECT_EQ(FloatToCurrencyText(3.2673267, Locale::UnitedStates()), QStringLiteral("$3.27"));
  EXPECT_EQ(FloatToCurrencyText(13.0693069, Locale::UnitedStates()), QStringLiteral("$13.07"));
  EXPECT_EQ(FloatToCurrencyText(1234.5, Locale::UnitedStates()), QStringLiteral("$1,234.50"));
  EXPECT_EQ(FloatToCurrencyText(0, Locale::UnitedStates()), QStringLiteral("$0.00"));
  EXPECT_EQ(FloatToCurrencyText(9.8, Locale::Germany()), QStringLiteral("9,80 \u20AC"));
}

// Amounts in ten-thousandths make 12.345 an exact tie (123450), which goes to the even cent 12.34.
// 12.3451 lies past the tie and goes up to 12.35.
TEST(CurrencyRounding, WholeCentsTiesToEven) {
  const std::pair<double, double> cases[] = {
      {12.345, 12.34}, {12.355, 12.36}, {0.015, 0.02},     {0.005, 0},       {7, 7},
      {-3.5, -3.5},    {-0.015, -0.02}, {-12.345, -12.34}, {12.3451, 12.35}, {-12.3449, -12.34},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RoundToEvenCents(C(in)), C(out)) << in;
}

TEST(TextConversions, Int32) {
  EXPECT_EQ(TextToInt32(QStringLiteral("40")), 40);
  EXPECT_EQ(TextToInt32(QStringLiteral("-7")), -7);
  EXPECT_EQ(TextToInt32(QStringLiteral("+7")), 7);
  EXPECT_EQ(TextToInt32(QStringLiteral("  12")), 12);
  EXPECT_EQ(TextToInt32(QStringLiteral("2147483647")), 2147483647);
  EXPECT_EQ(TextToInt32(QStringLiteral("-2147483648")), std::numeric_limits<qint32>::min());
  // Leading blanks are accepted, trailing ones are not. Values one past either end of the 32-bit
  // range, and empty or partial text, give no value.
  for (const char* bad : {"", " ", "-", "12 ", "1.5", "2147483648", "-2147483649", "abc", "99999999999999999999"}) {
    EXPECT_FALSE(TextToInt32(QString::fromLatin1(bad))) << bad;
  }
}

// Only the separator passed in is accepted, so "12,5" read with a dot fails here. A leading dot, a
// sign, an exponent and surrounding blanks are all accepted, and an exponent too large for the
// type fails.
TEST(TextConversions, FloatInTheLocaleNotation) {
  EXPECT_EQ(TextToFloat(QStringLiteral("12.5"), Dot), 12.5L);
  EXPECT_EQ(TextToFloat(QStringLiteral(" -1.5e2 "), Dot), -150.0L);
  EXPECT_EQ(TextToFloat(QStringLiteral("+0.25"), Dot), 0.25L);
  EXPECT_EQ(TextToFloat(QStringLiteral(".5"), Dot), 0.5L);
  EXPECT_EQ(TextToFloat(QStringLiteral("12,5"), Comma), 12.5L);
  for (const char* bad : {"", ".", "12,5", "1.2.3", "1e", "N/A", "1 000", "e5"}) {
    EXPECT_FALSE(TextToFloat(QString::fromLatin1(bad), Dot)) << bad;
  }
  EXPECT_FALSE(TextToFloat(QStringLiteral("12.5"), Comma));
  EXPECT_FALSE(TextToFloat(QStringLiteral("1e99999"), Dot));
}

TEST(TextConversions, CurrencyKeepsFourDecimalsTiesToEven) {
  const std::pair<const char*, Currency> cases[] = {
      {"12.5", 125000},
      {"7.0625", 70625},
      {"30", 300000},
      {" -3.5 ", -35000},
      {"9.99996", 100000},
      {"9.99994", 99999},
      {"0.00005", 0},
      {"0.00015", 2},
      {"1.5e2", 1500000},
      {"0.000001", 0},
      {"922337203685477.5807", std::numeric_limits<Currency>::max()},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TextToCurrency(QString::fromLatin1(text), Dot), value) << text;
  EXPECT_EQ(TextToCurrency(QStringLiteral("12,5"), Comma), 125000);
  for (const char* bad : {"", "abc", "12,5", "922337203685477.5808", "1e30"}) {
    EXPECT_FALSE(TextToCurrency(QString::fromLatin1(bad), Dot)) << bad;
  }
}

// A file written under one locale and read under another: the other of "." and "," is taken where the text
// holds that one separator and nothing that groups digits.
TEST(TextConversions, StoredNumbersOfTheOtherLocale) {
  // An empty amount means the text must be refused.
  const struct {
    const char* text;
    QChar separator;
    std::optional<Currency> amount;
  } cases[] = {
      {"10,5", Dot, 105000},  {"10.5", Comma, 105000},  {"10.5", Dot, 105000},   {"10,5", Comma, 105000},
      {"-0,25", Dot, -2500},  {" 7,0625 ", Dot, 70625}, {"1,5e2", Dot, 1500000}, {"30", Comma, 300000},
      {"1,234", Dot, 12340},  {"1.234,5", Dot, {}},     {"1.234,5", Comma, {}},  {"1,234.5", Dot, {}},
      {"1,234,567", Dot, {}}, {"1.234.567", Comma, {}}, {"10;5", Dot, {}},       {"", Comma, {}},
  };
  // A lone "," read with a dot separator is taken as the decimal mark and never as a digit group,
  // so "1,234" gives 1.234 (12340). Text holding both marks, or one mark twice, is refused.
  for (const auto& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    const std::string context = std::string(c.text) + " read with " + char(c.separator.unicode());
    EXPECT_EQ(StoredTextToCurrency(text, c.separator), c.amount) << context;
    const auto value = StoredTextToFloat(text, c.separator);
    ASSERT_EQ(value.has_value(), c.amount.has_value()) << context;
    if (value) {
      // The float reading must match the currency reading divided back into units, to within 1e-9.
      EXPECT_NEAR(double(*value), double(*c.amount) / CurrencyScale, 1e-9) << context;
    }
  }
}

// Halves go to the even neighbour: 679013.5 and 679014.5 both give 679014. Values beyond the
// 64-bit range, NaN and infinity give no value.
TEST(TextConversions, RoundToInt64TiesToEven) {
  EXPECT_EQ(RoundToInt64(679013.5L), 679014);
  EXPECT_EQ(RoundToInt64(679014.5L), 679014);
  EXPECT_EQ(RoundToInt64(-2.5L), -2);
  EXPECT_FALSE(RoundToInt64(1e30L));
  EXPECT_FALSE(RoundToInt64(std::numeric_limits<long double>::quiet_NaN()));
  EXPECT_FALSE(RoundToInt64(std::numeric_limits<long double>::infinity()));
}

}  // namespace
