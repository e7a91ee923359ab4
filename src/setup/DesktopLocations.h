#pragma once

// Where the desktop keeps what an installation adds: the programs folder, the applications and MIME
// folders, the menus, the user's mimeapps.list and desktop folder. A normal user installs for themselves
// (XDG_DATA_HOME, XDG_CONFIG_HOME, ~/.local/opt); the superuser for everyone (the first of XDG_DATA_DIRS
// and XDG_CONFIG_DIRS, /opt), as xdg-utils would.

#include <QProcessEnvironment>
#include <QString>

enum class InstallScope { User, System };

struct DesktopLocations {
  InstallScope scope = InstallScope::User;
  QString programsRoot;   // "/opt" or "~/.local/opt"
  QString dataFolder;     // holds applications/, mime/, icons/, desktop-directories/
  QString configFolder;   // holds menus/ and mimeapps.list
  QString desktopFolder;  // the installing user's desktop; may not exist

  QString ApplicationsFolder() const { return dataFolder + QStringLiteral("/applications"); }
  QString MimeFolder() const { return dataFolder + QStringLiteral("/mime"); }
  QString MimePackagesFolder() const { return MimeFolder() + QStringLiteral("/packages"); }
  QString IconThemeFolder() const { return dataFolder + QStringLiteral("/icons/hicolor"); }
  QString DirectoryEntriesFolder() const { return dataFolder + QStringLiteral("/desktop-directories"); }
  QString MergedMenusFolder() const { return configFolder + QStringLiteral("/menus/applications-merged"); }
  QString MimeAppsList() const { return configFolder + QStringLiteral("/mimeapps.list"); }
};

DesktopLocations LocateDesktop(InstallScope scope, const QProcessEnvironment& environment);

// System for the superuser, User for everyone else.
InstallScope DefaultScope();

// The programs folder followed by "Zelmoor Technologies/Zelmoor Stocks".
QString DefaultInstallFolder(const DesktopLocations& locations);
