#pragma once

#include <QString>

// The folder that holds the quote histories, created when missing: ZELMOOR_DATA_DIR when set; otherwise
// "Data" beside the program when it exists or can be made and is writable, and the program is not one
// of the system's (under /usr); otherwise "Data" in the user's application data folder. Returns the path even when it
// could not be created (later writes then report the problem).
QString LocateDataDirectory(const QString& appDirectory);

// The folder of the program file, with a trailing separator.
QString ProgramDirectory();

// ---- Histories of another installation ----
// The setup program's installations keep the histories in "Data" beside their program; the system
// package's program keeps them in the per-user folder. A user who moves from one to the other would find
// none, so the window offers once to copy them (TfrmMainMenu).

// The "Data" folders that hold quote histories of the setup program's installations, the latest last:
// the folders that the installations lists ("zelmoor-stocks/installations") in `desktopDataFolders` name,
// each while it still holds the installation's "uninstall.log".
QStringList InstallationHistoryFolders(const QStringList& desktopDataFolders);

// True when `folder` holds a quote file (*.SJS, any letter case).
bool HoldsQuoteHistories(const QString& folder);

// The history files of `folder` (*.SJS, *.SJT, *.SJO, any letter case), as names.
QStringList QuoteHistoryFileNames(const QString& folder);
