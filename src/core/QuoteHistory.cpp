/*
 * Reads and writes a symbol's quote history as two parallel lists, quote lines and retrieval
 * times, each led by a header holding the entry count. Every store operation gets the files from
 * PathsOf, which first refuses symbols unfit to name a file. It then loads and cross-checks both
 * files through LoadLines, edits the lists, resets both headers and encodes everything before any
 * write, so an unstorable character changes no file. Writes go through WriteFilesAtomically;
 * AppendQuote may first append the oldest entry to the overflow file.
 */
#include "QuoteHistory.h"

#include "AppError.h"
#include "Clock.h"
#include "Messages.h"
#include "Numbers.h"
#include "QuoteNumbers.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The line is encoded before the file is opened, so an unstorable character writes nothing; append
// mode adds the CRLF-ended line after what is there.
void AppendOverflowLine(const QString& path, const QString& line) {
  const auto bytes = Ansi::Encode(line + QStringLiteral("\r\n"));
  if (!bytes) throw AppError(QStringLiteral("The quote \"%1\" holds a character that cannot be stored").arg(line));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) throw AppError(FileErrorText(file));
  WriteAll(file, *bytes);
}

// Index 0 must hold the header. For example, a list of three lines gets the header "2".
void SetHeadersToEntryCount(QuoteHistoryLines& lines) {
  lines.QuoteLines[0] = QString::number(lines.QuoteLines.size() - 1);
  lines.RetrievalTimes[0] = QString::number(lines.RetrievalTimes.size() - 1);
}

QuoteHistoryLines LoadLines(const QString& symbol, const QuoteHistoryPaths& paths) {
  const bool hasQuotes = QFileInfo::exists(paths.QuoteFile);
  const bool hasTimes = QFileInfo::exists(paths.RetrievalTimeFile);
  // A symbol with neither file is an empty history, holding only the two headers "0".
  if (!hasQuotes && !hasTimes) return {{QStringLiteral("0")}, {QStringLiteral("0")}};
  if (hasQuotes != hasTimes) {
    throw AppError(Messages::DamagedHistory(
        symbol, QStringLiteral("%1 is missing").arg(hasQuotes ? paths.RetrievalTimeFile : paths.QuoteFile)));
  }
  QuoteHistoryLines lines{ReadAnsiLines(paths.QuoteFile), ReadAnsiLines(paths.RetrievalTimeFile)};
  if (lines.QuoteLines.isEmpty() || lines.RetrievalTimes.isEmpty()) {
    throw AppError(Messages::DamagedHistory(
        symbol,
        QStringLiteral("%1 is empty").arg(lines.QuoteLines.isEmpty() ? paths.QuoteFile : paths.RetrievalTimeFile)));
  }
  // Equal line counts keep entry i at the same index in both lists, which every edit below relies
  // on.
  if (lines.QuoteLines.size() != lines.RetrievalTimes.size()) {
    throw AppError(Messages::DamagedHistory(symbol, QStringLiteral("%1 has %2 lines but %3 has %4")
                                              .arg(paths.QuoteFile)
                                              .arg(lines.QuoteLines.size())
                                              .arg(paths.RetrievalTimeFile)
                                              .arg(lines.RetrievalTimes.size())));
  }
  // A header that is a number but miscounts the entries is read as it stands: readers go by it and never
  // past the lines there are (a header of 0 means no data even when lines follow), and the next write
  // sets it to the count again.
  HistoryHeader(lines.QuoteLines);
  // Both calls are made only for their check: a header that is not a number throws, and the value
  // is discarded.
  HistoryHeader(lines.RetrievalTimes);
  return lines;
}

// Both files' new contents, encoded before anything is written: a line that cannot be stored stops the
// operation while every file is still as it was.
std::vector<FileContents> EncodeHistory(const QuoteHistoryPaths& paths, const QuoteHistoryLines& lines) {
  return {{paths.QuoteFile, EncodeAnsiLines(lines.QuoteLines)},
          {paths.RetrievalTimeFile, EncodeAnsiLines(lines.RetrievalTimes)}};
}

}  // namespace

void CheckSymbolCanNameFile(const QString& symbol) {
  bool safe =
      !symbol.isEmpty() && symbol != QStringLiteral(".") && symbol != QStringLiteral("..") && Ansi::CanEncode(symbol);
  // Slashes could leave the data folder; C0 controls, DEL and 0x80..0x9F are refused here even
  // though Ansi::CanEncode accepts some of them.
  for (const QChar c : symbol) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F ||
        (c.unicode() >= 0x80 && c.unicode() < 0xA0)) {
      safe = false;
    }
  }
  if (!safe) throw AppError(QStringLiteral("The symbol \"%1\" cannot name a quote history file").arg(symbol));
}

