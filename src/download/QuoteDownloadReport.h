#pragma once

// What Get Quotes and --get-quotes share around a download: getting it ready from the settings (the source,
// its key, the stocks' own symbols, the day's count of requests), counting its requests afterwards, and
// telling the user what became of it: one message for the window, one line per symbol for the command.

#include "download/QuoteDownloadSession.h"
#include "history/QuoteImport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QuoteSourceSettings;

// True when the source's requests carry a key ({key} in its URL or a header, or a key it needs).
bool QuoteSourceUsesKey(const QuoteSource& source);

// The download's setup for the source that `sourceName` names, or the one DownloadSource chooses when it
// is empty, handed to `ready`. The key is read only for a source whose requests carry one: from the settings
// file at once, otherwise from the desktop's store, whose answer comes from the event loop; `ready` is not
// called when `receiver` is gone by then. Throws AppError at once for a source that does not exist.
void PrepareQuoteDownload(QuoteSourceSettings& settings, const QString& sourceName, QObject* receiver,
                          std::function<void(const QuoteDownloadSetup& setup)> ready);
// The setups of a download along the sources that `names` gives (--source A,B), or else the settings'
// order (see DownloadSources), each with its key, own symbols and today's count, handed to `ready` in that
// order. Throws AppError at once for a name no source has.
void PrepareQuoteDownloads(QuoteSourceSettings& settings, const QStringList& names, QObject* receiver,
                           std::function<void(const QList<QuoteDownloadSetup>& setups)> ready);
// Adds each source's quote requests of a download along an order to its count of today.
void RecordQuoteRequests(QuoteSourceSettings& settings, const QList<QuoteDownloadSetup>& setups,
                         QuoteDownloadResult& result);
// Adds a download's quote requests to its source's count of today. Settings that cannot be written add their
// message to the result's; the quotes are stored all the same.
void RecordQuoteRequests(QuoteSourceSettings& settings, const QuoteDownloadSetup& setup, QuoteDownloadResult& result);

// What became of one symbol of the portfolio.
struct SymbolReport {
  enum class Outcome { Stored, Unchanged, Refused, NotDownloaded };
  QString Symbol;  // as the portfolio holds it
  Outcome Result = Outcome::Refused;
  int NewEntries = 0;
  QString Reason;               // for Refused and NotDownloaded
  QString Source;               // the source that answered, for Stored and Unchanged
  bool ThroughBrowser = false;  // the answer came through the browser helper

  bool operator==(const SymbolReport&) const = default;
};

// One report per symbol of `portfolioSymbols` (each symbol once, letter case of a to z ignored, in their
// order).
QList<SymbolReport> ReportSymbols(const QStringList& portfolioSymbols, const QuoteDownloadResult& download,
                                  const QuoteImportResult& import);
// The source that answered the symbol in the download, empty when none did.
QString AnsweringSource(const QuoteDownloadResult& download, const QString& symbol);
// "ZAF: stored, 1 new quote (from Stooq)", "BML: refused: ...".
QString SymbolReportLine(const SymbolReport& report);

// The texts of the one message after a download, each once: what stopped it and what was stored before,
// then the failures of single requests and symbols, then the histories the import refused.
QStringList DownloadMessages(const QuoteDownloadResult& download, const QuoteImportResult& import);

// The advice after a download that got nothing from any source of its order: the sources that give quotes
// with a free key (KeyedSourcesOnOffer of the user's settings unless given), their allowance and where to
// get the key. The command line prints it; the window that offers the way out shows it.
QString NoSourceAnsweredAdvice(const QList<QuoteSource>& offers);
QString NoSourceAnsweredAdvice();

// The symbols whose windows look at their histories again: those stored, and those refused (a damaged
// history's window then offers its repair).
QStringList SymbolsToRefresh(const QuoteImportResult& import);
