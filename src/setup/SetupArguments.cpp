/*
 * Parses the setup program's arguments in one pass into SetupArguments, which has fields for help,
 * silent mode, destination, scope and payload. The parse stops at the first error and reports it
 * as text. SetupUsage returns the fixed help text.
 */
#include "SetupArguments.h"

#include <QFileInfo>

SetupArguments ParseSetupArguments(const QStringList& arguments) {
  SetupArguments parsed;
  // Once an error is set the loop stops, so later arguments are never looked at. "--help" does not
  // stop the loop.
  for (qsizetype i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i) {
    const QString& argument = arguments[i];
    const auto value = [&]() -> QString {
      // Takes the next argument as the value by advancing i. A missing or empty next argument sets
      // the error instead, as for "--dest" at the end or "--dest ''".
      if (i + 1 < arguments.size() && !arguments[i + 1].isEmpty()) return arguments[++i];
      parsed.error = QStringLiteral("The option %1 needs a folder.").arg(argument);
      return {};
    };
    if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
      parsed.help = true;
    } else if (argument == QStringLiteral("--silent")) {
      parsed.silent = true;
    } else if (argument == QStringLiteral("--dest")) {
      const QString folder = value();
      // A relative folder becomes absolute against the current working folder.
      if (!folder.isEmpty()) parsed.destination = QFileInfo(folder).absoluteFilePath();
    } else if (argument == QStringLiteral("--payload")) {
      const QString folder = value();
      if (!folder.isEmpty()) parsed.payloadRoot = QFileInfo(folder).absoluteFilePath();
    } else if (argument == QStringLiteral("--user")) {
      // The last scope option wins: "--user --system" gives System.
      parsed.scope = InstallScope::User;
    } else if (argument == QStringLiteral("--system")) {
      parsed.scope = InstallScope::System;
    } else {
      // Any other argument, a bare folder included, is an error.
      parsed.error = QStringLiteral("Unknown option \"%1\".").arg(argument);
    }
  }
  return parsed;
}

QString SetupUsage() {
  return QStringLiteral(
      "Usage: ZelmoorSetup [--silent] [--dest DIR] [--user | --system] [--payload DIR]\n"
      "  --silent       install without dialogs, accepting the license agreement\n"
      "  --dest DIR     install in DIR instead of the default folder\n"
      "  --user         install for the current user only (the default for a normal user)\n"
      "  --system       install for everyone (the default for root)\n"
      "  --payload DIR  install the files found in DIR instead of those Setup carries\n");
}