qint32 HistoryHeader(const QStringList& lines) {
  // An empty list is checked as an empty header text.
  const QString header = lines.isEmpty() ? QString() : lines.front();
  const auto value = TextToInt32(header);
  if (!value) throw AppError(Messages::NotValidIntegerValue(header));
  return *value;
}

// Fields are filled in order up to the next TAB. For example, "a\tb" gives Date "a" and Time "b",
// with Price and Change empty. Change keeps any further TABs: "d\tt\tp\tc\tx" gives Change "c\tx".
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
  // The fixed time "12:00AM" is what a manual whole-day entry carries in place of a download time.
  return ShortDateText(day, locale) + QStringLiteral("\t12:00AM\t") + price + QLatin1Char('\t') + change;
}

QuoteHistoryStore::QuoteHistoryStore(QString dataDirectory, Locale locale)
    : dataDirectory_(std::move(dataDirectory)), locale_(std::move(locale)) {}

QuoteHistoryPaths QuoteHistoryStore::PathsOf(const QString& symbol) const {
  CheckSymbolCanNameFile(symbol);
  // The three names differ only in extension; each resolves on its own, so an existing file keeps
  // its stored letter case.
  return {ResolvePathIgnoringCase(dataDirectory_, symbol + QStringLiteral(".SJS")),
          ResolvePathIgnoringCase(dataDirectory_, symbol + QStringLiteral(".SJT")),
          ResolvePathIgnoringCase(dataDirectory_, symbol + QStringLiteral(".SJO"))};
}

QuoteHistoryLines QuoteHistoryStore::LoadQuoteHistory(const QString& symbol) const {
  return LoadLines(symbol, PathsOf(symbol));
}

void QuoteHistoryStore::SaveQuoteHistory(const QString& symbol, const QuoteHistoryLines& lines) const {
  WriteFilesAtomically(EncodeHistory(PathsOf(symbol), lines));
}

void QuoteHistoryStore::AppendQuote(const QString& symbol, const QString& entry) const {
  const QuoteHistoryPaths paths = PathsOf(symbol);
  QuoteHistoryLines lines = LoadLines(symbol, paths);

  // Letter case is folded one UTF-16 unit for another, so only lines of the same length can be equal.
  const bool stored = std::any_of(lines.QuoteLines.cbegin(), lines.QuoteLines.cend(), [&entry](const QString& line) {
    // A line already stored leaves the lists unchanged, but they are still encoded and written
    // below.
    return line.size() == entry.size() && line.compare(entry, Qt::CaseInsensitive) == 0;
  });
  QString overflowLine;
  if (!stored) {
    lines.QuoteLines.append(entry);
    lines.RetrievalTimes.append(RetrievalTimeText(DateTimeToValue(Clock::Now()), locale_));
    SetHeadersToEntryCount(lines);
    // Before the append, 4998 entries give a size of 4999. The append makes 5000, so the entry at
    // index 1 is moved out as "time TAB quote" and 4998 entries remain.
    if (lines.QuoteLines.size() == OverflowLength) {
      overflowLine = lines.RetrievalTimes[1] + QLatin1Char('\t') + lines.QuoteLines[1];
      lines.QuoteLines.removeAt(1);
      lines.RetrievalTimes.removeAt(1);
      SetHeadersToEntryCount(lines);
    }
  }
  // Encoding comes before the overflow append, so an unstorable character stops the operation
  // before any file changes.
  const std::vector<FileContents> files = EncodeHistory(paths, lines);
  if (!overflowLine.isEmpty()) AppendOverflowLine(paths.OverflowFile, overflowLine);
  WriteFilesAtomically(files);
}

void QuoteHistoryStore::InsertQuoteByDay(const QString& symbol, qint32 day, const QString& entry) const {
  const QuoteHistoryPaths paths = PathsOf(symbol);
  QuoteHistoryLines lines = LoadLines(symbol, paths);

  // The scan runs back from the newest entry and stops at the last entry whose day is not later
  // than the new day. For example, header plus days 10 and 12 with day 11: k goes from 2 to 1, and
  // the entry lands at index 2. A k of 0 puts it first.
  qsizetype k = lines.RetrievalTimes.size() - 1;
  while (k >= 1 && day < DayOfRetrievalTime(lines.RetrievalTimes[k], locale_)) --k;
  lines.RetrievalTimes.insert(k + 1, QString::number(day));
  lines.QuoteLines.insert(k + 1, entry);
  SetHeadersToEntryCount(lines);
  WriteFilesAtomically(EncodeHistory(paths, lines));
}
