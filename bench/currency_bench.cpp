// Currencies at the size of a user's Data folder: the rate of a day in a long rate history, and the
// latest quotes report of 1,000 stocks in five currencies with rate histories of 2,500 days, measured
// beside the same report of one currency.

#include "BenchHistories.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "reportrows/ReportRows.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

constexpr int RateDays = 2500;
constexpr int StockCount = 1000;
constexpr qint32 FirstDay = 40000;

// A pair's history of one rate a working day, as the reference rates store it.
Bench::HistoryBytes RateHistoryBytes(int days) {
  Bench::HistoryBytes bytes;
  bytes.quotes = QByteArray::number(days) + "\r\n";
  bytes.times = bytes.quotes;
  for (int d = 0; d < days; ++d) {
    bytes.quotes += "1/1/2020\t12:00AM\t" + QByteArray::number(1.05 + (d % 50) / 1000.0, 'g', 6) + "\t0\r\n";
    bytes.times += QByteArray::number(FirstDay + d + d / 5 * 2) + "\r\n";  // weekends left out
  }
  return bytes;
}

// 1,000 stocks of 250 quotes each, a fifth in each of USD, EUR, GBp, JPY and CHF, with the pairs from EUR.
struct FiveCurrencyFolder : Bench::DataFolder {
  FiveCurrencyFolder() {
    const Bench::HistoryBytes history = Bench::MakeHistory(250, FirstDay + 3400);
    Bench::WriteFile(Path(QStringLiteral("S0.SJS")), history.quotes);
    Bench::WriteFile(Path(QStringLiteral("S0.SJT")), history.times);
    const QuoteHistoryStore store(folder.path(), Locale::UnitedStates());
    const char* const units[] = {"USD", "EUR", "GBp", "JPY", "CHF"};
    for (int i = 0; i < StockCount; ++i) {
      const QString symbol = QStringLiteral("S%1").arg(i);
      for (const char* extension : {".SJS", ".SJT"}) {
        if (i > 0) {
          std::filesystem::create_hard_link(Path(QStringLiteral("S0") + QLatin1String(extension)).toStdString(),
                                            Path(symbol + QLatin1String(extension)).toStdString());
        }
      }
      Bench::WriteFile(Path(symbol + QStringLiteral(".SJC")), QByteArray(units[i % 5]) + "\r\n");
      auto stock = std::make_shared<TStock>();
      stock->Name = QStringLiteral("Stock %1").arg(i);
      stock->Symbol = symbol;
      stock->SharesOwned = 100;
      stock->BoughtPrice = 105000;
      stocks.Add(stock);
    }
    const Bench::HistoryBytes rates = RateHistoryBytes(RateDays);
    for (const char* pair : {"EURUSD=X", "EURGBP=X", "EURJPY=X", "EURCHF=X"}) {
      Bench::WriteFile(Path(QLatin1String(pair) + QStringLiteral(".SJS")), rates.quotes);
      Bench::WriteFile(Path(QLatin1String(pair) + QStringLiteral(".SJT")), rates.times);
    }
  }
};

// The rows of the report and every row printed once, as the window's first page build does.
qint64 PrintRows(const QuoteReportRows& rows, const QuoteReportMoney& money, const PortfolioStockList& stocks) {
  QuoteReportTotals totals;
  for (int k = 0; k < rows.Names.size(); ++k) {
    benchmark::DoNotOptimize(QuoteReportRowAt(k, rows, money, stocks, totals, Locale::UnitedStates()));
  }
  return totals.Worth;
}

void BM_LatestQuotesFiveCurrencies(benchmark::State& state) {
  auto& data = Bench::TheFolder<FiveCurrencyFolder>();
  const QuoteHistoryStore store(data.folder.path(), Locale::UnitedStates());
  const qint32 today = FirstDay + 3500;
  for (auto _ : state) {
    const QuoteReportRows rows = BuildLatestQuotesRows(data.stocks, store);
    const QuoteReportMoney money = CurrenciesOfRows(rows, data.stocks, store, QStringLiteral("USD"), today);
    if (money.Notes.size() != 5) state.SkipWithError("the report did not find every rate");
    benchmark::DoNotOptimize(PrintRows(rows, money, data.stocks));
  }
}

// The same report when the stocks are all in the user's currency: no currency work at all.
void BM_LatestQuotesOneCurrency(benchmark::State& state) {
  auto& data = Bench::TheFolder<FiveCurrencyFolder>();
  const QuoteHistoryStore store(data.folder.path(), Locale::UnitedStates());
  for (auto _ : state) {
    const QuoteReportRows rows = BuildLatestQuotesRows(data.stocks, store);
    benchmark::DoNotOptimize(PrintRows(rows, {}, data.stocks));
  }
}

// Where the currency work of that report goes: the units and rates of the rows alone, beside the reading
// of the 1,000 currency files alone; what is left between the two is the four rate histories read.
void BM_CurrenciesOfRowsAlone(benchmark::State& state) {
  auto& data = Bench::TheFolder<FiveCurrencyFolder>();
  const QuoteHistoryStore store(data.folder.path(), Locale::UnitedStates());
  const QuoteReportRows rows = BuildLatestQuotesRows(data.stocks, store);
  for (auto _ : state) {
    benchmark::DoNotOptimize(CurrenciesOfRows(rows, data.stocks, store, QStringLiteral("USD"), FirstDay + 3500));
  }
}

void BM_CurrencyFilesAlone(benchmark::State& state) {
  auto& data = Bench::TheFolder<FiveCurrencyFolder>();
  const QuoteHistoryStore store(data.folder.path(), Locale::UnitedStates());
  for (auto _ : state) {
    for (int i = 0; i < data.stocks.Count(); ++i)
      benchmark::DoNotOptimize(LoadStockCurrency(store, data.stocks.Stock(i)->Symbol));
  }
}

RateHistory LongRateHistory(int entries) {
  std::vector<DayRate> rates;
  for (int d = 0; d < entries; ++d) rates.push_back({FirstDay + d + d / 5 * 2, 1.05 + (d % 50) / 1000.0});
  return RateHistory::FromRates(std::move(rates));
}

void BM_RateOfADay(benchmark::State& state) {
  const RateHistory history = LongRateHistory(6000);
  std::mt19937 random(7);
  std::uniform_int_distribution<qint32> days(FirstDay - 10, FirstDay + 8500);
  for (auto _ : state) benchmark::DoNotOptimize(history.RateOn(days(random)));
}

// The raw cost beside it: a day looked up in a plain sorted array of as many days.
void BM_DayInSortedArray(benchmark::State& state) {
  std::vector<qint32> sorted;
  for (int d = 0; d < 6000; ++d) sorted.push_back(FirstDay + d + d / 5 * 2);
  std::mt19937 random(7);
  std::uniform_int_distribution<qint32> days(FirstDay - 10, FirstDay + 8500);
  for (auto _ : state) benchmark::DoNotOptimize(std::upper_bound(sorted.begin(), sorted.end(), days(random)));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Bench::Pair("Latest Quotes rows, 1,000 stocks in five currencies", BM_LatestQuotesFiveCurrencies,
              BM_LatestQuotesOneCurrency, Bench::In(benchmark::kMillisecond));
  Bench::Pair("Currencies of 1,000 rows, beside their 1,000 currency files read", BM_CurrenciesOfRowsAlone,
              BM_CurrencyFilesAlone, Bench::In(benchmark::kMillisecond));
  Bench::Pair("Rate of a day in 6,000 rates", BM_RateOfADay, BM_DayInSortedArray, Bench::In(benchmark::kMicrosecond));
  return Bench::RunBenchmarks(argc, argv);
}
