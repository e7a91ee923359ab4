// What a commit left behind when its program died, at each step, and what the next use of the folder
// makes of it; the lock between two programs; the folder's name index.

#include "TestSupport.h"
#include "base/AppError.h"
#include "base/Clock.h"
#include "files/FolderNames.h"
#include "history/HistoryCommit.h"
#include "history/HistoryMessages.h"
#include "history/QuoteHistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::WriteBytes;

// The ACME history before the commit: one quote line, its retrieval time, and one line already in
// the overflow file.
const QByteArray OldQuotes = "1\r\nold\t4:00pm\t1\t0\r\n";
const QByteArray OldTimes = "1\r\n36957.5\r\n";
const QByteArray OldOverflow = "36956.5\tolder\t4:00pm\t1\t0\r\n";
// The quote and time the commit puts in place.
const QByteArray NewQuotes = "1\r\nnew\t4:00pm\t2\t0\r\n";
const QByteArray NewTimes = "1\r\n36958.5\r\n";
// The old entry as it lands in the overflow file: its retrieval time, a tab, then its quote line.
const QByteArray MovedOut = "36957.5\told\t4:00pm\t1\t0\r\n";

// The record of a commit of ACME that moves its old entry out and puts a new one in.
QByteArray Record() {
  // The append line gives the temporary, the overflow file, that file's size before the append, a
  // 0, and the length of the lines moved out; each replace line gives a temporary and the file it
  // takes the place of.
  const QByteArray body =
      "zelmoor-commit 1\n"
      "append\t.zelmoor-appends.zelmoor-new\tACME.SJO\t" +
      QByteArray::number(OldOverflow.size()) + "\t0\t" + QByteArray::number(MovedOut.size()) +
      "\n"
      "replace\tACME.SJS.zelmoor-new\tACME.SJS\n"
      "replace\tACME.SJT.zelmoor-new\tACME.SJT\n";
  // The record closes with the SHA-256 hex of all lines before it, so a record cut short or
  // altered no longer matches.
  return body + "end\t" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "\n";
}

class HistoryCommitTest : public ::testing::Test {
 protected:
  TempFolder folder;
  QuoteHistoryStore store{folder.Path(), Locale::UnitedStates()};

  // Clock and lock wait are shared settings, so resetting them here keeps a test that changed them
  // from affecting the next.
  void TearDown() override {
    Clock::SetNowForTesting({});
    DataFolderLock::SetWaitForTesting(0);
  }

  QByteArray File(const char* name) const { return ReadBytes(folder.File(L(name))); }
  bool Exists(const char* name) const { return QFileInfo::exists(folder.File(L(name))); }
  void Write(const char* name, const QByteArray& bytes) const { WriteBytes(folder.File(L(name)), bytes); }
  // Hidden files are listed too, so the dot-named record, temporaries and lock count as leftovers.
  QStringList AllFiles() const { return QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  // Returns the AppError message, or "(no error)" when the operation throws nothing.
  QString Error(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const AppError& error) {
      return error.Message();
    }
    return L("(no error)");
  }
};

