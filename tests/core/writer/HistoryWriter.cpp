// Stores downloads into a data folder one after the other, for the tests that kill it at random instants
// and that run two of it at once:
//
//   history_writer [--no-sync] FOLDER PREFIX FIRST COUNT SYMBOL...
//
// Download k (from FIRST on; COUNT of them, or until killed when COUNT is 0) stores for every symbol one
// quote whose time field is PREFIX followed by k, retrieved k seconds after 2000-01-01 00:00 UTC, so that
// a test can tell which retrieval time belongs to which quote. The number k is printed once its download
// is stored. --no-sync leaves out the syncs, which only a failing machine needs, to make downloads quick.

#include "base/Clock.h"
#include "files/FilePlatform.h"
#include "history/QuoteImport.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <cstdio>

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QStringList arguments = application.arguments();
  if (arguments.size() > 1 && arguments[1] == QStringLiteral("--no-sync")) {
    FilePlatform::SetSyncForTesting(false);
    arguments.removeAt(1);
  }
  if (arguments.size() < 6) {
    std::fprintf(stderr, "usage: history_writer [--no-sync] FOLDER PREFIX FIRST COUNT SYMBOL...\n");
    return 2;
  }
  const QString folder = arguments[1];
  const QString prefix = arguments[2];
  const qint64 first = arguments[3].toLongLong();
  const qint64 count = arguments[4].toLongLong();
  const QStringList symbols = arguments.mid(5);

  PortfolioStockList stocks;
  for (const QString& symbol : symbols) {
    auto stock = std::make_shared<TStock>();
    stock->Name = symbol;
    stock->Symbol = symbol;
    stocks.Add(stock);
  }
  const QuoteHistoryStore store(folder, Locale::UnitedStates());
  const QDateTime base(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
  for (qint64 k = first; count == 0 || k < first + count; ++k) {
    Clock::SetNowForTesting([base, k] { return base.addSecs(k); });
    QStringList answer;
    for (const QString& symbol : symbols) {
      answer.append(QStringLiteral("\"%1\",1,\"1/1/2000\",\"%2%3\",0,1,1,1,1").arg(symbol, prefix).arg(k));
    }
    try {
      const QuoteImportResult result = ImportQuoteAnswer(answer, stocks, store);
      if (!result.RefusalMessages().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.RefusalMessages().join(QLatin1Char('\n'))));
        return 1;
      }
    } catch (const AppError& error) {
      std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
      return 1;
    }
    std::printf("%lld\n", static_cast<long long>(k));
    std::fflush(stdout);
  }
  return 0;
}
