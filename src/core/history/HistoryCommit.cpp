#include "history/HistoryCommit.h"

#include "base/AppError.h"
#include "base/SpreadOverThreads.h"
#include "files/DataDirectory.h"
#include "files/FileMessages.h"
#include "files/FolderNames.h"
#include "files/TextFile.h"
#include "history/HistoryMessages.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace {

const QByteArray RecordHeading = "zelmoor-commit 1\n";
const QByteArray EndWord = "end\t";

std::atomic<int> lockWaitMs{DataFolderLock::DefaultWaitMs};

QString PathIn(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

QString RecordPath(const QString& folder) { return PathIn(folder, DataFolder::CommitRecordName); }

// The syncs and renames of a commit must work: a commit that went on after one failed could leave a pair
// that does not last.
void ThrowWhenSyncFailed(int error, const QString& path) {
  if (error)
    throw AppError(Messages::CannotWriteToDisk(QDir::toNativeSeparators(path), FilePlatform::ErrorText(error)));
}

void SyncWrittenFiles(const QString& folder, const QStringList& paths) {
  ThrowWhenSyncFailed(FilePlatform::SyncWrittenFiles(folder, paths), folder);
}

void SyncFolder(const QString& folder) { ThrowWhenSyncFailed(FilePlatform::SyncFolder(folder), folder); }

void SyncFile(QFile& file) { ThrowWhenSyncFailed(FilePlatform::SyncFile(file), file.fileName()); }

// Opens an overflow file to append to. Anything but an ordinary file is refused at once: a pipe would
// keep the commit waiting for ever.
// A missing one is made: the first entry a history moves out creates it.
FilePlatform::File OpenForAppending(const QString& path) {
  FilePlatform::File file = FilePlatform::File::OpenForUpdating(path);
  if (!file.IsOpen() && FilePlatform::IsNotFound(file.Error())) file = FilePlatform::File::CreateNew(path, false);
  if (!file.IsOpen()) throw AppError(Messages::CannotOpenFile(path, FilePlatform::ErrorText(file.Error())));
  if (!file.IsOrdinaryFile()) throw AppError(Messages::NotAnOrdinaryFile(path));
  return file;
}

QByteArray Checksum(QByteArrayView bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The record: a heading, one line per step, and a last line with the checksum of all before it. Names
// hold no TAB or line end (no history file's name can), so they stand as they are.
QByteArray RecordBytes(const std::vector<HistoryCommit::Step>& steps) {
  QByteArray body = RecordHeading;
  for (const HistoryCommit::Step& step : steps) {
    if (step.kind == HistoryCommit::Step::Kind::Replace) {
      body += "replace\t" + step.temporary.toUtf8() + '\t' + step.target.toUtf8() + '\n';
    } else {
      body += "append\t" + step.temporary.toUtf8() + '\t' + step.target.toUtf8() + '\t' +
              QByteArray::number(step.lengthBefore) + '\t' + QByteArray::number(step.offset) + '\t' +
              QByteArray::number(step.length) + '\n';
    }
  }
  return body + EndWord + Checksum(body) + '\n';
}

// The steps of a complete record; std::nullopt for one that was not completely written.
std::optional<std::vector<HistoryCommit::Step>> ParseRecord(const QByteArray& bytes) {
  const qsizetype end = bytes.lastIndexOf("\n" + EndWord);
  if (!bytes.startsWith(RecordHeading) || end < 0 || !bytes.endsWith('\n')) return std::nullopt;
  const QByteArray body = bytes.left(end + 1);
  if (bytes.mid(end + 1 + EndWord.size()).chopped(1) != Checksum(body)) return std::nullopt;
  std::vector<HistoryCommit::Step> steps;
  const QList<QByteArray> lines = body.mid(RecordHeading.size()).split('\n');
  for (const QByteArray& line : lines) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> fields = line.split('\t');
    HistoryCommit::Step step;
    if (fields.size() == 3 && fields[0] == "replace") {
      step.kind = HistoryCommit::Step::Kind::Replace;
    } else if (fields.size() == 6 && fields[0] == "append") {
      step.kind = HistoryCommit::Step::Kind::Append;
      step.lengthBefore = fields[3].toLongLong();
      step.offset = fields[4].toLongLong();
      step.length = fields[5].toLongLong();
    } else {
      return std::nullopt;
    }
    step.temporary = QString::fromUtf8(fields[1]);
    step.target = QString::fromUtf8(fields[2]);
    steps.push_back(step);
  }
  return steps;
}

void AppendTo(const QString& targetPath, qint64 lengthBefore, const QByteArray& lines) {
  FilePlatform::File target = OpenForAppending(targetPath);
  // The lines may be there already from a run that died before it removed the record.
  const qint64 size = target.Size();
  if (size < 0) throw AppError(FilePlatform::ErrorText(target.Error()));
  if (size > lengthBefore && !target.Truncate(lengthBefore)) throw AppError(FilePlatform::ErrorText(target.Error()));
  if (!target.WriteAt(std::min(size, lengthBefore), lines)) throw AppError(FilePlatform::ErrorText(target.Error()));
}

// Makes the temporary at `path` (or empties one left there) to be written; AppError naming `shown` when it
// cannot be made. Anything but an ordinary file under its name would not keep what is written.
FilePlatform::File CreateTemporary(const QString& path, const QString& shown) {
  FilePlatform::File file = FilePlatform::File::CreateOrEmpty(path);
  if (!file.IsOpen()) throw AppError(Messages::CannotCreateFile(shown, FilePlatform::ErrorText(file.Error())));
  if (!file.IsOrdinaryFile()) {
    if (file.Error() != 0) throw AppError(Messages::CannotCreateFile(shown, FilePlatform::ErrorText(file.Error())));
    throw AppError(Messages::NotAnOrdinaryFile(path));
  }
  return file;
}

// Puts the temporaries in place. Replacing a file frees the blocks of the version it replaces, and where
// the file system hands freed blocks back to the disk at once (mounted with "discard"), each replacement
// waits for the disk. The replacements of one record do not depend on each other, so several run at once
// and their waits overlap. A temporary that is gone was put in place by an earlier run of the record.
void ReplaceEach(const QString& folder, const std::vector<const HistoryCommit::Step*>& replaces) {
  constexpr size_t MostThreads = 8;
  constexpr size_t ItemsPerThread = 16;
  SpreadOverThreads(replaces.size(), MostThreads, ItemsPerThread, [&](size_t i) {
    const QString temporary = PathIn(folder, replaces[i]->temporary);
    const QString target = PathIn(folder, replaces[i]->target);
    const int error = FilePlatform::ReplaceFile(temporary, target);
    if (error && !(FilePlatform::IsNotFound(error) && !QFileInfo::exists(temporary))) {
      throw AppError(Messages::CannotRename(QDir::toNativeSeparators(temporary), QDir::toNativeSeparators(target),
                                            FilePlatform::ErrorText(error)));
    }
  });
}

// Carries the steps out. Each step can run again with the same result: a replaced temporary is gone, and
// an append first cuts the target back to its length before.
void CarryOut(const QString& folder, const std::vector<HistoryCommit::Step>& steps) {
  std::vector<const HistoryCommit::Step*> replaces;
  QHash<QString, QByteArray> appends;  // the temporary that holds the lines to append, read once
  for (const HistoryCommit::Step& step : steps) {
    if (step.kind == HistoryCommit::Step::Kind::Replace) {
      replaces.push_back(&step);
      continue;
    }
    const QString temporary = PathIn(folder, step.temporary);
    if (!QFileInfo::exists(temporary)) continue;
    auto lines = appends.find(temporary);
    if (lines == appends.end()) lines = appends.insert(temporary, ReadFileBytes(temporary));
    AppendTo(PathIn(folder, step.target), step.lengthBefore, lines->mid(step.offset, step.length));
  }
  ReplaceEach(folder, replaces);
}

void RemoveFile(const QString& path) {
  QFile file(path);
  if (file.exists() && !file.remove()) {
    throw AppError(QStringLiteral("Cannot remove \"%1\". %2").arg(path, FileErrorText(file)));
  }
}

// After the steps were carried out: all of it durable, then the record goes. The appends' temporary goes
// before the record, so that a second run finds nothing left to append.
void Finish(const QString& folder, const std::vector<HistoryCommit::Step>& steps) {
  QStringList targets;
  for (const HistoryCommit::Step& step : steps) targets.append(PathIn(folder, step.target));
  SyncWrittenFiles(folder, targets);
  for (const HistoryCommit::Step& step : steps) {
    if (step.kind == HistoryCommit::Step::Kind::Append) RemoveFile(PathIn(folder, step.temporary));
  }
  RemoveFile(RecordPath(folder));
  SyncFolder(folder);
}

// A program writes who holds the lock right after it made the lock file. A lock file that still says
// nothing a second later belongs to a program that died in between; QLockFile would wait for its age to
// pass the stale time.
bool AbandonedWhileBeingTaken(const QLockFile& lock) {
  qint64 pid = 0;
  QString host;
  QString program;
  if (lock.getLockInfo(&pid, &host, &program)) return false;
  const QFileInfo info(lock.fileName());
  return info.exists() && info.lastModified().msecsTo(QDateTime::currentDateTime()) > 1000;
}

std::unique_ptr<QLockFile> NewLockFile(const QString& path) {
  auto lock = std::make_unique<QLockFile>(path);
  lock->setStaleLockTime(DataFolderLock::StaleAfterMs);
  return lock;
}

// One try; a lock file left by a program that died while taking it is removed on the way.
bool TryTake(QLockFile& lock) {
  if (lock.tryLock(0)) return true;
  if (lock.error() == QLockFile::LockFailedError && AbandonedWhileBeingTaken(lock)) lock.removeStaleLockFile();
  return false;
}

// Why the lock could not be taken: the program that holds it, or the platform's reason.
AppError LockError(QLockFile& lock, const QString& folder) {
  if (lock.error() == QLockFile::LockFailedError) {
    qint64 pid = 0;
    QString host;
    QString program;
    lock.getLockInfo(&pid, &host, &program);
    return AppError(Messages::DataFolderInUse(QDir::toNativeSeparators(folder), program, pid, host));
  }
  // The lock file cannot be made (no such folder, no right to write in it).
  QFile probe(PathIn(folder, DataFolder::LockName));
  if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    return AppError(Messages::CannotCreateFile(probe.fileName(), FileErrorText(probe)));
  }
  probe.close();
  probe.remove();
  return AppError(Messages::DataFolderCannotBeLocked(QDir::toNativeSeparators(folder)));
}

