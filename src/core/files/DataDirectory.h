#pragma once

#include <QString>

// The folder that holds the quote histories, created when missing: ZELMOOR_DATA_DIR when set; otherwise
// "Data" beside the program when it exists or can be made and is writable, and the program is not one
// of the system's (under /usr); otherwise "Data" in the user's application data folder. Returns the path even when it
// could not be created (later writes then report the problem).
QString LocateDataDirectory(const QString& appDirectory);

// The folder of the program file, with a trailing separator.
QString ProgramDirectory();
