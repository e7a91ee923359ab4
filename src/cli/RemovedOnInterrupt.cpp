/*
 * Keeps one file path and one folder path in static buffers that a signal handler can read,
 * installing that handler on the first arming. The constructor copies the path and then raises the
 * flag, and the destructor lowers it. The handler removes whatever is armed, then re-raises the
 * signal.
 */
#include "RemovedOnInterrupt.h"

#include <QFile>

#include <csignal>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#else
#include <cstdio>
#endif

namespace {

// What the handler removes: plain bytes, set before the handler can see them and cleared before they change.
struct Armed {
  // A path whose encoded form needs 4096 bytes or more is never armed, since its terminator must
  // fit too.
  char path[4096] = {};
  volatile std::sig_atomic_t set = 0;
};
Armed armedFile;
Armed armedFolder;

void Remove(Armed& armed, bool folder) {
  if (!armed.set) return;
#if defined(Q_OS_UNIX)
  if (folder)
    ::rmdir(armed.path);
  else
    ::unlink(armed.path);
#else
  if (!folder) std::remove(armed.path);
#endif
}

// Restoring the default action before raising lets the signal end the process as it would have
// without the handler.
extern "C" void RemoveAndEnd(int signal) {
  Remove(armedFile, false);
  Remove(armedFolder, true);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallHandlersOnce() {
  static const bool installed = [] {
    for (const int signal : {
           SIGINT, SIGTERM
#if defined(SIGHUP)
               ,
               SIGHUP
#endif
         }) {
      // A signal the caller chose to ignore (nohup) stays ignored.
      if (std::signal(signal, RemoveAndEnd) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
    return true;
  }();
  (void)installed;
}

Armed& ArmedOf(RemovedOnInterrupt::Kind kind) {
  return kind == RemovedOnInterrupt::Kind::File ? armedFile : armedFolder;
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(const QString& path, Kind kind) : kind_(kind) {
  Armed& armed = ArmedOf(kind);
  const QByteArray encoded = QFile::encodeName(path);
  // Lowered before the copy so that the handler never reads a half-written path.
  armed.set = 0;
  if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof armed.path) return;
  std::memcpy(armed.path, encoded.constData(), size_t(encoded.size()) + 1);
  InstallHandlersOnce();
  armed.set = 1;
}

RemovedOnInterrupt::~RemovedOnInterrupt() { ArmedOf(kind_).set = 0; }
