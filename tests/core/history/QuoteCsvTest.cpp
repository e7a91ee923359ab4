/*
 * Checks the path a downloaded quote answer takes before it is stored. A byte body is split into
 * text lines; each line is then consumed from the front one comma-ended field at a time. Price and
 * change fields in fraction form are rewritten as decimal text. The pieces are rejoined as a
 * TAB-separated quote line filed under the answer's symbol, and symbols are compared with their
 * letter case ignored.
 */
#include "TestSupport.h"
#include "base/AppError.h"
#include "history/QuoteCsv.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// CR LF is one break, but LF CR counts as two, so "A\n\rB" gives an empty line between. A break at
// the very end adds no empty last line, and an empty body adds nothing.
TEST(SplitDownloadedLines, EveryKindOfLineBreak) {
  const std::pair<QByteArray, QStringList> cases[] = {
      {"A,1\r\nB,2\r\n", {L("A,1"), L("B,2")}},
      {"A,1\nB,2", {L("A,1"), L("B,2")}},
      {"A\r\n\r\nB", {L("A"), L(""), L("B")}},
      {"A\n\rB\r\n", {L("A"), L(""), L("B")}},
      {"A\rB", {L("A"), L("B")}},
      {"", {}},
  };
  for (const auto& [body, lines] : cases) {
    QStringList result;
    SplitDownloadedLines(result, body);
    EXPECT_EQ(result, lines) << body.toStdString();
  }
}

// The list is appended to, not replaced. The expected text shows each byte read as one character:
// 0xC9 as É and 0x80 as the euro sign.
TEST(SplitDownloadedLines, AppendsSingleByteTextToWhatTheListHolds) {
  QStringList lines{L("earlier")};
  SplitDownloadedLines(lines, "\"CAF\xC9\",\x80 1\r\n");
  EXPECT_EQ(lines, (QStringList{L("earlier"), QStringLiteral("\"CAF\u00C9\",\u20AC 1")}));
}

// rest is what the line holds after the call, whether or not a field was taken.
struct FieldCase {
  const char* line;
  std::optional<const char*> field;  // std::nullopt: the field is not complete
  const char* rest;
};

// A field counts as complete only when a comma follows it. Then the field, without its surrounding
// quotes, is cut off together with that comma. Otherwise both the line and the output are left as
// they were.
TEST(NextCsvField, TakesOneFieldAndItsComma) {
  const FieldCase cases[] = {
      {"\"ZAF\",12 3/8,\"3/7/2001\"", "ZAF", "12 3/8,\"3/7/2001\""},
      {"12 3/8,\"3/7/2001\"", "12 3/8", "\"3/7/2001\""},
      {"\"A, B\",1", "A, B", "1"},    // a comma inside quotes belongs to the field
      {" 31.05 ,x", " 31.05 ", "x"},  // blanks are kept
      {",x", "", "x"},                // an empty field
      {"\"\",x", "", "x"},
      {"31.05", std::nullopt, "31.05"},  // the last field of a short line
      {"", std::nullopt, ""},
      {"\"ZAF,12.5,1", std::nullopt, "\"ZAF,12.5,1"},  // no closing quote
      {"\"ZAF\"", std::nullopt, "\"ZAF\""},            // nothing after the closing quote
      {"\"a\"\"b\",x", std::nullopt, "\"a\"\"b\",x"},  // a doubled quote is not undone: no comma follows
  };
  // Presetting the output to "untouched" shows whether a failing call wrote to it.
  for (const auto& c : cases) {
    QString line = L(c.line);
    QString field = L("untouched");
    EXPECT_EQ(NextCsvField(line, field), c.field.has_value()) << c.line;
    EXPECT_EQ(field, c.field ? L(*c.field) : L("untouched")) << c.line;
    EXPECT_EQ(line, L(c.rest)) << c.line;
  }
}

// Fractions come out rounded to two places, with halves going away from zero: 3/8 = 0.375 gives
// ".38", and -1/8 = -0.125 gives "-.13". A fraction without a whole part loses its leading zero,
// and a plain decimal only loses a leading "+".
TEST(FractionToDecimal, TheServiceNumberForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"12.375", "12.375"},
      {"+0.45", "0.45"},
      {"12 3/8", "12.38"},
      {"12 1/2", "12.50"},
      {"+1 1/4", "1.25"},
      {"-1 1/4", "-1.25"},
      {"3/8", ".38"},
      {"+1/8", ".13"},
      {"-1/8", "-.13"},
      {"5/16", ".31"},
      {"0", "0"},
      {"-2", "-2"},
      // Blanks inside the fraction go; one right before the "/" makes a plain fraction.
      {"12 3 / 8", "12.38"},
      {"3 /8", ".38"},
      {" 3/8 ", ".38"},
  };
  for (const auto& [value, result] : cases) EXPECT_EQ(FractionToDecimal(L(value)), L(result)) << value;
}

