#pragma once

#include "DesktopLocations.h"

#include <QString>

// Tells the desktop that file types, programs or icons in `dataFolder` changed: rebuilds its MIME database,
// its desktop-entry cache and an existing icon cache with the desktop's own tools. A tool that is not
// installed is passed over, and a tool's failure is not reported: the desktop then notices the change later.
void RefreshDesktopDatabases(const QString& dataFolder);

// Removes what the older release of the product (Marquill) registered for its portfolio type, where this
// installation registers ours, from the innermost part out and each only if present: its open command (the
// desktop entry), its default and added applications (the mimeapps.list lines), its document icons and the
// type itself (its shared-mime-info package). Reports nothing; returns whether anything was removed.
bool RemoveOlderReleaseFileType(const DesktopLocations& locations);

// After a good installation: the desktop learns that associations changed, and the older release's file type
// goes.
void Install1AfterNotifyGoodInstall(const DesktopLocations& locations);
