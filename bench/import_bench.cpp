// Get Quotes into a Data folder that looks like a user's: 1,000 symbols whose histories hold 4,998 entries
// each, most of them with an overflow file, every download moving one entry out of each. Beside it the raw
// cost that no crash-safe store can beat: writing the same bytes once and syncing once. Goal: the import
// within 1.3 times the raw time.
//
// And a 16 MiB answer for one symbol (every line a new quote), beside only parsing its lines. Goal: within
// twice the parsing.

#include "BenchHistories.h"
#include "base/Clock.h"
#include "files/FilePlatform.h"
#include "files/TextFile.h"
#include "history/QuoteCsv.h"
#include "history/QuoteImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int StockCount = 1000;
constexpr int HistoryEntries = 4998;

QString Symbol(int i) { return QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')); }

// A user's Data folder: every stock's histories, and an overflow file for most of them.
class UserFolder : public Bench::DataFolder {
 public:
  UserFolder() {
    const Bench::HistoryBytes history = Bench::MakeHistory(HistoryEntries);
    const QByteArray overflow = QByteArray("36000.5\t1/1/1999\t4:00pm\t9.5\t0\r\n").repeated(300);
    for (int i = 0; i < StockCount; ++i) {
      auto stock = std::make_shared<TStock>();
      stock->Name = QStringLiteral("Stock %1").arg(i);
      stock->Symbol = Symbol(i);
      stocks.Add(stock);
      Bench::WriteFile(Path(Symbol(i) + QStringLiteral(".SJS")), history.quotes);
      Bench::WriteFile(Path(Symbol(i) + QStringLiteral(".SJT")), history.times);
      if (i % 4 != 0) Bench::WriteFile(Path(Symbol(i) + QStringLiteral(".SJO")), overflow);
    }
    // On the disk, as a user's histories are before a download.
    FilePlatform::SyncWrittenFiles(folder.path(), {});
  }
};

// The folder is shared by every repetition of every benchmark here, so each round's answer must be new to
// it: the round counts on across repetitions.
int NextRound() {
  static int round = 0;
  return ++round;
}

// An answer whose quotes are all new, so that every history takes one and moves its oldest out.
QStringList Answer(int round) {
  QStringList lines;
  for (int i = StockCount - 1; i >= 0; --i) {
    lines.append(
        QStringLiteral("\"%1\",12 3/8,\"3/8/2001\",\"%2\",-1/8,12 1/2,12 1/2,12 1/4,104300").arg(Symbol(i)).arg(round));
  }
  return lines;
}

void BM_GetQuotesOf1000Symbols(benchmark::State& state) {
  UserFolder& user = Bench::TheFolder<UserFolder>();
  const QuoteHistoryStore store(user.folder.path(), Locale::UnitedStates());
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 8), QTime(16, 20)); });
  for (auto _ : state) {
    state.PauseTiming();
    const QStringList answer = Answer(NextRound());
    state.ResumeTiming();
    const QuoteImportResult result = ImportQuoteAnswer(answer, user.stocks, store);
    if (result.StoredSymbols().size() != StockCount) std::abort();
  }
  Clock::SetNowForTesting({});
}

// The user's 2,000 history files as they are now, each with the path of its copy.
std::vector<std::pair<QString, QByteArray>> CopiesOfTheHistories(const UserFolder& user, const QString& copies) {
  std::vector<std::pair<QString, QByteArray>> files;
  for (int i = 0; i < StockCount; ++i) {
    for (const char* extension : {".SJS", ".SJT"}) {
      const QString name = Symbol(i) + QLatin1String(extension);
      files.emplace_back(QDir(copies).filePath(name), ReadFileBytes(user.Path(name)));
    }
  }
  return files;
}

// The raw cost: the same bytes as the 2,000 new history files, written once over the files they replace,
// then one sync. The files are there before the first round, as a user's histories are before a download:
// writing into new files would spare the baseline the freeing of the old contents that every round of the
// store pays, and only in its first round, so its figure would depend on how many rounds are run.
void BM_RawWriteTheSameBytesAndSyncOnce(benchmark::State& state) {
  UserFolder& user = Bench::TheFolder<UserFolder>();
  QTemporaryDir copies;
  for (const auto& [path, bytes] : CopiesOfTheHistories(user, copies.path())) Bench::WriteFile(path, bytes);
  FilePlatform::SyncWrittenFiles(copies.path(), {});
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::pair<QString, QByteArray>> files = CopiesOfTheHistories(user, copies.path());
    state.ResumeTiming();
    for (const auto& [path, bytes] : files) Bench::WriteFile(path, bytes);
    FilePlatform::SyncWrittenFiles(copies.path(), {});
  }
}

// ---- A 16 MiB answer for one symbol ----

QStringList HugeAnswer(int round) {
  QStringList lines;
  qint64 size = 0;
  for (int n = 0; size < 16 * 1024 * 1024; ++n) {
    lines.append(
        QStringLiteral("\"BIG\",12.25,\"3/7/2001\",\"%1:%2\",+0.125,12.5,12.5,12.25,104300").arg(round).arg(n));
    size += lines.back().size() + 2;
  }
  return lines;
}

void BM_Import16MiBAnswerForOneSymbol(benchmark::State& state) {
  QTemporaryDir folder;
  const Bench::HistoryBytes history = Bench::MakeHistory(HistoryEntries);
  Bench::WriteFile(QDir(folder.path()).filePath(QStringLiteral("BIG.SJS")), history.quotes);
  Bench::WriteFile(QDir(folder.path()).filePath(QStringLiteral("BIG.SJT")), history.times);
  const QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
  PortfolioStockList stocks;
  auto stock = std::make_shared<TStock>();
  stock->Name = QStringLiteral("Big");
  stock->Symbol = QStringLiteral("BIG");
  stocks.Add(stock);
  for (auto _ : state) {
    state.PauseTiming();
    const QStringList answer = HugeAnswer(NextRound());
    state.ResumeTiming();
    // As the program runs it: told of the progress every few thousand lines.
    qint64 calls = 0;
    const QuoteImportResult result = ImportQuoteAnswer(answer, stocks, store, [&calls](qint64, qint64) {
      ++calls;
      return true;
    });
    if (result.StoredSymbols().size() != 1) std::abort();
    benchmark::DoNotOptimize(calls);
    state.counters["lines"] = double(answer.size());
  }
}

// The raw cost: only the answer's lines taken apart.
void BM_ParseThe16MiBAnswerOnly(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const QStringList answer = HugeAnswer(1);
    state.ResumeTiming();
    qint64 quotes = 0;
    for (const QString& line : answer) quotes += ParseQuoteAnswerLine(line) ? 1 : 0;
    benchmark::DoNotOptimize(quotes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Bench::Pair("Get Quotes, 1,000 symbols x 4,998 entries", BM_GetQuotesOf1000Symbols,
              BM_RawWriteTheSameBytesAndSyncOnce, Bench::In(benchmark::kMillisecond, 3));
  Bench::Pair("Import a 16 MiB answer for one symbol", BM_Import16MiBAnswerForOneSymbol, BM_ParseThe16MiBAnswerOnly,
              Bench::In(benchmark::kMillisecond, 3));
  return Bench::RunBenchmarks(argc, argv);
}
