#pragma once

// The record an installation leaves in its folder: what the installation is, where its desktop files went,
// and every file, folder and default-application line it added, so that the uninstaller removes exactly that.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct Association {
  QString listFile;  // the mimeapps.list that holds the line
  QString mimeType;
  QString desktopId;
  bool operator==(const Association&) const = default;
};

struct UninstallRecord {
  QString product;
  QString version;
  QString publisher;
  QString installFolder;
  QString menuFolder;       // the Programs-menu folder chosen
  QString configFolder;     // holds the menu layout and mimeapps.list
  QString desktopFolder;    // holds the launcher
  QStringList dataFolders;  // whose MIME, desktop-entry and icon databases follow the changes; the first holds
                            // the entries, the MIME type and the icons
  QStringList folders;      // made by the installation, parents before children
  QStringList files;        // installed, in the order they were written
  QList<Association> associations;
};

QByteArray UninstallRecordText(const UninstallRecord& record);
// Lines the reader does not know are passed over. Throws AppError when the text is not an uninstall record.
UninstallRecord ParseUninstallRecord(const QByteArray& text, const QString& path);
// Reads the record from a file; AppError when it cannot be read or is not a record.
UninstallRecord ReadUninstallRecord(const QString& path);

// Adds what `older` lists and `record` lacks (an installation over an earlier one takes on its folders).
void MergeRecord(UninstallRecord& record, const UninstallRecord& older);
