// Stores runs of past daily closes into a data folder one after the other, for the test that kills it at
// random instants:
//
//   daily_history_writer [--no-sync] FOLDER FIRST COUNT SYMBOL...
//
// Run k (from FIRST on; COUNT of them, or until killed when COUNT is 0) stores for every symbol the closes
// of DaysPerRun days from 1/1/2001 + k * DaysPerRun on, the close of day d after 1/1/2001 being d + 1,
// so that a test can tell which close belongs to which day. The number k is printed once its run is stored.

#include "files/FilePlatform.h"
#include "history/HistoryMerge.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
  constexpr int DaysPerRun = 20;
  QCoreApplication application(argc, argv);
  QStringList arguments = application.arguments();
  if (arguments.size() > 1 && arguments[1] == QStringLiteral("--no-sync")) {
    FilePlatform::SetSyncForTesting(false);
    arguments.removeAt(1);
  }
  if (arguments.size() < 5) {
    std::fprintf(stderr, "usage: daily_history_writer [--no-sync] FOLDER FIRST COUNT SYMBOL...\n");
    return 2;
  }
  const QuoteHistoryStore store(arguments[1], Locale::UnitedStates());
  const qint64 first = arguments[2].toLongLong();
  const qint64 count = arguments[3].toLongLong();
  const QStringList symbols = arguments.mid(4);
  const QDate base(2001, 1, 1);
  for (qint64 k = first; count == 0 || k < first + count; ++k) {
    std::vector<DailyHistory> run;
    for (const QString& symbol : symbols) {
      DailyHistory history{symbol, {}, {}, false, QTime(16, 0), {}};
      for (qint64 d = k * DaysPerRun; d < (k + 1) * DaysPerRun; ++d)
        history.Closes.append({base.addDays(d), QString::number(d + 1)});
      run.push_back(history);
    }
    try {
      for (const DailyHistoryOutcome& outcome : StoreDailyHistories(store, run)) {
        if (!outcome.Error.isEmpty()) {
          std::fprintf(stderr, "%s\n", qPrintable(outcome.Error));
          return 1;
        }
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
