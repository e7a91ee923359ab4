// Past daily closes merged into the histories of a user-like Data folder, each beside its raw baseline:
//   history-run   100 symbols x 1,260 days (five years) into histories of 500 entries each, by one crash-safe
//                 commit; baseline: writing the same bytes once and syncing once.
//   merge-3000    1,260 days into one history of 3,000 entries; baseline: a plain rewrite of that history at
//                 its merged length (read it, write both files).
// The peak resident memory of the program is reported as the counter "peak_MB".

#include "BenchHistories.h"
#include "files/FilePlatform.h"
#include "files/TextFile.h"
#include "history/HistoryMerge.h"

#include <sys/resource.h>

#include <vector>

namespace {

constexpr int Symbols = 100;
constexpr int Days = 1260;

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

QString SymbolName(int i) { return QStringLiteral("SYM%1").arg(i, 3, 10, QLatin1Char('0')); }

// Five years of weekdays from 2020 on, a close each, as a source sends them.
DailyHistory FiveYears(const QString& symbol) {
  DailyHistory history{symbol, {}, {}, true, QTime(16, 0), {}};
  QDate day(2020, 1, 1);
  while (history.Closes.size() < Days) {
    if (day.dayOfWeek() <= 5)
      history.Closes.append({day, QString::number(100 + history.Closes.size() % 97) + QStringLiteral(".37")});
    day = day.addDays(1);
  }
  history.Splits = {{QDate(2022, 6, 6), 4}};
  return history;
}

void WriteHistories(const QString& folder, int count, int entries) {
  const Bench::HistoryBytes bytes = Bench::MakeHistory(entries);
  for (int i = 0; i < count; ++i) {
    Bench::WriteFile(QDir(folder).filePath(SymbolName(i) + QStringLiteral(".SJS")), bytes.quotes);
    Bench::WriteFile(QDir(folder).filePath(SymbolName(i) + QStringLiteral(".SJT")), bytes.times);
  }
}

std::vector<DailyHistory> Run(int count) {
  std::vector<DailyHistory> run;
  for (int i = 0; i < count; ++i) run.push_back(FiveYears(SymbolName(i)));
  return run;
}

void HistoryRunOurs(benchmark::State& state) {
  const std::vector<DailyHistory> run = Run(Symbols);
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir folder;
    WriteHistories(folder.path(), Symbols, 500);
    const QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
    state.ResumeTiming();
    const auto outcomes = StoreDailyHistories(store, run);
    if (outcomes.back().Added != Days) std::abort();
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

// The bytes the run leaves, written once each and synced once.
void HistoryRunBaseline(benchmark::State& state) {
  std::vector<QByteArray> files;
  {
    QTemporaryDir folder;
    WriteHistories(folder.path(), Symbols, 500);
    const QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
    StoreDailyHistories(store, Run(Symbols));
    for (int i = 0; i < Symbols; ++i) {
      for (const char* extension : {".SJS", ".SJT"})
        files.push_back(ReadFileBytes(QDir(folder.path()).filePath(SymbolName(i) + QLatin1String(extension))));
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir folder;
    state.ResumeTiming();
    QStringList paths;
    for (size_t f = 0; f < files.size(); ++f) {
      paths.append(QDir(folder.path()).filePath(QString::number(f)));
      Bench::WriteFile(paths.back(), files[f]);
    }
    FilePlatform::SyncWrittenFiles(folder.path(), paths);
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

void MergeOurs(benchmark::State& state) {
  const std::vector<DailyHistory> run = Run(1);
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir folder;
    WriteHistories(folder.path(), 1, 3000);
    const QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
    state.ResumeTiming();
    StoreDailyHistories(store, run);
  }
}

void MergeBaseline(benchmark::State& state) {
  const Bench::HistoryBytes merged = Bench::MakeHistory(3000 + Days);
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir folder;
    WriteHistories(folder.path(), 1, 3000 + Days);
    const QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
    state.ResumeTiming();
    store.SaveQuoteHistory(SymbolName(0), store.LoadQuoteHistory(SymbolName(0)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Bench::Pair("history-run", HistoryRunOurs, HistoryRunBaseline, Bench::In(benchmark::kMillisecond, 5));
  Bench::Pair("merge-3000", MergeOurs, MergeBaseline, Bench::In(benchmark::kMillisecond, 20));
  return Bench::RunBenchmarks(argc, argv);
}
