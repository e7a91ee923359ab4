#pragma once

// Changes to the files of a data folder that hold across a crash at any instant and between two programs
// sharing the folder.
//
// A commit writes every new file as a temporary beside its target (the target's name followed by
// TemporarySuffix, a name no history file can have), makes them durable with one sync, records its
// intent in CommitRecordName (which temporary replaces which file; for an overflow file, its length
// before the lines to add), makes the record durable, carries it out, makes that durable and removes the
// record. Lines to add to overflow files go into one temporary for the whole commit. Carrying a record out twice gives
// the same files, so whoever next uses the folder finishes a complete record that a program left when it died; a record
// that was not completely written (its checksum does not match) is dropped, as are temporaries that no record names:
// the commit never began.
//
// Commits run while the program holds the folder's lock (DataFolderLock). Readers take no lock: they
// check that no record lies in the folder and that neither file was replaced while they read.

#include "files/FilePlatform.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QElapsedTimer;
class QFile;
class QLockFile;
class QTimer;

namespace DataFolder {

inline const QString CommitRecordName = QStringLiteral(".zelmoor-commit");
inline const QString LockName = QStringLiteral(".zelmoor-lock");
inline const QString TemporarySuffix = QStringLiteral(".zelmoor-new");
// The temporary that holds the lines a commit adds to overflow files.
inline const QString AppendsName = QStringLiteral(".zelmoor-appends") + TemporarySuffix;

// True when a commit record lies in the folder: a commit is under way, or a program died during one.
bool CommitPending(const QString& folder);

// Carries out a complete record left in the folder, drops an incomplete one, removes temporaries that no
// record names, and lists the folder's names afresh. Call with the folder's lock held.
void Recover(const QString& folder);

// The first use of the folder by this program recovers it, unless another program holds its lock (that
// program recovers it then). Later calls do nothing.
void Open(const QString& folder);

}  // namespace DataFolder

// The lock that serialises commits between programs. A lock whose program no longer runs on this machine
// is taken over at once; one older than StaleAfterMs is taken over too (its program cannot have been
// committing for that long). When another program holds it, the constructor waits up to the wait time,
// then throws AppError naming that program (its name, process id and machine). No events are processed
// while waiting or while the lock is held, so no other command of this program can wait on it.
//
// A thread that holds a folder's lock already (taken by DataFolderLockWait, say) shares it: a further
// DataFolderLock of that folder on that thread neither waits nor unlocks; the first one unlocks.
class DataFolderLock {
 public:
  static constexpr int StaleAfterMs = 5 * 60 * 1000;
  static constexpr int DefaultWaitMs = 5000;

  explicit DataFolderLock(const QString& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Tries once, without waiting; false when another program holds the lock or it cannot be made.
  static bool TryNow(const QString& folder, std::unique_ptr<DataFolderLock>& lock);

  // How long a commit waits for another program's lock (tests shorten it); 0 restores the default.
  static void SetWaitForTesting(int milliseconds);
  static int WaitMs();

 private:
  explicit DataFolderLock(std::unique_ptr<QLockFile> lock);
  std::unique_ptr<QLockFile> lock_;  // empty for a lock that shares one this thread holds
  QString sharedPath_;
};

// The wait for the folder's lock for a thread that must not block (the window's): the lock is tried from
// the event loop, at once and then every few milliseconds, until it is taken or the wait time has passed.
// `done` gets the lock, or, when the time has passed, the error the constructor of DataFolderLock would
// have thrown; `waiting`, when given, is told once that the first try found the lock taken. A wait that is
// destroyed first is given up, and `done` is never called.
class DataFolderLockWait {
 public:
  using Done = std::function<void(std::unique_ptr<DataFolderLock> lock, const QString& error)>;

  DataFolderLockWait(const QString& folder, Done done, std::function<void()> waiting = {});
  ~DataFolderLockWait();
  DataFolderLockWait(const DataFolderLockWait&) = delete;
  DataFolderLockWait& operator=(const DataFolderLockWait&) = delete;

 private:
  void Try();

  QString folder_;
  Done done_;
  std::function<void()> waiting_;
  std::unique_ptr<QTimer> timer_;
  qint64 deadline_ = 0;  // of a QElapsedTimer started with the wait
  std::unique_ptr<QElapsedTimer> clock_;
  int tries_ = 0;
};

// One commit of the data folder; the caller holds the folder's lock.
class HistoryCommit {
 public:
  explicit HistoryCommit(QString folder);
  // A commit that was never carried out leaves nothing behind.
  ~HistoryCommit();
  HistoryCommit(const HistoryCommit&) = delete;
  HistoryCommit& operator=(const HistoryCommit&) = delete;

  // Writes the new contents of `target` (the pieces one after the other) into its temporary now. Throws
  // AppError naming the target when the temporary cannot be made or written.
  void Replace(const QString& target, std::initializer_list<QByteArrayView> pieces);
  // Lines to add at the end of `target` (an overflow file, made when missing).
  void Append(const QString& target, const QByteArray& bytes);

  // Where the steps stand now; DiscardFrom(mark) drops the steps added since (and their temporaries),
  // so that one history that cannot be written does not stop the others.
  size_t Mark() const { return steps_.size(); }
  void DiscardFrom(size_t mark);

  bool IsEmpty() const { return steps_.empty(); }
  // Puts every file in place together. Throws AppError; once the record is written, a failure leaves it
  // for the next use of the folder to finish.
  void Commit();

  struct Step {
    enum class Kind { Replace, Append } kind = Kind::Replace;
    QString temporary;  // names inside the folder
    QString target;
    qint64 lengthBefore = 0;  // Append: the target's length before the lines,
    qint64 offset = 0;        // and where they lie in the temporary
    qint64 length = 0;
  };

 private:
  QString Temporary(const QString& target) const;
  void WriteTemporary(const QString& temporary, const QString& target, std::initializer_list<QByteArrayView> pieces);
  void WriteRecord() const;

  QString folder_;
  std::vector<Step> steps_;
  std::unique_ptr<FilePlatform::File> appends_;
  qint64 appendsLength_ = 0;
  QStringList createdTargets_;
  bool recorded_ = false;
};

// Copies the quote history files (*.SJS, *.SJT, *.SJO) of the folder `from` into the data folder `to` by
// one commit under its lock, so that whatever instant the program dies at, `to` holds all of them or none.
// A file of the same name in `to` is replaced. Throws AppError when a file cannot be read or written.
void CopyQuoteHistories(const QString& from, const QString& to);
