#pragma once

// The installations that share one data folder's desktop files: the MIME type, the menu, the icons, the
// launcher and the default application. Each is listed by its folder in the data folder's installations list;
// a listed folder counts while it holds an uninstall record that names that folder and that data folder, so a
// folder removed by hand is passed over. Should the list be lost, the installation that the program's menu
// entry starts is still found.

#include "DesktopFiles.h"
#include "UninstallRecord.h"
#include "files/InstallationsList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct RecordedInstallation {
  QString recordPath;
  UninstallRecord record;
};

// The installations of `dataFolder` other than the one in `exceptFolder`, the latest last.
QList<RecordedInstallation> OtherInstallations(const QString& dataFolder, const QString& exceptFolder);

// The desktop files the installation of `record` wrote, as it wrote them; nothing for a record that does not
// say where they went.
std::optional<QList<DesktopFile>> DesktopFilesOf(const UninstallRecord& record);
