#include "history/QuoteHistory.h"

#include "base/AppError.h"
#include "base/BaseMessages.h"
#include "base/Clock.h"
#include "base/Numbers.h"
#include "files/FileMessages.h"
#include "files/FolderNames.h"
#include "files/TextFile.h"
#include "history/HistoryCommit.h"
#include "history/HistoryMessages.h"
#include "history/QuoteNumbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

void SetHeadersToEntryCount(QuoteHistoryLines& lines) {
  lines.QuoteLines[0] = QString::number(lines.QuoteLines.size() - 1);
  lines.RetrievalTimes[0] = QString::number(lines.RetrievalTimes.size() - 1);
}

QuoteHistoryLines CheckedLines(const QString& symbol, const QuoteHistoryPaths& paths, const HistoryFileBytes& files) {
  if (!files.Quotes && !files.Times) return {{QStringLiteral("0")}, {QStringLiteral("0")}};
  QuoteHistoryLines lines{files.Quotes ? DecodeAnsiLines(*files.Quotes) : QStringList(),
                          files.Times ? DecodeAnsiLines(*files.Times) : QStringList()};
  HistoryShape shape;
  shape.HasQuotes = files.Quotes.has_value();
  shape.HasTimes = files.Times.has_value();
  shape.QuoteLineCount = lines.QuoteLines.size();
  shape.TimeLineCount = lines.RetrievalTimes.size();
  shape.QuoteHeader = lines.QuoteLines.value(0);
  shape.TimeHeader = lines.RetrievalTimes.value(0);
  CheckHistoryShape(symbol, paths, shape);
  return lines;
}

QString CannotOpenHistoryFile(const QString& path, int error) {
  return Messages::CannotOpenFile(path, FilePlatform::ErrorText(error));
}

// Opens a history file for reading; a file that is not open when it does not exist. Opening never waits
// on a pipe; the read refuses anything but an ordinary file.
FilePlatform::File OpenHistoryFile(const QString& path) {
  FilePlatform::File file = FilePlatform::File::OpenForReading(path);
  if (!file.IsOpen() && !FilePlatform::IsNotFound(file.Error())) {
    throw AppError(CannotOpenHistoryFile(path, file.Error()));
  }
  return file;
}

std::optional<QByteArray> ReadHistoryFile(FilePlatform::File& file, const QString& path) {
  if (!file.IsOpen()) return std::nullopt;
  return ReadOpenFileWhole(file, path, [&path](int error) { return CannotOpenHistoryFile(path, error); });
}

// Reads both files. Each stays open while the other is read, so its inode cannot be reused meanwhile:
// when both paths still name the files that were opened, no record lay in the folder in between and
// no commit replaced either, so they belong together. std::nullopt when a commit interfered.
std::optional<HistoryFileBytes> ReadTogether(const QString& folder, const QuoteHistoryPaths& paths, bool locked) {
  FilePlatform::File quotes = OpenHistoryFile(paths.QuoteFile);
  FilePlatform::File times = OpenHistoryFile(paths.RetrievalTimeFile);
  HistoryFileBytes files;
  files.Paths = paths;
  // Stamps from the opening itself: what is read below is checked against them.
  if (quotes.IsOpen()) files.QuoteStamp = quotes.OpenedStamp();
  if (times.IsOpen()) files.TimeStamp = times.OpenedStamp();
  if (!locked && DataFolder::CommitPending(folder)) return std::nullopt;
  files.Quotes = ReadHistoryFile(quotes, paths.QuoteFile);
  files.Times = ReadHistoryFile(times, paths.RetrievalTimeFile);
  if (locked) return files;
  if (!FilePlatform::StampOf(paths.QuoteFile).SameFileAs(files.QuoteStamp) ||
      !FilePlatform::StampOf(paths.RetrievalTimeFile).SameFileAs(files.TimeStamp)) {
    return std::nullopt;
  }
  return files;
}

