#pragma once

// SIGINT, SIGTERM and SIGHUP while the setup program runs. During the copy the installation sees them at its
// next step and rolls back as it does for Cancel; the program then ends as the signal would have ended it.

#include <QObject>

#include <functional>

// Catches the three signals from now on.
void CatchInterruptions();
// The signal caught, or 0.
int Interruption();
// Ends the program as the caught signal would have ended it.
[[noreturn]] void EndByInterruption();
// Runs `handler` in the event loop of `context`'s thread once a signal is caught.
void OnInterruption(QObject* context, std::function<void()> handler);
