#include "TestSupport.h"
#include "base/AppError.h"
#include "history/QuoteCsv.h"
#include "history/QuoteNumbers.h"
#include "reportrows/GraphGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const Locale Us = Locale::UnitedStates();

QString RetrievalTimeError(const QString& text) {
  try {
    ParseRetrievalTime(text, Us);
  } catch (const AppError& error) {
    return error.Message();
  }
  return QStringLiteral("(read)");
}

TEST(RetrievalTimes, NumbersBeyondTheYears1To9999AreNoDateTime) {
  // Every reader takes its times through this conversion, so none of them ever works on such a number.
  for (const char* text : {"1e20", "-1e20", "1E308", "2958466", "-693594", "9999999999.5", "1234567890.5"}) {
    EXPECT_EQ(RetrievalTimeError(L(text)), QStringLiteral("'%1' is not a valid floating point value").arg(L(text)));
    EXPECT_THROW(DayOfRetrievalTime(L(text), Us), AppError) << text;
  }
  // The first and the last day, to their last moments.
  const std::pair<const char*, qint32> edges[] = {{"-693593", FirstDateTimeDay},
                                                  {"-693593.999", FirstDateTimeDay},
                                                  {"2958465", LastDateTimeDay},
                                                  {"2958465.999", LastDateTimeDay}};
  for (const auto& [text, day] : edges) {
    EXPECT_EQ(DayOfRetrievalTime(L(text), Us), day) << text;
    EXPECT_EQ(DayOf(ParseRetrievalTime(L(text), Us)), day) << text;
  }
  EXPECT_EQ(DateOf(FirstDateTimeDay), QDate(1, 1, 1));
  EXPECT_EQ(DateOf(LastDateTimeDay), QDate(9999, 12, 31));
}

// Retrieval times written under one locale are read under the other, as a job of the same user reads them.
TEST(RetrievalTimes, WrittenUnderOneLocaleReadUnderTheOther) {
  const Locale de = Locale::Germany();
  const struct {
    const char* text;
    const Locale& reader;
  } cases[] = {{"37533,6805555556", Us}, {"37533.6805555556", de}, {"37533.6805555556", Us}, {"37533,6805555556", de}};
  for (const auto& c : cases) {
    EXPECT_NEAR(ParseRetrievalTime(L(c.text), c.reader), 37533.6805555556, 1e-9) << c.text;
    EXPECT_EQ(DayOfRetrievalTime(L(c.text), c.reader), 37533) << c.text;
  }
  for (const Locale& reader : {Us, de}) EXPECT_THROW(ParseRetrievalTime(L("37.533,68"), reader), AppError);
}