// Runs `change` on the history's lines while the folder is locked, and commits the files it gives.
// `change` returns the lines to add to the overflow file (empty for none).
void ChangeHistory(const QuoteHistoryStore& store, const QString& symbol,
                   const std::function<QString(QuoteHistoryLines&)>& change) {
  CheckSymbolCanNameFile(symbol);
  const QString& folder = store.DataDirectory();
  const DataFolderLock lock(folder);
  DataFolder::Recover(folder);
  const QuoteHistoryPaths paths = store.PathsOf(symbol);
  QuoteHistoryLines lines = CheckedLines(symbol, paths, QuoteHistoryStore::ReadHistoryFilesHeld(paths));
  const QString overflowLine = change(lines);
  // Everything encoded before anything is written: a line that cannot be stored stops the operation
  // while every file is still as it was.
  const QByteArray quoteBytes = EncodeAnsiLines(lines.QuoteLines);
  const QByteArray timeBytes = EncodeAnsiLines(lines.RetrievalTimes);
  const QByteArray overflowBytes = overflowLine.isEmpty() ? QByteArray() : EncodeAnsiLines({overflowLine});
  HistoryCommit commit(folder);
  if (!overflowBytes.isEmpty()) commit.Append(paths.OverflowFile, overflowBytes);
  commit.Replace(paths.QuoteFile, {quoteBytes});
  commit.Replace(paths.RetrievalTimeFile, {timeBytes});
  commit.Commit();
}

// A free name beside `path` for keeping a damaged file: "NAME.damaged", "NAME.damaged-2", ...
QString KeepingName(const QString& path) {
  const QString base = path + QStringLiteral(".damaged");
  QString candidate = base;
  for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QStringLiteral("-%1").arg(n);
  return candidate;
}

}  // namespace

void CheckSymbolCanNameFile(const QString& symbol) {
  bool safe =
      !symbol.isEmpty() && symbol != QStringLiteral(".") && symbol != QStringLiteral("..") && Ansi::CanEncode(symbol);
  for (const QChar c : symbol) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F ||
        (c.unicode() >= 0x80 && c.unicode() < 0xA0)) {
      safe = false;
    }
  }
  if (!safe) throw AppError(QStringLiteral("The symbol \"%1\" cannot name a quote history file").arg(symbol));
}

qint32 HistoryHeader(const QStringList& lines) {
  const QString header = lines.isEmpty() ? QString() : lines.front();
  const auto value = TextToInt32(header);
  if (!value) throw AppError(Messages::NotValidIntegerValue(header));
  return *value;
}

QuoteFields SplitQuoteLine(const QString& line) {
  QuoteFields fields;
  QString* targets[] = {&fields.Date, &fields.Time, &fields.Price};
  qsizetype start = 0;
  for (QString* target : targets) {
    const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
    if (tab < 0) {
      *target = line.mid(start);
      return fields;
    }
    *target = line.mid(start, tab - start);
    start = tab + 1;
  }
  fields.Change = line.mid(start);
  return fields;
}

QString ManualQuoteLine(QDate day, const QString& price, const QString& change, const Locale& locale) {
  return ShortDateText(day, locale) + QStringLiteral("\t12:00AM\t") + price + QLatin1Char('\t') + change;
}

void CheckHistoryShape(const QString& symbol, const QuoteHistoryPaths& paths, const HistoryShape& shape) {
  if (!shape.HasQuotes && !shape.HasTimes) return;
  const auto damaged = [&symbol](const QString& detail) {
    return DamagedHistoryError(symbol, Messages::DamagedHistory(symbol, detail));
  };
  if (shape.HasQuotes != shape.HasTimes) {
    throw damaged(QStringLiteral("%1 is missing").arg(shape.HasQuotes ? paths.RetrievalTimeFile : paths.QuoteFile));
  }
  if (shape.QuoteLineCount == 0 || shape.TimeLineCount == 0) {
    throw damaged(
        QStringLiteral("%1 is empty").arg(shape.QuoteLineCount == 0 ? paths.QuoteFile : paths.RetrievalTimeFile));
  }
  if (shape.QuoteLineCount != shape.TimeLineCount) {
    throw damaged(QStringLiteral("%1 has %2 lines but %3 has %4")
                      .arg(paths.QuoteFile)
                      .arg(shape.QuoteLineCount)
                      .arg(paths.RetrievalTimeFile)
                      .arg(shape.TimeLineCount));
  }
  // A header that is a number but miscounts the entries is read as it stands: readers go by it and never
  // past the lines there are (a header of 0 means no data even when lines follow), and the next write
  // sets it to the count again.
  for (const QString& header : {shape.QuoteHeader, shape.TimeHeader}) {
    if (!TextToInt32(header)) throw DamagedHistoryError(symbol, Messages::NotValidIntegerValue(header));
  }
}

