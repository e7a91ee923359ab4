#pragma once

// The few file operations that Qt does not offer and that safe reading and saving need: opening a file
// without waiting on a pipe, what tells one version of a file from another, a lock that ends with the
// process holding it, syncing to the disk, and replacing a file by another in one step. Nothing else of the
// program calls the platform's file functions. One implementation per platform (FilePlatformPosix.cpp).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

class QFile;

namespace FilePlatform {

// What tells one version of a file from another: the program only ever replaces a file by renaming a new
// one over it, so a changed identity (device, file number), size or time means the file was replaced.
struct FileStamp {
  bool exists = false;
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  bool ordinary = false;  // an ordinary file, not a folder, device, pipe or socket
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
  // The same file, whatever was written to it since.
  bool SameFileAs(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode;
  }
};

// The stamp of what `path` names now; a stamp that does not exist when it names nothing.
FileStamp StampOf(const QString& path);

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
  // Creates a file with the permissions a new file gets, or empties the one there, to be written anew.
  // Opening never waits on a pipe.
  static File CreateOrEmpty(const QString& path);

  bool IsOpen() const { return fd_ >= 0; }
  int Error() const { return error_; }

  // True for an ordinary file (not a folder, device, pipe or socket).
  bool IsOrdinaryFile();
  // The stamp the file had when OpenForReading or OpenForUpdating opened it; one that does not exist for a
  // file opened otherwise, or when the system could not give it.
  const FileStamp& OpenedStamp() const { return opened_; }
  // The size the file system gives; -1 when it cannot be had.
  qint64 Size();
  // The size when OpenForReading or OpenForUpdating opened the file, without asking again; Size() for a
  // file opened otherwise.
  qint64 SizeWhenOpened();
  // The stamp of the open file, whatever its path names by now; one that does not exist on failure.
  FileStamp Stamp();
  // What tells this file from every other on the machine while it exists (device and file number);
  // empty when it cannot be had. A file replaced by another under the same name gets a new one.
  QByteArray Identity();
  // Up to `limit` + 1 bytes from the start, so that the caller sees when there are more than `limit`.
  // The size when opened sets the first read; a file that grew since is read on.
  std::optional<QByteArray> ReadFromStart(qint64 limit);
  // `length` bytes from `offset` on; fewer only where the file ends.
  std::optional<QByteArray> ReadAt(qint64 offset, qint64 length);
  bool WriteAt(qint64 offset, const QByteArray& bytes);
  // Writes the pieces one after the other where the file stands, all with one call where the system can.
  bool WriteAll(std::initializer_list<QByteArrayView> pieces);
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
  static File OpenWithoutWaiting(const QString& path, int access);
  bool Failed();
  // Reads up to `length` bytes from `offset` into `data`, going on after short reads: the count read
  // (fewer only where the file ends), or -1.
  qint64 ReadInto(char* data, qint64 length, qint64 offset);

  int fd_ = -1;
  int error_ = 0;
  FileStamp opened_;
};

// Puts `from` in the place of `to` in one step: whoever looks finds either the old or the new file.
// The system's error number when it fails, 0 otherwise.
int ReplaceFile(const QString& from, const QString& to);

// The syncs below make what was written last across a crash of the machine; each gives the system's error
// number when it fails, 0 otherwise.
// A folder's entries (a created, renamed or removed file).
int SyncFolder(const QString& folder);
// One file written through Qt.
int SyncFile(QFile& file);
// The contents of the files written in `folder`, and its entries. Where the system can, one call covers the
// whole file system: far cheaper than a sync per file when a download writes thousands.
int SyncWrittenFiles(const QString& folder, const QStringList& paths);
// Tests that look only at the bytes of many commits switch the syncs off: a killed program keeps what it
// wrote without them; only a failing machine needs them.
void SetSyncForTesting(bool on);

// The system's error numbers the callers tell apart.
bool IsNotFound(int error);
bool IsAccessRefused(int error);  // no permission, or a read-only file system
bool IsAlreadyThere(int error);

// The error as the program shows it: "File access denied", "Disk full", or the system's own text.
QString ErrorText(int error);

}  // namespace FilePlatform
