#pragma once

// The quote history of a symbol: three files in the data folder.
//   Symbol.SJS  header (number of entries), then one quote line per entry: date TAB time TAB price TAB change
//   Symbol.SJT  header, then the retrieval time of each entry (a date-time number)
//   Symbol.SJO  entries moved out of the history once it holds 4999 entries
// Every operation reads what it needs from disk and writes it back; nothing is cached.

#include "DateTime.h"
#include "Locale.h"
#include "QuoteNumbers.h"

#include <QString>
#include <QStringList>

#include <optional>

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
