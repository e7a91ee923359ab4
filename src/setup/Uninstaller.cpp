#include "Uninstaller.h"

#include "DesktopDatabases.h"
#include "DesktopFiles.h"
#include "Messages.h"
#include "SetupPlan.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

bool IsSafePath(const QString& path) {
  return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path && path != QStringLiteral("/");
}

bool IsInside(const QString& path, const QString& folder) {
  return path.startsWith(folder + QLatin1Char('/'), Qt::CaseSensitive);
}

void RemoveAssociation(const Association& association, UninstallResult& result) {
  if (!QFileInfo::exists(association.listFile)) return;
  QFile file(association.listFile);
  if (!file.open(QIODevice::ReadOnly)) {
    result.failures.append(Messages::UninstallCannotRemove(association.listFile, FileErrorText(file)));
    return;
  }
  const QByteArray old = file.readAll();
  file.close();
  const QByteArray edited = WithoutApplication(old, association.mimeType, association.desktopId);
  if (edited == old) return;
  if (HoldsNoAssociations(edited)) {
    if (!QFile::remove(association.listFile)) {
      result.failures.append(Messages::UninstallCannotRemove(association.listFile, file.errorString()));
    }
    return;
  }
  QSaveFile save(association.listFile);
  if (!save.open(QIODevice::WriteOnly) || save.write(edited) != edited.size() || !save.commit()) {
    result.failures.append(Messages::UninstallCannotRemove(association.listFile, FileErrorText(save)));
  }
}

void RemoveFile(const QString& path, const QString& installFolder, UninstallResult& result) {
  const QFileInfo info(path);
  // Never a folder, never the user's work, never a path the installer could not have written.
  if (!IsSafePath(path) || IsUserData(path, installFolder) || (!info.exists() && !info.isSymLink()) ||
      (info.isDir() && !info.isSymLink())) {
    return;
  }
  QFile file(path);
  if (!file.remove()) result.failures.append(Messages::UninstallCannotRemove(path, file.errorString()));
}

// Deepest first, so that a folder is empty once its sub-folders have gone.
QStringList DeepestFirst(QStringList folders) {
  std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
    return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
  });
  return folders;
}

// What update-mime-database and update-desktop-database derive from the packages and entries of a folder.
const QStringList& DerivedMimeFiles() {
  static const QStringList names = {
      QStringLiteral("aliases"),    QStringLiteral("generic-icons"), QStringLiteral("globs"),
      QStringLiteral("globs2"),     QStringLiteral("icons"),         QStringLiteral("magic"),
      QStringLiteral("mime.cache"), QStringLiteral("subclasses"),    QStringLiteral("treemagic"),
      QStringLiteral("types"),      QStringLiteral("version"),       QStringLiteral("XMLnamespaces")};
  return names;
}

// A MIME or applications folder that the installation made and that now holds only what the desktop's tools
// derived from nothing: its derived files go, so that the folder can go too. Any other file keeps it.
void RemoveDerivedFiles(const QString& folder) {
  const QDir dir(folder);
  if (dir.dirName() == QStringLiteral("applications")) {
    if (dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
        QStringList{QStringLiteral("mimeinfo.cache")}) {
      QFile::remove(dir.filePath(QStringLiteral("mimeinfo.cache")));
    }
    return;
  }
  if (dir.dirName() != QStringLiteral("mime") || dir.exists(QStringLiteral("packages"))) return;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
    if (!DerivedMimeFiles().contains(name)) return;
  }
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (!QDir(dir.filePath(name)).isEmpty()) return;
  }
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) QFile::remove(dir.filePath(name));
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) dir.rmdir(name);
}

void RemoveFolder(const QString& folder, const QString& installFolder, UninstallResult& result) {
  if (!IsSafePath(folder) || !QFileInfo(folder).isDir()) return;
  RemoveDerivedFiles(folder);
  if (QDir().rmdir(folder)) return;
  if (folder == installFolder || IsInside(folder, installFolder)) result.keptFolders.append(folder);
}

}  // namespace

QString UninstallRecordBeside(const QString& uninstallerFolder) {
  return QDir::cleanPath(uninstallerFolder + QStringLiteral("/../") + SetupPlan::UninstallRecordName());
}

bool IsUserData(const QString& path, const QString& installFolder) {
  if (path.endsWith(QStringLiteral(".sjp"), Qt::CaseInsensitive)) return true;
  if (installFolder.isEmpty() || !IsInside(path, installFolder)) return false;
  const QString below = path.mid(installFolder.size() + 1);
  return below.section(QLatin1Char('/'), 0, 0).compare(QStringLiteral("Data"), Qt::CaseInsensitive) == 0;
}

UninstallResult UninstallProduct(const UninstallRecord& record, const QString& recordPath) {
  UninstallResult result;
  const QString installFolder = QDir::cleanPath(record.installFolder);
  for (const Association& association : record.associations) RemoveAssociation(association, result);
  const QString recordFile = QDir::cleanPath(recordPath);
  for (auto file = record.files.crbegin(); file != record.files.crend(); ++file) {
    if (*file != recordFile) RemoveFile(*file, installFolder, result);
  }
  // The record goes last: while anything is left, it still says what to remove.
  if (result.failures.isEmpty()) RemoveFile(recordFile, installFolder, result);
  for (const QString& dataFolder : record.dataFolders) RefreshDesktopDatabases(dataFolder);
  for (const QString& folder : DeepestFirst(record.folders)) RemoveFolder(folder, installFolder, result);
  return result;
}
