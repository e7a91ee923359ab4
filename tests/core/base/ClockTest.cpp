#include "base/Clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace {

// A time zone with summer time, given as a rule so that no time zone data of the machine is needed.
class InCentralEuropeanTime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsSet("TZ")) saved_ = qgetenv("TZ");
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      qputenv("TZ", *saved_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
    Clock::SetNowForTesting({});
  }

 private:
  std::optional<QByteArray> saved_;
};

qint64 Utc(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC).toMSecsSinceEpoch();
}

TEST_F(InCentralEuropeanTime, TheTimeBySecondIsTheLocalTimeToTheMillisecondAcrossEveryBoundary) {
  // One reader asked in this order, as a download asks it: within a second, across a second, a local
  // midnight, the change to summer time, a clock set back, and before 1970.
  const qint64 moments[] = {
      Utc(2021, 3, 27, 22, 59, 59, 0),
      Utc(2021, 3, 27, 22, 59, 59, 999),
      Utc(2021, 3, 27, 23, 0, 0, 0),
      Utc(2021, 3, 27, 23, 0, 0, 1),
      Utc(2021, 3, 28, 0, 59, 59, 998),
      Utc(2021, 3, 28, 0, 59, 59, 999),
      Utc(2021, 3, 28, 1, 0, 0, 0),
      Utc(2021, 3, 28, 1, 0, 0, 500),
      Utc(2021, 3, 28, 1, 0, 1, 0),
      Utc(2021, 10, 31, 0, 59, 59, 999),
      Utc(2021, 10, 31, 1, 0, 0, 0),
      Utc(2021, 3, 28, 1, 0, 0, 250),
      -1,
      -1000,
      -999,
  };
  Clock::LocalTimeBySecond reader;
  for (const qint64 ms : moments) {
    const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms);
    EXPECT_EQ(reader.At(ms), (Clock::LocalDateTime{expected.date(), expected.time()})) << ms;
  }
}

TEST_F(InCentralEuropeanTime, AClockSetForTestingIsAskedAtEveryCall) {
  int calls = 0;
  Clock::SetNowForTesting([&calls] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20, 0, ++calls)); });
  Clock::LocalTimeBySecond reader;
  EXPECT_EQ(reader.Now(), (Clock::LocalDateTime{QDate(2001, 3, 7), QTime(16, 20, 0, 1)}));
  EXPECT_EQ(reader.Now(), (Clock::LocalDateTime{QDate(2001, 3, 7), QTime(16, 20, 0, 2)}));
}

}  // namespace
