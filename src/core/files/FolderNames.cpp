#include "files/FolderNames.h"

#include "files/FilePlatform.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct FolderIndex {
  FilePlatform::FileStamp stamp;
  // Folded name -> the names on disk that fold to it (more than one only where the file system tells
  // letter case apart and both spellings were made).
  QHash<QString, QStringList> names;
};

QMutex indexMutex;

QHash<QString, FolderIndex>& Indexes() {
  static QHash<QString, FolderIndex> indexes;
  return indexes;
}

// In the order the file system gives: the index needs no order, and sorting thousands of names cost
// more than listing them.
QStringList ListFolder(const QString& directory) {
  return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
}

void AddName(FolderIndex& index, const QString& name) {
  QStringList& spellings = index.names[FolderNames::FoldCase(name)];
  if (!spellings.contains(name)) spellings.append(name);
}

// Lists the folder again when it changed since it was last listed. Called with the mutex held.
FolderIndex& CurrentIndex(const QString& directory) {
  FolderIndex& index = Indexes()[directory];
  const FilePlatform::FileStamp stamp = FilePlatform::StampOf(directory);
  if (stamp == index.stamp && stamp.exists) return index;
  index.stamp = stamp;
  index.names.clear();
  if (stamp.exists) {
    for (const QString& name : ListFolder(directory)) AddName(index, name);
  }
  return index;
}

}  // namespace

QString FolderNames::FoldCase(const QString& name) {
  QString folded = name;
  for (QChar& c : folded) c = c.toCaseFolded();
  return folded;
}

QString FolderNames::Resolve(const QString& directory, const QString& name) {
  return Resolve(directory, QStringList{name}).front();
}

QStringList FolderNames::Resolve(const QString& directory, const QStringList& names) {
  const QMutexLocker locker(&indexMutex);
  const FolderIndex& index = CurrentIndex(directory);
  QStringList resolved;
  for (const QString& name : names) {
    const auto found = index.names.constFind(FoldCase(name));
    resolved.append(found == index.names.cend() || found->contains(name) ? name : found->front());
  }
  return resolved;
}

QStringList FolderNames::Refresh(const QString& directory) {
  const QMutexLocker locker(&indexMutex);
  FolderIndex& index = Indexes()[directory];
  index.stamp = FilePlatform::StampOf(directory);
  index.names.clear();
  const QStringList names = index.stamp.exists ? ListFolder(directory) : QStringList();
  for (const QString& name : names) AddName(index, name);
  return names;
}

void FolderNames::NoteCreated(const QString& directory, const QString& name) {
  const QMutexLocker locker(&indexMutex);
  AddName(CurrentIndex(directory), name);
}
