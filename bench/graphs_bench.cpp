// How long a graph window takes to redraw a full history (4,999 entries, all in range) on a large
// image: the history read from disk, the plot computed and drawn. Goal: under 10 ms per redraw.

#include "Graph.h"
#include "WindowRegistry.h"
#include "reportrows/GraphGeometry.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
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

class GraphFixture {
 public:
  GraphFixture() : store_(folder_.path(), Locale::UnitedStates()) {
    store_.SaveQuoteHistory(QStringLiteral("ACME"), LongHistory(store_.UserLocale()));
    stocks_.Add(std::make_shared<TStock>(TStock{QStringLiteral("Acme Widgets"), QStringLiteral("ACME"), 0, 0}));
    form_ = std::make_unique<TfrmGraphs>(&registry_, store_);
    form_->FillStockList(stocks_);
    form_->resize(ImageSize + QSize(2, 2 + 125 + 19));
    form_->show();
    QApplication::processEvents();
    form_->BeginDate->setDate(DateOf(FirstDay));
    form_->EndDate->setDate(DateOf(LastDay));
    form_->cbxStock->setCurrentIndex(0);
  }
  TfrmGraphs& Form() { return *form_; }
  const QuoteHistoryStore& Store() const { return store_; }

 private:
  QTemporaryDir folder_;
  QuoteHistoryStore store_;
  WindowRegistry registry_;
  PortfolioStockList stocks_;
  std::unique_ptr<TfrmGraphs> form_;
};

void BM_RedrawGraph(benchmark::State& state) {
  GraphFixture fixture;
  if (fixture.Form().TheGraph->size() != ImageSize) state.SkipWithError("the image is not 1920 x 1080");
  for (auto _ : state) fixture.Form().RedrawGraph();
}
BENCHMARK(BM_RedrawGraph)->Unit(benchmark::kMillisecond);

// The parts of a redraw on their own: reading the files, computing the plot, drawing it.
void BM_LoadHistory(benchmark::State& state) {
  GraphFixture fixture;
  for (auto _ : state) benchmark::DoNotOptimize(fixture.Store().LoadQuoteHistory(QStringLiteral("ACME")));
}
BENCHMARK(BM_LoadHistory)->Unit(benchmark::kMillisecond);

void BM_ComputeGraphPlot(benchmark::State& state) {
  const QuoteHistoryLines history = LongHistory(Locale::UnitedStates());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeGraphPlot(ImageSize.width(), ImageSize.height(), FirstDay, LastDay, history,
                                              Locale::UnitedStates(), QStringLiteral("ACME")));
  }
}
BENCHMARK(BM_ComputeGraphPlot)->Unit(benchmark::kMillisecond);

void BM_DrawPlot(benchmark::State& state) {
  GraphFixture fixture;
  const GraphPlot plot =
      ComputeGraphPlot(ImageSize.width(), ImageSize.height(), FirstDay, LastDay, LongHistory(Locale::UnitedStates()),
                       Locale::UnitedStates(), QStringLiteral("ACME"));
  for (auto _ : state) fixture.Form().TheGraph->DrawPlot(plot, true, Qt::black);
}
BENCHMARK(BM_DrawPlot)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
