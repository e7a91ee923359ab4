#include "download/QuoteDownloadReport.h"

#include "base/AppError.h"

#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/QuoteKeys.h"
#include "download/QuoteSourceSettings.h"
#include "history/QuoteCsv.h"

#include <algorithm>

bool QuoteSourceUsesKey(const QuoteSource& source) {
  const QString placeholder = QStringLiteral("{key}");
  return source.KeyRequired || source.Url.contains(placeholder) ||
         std::any_of(source.Headers.begin(), source.Headers.end(),
                     [&placeholder](const QString& header) { return header.contains(placeholder); });
}

void PrepareQuoteDownload(QuoteSourceSettings& settings, const QString& sourceName, QObject* receiver,
                          std::function<void(const QuoteDownloadSetup&)> ready) {
  QuoteDownloadSetup setup;
  setup.Source = DownloadSource(settings, sourceName);
  setup.OwnSymbols = settings.OwnSymbols(setup.Source.Name);
  setup.RequestsMadeToday = settings.RequestsMadeOn(setup.Source.Name, Clock::Today());
  if (!QuoteSourceUsesKey(setup.Source)) {
    ready(setup);
    return;
  }
  QuoteKeys(settings).Read(setup.Source.Name, receiver, [setup, ready = std::move(ready)](const QString& key) mutable {
    setup.Key = key;
    ready(setup);
  });
}

void RecordQuoteRequests(QuoteSourceSettings& settings, const QuoteDownloadSetup& setup, QuoteDownloadResult& result) {
  // Only limits of a day need the count.
  if (setup.Source.RequestsPerDay <= 0) return;
  const auto failed =
      ErrorOf([&] { settings.AddRequestsMade(setup.Source.Name, Clock::Today(), result.RequestsMade); });
  if (failed && !result.Messages.contains(*failed)) result.Messages.append(*failed);
}

QList<SymbolReport> ReportSymbols(const QStringList& portfolioSymbols, const QuoteDownloadResult& download,
                                  const QuoteImportResult& import) {
  QList<SymbolReport> reports;
  QStringList seen;
  for (const QString& symbol : portfolioSymbols) {
    if (HoldsSymbol(seen, symbol)) continue;
    seen.append(symbol);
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
          break;
        case SymbolImport::Outcome::Unchanged:
          report.Result = SymbolReport::Outcome::Unchanged;
          break;
        case SymbolImport::Outcome::Refused:
          report.Reason = imported->RefusalText();
          break;
      }
    } else if (problem != download.Problems.end() && problem->Message != download.StoppedBy) {
      report.Reason = problem->Message;
    } else if (problem != download.Problems.end()) {
      // What stopped the download (no network, the service unreachable) befell the symbols whose request
      // was under way just as it befell those not asked yet: all are told the same.
      report.Result = SymbolReport::Outcome::NotDownloaded;
      report.Reason = download.StoppedBy;
    } else if (HoldsSymbol(download.NotAsked, symbol) || import.Cancelled) {
      report.Result = SymbolReport::Outcome::NotDownloaded;
      report.Reason = download.StoppedBy.isEmpty() ? Messages::GetQuotesStoppedFirst() : download.StoppedBy;
    } else {
      report.Reason = Messages::GetQuotesNoQuoteInAnswer();
    }
    reports.append(report);
  }
  return reports;
}

QString SymbolReportLine(const SymbolReport& report) {
  switch (report.Result) {
    case SymbolReport::Outcome::Stored:
      return Messages::GetQuotesStored(report.Symbol, report.NewEntries);
    case SymbolReport::Outcome::Unchanged:
      return Messages::GetQuotesUnchanged(report.Symbol);
    case SymbolReport::Outcome::Refused:
      return Messages::GetQuotesRefused(report.Symbol, report.Reason);
    case SymbolReport::Outcome::NotDownloaded:
      break;
  }
  return Messages::GetQuotesNotDownloaded(report.Symbol, report.Reason);
}

QStringList DownloadMessages(const QuoteDownloadResult& download, const QuoteImportResult& import) {
  QStringList messages = download.Messages;
  if (!download.StoppedBy.isEmpty())
    messages.insert(messages.indexOf(download.StoppedBy) + 1, Messages::QuotesStoredBeforeStop(import.StoredSymbols()));
  for (const QString& refusal : import.RefusalMessages()) {
    if (!messages.contains(refusal)) messages.append(refusal);
  }
  return messages;
}

QStringList SymbolsToRefresh(const QuoteImportResult& import) {
  QStringList symbols;
  for (const SymbolImport& symbol : import.Symbols) {
    if (symbol.Result != SymbolImport::Outcome::Unchanged) symbols.append(symbol.Symbol);
  }
  return symbols;
}
