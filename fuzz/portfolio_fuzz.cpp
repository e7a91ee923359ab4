// The portfolio reader: any bytes either load or end with the program's error, never a crash, a hang
// or growth without bound; a portfolio that loads saves and loads again to the same portfolio.

#include "FuzzSupport.h"
#include "portfolio/PortfolioFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes = Fuzz::Bytes(data, size);
  const Locale locale = Fuzz::TakeLocale(bytes);
  PortfolioFileContents loaded;
  if (!Fuzz::Runs([&] { loaded = ParsePortfolio(bytes, locale); })) return 0;

  PortfolioStockList stocks(locale.Collation);
  stocks.Assign(loaded.Stocks);
  QByteArray saved;
  // A name the file cannot hold again (a line break read into a field) is refused on saving.
  if (!Fuzz::Runs([&] { saved = FormatPortfolio(loaded.Name, stocks, loaded.DownloadInterval, locale); })) return 0;
  const PortfolioFileContents again = ParsePortfolio(saved, locale);
  Fuzz::Check(again.Name == loaded.Name, "the name survives a save");
  Fuzz::Check(again.DownloadInterval == loaded.DownloadInterval, "the interval survives a save");
  Fuzz::Check(int(again.Stocks.size()) == stocks.Count(), "every kept stock is saved");
  for (int i = 0; i < stocks.Count(); ++i) {
    const TStock& before = *stocks.Stock(i);
    const TStock& after = *again.Stocks[size_t(i)];
    Fuzz::Check(after.Name == before.Name && after.Symbol == before.Symbol, "names and symbols survive a save");
    Fuzz::Check(after.SharesOwned == before.SharesOwned, "shares survive a save");
    Fuzz::Check(after.BoughtPrice == before.BoughtPrice, "prices survive a save");
  }
  Fuzz::Check(FormatPortfolio(again.Name, stocks, again.DownloadInterval, locale) == saved, "a save is stable");
  return 0;
}