QString OverflowLine(const QString& retrievalTime, const QString& quoteLine) {
  return retrievalTime + QLatin1Char('\t') + quoteLine;
}

QuoteHistoryStore::QuoteHistoryStore(QString dataDirectory, Locale locale)
    : dataDirectory_(std::move(dataDirectory)), locale_(std::move(locale)) {}

QuoteHistoryPaths QuoteHistoryStore::PathsOf(const QString& symbol) const {
  CheckSymbolCanNameFile(symbol);
  const QStringList names = FolderNames::Resolve(
      dataDirectory_,
      {symbol + QStringLiteral(".SJS"), symbol + QStringLiteral(".SJT"), symbol + QStringLiteral(".SJO")});
  const QDir folder(dataDirectory_);
  return {folder.filePath(names[0]), folder.filePath(names[1]), folder.filePath(names[2])};
}

QuoteHistoryLines QuoteHistoryStore::LoadQuoteHistory(const QString& symbol) const {
  const QuoteHistoryPaths paths = PathsOf(symbol);
  QuoteHistoryLines lines;
  ReadHistoryFiles(symbol, paths,
                   [&](const HistoryFileBytes& files, bool) { lines = CheckedLines(symbol, files.Paths, files); });
  return lines;
}

void QuoteHistoryStore::ReadHistoryFiles(const QString& symbol, const QuoteHistoryPaths& paths,
                                         const std::function<void(const HistoryFileBytes&, bool)>& use) const {
  DataFolder::Open(dataDirectory_);
  std::optional<DamagedHistoryError> damage;
  if (const auto files = ReadTogether(dataDirectory_, paths, false)) {
    try {
      use(*files, false);
      return;
    } catch (const DamagedHistoryError& error) {
      // Damage seen without the lock may be a view of the folder from before another program's commit:
      // only what is read under the lock counts.
      damage = error;
    }
  }
  std::optional<DataFolderLock> lock;
  try {
    lock.emplace(dataDirectory_);
  } catch (const AppError&) {
    // A folder that cannot be locked (read-only, say): the damage is what the user needs to hear of.
    if (damage) throw *damage;
    throw;
  }
  DataFolder::Recover(dataDirectory_);
  use(ReadHistoryFilesHeld(PathsOf(symbol)), true);
}

std::optional<HistoryFileBytes> QuoteHistoryStore::ReadHistoryFilesUnlocked(const QuoteHistoryPaths& paths) const {
  return ReadTogether(dataDirectory_, paths, false);
}

void QuoteHistoryStore::FinishPendingCommit() const {
  DataFolder::Open(dataDirectory_);
  if (!DataFolder::CommitPending(dataDirectory_)) return;
  const DataFolderLock lock(dataDirectory_);
  DataFolder::Recover(dataDirectory_);
}

HistoryFileBytes QuoteHistoryStore::ReadHistoryFilesHeld(const QuoteHistoryPaths& paths) {
  return *ReadTogether(QString(), paths, true);
}

void QuoteHistoryStore::SaveQuoteHistory(const QString& symbol, const QuoteHistoryLines& lines) const {
  ChangeHistory(*this, symbol, [&lines](QuoteHistoryLines& stored) {
    stored = lines;
    return QString();
  });
}