// Carrying into the whole part: 199/200 = 0.995 rounds to 1.00, so the result is "1.00" and never
// ".100". Likewise, 12 199/200 becomes "13.00".
TEST(FractionToDecimal, FractionsOfOneOrMoreKeepTheirWholePart) {
  const std::pair<const char*, const char*> cases[] = {
      {"9/8", "1.13"},
      {"-9/8", "-1.13"},
      {"8/8", "1.00"},
      {"17/4", "4.25"},
      {"12 9/8", "13.13"},
      {"-1 5/4", "-2.25"},
      {"12 8/8", "13.00"},
      // Proper fractions that round up to a whole one.
      {"199/200", "1.00"},
      {"12 199/200", "13.00"},
      {"-12 199/200", "-13.00"},
  };
  for (const auto& [value, result] : cases) EXPECT_EQ(FractionToDecimal(L(value)), L(result)) << value;
}

// Each case must raise AppError rather than give text: a zero denominator, empty or blank input,
// words, extra slashes or parts, TABs, and an exponent form.
TEST(FractionToDecimal, ValuesThatAreNoNumberRaise) {
  const char* cases[] = {"7/0",   "N/A",      "",   " ",  "+",    "abc",   "12 abc", "1/2/3",
                         "x 1/2", "12.5 1/2", "1/", "/8", "1\t2", "3\t/8", "1e30/1"};
  for (const char* value : cases) EXPECT_THROW(FractionToDecimal(L(value)), AppError) << value;
}

// Only the first five fields are used, as symbol, price, date, time and change, and they are
// rejoined with TABs. Here 12 3/8 is stored as 12.38 and -1/8 as -.13, while the date and time
// lose their quotes.
TEST(ParseQuoteAnswerLine, TheWorkedExample) {
  const auto zaf = ParseQuoteAnswerLine(L("\"ZAF\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,12 1/2,12 1/2,12 1/4,104300"));
  ASSERT_TRUE(zaf);
  EXPECT_EQ(zaf->Symbol, L("ZAF"));
  EXPECT_EQ(zaf->QuoteLine, L("3/7/2001\t4:01pm\t12.38\t-.13"));
  const auto bml = ParseQuoteAnswerLine(L("\"BML\",31.05,\"3/7/2001\",\"3:58pm\",+0.45,30.60,31.20,30.55,5200"));
  ASSERT_TRUE(bml);
  EXPECT_EQ(bml->Symbol, L("BML"));
  EXPECT_EQ(bml->QuoteLine, L("3/7/2001\t3:58pm\t31.05\t0.45"));
}

// A price or change that FractionToDecimal rejects, or that is empty, is written as 0 instead of
// dropping the line. The date and time text, even "N/A", is kept.
TEST(ParseQuoteAnswerLine, UnusablePriceOrChangeIsStoredAsZero) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"ZZZ\",N/A,\"N/A\",\"N/A\",N/A,N/A,N/A,N/A,N/A", "N/A\tN/A\t0\t0"},
      {"\"ZAF\",7/0,\"3/7/2001\",\"4:01pm\",,1,1,1,1", "3/7/2001\t4:01pm\t0\t0"},
      {"\"ZAF\",\"12.5\",\"3/7/2001\",\"4:01pm\",abc,1,1,1,1", "3/7/2001\t4:01pm\t12.5\t0"},
  };
  for (const auto& [line, quote] : cases) {
    const auto parsed = ParseQuoteAnswerLine(L(line));
    ASSERT_TRUE(parsed) << line;
    EXPECT_EQ(parsed->QuoteLine, L(quote)) << line;
  }
}

// With no comma after the change, NextCsvField never completes the fifth field, so the line gives
// no quote.
TEST(ParseQuoteAnswerLine, LinesThatCannotGiveAQuote) {
  const char* cases[] = {
      "",
      "\"ZAF\"",
      "\"ZAF\",12.5,\"3/7/2001\",\"4:01pm\"",
      "\"ZAF\",12.5,\"3/7/2001\",\"4:01pm\",+0.5",  // the change is not followed by the other fields
      "\"ZAF,12.5,\"3/7/2001\",\"4:01pm\",+0.5,1,1,1,1",
      "\"ZAF\",12.5,\"3/7/2001,\"4:01pm\",+0.5,1,1,1,1",
      "\"ZAF\",12.5,\"3/7\t2001\",\"4:01pm\",+0.5,1,1,1,1",  // a TAB would split the stored line
      "<html><body>Service unavailable</body></html>",
  };
  for (const char* line : cases) EXPECT_FALSE(ParseQuoteAnswerLine(L(line))) << line;
}

// Only plain letters match across case. É and é differ, and so does a trailing blank.
TEST(SameSymbol, IgnoresTheCaseOfPlainLettersOnly) {
  EXPECT_TRUE(SameSymbol(L("acmw"), L("ACMW")));
  EXPECT_TRUE(SameSymbol(L("brk.b"), L("BRK.B")));
  EXPECT_FALSE(SameSymbol(QStringLiteral("\u00E9"), QStringLiteral("\u00C9")));
  EXPECT_FALSE(SameSymbol(L("ACM"), L("ACMW")));
  EXPECT_FALSE(SameSymbol(L("ACM "), L("ACM")));
}

}  // namespace