// The locks this program holds, by lock file, with the thread that holds each and how many share it.
struct HeldLock {
  Qt::HANDLE thread = nullptr;
  int sharers = 0;
};
QMutex heldMutex;
QHash<QString, HeldLock>& HeldLocks() {
  static QHash<QString, HeldLock> held;
  return held;
}

void NoteHeld(const QString& path) {
  const QMutexLocker locker(&heldMutex);
  HeldLocks().insert(path, {QThread::currentThreadId(), 0});
}

void NoteReleased(const QString& path) {
  const QMutexLocker locker(&heldMutex);
  HeldLocks().remove(path);
}

bool ShareWhenHeld(const QString& path) {
  const QMutexLocker locker(&heldMutex);
  const auto held = HeldLocks().find(path);
  if (held == HeldLocks().end() || held->thread != QThread::currentThreadId()) return false;
  ++held->sharers;
  return true;
}

void NoteUnshared(const QString& path) {
  const QMutexLocker locker(&heldMutex);
  const auto held = HeldLocks().find(path);
  if (held != HeldLocks().end()) --held->sharers;
}

QMutex openedMutex;
QSet<QString>& OpenedFolders() {
  static QSet<QString> opened;
  return opened;
}

}  // namespace

bool DataFolder::CommitPending(const QString& folder) { return FilePlatform::StampOf(RecordPath(folder)).exists; }

