// A program that dies in the middle of storing past daily closes: every history is whole, holds the runs
// it finished and the one in flight everywhere or nowhere, and the entries stored before are untouched.

#include "TestSupport.h"
#include "files/TextFile.h"
#include "history/HistoryCommit.h"
#include "history/QuoteHistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace {

using TestSupport::TempFolder;

// The count of days one writer run adds to each history; entries after the stored ones must come
// in whole multiples of it.
constexpr int DaysPerRun = 20;  // as the writer stores them
constexpr int StoredBefore = 500;

// A count line, then StoredBefore entries whose prices are 0 to 499; CheckHistory compares them
// line for line, so any rewrite of old entries shows.
QByteArray StoredQuotes() {
  QByteArray quotes = QByteArray::number(StoredBefore) + "\r\n";
  for (int i = 0; i < StoredBefore; ++i) quotes += "1/2/1990\t4:00pm\t" + QByteArray::number(i) + "\t0\r\n";
  return quotes;
}

// One retrieval time per stored entry, under the same count, so the two files start out in step.
QByteArray StoredTimes() {
  QByteArray times = QByteArray::number(StoredBefore) + "\r\n";
  for (int i = 0; i < StoredBefore; ++i) times += "32875.6666666667\r\n";
  return times;
}

// The number of days of runs a history holds after the stored entries; every one of them the close of its
// own day, without a gap.
qint64 CheckHistory(const QuoteHistoryStore& store, const QString& symbol) {
  // A history that cannot be loaded is recorded as a failure and returns -1, which the caller's
  // HasFailure check stops on.
  QuoteHistoryLines lines;
  try {
    lines = store.LoadQuoteHistory(symbol);
  } catch (const AppError& error) {
    ADD_FAILURE() << symbol.toStdString() << ": " << error.Message().toStdString();
    return -1;
  }
  // The first line must give the number of entries that follow, so a count that lags or leads the
  // lines is caught.
  EXPECT_EQ(lines.QuoteLines[0].toLongLong(), lines.QuoteLines.size() - 1) << symbol.toStdString();
  const QStringList stored = DecodeAnsiLines(StoredQuotes());
  for (int i = 1; i <= StoredBefore; ++i) EXPECT_EQ(lines.QuoteLines[i], stored[i]) << symbol.toStdString();
  const QDate base(2001, 1, 1);
  // New entry d counts days from 2001-01-01 and holds price d + 1. For example, entry 501 is
  // 1/1/2001 at 1 and entry 502 is 1/2/2001 at 2; its retrieval time must fall on that same day.
  for (qsizetype i = StoredBefore + 1; i < lines.QuoteLines.size(); ++i) {
    const qint64 d = i - StoredBefore - 1;
    const QDate day = base.addDays(d);
    const QString date = QStringLiteral("%1/%2/%3").arg(day.month()).arg(day.day()).arg(day.year());
    EXPECT_EQ(SplitQuoteLine(lines.QuoteLines[i]).Date, date) << symbol.toStdString() << " entry " << i;
    EXPECT_EQ(SplitQuoteLine(lines.QuoteLines[i]).Price, QString::number(d + 1)) << symbol.toStdString();
    EXPECT_EQ(DayOfRetrievalTime(lines.RetrievalTimes[i], store.UserLocale()), DayOf(DateToValue(day)));
  }
  // Only the new entries count; 0 means no run landed.
  return lines.QuoteLines.size() - 1 - StoredBefore;
}

TEST(DailyHistoryProcesses, AKilledRunLeavesEveryHistoryWholeWithTheRunInFlightEverywhereOrNowhere) {
  TempFolder folder;
  const QStringList symbols{QStringLiteral("ONE"), QStringLiteral("TWO"), QStringLiteral("THREE")};
  for (const QString& symbol : symbols) {
    TestSupport::WriteBytes(folder.File(symbol + QStringLiteral(".SJS")), StoredQuotes());
    TestSupport::WriteBytes(folder.File(symbol + QStringLiteral(".SJT")), StoredTimes());
  }
  const QuoteHistoryStore store(folder.Path(), Locale::UnitedStates());
  // A fixed seed makes the kill delays repeat from one test run to the next.
  std::mt19937 random(20261213);
  constexpr int Kills = 100;
  qint64 runs = 0;
  // The loop ends after Kills attempts or once the histories reach the length bound, whichever
  // comes first.
  for (int kill = 0; kill < Kills && runs * DaysPerRun + StoredBefore < 4900; ++kill) {
    QProcess writer;
    QElapsedTimer started;
    started.start();
    writer.start(
        QStringLiteral(ZELMOOR_DAILY_HISTORY_WRITER),
        QStringList{QStringLiteral("--no-sync"), folder.Path(), QString::number(runs), QStringLiteral("0")} + symbols);
    ASSERT_TRUE(writer.waitForStarted(10000));
    ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
    // The time until the first output sets the pace, never under 1000 µs; the kill lands at a
    // random point in the first half of it. For example, 8000 µs gives a delay of 0 to 4000 µs.
    const qint64 paceUs = std::max<qint64>(started.nsecsElapsed() / 1000, 1000);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<qint64>(0, paceUs / 2)(random)));
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    const QList<QByteArray> printed = writer.readAllStandardOutput().trimmed().split('\n');
    // With nothing printed, the last run known to be stored is the one before this launch.
    const qint64 lastStored = printed.back().isEmpty() ? runs - 1 : printed.back().toLongLong();

    std::vector<qint64> days;
    for (const QString& symbol : symbols) days.push_back(CheckHistory(store, symbol));
    // Stop at the first damaged history so later kills do not pile failures on top of it.
    ASSERT_FALSE(testing::Test::HasFailure()) << "after kill " << kill;
    for (const qint64 each : days) EXPECT_EQ(each, days.front()) << "after kill " << kill;
    // A count that is a multiple of DaysPerRun and the same for every symbol means each run landed
    // whole and everywhere or nowhere.
    EXPECT_EQ(days.front() % DaysPerRun, 0) << "after kill " << kill;
    const qint64 held = days.front() / DaysPerRun;
    // held may be one past the printed run, when a run was stored but killed before it printed.
    EXPECT_TRUE(held == lastStored + 1 || held == lastStored + 2) << "after kill " << kill;
    {
      // Recovery runs under the folder lock, and the scope releases the lock before the listing
      // below.
      const DataFolderLock lock(folder.Path());
      DataFolder::Recover(folder.Path());
    }
    // After recovery no temporary file or commit record may remain.
    for (const QString& name : QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden)) {
      EXPECT_FALSE(name.endsWith(DataFolder::TemporarySuffix) || name == DataFolder::CommitRecordName)
          << name.toStdString() << " left after kill " << kill;
    }
    ASSERT_FALSE(testing::Test::HasFailure()) << "after kill " << kill;
    // The next launch continues from the runs actually held, so its days follow on without a gap.
    runs = held;
  }
  // More than 20 runs overall shows that the repeated kills did not stop progress.
  EXPECT_GT(runs, 20);
}

}  // namespace
