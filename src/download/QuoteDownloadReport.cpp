/*
 * Builds the setups of one download, or of an order of sources, from the settings. Keys are filled
 * in only after the settings' proxy is in use. Keys of several sources are read one after another,
 * each read's callback starting the next, so `ready` gets the whole list at once. After the
 * download, the requests made are added to the day's counts, and the download and import results
 * are turned into per-symbol reports, report lines and the texts of the window's message.
 */
#include "download/QuoteDownloadReport.h"

#include "base/AppError.h"

#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/QuoteKeys.h"
#include "download/QuoteSourceSettings.h"
#include "history/QuoteCsv.h"

#include <algorithm>

namespace {

// Everything but the key, which the Prepare functions fill in later. Today's count of requests is
// read for Clock::Today(), so the scheduler's daily limit takes in earlier downloads of the day.
QuoteDownloadSetup SetupWithoutKey(const QuoteSourceSettings& settings, const QuoteSource& source) {
  QuoteDownloadSetup setup;
  setup.Source = source;
  setup.OwnSymbols = settings.OwnSymbols(source.Name);
  setup.RequestsMadeToday = settings.RequestsMadeOn(source.Name, Clock::Today());
  return setup;
}

// Reads the keys of setups[index] and those after it, one after the other, then hands them all on.
void ReadKeysFrom(QuoteSourceSettings& settings, QList<QuoteDownloadSetup> setups, qsizetype index, QObject* receiver,
                  std::function<void(const QList<QuoteDownloadSetup>&)> ready) {
  while (index < setups.size() && !QuoteSourceUsesKey(setups[index].Source)) ++index;
  // Past the last source that uses a key: every key has been read, or none was needed.
  if (index >= setups.size()) {
    ready(setups);
    return;
  }
  const QString name = setups[index].Source.Name;
  // The list travels by value through the chain, so each step keeps the keys read before it.
  // Example: A (no key), B, C (keys): index skips to 1, B's key is read, then C's at 2, then index
  // 3 hands on all three. `settings` is held by reference and must outlive every read.
  QuoteKeys(settings).Read(name, receiver,
                           [&settings, setups, index, receiver, ready = std::move(ready)](const QString& key) mutable {
                             setups[index].Key = key;
                             ReadKeysFrom(settings, std::move(setups), index + 1, receiver, std::move(ready));
                           });
}

}  // namespace

// A source counts when it requires a key even without {key}, or when {key} appears in its URL or
// in any one header.
bool QuoteSourceUsesKey(const QuoteSource& source) {
  const QString placeholder = QStringLiteral("{key}");
  return source.KeyRequired || source.Url.contains(placeholder) ||
         std::any_of(source.Headers.begin(), source.Headers.end(),
                     [&placeholder](const QString& header) { return header.contains(placeholder); });
}

void PrepareQuoteDownload(QuoteSourceSettings& settings, const QString& sourceName, QObject* receiver,
                          std::function<void(const QuoteDownloadSetup&)> ready) {
  // The source is looked up synchronously, before the proxy or a key is waited for.
  QuoteDownloadSetup setup = SetupWithoutKey(settings, DownloadSource(settings, sourceName));
  // `settings` is captured by reference, so it must outlive the proxy step and the key read.
  UseProxyOfSettings(settings, receiver, [&settings, setup, receiver, ready = std::move(ready)]() mutable {
    if (!QuoteSourceUsesKey(setup.Source)) {
      ready(setup);
      return;
    }
    // The key arrives through QuoteKeys' callback, which stores it in the copied setup and only
    // then hands it on.
    QuoteKeys(settings).Read(setup.Source.Name, receiver,
                             [setup, ready = std::move(ready)](const QString& key) mutable {
                               setup.Key = key;
                               ready(setup);
                             });
  });
}

void PrepareQuoteDownloads(QuoteSourceSettings& settings, const QStringList& names, QObject* receiver,
                           std::function<void(const QList<QuoteDownloadSetup>&)> ready) {
  QList<QuoteDownloadSetup> setups;
  // Setups are built in the order DownloadSources returns.
  for (const QuoteSource& source : DownloadSources(settings, names)) setups.append(SetupWithoutKey(settings, source));
  UseProxyOfSettings(settings, receiver, [&settings, setups, receiver, ready = std::move(ready)]() mutable {
    ReadKeysFrom(settings, std::move(setups), 0, receiver, std::move(ready));
  });
}

// Each source's share comes from RequestsBySource, and value() gives the default for a source that
// made none. Each share is recorded through the single-setup overload, and its messages join the
// result's once each.
void RecordQuoteRequests(QuoteSourceSettings& settings, const QList<QuoteDownloadSetup>& setups,
                         QuoteDownloadResult& result) {
  for (const QuoteDownloadSetup& setup : setups) {
    QuoteDownloadResult part;
    part.RequestsMade = result.RequestsBySource.value(setup.Source.Name);
    RecordQuoteRequests(settings, setup, part);
    for (const QString& message : part.Messages) {
      if (!result.Messages.contains(message)) result.Messages.append(message);
    }
  }
}

void RecordQuoteRequests(QuoteSourceSettings& settings, const QuoteDownloadSetup& setup, QuoteDownloadResult& result) {
  // Only limits of a day need the count.
  if (setup.Source.RequestsPerDay <= 0) return;
  // A failed write becomes a message in the result instead of an exception, so the download's
  // quotes are still stored.
  const auto failed =
      ErrorOf([&] { settings.AddRequestsMade(setup.Source.Name, Clock::Today(), result.RequestsMade); });
  if (failed && !result.Messages.contains(*failed)) result.Messages.append(*failed);
}

