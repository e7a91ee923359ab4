/*
 * Finds the other installations that share one data folder, and rebuilds the list of desktop files
 * that a recorded installation wrote. OtherInstallations takes its candidate folders from the data
 * folder's installations list and moves the folder started by the program's menu entry to the end.
 * It then keeps only the folders whose uninstall record reads back and names both that folder and
 * the data folder. Any AppError while reading an entry or a record just drops that candidate.
 * DesktopFilesOf turns a record back into DesktopLocations and asks FileTypeFiles and
 * ShortcutFiles for the files.
 */
#include "Installations.h"

#include "SetupPlan.h"
#include "base/AppError.h"
#include "files/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder of the installation whose program the program's menu entry in `dataFolder` starts, or nothing.
QString FolderStartedByMenuEntry(const QString& dataFolder) {
  const QString entry = dataFolder + QStringLiteral("/applications/") + SetupPlan::ProgramEntryName();
  if (!QFileInfo(entry).isFile()) return {};
  try {
    // A missing Exec key or a file that cannot be read throws AppError, which counts as no
    // installation found.
    const QString program = FirstExecArgument(DesktopEntryValue(ReadFileBytes(entry), QStringLiteral("Exec")));
    const QFileInfo info(program);
    const QString expectedName = QFileInfo(SetupPlan::ProgramPathTemplate()).fileName();
    // Only an absolute path with the expected file name counts, and its cleaned parent is
    // returned. For example, "/opt/a//b/NAME", where NAME is the template's file name, gives
    // "/opt/a/b".
    return QDir::isAbsolutePath(program) && info.fileName() == expectedName ? QDir::cleanPath(info.path()) : QString();
  } catch (const AppError&) {
    return {};
  }
}

std::optional<RecordedInstallation> InstallationIn(const QString& folder, const QString& dataFolder) {
  const QString recordPath = folder + QLatin1Char('/') + SetupPlan::UninstallRecordName();
  if (!QFileInfo(recordPath).isFile()) return std::nullopt;
  try {
    UninstallRecord record = ReadUninstallRecord(recordPath);
    // The record's folder is cleaned before it is compared, so a trailing slash in the record
    // still matches the already cleaned `folder`. A record copied from another folder, or one
    // written for another data folder, is passed over.
    if (QDir::cleanPath(record.installFolder) != folder || !record.dataFolders.contains(dataFolder)) {
      return std::nullopt;
    }
    return RecordedInstallation{recordPath, std::move(record)};
  } catch (const AppError&) {
    return std::nullopt;
  }
}

}  // namespace

QList<RecordedInstallation> OtherInstallations(const QString& dataFolder, const QString& exceptFolder) {
  QStringList candidates;
  for (const QString& folder : ReadInstallationsList(InstallationsListPath(dataFolder))) {
    // Relative entries are dropped. Cleaning makes "/opt/zs/" and "/opt/zs" one candidate for
    // removeDuplicates and for the comparison with `exceptFolder`.
    if (QDir::isAbsolutePath(folder)) candidates.append(QDir::cleanPath(folder));
  }
  if (const QString started = FolderStartedByMenuEntry(dataFolder); !started.isEmpty()) {
    // The folder is removed first so that it ends up once, at the very end, even when the list
    // names it earlier.
    candidates.removeAll(started);
    candidates.append(started);  // it wrote the entry, so it came last
  }
  candidates.removeDuplicates();
  QList<RecordedInstallation> installations;
  for (const QString& folder : candidates) {
    if (folder == QDir::cleanPath(exceptFolder)) continue;
    if (auto installation = InstallationIn(folder, dataFolder)) installations.append(std::move(*installation));
  }
  return installations;
}

std::optional<QList<DesktopFile>> DesktopFilesOf(const UninstallRecord& record) {
  // A record that lacks any of these locations cannot say where its files went, so nothing is
  // returned.
  if (record.dataFolders.isEmpty() || record.configFolder.isEmpty() || record.desktopFolder.isEmpty() ||
      record.menuFolder.isEmpty()) {
    return std::nullopt;
  }
  DesktopLocations locations;
  // Only the first data folder is used to rebuild the paths.
  locations.dataFolder = record.dataFolders.front();
  locations.configFolder = record.configFolder;
  locations.desktopFolder = record.desktopFolder;
  return FileTypeFiles(record.installFolder, locations) +
         ShortcutFiles(record.installFolder, record.menuFolder, locations);
}
