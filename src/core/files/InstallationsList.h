#pragma once

// The installations list of a desktop data folder ("zelmoor-stocks/installations"): the setup program's
// installations that share that folder's desktop files, one folder a line as a desktop value, under a
// signature line. The setup program keeps it; the program reads it to find the histories of those installations.

#include <QByteArray>
#include <QString>
#include <QStringList>

QString InstallationsListPath(const QString& dataFolder);
QByteArray InstallationsListText(const QStringList& folders);
// The folders a list names, as written; none when it is missing, unreadable or is not a list.
QStringList ReadInstallationsList(const QString& path);
