#pragma once

// The import of a quote download: the classic answer lines (symbol, price, date, time, change, ...) into
// the quote histories of the portfolio's stocks.
//
// Each answer line is stored as AppendQuote would store it, line after line: in the history of every
// stock whose symbol it names (the case of a to z ignored), in files named after the symbol as the answer
// writes it, stamped with the current date and time, unless the same quote line (letter case ignored) is
// stored already, with the oldest entry moved to the overflow file when a history reaches 4999 entries.
// Each history is read once and written once, and all histories of the download are put in place by one
// commit. A symbol whose history is damaged or cannot be written is refused alone; the others are stored.

#include "history/QuoteHistory.h"
#include "history/SymbolEvents.h"
#include "portfolio/Portfolio.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct SymbolImport {
  enum class Outcome {
    Stored,     // new entries were stored
    Unchanged,  // every line was stored already
    Refused,    // nothing was stored: see Message
  };
  Outcome Result = Outcome::Unchanged;
  // As the answer writes it (its first line, when several spell it differently).
  QString Symbol;
  int NewEntries = 0;
  // The symbol's quote file; empty for a symbol that cannot name a file.
  QString Path;
  QString Message;
  // Dividends reported with its quote and added to its dividends file (HistoryMerge.h), in the same commit.
  int NewDividends = 0;
  // Not empty: its dividends could not be stored (its quotes were, as Result says).
  QString DividendsMessage;

  // What the user is told of a refused symbol: its name, its quote file and why.
  QString RefusalText() const;
};

struct QuoteImportResult {
  // One per history the answer reached, in the order of its first line.
  std::vector<SymbolImport> Symbols;
  // True when the import was asked to stop: the histories in Symbols are whole, the rest was not read.
  bool Cancelled = false;

  // The symbols whose histories got new entries, as the answer writes them.
  QStringList StoredSymbols() const;
  // One text per refused symbol, naming it and its quote file, for one message to the user.
  QStringList RefusalMessages() const;
  // One text per symbol whose reported dividends could not be stored.
  QStringList DividendProblems() const;
};

// Told how far the import has come (answer lines parsed plus lines applied, out of total); returning
// false asks it to stop. It is asked now and then while a long symbol is applied too, but a symbol in
// hand is always finished. Never called while the data folder is locked.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

// Stores the answer, and the dividends `events` report for its symbols beside their histories (merged into
// what is stored, a day never twice), in the same commit as the quotes. Throws AppError only when the download
// as a whole cannot be committed (the data folder is locked by another program, or the commit itself fails).
QuoteImportResult ImportQuoteAnswer(const QStringList& lines, const PortfolioStockList& stocks,
                                    const QuoteHistoryStore& store, const ImportProgress& progress = {},
                                    const QList<SymbolEvents>& events = {});
