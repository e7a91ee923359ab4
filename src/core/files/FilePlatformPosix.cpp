/*
 * POSIX implementation of the platform file layer on raw descriptors. A File owns one descriptor,
 * and each failing call stores errno through Failed. The file opens read and update files once
 * without waiting and fstats them once. Later questions about size or kind use that first stamp
 * and skip another system call. The sync functions check one process-wide switch and do nothing
 * while it is off.
 */
#include "files/FilePlatform.h"

#include "files/FileMessages.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

namespace FilePlatform {

namespace {

// Atomic because a test can switch syncing while other threads are syncing.
std::atomic<bool> syncing{true};

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Seconds and nanoseconds are joined into one count: 1 s and 5 ns give 1000000005.
FileStamp FromStat(const struct stat& s) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = quint64(s.st_dev);
  stamp.inode = quint64(s.st_ino);
  stamp.size = qint64(s.st_size);
  stamp.ordinary = S_ISREG(s.st_mode);
#if defined(__APPLE__)
  stamp.modifiedNs = qint64(s.st_mtimespec.tv_sec) * 1000000000 + s.st_mtimespec.tv_nsec;
  stamp.changedNs = qint64(s.st_ctimespec.tv_sec) * 1000000000 + s.st_ctimespec.tv_nsec;
#else
  stamp.modifiedNs = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
  stamp.changedNs = qint64(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
#endif
  return stamp;
}

// Retries a call that a signal interrupted.
template <typename Call>
auto Retrying(Call call) {
  // A call a signal interrupts returns -1 with EINTR and is simply made again.
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace

File::~File() { Close(); }

// The source gets -1, so its destructor closes nothing.
File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_), opened_(other.opened_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the other's is taken, so it is not leaked.
    Close();
    fd_ = other.fd_;
    error_ = other.error_;
    opened_ = other.opened_;
    other.fd_ = -1;
  }
  return *this;
}

File File::OpenWithoutWaiting(const QString& path, int access) {
  const QByteArray name = Native(path);
  // O_NONBLOCK lets opening a pipe with no writer return at once instead of hanging. O_CLOEXEC
  // keeps the descriptor out of programs this process starts.
  const int fd = Retrying([&] { return ::open(name.constData(), access | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return File(-1, errno);
  File file(fd, 0);
  struct stat info {};
  // If fstat fails, opened_ stays non-existent, and SizeWhenOpened and IsOrdinaryFile ask the
  // system again.
  if (::fstat(fd, &info) == 0) file.opened_ = FromStat(info);
  // Reads and writes of an ordinary file never wait, whatever the flag says; clearing it keeps those of
  // anything else ordinary too.
  if (!file.opened_.ordinary) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return file;
}

File File::OpenForReading(const QString& path) { return OpenWithoutWaiting(path, O_RDONLY); }

File File::OpenForUpdating(const QString& path) { return OpenWithoutWaiting(path, O_RDWR); }

File File::CreateNew(const QString& path, bool privateMode) {
  const QByteArray name = Native(path);
  // The system's umask still trims these permissions.
  const mode_t mode = privateMode ? 0600 : 0666;
  // O_EXCL makes the open fail with EEXIST when anything is already at the path.
  const int fd = Retrying([&] { return ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
  if (fd < 0) return File(-1, errno);
  return File(fd, 0);
}

File File::CreateOrEmpty(const QString& path) {
  const QByteArray name = Native(path);
  const int fd =
      Retrying([&] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (fd < 0) return File(-1, errno);
  return File(fd, 0);
}

// Always returns false, so callers can write "return Failed()" or "... == 0 || Failed()".
bool File::Failed() {
  error_ = errno;
  return false;
}

bool File::IsOrdinaryFile() {
  // What a descriptor refers to never changes.
  if (opened_.exists) return opened_.ordinary;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return Failed();
  return S_ISREG(info.st_mode);
}

qint64 File::Size() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    Failed();
    return -1;
  }
  return qint64(info.st_size);
}

qint64 File::SizeWhenOpened() { return opened_.exists ? opened_.size : Size(); }

FileStamp File::Stamp() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    Failed();
    return {};
  }
  return FromStat(info);
}

QByteArray File::Identity() {
  const FileStamp stamp = Stamp();
  if (!stamp.exists) return {};
  // Gives text like "2049:131074", the device and then the file number.
  return QByteArray::number(stamp.device) + ':' + QByteArray::number(stamp.inode);
}

qint64 File::ReadInto(char* data, qint64 length, qint64 offset) {
  qint64 total = 0;
  // pread may return fewer bytes than asked, so it is called again from where it stopped; 0 means
  // the end of the file.
  while (total < length) {
    const ssize_t n =
        Retrying([&] { return ::pread(fd_, data + total, size_t(length - total), off_t(offset + total)); });
    if (n < 0) {
      Failed();
      return -1;
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

std::optional<QByteArray> File::ReadFromStart(qint64 limit) {
  // Room for the size the file system gives and one byte more, so that a file that grew is noticed;
  // more room as needed, up to one byte over the limit.
  QByteArray bytes(qsizetype(std::clamp<qint64>(SizeWhenOpened(), 0, limit) + 1), Qt::Uninitialized);
  qint64 total = 0;
  for (;;) {
    if (total == bytes.size()) {
      // Already one byte past the limit: the caller now knows the file is too large.
      if (total > limit) break;
      bytes.resize(qsizetype(std::min<qint64>(2 * total + 65536, limit + 1)));
    }
    const qint64 n = ReadInto(bytes.data() + total, bytes.size() - total, total);
    if (n < 0) return std::nullopt;
    total += n;
    if (total < bytes.size()) break;  // the file ends here
  }
  bytes.truncate(qsizetype(total));
  return bytes;
}

std::optional<QByteArray> File::ReadAt(qint64 offset, qint64 length) {
  // Room for the full length is made first and cut to what was read.
  QByteArray bytes(qsizetype(length), Qt::Uninitialized);
  const qint64 n = ReadInto(bytes.data(), length, offset);
  if (n < 0) return std::nullopt;
  bytes.truncate(qsizetype(n));
  return bytes;
}

bool File::WriteAt(qint64 offset, const QByteArray& bytes) {
  qint64 written = 0;
  while (written < bytes.size()) {
    const ssize_t n = Retrying([&] {
      return ::pwrite(fd_, bytes.constData() + written, size_t(bytes.size() - written), off_t(offset + written));
    });
    if (n < 0) return Failed();
    // A write of nothing when something is left counts as a full disk, so the loop cannot spin
    // forever.
    if (n == 0) {
      errno = ENOSPC;
      return Failed();
    }
    written += n;
  }
  return true;
}

bool File::WriteAll(std::initializer_list<QByteArrayView> pieces) {
  std::vector<iovec> left;
  for (const QByteArrayView piece : pieces) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): writev takes what it only reads as non-const
    if (!piece.isEmpty()) left.push_back({const_cast<char*>(piece.data()), size_t(piece.size())});
  }
  size_t first = 0;
  while (first < left.size()) {
    const ssize_t n = Retrying([&] { return ::writev(fd_, left.data() + first, int(left.size() - first)); });
    if (n < 0) return Failed();
    if (n == 0) {
      errno = ENOSPC;
      return Failed();
    }
    // Past the pieces written whole, into the one written in part.
    auto written = size_t(n);
    while (first < left.size() && written >= left[first].iov_len) written -= left[first++].iov_len;
    if (first < left.size()) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + written;
      left[first].iov_len -= written;
    }
  }
  return true;
}

bool File::Truncate(qint64 size) {
  return Retrying([&] { return ::ftruncate(fd_, off_t(size)); }) == 0 || Failed();
}

bool File::Sync() {
  return Retrying([&] { return ::fsync(fd_); }) == 0 || Failed();
}

bool File::CopyPermissionsOf(const QString& path) {
  struct stat info {};
  if (::stat(Native(path).constData(), &info) != 0) return Failed();
  // 07777 keeps the permission bits, with setuid, setgid and sticky, and leaves out the file-type
  // bits.
  return ::fchmod(fd_, info.st_mode & 07777) == 0 || Failed();
}

bool File::Lock() {
  return Retrying([&] { return ::flock(fd_, LOCK_EX); }) == 0 || Failed();
}

bool File::TryLock() {
  return Retrying([&] { return ::flock(fd_, LOCK_EX | LOCK_NB); }) == 0 || Failed();
}

bool File::IsStillAt(const QString& path) {
  struct stat open {};
  struct stat named {};
  if (::fstat(fd_, &open) != 0) return Failed();
  if (::stat(Native(path).constData(), &named) != 0) return Failed();
  // Equal device and file number mean the path still leads to the open file.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int ReplaceFile(const QString& from, const QString& to) {
  // rename replaces the target in one step only within one file system; across file systems it
  // fails with EXDEV.
  return ::rename(Native(from).constData(), Native(to).constData()) == 0 ? 0 : errno;
}

FileStamp StampOf(const QString& path) {
  struct stat s {};
  // Any failure of stat, not only a missing file, gives a stamp that does not exist.
  if (::stat(Native(path).constData(), &s) != 0) return {};
  return FromStat(s);
}

namespace {

// Runs `sync` on a descriptor of the folder; the system's error number, 0 when it worked.
template <typename Sync>
int SyncThroughFolder(const QString& folder, const Sync& sync) {
  // O_DIRECTORY makes this fail unless the path is a folder.
  const int fd = Retrying([&] { return ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  const int error = Retrying([&] { return sync(fd); }) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

int SyncFolder(const QString& folder) {
  // While syncing is off, every sync reports success.
  if (!syncing) return 0;
  return SyncThroughFolder(folder, [](int fd) { return ::fsync(fd); });
}

int SyncFile(QFile& file) {
  if (!syncing) return 0;
  return Retrying([&] { return ::fsync(file.handle()); }) == 0 ? 0 : errno;
}

int SyncWrittenFiles(const QString& folder, [[maybe_unused]] const QStringList& paths) {
  if (!syncing) return 0;
#if defined(__linux__)
  // syncfs flushes the whole file system that holds the folder, so the paths are not needed here.
  return SyncThroughFolder(folder, [](int fd) { return ::syncfs(fd); });
#else
  // Without syncfs, each file is opened and synced, then the folder's entries.
  for (const QString& path : paths) {
    File file = File::OpenForReading(path);
    if (!file.IsOpen()) return file.Error();
    if (!file.Sync()) return file.Error();
  }
  return SyncFolder(folder);
#endif
}

void SetSyncForTesting(bool on) { syncing = on; }

// ENOTDIR also counts as not found, since part of the path is a file, not a folder.
bool IsNotFound(int error) { return error == ENOENT || error == ENOTDIR; }
bool IsAccessRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }
bool IsAlreadyThere(int error) { return error == EEXIST; }

QString ErrorText(int error) {
  if (error == EACCES || error == EPERM) return Messages::FileAccessDenied();
  // A full quota (EDQUOT) is shown the same as a full disk.
  if (error == ENOSPC || error == EDQUOT) return Messages::DiskFull();
  return qt_error_string(error);
}

}  // namespace FilePlatform
