#pragma once

// The texts of quote histories and the Data folder, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

// A quote history whose files are damaged, with what is wrong.
inline QString CannotWriteToDisk(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot write \"%1\" to the disk. %2").arg(path, reason);
}
inline QString CannotRename(const QString& from, const QString& to, const QString& reason) {
  return QStringLiteral("Cannot rename \"%1\" to \"%2\". %3").arg(from, to, reason);
}
inline QString DamagedHistory(const QString& symbol, const QString& detail) {
  return QStringLiteral("The quote history of %1 is damaged: %2").arg(symbol, detail);
}

// The data folder's lock, and quotes a download could not store.
inline QString DataFolderInUse(const QString& folder, const QString& program, qint64 pid, const QString& host) {
  return QStringLiteral(
             "The quote histories in \"%1\" are being changed by another program (%2, process %3 on %4).  "
             "Please try again when it has finished")
      .arg(folder, program.isEmpty() ? QStringLiteral("unknown") : program)
      .arg(pid)
      .arg(host.isEmpty() ? QStringLiteral("an unknown computer") : host);
}
inline QString DataFolderCannotBeLocked(const QString& folder) {
  return QStringLiteral("The quote histories in \"%1\" cannot be changed: the folder cannot be locked").arg(folder);
}
inline QString QuotesNotStored(const QString& symbol, const QString& path, const QString& reason) {
  return QStringLiteral("The quotes of %1 (%2) were not stored: %3").arg(symbol, path, reason);
}

// The dividends kept beside a quote history.
inline QString DamagedDividends(const QString& path, qsizetype line) {
  return QStringLiteral("The dividends file \"%1\" is damaged: line %2 is not a day, a tab and an amount")
      .arg(path)
      .arg(line);
}

}  // namespace Messages
