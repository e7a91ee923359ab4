#pragma once

// Removes an installation by its uninstall record: its default-application lines, every file it lists, the
// folders the installation made once they are empty, and it brings the desktop's databases up to date.
// Portfolios and the "Data" folder hold the user's work: they are never removed, even when a damaged record
// names them, and a folder that still holds them stays.

#include "UninstallRecord.h"

#include <QString>
#include <QStringList>

struct UninstallResult {
  QStringList keptFolders;  // folders of the installation kept because they hold files it did not install
  QStringList failures;     // messages for what could not be removed
};

// The record's place beside the uninstaller: the installation folder is the uninstaller's parent folder.
QString UninstallRecordBeside(const QString& uninstallerFolder);

// True for a portfolio and for anything in the "Data" folder of the installation.
bool IsUserData(const QString& path, const QString& installFolder);

UninstallResult UninstallProduct(const UninstallRecord& record, const QString& recordPath);
