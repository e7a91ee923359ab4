#include "Uninstaller.h"

#include "DesktopDatabases.h"
#include "DesktopFiles.h"
#include "Installations.h"
#include "SetupMessages.h"
#include "SetupPlan.h"
#include "files/TextFile.h"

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

// Writes the whole file or leaves the old one; an existing file keeps its permissions.
void Rewrite(const QString& path, const QByteArray& bytes, UninstallResult& result) {
  QSaveFile save(path);
  if (!save.open(QIODevice::WriteOnly) || save.write(bytes) != bytes.size() || !save.commit()) {
    result.failures.append(Messages::UninstallCannotRemove(path, save.errorString()));
  }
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
  Rewrite(association.listFile, edited, result);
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

// False when the folder is still there.
bool RemoveFolder(const QString& folder, const QString& installFolder, UninstallResult& result) {
  if (!IsSafePath(folder) || !QFileInfo(folder).isDir()) return true;
  RemoveDerivedFiles(folder);
  if (QDir().rmdir(folder)) return true;
  if (folder == installFolder || IsInside(folder, installFolder)) result.keptFolders.append(folder);
  return false;
}

// The other installations that share the desktop files of the one being removed. What they need stays and
// is pointed at the latest of them where it named the removed folder; folders the removed installation made
// for such files become theirs to remove.
class SharedWith {
 public:
  explicit SharedWith(const UninstallRecord& removed) {
    for (const QString& dataFolder : removed.dataFolders) {
      for (RecordedInstallation& other : OtherInstallations(dataFolder, removed.installFolder)) {
        installations_.append(std::move(other));
      }
    }
  }

  bool Need(const QString& file) const {
    return std::any_of(installations_.begin(), installations_.end(),
                       [&file](const RecordedInstallation& other) { return other.record.files.contains(file); });
  }

  bool Need(const Association& association) const {
    return std::any_of(installations_.begin(), installations_.end(), [&association](const RecordedInstallation& other) {
      return other.record.associations.contains(association);
    });
  }

  // A file both need that still holds what the removed installation wrote gets what the latest other one
  // would write; the installations lists lose the removed one.
  void TakeOverDesktopFiles(const UninstallRecord& removed, UninstallResult& result) const {
    for (const QString& dataFolder : removed.dataFolders) {
      const QString list = InstallationsListPath(dataFolder);
      if (!Need(list)) continue;
      QStringList folders;
      for (const RecordedInstallation& other : installations_) {
        if (other.record.dataFolders.contains(dataFolder)) folders.append(other.record.installFolder);
      }
      Rewrite(list, InstallationsListText(folders), result);
    }
    const std::optional<QList<DesktopFile>> removedFiles = DesktopFilesOf(removed);
    if (!removedFiles) return;
    QStringList done;
    for (auto other = installations_.crbegin(); other != installations_.crend(); ++other) {
      const std::optional<QList<DesktopFile>> keptFiles = DesktopFilesOf(other->record);
      if (!keptFiles) continue;
      for (const DesktopFile& kept : *keptFiles) {
        if (done.contains(kept.path) || !removed.files.contains(kept.path) ||
            !other->record.files.contains(kept.path)) {
          continue;
        }
        done.append(kept.path);
        const auto written = std::find_if(removedFiles->begin(), removedFiles->end(),
                                          [&kept](const DesktopFile& file) { return file.path == kept.path; });
        if (written == removedFiles->end() || written->bytes == kept.bytes) continue;
        QFile current(kept.path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == written->bytes) {
          current.close();
          Rewrite(kept.path, kept.bytes, result);
        }
      }
    }
  }

  void TakeOverFolders(const QStringList& folders, UninstallResult& result) const {
    if (folders.isEmpty() || installations_.isEmpty()) return;
    const RecordedInstallation& heir = installations_.back();
    UninstallRecord record = heir.record;
    UninstallRecord handed;
    handed.folders = folders;
    MergeRecord(record, handed);
    if (record.folders != heir.record.folders) Rewrite(heir.recordPath, UninstallRecordText(record), result);
  }

 private:
  QList<RecordedInstallation> installations_;
};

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
  const SharedWith others(record);
  for (const Association& association : record.associations) {
    if (!others.Need(association)) RemoveAssociation(association, result);
  }
  others.TakeOverDesktopFiles(record, result);
  const QString recordFile = QDir::cleanPath(recordPath);
  for (auto file = record.files.crbegin(); file != record.files.crend(); ++file) {
    if (*file != recordFile && !others.Need(*file)) RemoveFile(*file, installFolder, result);
  }
  // The record goes last: while anything is left, it still says what to remove.
  if (result.failures.isEmpty()) RemoveFile(recordFile, installFolder, result);
  for (const QString& dataFolder : record.dataFolders) RefreshDesktopDatabases(dataFolder);
  QStringList leftOutside;
  for (const QString& folder : DeepestFirst(record.folders)) {
    if (!RemoveFolder(folder, installFolder, result) && !IsInside(folder, installFolder) && folder != installFolder) {
      leftOutside.append(folder);
    }
  }
  others.TakeOverFolders(leftOutside, result);
  return result;
}