void DataFolder::Recover(const QString& folder) {
  const QString recordPath = RecordPath(folder);
  if (QFileInfo::exists(recordPath)) {
    if (const auto steps = ParseRecord(ReadFileBytes(recordPath))) {
      CarryOut(folder, *steps);
      Finish(folder, *steps);
    } else {
      RemoveFile(recordPath);
    }
  }
  bool removed = false;
  for (const QString& name : FolderNames::Refresh(folder)) {
    if (!name.endsWith(TemporarySuffix)) continue;
    RemoveFile(PathIn(folder, name));
    removed = true;
  }
  if (removed) FolderNames::Refresh(folder);
}

void DataFolder::Open(const QString& folder) {
  {
    const QMutexLocker locker(&openedMutex);
    if (OpenedFolders().contains(folder)) return;
  }
  if (!QFileInfo(folder).isDir()) return;
  std::unique_ptr<DataFolderLock> lock;
  if (!DataFolderLock::TryNow(folder, lock)) return;
  Recover(folder);
  const QMutexLocker locker(&openedMutex);
  OpenedFolders().insert(folder);
}

DataFolderLock::DataFolderLock(std::unique_ptr<QLockFile> lock) : lock_(std::move(lock)) {
  if (lock_) NoteHeld(lock_->fileName());
}

