// Reading histories in a Data folder that looks like a user's: 1,000 stocks, each with its two history
// files of a year of quotes, no overflow files yet, and the stocks' symbols written in another letter case
// than half of the files. Past Quotes rows for all 1,000 stocks (goal: under 100 ms), and one history
// read (goal: within 1.5 times the same read by exact file names), each beside the reading of the same
// files by their exact names.

#include "BenchHistories.h"
#include "files/TextFile.h"
#include "reportrows/ReportRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int StockCount = 1000;
constexpr int Entries = 250;

QString FileSymbol(int i) { return QStringLiteral("SYM%1").arg(i, 4, 10, QLatin1Char('0')); }
// Half the stocks were typed in lower case, so their files are found only ignoring case.
QString StockSymbol(int i) { return i % 2 ? FileSymbol(i).toLower() : FileSymbol(i); }

class UserFolder : public Bench::DataFolder {
 public:
  UserFolder() {
    const Bench::HistoryBytes history = Bench::MakeHistory(Entries, 36700.0);
    for (int i = 0; i < StockCount; ++i) {
      auto stock = std::make_shared<TStock>();
      stock->Name = QStringLiteral("Stock %1").arg(i, 4, 10, QLatin1Char('0'));
      stock->Symbol = StockSymbol(i);
      stock->SharesOwned = 10;
      stocks.Add(stock);
      Bench::WriteFile(Path(FileSymbol(i) + QStringLiteral(".SJS")), history.quotes);
      Bench::WriteFile(Path(FileSymbol(i) + QStringLiteral(".SJT")), history.times);
    }
  }
};

void BM_PastQuotesRowsOf1000Stocks(benchmark::State& state) {
  UserFolder& user = Bench::TheFolder<UserFolder>();
  const QuoteHistoryStore store(user.folder.path(), Locale::UnitedStates());
  for (auto _ : state) {
    const QuoteReportRows rows = BuildPastQuotesRows(user.stocks, store, 36800);
    if (rows.Lines.size() != StockCount + 1) std::abort();
  }
}

// The raw cost: the same files read and split into lines by their exact names.
void BM_RawReadAll1000HistoriesByExactNames(benchmark::State& state) {
  UserFolder& user = Bench::TheFolder<UserFolder>();
  for (auto _ : state) {
    qsizetype lines = 0;
    for (int i = 0; i < StockCount; ++i) {
      lines += DecodeAnsiLines(ReadFileBytes(user.Path(FileSymbol(i) + QStringLiteral(".SJS")))).size();
      lines += DecodeAnsiLines(ReadFileBytes(user.Path(FileSymbol(i) + QStringLiteral(".SJT")))).size();
    }
    benchmark::DoNotOptimize(lines);
  }
}

void BM_ReadOneHistory(benchmark::State& state) {
  UserFolder& user = Bench::TheFolder<UserFolder>();
  const QuoteHistoryStore store(user.folder.path(), Locale::UnitedStates());
  for (auto _ : state) benchmark::DoNotOptimize(store.LoadQuoteHistory(StockSymbol(501)));
}

void BM_RawReadOneHistoryByExactNames(benchmark::State& state) {
  UserFolder& user = Bench::TheFolder<UserFolder>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeAnsiLines(ReadFileBytes(user.Path(FileSymbol(501) + QStringLiteral(".SJS")))));
    benchmark::DoNotOptimize(DecodeAnsiLines(ReadFileBytes(user.Path(FileSymbol(501) + QStringLiteral(".SJT")))));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Bench::Pair("Past Quotes rows, 1,000 stocks", BM_PastQuotesRowsOf1000Stocks, BM_RawReadAll1000HistoriesByExactNames,
              Bench::In(benchmark::kMillisecond));
  Bench::Pair("Read one history in a 1,000-symbol folder", BM_ReadOneHistory, BM_RawReadOneHistoryByExactNames,
              Bench::In(benchmark::kMicrosecond));
  return Bench::RunBenchmarks(argc, argv);
}
