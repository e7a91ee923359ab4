#pragma once

// The setup program's command line:
//   --silent          install without dialogs (accepting the licence) into the default or given folder
//   --dest DIR        the installation folder
//   --user, --system  install for the current user or for everyone (default: everyone for the superuser)
//   --payload DIR     install from a folder laid out like the carried payload instead
//   --help            show the options

#include "DesktopLocations.h"

#include <QString>
#include <QStringList>

#include <optional>

struct SetupArguments {
  bool help = false;
  bool silent = false;
  QString destination;  // absolute, or empty for the default
  std::optional<InstallScope> scope;
  QString payloadRoot;  // empty for the carried payload
  QString error;        // set when the command line cannot be used
};

// `arguments` without the program name.
SetupArguments ParseSetupArguments(const QStringList& arguments);
QString SetupUsage();
