#pragma once

// A throw-away desktop for the setup tests: a home with its XDG folders and a desktop folder, system-wide data
// and config folders, an installation folder whose path has blanks, and a payload whose program is a stand-in
// that writes down the arguments it was started with.

#include "DesktopLocations.h"
#include "InstallEngine.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace SetupTest {

struct ProgramRun {
  int exitCode = -1;
  QString output;  // standard output and standard error
};

class Sandbox {
 public:
  Sandbox();

  QString Root() const { return dir_.path(); }
  QString Path(const QString& relative) const { return Root() + QLatin1Char('/') + relative; }

  QString home, dataHome, configHome, systemData, systemConfig, desktop;
  QString installFolder;  // ".../Program Files/Zelmoor Technologies/Zelmoor Stocks"
  QString payload;
  QString launchRecord;              // where the stand-in program writes its arguments
  bool withoutDesktopTools = false;  // programs run with a PATH that finds none of the desktop's tools
  std::function<void()> inChild;     // runs in every program's process before it starts

  QString cache;  // XDG_CACHE_HOME, outside the listings: menu libraries keep their caches there

  QProcessEnvironment Environment() const;
  DesktopLocations Locations(InstallScope scope = InstallScope::User) const;
  InstallRequest Request() const;

  ProgramRun Run(const QString& program, const QStringList& arguments) const;
  // ZelmoorSetup --silent --user --payload <payload> --dest <installFolder>, then `more`.
  ProgramRun Setup(const QStringList& more = {}) const;
  ProgramRun Uninstall() const;  // the installed uninstaller, silently
  ProgramRun UninstallFrom(const QString& folder) const;
  // Opens a file with `gio open`, or with `gio launch` through a desktop entry, and waits for the stand-in
  // program; the program's path and its arguments, or nothing when it was not started within a few seconds.
  QStringList Open(const QString& file) const;
  QStringList Launch(const QString& entry, const QString& file) const;
  // The arguments the stand-in program was started with; empty when it was not started within a few seconds.
  QStringList LaunchedWith() const;
  // The program the stand-in was started as.
  QString LaunchedProgram() const;
  // The MIME type the desktop gives a file, as `gio info` reports it.
  QString ContentType(const QString& file) const;

  // The entries the applications menu shows, as "folder/folder/name<TAB>command", read with GNOME's menu
  // library or with KDE's; a line starting with "(" when the library could not be used.
  QStringList GnomeMenu() const;
  QStringList KdeMenu() const;

  // Every file and folder below the sandbox but the payload and the cache, relative, folders ending in "/".
  QStringList Tree() const;
  // The same with each file's mode, size and SHA-256, and each folder's mode.
  QStringList Listing() const;

 private:
  QTemporaryDir dir_;
};

// Writes a file, making its folders.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// The permission bits of a file, as octal digits ("755").
QString Mode(const QString& path);

}  // namespace SetupTest
