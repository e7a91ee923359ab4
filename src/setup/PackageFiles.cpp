// Writes the desktop files of the system package into a data folder laid out like /usr/share: the program's
// entry, the portfolio type and the icons, from the same plan the setup program installs them by.
// Usage: zelmoor-package-files DATA-FOLDER ICON-FOLDER

#include "DesktopFiles.h"
#include "DesktopLocations.h"
#include "SetupPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool Copy(const QString& from, const QString& to) {
  QFile source(from);
  return source.open(QIODevice::ReadOnly) && Write(to, source.readAll());
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    QTextStream(stderr) << "Usage: zelmoor-package-files DATA-FOLDER ICON-FOLDER\n";
    return 2;
  }
  DesktopLocations locations;
  locations.dataFolder = QString::fromLocal8Bit(argv[1]);
  const QString icons = QString::fromLocal8Bit(argv[2]);
  bool written = Write(locations.ApplicationsFolder() + QLatin1Char('/') + SetupPlan::ProgramEntryName(),
                       PackagedProgramEntry(QStringLiteral("zelmoor-stocks"))) &&
                 Write(locations.MimePackagesFolder() + QLatin1Char('/') + SetupPlan::MimePackageName(), MimePackage());
  for (const SetupPlan::PlannedIcon& icon : SetupPlan::Icons()) {
    written = written && Copy(icons + QLatin1Char('/') + QFileInfo(icon.payloadName).fileName(),
                              InstalledIconPath(locations, icon));
  }
  if (!written) QTextStream(stderr) << "zelmoor-package-files: cannot write into " << locations.dataFolder << '\n';
  return written ? 0 : 1;
}
