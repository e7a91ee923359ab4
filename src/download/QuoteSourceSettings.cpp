/*
 * Keeps the quote download settings in one INI file through QSettings: the user's source
 * descriptions as compact JSON, the active source and the order, and three tables keyed by source
 * name for own symbols, daily request counts and keys. Each table is a QSettings array that
 * ReadTable reads whole and WriteTable rewrites whole, so every change reads the rows, edits them
 * in memory and writes them all back. Every public setter ends with Save, which makes the file
 * owner-only and syncs it; until then changes live only in the QSettings object. Renaming or
 * removing a user source also rewrites the three tables so their rows follow the source's name.
 */
#include "download/QuoteSourceSettings.h"

#include "base/AppError.h"
#include "download/DownloadMessages.h"
#include "download/QuoteKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Names of keys and arrays inside the INI file; renaming one leaves values in existing files
// unread under the old name.
const QString UserSourcesTable = QStringLiteral("QuoteSources/User");
const QString SymbolsTable = QStringLiteral("QuoteSources/Symbols");
const QString RequestsTable = QStringLiteral("QuoteSources/RequestsMade");
const QString KeysTable = QStringLiteral("QuoteSources/Keys");
const QString ActiveKey = QStringLiteral("QuoteSources/Active");
const QString OrderKey = QStringLiteral("QuoteSources/Order");
const QString ProxyKey = QStringLiteral("QuoteSources/Proxy");

// Each list gives the field names of an array entry in order, so index c of a row is column c
// here; the source name is always at index 0 in the three source tables.
const QStringList DescriptionColumns{QStringLiteral("Description")};
const QStringList SymbolColumns{QStringLiteral("Source"), QStringLiteral("Symbol"), QStringLiteral("Own")};
const QStringList RequestColumns{QStringLiteral("Source"), QStringLiteral("Day"), QStringLiteral("Count")};
const QStringList KeyColumns{QStringLiteral("Source"), QStringLiteral("Key")};

// The tables whose rows belong to a source, named in their first column.
struct SourceTable {
  // These are references to the constants above, not copies; those constants are defined earlier
  // in this file, so they exist before SourceTables binds to them.
  const QString& Name;
  const QStringList& Columns;
};
// The tables that a rename or a removal of a source must rewrite; the user sources table is
// handled apart because its rows hold JSON, not a name.
const SourceTable SourceTables[] = {
    {SymbolsTable, SymbolColumns}, {RequestsTable, RequestColumns}, {KeysTable, KeyColumns}};

// Read and write for the owner; group and others get no access.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A description the parser rejects with AppError becomes nullopt, so one unreadable entry does not
// stop the others from loading; other exceptions pass through.
std::optional<QuoteSource> ReadDescription(const QString& json) {
  try {
    return QuoteSourceFromJson(json.toUtf8());
  } catch (const AppError&) {
    return std::nullopt;
  }
}

QString CompactJson(const QuoteSource& source) {
  // One line in the file: the indented form is for the files users share.
  // Compacted as JSON, not as text: blanks inside the description's texts stay as they are.
  return QString::fromUtf8(QJsonDocument::fromJson(QuoteSourceToJson(source)).toJson(QJsonDocument::Compact));
}

}  // namespace

// GenericConfigLocation is the user's configuration folder, for instance ~/.config on Linux; the
// folder need not exist yet, because Save creates it.
QString QuoteSourceSettings::DefaultFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Zelmoor Technologies/Zelmoor Stocks.conf");
}

// A missing file reads as empty: every table has no rows and every key is empty.
QuoteSourceSettings::QuoteSourceSettings(const QString& file)
    : file_(file), settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

QuoteSourceSettings::~QuoteSourceSettings() = default;

// ---- Tables: arrays of rows in the file ----

QuoteSourceSettings::Table QuoteSourceSettings::ReadTable(const QString& name, const QStringList& columns) const {
  Table rows;
  // beginReadArray returns the stored size, 0 for an array not in the file; each row gets one
  // entry per column, empty where the entry lacks that value, so callers can index rows by column
  // position.
  const int count = settings_->beginReadArray(name);
  for (int i = 0; i < count; ++i) {
    settings_->setArrayIndex(i);
    QStringList row;
    for (const QString& column : columns) row.append(settings_->value(column).toString());
    rows.append(row);
  }
  settings_->endArray();
  return rows;
}

void QuoteSourceSettings::WriteTable(const QString& name, const QStringList& columns, const Table& rows) {
  // Removing the old array first drops entries past the new size; without it, shrinking 3 rows to
  // 1 would leave entries 2 and 3 in the file, unread but still there.
  settings_->remove(name);
  settings_->beginWriteArray(name, int(rows.size()));
  for (int i = 0; i < rows.size(); ++i) {
    settings_->setArrayIndex(i);
    // A row shorter than the columns writes empty strings for the missing ones.
    for (int c = 0; c < columns.size(); ++c) settings_->setValue(columns[c], rows[i].value(c));
  }
  settings_->endArray();
}

