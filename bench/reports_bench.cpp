// How fast the reports open on long histories: the rows of the latest quotes report for a large portfolio,
// and the single stock window on a history at its longest.

#include "BenchHistories.h"
#include "Dialogs.h"
#include "MainUnit.h"
#include "ReportCommands.h"
#include "SingleStock.h"
#include "WindowRegistry.h"
#include "files/TextFile.h"
#include "reportrows/ReportRows.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

constexpr int LongestHistory = 4999;

// A history of `entries` downloaded quotes, as the quote import writes them.
QuoteHistoryLines LongHistory(int entries) {
  QuoteHistoryLines lines{{QString::number(entries)}, {QString::number(entries)}};
  for (int i = 1; i <= entries; ++i) {
    lines.QuoteLines.append(QStringLiteral("%1/%2/2001\t4:00PM\t%3.25\t-0.125").arg(1 + i % 12).arg(1 + i % 28).arg(i));
    lines.RetrievalTimes.append(QStringLiteral("%1.6805555556").arg(36000 + i));
  }
  return lines;
}

StockPtr MakeStock(const QString& name, const QString& symbol) {
  auto stock = std::make_shared<TStock>();
  stock->Name = name;
  stock->Symbol = symbol;
  stock->SharesOwned = 100;
  stock->BoughtPrice = 105000;
  return stock;
}

void BM_LatestQuotesRows(benchmark::State& state) {
  constexpr int stockCount = 1000;
  QTemporaryDir folder;
  QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
  store.SaveQuoteHistory(QStringLiteral("S0"), LongHistory(LongestHistory));
  PortfolioStockList stocks;
  for (int i = 0; i < stockCount; ++i) {
    const QString symbol = QStringLiteral("S%1").arg(i);
    // Every stock has a history file of its own; links keep the folder small on disk.
    if (i > 0) {
      for (const char* extension : {".SJS", ".SJT"}) {
        std::filesystem::create_hard_link(
            QDir(folder.path()).filePath(QStringLiteral("S0") + QLatin1String(extension)).toStdString(),
            QDir(folder.path()).filePath(symbol + QLatin1String(extension)).toStdString());
      }
    }
    stocks.Add(MakeStock(QStringLiteral("Stock %1").arg(i), symbol));
  }
  for (auto _ : state) {
    const QuoteReportRows rows = BuildLatestQuotesRows(stocks, store);
    benchmark::DoNotOptimize(rows.Lines.size());
  }
  state.SetItemsProcessed(state.iterations() * stockCount);
}

// The first and the last line of a file of 4,096 bytes or more, read as plainly as can be: one block at each
// end, each line found in its block and decoded.
std::pair<QString, QString> RawFirstAndLastLine(const QString& path) {
  constexpr qint64 block = 4096;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  const QByteArray head = file.read(block);
  file.seek(file.size() - block);
  QByteArray tail = file.read(block);
  while (tail.endsWith('\n') || tail.endsWith('\r')) tail.chop(1);
  const qsizetype firstEnd = head.indexOf('\r');
  return {Ansi::Decode(QByteArrayView(head).first(firstEnd < 0 ? head.size() : firstEnd)),
          Ansi::Decode(QByteArrayView(tail).sliced(tail.lastIndexOf('\n') + 1))};
}

// The raw cost: the same 1,000 histories' quote files opened by their exact names, and their first line and
// last line read from a block at each end, as the report does.
void BM_RawReadEndsOf1000HistoriesByExactNames(benchmark::State& state) {
  constexpr int stockCount = 1000;
  QTemporaryDir folder;
  QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
  store.SaveQuoteHistory(QStringLiteral("S0"), LongHistory(LongestHistory));
  std::vector<QString> paths;
  for (int i = 0; i < stockCount; ++i) {
    paths.push_back(QDir(folder.path()).filePath(QStringLiteral("S%1.SJS").arg(i)));
    if (i > 0) {
      std::filesystem::create_hard_link(QDir(folder.path()).filePath(QStringLiteral("S0.SJS")).toStdString(),
                                        paths.back().toStdString());
    }
  }
  for (auto _ : state) {
    qsizetype characters = 0;
    for (const QString& path : paths) {
      const auto [first, last] = RawFirstAndLastLine(path);
      characters += first.size() + last.size();
    }
    benchmark::DoNotOptimize(characters);
  }
}

void BM_OpenSingleStockWindow(benchmark::State& state) {
  QTemporaryDir folder;
  qputenv("ZELMOOR_DATA_DIR", folder.path().toLocal8Bit());
  MainWindowSettings settings;
  settings.UserLocale = Locale::UnitedStates();
  settings.AppDirectory = folder.path();
  TfrmMainMenu main(settings);
  main.show();
  QApplication::processEvents();
  main.HistoryStore().SaveQuoteHistory(QStringLiteral("ACMW"), LongHistory(LongestHistory));
  main.Globals().PortfolioStocks.Add(MakeStock(QStringLiteral("Acme Widgets"), QStringLiteral("ACMW")));
  main.RefreshStockList();

  for (auto _ : state) {
    main.lstStocks->setCurrentRow(0);
    main.lstStocks->item(0)->setSelected(true);
    Reports::SingleStock1Click(main);
    QApplication::processEvents();  // the window's first paint
    state.PauseTiming();
    const auto windows = main.Registry().WindowsOfType<TfrmSingleStock>();
    if (windows.size() != 1 || windows.front()->grdQuotes->rowCount() != LongestHistory) {
      state.SkipWithError("the window did not show the whole history");
      break;
    }
    windows.front()->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

// The raw cost of showing a history: its files read by exact names, and a plain table of as many rows
// filled with their fields and painted.
void BM_RawTableOfTheHistoryShown(benchmark::State& state) {
  QTemporaryDir folder;
  QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
  store.SaveQuoteHistory(QStringLiteral("ACMW"), LongHistory(LongestHistory));
  for (auto _ : state) {
    const QStringList quotes = DecodeAnsiLines(ReadFileBytes(QDir(folder.path()).filePath(QStringLiteral("ACMW.SJS"))));
    const QStringList times = DecodeAnsiLines(ReadFileBytes(QDir(folder.path()).filePath(QStringLiteral("ACMW.SJT"))));
    QTableWidget table(int(quotes.size()) - 1, 5);
    for (int row = 1; row < quotes.size(); ++row) {
      const QStringList fields = quotes[row].split(QLatin1Char('\t'));
      for (int column = 0; column < fields.size() && column < 4; ++column) {
        table.setItem(row - 1, column, new QTableWidgetItem(fields[column]));
      }
      table.setItem(row - 1, 4, new QTableWidgetItem(times.value(row)));
    }
    table.resize(800, 600);
    table.show();
    QApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // No dialog may wait for an answer while measuring.
  UiTest::SetTestMode(true);
  Bench::Pair("Latest Quotes rows, 1,000 stocks of 4,999 entries", BM_LatestQuotesRows,
              BM_RawReadEndsOf1000HistoriesByExactNames, Bench::In(benchmark::kMillisecond));
  Bench::Pair("Single stock window on 4,999 entries", BM_OpenSingleStockWindow, BM_RawTableOfTheHistoryShown,
              Bench::In(benchmark::kMillisecond));
  return Bench::RunBenchmarks(argc, argv);
}
