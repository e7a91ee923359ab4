// Programs that die in the middle of a download, and two programs storing into one folder at once. Every
// quote stored by the writer program carries a token (its time field) and a retrieval time that tells the
// same token, so a quote beside another quote's retrieval time shows at once.

#include "TestSupport.h"
#include "files/TextFile.h"
#include "history/HistoryCommit.h"
#include "history/QuoteHistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace {

using TestSupport::TempFolder;
using TestSupport::WriteBytes;

const QDateTime Base(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());

QString RetrievalTimeOf(qint64 token) {
  return RetrievalTimeText(DateTimeToValue(Base.addSecs(token)), Locale::UnitedStates());
}

qint64 TokenOfRetrievalTime(const QString& text) {
  const double days = ParseRetrievalTime(text, Locale::UnitedStates()) - DateTimeToValue(Base);
  return qRound64(days * 86400.0);
}

// The token in a quote's time field: PREFIX then the number.
qint64 TokenOfQuote(const QString& quoteLine, const QString& prefix) {
  const QString time = SplitQuoteLine(quoteLine).Time;
  EXPECT_TRUE(time.startsWith(prefix)) << quoteLine.toStdString();
  return time.mid(prefix.size()).toLongLong();
}

QString QuoteLineOf(const QString& prefix, qint64 token) {
  return QStringLiteral("1/1/2000\t%1%2\t1\t0").arg(prefix).arg(token);
}

// A history whose entries carry the tokens first .. first + entries - 1.
void WriteHistory(const TempFolder& folder, const QString& symbol, qint64 first, int entries) {
  QByteArray quotes = QByteArray::number(entries) + "\r\n";
  QByteArray times = quotes;
  for (qint64 token = first; token < first + entries; ++token) {
    quotes += QuoteLineOf(QStringLiteral("T"), token).toLatin1() + "\r\n";
    times += RetrievalTimeOf(token).toLatin1() + "\r\n";
  }
  WriteBytes(folder.File(symbol + QStringLiteral(".SJS")), quotes);
  WriteBytes(folder.File(symbol + QStringLiteral(".SJT")), times);
}

// Checks one history as the program reads it: every quote beside its own retrieval time, the tokens
// running on without a gap from `first` (through the overflow file), the header counting the entries.
// Returns the last token.
qint64 CheckHistory(const QuoteHistoryStore& store, const QString& symbol, qint64 first) {
  QuoteHistoryLines lines;
  try {
    lines = store.LoadQuoteHistory(symbol);
  } catch (const AppError& error) {
    ADD_FAILURE() << symbol.toStdString() << ": " << error.Message().toStdString();
    return first - 1;
  }
  EXPECT_EQ(lines.QuoteLines[0].toLongLong(), lines.QuoteLines.size() - 1) << symbol.toStdString();
  EXPECT_EQ(lines.RetrievalTimes[0], lines.QuoteLines[0]) << symbol.toStdString();
  qint64 expected = first;
  QFile overflow(QDir(store.DataDirectory()).filePath(symbol + QStringLiteral(".SJO")));
  if (overflow.open(QIODevice::ReadOnly)) {
    for (const QString& line : DecodeAnsiLines(overflow.readAll())) {
      const qsizetype tab = line.indexOf(QLatin1Char('\t'));
      const qint64 token = TokenOfQuote(line.mid(tab + 1), QStringLiteral("T"));
      EXPECT_EQ(TokenOfRetrievalTime(line.left(tab)), token) << symbol.toStdString() << " overflow " << token;
      EXPECT_EQ(token, expected++) << symbol.toStdString() << " overflow";
    }
  }
  for (qsizetype i = 1; i < lines.QuoteLines.size(); ++i) {
    const qint64 token = TokenOfQuote(lines.QuoteLines[i], QStringLiteral("T"));
    EXPECT_EQ(TokenOfRetrievalTime(lines.RetrievalTimes[i]), token) << symbol.toStdString() << " entry " << i;
    EXPECT_EQ(token, expected++) << symbol.toStdString() << " entry " << i;
  }
  return expected - 1;
}

