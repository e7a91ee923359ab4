#pragma once

// The install engine: copies the program, its help files and the uninstaller from the payload, registers the
// portfolio file type, creates the menu entries and the desktop launcher, makes the program the default for
// portfolios and writes the uninstall record. All or nothing: whatever fails or is cancelled, what was
// written is taken back before the error is thrown.

#include "DesktopLocations.h"
#include "SetupMessages.h"
#include "SetupPlan.h"
#include "UninstallRecord.h"
#include "base/AppError.h"

#include <QString>

#include <functional>
#include <optional>

struct InstallRequest {
  QString installFolder;
  QString menuFolder = SetupPlan::DefaultMenuFolder();
  QString payloadRoot;  // the carried payload (":/payload") or a folder laid out the same way
  DesktopLocations locations;
};

struct InstallStep {
  int number = 0;  // counted from 0; equals `count` once everything is done
  int count = 0;
  QString description;
};
// Called before every step and once at the end; returning false cancels the installation.
using InstallProgress = std::function<bool(const InstallStep&)>;

class InstallCancelled : public AppError {
 public:
  InstallCancelled() : AppError(Messages::SetupCancelled()) {}
};

// What is wrong with a folder chosen for the installation, or nothing.
std::optional<QString> CheckInstallFolder(const QString& folder);
// What is wrong with a name for the Programs-menu folder, or nothing.
std::optional<QString> CheckMenuFolder(const QString& name);

// Installs everything or nothing; throws AppError (InstallCancelled when cancelled) after rolling back.
// Returns the uninstall record written into the installation folder.
UninstallRecord InstallProduct(const InstallRequest& request, const InstallProgress& progress = {});