void QuoteHistoryStore::AppendQuote(const QString& symbol, const QString& entry) const {
  ChangeHistory(*this, symbol, [this, &entry](QuoteHistoryLines& lines) {
    // Letter case is folded one UTF-16 unit for another, so only lines of the same length can be equal.
    const bool stored = std::any_of(lines.QuoteLines.cbegin(), lines.QuoteLines.cend(), [&entry](const QString& line) {
      return line.size() == entry.size() && line.compare(entry, Qt::CaseInsensitive) == 0;
    });
    QString overflowLine;
    if (stored) return overflowLine;
    lines.QuoteLines.append(entry);
    lines.RetrievalTimes.append(RetrievalTimeText(DateTimeToValue(Clock::Now()), locale_));
    SetHeadersToEntryCount(lines);
    if (lines.QuoteLines.size() == OverflowLength) {
      overflowLine = OverflowLine(lines.RetrievalTimes[1], lines.QuoteLines[1]);
      lines.QuoteLines.removeAt(1);
      lines.RetrievalTimes.removeAt(1);
      SetHeadersToEntryCount(lines);
    }
    return overflowLine;
  });
}

void QuoteHistoryStore::InsertQuoteByDay(const QString& symbol, qint32 day, const QString& entry) const {
  InsertQuotesByDay(symbol, [day, &entry](const QuoteHistoryLines&) { return std::vector<DayEntry>{{day, entry}}; });
}

void QuoteHistoryStore::InsertQuotesByDay(
    const QString& symbol, const std::function<std::vector<DayEntry>(const QuoteHistoryLines&)>& choose) const {
  ChangeHistory(*this, symbol, [this, &choose](QuoteHistoryLines& lines) {
    for (const DayEntry& inserted : choose(lines)) {
      qsizetype k = lines.RetrievalTimes.size() - 1;
      while (k >= 1 && inserted.Day < DayOfRetrievalTime(lines.RetrievalTimes[k], locale_)) --k;
      lines.RetrievalTimes.insert(k + 1, QString::number(inserted.Day));
      lines.QuoteLines.insert(k + 1, inserted.Entry);
    }
    SetHeadersToEntryCount(lines);
    return QString();
  });
}

QStringList QuoteHistoryStore::RepairQuoteHistory(const QString& symbol) const {
  CheckSymbolCanNameFile(symbol);
  const DataFolderLock lock(dataDirectory_);
  DataFolder::Recover(dataDirectory_);
  const QuoteHistoryPaths paths = PathsOf(symbol);
  const HistoryFileBytes files = ReadHistoryFilesHeld(paths);
  const QStringList quotes = files.Quotes ? DecodeAnsiLines(*files.Quotes) : QStringList();
  const QStringList times = files.Times ? DecodeAnsiLines(*files.Times) : QStringList();
  const qsizetype entries = std::max<qsizetype>(0, std::min(quotes.size(), times.size()) - 1);
  QuoteHistoryLines mended{{QStringLiteral("0")}, {QStringLiteral("0")}};
  mended.QuoteLines.append(quotes.mid(1, entries));
  mended.RetrievalTimes.append(times.mid(1, entries));
  SetHeadersToEntryCount(mended);
  const QByteArray quoteBytes = EncodeAnsiLines(mended.QuoteLines);
  const QByteArray timeBytes = EncodeAnsiLines(mended.RetrievalTimes);

  HistoryCommit commit(dataDirectory_);
  QStringList kept;
  const std::pair<const std::optional<QByteArray>*, QString> damaged[] = {{&files.Quotes, paths.QuoteFile},
                                                                          {&files.Times, paths.RetrievalTimeFile}};
  for (const auto& [bytes, path] : damaged) {
    if (!bytes->has_value()) continue;
    kept.append(KeepingName(path));
    commit.Replace(kept.back(), {**bytes});
  }
  commit.Replace(paths.QuoteFile, {quoteBytes});
  commit.Replace(paths.RetrievalTimeFile, {timeBytes});
  commit.Commit();
  return kept;
}
