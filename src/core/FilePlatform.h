#pragma once

// The few file operations that Qt does not offer and that safe reading and saving need: opening a file
// without waiting on a pipe, a lock that ends with the process holding it, syncing to the disk, and
// replacing a file by another in one step. One implementation per platform (FilePlatformPosix.cpp).

#include <QByteArray>
#include <QString>

#include <optional>

namespace FilePlatform {

// An open file. Every failing call leaves the system's error number in Error().
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens for reading. A pipe or device is opened without waiting for the other end, so that the
  // caller can refuse it at once.
  static File OpenForReading(const QString& path);
  // Opens an existing file for reading and writing, keeping its contents.
  static File OpenForUpdating(const QString& path);
  // Creates a file that must not exist yet. `privateMode`: readable by the owner only; otherwise with
  // the permissions a new file gets.
  static File CreateNew(const QString& path, bool privateMode);

  bool IsOpen() const { return fd_ >= 0; }
  int Error() const { return error_; }

  // True for an ordinary file (not a folder, device, pipe or socket).
  bool IsOrdinaryFile();
  // The size the file system gives; -1 when it cannot be had.
  qint64 Size();
  // What tells this file from every other on the machine while it exists (device and file number);
  // empty when it cannot be had. A file replaced by another under the same name gets a new one.
  QByteArray Identity();
  // Up to `limit` + 1 bytes from the start, so that the caller sees when there are more than `limit`.
  std::optional<QByteArray> ReadFromStart(qint64 limit);
  bool WriteAt(qint64 offset, const QByteArray& bytes);
  bool Truncate(qint64 size);
  bool Sync();
  // Gives the file the permissions of the file at `path`.
  bool CopyPermissionsOf(const QString& path);
  // An exclusive lock on the open file, released when it is closed or its process ends. Lock waits for
  // it, TryLock does not.
  bool Lock();
  bool TryLock();
  // True when `path` still names this open file (it was not removed or replaced meanwhile).
  bool IsStillAt(const QString& path);
  void Close();

 private:
  explicit File(int fd, int error) : fd_(fd), error_(error) {}
  bool Failed();

  int fd_ = -1;
  int error_ = 0;
};

// Puts `from` in the place of `to` in one step: whoever looks finds either the old or the new file.
// The system's error number when it fails, 0 otherwise.
int ReplaceFile(const QString& from, const QString& to);
// Makes a folder's entries (a rename, a removal) last across a crash. Best effort.
void SyncFolder(const QString& folder);

// The system's error numbers the callers tell apart.
bool IsNotFound(int error);
bool IsAccessRefused(int error);  // no permission, or a read-only file system
bool IsAlreadyThere(int error);

// The error as the program shows it: "File access denied", "Disk full", or the system's own text.
QString ErrorText(int error);

}  // namespace FilePlatform