TEST_F(HistoryCommitTest, ACompleteRecordIsFinishedByTheNextReaderWhateverStepTheProgramDiedAt) {
  // Each case rebuilds the folder as a crash after one more step would leave it; the record is
  // complete in every case.
  const struct {
    const char* diedAfter;
    QByteArray overflow;
    bool quotesReplaced;
    bool timesReplaced;
    bool overflowTemporaryRemoved;
  } cases[] = {
      {"writing the record", OldOverflow, false, false, false},
      {"part of the overflow lines", OldOverflow + MovedOut.left(9), false, false, false},
      {"the overflow lines and the quote file", OldOverflow + MovedOut, true, false, false},
      {"everything but removing the record", OldOverflow + MovedOut, true, true, true},
  };
  for (const auto& c : cases) {
    TempFolder left;
    const auto write = [&left](const char* name, const QByteArray& bytes) { WriteBytes(left.File(L(name)), bytes); };
    // The overflow file may already hold none, part or all of the moved lines, and the result
    // below holds exactly one copy of them each time.
    write("ACME.SJO", c.overflow);
    write(c.quotesReplaced ? "ACME.SJS" : "ACME.SJS.zelmoor-new", NewQuotes);
    if (!c.quotesReplaced) write("ACME.SJS", OldQuotes);
    write(c.timesReplaced ? "ACME.SJT" : "ACME.SJT.zelmoor-new", NewTimes);
    if (!c.timesReplaced) write("ACME.SJT", OldTimes);
    if (!c.overflowTemporaryRemoved) write(".zelmoor-appends.zelmoor-new", MovedOut);
    write(".zelmoor-commit", Record());

    // A fresh store's load is what finds the record and finishes the commit.
    const QuoteHistoryLines lines = QuoteHistoryStore(left.Path(), Locale::UnitedStates()).LoadQuoteHistory(L("ACME"));
    EXPECT_EQ(lines.QuoteLines, (QStringList{L("1"), L("new\t4:00pm\t2\t0")})) << c.diedAfter;
    EXPECT_EQ(ReadBytes(left.File(L("ACME.SJT"))), NewTimes) << c.diedAfter;
    EXPECT_EQ(ReadBytes(left.File(L("ACME.SJO"))), OldOverflow + MovedOut) << c.diedAfter;
    // Only the three history files remain; the record and every temporary are gone.
    EXPECT_EQ(QDir(left.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{L("ACME.SJO"), L("ACME.SJS"), L("ACME.SJT")}))
        << c.diedAfter;
  }
}

TEST_F(HistoryCommitTest, ARecordNotCompletelyWrittenIsDroppedWithItsTemporariesAndTheOldHistoryStays) {
  const QByteArray record = Record();
  QByteArray wrongChecksum = record;
  // Changes the last hex digit before the newline, so the checksum no longer matches.
  wrongChecksum[wrongChecksum.size() - 2] = wrongChecksum.endsWith("0\n") ? '1' : '0';
  // Empty, cut in the header, cut before its end line, lacking only the final newline, and a wrong
  // checksum: each counts as never written.
  const QByteArray records[] = {QByteArray(), record.left(20), record.left(record.indexOf("end")), record.chopped(1),
                                wrongChecksum};
  for (const QByteArray& partial : records) {
    TempFolder left;
    const auto write = [&left](const char* name, const QByteArray& bytes) { WriteBytes(left.File(L(name)), bytes); };
    write("ACME.SJS", OldQuotes);
    write("ACME.SJT", OldTimes);
    write("ACME.SJO", OldOverflow);
    write("ACME.SJS.zelmoor-new", NewQuotes);
    // The times temporary is itself cut short, as a crash while writing temporaries leaves it.
    write("ACME.SJT.zelmoor-new", NewTimes.left(4));
    write(".zelmoor-appends.zelmoor-new", MovedOut);
    write(".zelmoor-commit", partial);

    const QuoteHistoryLines lines = QuoteHistoryStore(left.Path(), Locale::UnitedStates()).LoadQuoteHistory(L("ACME"));
    // The old quote stays, and the overflow file keeps only its old line.
    EXPECT_EQ(lines.QuoteLines, (QStringList{L("1"), L("old\t4:00pm\t1\t0")})) << partial.size();
    EXPECT_EQ(ReadBytes(left.File(L("ACME.SJO"))), OldOverflow);
    EXPECT_EQ(QDir(left.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{L("ACME.SJO"), L("ACME.SJS"), L("ACME.SJT")}))
        << partial.size();
  }
}

TEST_F(HistoryCommitTest, TemporariesThatNoRecordNamesGoAtTheNextCommit) {
  Write("ACME.SJS", OldQuotes);
  Write("ACME.SJT", OldTimes);
  store.LoadQuoteHistory(L("ACME"));
  // A program died while it wrote its temporaries, before its record.
  Write("ACME.SJS.zelmoor-new", NewQuotes);
  Write("Other.SJT.zelmoor-new", "1\r\n");
  // A fixed clock keeps the time of the appended quote the same on every run.
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(12, 0)); });
  // A commit of another symbol still removes the stray temporaries of ACME and of Other.
  store.AppendQuote(L("BOLT"), L("a\tb\t1\t0"));
  EXPECT_EQ(AllFiles(), (QStringList{L("ACME.SJS"), L("ACME.SJT"), L("BOLT.SJS"), L("BOLT.SJT")}));
  EXPECT_EQ(File("ACME.SJS"), OldQuotes);
}

