#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <unistd.h>
#endif

void UsePrivateRuntimeFolderWhenUnset() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const uint user = ::getuid();
  const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  // One folder per user that every start reuses, so that a killed program leaves nothing new behind.
  const QString path = QDir::tempPath() + QStringLiteral("/zelmoor-runtime-") + QString::number(user);
  QDir().mkdir(path, ownerOnly);
  const QFileInfo folder(path);
  if (folder.isSymLink() || !folder.isDir() || folder.ownerId() != user) return;
  if ((folder.permissions() & ~(ownerOnly | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) &&
      !QFile::setPermissions(path, ownerOnly)) {
    return;
  }
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
#endif
}
