/*
 * Builds and parses the list text: a signature line, then one folder a line as an escaped desktop
 * value, in UTF-8. Reading gives no folders when the path is not a file, cannot be read, or its
 * first line is not the signature.
 */
#include "files/InstallationsList.h"

#include "base/AppError.h"
#include "files/DesktopValue.h"
#include "files/TextFile.h"

#include <QFileInfo>

namespace {

QString Signature() { return QStringLiteral("Zelmoor installations 1"); }

}  // namespace

QString InstallationsListPath(const QString& dataFolder) {
  return dataFolder + QStringLiteral("/zelmoor-stocks/installations");
}

QByteArray InstallationsListText(const QStringList& folders) {
  QString text = Signature() + QLatin1Char('\n');
  for (const QString& folder : folders) text += EscapeDesktopValue(folder) + QLatin1Char('\n');
  return text.toUtf8();
}

QStringList ReadInstallationsList(const QString& path) {
  if (!QFileInfo(path).isFile()) return {};
  QStringList lines;
  try {
    lines = SplitLines(QString::fromUtf8(ReadFileBytes(path)));
  } catch (const AppError&) {
    return {};
  }
  if (lines.isEmpty() || lines.front() != Signature()) return {};
  QStringList folders;
  for (const QString& line : lines.mid(1)) {
    // Empty lines are skipped, so a blank line adds no folder.
    if (!line.isEmpty()) folders.append(UnescapeDesktopValue(line));
  }
  return folders;
}
