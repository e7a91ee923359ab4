#include "files/DataDirectory.h"

#include "base/AppError.h"
#include "files/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A program installed under /usr belongs to the system's package manager, and nothing may be written
// beside it at run time (not even by root): its data goes to the per-user folder.
bool MayKeepDataBesideProgram(const QString& appDirectory) {
  const QString folder = QDir::cleanPath(QDir(appDirectory).absolutePath()) + QLatin1Char('/');
  return !folder.startsWith(QStringLiteral("/usr/"));
}

bool IsUsableFolder(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  const QFileInfo info(path);
  return info.isDir() && info.isWritable();
}

// A line of an installations list: the folder with the desktop files' escapes (\\s, \\n, \\t, \\r, \\\\).
QString UnescapedListLine(const QString& line) {
  QString text;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] != QLatin1Char('\\') || i + 1 == line.size()) {
      text += line[i];
      continue;
    }
    const QChar next = line[++i];
    text += next == QLatin1Char('s')   ? QChar(u' ')
            : next == QLatin1Char('n') ? QChar(u'\n')
            : next == QLatin1Char('t') ? QChar(u'\t')
            : next == QLatin1Char('r') ? QChar(u'\r')
                                       : next;
  }
  return text;
}

QStringList ListedInstallations(const QString& desktopDataFolder) {
  const QString list = desktopDataFolder + QStringLiteral("/zelmoor-stocks/installations");
  if (!QFileInfo(list).isFile()) return {};
  QStringList lines;
  try {
    lines = SplitLines(QString::fromUtf8(ReadFileBytes(list)));
  } catch (const AppError&) {
    return {};
  }
  if (lines.isEmpty() || lines.front() != QStringLiteral("Zelmoor installations 1")) return {};
  QStringList folders;
  for (const QString& line : lines.mid(1)) {
    const QString folder = UnescapedListLine(line);
    if (QDir::isAbsolutePath(folder)) folders.append(QDir::cleanPath(folder));
  }
  return folders;
}

}  // namespace

QString LocateDataDirectory(const QString& appDirectory) {
  const QString overridden = qEnvironmentVariable("ZELMOOR_DATA_DIR");
  if (!overridden.isEmpty()) {
    QDir().mkpath(overridden);
    return QDir::cleanPath(overridden);
  }
  if (MayKeepDataBesideProgram(appDirectory)) {
    const QString besideProgram = QDir::cleanPath(ResolvePathIgnoringCase(appDirectory, QStringLiteral("Data")));
    if (IsUsableFolder(besideProgram)) return besideProgram;
  }
  const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Data");
  QDir().mkpath(perUser);
  return perUser;
}

QString ProgramDirectory() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

QStringList InstallationHistoryFolders(const QStringList& desktopDataFolders) {
  QStringList found;
  for (const QString& dataFolder : desktopDataFolders) {
    for (const QString& installation : ListedInstallations(dataFolder)) {
      if (!QFileInfo(installation + QStringLiteral("/uninstall.log")).isFile()) continue;
      const QString data = QDir::cleanPath(ResolvePathIgnoringCase(installation, QStringLiteral("Data")));
      if (!HoldsQuoteHistories(data)) continue;
      found.removeAll(data);
      found.append(data);
    }
  }
  return found;
}

bool HoldsQuoteHistories(const QString& folder) {
  return !QDir(folder).entryList({QStringLiteral("*.SJS")}, QDir::Files, QDir::NoSort).isEmpty();
}

QStringList QuoteHistoryFileNames(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.SJS"), QStringLiteral("*.SJT"), QStringLiteral("*.SJO")},
                                QDir::Files, QDir::Name);
}