// The first entry of AnsweredBy whose symbol matches by SameSymbol wins.
QString AnsweringSource(const QuoteDownloadResult& download, const QString& symbol) {
  for (const auto& [answered, source] : download.AnsweredBy) {
    if (SameSymbol(answered, symbol)) return source;
  }
  return {};
}

// What the import did with a symbol decides first. After that come the download's problem with it,
// then its not being asked or the import being cancelled, and last the absence of any quote.
QList<SymbolReport> ReportSymbols(const QStringList& portfolioSymbols, const QuoteDownloadResult& download,
                                  const QuoteImportResult& import) {
  QList<SymbolReport> reports;
  QStringList seen;
  for (const QString& symbol : portfolioSymbols) {
    // A symbol already reported, as HoldsSymbol judges it, is skipped, so each gets one report.
    if (HoldsSymbol(seen, symbol)) continue;
    seen.append(symbol);
    // Result starts as Refused, so a branch that sets only Reason reports a refusal.
    SymbolReport report;
    report.Symbol = symbol;
    const auto imported = std::find_if(import.Symbols.begin(), import.Symbols.end(),
                                       [&symbol](const SymbolImport& s) { return SameSymbol(s.Symbol, symbol); });
    const auto problem = std::find_if(download.Problems.begin(), download.Problems.end(),
                                      [&symbol](const QuoteSymbolProblem& p) { return SameSymbol(p.Symbol, symbol); });
    if (imported != import.Symbols.end()) {
      switch (imported->Result) {
        case SymbolImport::Outcome::Stored:
          report.Result = SymbolReport::Outcome::Stored;
          report.NewEntries = imported->NewEntries;
          report.Source = AnsweringSource(download, symbol);
          break;
        case SymbolImport::Outcome::Unchanged:
          report.Result = SymbolReport::Outcome::Unchanged;
          report.Source = AnsweringSource(download, symbol);
          break;
        case SymbolImport::Outcome::Refused:
          report.Reason = imported->RefusalText();
          break;
      }
      // Only a stored or unchanged history is marked as answered through the browser.
      report.ThroughBrowser =
          report.Result != SymbolReport::Outcome::Refused && HoldsSymbol(download.ThroughBrowser, symbol);
    } else if (problem != download.Problems.end() && problem->Message != download.StoppedBy) {
      // A problem of the symbol's own, other than what stopped the download, is reported as a
      // refusal with that message.
      report.Reason = problem->Message;
    } else if (problem != download.Problems.end()) {
      // What stopped the download (no network, the service unreachable) befell the symbols whose request
      // was under way just as it befell those not asked yet: all are told the same.
      report.Result = SymbolReport::Outcome::NotDownloaded;
      report.Reason = download.StoppedBy;
    } else if (HoldsSymbol(download.NotAsked, symbol) || import.Cancelled) {
      report.Result = SymbolReport::Outcome::NotDownloaded;
      // With no stop reason (a cancel, for instance), the symbol is told it was stopped first.
      report.Reason = download.StoppedBy.isEmpty() ? Messages::GetQuotesStoppedFirst() : download.StoppedBy;
    } else {
      // Asked and answered, yet the answer held no quote for it.
      report.Reason = Messages::GetQuotesNoQuoteInAnswer();
    }
    reports.append(report);
  }
  return reports;
}

QString SymbolReportLine(const SymbolReport& report) {
  // Picks the wording once, so that Stored and Unchanged share it.
  const auto answeredBy = report.ThroughBrowser ? &Messages::AnsweredThroughBrowser : &Messages::AnsweredBy;
  switch (report.Result) {
    case SymbolReport::Outcome::Stored:
      return answeredBy(Messages::GetQuotesStored(report.Symbol, report.NewEntries), report.Source);
    case SymbolReport::Outcome::Unchanged:
      return answeredBy(Messages::GetQuotesUnchanged(report.Symbol), report.Source);
    case SymbolReport::Outcome::Refused:
      return Messages::GetQuotesRefused(report.Symbol, report.Reason);
    case SymbolReport::Outcome::NotDownloaded:
      break;
  }
  // NotDownloaded leaves the switch and lands here.
  return Messages::GetQuotesNotDownloaded(report.Symbol, report.Reason);
}

QStringList DownloadMessages(const QuoteDownloadResult& download, const QuoteImportResult& import) {
  QStringList messages = download.Messages;
  if (!download.StoppedBy.isEmpty())
    messages.insert(messages.indexOf(download.StoppedBy) + 1, Messages::QuotesStoredBeforeStop(import.StoredSymbols()));
  // A refusal already among the download's messages is not added again.
  for (const QString& refusal : import.RefusalMessages()) {
    if (!messages.contains(refusal)) messages.append(refusal);
  }
  return messages;
}

QString NoSourceAnsweredAdvice(const QList<QuoteSource>& offers) {
  QStringList texts;
  for (const QuoteSource& source : offers)
    texts.append(
        Messages::KeyedSourceOffer(source.Name, source.RequestsPerDay, source.RequestsPerMinute, source.KeyHelpUrl));
  return Messages::NoSourceAnsweredAdvice(texts);
}

// The offers come from a newly made QuoteSourceSettings.
QString NoSourceAnsweredAdvice() { return NoSourceAnsweredAdvice(KeyedSourcesOnOffer(QuoteSourceSettings())); }

QStringList SymbolsToRefresh(const QuoteImportResult& import) {
  QStringList symbols;
  for (const SymbolImport& symbol : import.Symbols) {
    // Only Unchanged is left out: stored and refused histories are both looked at again.
    if (symbol.Result != SymbolImport::Outcome::Unchanged) symbols.append(symbol.Symbol);
  }
  return symbols;
}