void QuoteSourceSettings::Save() {
  // The file is made readable by its owner alone before anything is written into it; every later write
  // keeps the permissions of the file it replaces.
  const QFileInfo info(file_);
  // Creates any missing parent folders, so the default file works on a first run.
  QDir().mkpath(info.absolutePath());
  if (!info.exists()) {
    QFile create(file_);
    if (create.open(QIODevice::WriteOnly)) create.close();
  }
  QFile::setPermissions(file_, OwnerOnly);
  settings_->sync();
  // Any write error QSettings reports becomes an AppError naming the file.
  if (settings_->status() != QSettings::NoError) throw AppError(Messages::QuoteSettingsNotWritten(file_));
}

// ---- Sources ----

QList<QuoteSource> QuoteSourceSettings::UserSources() const {
  QList<QuoteSource> sources;
  for (const QStringList& row : ReadTable(UserSourcesTable, DescriptionColumns)) {
    if (const auto source = ReadDescription(row.value(0))) sources.append(*source);
  }
  return sources;
}

// Built-in sources come first, so Find returns the built-in one when a user source shares its
// name; each call reads the user table again.
QList<QuoteSource> QuoteSourceSettings::AllSources() const { return BuiltInQuoteSources() + UserSources(); }

// The comparison is exact and case-sensitive, and the first match wins.
std::optional<QuoteSource> QuoteSourceSettings::Find(const QString& name) const {
  for (const QuoteSource& source : AllSources()) {
    if (source.Name == name) return source;
  }
  return std::nullopt;
}

bool QuoteSourceSettings::IsBuiltIn(const QString& name) { return FindBuiltInQuoteSource(name) != nullptr; }

void QuoteSourceSettings::SaveUserSource(const QString& oldName, const QuoteSource& source) {
  // Validation runs first, so an unusable description leaves the file untouched.
  CheckQuoteSource(source);
  if (IsBuiltIn(oldName)) throw AppError(Messages::BuiltInQuoteSourceUnchangeable());
  // renamed is false for a new source (empty oldName) and for an edit that keeps the name. With
  // oldName "Mine" and new name "Mine2" it is true and "Mine2" must be free; an edit keeping
  // "Mine" skips the check, since Find would find the source itself.
  const bool renamed = !oldName.isEmpty() && oldName != source.Name;
  if ((oldName.isEmpty() || renamed) && Find(source.Name)) throw AppError(Messages::QuoteSourceNameTaken(source.Name));
  // The proxy's login is kept under a name of its own.
  if (IsBuiltIn(source.Name) || source.Name == QuoteKeys::ProxyLogin)
    throw AppError(Messages::QuoteSourceNameTaken(source.Name));

  // Every stored row whose description names oldName is replaced; when none does, the source is
  // appended as a new row. Rows that do not parse are written back unchanged.
  Table rows = ReadTable(UserSourcesTable, DescriptionColumns);
  bool replaced = false;
  for (QStringList& row : rows) {
    const auto stored = ReadDescription(row.value(0));
    if (!oldName.isEmpty() && stored && stored->Name == oldName) {
      row = QStringList{CompactJson(source)};
      replaced = true;
    }
  }
  if (!replaced) rows.append(QStringList{CompactJson(source)});
  WriteTable(UserSourcesTable, DescriptionColumns, rows);

  // A rename carries the active key, the order and the first column of each source table to the
  // new name, so symbols, counts and keys follow it.
  if (renamed) {
    if (settings_->value(ActiveKey).toString() == oldName) settings_->setValue(ActiveKey, source.Name);
    QStringList order = settings_->value(OrderKey).toStringList();
    // The pattern is anchored and escaped, so only entries equal to oldName change: renaming "A.B"
    // leaves "AxB" and "A.B2" alone.
    order.replaceInStrings(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(oldName))),
                           source.Name);
    settings_->setValue(OrderKey, order);
    for (const SourceTable& table : SourceTables) {
      Table moved = ReadTable(table.Name, table.Columns);
      for (QStringList& row : moved) {
        if (row.value(0) == oldName) row[0] = source.Name;
      }
      WriteTable(table.Name, table.Columns, moved);
    }
  }
  // All the writes above reach the file in this one sync.
  Save();
}

