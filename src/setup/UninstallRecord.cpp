/*
 * Turns an uninstall record into a signed, tab-separated UTF-8 text and back, and merges the lists
 * of an older record into a newer one. UninstallRecordText writes a signature line, then one line
 * per field, repeating the kind once per list entry. ParseUninstallRecord checks the signature and
 * fills a record from the lines it recognises. MergeRecord appends missing list entries and leaves
 * the single-valued fields alone.
 */
#include "UninstallRecord.h"

#include "DesktopFiles.h"
#include "SetupMessages.h"
#include "base/AppError.h"
#include "files/TextFile.h"

namespace {

// This must be the first line of every record: ParseUninstallRecord rejects any text whose first
// line differs.
QString Signature() { return QStringLiteral("Zelmoor uninstall record 1"); }

// Fields are separated by tabs and escaped as the values of a desktop entry (tabs and line ends included).
QString Line(const QStringList& fields) {
  QStringList escaped;
  for (const QString& field : fields) escaped.append(EscapeDesktopValue(field));
  // Every line ends in '\n', so a field pair such as {"File", "/a"} becomes "File", a tab, "/a"
  // and a line end.
  return escaped.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

// Keeps the existing order of `list` and appends the new items in their own order. Duplicates
// inside `more` collapse into one, because the first copy added makes `contains` true for the
// rest.
void AppendMissing(QStringList& list, const QStringList& more) {
  for (const QString& item : more) {
    if (!list.contains(item)) list.append(item);
  }
}

}  // namespace

// Single-valued fields are always written, even when empty. List fields give one line per entry in
// list order, so folders stay parents-first and files stay in write order when read back.
QByteArray UninstallRecordText(const UninstallRecord& record) {
  QString text = Signature() + QLatin1Char('\n');
  text += Line({QStringLiteral("Product"), record.product});
  text += Line({QStringLiteral("Version"), record.version});
  text += Line({QStringLiteral("Publisher"), record.publisher});
  text += Line({QStringLiteral("InstallLocation"), record.installFolder});
  text += Line({QStringLiteral("MenuFolder"), record.menuFolder});
  text += Line({QStringLiteral("ConfigFolder"), record.configFolder});
  text += Line({QStringLiteral("DesktopFolder"), record.desktopFolder});
  for (const QString& folder : record.dataFolders) text += Line({QStringLiteral("DataFolder"), folder});
  for (const QString& folder : record.folders) text += Line({QStringLiteral("Folder"), folder});
  for (const QString& file : record.files) text += Line({QStringLiteral("File"), file});
  for (const Association& a : record.associations) {
    text += Line({QStringLiteral("Association"), a.listFile, a.mimeType, a.desktopId});
  }
  return text.toUtf8();
}

UninstallRecord ParseUninstallRecord(const QByteArray& text, const QString& path) {
  const QStringList lines = SplitLines(QString::fromUtf8(text));
  // Throws only on empty text or a wrong first line; nothing after the signature causes rejection.
  if (lines.isEmpty() || lines.front() != Signature()) throw AppError(Messages::NotAnUninstallRecord(path));
  UninstallRecord record;
  for (const QString& line : lines.mid(1)) {
    // The line is split before fields are unescaped, so an escaped tab inside a value stays within
    // its field.
    QStringList fields = line.split(QLatin1Char('\t'));
    for (QString& field : fields) field = UnescapeDesktopValue(field);
    const QString& kind = fields.front();
    // A two-field line with an unknown kind, or a line with any other field count, is passed over.
    // A repeated single-valued kind keeps its last value.
    if (fields.size() == 2) {
      const QString& value = fields[1];
      if (kind == QStringLiteral("Product")) record.product = value;
      if (kind == QStringLiteral("Version")) record.version = value;
      if (kind == QStringLiteral("Publisher")) record.publisher = value;
      if (kind == QStringLiteral("InstallLocation")) record.installFolder = value;
      if (kind == QStringLiteral("MenuFolder")) record.menuFolder = value;
      if (kind == QStringLiteral("ConfigFolder")) record.configFolder = value;
      if (kind == QStringLiteral("DesktopFolder")) record.desktopFolder = value;
      if (kind == QStringLiteral("DataFolder")) record.dataFolders.append(value);
      if (kind == QStringLiteral("Folder")) record.folders.append(value);
      if (kind == QStringLiteral("File")) record.files.append(value);
    } else if (fields.size() == 4 && kind == QStringLiteral("Association")) {
      record.associations.append({fields[1], fields[2], fields[3]});
    }
  }
  return record;
}

UninstallRecord ReadUninstallRecord(const QString& path) { return ParseUninstallRecord(ReadFileBytes(path), path); }

// Only the list fields are merged; product, version and the single-valued folders of `record` stay
// as they are. Associations are compared on all three members through the defaulted ==.
void MergeRecord(UninstallRecord& record, const UninstallRecord& older) {
  AppendMissing(record.dataFolders, older.dataFolders);
  AppendMissing(record.folders, older.folders);
  AppendMissing(record.files, older.files);
  for (const Association& association : older.associations) {
    if (!record.associations.contains(association)) record.associations.append(association);
  }
}
