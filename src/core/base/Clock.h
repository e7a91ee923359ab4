#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <functional>
#include <limits>

// "Now" and "today" come from here, so that tests can fix the moment.
namespace Clock {

QDateTime Now();
QDate Today();

// Replaces the clock until called again with an empty function.
void SetNowForTesting(std::function<QDateTime()> now);

struct LocalDateTime {
  QDate Date;
  QTime Time;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The local date and time for a caller that asks many times a second, such as an import stamping every
// quote: Now() makes the C library look at the time zone file on disk at every call, which costs far
// more than the rest of storing a quote. The time zone is consulted once per second of the system clock;
// the milliseconds within that second are added to it, so every answer is the one Now() gives (a time
// zone changes its offset only at a whole second). A clock set for testing is asked at every call.
class LocalTimeBySecond {
 public:
  LocalDateTime Now();
  // The local date and time at an instant (milliseconds since 1970 UTC).
  LocalDateTime At(qint64 msecsSinceEpoch);

 private:
  qint64 second_ = std::numeric_limits<qint64>::min();
  LocalDateTime start_;
};

}  // namespace Clock