TEST(DateTime, TheDayIsTheWholePartAlsoBefore1900) {
  // -1.25 is 1899-12-29 at 6:00: the day from the whole part, the time from the fraction's size.
  const struct {
    double value;
    qint32 day;
    QDate date;
    QTime time;
    const char* text;
  } cases[] = {
      {-1.25, -1, QDate(1899, 12, 29), QTime(6, 0), "12/29/1899 6:00:00 AM"},
      {-0.5, 0, QDate(1899, 12, 30), QTime(12, 0), "12/30/1899 12:00:00 PM"},
      {-2, -2, QDate(1899, 12, 28), QTime(0, 0), "12/28/1899"},
      {1.75, 1, QDate(1899, 12, 31), QTime(18, 0), "12/31/1899 6:00:00 PM"},
      // Rounding to the millisecond never moves the date past the whole part.
      {37533.9999999999, 37533, QDate(2002, 10, 4), QTime(23, 59, 59, 999), "10/4/2002 11:59:59 PM"},
      {-1.9999999999, -1, QDate(1899, 12, 29), QTime(23, 59, 59, 999), "12/29/1899 11:59:59 PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayOf(c.value), c.day) << c.text;
    EXPECT_EQ(DateOf(c.value), c.date) << c.text;
    EXPECT_EQ(TimeOf(c.value), c.time) << c.text;
    EXPECT_EQ(DateTimeText(c.value, Us), L(c.text));
  }
  EXPECT_EQ(DayOfRetrievalTime(QStringLiteral("-1.25"), Us), -1);
}

TEST(DateTime, ValuesOutsideTheRangeAreTakenAsItsNearestEnd) {
  for (const double value : {1e20, 1e308, std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(IsValidDateTime(value));
    EXPECT_EQ(DayOf(value), LastDateTimeDay);
    EXPECT_EQ(DateOf(value), QDate(9999, 12, 31));
    EXPECT_FALSE(IsValidDateTime(-value));
    EXPECT_EQ(DayOf(-value), FirstDateTimeDay);
  }
  EXPECT_FALSE(IsValidDateTime(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(DayOf(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(QuotePrices, OneRuleForTheGraphAndTheReports) {
  const Locale de = Locale::Germany();
  const struct {
    const char* text;
    const Locale& locale;
    std::optional<Currency> amount;
  } cases[] = {
      {"12.5", Us, 125000},
      {" 12.5 ", Us, 125000},
      {"12,5", de, 125000},
      {"12.5", de, 125000},  // a downloaded price under a comma locale
      {"1.5e3", Us, 15000000},
      {"922337203685477.5807", Us, std::numeric_limits<Currency>::max()},
      {"-922337203685477.5808", Us, std::numeric_limits<Currency>::min()},
      {"922337203685477.5808", Us, std::nullopt},
      {"1e15", Us, std::nullopt},
      {"1e308", Us, std::nullopt},
      {"1e400", Us, std::nullopt},
      {"12,5", Us, 125000},  // a manual entry made under a comma locale
      {"1.234,5", de, std::nullopt},
      {"1,234.5", Us, std::nullopt},
      {"N/A", Us, std::nullopt},
      {"", Us, std::nullopt},
  };
  for (const auto& c : cases) {
    const QString text = L(c.text);
    EXPECT_EQ(ParseQuoteAmount(text, c.locale), c.amount) << c.text;
    // The graph takes exactly the same prices, at their full precision.
    const auto number = ParseQuoteNumber(text, c.locale);
    EXPECT_EQ(number.has_value(), c.amount.has_value()) << c.text;
    if (number && c.amount) {
      EXPECT_NEAR(double(*number), double(*c.amount) / CurrencyScale, 1e-3) << c.text;
    }
  }
  EXPECT_EQ(ParseQuoteNumber(QStringLiteral("0.123456789"), Us), 0.123456789L);
}

TEST(FractionToDecimal, KeepsTheValueAsSent) {
  // A blank inside a decimal number, or nothing but blanks, is no number.
  for (const char* value : {" ", "12. 5", "1 2.5", "+"}) {
    EXPECT_THROW(FractionToDecimal(L(value)), AppError) << value;
  }
  // A blank at the very end, after a fraction, has no "/" after it: a whole number is then missing.
  EXPECT_THROW(FractionToDecimal(L("3/8 ")), AppError);
  // Blanks around a decimal number are kept as sent; only a leading "+" goes.
  const std::pair<const char*, const char*> kept[] = {{"12.375", "12.375"}, {"1e3", "1e3"},      {"+.5", ".5"},
                                                      {" 12.5", " 12.5"},   {"12.5 ", "12.5 "},  {"+0.45 ", "0.45 "},
                                                      {"+ 12.5", " 12.5"},  {" +0.45", " +0.45"}};
  for (const auto& [value, result] : kept) EXPECT_EQ(FractionToDecimal(L(value)), L(result)) << value;
}

TEST(ClassicAnswerLines, AnUnknownSymbolIsALineWithoutAPrice) {
  const struct {
    const char* line;
    std::optional<const char*> unknown;
  } cases[] = {
      // The classic service's answer for a symbol it does not know.
      {"\"GLX\",0.00,\"N/A\",\"N/A\",N/A,N/A,N/A,N/A,N/A", "GLX"},
      {"\"GLX\",N/A,\"3/7/2001\",\"4:01pm\",N/A,N/A,N/A,N/A,N/A", "GLX"},
      {"\"GLX\",,\"3/7/2001\",\"4:01pm\",0,1,1,1,1", "GLX"},
      // Lines with a price are quotes, also a price of 0 on a day of trade and a price without a day.
      {"\"ZAF\",0.00,\"3/7/2001\",\"4:01pm\",0,1,1,1,1", std::nullopt},
      {"\"BMW.DE\",18.31,\"N/A\",16.94,16.94,18.31,0", std::nullopt},
      {"\"S\", 12.5,\"d\",\"t\",+0.45 ,1,1,1,1", std::nullopt},
      {"\"S\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,1,1,1,1", std::nullopt},
      // Too short to say anything: left to the import, which skips it.
      {"\"GLX\",N/A", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto unknown = UnknownSymbolOfAnswerLine(L(c.line));
    EXPECT_EQ(unknown.has_value(), c.unknown.has_value()) << c.line;
    if (unknown && c.unknown) {
      EXPECT_EQ(*unknown, L(*c.unknown)) << c.line;
    }
  }
  // A price with blanks around it is stored as sent, as is the change without its "+".
  const auto quote = ParseQuoteAnswerLine(L("\"S\", 12.5,\"d\",\"t\",+0.45 ,1,1,1,1"));
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->QuoteLine, L("d\tt\t 12.5\t0.45 "));
}

// A download's price line with `price` and `change` as the service sent them.
QString AnswerLine(const char* price, const char* change) {
  return QStringLiteral("\"ACME\",%1,\"3/7/2001\",\"4:01pm\",%2,1,1,1,1").arg(L(price), L(change));
}

TEST(QuoteImport, StoresOnlyPricesEveryReaderTakes) {
  const std::pair<const char*, const char*> cases[] = {
      {"12.5", "12.5"},
      {"12 3/8", "12.38"},
      {" 12.5", " 12.5"},
      {"12.5 ", "12.5 "},
      {"1e308", "0"},
      {"1e15", "0"},
      {"-1e300", "0"},
      {"999999999999999 1/2", "0"},
      {"922337203685477", "922337203685477"},
      {"1e-400", "1e-400"},
  };
  QuoteHistoryLines history{{QString::number(std::size(cases))}, {QString::number(std::size(cases))}};
  for (const auto& [sent, stored] : cases) {
    const auto quote = ParseQuoteAnswerLine(AnswerLine(sent, sent));
    ASSERT_TRUE(quote) << sent;
    EXPECT_EQ(quote->QuoteLine, QStringLiteral("3/7/2001\t4:01pm\t%1\t%1").arg(L(stored))) << sent;
    history.QuoteLines.append(quote->QuoteLine);
    history.RetrievalTimes.append(QStringLiteral("100.5"));
  }
  // The graph draws every stored price, under a comma locale too.
  for (const Locale& locale : {Us, Locale::Germany()}) {
    if (locale.DecimalSeparator == QLatin1Char(',')) history.RetrievalTimes.replaceInStrings(".", ",");
    EXPECT_NO_THROW(ComputeGraphPlot(540, 202, 100, 100, history, locale, QStringLiteral("ACME")));
  }
}

}  // namespace