DataFolderLock::DataFolderLock(const QString& folder) {
  const QString path = PathIn(folder, DataFolder::LockName);
  if (ShareWhenHeld(path)) {
    sharedPath_ = path;
    return;
  }
  lock_ = NewLockFile(path);
  // Asked again every few milliseconds rather than with QLockFile's growing pauses: another program that
  // commits download after download leaves the lock free only briefly between them.
  QDeadlineTimer deadline(lockWaitMs.load());
  while (!TryTake(*lock_)) {
    if (lock_->error() != QLockFile::LockFailedError || deadline.hasExpired()) break;
    QThread::msleep(5);
  }
  if (!lock_->isLocked()) throw LockError(*lock_, folder);
  NoteHeld(path);
}

DataFolderLock::~DataFolderLock() {
  if (lock_) {
    if (lock_->isLocked()) NoteReleased(lock_->fileName());
  } else {
    NoteUnshared(sharedPath_);
  }
}

bool DataFolderLock::TryNow(const QString& folder, std::unique_ptr<DataFolderLock>& lock) {
  const QString path = PathIn(folder, DataFolder::LockName);
  if (ShareWhenHeld(path)) {
    lock.reset(new DataFolderLock(std::unique_ptr<QLockFile>()));
    lock->sharedPath_ = path;
    return true;
  }
  auto file = NewLockFile(path);
  if (!TryTake(*file)) return false;
  lock.reset(new DataFolderLock(std::move(file)));
  return true;
}

void DataFolderLock::SetWaitForTesting(int milliseconds) {
  lockWaitMs = milliseconds > 0 ? milliseconds : DefaultWaitMs;
}

int DataFolderLock::WaitMs() { return lockWaitMs.load(); }

DataFolderLockWait::DataFolderLockWait(const QString& folder, Done done, std::function<void()> waiting)
    : folder_(folder),
      done_(std::move(done)),
      waiting_(std::move(waiting)),
      timer_(std::make_unique<QTimer>()),
      clock_(std::make_unique<QElapsedTimer>()) {
  clock_->start();
  deadline_ = DataFolderLock::WaitMs();
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { Try(); });
  timer_->start(0);
}

DataFolderLockWait::~DataFolderLockWait() = default;

void DataFolderLockWait::Try() {
  ++tries_;
  // Every few milliseconds, as the constructor's wait asks.
  timer_->setInterval(5);
  std::unique_ptr<DataFolderLock> lock;
  if (DataFolderLock::TryNow(folder_, lock)) {
    timer_->stop();
    done_(std::move(lock), QString());
    return;
  }
  QLockFile file(PathIn(folder_, DataFolder::LockName));
  file.setStaleLockTime(DataFolderLock::StaleAfterMs);
  if (TryTake(file)) {
    // Taken over from a program that died while it took the lock: the next try gets it.
    file.unlock();
    return;
  }
  if (file.error() == QLockFile::LockFailedError && clock_->elapsed() < deadline_) {
    if (tries_ == 1 && waiting_) waiting_();
    return;
  }
  timer_->stop();
  done_(nullptr, LockError(file, folder_).Message());
}

HistoryCommit::HistoryCommit(QString folder) : folder_(std::move(folder)) {}

HistoryCommit::~HistoryCommit() {
  if (recorded_) return;
  for (const Step& step : steps_) QFile::remove(PathIn(folder_, step.temporary));
  if (appends_) {
    appends_->Close();
    QFile::remove(PathIn(folder_, DataFolder::AppendsName));
  }
}

QString HistoryCommit::Temporary(const QString& target) const {
  return QFileInfo(target).fileName() + DataFolder::TemporarySuffix;
}

