// How long a graph window takes to redraw a full history (4,999 entries, all in range) on a large
// image, in a Data folder of 1,000 symbols: the history read from disk, the plot computed and drawn. Goal:
// under 10 ms per redraw. Beside it what no redraw avoids: the files read and the plot's pixels drawn.

#include "BenchHistories.h"
#include "Graph.h"
#include "WindowRegistry.h"
#include "files/TextFile.h"
#include "reportrows/GraphGeometry.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

constexpr int Entries = QuoteHistoryStore::OverflowLength - 1;
constexpr qint32 FirstDay = 40000;
constexpr qint32 LastDay = FirstDay + 729;
constexpr QSize ImageSize{1920, 1080};

// Downloads spread over two years, prices wandering between about 20 and 60.
QuoteHistoryLines LongHistory(const Locale& locale) {
  QuoteHistoryLines lines{{QString::number(Entries)}, {QString::number(Entries)}};
  for (int i = 0; i < Entries; ++i) {
    const double price = 40 + 15 * std::sin(i / 300.0) + 5 * std::sin(i / 17.0);
    lines.QuoteLines.append(QStringLiteral("1/1/2009\t4:00pm\t%1\t0.25").arg(price, 0, 'f', 2));
    lines.RetrievalTimes.append(RetrievalTimeText(FirstDay + i * (729.9 / Entries), locale));
  }
  return lines;
}

// A Data folder of 1,000 symbols, each with a history as long as ACME's (links to its files, so the folder
// is quick to make): the graph finds ACME's files among 2,000 others.
class GraphFolder {
 public:
  GraphFolder() : store_(folder_.path(), Locale::UnitedStates()) {
    store_.SaveQuoteHistory(QStringLiteral("ACME"), LongHistory(store_.UserLocale()));
    for (int i = 1; i < 1000; ++i) {
      for (const char* extension : {".SJS", ".SJT"}) {
        std::filesystem::create_hard_link(Path(QStringLiteral("ACME") + QLatin1String(extension)).toStdString(),
                                          Path(QStringLiteral("S%1").arg(i) + QLatin1String(extension)).toStdString());
      }
    }
  }
  const QuoteHistoryStore& Store() const { return store_; }
  QString Path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

 private:
  QTemporaryDir folder_;
  QuoteHistoryStore store_;
};

class GraphFixture {
 public:
  GraphFixture() {
    stocks_.Add(std::make_shared<TStock>(TStock{QStringLiteral("Acme Widgets"), QStringLiteral("ACME"), 0, 0}));
    form_ = std::make_unique<TfrmGraphs>(&registry_, Store());
    form_->FillStockList(stocks_);
    form_->resize(ImageSize + QSize(2, 2 + 125 + 19));
    form_->show();
    QApplication::processEvents();
    form_->BeginDate->setDate(DateOf(FirstDay));
    form_->EndDate->setDate(DateOf(LastDay));
    form_->cbxStock->setCurrentIndex(0);
  }
  TfrmGraphs& Form() { return *form_; }
  const QuoteHistoryStore& Store() const { return Bench::TheFolder<GraphFolder>().Store(); }

 private:
  WindowRegistry registry_;
  PortfolioStockList stocks_;
  std::unique_ptr<TfrmGraphs> form_;
};

// The raw cost of a history: its two files read by their exact names and split into lines.
qsizetype ReadAcmeByExactNames() {
  const GraphFolder& folder = Bench::TheFolder<GraphFolder>();
  return DecodeAnsiLines(ReadFileBytes(folder.Path(QStringLiteral("ACME.SJS")))).size() +
         DecodeAnsiLines(ReadFileBytes(folder.Path(QStringLiteral("ACME.SJT")))).size();
}

void BM_RedrawGraph(benchmark::State& state) {
  GraphFixture fixture;
  if (fixture.Form().TheGraph->size() != ImageSize) state.SkipWithError("the image is not 1920 x 1080");
  for (auto _ : state) fixture.Form().RedrawGraph();
}

// What no redraw can avoid: reading the files and drawing the plot's pixels.
void BM_RawReadAndDrawThePlot(benchmark::State& state) {
  GraphFixture fixture;
  const GraphPlot plot =
      ComputeGraphPlot(ImageSize.width(), ImageSize.height(), FirstDay, LastDay, LongHistory(Locale::UnitedStates()),
                       Locale::UnitedStates(), QStringLiteral("ACME"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAcmeByExactNames());
    fixture.Form().TheGraph->DrawPlot(plot, true, Qt::black);
  }
}

void BM_LoadHistory(benchmark::State& state) {
  const QuoteHistoryStore& store = Bench::TheFolder<GraphFolder>().Store();
  for (auto _ : state) benchmark::DoNotOptimize(store.LoadQuoteHistory(QStringLiteral("ACME")));
}

void BM_RawReadHistoryByExactNames(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadAcmeByExactNames());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  Bench::Pair("Redraw a graph of 4,999 entries, 1,000-symbol folder", BM_RedrawGraph, BM_RawReadAndDrawThePlot,
              Bench::In(benchmark::kMillisecond));
  Bench::Pair("Read the graph's history, 1,000-symbol folder", BM_LoadHistory, BM_RawReadHistoryByExactNames,
              Bench::In(benchmark::kMillisecond));
  return Bench::RunBenchmarks(argc, argv);
}
