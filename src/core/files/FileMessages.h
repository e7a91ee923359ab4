/*
 * Builds each user-facing file message from fixed text, filling in the path, reason or size it is
 * given.
 */
#pragma once

// The texts of reading and writing files, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

inline QString FileNotFound() { return QStringLiteral("File not found"); }
inline QString FileAccessDenied() { return QStringLiteral("File access denied"); }
inline QString DiskFull() { return QStringLiteral("Disk full"); }
inline QString CannotOpenFile(const QString& path, const QString& reason) {
  // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the path is not replaced
  // again.
  return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}
inline QString CannotCreateFile(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}
inline QString NotAnOrdinaryFile(const QString& path) {
  return QStringLiteral("\"%1\" is a folder, a device or a pipe, not a file that the program reads or writes")
      .arg(path);
}
inline QString FileTooLarge(const QString& path, qint64 limitBytes) {
  // The limit is shown in whole MB by integer division: 10485760 bytes shows 10, and 1.5 MB shows
  // 1.
  return QStringLiteral("\"%1\" is larger than %2 MB, more than the program reads from one file; it was not read")
      .arg(path)
      .arg(limitBytes / (qint64(1024) * 1024));
}
inline QString NoCopyForInPlaceSave(const QString& path, const QString& folder, const QString& reason) {
  // All three values are filled in one pass, so a "%" in the path or reason stays as written.
  return QStringLiteral(
             "\"%1\" can only be written in place, since its folder does not allow new files, and no copy of "
             "its old contents could be kept in \"%2\" meanwhile (%3); nothing was written")
      .arg(path, folder, reason);
}
inline QString OldContentsKept(const QString& path, const QString& reason, const QString& copy) {
  // The copy named here is the one later opens and saves put back, as the text tells the user.
  return QStringLiteral(
             "Writing \"%1\" failed (%2) and its old contents could not be put back.  They are kept in \"%3\" "
             "and are put back when the file is next opened or saved")
      .arg(path, reason, copy);
}

}  // namespace Messages
