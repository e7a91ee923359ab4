#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>

std::unique_ptr<QTemporaryDir> UsePrivateRuntimeFolderWhenUnset() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return nullptr;
  auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zelmoor-runtime-XXXXXX"));
  if (!folder->isValid()) return nullptr;  // Qt then falls back to its own folder, with its warning
  // QTemporaryDir makes the folder for its owner alone, as a runtime folder must be.
  QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
  return folder;
#else
  return nullptr;
#endif
}
