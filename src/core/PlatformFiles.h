#pragma once

// The few file-system calls that differ between platforms: what identifies a file, replacing a file by
// another in one step, and making what was written durable. Nothing else of the program calls the
// platform's file functions directly.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QFile;

// What tells one version of a file from another: a file is only ever replaced by renaming a new one over
// it, so a changed identity (device, inode) or a changed size or time means the file was replaced.
struct FileStamp {
  bool exists = false;
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const QString& path);
// The stamp of the file an open QFile reads, whatever its path names by now.
FileStamp StampOf(const QFile& openFile);

// Renames `from` to `to`, replacing `to` in one step when it exists. Throws AppError with the reason.
void ReplaceFile(const QString& from, const QString& to);

// Makes the contents of the files written in `folder` durable, together with its entries (created and
// renamed files). On Linux one call covers the whole file system; elsewhere each file and the folder are
// flushed. Throws AppError with the reason.
void SyncWrittenFiles(const QString& folder, const QStringList& paths);
// Makes one file's contents durable.
void SyncFile(QFile& file);
// Makes the folder's entries durable (a created, renamed or removed file).
void SyncFolder(const QString& folder);

// Tests that look only at the bytes of many commits switch the syncs off (a killed program keeps what it
// wrote without them; only a failing machine needs them).
void SetSyncForTesting(bool on);
