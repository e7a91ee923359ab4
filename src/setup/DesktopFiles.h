#pragma once

// The files a desktop reads to know a program: desktop entries (launchers, links, menu folders), the
// applications-menu layout, the shared-mime-info package of the portfolio type, and the default-application
// lines of mimeapps.list.

#include "DesktopLocations.h"
#include "SetupPlan.h"
#include "files/DesktopValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// One argument of a desktop entry's Exec key, in double quotes: '"', '`', '$' and '\' are escaped with a
// backslash and a literal '%' is doubled, so that any path reaches the program whole.
QString QuoteExecArgument(const QString& argument);

// The first argument of an Exec value as QuoteExecArgument writes it (or a plain word), unquoted.
QString FirstExecArgument(const QString& exec);

// A command of the plan with its placeholders expanded for the installation folder; quoted parts are quoted as
// Exec arguments.
QString ExpandCommand(const QList<SetupPlan::CommandPart>& parts, const QString& installFolder);

using DesktopKeys = QList<std::pair<QString, QString>>;
// "[Desktop Entry]" and the keys in their order, in UTF-8.
QByteArray DesktopEntryText(const DesktopKeys& keys);
// The value of `key` in the "[Desktop Entry]" group of an entry, unescaped; empty when it has none.
QString DesktopEntryValue(const QByteArray& entry, const QString& key);

// The entries of an installation in `installFolder`.
QByteArray ProgramEntry(const QString& installFolder, bool opensPortfolios);
QByteArray HelpEntry(const QString& installFolder);
QByteArray UninstallEntry(const QString& installFolder);
QByteArray HomePageEntry();
QByteArray DirectoryEntry(const QString& name, const QString& icon);

// The program's entry in a system package, which starts `command` from the PATH: in the Office menu, with
// the help window as an action of its own.
QByteArray PackagedProgramEntry(const QString& command);

// Where an icon of the plan goes in the icon theme of `locations`.
QString InstalledIconPath(const DesktopLocations& locations, const SetupPlan::PlannedIcon& icon);

// A file of the desktop that an installation writes.
struct DesktopFile {
  QString path;
  QByteArray bytes;
  bool executable = false;  // file managers start only launchers marked executable
};
// The portfolio file type: the MIME package and the program's entry that opens portfolios.
QList<DesktopFile> FileTypeFiles(const QString& installFolder, const DesktopLocations& locations);
// The menu's entries, its folders and layout, and the launcher on the desktop (always last).
QList<DesktopFile> ShortcutFiles(const QString& installFolder, const QString& menuFolder,
                                 const DesktopLocations& locations);

// The applications-menu layout: the folder `menuFolder` holding the product's folder with its four entries.
QByteArray MenuFile(const QString& menuFolder);

// The shared-mime-info package: the portfolio type and the help file's type.
QByteArray MimePackage();

// mimeapps.list: `desktopId` becomes the first default application of `mimeType`, other defaults kept after it.
QByteArray WithDefaultApplication(const QByteArray& mimeAppsList, const QString& mimeType, const QString& desktopId);
// Takes `desktopId` out of the default and added applications of `mimeType`; a line left empty goes.
QByteArray WithoutApplication(const QByteArray& mimeAppsList, const QString& mimeType, const QString& desktopId);
// Takes every line of `mimeType` out of the default and added applications.
QByteArray WithoutType(const QByteArray& mimeAppsList, const QString& mimeType);
// True when the file holds no association at all (only group headers, comments or blank lines).
bool HoldsNoAssociations(const QByteArray& mimeAppsList);
