#pragma once

// The history files the benchmarks' Data folders are made of: a quote history of a given length, as the
// program writes it, and the writing of a file that must succeed for the figures to mean anything.

#include "portfolio/Portfolio.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace Bench {

struct HistoryBytes {
  QByteArray quotes;  // the .SJS file
  QByteArray times;   // the .SJT file
};

// `entries` quotes of one day, every one at another minute, with their retrieval times from `firstTime` on,
// a hundredth of a day apart.
inline HistoryBytes MakeHistory(int entries, double firstTime = 36957.0) {
  HistoryBytes bytes;
  bytes.quotes = QByteArray::number(entries) + "\r\n";
  bytes.times = bytes.quotes;
  for (int e = 1; e <= entries; ++e) {
    const int minute = e % 1440;
    const QByteArray time = QByteArray::number((minute / 60 + 11) % 12 + 1) + ":" +
                            QByteArray::number(minute % 60).rightJustified(2, '0') + (minute < 720 ? "am" : "pm");
    bytes.quotes += "3/7/2001\t" + time + "\t" + QByteArray::number(10 + e % 90) + ".25\t+0.125\r\n";
    bytes.times += QByteArray::number(firstTime + e / 100.0, 'f', 10) + "\r\n";
  }
  return bytes;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
}

// A Data folder of a benchmark and the portfolio of the stocks whose histories it holds.
struct DataFolder {
  QTemporaryDir folder;
  PortfolioStockList stocks;

  QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
};

// The one folder of a benchmark program, made when first asked for: making it takes longer than the runs.
template <class Folder>
Folder& TheFolder() {
  static Folder folder;
  return folder;
}

// Registers a piece of work beside the raw baseline it is measured against, as "work/ours" and
// "work/baseline": scripts/bench.sh pairs them by that name and prints their ratio. `configure` sets
// both alike (unit, iterations), so the two are measured the same way.
inline void Pair(const std::string& work, void (*ours)(benchmark::State&), void (*baseline)(benchmark::State&),
                 const std::function<void(benchmark::internal::Benchmark*)>& configure = {}) {
  for (auto* registered : {benchmark::RegisterBenchmark((work + "/ours").c_str(), ours),
                           benchmark::RegisterBenchmark((work + "/baseline").c_str(), baseline)}) {
    if (configure) configure(registered);
  }
}

inline std::function<void(benchmark::internal::Benchmark*)> In(benchmark::TimeUnit unit, int iterations = 0) {
  return [unit, iterations](benchmark::internal::Benchmark* registered) {
    registered->Unit(unit);
    if (iterations > 0) registered->Iterations(iterations);
  };
}

// Runs the benchmarks a program registered; a wrong flag is an error rather than ignored.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace Bench
