#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

// "Now" and "today" come from here, so that tests can fix the moment.
namespace Clock {

QDateTime Now();
QDate Today();

// Replaces the clock until called again with an empty function.
void SetNowForTesting(std::function<QDateTime()> now);

}  // namespace Clock
