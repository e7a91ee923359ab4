/*
 * Wraps POSIX descriptors for whole-file reads, positioned writes, flushes, locks and identity
 * checks, and keeps the last errno in the File so callers can turn a false or empty result into a
 * message. Every blocking call on a File goes through Retrying, so an interrupting signal is not
 * reported as a failure. Files come from the three static openers. A move hands the descriptor
 * over and leaves the source at -1, so only one object ever closes it. The free functions sort
 * errno values into the program's categories and message texts.
 */
#include "FilePlatform.h"

#include "Messages.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

namespace FilePlatform {

namespace {

// Converts to the local 8-bit file name encoding that the system calls expect.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Retries a call that a signal interrupted.
template <typename Call>
auto Retrying(Call call) {
  // Calls again only on EINTR; any other negative result is returned with errno as the call left
  // it.
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Without this check a self-move would close the very descriptor it then keeps.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

File File::OpenForReading(const QString& path) {
  const QByteArray name = Native(path);
  // O_NONBLOCK keeps open itself from waiting, for instance on a FIFO that has no writer; callers
  // can then use IsOrdinaryFile to find such things.
  const int fd = Retrying([&] { return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return File(-1, errno);
  // Reads of an ordinary file never wait; clearing the flag keeps reads of anything else ordinary too.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return File(fd, 0);
}

File File::OpenForUpdating(const QString& path) {
  const QByteArray name = Native(path);
  const int fd = Retrying([&] { return ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return File(-1, errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return File(fd, 0);
}

File File::CreateNew(const QString& path, bool privateMode) {
  const QByteArray name = Native(path);
  const mode_t mode = privateMode ? 0600 : 0666;
  // O_EXCL makes the call fail with EEXIST when anything is already at the path, which
  // IsAlreadyThere recognises; the process umask further narrows the mode.
  const int fd = Retrying([&] { return ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
  if (fd < 0) return File(-1, errno);
  return File(fd, 0);
}

// Records errno and returns false, so the pattern `call == 0 || Failed()` yields true on success
// and false, with error_ set, otherwise.
bool File::Failed() {
  error_ = errno;
  return false;
}

bool File::IsOrdinaryFile() {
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

QByteArray File::Identity() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    Failed();
    return {};
  }
  // Gives "device:inode" in decimal, for example "2049:131"; equal texts from two descriptors mean
  // the same file. Empty on failure.
  return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

std::optional<QByteArray> File::ReadFromStart(qint64 limit) {
  // Room for the size the file system gives and one byte more, so that a file that grew is noticed;
  // more room as needed, up to one byte over the limit.
  QByteArray bytes(qsizetype(std::clamp<qint64>(Size(), 0, limit) + 1), Qt::Uninitialized);
  qint64 total = 0;
  for (;;) {
    // Example: Size() 100 and limit 1000 give 101 bytes of room; 100 are read, the next pread
    // returns 0, and 100 bytes come back. Had the file grown, total would reach 101, and the room
    // would grow to min(2*101+65536, 1001) = 1001. A file beyond the limit fills all limit+1 bytes
    // and stops, so a result longer than limit means it was too large. A failed Size() is clamped
    // to 0.
    if (total == bytes.size()) {
      if (total > limit) break;
      bytes.resize(qsizetype(std::min<qint64>(2 * total + 65536, limit + 1)));
    }
    const ssize_t n =
        Retrying([&] { return ::pread(fd_, bytes.data() + total, size_t(bytes.size() - total), off_t(total)); });
    if (n < 0) {
      Failed();
      return std::nullopt;
    }
    if (n == 0) break;
    total += n;
  }
  bytes.truncate(qsizetype(total));
  return bytes;
}

bool File::WriteAt(qint64 offset, const QByteArray& bytes) {
  qint64 written = 0;
  while (written < bytes.size()) {
    const ssize_t n = Retrying([&] {
      return ::pwrite(fd_, bytes.constData() + written, size_t(bytes.size() - written), off_t(offset + written));
    });
    if (n < 0) return Failed();
    // A write of zero bytes would repeat forever, so it is reported as a full disk.
    if (n == 0) {
      errno = ENOSPC;
      return Failed();
    }
    written += n;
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
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits of st_mode.
  return ::fchmod(fd_, info.st_mode & 07777) == 0 || Failed();
}

bool File::Lock() {
  // An flock lock belongs to the open descriptor and ends when it is closed; TryLock fails with
  // EWOULDBLOCK instead of waiting.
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
  // Returns false both when the name now leads to another file and when either stat fails; only
  // the failures set error_.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Setting -1 makes later calls, including the destructor's, do nothing.
  fd_ = -1;
}

int ReplaceFile(const QString& from, const QString& to) {
  return ::rename(Native(from).constData(), Native(to).constData()) == 0 ? 0 : errno;
}

void SyncFolder(const QString& folder) {
  const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Retrying([&] { return ::fsync(fd); });
  ::close(fd);
}

// ENOTDIR counts as not found: a component of the path is a plain file, so nothing can exist at
// the full path.
bool IsNotFound(int error) { return error == ENOENT || error == ENOTDIR; }
bool IsAccessRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }
bool IsAlreadyThere(int error) { return error == EEXIST; }

QString ErrorText(int error) {
  // EROFS is counted as refused access by IsAccessRefused but falls through to the system text
  // here.
  if (error == EACCES || error == EPERM) return Messages::FileAccessDenied();
  if (error == ENOSPC || error == EDQUOT) return Messages::DiskFull();
  return qt_error_string(error);
}

}  // namespace FilePlatform
