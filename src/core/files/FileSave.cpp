#include "files/FileSave.h"

#include "base/AppError.h"
#include "files/FileMessages.h"
#include "files/FilePlatform.h"
#include "files/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace {

using FilePlatform::File;

const QString TemporaryMark = QStringLiteral(".saving-");
constexpr int TemporaryTagLength = 6;

// ---- Names ----

// The file a path leads to, following symbolic links, so that a save replaces the file and keeps the link.
QString FinalTarget(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 64 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

QString TemporaryPathFor(const QString& target) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString tag;
  for (int i = 0; i < TemporaryTagLength; ++i) {
    tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
  }
  return target + TemporaryMark + tag;
}

// ---- Temporaries ----

// Removes the temporaries of `target` that no live save holds.
void RemoveStrayTemporaries(const QString& target) {
  const QFileInfo info(target);
  const QDir folder = info.absoluteDir();
  const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden);
  for (const QString& entry : entries) {
    if (!IsSaveTemporaryName(entry, info.fileName())) continue;
    const QString path = folder.filePath(entry);
    File stray = File::OpenForReading(path);
    if (stray.IsOpen() && stray.IsOrdinaryFile() && stray.TryLock() && stray.IsStillAt(path)) QFile::remove(path);
  }
}

// A new temporary beside `target`, created, locked and still there. std::nullopt when the folder does not
// allow new files; AppError for any other failure.
std::optional<std::pair<File, QString>> CreateTemporary(const QString& target, bool privateMode) {
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = TemporaryPathFor(target);
    File file = File::CreateNew(path, privateMode);
    if (!file.IsOpen()) {
      error = file.Error();
      if (FilePlatform::IsAlreadyThere(error)) continue;
      if (FilePlatform::IsAccessRefused(error)) return std::nullopt;
      throw AppError(FilePlatform::ErrorText(error));
    }
    if (!file.Lock()) throw AppError(FilePlatform::ErrorText(file.Error()));
    // Another save may have taken it for a stray between its creation and the lock.
    if (file.IsStillAt(path)) return std::pair<File, QString>(std::move(file), path);
  }
  throw AppError(FilePlatform::ErrorText(error));
}

// Writes the bytes to a temporary and renames it over `target`. False, with nothing changed, when the
// folder does not allow new files.
bool ReplaceThroughTemporary(const QString& target, const QByteArray& bytes) {
  RemoveStrayTemporaries(target);
  const bool exists = QFileInfo::exists(target);
  auto temporary = CreateTemporary(target, exists);
  if (!temporary) return false;
  File& file = temporary->first;
  const QString path = temporary->second;
  const auto fail = [&path](int error) {
    QFile::remove(path);
    throw AppError(FilePlatform::ErrorText(error));
  };
  if (exists && !file.CopyPermissionsOf(target)) fail(file.Error());
  if (!file.WriteAt(0, bytes) || !file.Sync()) fail(file.Error());
  if (const int error = FilePlatform::ReplaceFile(path, target)) fail(error);
  FilePlatform::SyncFolder(FolderOf(target));
  return true;
}

// ---- Records of in-place saves ----

// What an in-place save keeps while it writes: the old bytes, and what tells the new ones.
struct InPlaceRecord {
  QString target;
  QByteArray identity;  // of the file written in place: a file since replaced is another one
  QByteArray newHash;
  QByteArray oldBytes;
};

