/*
 * Runs the desktop's cache tools after setup and removes what the older release registered.
 * RefreshDesktopDatabases calls each tool only where its folder or cache exists.
 * RemoveOlderReleaseFileType deletes the older desktop entry, strips the older type from the
 * mimeapps list, deletes its icons and its package, and reports whether anything went.
 * Install1AfterNotifyGoodInstall runs the refresh, then runs it a second time only when that
 * removal changed something.
 */
#include "DesktopDatabases.h"

#include "DesktopFiles.h"
#include "SetupPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

void RunQuietly(const QString& program, const QStringList& arguments) {
  // A tool that is not found on PATH is skipped without running anything.
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return;
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(path, arguments);
  if (!process.waitForStarted()) return;
  // Each tool gets one minute; one that overruns is killed and then waited for, so no process is
  // left behind.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
  }
}

// Returns true only when the file existed and was deleted, so a missing file does not count as
// removed.
bool RemoveIfPresent(const QString& path) { return QFileInfo::exists(path) && QFile::remove(path); }

bool RemoveTypeLines(const QString& mimeAppsList, const QString& mimeType) {
  QFile file(mimeAppsList);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray old = file.readAll();
  file.close();
  const QByteArray edited = WithoutType(old, mimeType);
  // An unchanged list is not rewritten and counts as nothing removed.
  if (edited == old) return false;
  QSaveFile save(mimeAppsList);
  // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
  // leaves the old list in place.
  return save.open(QIODevice::WriteOnly) && save.write(edited) == edited.size() && save.commit();
}

bool RemoveDocumentIcons(const QString& iconTheme, const QString& iconName) {
  bool removed = false;
  // Each subfolder of the theme is taken as a size folder, for example 48x48/mimetypes/<icon>.png,
  // and all three endings are tried in each one.
  const QStringList sizes = QDir(iconTheme).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& size : sizes) {
    for (const QString& ending : {QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")}) {
      removed |=
          RemoveIfPresent(iconTheme + QLatin1Char('/') + size + QStringLiteral("/mimetypes/") + iconName + ending);
    }
  }
  return removed;
}

}  // namespace

void RefreshDesktopDatabases(const QString& dataFolder) {
  const QString mime = dataFolder + QStringLiteral("/mime");
  if (QFileInfo(mime + QStringLiteral("/packages")).isDir()) RunQuietly(QStringLiteral("update-mime-database"), {mime});
  const QString applications = dataFolder + QStringLiteral("/applications");
  if (QFileInfo(applications).isDir()) {
    RunQuietly(QStringLiteral("update-desktop-database"), {QStringLiteral("-q"), applications});
  }
  // Only a cache that exists needs to follow; making one would leave a file behind that nobody installed.
  const QString icons = dataFolder + QStringLiteral("/icons/hicolor");
  if (QFileInfo::exists(icons + QStringLiteral("/icon-theme.cache"))) {
    RunQuietly(QStringLiteral("gtk-update-icon-cache"),
               {QStringLiteral("--quiet"), QStringLiteral("--ignore-theme-index"), QStringLiteral("--force"), icons});
  }
}

bool RemoveOlderReleaseFileType(const DesktopLocations& locations) {
  const QString olderType = SetupPlan::OlderMimeType();
  bool removed = RemoveIfPresent(locations.ApplicationsFolder() + QLatin1Char('/') + SetupPlan::OlderEntryName());
  removed |= RemoveTypeLines(locations.MimeAppsList(), olderType);
  removed |=
      RemoveDocumentIcons(locations.IconThemeFolder(), QString(olderType).replace(QLatin1Char('/'), QLatin1Char('-')));
  removed |= RemoveIfPresent(locations.MimePackagesFolder() + QLatin1Char('/') + SetupPlan::OlderMimePackageName());
  return removed;
}

void Install1AfterNotifyGoodInstall(const DesktopLocations& locations) {
  RefreshDesktopDatabases(locations.dataFolder);
  // The older type claimed the same file names; once it is gone the databases must forget it too.
  if (RemoveOlderReleaseFileType(locations)) RefreshDesktopDatabases(locations.dataFolder);
}
