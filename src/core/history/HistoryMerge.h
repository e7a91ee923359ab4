#pragma once

// Past daily closes from a quote source, merged into the quote histories as ordinary entries: one entry per
// trading day, as a download of that day's close would have stored it (date "M/D/YYYY", the session's close
// time in the exchange's zone, the close as traded, the change from the previous close, retrieval time that
// day at that close time). Entries already stored are never changed or reordered: a day that holds an entry
// gets no second one. The history never passes 4,999 entries this way: new entries that do not fit go to
// the overflow file, oldest first, as if they had been stored and moved out. All histories of one run are
// put in place by one commit under the data folder's lock.

#include "history/QuoteHistory.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <vector>

// A day's close as the source sends it (already adjusted for later splits when the source does so).
struct DailyClose {
  QDate Day;
  QString Close;  // a plain decimal text: "239.65"

  bool operator==(const DailyClose&) const = default;
};

// A split on its day: Ratio new shares per old one (4 for a 4:1 split, 0.1 for 1:10).
struct StockSplitEvent {
  QDate Day;
  double Ratio = 1;

  bool operator==(const StockSplitEvent&) const = default;
};

// A dividend per share on its ex-date, in the currency of the prices where the source names it.
struct DividendEvent {
  QDate Day;
  QString Amount;  // a plain decimal text
  QString Currency;

  bool operator==(const DividendEvent&) const = default;
};

struct DailyHistory {
  QString Symbol;
  QList<DailyClose> Closes;  // oldest first, one per day
  QList<StockSplitEvent> Splits;
  bool SplitAdjusted = false;  // the closes are divided by every split after their day
  QTime CloseTime{16, 0};      // the session's close in the exchange's zone
  QList<DividendEvent> Dividends;
  // The closes are stored as sent, not rounded to four decimals: exchange rates keep their digits.
  bool KeepDigits = false;
};

// The closes as traded: each multiplied by the ratios of the splits dated after its day (a split on the
// bar's own day is in that bar's price already), rounded to four decimals and written without trailing
// zeros.
QList<DailyClose> ClosesAsTraded(const QList<DailyClose>& closes, const QList<StockSplitEvent>& splits);

// The quote line a download of that day's close would have stored.
QString DailyQuoteLine(QDate day, QTime closeTime, const QString& close, const QString& change);

struct DailyMerge {
  QuoteHistoryLines Lines;  // the history after the merge, headers counting the entries
  QStringList Overflow;     // overflow lines of new entries that did not fit, oldest first
  int Added = 0;            // entries added to the history
};

// Merges the closes (as traded, oldest first) into a history's lines. Throws AppError when a stored
// retrieval time is not a number (the history is then left alone).
DailyMerge MergeDailyCloses(const QuoteHistoryLines& stored, const QList<DailyClose>& closes, QTime closeTime,
                            const Locale& locale);

struct DailyHistoryOutcome {
  QString Symbol;
  int Added = 0;      // entries stored in the history
  int Overflow = 0;   // entries written to the overflow file
  int Dividends = 0;  // dividends added to the dividends file
  QString Error;      // not empty: nothing was stored for this symbol
};

// The day of the newest stored entry (by retrieval time), or an invalid date for a symbol without entries.
QDate NewestStoredDay(const QuoteHistoryStore& store, const QString& symbol);

// The first day to ask a symbol's past prices from: the day after its newest stored entry, so that the days
// the program was not running are filled, or five years back for a symbol without entries. A damaged history
// counts as one without entries here: the merge names it when it refuses it.
QDate FirstDayToAsk(const QuoteHistoryStore& store, const QString& symbol, const QDate& today);

// The symbols (each once, letter case of a to z ignored) whose history holds no entry: its files are missing or
// hold the header alone. A damaged history is not among them: its repair comes first. Only short files are read,
// so a portfolio's worth of long histories costs no more than looking at their sizes.
QStringList SymbolsWithoutHistory(const QuoteHistoryStore& store, const QStringList& symbols);

// Dividends are kept per symbol beside its history, in Symbol.SJD: one line per dividend, oldest first,
//   ex-date (yyyy-MM-dd) TAB amount per share TAB currency (empty when the source names none)
// with CR LF after every line. A day keeps the dividend first stored for it. A missing file is no dividends.
QString DividendsFile(const QuoteHistoryStore& store, const QString& symbol);
// Throws AppError naming the file and line that cannot be read.
QList<DividendEvent> LoadDividends(const QuoteHistoryStore& store, const QString& symbol);
// The stored dividends with those of new days added, oldest first.
QList<DividendEvent> MergeDividends(const QList<DividendEvent>& stored, const QList<DividendEvent>& fresh);

// The dividends file as it is to be after `fresh` is merged into it, for a commit to put in place: its bytes and
// the dividends added; no bytes when none is new (the file stays as it is). Throws AppError as LoadDividends.
struct DividendsUpdate {
  QByteArray Bytes;
  int Added = 0;
};
DividendsUpdate UpdatedDividends(const QuoteHistoryStore& store, const QString& symbol,
                                 const QList<DividendEvent>& fresh);

// Stores every history (and its dividends) by one commit under the data folder's lock. A symbol whose history is
// damaged or cannot name a file is refused alone. Throws AppError when the commit as a whole fails (the folder is
// locked by another program, the disk refuses): then no history has changed.
std::vector<DailyHistoryOutcome> StoreDailyHistories(const QuoteHistoryStore& store,
                                                     const std::vector<DailyHistory>& histories);
