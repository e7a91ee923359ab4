#pragma once

// The quote history of a symbol: three files in the data folder.
//   Symbol.SJS  header (number of entries), then one quote line per entry: date TAB time TAB price TAB change
//   Symbol.SJT  header, then the retrieval time of each entry (a date-time number)
//   Symbol.SJO  entries moved out of the history once it holds 4999 entries
// Every operation reads what it needs from disk and writes it back; nothing is cached. Both files of a
// history change together or not at all, whatever instant the program dies at, and two programs sharing
// the folder lose nothing (see HistoryCommit.h).

#include "base/AppError.h"
#include "base/DateTime.h"
#include "base/Locale.h"
#include "files/FilePlatform.h"
#include "history/QuoteNumbers.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Both lists include their header at index 0.
struct QuoteHistoryLines {
  QStringList QuoteLines;
  QStringList RetrievalTimes;
};

struct QuoteHistoryPaths {
  QString QuoteFile;
  QString RetrievalTimeFile;
  QString OverflowFile;
};

// A history whose files cannot be read as one: only one of them exists, one is empty, their line counts
// differ, or a header is not a number. Such a history can be repaired (RepairQuoteHistory).
class DamagedHistoryError : public AppError {
 public:
  DamagedHistoryError(QString symbol, const QString& message) : AppError(message), symbol_(std::move(symbol)) {}
  const QString& Symbol() const { return symbol_; }

 private:
  QString symbol_;
};

// The two files' bytes as read together (std::nullopt for a file that does not exist), with the stamp
// each had, so that a writer can tell later whether they were replaced since.
struct HistoryFileBytes {
  QuoteHistoryPaths Paths;
  std::optional<QByteArray> Quotes;
  std::optional<QByteArray> Times;
  FilePlatform::FileStamp QuoteStamp;
  FilePlatform::FileStamp TimeStamp;
};

// What the damage rules look at: which files exist, their numbers of lines and their headers.
struct HistoryShape {
  bool HasQuotes = false;
  bool HasTimes = false;
  qsizetype QuoteLineCount = 0;
  qsizetype TimeLineCount = 0;
  QString QuoteHeader;
  QString TimeHeader;
};
// Throws DamagedHistoryError naming the symbol and the file at fault when the shape is damaged.
void CheckHistoryShape(const QString& symbol, const QuoteHistoryPaths& paths, const HistoryShape& shape);

class QuoteHistoryStore {
 public:
  // A history at this length (header and 4999 entries) moves its oldest entry to the overflow file.
  static constexpr int OverflowLength = 5000;

  QuoteHistoryStore(QString dataDirectory, Locale locale);

  // The symbol's two lists; a symbol without files has the single line "0" in each. A damaged history is
  // never read: AppError naming the symbol when the two files disagree (only one exists, or their line
  // counts differ), one of them is empty, or a header is not the number of entries that follow it
  // ("'x' is not a valid integer value" when it is not a number at all).
  QuoteHistoryLines LoadQuoteHistory(const QString& symbol) const;
  // Writes both files, each either whole or not at all.
  void SaveQuoteHistory(const QString& symbol, const QuoteHistoryLines& lines) const;
  // Adds a downloaded quote stamped with the current date and time, unless the same line (letter case
  // ignored) is stored already; applies the 5000-line rule. Both files are written in either case.
  void AppendQuote(const QString& symbol, const QString& entry) const;
  // Inserts a quote for a whole day after every entry of that day or earlier.
  void InsertQuoteByDay(const QString& symbol, qint32 day, const QString& entry) const;
  // Inserts the quotes `choose` picks, each as InsertQuoteByDay does, by one commit: `choose` is handed the
  // history as it stands while the folder is locked, so what it picks cannot be overtaken by another program.
  struct DayEntry {
    qint32 Day;
    QString Entry;
  };
  void InsertQuotesByDay(const QString& symbol,
                         const std::function<std::vector<DayEntry>(const QuoteHistoryLines&)>& choose) const;

  // Mends a damaged history: the entries both files hold (as many as the shorter has) are kept with
  // headers that count them; each damaged file is first kept beside it under a new name (returned).
  QStringList RepairQuoteHistory(const QString& symbol) const;

  // Hands `use` both files of a history as they stood together at one instant, read without the folder's
  // lock. When a commit ran meanwhile, or `use` finds the files damaged (throws DamagedHistoryError), they
  // are read again holding the lock (after finishing a commit that a program left when it died) and handed
  // over once more, with `locked` true: `use` must then not let other commands run.
  void ReadHistoryFiles(const QString& symbol, const QuoteHistoryPaths& paths,
                        const std::function<void(const HistoryFileBytes& files, bool locked)>& use) const;
  // One try of the read above, without the lock and without handing anything on: the files as they stood
  // together, or std::nullopt when a commit ran meanwhile. Several threads may call it at once, once
  // DataFolder::Open has opened the folder.
  std::optional<HistoryFileBytes> ReadHistoryFilesUnlocked(const QuoteHistoryPaths& paths) const;
  // For a reader of one file alone: finishes a commit that a program left when it died.
  void FinishPendingCommit() const;
  // The same, for a caller that holds the folder's lock.
  static HistoryFileBytes ReadHistoryFilesHeld(const QuoteHistoryPaths& paths);

  // The files of a symbol; an existing file whose name differs only in letter case is that file.
  // Throws AppError for a symbol that cannot name a file.
  QuoteHistoryPaths PathsOf(const QString& symbol) const;

  const QString& DataDirectory() const { return dataDirectory_; }
  const Locale& UserLocale() const { return locale_; }

 private:
  QString dataDirectory_;
  Locale locale_;
};

// Refuses, with a clear error, a symbol that cannot safely name a file in the data folder: empty, "." or
// "..", holding "/", "\" or a control character, or a character outside Windows-1252.
void CheckSymbolCanNameFile(const QString& symbol);

// The line the overflow file gets for an entry moved out of the history.
QString OverflowLine(const QString& retrievalTime, const QString& quoteLine);

// The number of entries a history's header announces ("'x' is not a valid integer value" otherwise).
qint32 HistoryHeader(const QStringList& lines);

// The four fields of a quote line: date, time, price, and everything after the third TAB. Fields
// missing from a short line come out empty.
struct QuoteFields {
  QString Date;
  QString Time;
  QString Price;
  QString Change;
};
QuoteFields SplitQuoteLine(const QString& line);

// The quote line of a manual entry: the day in the short date format, "12:00AM", the price and the change.
QString ManualQuoteLine(QDate day, const QString& price, const QString& change, const Locale& locale);