TEST_F(HistoryCommitTest, AnotherProgramsLockIsWaitedForAndNamedUnlessItsProgramIsGone) {
  Write("ACME.SJS", OldQuotes);
  Write("ACME.SJT", OldTimes);
  // A short wait, so the refused commit returns quickly.
  DataFolderLock::SetWaitForTesting(100);
  Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(12, 0)); });
  {
    // A QLockFile of the same name plays the other program; getLockInfo reads back the id, host
    // and program it wrote, which the message must name.
    QLockFile other(folder.File(DataFolder::LockName));
    ASSERT_TRUE(other.tryLock(0));
    qint64 pid = 0;
    QString host;
    QString program;
    ASSERT_TRUE(other.getLockInfo(&pid, &host, &program));
    EXPECT_EQ(Error([&] { store.AppendQuote(L("ACME"), L("a\tb\t1\t0")); }),
              Messages::DataFolderInUse(QDir::toNativeSeparators(folder.Path()), program, pid, host));
    // The refused commit leaves the quotes as they were.
    EXPECT_EQ(File("ACME.SJS"), OldQuotes);
  }
  // A lock left by a program that no longer runs on this machine is taken over at once.
  Write(".zelmoor-lock", "2147483646\nZelmoorStocks\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  EXPECT_EQ(Error([&] { store.AppendQuote(L("ACME"), L("a\tb\t1\t0")); }), L("(no error)"));
  // The count line and two quotes: the old one and the appended one.
  EXPECT_EQ(store.LoadQuoteHistory(L("ACME")).QuoteLines.size(), 3);
  // The commit that took the lock over also removes it when it is done.
  EXPECT_FALSE(Exists(".zelmoor-lock"));
  // So is one its program made but died before it wrote who it is.
  Write(".zelmoor-lock", "");
  QFile empty(folder.File(DataFolder::LockName));
  ASSERT_TRUE(empty.open(QIODevice::ReadWrite));
  // The empty lock is backdated five seconds; with the longer wait the commit still goes through
  // and adds a fourth line.
  ASSERT_TRUE(empty.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime));
  empty.close();
  DataFolderLock::SetWaitForTesting(3000);
  EXPECT_EQ(Error([&] { store.AppendQuote(L("ACME"), L("c\td\t1\t0")); }), L("(no error)"));
  EXPECT_EQ(store.LoadQuoteHistory(L("ACME")).QuoteLines.size(), 4);
}

// The window's wait: tried from the event loop until the other program lets go, then shared by the
// commits this thread makes while it holds the lock.
TEST_F(HistoryCommitTest, TheWaitFromTheEventLoopTakesTheFreedLockAndItsThreadSharesIt) {
  Write("ACME.SJS", OldQuotes);
  Write("ACME.SJT", OldTimes);
  auto other = std::make_unique<QLockFile>(folder.File(DataFolder::LockName));
  ASSERT_TRUE(other->tryLock(0));
  std::unique_ptr<DataFolderLock> taken;
  QString error = L("(not done)");
  bool waiting = false;
  // The first callback receives the lock or a failure message; the second is told when the wait
  // has begun.
  DataFolderLockWait wait(
      folder.Path(),
      [&](std::unique_ptr<DataFolderLock> lock, const QString& failure) {
        taken = std::move(lock);
        error = failure;
      },
      [&] { waiting = true; });
  // The wait has started, and nothing is decided while the other lock is held.
  ASSERT_TRUE(QTest::qWaitFor([&] { return waiting; }, 5000));
  EXPECT_EQ(error, L("(not done)"));
  // Releasing the other lock lets the wait take it, with an empty failure.
  other.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return taken != nullptr; }, 5000));
  EXPECT_TRUE(error.isEmpty());

  // A commit of this thread neither waits for the lock nor lets it go.
  DataFolderLock::SetWaitForTesting(100);
  // The thread holding the lock commits even with a short wait, and the probe below shows the lock
  // is still held after the commit.
  EXPECT_EQ(Error([&] { store.AppendQuote(L("ACME"), L("a\tb\t1\t0")); }), L("(no error)"));
  QLockFile probe(folder.File(DataFolder::LockName));
  EXPECT_FALSE(probe.tryLock(0));
  // Destroying the held lock releases it, so the probe can now take it.
  taken.reset();
  EXPECT_TRUE(probe.tryLock(0));
}