QStringList DataFiles(const TempFolder& folder) {
  return QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

qint64 LastPrinted(QProcess& writer, qint64 otherwise) {
  const QList<QByteArray> lines = writer.readAllStandardOutput().trimmed().split('\n');
  return lines.back().isEmpty() ? otherwise : lines.back().toLongLong();
}

TEST(HistoryProcesses, AKilledDownloadLeavesEveryPairWholeAndLosesOnlyTheQuoteInFlight) {
  TempFolder folder;
  // Two histories in the middle of their life, two at the length where every new quote moves one out.
  const struct {
    QString symbol;
    int entries;
  } histories[] = {{QStringLiteral("MID1"), 3000},
                   {QStringLiteral("MID2"), 3000},
                   {QStringLiteral("FULL1"), 4998},
                   {QStringLiteral("FULL2"), 4998}};
  QStringList symbols;
  for (const auto& history : histories) {
    WriteHistory(folder, history.symbol, 1 - history.entries, history.entries);
    symbols.append(history.symbol);
  }
  const QuoteHistoryStore store(folder.Path(), Locale::UnitedStates());
  std::mt19937 random(20240611);
  constexpr int Kills = 200;
  qint64 last = 0;
  for (int kill = 0; kill < Kills; ++kill) {
    QProcess writer;
    writer.start(QStringLiteral(ZELMOOR_HISTORY_WRITER),
                 QStringList{QStringLiteral("--no-sync"), folder.Path(), QStringLiteral("T"), QString::number(last + 1),
                             QStringLiteral("0")} +
                     symbols);
    QElapsedTimer started;
    started.start();
    ASSERT_TRUE(writer.waitForStarted(10000));
    // Once it stores, it dies at a random instant of one of the next downloads. The pause is measured in
    // its own pace (a start and a first download), which a sanitizer or a busy machine slows down.
    ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
    const qint64 paceUs = std::max<qint64>(started.nsecsElapsed() / 1000, 1000);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<qint64>(0, paceUs * 3 / 2)(random)));
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    const qint64 stored = LastPrinted(writer, last);

    // The next use of the folder finishes or drops what the writer left; then every history holds every
    // download it finished, and the one in flight either everywhere or nowhere.
    std::vector<qint64> lasts;
    for (const auto& history : histories) lasts.push_back(CheckHistory(store, history.symbol, 1 - history.entries));
    ASSERT_FALSE(testing::Test::HasFailure()) << "after kill " << kill;
    for (const qint64 each : lasts) EXPECT_EQ(each, lasts.front()) << "after kill " << kill;
    EXPECT_TRUE(lasts.front() == stored || lasts.front() == stored + 1) << "after kill " << kill;
    {
      const DataFolderLock lock(folder.Path());
      DataFolder::Recover(folder.Path());
    }
    for (const QString& name : DataFiles(folder)) {
      EXPECT_FALSE(name.endsWith(DataFolder::TemporarySuffix) || name == DataFolder::CommitRecordName)
          << name.toStdString() << " left after kill " << kill;
    }
    ASSERT_FALSE(testing::Test::HasFailure()) << "after kill " << kill;
    last = lasts.front();
  }
  // The writers got far enough that the kills fell all over their downloads.
  EXPECT_GT(last, Kills);
}

TEST(HistoryProcesses, TwoProgramsStoringIntoTheSameHistoriesAtOnceLoseNothing) {
  TempFolder folder;
  const QStringList symbols{QStringLiteral("ONE"), QStringLiteral("TWO"), QStringLiteral("THREE")};
  constexpr int Downloads = 120;
  QProcess writers[2];
  const QString prefixes[2] = {QStringLiteral("A"), QStringLiteral("B")};
  for (int w = 0; w < 2; ++w) {
    writers[w].start(QStringLiteral(ZELMOOR_HISTORY_WRITER),
                     QStringList{QStringLiteral("--no-sync"), folder.Path(), prefixes[w], QStringLiteral("1"),
                                 QString::number(Downloads)} +
                         symbols);
  }
  for (QProcess& writer : writers) {
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
  }
  const QuoteHistoryStore store(folder.Path(), Locale::UnitedStates());
  for (const QString& symbol : symbols) {
    const QuoteHistoryLines lines = store.LoadQuoteHistory(symbol);
    ASSERT_EQ(lines.QuoteLines.size(), 2 * Downloads + 1) << symbol.toStdString();
    qint64 next[2] = {1, 1};
    for (qsizetype i = 1; i < lines.QuoteLines.size(); ++i) {
      const QString time = SplitQuoteLine(lines.QuoteLines[i]).Time;
      const int w = time.startsWith(prefixes[0]) ? 0 : 1;
      const qint64 token = TokenOfQuote(lines.QuoteLines[i], prefixes[w]);
      // Each program's quotes once each, in the order it stored them, beside their own retrieval times.
      EXPECT_EQ(token, next[w]++) << symbol.toStdString() << " entry " << i;
      EXPECT_EQ(TokenOfRetrievalTime(lines.RetrievalTimes[i]), token) << symbol.toStdString() << " entry " << i;
    }
    EXPECT_EQ(next[0], Downloads + 1);
    EXPECT_EQ(next[1], Downloads + 1);
  }
}

}  // namespace
