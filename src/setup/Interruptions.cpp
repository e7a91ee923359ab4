/*
 * Catches SIGINT, SIGTERM and SIGHUP into a flag and, on Unix, a self-pipe whose byte wakes the Qt
 * event loop. CatchInterruptions has to run before OnInterruption, which does nothing until the
 * pipe exists. Interruption polls the flag, and EndByInterruption raises the signal again with its
 * default action.
 */
#include "Interruptions.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t caught = 0;

#ifdef Q_OS_UNIX
// The handler writes a byte here so that an event loop wakes up.
int wakeUp[2] = {-1, -1};

extern "C" void RememberSignal(int signal) {
  caught = signal;
  if (wakeUp[1] >= 0) {
    // write may change errno, so the value is saved and restored. If the pipe is full, the byte is
    // dropped, but the flag is still set.
    const int saved = errno;
    [[maybe_unused]] const ssize_t ignored = write(wakeUp[1], "!", 1);
    errno = saved;
  }
}
#endif

}  // namespace

void CatchInterruptions() {
#ifdef Q_OS_UNIX
  // The pipe is made only once. Both ends close on exec, and the write end is non-blocking so that
  // the handler can never block.
  if (wakeUp[0] < 0 && pipe(wakeUp) == 0) {
    for (const int end : wakeUp) fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(wakeUp[1], F_SETFL, O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = RememberSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
}

int Interruption() { return caught; }

void EndByInterruption() {
  const int signal = caught != 0 ? caught : SIGTERM;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  // Reached only if the default action did not end the process; 128 plus the signal number is the
  // shell's exit status for a signal.
  std::_Exit(128 + signal);
}

void OnInterruption(QObject* context, std::function<void()> handler) {
#ifdef Q_OS_UNIX
  if (wakeUp[0] < 0) return;
  auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
    char drained = 0;
    // Each wake-up drains one byte.
    [[maybe_unused]] const ssize_t ignored = read(wakeUp[0], &drained, 1);
    handler();
  });
#else
  Q_UNUSED(context);
  Q_UNUSED(handler);
#endif
}