TEST_F(HistoryCommitTest, TheWaitFromTheEventLoopEndsWithTheHoldersNameOrIsGivenUp) {
  QLockFile other(folder.File(DataFolder::LockName));
  ASSERT_TRUE(other.tryLock(0));
  qint64 pid = 0;
  QString host;
  QString program;
  ASSERT_TRUE(other.getLockInfo(&pid, &host, &program));
  DataFolderLock::SetWaitForTesting(100);
  std::optional<QString> error;
  DataFolderLockWait wait(folder.Path(), [&](std::unique_ptr<DataFolderLock> lock, const QString& failure) {
    // A wait that ends in failure passes a null lock.
    EXPECT_EQ(lock, nullptr);
    error = failure;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 5000));
  EXPECT_EQ(*error, Messages::DataFolderInUse(QDir::toNativeSeparators(folder.Path()), program, pid, host));

  // Given up before the lock came free: nothing is ever told.
  bool told = false;
  auto givenUp = std::make_unique<DataFolderLockWait>(
      folder.Path(), [&](std::unique_ptr<DataFolderLock>, const QString&) { told = true; });
  // Destroying the wait before the lock comes free means the callback never runs, even once the
  // lock is freed and events are processed.
  givenUp.reset();
  other.unlock();
  QTest::qWait(50);
  EXPECT_FALSE(told);
}

TEST_F(HistoryCommitTest, AMissingDataFolderIsNamedWithTheSystemsReason) {
  const QuoteHistoryStore missing(folder.File(L("gone")), Locale::UnitedStates());
  EXPECT_TRUE(Error([&] {
                missing.AppendQuote(L("ACME"), L("a\tb\t1\t0"));
              }).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(folder.File(L("gone/.zelmoor-lock")))));
  // Loading from the missing folder gives an empty history with a count of 0, not an error.
  EXPECT_EQ(missing.LoadQuoteHistory(L("ACME")).QuoteLines, QStringList{L("0")});
}

TEST_F(HistoryCommitTest, ADamagedHistoryIsRepairedToTheEntriesBothFilesHoldAndKeptBesideIt) {
  // Each case: the damage, the files as damaged, and what repair must leave, which is only the
  // entries both files hold, with the counts set right.
  const struct {
    const char* damage;
    QByteArray quotes;
    std::optional<QByteArray> times;
    QByteArray mendedQuotes;
    QByteArray mendedTimes;
  } cases[] = {
      {"a lost line", "3\r\na\r\nb\r\nc\r\n", QByteArray("3\r\n1\r\n2\r\n"), "2\r\na\r\nb\r\n", "2\r\n1\r\n2\r\n"},
      {"no times file", "1\r\na\r\n", std::nullopt, "0\r\n", "0\r\n"},
      {"a header that is no number", "x\r\na\r\n", QByteArray("1\r\n1\r\n"), "1\r\na\r\n", "1\r\n1\r\n"},
  };
  for (const auto& c : cases) {
    TempFolder data;
    const QuoteHistoryStore damaged(data.Path(), Locale::UnitedStates());
    WriteBytes(data.File(L("ACME.SJS")), c.quotes);
    if (c.times) WriteBytes(data.File(L("ACME.SJT")), *c.times);
    EXPECT_THROW(damaged.LoadQuoteHistory(L("ACME")), DamagedHistoryError) << c.damage;
    // A second repair keeps the first one's copies too.
    WriteBytes(data.File(L("ACME.SJS.damaged")), "earlier");

    const QStringList kept = damaged.RepairQuoteHistory(L("ACME"));
    EXPECT_EQ(ReadBytes(data.File(L("ACME.SJS"))), c.mendedQuotes) << c.damage;
    EXPECT_EQ(ReadBytes(data.File(L("ACME.SJT"))), c.mendedTimes) << c.damage;
    EXPECT_EQ(kept.front(), data.File(L("ACME.SJS.damaged-2")));
    EXPECT_EQ(ReadBytes(kept.front()), c.quotes) << c.damage;
    // One copy per file that existed: with no times file, only the quotes copy.
    EXPECT_EQ(kept.size(), c.times ? 2 : 1);
    if (c.times) {
      EXPECT_EQ(ReadBytes(data.File(L("ACME.SJT.damaged"))), *c.times) << c.damage;
    }
    EXPECT_EQ(ReadBytes(data.File(L("ACME.SJS.damaged"))), QByteArray("earlier"));
    // After repair the history loads without error.
    EXPECT_NO_THROW(damaged.LoadQuoteHistory(L("ACME")));
  }
}

