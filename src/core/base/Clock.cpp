#include "base/Clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
std::function<QDateTime()>& TestNow() {
  static std::function<QDateTime()> now;
  return now;
}

// Turning an instant into the local date and time reads the C library's time zone state, which it guards
// with a lock of its own that checkers of threads cannot see; the program's own lock makes the readers
// that run at once (the histories of a download read on several threads) take turns visibly. A clock set
// for testing is called under it too, so that a test's clock need not be safe for threads.
QMutex& LocalTimeMutex() {
  static QMutex mutex;
  return mutex;
}

// Rounds down, also before 1970.
qint64 SecondOf(qint64 msecsSinceEpoch) { return msecsSinceEpoch / 1000 - (msecsSinceEpoch % 1000 < 0 ? 1 : 0); }
}  // namespace

QDateTime Clock::Now() {
  const QMutexLocker locker(&LocalTimeMutex());
  const auto& now = TestNow();
  return now ? now() : QDateTime::currentDateTime();
}

QDate Clock::Today() { return Now().date(); }

void Clock::SetNowForTesting(std::function<QDateTime()> now) { TestNow() = std::move(now); }

Clock::LocalDateTime Clock::LocalTimeBySecond::Now() {
  if (const auto& now = TestNow()) {
    const QMutexLocker locker(&LocalTimeMutex());
    const QDateTime moment = now();
    return {moment.date(), moment.time()};
  }
  return At(QDateTime::currentMSecsSinceEpoch());
}

Clock::LocalDateTime Clock::LocalTimeBySecond::At(qint64 msecsSinceEpoch) {
  const qint64 second = SecondOf(msecsSinceEpoch);
  if (second != second_) {
    const QMutexLocker locker(&LocalTimeMutex());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(second * 1000);
    second_ = second;
    start_ = {local.date(), local.time()};
  }
  // The second starts at a whole second of the local day, so its milliseconds never reach the next day.
  return {start_.Date, start_.Time.addMSecs(int(msecsSinceEpoch - second * 1000))};
}
