/*
 * Checks the day numbers dates are stored as, counted from 1899-12-30 with the time of day as the
 * fraction, their texts in a locale, and the formats taken from a QLocale.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTime, DayNumbersCountFromTheLastDaysOf1899) {
  EXPECT_EQ(DateToValue(QDate(1899, 12, 30)), 0);
  EXPECT_EQ(DateToValue(QDate(2002, 10, 4)), 37533);
  EXPECT_EQ(DateToValue(QDate(2001, 3, 5)), 36955);
  EXPECT_EQ(DateOf(36957.4861111111), QDate(2001, 3, 7));
  EXPECT_EQ(DayOf(37533.6805555556), 37533);
  // 16:30 is 16.5 of 24 hours, so 0.6875 of a day.
  EXPECT_DOUBLE_EQ(DateTimeToValue(QDate(2001, 3, 5), QTime(16, 30)), 36955.6875);
}

TEST(DateTime, TextsLeaveOutMidnight) {
  const Locale us = Locale::UnitedStates();
  // A whole number has no time part; 37533.99999999 stays 11:59:59 PM on the same day rather than
  // rounding to the next midnight.
  const std::pair<double, const char*> cases[] = {
      {36955.6875, "3/5/2001 4:30:00 PM"},        {36956.6979166667, "3/6/2001 4:45:00 PM"},
      {36957.4861111111, "3/7/2001 11:40:00 AM"}, {37533, "10/4/2002"},
      {37533.99999999, "10/4/2002 11:59:59 PM"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(DateTimeText(value, us), QString::fromLatin1(text)) << text;
  EXPECT_EQ(ShortDateText(36956.6979166667, us), QStringLiteral("3/6/2001"));
  EXPECT_EQ(DateTimeText(36955.6875, Locale::Germany()), QStringLiteral("05.03.2001 16:30:00"));
}

TEST(Locale, SystemFormatsGetAFourDigitYearAndNoTimeZone) {
  const Locale us = Locale::FromQLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(us.ShortDateFormat, QStringLiteral("M/d/yyyy"));
  EXPECT_FALSE(us.LongTimeFormat.contains(QLatin1Char('t')));
  EXPECT_EQ(us.DecimalSeparator, QLatin1Char('.'));
  const Locale de = Locale::FromQLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
  EXPECT_TRUE(de.ShortDateFormat.contains(QStringLiteral("yyyy")));
  // The C locale falls back to the same four-digit-year short date.
  EXPECT_EQ(Locale::FromQLocale(QLocale::c()).ShortDateFormat, QStringLiteral("M/d/yyyy"));
}

}  // namespace
