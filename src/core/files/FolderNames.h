#pragma once

// The names in a folder, looked up ignoring letter case without listing the folder at every lookup.
// The folder's names are kept per folder, folded to one letter case, and listed again only when the
// folder has changed since (its identity or modification time differs). A file whose name differs from
// the one asked for only in letter case is that file, as on the file systems the data was made on.

#include <QString>
#include <QStringList>

namespace FolderNames {

// The name of the entry of `directory` equal to `name` ignoring letter case; `name` itself when it exists
// as written or when there is none.
QString Resolve(const QString& directory, const QString& name);
// The same for several names at once, with one look at the folder.
QStringList Resolve(const QString& directory, const QStringList& names);

// Lists the folder now and returns its names. Commits call it while they hold the data folder's lock, so
// that no other program can add a name meanwhile.
QStringList Refresh(const QString& directory);

// A file this program has just made in the folder: found from now on even when the folder's modification
// time did not move on (it counts in steps of the file system's clock).
void NoteCreated(const QString& directory, const QString& name);

// The name folded to one letter case, one UTF-16 unit for another, as the lookups compare names.
QString FoldCase(const QString& name);

}  // namespace FolderNames