void QuoteSourceSettings::RemoveUserSource(const QString& name) {
  // A name no user source has still clears the active key, the order entries and the table rows
  // under that name.
  if (IsBuiltIn(name)) throw AppError(Messages::BuiltInQuoteSourceUnchangeable());
  Table rows = ReadTable(UserSourcesTable, DescriptionColumns);
  rows.removeIf([&name](const QStringList& row) {
    const auto stored = ReadDescription(row.value(0));
    return stored && stored->Name == name;
  });
  WriteTable(UserSourcesTable, DescriptionColumns, rows);
  // With the active key gone, ActiveSourceName falls back to the first known source of the order,
  // then to the default.
  if (settings_->value(ActiveKey).toString() == name) settings_->remove(ActiveKey);
  QStringList order = settings_->value(OrderKey).toStringList();
  order.removeAll(name);
  settings_->setValue(OrderKey, order);
  for (const SourceTable& table : SourceTables) {
    Table kept = ReadTable(table.Name, table.Columns);
    kept.removeIf([&name](const QStringList& row) { return row.value(0) == name; });
    WriteTable(table.Name, table.Columns, kept);
  }
  Save();
}

QString QuoteSourceSettings::ActiveSourceName() const {
  const QString chosen = settings_->value(ActiveKey).toString();
  // An empty or unknown stored name falls through to the order.
  if (!chosen.isEmpty() && Find(chosen)) return chosen;
  // The chosen source is gone: the next one of the order takes its place.
  for (const QString& name : settings_->value(OrderKey).toStringList()) {
    if (Find(name)) return name;
  }
  return DefaultQuoteSourceName();
}

QuoteSource QuoteSourceSettings::ActiveSource() const {
  // value_or covers a default name that Find does not know; front() needs at least one built-in
  // source.
  return Find(ActiveSourceName()).value_or(BuiltInQuoteSources().front());
}

void QuoteSourceSettings::SetActiveSourceName(const QString& name) {
  // A source already in the order comes to its front; another takes the place of the first.
  QStringList order = settings_->value(OrderKey).toStringList();
  // With order A,B,C, choosing C gives C,A,B; choosing D gives D,B,C, dropping the former first;
  // with an empty order, D alone. SetSourceOrder then stores D as active and saves.
  if (order.contains(name))
    order.removeAll(name);
  else if (!order.isEmpty())
    order.removeFirst();
  order.prepend(name);
  SetSourceOrder(order);
}

QStringList QuoteSourceSettings::SourceOrder() const {
  // The active source leads even when the stored order does not begin with it; repeats and names
  // Find does not know are skipped. Active B with stored A,B,X and X unknown gives B,A.
  QStringList order{ActiveSourceName()};
  for (const QString& name : settings_->value(OrderKey).toStringList()) {
    if (!order.contains(name) && Find(name)) order.append(name);
  }
  return order;
}

void QuoteSourceSettings::SetSourceOrder(const QStringList& names) {
  QStringList order;
  // The first occurrence is kept: A,B,A becomes A,B.
  for (const QString& name : names) {
    if (!order.contains(name)) order.append(name);
  }
  // An empty list forgets both the choice and the order, so the default source becomes active
  // again.
  if (order.isEmpty()) {
    settings_->remove(ActiveKey);
    settings_->remove(OrderKey);
  } else {
    settings_->setValue(ActiveKey, order.front());
    settings_->setValue(OrderKey, order);
  }
  Save();
}

// ---- Symbols, requests, keys ----

QHash<QString, QString> QuoteSourceSettings::OwnSymbols(const QString& source) const {
  QHash<QString, QString> symbols;
  for (const QStringList& row : ReadTable(SymbolsTable, SymbolColumns)) {
    // Rows with a blank own symbol are skipped; if two rows share a portfolio symbol,
    // QHash::insert keeps the later one.
    if (row.value(0) == source && !row.value(2).trimmed().isEmpty()) symbols.insert(row.value(1), row.value(2));
  }
  return symbols;
}

void QuoteSourceSettings::SetOwnSymbol(const QString& source, const QString& portfolioSymbol, const QString& own) {
  Table rows = ReadTable(SymbolsTable, SymbolColumns);
  // Any earlier row of this pair is dropped first, so the pair has at most one row afterwards; own
  // is stored trimmed.
  rows.removeIf([&](const QStringList& row) { return row.value(0) == source && row.value(1) == portfolioSymbol; });
  if (!own.trimmed().isEmpty()) rows.append({source, portfolioSymbol, own.trimmed()});
  WriteTable(SymbolsTable, SymbolColumns, rows);
  Save();
}

int QuoteSourceSettings::RequestsMadeOn(const QString& source, const QDate& day) const {
  for (const QStringList& row : ReadTable(RequestsTable, RequestColumns)) {
    // Days are compared as ISO text (yyyy-MM-dd), as AddRequestsMade writes them; the first match
    // is returned, and a count that does not parse reads as 0.
    if (row.value(0) == source && row.value(1) == day.toString(Qt::ISODate)) return row.value(2).toInt();
  }
  return 0;
}