// Histories copied from another installation's "Data" arrive by one commit: all of them, nothing else.
TEST_F(HistoryCommitTest, HistoriesOfAnotherFolderAreCopiedByOneCommit) {
  TempFolder other;
  WriteBytes(other.File(QStringLiteral("ACME.SJS")), "1\r\n3/7/2001\t4:01pm\t12.5\t0\r\n");
  WriteBytes(other.File(QStringLiteral("ACME.SJT")), "1\r\n36957.5\r\n");
  WriteBytes(other.File(QStringLiteral("acme.sjo")), "36000\ta\tb\t1\t2\r\n");
  WriteBytes(other.File(QStringLiteral("notes.txt")), "not a history");
  // Only the three history files arrive, each keeping its letter case; notes.txt is left behind.
  CopyQuoteHistories(other.Path(), folder.Path());
  EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral("ACME.SJS"), QStringLiteral("ACME.SJT"), QStringLiteral("acme.sjo")}));
  for (const char* name : {"ACME.SJS", "ACME.SJT", "acme.sjo"})
    EXPECT_EQ(ReadBytes(folder.File(QLatin1String(name))), ReadBytes(other.File(QLatin1String(name)))) << name;
}

// Resolve gives the folder's spelling of a name, ignoring letter case, or the name itself when no
// file matches.
TEST(FolderNames, TheIndexFollowsTheFolderAndOurOwnFiles) {
  TempFolder folder;
  const QString path = folder.Path();
  EXPECT_EQ(FolderNames::Resolve(path, L("ACMW.SJS")), L("ACMW.SJS"));
  // Another program makes the file in another case: the folder's change is seen at the next lookup.
  WriteBytes(folder.File(L("acmw.sjs")), "0\r\n");
  EXPECT_EQ(FolderNames::Resolve(path, L("ACMW.SJS")), L("acmw.sjs"));
  EXPECT_EQ(FolderNames::Resolve(path, L("acmw.sjs")), L("acmw.sjs"));
  QFile::rename(folder.File(L("acmw.sjs")), folder.File(L("Acmw.Sjs")));
  EXPECT_EQ(FolderNames::Resolve(path, L("ACMW.SJS")), L("Acmw.Sjs"));
  // Both spellings on a file system that tells them apart: the one asked for.
  WriteBytes(folder.File(L("ACMW.SJS")), "0\r\n");
  // An exact match wins over one that differs only in case.
  EXPECT_EQ(FolderNames::Resolve(path, L("ACMW.SJS")), L("ACMW.SJS"));
  // A file of ours is found even if the folder's time did not move on since the last listing.
  FolderNames::NoteCreated(path, L("bolt.SJT"));
  EXPECT_EQ(FolderNames::Resolve(path, L("BOLT.SJT")), L("bolt.SJT"));
  // Letters beyond ASCII fold as well.
  WriteBytes(folder.File(QStringLiteral("caf\u00E9.SJS")), "0\r\n");
  EXPECT_EQ(FolderNames::Resolve(path, QStringLiteral("CAF\u00C9.SJS")), QStringLiteral("caf\u00E9.SJS"));
}

}  // namespace
