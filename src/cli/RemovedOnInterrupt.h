#pragma once

// A temporary file or folder of a command, removed when the program is ended by SIGINT, SIGTERM or SIGHUP
// (Ctrl+C, a kill, a closed terminal) as well as when it ends normally, so that a command stopped half-way
// leaves nothing behind. The path is removed by the signal handler itself: a file is unlinked, a folder
// removed when it is empty. Then the signal ends the program as it would have without the handler.
// One path at a time per kind (the file and the folder of the command); a second object of a kind replaces
// the first one's path until it is destroyed.

#include <QString>

class RemovedOnInterrupt {
 public:
  enum class Kind { File, Folder };
  RemovedOnInterrupt(const QString& path, Kind kind);
  ~RemovedOnInterrupt();
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

 private:
  Kind kind_;
};
