#include "RuntimeFolder.h"

#include "RemovedOnInterrupt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// A folder that only its owner, the user, may enter, as a runtime folder must be.
bool IsPrivateFolderOfUser(const QString& path) {
  const QFileInfo folder(path);
  const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  const QFileDevice::Permissions others =
      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  return !folder.isSymLink() && folder.isDir() && folder.ownerId() == ::getuid() &&
         (folder.permissions() & ownerOnly) == ownerOnly && !(folder.permissions() & others);
}
#endif

}  // namespace

RuntimeFolder::RuntimeFolder() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QString system = QStringLiteral("/run/user/") + QString::number(::getuid());
  if (IsPrivateFolderOfUser(system)) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(system));
    return;
  }
  made_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zelmoor-runtime-XXXXXX"));
  if (!made_->isValid() || !IsPrivateFolderOfUser(made_->path())) {
    made_.reset();
    return;
  }
  removed_ = std::make_unique<RemovedOnInterrupt>(made_->path(), RemovedOnInterrupt::Kind::Folder);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(made_->path()));
#endif
}

RuntimeFolder::~RuntimeFolder() {
  removed_.reset();
  // Whatever the run put in it goes with it (the QTemporaryDir removes it whole).
  made_.reset();
}
