/*
 * Picks the folder where the program keeps its quote histories and finds the history folders of
 * other installations. LocateDataDirectory tries three places in turn: the folder named by the
 * environment variable, then "Data" beside the program, then "Data" in the per-user application
 * data location. InstallationHistoryFolders reads the installations list of each given desktop
 * data folder. It keeps the listed folders that are still installed and whose "Data" holds a quote
 * file, in the order the lists give them.
 */
#include "files/DataDirectory.h"

#include "base/AppError.h"
#include "files/InstallationsList.h"
#include "files/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A program installed under /usr belongs to the system's package manager, and nothing may be written
// beside it at run time (not even by root): its data goes to the per-user folder.
bool MayKeepDataBesideProgram(const QString& appDirectory) {
  // The trailing "/" makes "/usr" and "/usr/bin" match but not "/usr2/app". cleanPath first folds
  // "..", so "/opt/../usr/bin" becomes "/usr/bin/" and also matches.
  const QString folder = QDir::cleanPath(QDir(appDirectory).absolutePath()) + QLatin1Char('/');
  return !folder.startsWith(QStringLiteral("/usr/"));
}

bool IsUsableFolder(const QString& path) {
  // mkpath also succeeds when the folder is already there, so the writable check below is what
  // tells a usable folder.
  if (!QDir().mkpath(path)) return false;
  const QFileInfo info(path);
  return info.isDir() && info.isWritable();
}

}  // namespace

QString LocateDataDirectory(const QString& appDirectory) {
  const QString overridden = qEnvironmentVariable("ZELMOOR_DATA_DIR");
  // Whether this folder could be made is not checked here; a failure shows up at the first write.
  if (!overridden.isEmpty()) {
    QDir().mkpath(overridden);
    return QDir::cleanPath(overridden);
  }
  if (MayKeepDataBesideProgram(appDirectory)) {
    const QString besideProgram = QDir::cleanPath(ResolvePathIgnoringCase(appDirectory, QStringLiteral("Data")));
    if (IsUsableFolder(besideProgram)) return besideProgram;
  }
  // This is the last choice, so its path is returned whether or not mkpath succeeds.
  const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Data");
  QDir().mkpath(perUser);
  return perUser;
}

QString ProgramDirectory() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

QStringList InstallationHistoryFolders(const QStringList& desktopDataFolders) {
  QStringList found;
  for (const QString& dataFolder : desktopDataFolders) {
    for (const QString& listed : ReadInstallationsList(InstallationsListPath(dataFolder))) {
      // Relative entries are skipped, since they could only be read against the current folder.
      if (!QDir::isAbsolutePath(listed)) continue;
      const QString installation = QDir::cleanPath(listed);
      if (!QFileInfo(installation + QStringLiteral("/uninstall.log")).isFile()) continue;
      const QString data = QDir::cleanPath(ResolvePathIgnoringCase(installation, QStringLiteral("Data")));
      if (!HoldsQuoteHistories(data)) continue;
      // A folder named twice keeps only its later place: lists naming A, B, A give B, A.
      found.removeAll(data);
      found.append(data);
    }
  }
  return found;
}

bool HoldsQuoteHistories(const QString& folder) {
  // Only whether the list is empty matters, so no sorting is asked for.
  return !QDir(folder).entryList({QStringLiteral("*.SJS")}, QDir::Files, QDir::NoSort).isEmpty();
}

QStringList QuoteHistoryFileNames(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.SJS"), QStringLiteral("*.SJT"), QStringLiteral("*.SJO")},
                                QDir::Files, QDir::Name);
}
