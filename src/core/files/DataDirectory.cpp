#include "files/DataDirectory.h"

#include "files/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A program installed under /usr belongs to the system's package manager, and nothing may be written
// beside it at run time (not even by root): its data goes to the per-user folder.
bool MayKeepDataBesideProgram(const QString& appDirectory) {
  const QString folder = QDir::cleanPath(QDir(appDirectory).absolutePath()) + QLatin1Char('/');
  return !folder.startsWith(QStringLiteral("/usr/"));
}

bool IsUsableFolder(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  const QFileInfo info(path);
  return info.isDir() && info.isWritable();
}

}  // namespace

QString LocateDataDirectory(const QString& appDirectory) {
  const QString overridden = qEnvironmentVariable("ZELMOOR_DATA_DIR");
  if (!overridden.isEmpty()) {
    QDir().mkpath(overridden);
    return QDir::cleanPath(overridden);
  }
  if (MayKeepDataBesideProgram(appDirectory)) {
    const QString besideProgram = QDir::cleanPath(ResolvePathIgnoringCase(appDirectory, QStringLiteral("Data")));
    if (IsUsableFolder(besideProgram)) return besideProgram;
  }
  const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Data");
  QDir().mkpath(perUser);
  return perUser;
}

QString ProgramDirectory() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}
