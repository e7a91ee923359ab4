#pragma once

// Values as the desktop's files store them (desktop entries, the installations lists, the setup program's
// uninstall records): backslash, line ends and tabs escaped, a leading blank as "\s".

#include <QString>

QString EscapeDesktopValue(const QString& value);
// Also reads the "\s" that a desktop writes anywhere in a value; a lone backslash at the end stays.
QString UnescapeDesktopValue(const QString& value);