void QuoteSourceSettings::AddRequestsMade(const QString& source, const QDate& day, int count) {
  // A zero or negative count changes nothing and does not write the file.
  if (count <= 0) return;
  // The total is taken before the rows go: adding 3 to a day already at 40 stores 43, while the
  // first addition on a new day starts from 0 and replaces the previous day's row.
  const int total = RequestsMadeOn(source, day) + count;
  // Only the day's count of each source is kept.
  Table rows = ReadTable(RequestsTable, RequestColumns);
  rows.removeIf([&source](const QStringList& row) { return row.value(0) == source; });
  rows.append({source, day.toString(Qt::ISODate), QString::number(total)});
  WriteTable(RequestsTable, RequestColumns, rows);
  Save();
}

QString QuoteSourceSettings::ProxyAddress() const { return settings_->value(ProxyKey).toString(); }

void QuoteSourceSettings::SetProxyAddress(const QString& address) {
  // A blank address removes the key, so ProxyAddress returns empty.
  if (address.trimmed().isEmpty())
    settings_->remove(ProxyKey);
  else
    settings_->setValue(ProxyKey, address.trimmed());
  Save();
}

std::optional<QString> QuoteSourceSettings::FileKey(const QString& source) const {
  for (const QStringList& row : ReadTable(KeysTable, KeyColumns)) {
    // A row with an empty key counts as no key.
    if (row.value(0) == source && !row.value(1).isEmpty()) return row.value(1);
  }
  return std::nullopt;
}

void QuoteSourceSettings::SetFileKey(const QString& source, const QString& key) {
  Table rows = ReadTable(KeysTable, KeyColumns);
  // One key row per source: any old one is replaced.
  rows.removeIf([&source](const QStringList& row) { return row.value(0) == source; });
  rows.append({source, key});
  // The file is private before the key goes in.
  Save();
  WriteTable(KeysTable, KeyColumns, rows);
  Save();
}

void QuoteSourceSettings::RemoveFileKey(const QString& source) {
  Table rows = ReadTable(KeysTable, KeyColumns);
  // removeIf returns how many rows went; with none of this source nothing is written or saved.
  if (!rows.removeIf([&source](const QStringList& row) { return row.value(0) == source; })) return;
  WriteTable(KeysTable, KeyColumns, rows);
  Save();
}

QuoteSource DownloadSource(const QuoteSourceSettings& settings, const QString& name) {
  // ZELMOOR_QUOTE_URL moves the classic service, whether Get Quotes, --source or Test asks for it.
  const QString address = qEnvironmentVariable("ZELMOOR_QUOTE_URL");
  // The environment override applies to an empty name, meaning the active source, and to the
  // classic source's name; any other name is looked up as usual.
  const bool classicMoved = !address.isEmpty() && (name.isEmpty() || name == ClassicQuoteSourceName());
  if (classicMoved) return ClassicQuoteSourceAt(address);
  if (name.isEmpty()) return settings.ActiveSource();
  if (const auto source = settings.Find(name)) return *source;
  // Reached only for a given name that Find does not know.
  throw AppError(Messages::NoQuoteSourceNamed(name));
}

QList<QuoteSource> DownloadSources(const QuoteSourceSettings& settings, const QStringList& names) {
  QList<QuoteSource> sources;
  // With the override set and no names, only the moved classic service is asked, whatever the
  // order holds.
  if (names.isEmpty() && !qEnvironmentVariable("ZELMOOR_QUOTE_URL").isEmpty()) return {DownloadSource(settings)};
  // Names resolve one by one, and an unknown name throws before any list is returned; a source
  // already in the list by name is skipped, so "A,A" asks A once.
  for (const QString& name : names.isEmpty() ? settings.SourceOrder() : names) {
    const QuoteSource source = DownloadSource(settings, name);
    const bool twice =
        std::any_of(sources.begin(), sources.end(), [&source](const QuoteSource& s) { return s.Name == source.Name; });
    if (!twice) sources.append(source);
  }
  return sources;
}

QList<QuoteSource> KeyedSourcesOnOffer(const QuoteSourceSettings& settings) {
  QList<QuoteSource> offers = settings.AllSources();
  // What is kept: sources that need a key, give a help address, and have a positive limit per day
  // or per minute. AllSources' order puts built-ins first.
  offers.removeIf([](const QuoteSource& source) {
    return !source.KeyRequired || source.KeyHelpUrl.isEmpty() ||
           (source.RequestsPerDay <= 0 && source.RequestsPerMinute <= 0);
  });
  return offers;
}

QStringList SourceNamesOfArgument(const QString& argument) {
  QStringList names;
  // SkipEmptyParts drops only empty parts; the trim check drops blank ones, so " A, ,B," gives A
  // and B.
  for (const QString& name : argument.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (!name.trimmed().isEmpty()) names.append(name.trimmed());
  }
  return names;
}
