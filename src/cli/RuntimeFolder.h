#pragma once

// Outside a desktop login XDG_RUNTIME_DIR is not set, and Qt would warn about it on every start and make a
// folder of its own in the temporary folder that stays. While it is missing, the system's runtime folder of
// the user (/run/user/UID) takes its place where it exists and is the user's own; otherwise a private
// folder made for this run in the temporary folder, removed when the run ends (also by SIGINT, SIGTERM or
// SIGHUP when nothing was put in it). Make one before the application object exists and keep it until the
// program ends.

#include <QTemporaryDir>

#include <memory>

class RemovedOnInterrupt;

class RuntimeFolder {
 public:
  RuntimeFolder();
  ~RuntimeFolder();
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  std::unique_ptr<QTemporaryDir> made_;
  std::unique_ptr<RemovedOnInterrupt> removed_;
};
