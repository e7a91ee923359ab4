/*
 * Gives file stamps and durable-write helpers, with a Unix branch built on stat, rename and fsync
 * and a Windows branch built on QFileInfo, MoveFileExW and _commit, chosen at compile time.
 * Failures throw AppError, and most such texts end with the system's reason for errno. Every sync
 * function returns at once while the shared syncing flag is off, which SetSyncForTesting controls.
 */
#include "PlatformFiles.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#elif defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#endif

namespace {

// Atomic so that it can be switched while other threads sync.
std::atomic<bool> syncing{true};

// Reads errno, so it must run before any other call can overwrite it.
QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

[[noreturn]] void ThrowSyncError(const QString& path) {
  throw AppError(
      QStringLiteral("Cannot write \"%1\" to the disk. %2").arg(QDir::toNativeSeparators(path), SystemReason()));
}

#if defined(Q_OS_UNIX)
FileStamp FromStat(const struct stat& s) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = quint64(s.st_dev);
  stamp.inode = quint64(s.st_ino);
  stamp.size = qint64(s.st_size);
#if defined(Q_OS_DARWIN)
  // Seconds and nanoseconds become one nanosecond count: 2 s and 5 ns give 2000000005.
  stamp.modifiedNs = qint64(s.st_mtimespec.tv_sec) * 1000000000 + s.st_mtimespec.tv_nsec;
  stamp.changedNs = qint64(s.st_ctimespec.tv_sec) * 1000000000 + s.st_ctimespec.tv_nsec;
#else
  stamp.modifiedNs = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
  stamp.changedNs = qint64(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
#endif
  return stamp;
}

// Runs `use` on a descriptor of the folder; false when it cannot be opened.
template <typename Use>
void WithFolderDescriptor(const QString& folder, const Use& use) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowSyncError(folder);
  const bool ok = use(fd);
  // close may change errno, and ThrowSyncError reads it through SystemReason, so the failing
  // call's errno is put back first.
  const int savedErrno = errno;
  ::close(fd);
  errno = savedErrno;
  if (!ok) ThrowSyncError(folder);
}
#else
FileStamp FromInfo(const QFileInfo& info) {
  FileStamp stamp;
  if (!info.exists()) return stamp;
  stamp.exists = true;
  stamp.size = info.size();
  // Only millisecond precision is available here, so the last six digits are always zero; device
  // and inode keep their default values.
  stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
  stamp.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
  return stamp;
}
#endif

}  // namespace

#if defined(Q_OS_UNIX)

FileStamp StampOf(const QString& path) {
  struct stat s {};
  if (::stat(QFile::encodeName(path).constData(), &s) != 0) return {};
  return FromStat(s);
}

FileStamp StampOf(const QFile& openFile) {
  struct stat s {};
  // An unopened QFile has handle -1, so fstat fails and a default stamp comes back.
  if (::fstat(openFile.handle(), &s) != 0) return {};
  return FromStat(s);
}

void ReplaceFile(const QString& from, const QString& to) {
  // On POSIX, rename replaces an existing target in one step.
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    throw AppError(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3")
                       .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), SystemReason()));
  }
}

void SetSyncForTesting(bool on) { syncing = on; }

void SyncWrittenFiles(const QString& folder, [[maybe_unused]] const QStringList& paths) {
  if (!syncing) return;
#if defined(Q_OS_LINUX)
  // One call for all files: far cheaper than a flush per file when a download writes thousands.
  WithFolderDescriptor(folder, [](int fd) { return ::syncfs(fd) == 0; });
#else
  for (const QString& path : paths) {
    QFile file(path);
    // Each file is reopened by its path; fsync also works on a read-only descriptor.
    if (!file.open(QIODevice::ReadOnly)) ThrowSyncError(path);
    SyncFile(file);
  }
  SyncFolder(folder);
#endif
}

void SyncFile(QFile& file) {
  if (!syncing) return;
  if (::fsync(file.handle()) != 0) ThrowSyncError(file.fileName());
}

void SyncFolder(const QString& folder) {
  if (!syncing) return;
  WithFolderDescriptor(folder, [](int fd) { return ::fsync(fd) == 0; });
}

#else

FileStamp StampOf(const QString& path) { return FromInfo(QFileInfo(path)); }

FileStamp StampOf(const QFile& openFile) { return FromInfo(QFileInfo(openFile.fileName())); }

void ReplaceFile(const QString& from, const QString& to) {
  if (!MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                   reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw AppError(QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(from, to));
  }
}

void SetSyncForTesting(bool on) { syncing = on; }

void SyncWrittenFiles(const QString&, const QStringList& paths) {
  if (!syncing) return;
  for (const QString& path : paths) {
    QFile file(path);
    // Each path is reopened to get a handle for _commit; a path that cannot be opened stops the
    // loop with an error.
    if (!file.open(QIODevice::ReadWrite)) ThrowSyncError(path);
    SyncFile(file);
  }
}

void SyncFile(QFile& file) {
  if (!syncing) return;
  if (::_commit(file.handle()) != 0) ThrowSyncError(file.fileName());
}

// Does nothing on Windows, so SyncWrittenFiles there flushes only the files themselves.
void SyncFolder(const QString&) {}

#endif
