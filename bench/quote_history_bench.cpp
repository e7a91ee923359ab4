// The quote history store against the plain file work it cannot avoid: each operation reads both files of
// a full history and writes them back. Beyond that, each operation is a commit of its own: it takes the
// Data folder's lock and makes its intent record and its files durable (a download shares that cost among
// all its symbols: import_bench). Goal: within three times the time that reading and writing the same bytes
// (with QSaveFile) takes.

#include "BenchHistories.h"
#include "files/TextFile.h"
#include "history/QuoteHistory.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A history of `entries` downloaded quotes, one a day, as the store writes it.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  return file.readAll();
}

class HistoryFolder {
 public:
  explicit HistoryFolder(int entries) : bytes_(Bench::MakeHistory(entries, 30000.0)) { Restore(); }

  void Restore() const {
    Bench::WriteFile(Path(QStringLiteral("ACME.SJS")), bytes_.quotes);
    Bench::WriteFile(Path(QStringLiteral("ACME.SJT")), bytes_.times);
  }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QString Folder() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  Bench::HistoryBytes bytes_;
};

// What any store must do: both files read whole, both written whole and put in place together.
void ReadAndWriteBothFiles(const HistoryFolder& folder) {
  const QByteArray quotes = ReadFile(folder.Path(QStringLiteral("ACME.SJS")));
  const QByteArray times = ReadFile(folder.Path(QStringLiteral("ACME.SJT")));
  WriteFilesAtomically(
      {{folder.Path(QStringLiteral("ACME.SJS")), quotes}, {folder.Path(QStringLiteral("ACME.SJT")), times}});
}

// A history of 4,998 entries: every new quote makes 4,999, moves the oldest to the overflow file and
// leaves 4,998 again, so each iteration is the full overflow case.
void BM_AppendQuoteWithOverflow(benchmark::State& state) {
  const HistoryFolder folder(4998);
  const QuoteHistoryStore store(folder.Folder(), Locale::UnitedStates());
  qint64 n = 0;
  for (auto _ : state) {
    store.AppendQuote(QStringLiteral("ACME"), QStringLiteral("11/1/2002\t4:00pm\t%1\t0.5").arg(++n));
  }
}

void BM_RawAppendBytes(benchmark::State& state) {
  const HistoryFolder folder(4998);
  const QString overflow = folder.Path(QStringLiteral("ACME.SJO"));
  for (auto _ : state) {
    ReadAndWriteBothFiles(folder);
    QFile file(overflow);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) std::abort();
    file.write("30001.6805555556\t10/2/2002\t4:00pm\t11.38\t-0.12\r\n");
  }
}

// A history of 4,999 entries; the manual entry goes before all of them, so every retrieval time is read.
void BM_InsertQuoteByDayAtTheFront(benchmark::State& state) {
  const HistoryFolder folder(4999);
  const QuoteHistoryStore store(folder.Folder(), Locale::UnitedStates());
  for (auto _ : state) {
    store.InsertQuoteByDay(QStringLiteral("ACME"), 29000, QStringLiteral("5/25/1979\t12:00AM\t12.5\t-0.25"));
    state.PauseTiming();
    folder.Restore();
    state.ResumeTiming();
  }
}

void BM_RawInsertBytes(benchmark::State& state) {
  const HistoryFolder folder(4999);
  for (auto _ : state) {
    ReadAndWriteBothFiles(folder);
    state.PauseTiming();
    folder.Restore();
    state.ResumeTiming();
  }
}
}  // namespace

int main(int argc, char** argv) {
  Bench::Pair("Append a quote to a full history", BM_AppendQuoteWithOverflow, BM_RawAppendBytes,
              Bench::In(benchmark::kMicrosecond));
  Bench::Pair("Insert a manual quote at the front", BM_InsertQuoteByDayAtTheFront, BM_RawInsertBytes,
              Bench::In(benchmark::kMicrosecond));
  return Bench::RunBenchmarks(argc, argv);
}
