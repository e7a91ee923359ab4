// Loading and saving a 10,000-stock portfolio, beside reading and writing the same bytes with no parsing,
// and the time from creating the main window to its being on screen.

#include "BenchHistories.h"
#include "Dialogs.h"
#include "MainUnit.h"
#include "files/TextFile.h"
#include "portfolio/PortfolioFile.h"

#include <cstdio>
#include <utility>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const Locale Us = Locale::UnitedStates();

struct Fixture {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("big.sjp"));
  QString copy = dir.filePath(QStringLiteral("copy.sjp"));
  QByteArray bytes;

  Fixture() {
    PortfolioStockList stocks;
    for (int i = 0; i < 10000; ++i) {
      auto stock = std::make_shared<TStock>();
      stock->Name = QStringLiteral("Company %1 Holdings").arg((i * 7919) % 10000, 5, 10, QLatin1Char('0'));
      stock->Symbol = QStringLiteral("S%1").arg(i);
      stock->SharesOwned = 100 + i;
      stock->BoughtPrice = 125000 + i * 37;
      stocks.Add(stock);
    }
    bytes = FormatPortfolio(QStringLiteral("Big Portfolio"), stocks, 15, Us);
    WriteFilesAtomically({{path, bytes}});
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void BM_ReadBytesOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadFileBytes(Data().path));
  state.SetBytesProcessed(state.iterations() * Data().bytes.size());
}

void BM_LoadPortfolio(benchmark::State& state) {
  for (auto _ : state) {
    PortfolioFileContents contents = ReadPortfolioFile(Data().path, Us);
    PortfolioStockList stocks(Us.Collation);
    stocks.Assign(std::move(contents.Stocks));
    benchmark::DoNotOptimize(stocks.Count());
  }
  state.SetBytesProcessed(state.iterations() * Data().bytes.size());
}

void BM_WriteBytesOnly(benchmark::State& state) {
  for (auto _ : state) {
    QSaveFile file(Data().copy);
    file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    WriteAll(file, Data().bytes);
    file.commit();
  }
  state.SetBytesProcessed(state.iterations() * Data().bytes.size());
}

void BM_SavePortfolio(benchmark::State& state) {
  const PortfolioFileContents contents = ReadPortfolioFile(Data().path, Us);
  PortfolioStockList stocks(Us.Collation);
  stocks.Assign(contents.Stocks);
  for (auto _ : state) {
    WritePortfolioFile(Data().copy, FormatPortfolio(contents.Name, stocks, contents.DownloadInterval, Us));
  }
  state.SetBytesProcessed(state.iterations() * Data().bytes.size());
}

// The main window loading the portfolio: the file, the sorted list and the stock list box.
void BM_MainWindowLoadPortfolio(benchmark::State& state) {
  MainWindowSettings settings;
  settings.UserLocale = Us;
  settings.AppDirectory = Data().dir.path();
  TfrmMainMenu window(settings);
  for (auto _ : state) window.LoadPortfolio(Data().path);
}

// From creating the main window to its first paint on the (offscreen) screen.
void BM_MainWindowShown(benchmark::State& state) {
  MainWindowSettings settings;
  settings.UserLocale = Us;
  settings.AppDirectory = Data().dir.path();
  for (auto _ : state) {
    TfrmMainMenu window(settings);
    window.showMaximized();
    QCoreApplication::processEvents();
    state.PauseTiming();
    window.Globals().PortfolioSaved = true;
    state.ResumeTiming();
  }
}

// The raw cost of a shown main window: a bare QMainWindow with a menu bar of the same menus and commands.
void BM_BareWindowWithOurMenuBarShown(benchmark::State& state) {
  MainWindowSettings settings;
  settings.UserLocale = Us;
  settings.AppDirectory = Data().dir.path();
  const TfrmMainMenu ours(settings);
  for (auto _ : state) {
    QMainWindow window;
    for (QAction* menu : ours.menuBar()->actions()) {
      QMenu* copy = window.menuBar()->addMenu(menu->text());
      if (menu->menu()) copy->addActions(menu->menu()->actions());
    }
    window.showMaximized();
    QCoreApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("ZELMOOR_DATA_DIR", data.path().toLocal8Bit());
  // The application object is part of the time from main to a shown window; report it once.
  QElapsedTimer startUp;
  startUp.start();
  QApplication application(argc, argv);
  UiTest::SetTestMode(true);  // the About box is answered, not waited for
  std::fprintf(stderr, "QApplication created in %.1f ms\n", double(startUp.nsecsElapsed()) / 1e6);
  Bench::Pair("Load a 10,000-stock portfolio", BM_LoadPortfolio, BM_ReadBytesOnly, Bench::In(benchmark::kMicrosecond));
  Bench::Pair("Save a 10,000-stock portfolio", BM_SavePortfolio, BM_WriteBytesOnly, Bench::In(benchmark::kMicrosecond));
  Bench::Pair("Main window loads the 10,000-stock portfolio", BM_MainWindowLoadPortfolio, BM_ReadBytesOnly,
              Bench::In(benchmark::kMillisecond));
  Bench::Pair("Main window shown", BM_MainWindowShown, BM_BareWindowWithOurMenuBarShown,
              Bench::In(benchmark::kMillisecond));
  return Bench::RunBenchmarks(argc, argv);
}
