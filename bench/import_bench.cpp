// The import of a 1,000-line answer into 1,000 stocks whose histories hold 4,998 entries each, beside the
// time it takes only to read and write the same files. Goal: the import within 3 times the raw time.

#include "Clock.h"
#include "QuoteDownload.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int StockCount = 1000;
constexpr int HistoryEntries = 4998;

QString Symbol(int i) { return QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')); }

// 1,000 stocks and their histories, written once for the whole run.
class Histories {
 public:
  Histories() {
    QByteArray quotes = QByteArray::number(HistoryEntries) + "\r\n";
    QByteArray times = quotes;
    for (int e = 1; e <= HistoryEntries; ++e) {
      quotes +=
          "3/7/2001\t" + QByteArray::number(e % 1440) + "\t" + QByteArray::number(10 + e % 90) + ".25\t+0.125\r\n";
      times += QByteArray::number(36957.0 + e / 100.0, 'f', 10) + "\r\n";
    }
    for (int i = 0; i < StockCount; ++i) {
      auto stock = std::make_shared<TStock>();
      stock->Name = QStringLiteral("Stock %1").arg(i);
      stock->Symbol = Symbol(i);
      stocks.Add(stock);
      Write(Symbol(i) + QStringLiteral(".SJS"), quotes);
      Write(Symbol(i) + QStringLiteral(".SJT"), times);
    }
  }

  QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }

  QTemporaryDir folder;
  PortfolioStockList stocks;

 private:
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
  }
};

Histories& TheHistories() {
  static Histories histories;
  return histories;
}

// An answer whose quotes are all new, so that every line appends and moves the oldest entry out.
QStringList Answer(int round) {
  QStringList lines;
  for (int i = StockCount - 1; i >= 0; --i) {
    lines.append(
        QStringLiteral("\"%1\",12 3/8,\"3/8/2001\",\"%2\",-1/8,12 1/2,12 1/2,12 1/4,104300").arg(Symbol(i)).arg(round));
  }
  return lines;
}

void BM_ImportAnswer(benchmark::State& state) {
  Histories& histories = TheHistories();
  const QuoteHistoryStore store(histories.folder.path(), Locale::UnitedStates());
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 8), QTime(16, 20)); });
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QStringList answer = Answer(++round);
    state.ResumeTiming();
    const QStringList refusals = StoreDownloadedQuotes(answer, histories.stocks, store);
    benchmark::DoNotOptimize(refusals);
  }
  Clock::SetNowForTesting({});
}

// The same files read and written whole, with nothing parsed or formatted.
void BM_ReadAndWriteOnly(benchmark::State& state) {
  Histories& histories = TheHistories();
  for (auto _ : state) {
    for (int i = 0; i < StockCount; ++i) {
      const QString quotes = histories.Path(Symbol(i) + QStringLiteral(".SJS"));
      const QString times = histories.Path(Symbol(i) + QStringLiteral(".SJT"));
      WriteFilesAtomically({{quotes, ReadFileBytes(quotes)}, {times, ReadFileBytes(times)}});
    }
  }
}

BENCHMARK(BM_ReadAndWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportAnswer)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
