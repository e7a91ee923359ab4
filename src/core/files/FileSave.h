#pragma once

// Saving a file whole, so that whatever instant the program dies at, the file holds either its old or
// its new bytes.
//
// Normally the new bytes go to a temporary beside the file, "<name>.saving-XXXXXX", which is synced and
// then renamed over the file. Each save holds a lock on its temporary until it ends; the lock ends with
// the process too. A temporary that a killed save left behind is removed by the next save of that file,
// or by TidyAfterUnfinishedSaves before the file is next read, once no live save holds it.
//
// When the file's folder does not allow new files but the file itself may be written, the file is
// written in place. Its old bytes and a hash of the new ones are first kept in a record in the recovery
// folder (written through a temporary of its own); then the file is overwritten, cut to length and
// synced; then the record is removed. When the write fails, the old bytes are written back. When the program dies
// during the write, the next save of the file, or TidyAfterUnfinishedSaves before the file is next read, finds the
// record and puts the old bytes back if the file holds neither the old nor the new ones.

#include <QByteArray>
#include <QString>

// The recovery folder of the user: "Unfinished saves" in the application's local data folder; empty when
// the system names no such folder.
QString UnfinishedSavesFolder();

// Saves `bytes` as the whole file at `path` (a symbolic link: the file it leads to), as above. Throws
// AppError with the program's texts: for a folder, device, pipe or socket at `path` (nothing is written
// then), when the file or its folder may not be written ("File access denied"), when the disk is full
// ("Disk full"), and with the system's text otherwise. After an error the file holds its old bytes.
void SaveFileContents(const QString& path, const QByteArray& bytes, const QString& recoveryFolder);

// Before the file at `path` is read: removes the temporaries of saves of it that died, and puts back the
// old bytes of an in-place save of it that died. Never throws; what it cannot do stays for the next time.
void TidyAfterUnfinishedSaves(const QString& path, const QString& recoveryFolder);

// True when `entry` is the name of a save temporary of the file named `fileName`.
bool IsSaveTemporaryName(const QString& entry, const QString& fileName);