void HistoryCommit::WriteTemporary(const QString& temporary, const QString& target,
                                   std::initializer_list<QByteArrayView> pieces) {
  const QString path = PathIn(folder_, temporary);
  FilePlatform::File file = CreateTemporary(path, target);
  if (!file.WriteAll(pieces)) {
    const int error = file.Error();
    file.Close();
    QFile::remove(path);
    throw AppError(Messages::CannotCreateFile(target, FilePlatform::ErrorText(error)));
  }
}

void HistoryCommit::Replace(const QString& target, std::initializer_list<QByteArrayView> pieces) {
  Step step;
  step.kind = Step::Kind::Replace;
  step.temporary = Temporary(target);
  step.target = QFileInfo(target).fileName();
  WriteTemporary(step.temporary, target, pieces);
  steps_.push_back(step);
}

void HistoryCommit::Append(const QString& target, const QByteArray& bytes) {
  Step step;
  step.kind = Step::Kind::Append;
  step.temporary = DataFolder::AppendsName;
  step.target = QFileInfo(target).fileName();
  const FilePlatform::FileStamp stamp = FilePlatform::StampOf(target);
  step.lengthBefore = stamp.exists ? stamp.size : 0;
  // The overflow file must take the lines once the record is written: find out now if it cannot.
  if (stamp.exists) OpenForAppending(target);
  // All lines to append share one temporary: one file made and removed per commit, not one per history.
  if (!appends_) {
    const QString path = PathIn(folder_, DataFolder::AppendsName);
    appends_ = std::make_unique<FilePlatform::File>(CreateTemporary(path, path));
    appendsLength_ = 0;
  }
  step.offset = appendsLength_;
  step.length = bytes.size();
  if (!appends_->WriteAt(step.offset, bytes)) {
    throw AppError(Messages::CannotCreateFile(PathIn(folder_, DataFolder::AppendsName),
                                              FilePlatform::ErrorText(appends_->Error())));
  }
  appendsLength_ += bytes.size();
  steps_.push_back(step);
}

void HistoryCommit::DiscardFrom(size_t mark) {
  // Lines already in the appends' temporary stay there unnamed; the record names only what it needs.
  while (steps_.size() > mark) {
    if (steps_.back().kind == Step::Kind::Replace) QFile::remove(PathIn(folder_, steps_.back().temporary));
    steps_.pop_back();
  }
}

void HistoryCommit::WriteRecord() const {
  QFile record(RecordPath(folder_));
  if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    throw AppError(Messages::CannotCreateFile(record.fileName(), FileErrorText(record)));
  }
  WriteAll(record, RecordBytes(steps_));
  SyncFile(record);
  record.close();
  SyncFolder(folder_);
}

void HistoryCommit::Commit() {
  const bool appending =
      std::any_of(steps_.cbegin(), steps_.cend(), [](const Step& step) { return step.kind == Step::Kind::Append; });
  if (appends_) {
    appends_->Close();
    if (!appending) QFile::remove(PathIn(folder_, DataFolder::AppendsName));
  }
  if (steps_.empty()) return;
  QStringList temporaries;
  QSet<QString> listed;  // a download's commit has thousands of steps: no search of the list for each
  QStringList created;
  for (const Step& step : steps_) {
    const QString temporary = PathIn(folder_, step.temporary);
    if (!listed.contains(temporary)) {
      listed.insert(temporary);
      temporaries.append(temporary);
    }
    if (!QFileInfo::exists(PathIn(folder_, step.target))) created.append(step.target);
  }
  SyncWrittenFiles(folder_, temporaries);
  WriteRecord();
  recorded_ = true;
  CarryOut(folder_, steps_);
  Finish(folder_, steps_);
  for (const QString& name : created) FolderNames::NoteCreated(folder_, name);
}

void CopyQuoteHistories(const QString& from, const QString& to) {
  const DataFolderLock lock(to);
  DataFolder::Recover(to);
  HistoryCommit commit(to);
  for (const QString& name : QuoteHistoryFileNames(from)) {
    const QByteArray bytes = ReadFileBytes(QDir(from).filePath(name));
    commit.Replace(ResolvePathIgnoringCase(to, name), {bytes});
  }
  commit.Commit();
}