QByteArray HashOf(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

const QByteArray RecordMark = "Zelmoor Stocks unfinished save\n";

QString RecordPathFor(const QString& target, const QString& recoveryFolder) {
  const QString canonical = QFileInfo(target).canonicalFilePath();
  const QByteArray key =
      QCryptographicHash::hash((canonical.isEmpty() ? target : canonical).toUtf8(), QCryptographicHash::Sha1);
  return QDir(recoveryFolder).filePath(QString::fromLatin1(key.toHex()) + QStringLiteral(".unfinished-save"));
}

QByteArray EncodeRecord(const InPlaceRecord& record) {
  return RecordMark + QUrl::toPercentEncoding(record.target) + '\n' + record.identity + '\n' + record.newHash + '\n' +
         QByteArray::number(record.oldBytes.size()) + '\n' + record.oldBytes;
}

std::optional<InPlaceRecord> DecodeRecord(const QByteArray& bytes) {
  if (!bytes.startsWith(RecordMark)) return std::nullopt;
  qsizetype at = RecordMark.size();
  QByteArray lines[4];
  for (QByteArray& line : lines) {
    const qsizetype end = bytes.indexOf('\n', at);
    if (end < 0) return std::nullopt;
    line = bytes.mid(at, end - at);
    at = end + 1;
  }
  bool sizeOk = false;
  const qint64 oldSize = lines[3].toLongLong(&sizeOk);
  if (!sizeOk || bytes.size() - at != oldSize) return std::nullopt;
  return InPlaceRecord{QUrl::fromPercentEncoding(lines[0]), lines[1], lines[2], bytes.mid(at)};
}

// The whole file becomes `bytes`: written from the start, cut to their length, synced.
bool WriteWhole(File& file, const QByteArray& bytes) {
  return file.WriteAt(0, bytes) && file.Truncate(bytes.size()) && file.Sync();
}

std::optional<QByteArray> ReadWhole(File& file) {
  auto bytes = file.ReadFromStart(MaxFileReadBytes);
  if (bytes && bytes->size() > MaxFileReadBytes) return std::nullopt;
  return bytes;
}

// Finishes what an in-place save of `target` that died left, while `file` (the target, locked) is open:
// the old bytes go back unless the file holds the old or the new ones. Then the record goes. Throws
// AppError when the old bytes cannot be put back (the record stays for another try).
void RecoverInPlaceSave(File& file, const QString& target, const QString& recoveryFolder) {
  const QString recordPath = RecordPathFor(target, recoveryFolder);
  if (!QFileInfo::exists(recordPath)) return;
  const auto record = DecodeRecord(ReadFileBytes(recordPath));
  // Not a record of this program's, or of another file: not this save's to touch.
  if (!record || QFileInfo(record->target).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) return;
  if (record->identity == file.Identity()) {
    const auto current = ReadWhole(file);
    const bool whole = current && (*current == record->oldBytes || HashOf(*current) == record->newHash);
    if (!whole && !WriteWhole(file, record->oldBytes)) {
      throw AppError(Messages::OldContentsKept(target, FilePlatform::ErrorText(file.Error()), recordPath));
    }
  }
  QFile::remove(recordPath);
}

// Keeps the record of an in-place save in the recovery folder, written whole or not at all.
void KeepRecord(const QString& recordPath, const InPlaceRecord& record, const QString& recoveryFolder) {
  const auto refuse = [&](const QString& reason) {
    throw AppError(Messages::NoCopyForInPlaceSave(record.target, recoveryFolder, reason));
  };
  if (recoveryFolder.isEmpty()) refuse(QStringLiteral("the system names no folder for it"));
  if (!QDir().mkpath(recoveryFolder)) refuse(Messages::FileAccessDenied());
  bool kept = false;
  try {
    kept = ReplaceThroughTemporary(recordPath, EncodeRecord(record));
  } catch (const AppError& error) {
    refuse(error.Message());
  }
  if (!kept) refuse(Messages::FileAccessDenied());
}

// Writes the file in place, as the header tells.
void SaveInPlace(const QString& target, const QByteArray& bytes, const QString& recoveryFolder) {
  File file = File::OpenForUpdating(target);
  if (!file.IsOpen()) throw AppError(FilePlatform::ErrorText(file.Error()));
  if (!file.IsOrdinaryFile()) throw AppError(Messages::NotAnOrdinaryFile(target));
  if (!file.Lock()) throw AppError(FilePlatform::ErrorText(file.Error()));
  RecoverInPlaceSave(file, target, recoveryFolder);

  const auto oldBytes = ReadWhole(file);
  if (!oldBytes) throw AppError(Messages::FileTooLarge(target, MaxFileReadBytes));
  const QString recordPath = RecordPathFor(target, recoveryFolder);
  KeepRecord(recordPath, {target, file.Identity(), HashOf(bytes), *oldBytes}, recoveryFolder);

  if (!WriteWhole(file, bytes)) {
    const QString reason = FilePlatform::ErrorText(file.Error());
    if (!WriteWhole(file, *oldBytes)) throw AppError(Messages::OldContentsKept(target, reason, recordPath));
    QFile::remove(recordPath);
    throw AppError(reason);
  }
  QFile::remove(recordPath);
}

}  // namespace

bool IsSaveTemporaryName(const QString& entry, const QString& fileName) {
  if (entry.size() != fileName.size() + TemporaryMark.size() + TemporaryTagLength) return false;
  if (!entry.startsWith(fileName) || entry.mid(fileName.size(), TemporaryMark.size()) != TemporaryMark) return false;
  for (qsizetype i = entry.size() - TemporaryTagLength; i < entry.size(); ++i) {
    const char16_t c = entry[i].unicode();
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}

QString UnfinishedSavesFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  return data.isEmpty() ? QString() : data + QStringLiteral("/Unfinished saves");
}

void SaveFileContents(const QString& path, const QByteArray& bytes, const QString& recoveryFolder) {
  const QString target = FinalTarget(path);
  CheckNotSpecialFile(target);
  const bool exists = QFileInfo::exists(target);
  if (exists) {
    // A file that may not be written is not replaced either, even where its folder would allow it.
    File file = File::OpenForUpdating(target);
    if (!file.IsOpen()) throw AppError(FilePlatform::ErrorText(file.Error()));
    if (!file.IsOrdinaryFile()) throw AppError(Messages::NotAnOrdinaryFile(target));
    // An in-place save of it that died must not later be undone over this save. The lock ends with
    // `file`, before an in-place save takes it again.
    if (file.Lock()) RecoverInPlaceSave(file, target, recoveryFolder);
  }
  if (ReplaceThroughTemporary(target, bytes)) return;
  if (!exists) throw AppError(Messages::FileAccessDenied());
  SaveInPlace(target, bytes, recoveryFolder);
}

void TidyAfterUnfinishedSaves(const QString& path, const QString& recoveryFolder) {
  const QString target = FinalTarget(path);
  RemoveStrayTemporaries(target);
  const QString recordPath = RecordPathFor(target, recoveryFolder);
  RemoveStrayTemporaries(recordPath);
  if (!QFileInfo::exists(recordPath)) return;
  File file = File::OpenForUpdating(target);
  if (!file.IsOpen() || !file.IsOrdinaryFile() || !file.TryLock()) return;
  try {
    RecoverInPlaceSave(file, target, recoveryFolder);
  } catch (const AppError&) {
    // The record stays; the read that follows reports what it finds.
  }
}
