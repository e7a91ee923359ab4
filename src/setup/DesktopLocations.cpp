/*
 * Works out, from an environment snapshot and an install scope, the folders an installation writes
 * to. LocateDesktop resolves HOME first and builds the user data and config bases from it, so an
 * unset or relative XDG variable falls back to folders below that home. The desktop folder is
 * always the installing user's, even for a system-wide install. DefaultScope picks the scope from
 * the effective user id, and DefaultInstallFolder appends the plan's folder to the programs root.
 */
#include "DesktopLocations.h"

#include "SetupPlan.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The desktop's base-directory rules ignore a value that is not an absolute path.
QString AbsoluteOr(const QString& value, const QString& fallback) {
  return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : fallback;
}

// Returns the first absolute entry of a colon-separated list, cleaned; relative and empty entries
// are skipped, so ":share:/usr/share/:/x" gives "/usr/share".
QString FirstAbsolute(const QString& list, const QString& fallback) {
  for (const QString& entry : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(entry)) return QDir::cleanPath(entry);
  }
  return fallback;
}

// XDG_DESKTOP_DIR from the environment, else from user-dirs.dirs, else ~/Desktop.
QString UserDesktopFolder(const QString& home, const QString& userConfig, const QProcessEnvironment& environment) {
  const QString fromEnvironment = environment.value(QStringLiteral("XDG_DESKTOP_DIR"));
  if (QDir::isAbsolutePath(fromEnvironment)) return QDir::cleanPath(fromEnvironment);
  QFile userDirs(userConfig + QStringLiteral("/user-dirs.dirs"));
  if (userDirs.open(QIODevice::ReadOnly)) {
    static const QRegularExpression line(QStringLiteral("^\\s*XDG_DESKTOP_DIR\\s*=\\s*\"(.*)\"\\s*$"));
    for (const QByteArray& raw : userDirs.readAll().split('\n')) {
      const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
      if (!match.hasMatch()) continue;
      QString value = match.captured(1);
      // Only a leading "$HOME" is expanded: "$HOME/Desk" becomes home + "/Desk". A value still
      // relative after this is skipped, and later lines are tried.
      if (value.startsWith(QStringLiteral("$HOME"))) value = home + value.mid(5);
      if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    }
  }
  // This fallback is returned whether or not the folder exists.
  return home + QStringLiteral("/Desktop");
}

}  // namespace

DesktopLocations LocateDesktop(InstallScope scope, const QProcessEnvironment& environment) {
  const QString home = AbsoluteOr(environment.value(QStringLiteral("HOME")), QDir::homePath());
  const QString userData =
      AbsoluteOr(environment.value(QStringLiteral("XDG_DATA_HOME")), home + QStringLiteral("/.local/share"));
  const QString userConfig =
      AbsoluteOr(environment.value(QStringLiteral("XDG_CONFIG_HOME")), home + QStringLiteral("/.config"));

  DesktopLocations locations;
  locations.scope = scope;
  locations.desktopFolder = UserDesktopFolder(home, userConfig, environment);
  if (scope == InstallScope::User) {
    locations.programsRoot = home + QStringLiteral("/.local/opt");
    locations.dataFolder = userData;
    locations.configFolder = userConfig;
  } else {
    locations.programsRoot = QStringLiteral("/opt");
    // Only the first usable entry of each list is taken; any later system folders are ignored.
    locations.dataFolder =
        FirstAbsolute(environment.value(QStringLiteral("XDG_DATA_DIRS")), QStringLiteral("/usr/local/share"));
    locations.configFolder =
        FirstAbsolute(environment.value(QStringLiteral("XDG_CONFIG_DIRS")), QStringLiteral("/etc/xdg"));
  }
  return locations;
}

InstallScope DefaultScope() {
#ifdef Q_OS_UNIX
  // Without unistd.h the superuser check is skipped, so the scope is then always User.
  if (geteuid() == 0) return InstallScope::System;
#endif
  return InstallScope::User;
}

QString DefaultInstallFolder(const DesktopLocations& locations) {
  return locations.programsRoot + QLatin1Char('/') + SetupPlan::FolderBelowProgramsRoot();
}
