#include "base/Clock.h"

namespace {
std::function<QDateTime()>& TestNow() {
  static std::function<QDateTime()> now;
  return now;
}
}  // namespace

QDateTime Clock::Now() {
  const auto& now = TestNow();
  return now ? now() : QDateTime::currentDateTime();
}

QDate Clock::Today() { return Now().date(); }

void Clock::SetNowForTesting(std::function<QDateTime()> now) { TestNow() = std::move(now); }
