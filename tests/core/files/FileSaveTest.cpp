// Reading and saving files whole: special files refused at once, a cap on what a read takes, temporaries
// of killed saves tidied away, and saving in place where the folder allows no new files, each proved by
// killing a process that saves over and over.

#include "FileAccessOverride.h"
#include "TestSupport.h"
#include "base/AppError.h"
#include "files/FileMessages.h"
#include "files/FilePlatform.h"
#include "files/FileSave.h"
#include "files/TextFile.h"
#include "history/QuoteHistory.h"
#include "portfolio/PortfolioFile.h"
#include "reportrows/ReportRows.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <thread>

namespace {

using TestSupport::ReadBytes;
using TestSupport::WriteBytes;

const Locale Us = Locale::UnitedStates();
const QByteArray OldPortfolio = "Old\r\n0\r\n0\r\n";
const QByteArray NewPortfolio = "New\r\n1\r\nAcme Widgets\tACME\t40\t12.5\t\t\r\n15\r\n";

QString ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const AppError& error) {
    return error.Message();
  }
  return QStringLiteral("(no error)");
}

bool IsFifo(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

void MakeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }

// Runs `body`, which may wait on the pipe at `fifo` for ever: after a few seconds the pipe's other end is
// opened and closed, so that a wait ends and the test can fail instead of hanging.
QString ErrorWithoutWaitingOn(const QString& fifo, const std::function<void()>& body) {
  struct Watchdog {
    std::atomic<bool> done{false};
    std::thread thread;
    ~Watchdog() {
      done = true;
      thread.join();
    }
  } watchdog;
  watchdog.thread = std::thread([&done = watchdog.done, fifo] {
    for (int i = 0; i < 300 && !done; ++i) QThread::msleep(10);
    if (done) return;
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  return ErrorOf(body);
}

QStringList Temporaries(const QString& folder, const QString& fileName) {
  QStringList found;
  for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    if (IsSaveTemporaryName(entry, fileName)) found.append(entry);
  }
  return found;
}

// A throw-away folder in memory where the system has one: a save's syncs then cost nothing, so that
// the kills of the kill tests land inside the writes themselves far more often.
class MemoryFolder {
 public:
  MemoryFolder()
      : dir_(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                 ? QTemporaryDir(QStringLiteral("/dev/shm/zelmoor-test-XXXXXX"))
                 : QTemporaryDir()) {}
  QString Path() const { return dir_.path(); }
  QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }

 private:
  QTemporaryDir dir_;
};

// The files in the folder of `path` other than that file itself.
QStringList FilesBeside(const QString& path) {
  QStringList files = QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
  files.removeAll(QFileInfo(path).fileName());
  return files;
}

class FileSaveTest : public ::testing::Test {
 protected:
  MemoryFolder folder;
  QString path = folder.File(QStringLiteral("p.sjp"));
  QString recovery = folder.File(QStringLiteral("recovery"));
};

TEST_F(FileSaveTest, SpecialFilesAreRefusedAtOnceOnLoad) {
  const QString fifo = folder.File(QStringLiteral("pipe.sjp"));
  MakeFifo(fifo);
  const QString link = folder.File(QStringLiteral("link.sjp"));
  ASSERT_TRUE(QFile::link(fifo, link));
  for (const QString& special : {fifo, link, folder.Path(), QStringLiteral("/dev/zero")}) {
    EXPECT_EQ(ErrorWithoutWaitingOn(fifo, [&] { ReadPortfolioFile(special, Us, recovery); }),
              Messages::NotAnOrdinaryFile(special));
  }
  // The quote history's files too.
  QuoteHistoryStore store(folder.Path(), Us);
  MakeFifo(folder.File(QStringLiteral("ACME.SJS")));
  WriteBytes(folder.File(QStringLiteral("ACME.SJT")), "0\r\n");
  EXPECT_EQ(ErrorWithoutWaitingOn(folder.File(QStringLiteral("ACME.SJS")),
                                  [&] { store.LoadQuoteHistory(QStringLiteral("ACME")); }),
            Messages::NotAnOrdinaryFile(folder.File(QStringLiteral("ACME.SJS"))));
  EXPECT_EQ(ErrorWithoutWaitingOn(folder.File(QStringLiteral("ACME.SJS")),
                                  [&] { LatestQuoteLine(store, QStringLiteral("ACME")); }),
            Messages::NotAnOrdinaryFile(folder.File(QStringLiteral("ACME.SJS"))));

  // An overflow file that is a pipe stops the entry that would move out, before anything is written.
  QStringList quotes{QStringLiteral("4998")};
  QStringList times{QStringLiteral("4998")};
  for (int i = 1; i <= 4998; ++i) {
    quotes.append(QStringLiteral("1/2/2003\t4:00pm\t%1\t0").arg(i));
    times.append(QString::number(37623 + i));
  }
  WriteBytes(folder.File(QStringLiteral("BETA.SJS")), EncodeAnsiLines(quotes));
  WriteBytes(folder.File(QStringLiteral("BETA.SJT")), EncodeAnsiLines(times));
  const QString overflow = folder.File(QStringLiteral("BETA.SJO"));
  MakeFifo(overflow);
  EXPECT_EQ(ErrorWithoutWaitingOn(
                overflow, [&] { store.AppendQuote(QStringLiteral("BETA"), QStringLiteral("1/3/2003\t4:00pm\t9\t0")); }),
            Messages::NotAnOrdinaryFile(overflow));
  EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("BETA.SJS"))), EncodeAnsiLines(quotes));
}

TEST_F(FileSaveTest, SpecialFilesAreNeverReplacedBySave) {
  const QString fifo = folder.File(QStringLiteral("pipe.sjp"));
  MakeFifo(fifo);
  const QString link = folder.File(QStringLiteral("link.sjp"));
  ASSERT_TRUE(QFile::link(fifo, link));
  const QString subfolder = folder.File(QStringLiteral("sub.sjp"));
  ASSERT_TRUE(QDir().mkdir(subfolder));
  const std::pair<QString, QString> cases[] = {{fifo, fifo}, {link, fifo}, {subfolder, subfolder}};
  for (const auto& [target, named] : cases) {
    EXPECT_EQ(ErrorWithoutWaitingOn(fifo, [&] { WritePortfolioFile(target, NewPortfolio, recovery); }),
              Messages::NotAnOrdinaryFile(named));
  }
  EXPECT_TRUE(IsFifo(fifo));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo(subfolder).isDir());
  EXPECT_TRUE(Temporaries(folder.Path(), QStringLiteral("pipe.sjp")).isEmpty());
}

TEST_F(FileSaveTest, AReadTakesAtMostTheCap) {
  // A sparse file just over the cap: refused before anything is read.
  QFile big(path);
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(MaxFileReadBytes + 1));
  big.close();
  EXPECT_EQ(ErrorOf([&] { ReadFileBytes(path); }), Messages::FileTooLarge(path, MaxFileReadBytes));
  EXPECT_EQ(ErrorOf([&] { ReadPortfolioFile(path, Us, recovery); }), Messages::FileTooLarge(path, MaxFileReadBytes));
  EXPECT_EQ(Messages::FileTooLarge(path, MaxFileReadBytes),
            QStringLiteral("\"%1\" is larger than 256 MB, more than the program reads from one file; it was not read")
                .arg(path));
}

TEST_F(FileSaveTest, SavingThroughALinkReplacesTheFileItLeadsTo) {
  WriteBytes(path, OldPortfolio);
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  const QString link = folder.File(QStringLiteral("link.sjp"));
  ASSERT_TRUE(QFile::link(path, link));
  WritePortfolioFile(link, NewPortfolio, recovery);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadBytes(path), NewPortfolio);
  EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  EXPECT_FALSE(QFileInfo::exists(recovery));
}

TEST_F(FileSaveTest, TemporariesOfDeadSavesGoWithTheNextSaveOrOpen) {
  WriteBytes(path, OldPortfolio);
  const QString stray = path + QStringLiteral(".saving-Ab12Cd");
  const QString live = path + QStringLiteral(".saving-Zz99Yy");
  const QString other = folder.File(QStringLiteral("other.sjp.saving-Ab12Cd"));
  for (const QString& file : {stray, live, other}) WriteBytes(file, "half a portfolio");
  // A save that is still running holds its temporary locked.
  FilePlatform::File held = FilePlatform::File::OpenForReading(live);
  ASSERT_TRUE(held.TryLock());

  WritePortfolioFile(path, NewPortfolio, recovery);
  EXPECT_EQ(ReadBytes(path), NewPortfolio);
  EXPECT_FALSE(QFileInfo::exists(stray));
  EXPECT_TRUE(QFileInfo::exists(live));
  EXPECT_TRUE(QFileInfo::exists(other));  // another file's

  held.Close();
  ReadPortfolioFile(path, Us, recovery);
  EXPECT_FALSE(QFileInfo::exists(live));
  EXPECT_TRUE(QFileInfo::exists(other));
}

// A folder whose permissions refuse new files, as they do for a user.
class FolderWithoutNewFiles : public FileSaveTest {
 protected:
  QString locked = folder.File(QStringLiteral("locked"));
  QString inside = QDir(locked).filePath(QStringLiteral("p.sjp"));

  void SetUp() override {
    ASSERT_TRUE(QDir().mkdir(locked));
    WriteBytes(inside, OldPortfolio);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  }
  void TearDown() override { ::chmod(QFile::encodeName(locked).constData(), 0755); }
};

TEST_F(FolderWithoutNewFiles, TheFileIsSavedInPlace) {
  FileAccessOverride::Lowered asAUser;
  WritePortfolioFile(inside, NewPortfolio, recovery);
  EXPECT_EQ(ReadBytes(inside), NewPortfolio);
  WritePortfolioFile(inside, OldPortfolio, recovery);  // shorter: cut to its length
  EXPECT_EQ(ReadBytes(inside), OldPortfolio);
  EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.sjp")});
  EXPECT_TRUE(QDir(recovery).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(FolderWithoutNewFiles, AFailedWriteInPlacePutsTheOldBytesBack) {
  FileAccessOverride::Lowered asAUser;
  // A file size limit makes the disk run out part-way through the new bytes.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString error = ErrorOf([&] { WritePortfolioFile(inside, NewPortfolio + QByteArray(8000, 'x'), recovery); });
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(error, qt_error_string(EFBIG));
  EXPECT_EQ(ReadBytes(inside), OldPortfolio);
  EXPECT_TRUE(QDir(recovery).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(FolderWithoutNewFiles, NothingIsWrittenWithoutASafeCopyOrWriteAccess) {
  FileAccessOverride::Lowered asAUser;
  // No recovery folder can be made (its parent is a file).
  const QString noFolder = folder.File(QStringLiteral("file/recovery"));
  WriteBytes(folder.File(QStringLiteral("file")), "x");
  EXPECT_TRUE(ErrorOf([&] {
                WritePortfolioFile(inside, NewPortfolio, noFolder);
              }).startsWith(QStringLiteral("\"%1\" can only be written in place").arg(inside)));
  EXPECT_EQ(ReadBytes(inside), OldPortfolio);
  // A new file cannot be made there, nor can a file be written that may not be written.
  EXPECT_EQ(
      ErrorOf([&] { WritePortfolioFile(QDir(locked).filePath(QStringLiteral("new.sjp")), NewPortfolio, recovery); }),
      Messages::FileAccessDenied());
  ASSERT_EQ(::chmod(QFile::encodeName(inside).constData(), 0444), 0);
  EXPECT_EQ(ErrorOf([&] { WritePortfolioFile(inside, NewPortfolio, recovery); }), Messages::FileAccessDenied());
  EXPECT_EQ(ReadBytes(inside), OldPortfolio);
}

// ---- Kill tests: a child process saves over and over and is killed at random instants ----

struct KillRun {
  int kills = 0;
  int leftovers = 0;  // kills that left a temporary, a record or a half-written file behind
  int halfWritten = 0;
};

// The bytes the child saves in turn, as tests/core/helpers/portfolio_save_loop.cpp writes them.
QByteArray ChildPortfolio(int which) {
  if (which == 0) return "Short\r\n0\r\n0\r\n";
  QByteArray longer = "A longer portfolio\r\n20000\r\n";
  for (int i = 0; i < 20000; ++i) {
    longer += "Stock " + QByteArray::number(1000 + i) + "\tS" + QByteArray::number(i) + "\t40\t12.5\t\t\r\n";
  }
  return longer + "15\r\n";
}

// Starts the child, lets it save for a random moment, and kills it.
void KillChildWhileSaving(const QString& file, const QString& recoveryFolder, bool userPermissions) {
  QProcess child;
  QStringList arguments{file, recoveryFolder};
  if (userPermissions) arguments.append(QStringLiteral("--user-permissions"));
  child.start(QStringLiteral(ZELMOOR_SAVE_LOOP), arguments);
  ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
  QThread::usleep(QRandomGenerator::global()->bounded(20000));
  child.kill();
  ASSERT_TRUE(child.waitForFinished(20000));
}

TEST_F(FileSaveTest, AKilledSaveLeavesTheOldOrTheNewFileAndNothingThatStays) {
  WriteBytes(path, OldPortfolio);
  const QByteArray whole[] = {OldPortfolio, ChildPortfolio(0), ChildPortfolio(1)};
  KillRun run;
  for (; run.kills < 60; ++run.kills) {
    KillChildWhileSaving(path, recovery, false);
    const QByteArray found = ReadBytes(path);
    ASSERT_TRUE(std::find(std::begin(whole), std::end(whole), found) != std::end(whole))
        << "kill " << run.kills << " left " << found.size() << " bytes";
    if (FilesBeside(path) != QStringList{}) ++run.leftovers;
    // The next save clears what the killed one left: nothing but the file stays.
    WritePortfolioFile(path, OldPortfolio, recovery);
    ASSERT_EQ(FilesBeside(path), QStringList{}) << "kill " << run.kills;
  }
  RecordProperty("kills_that_left_a_file_behind", run.leftovers);
  EXPECT_GT(run.leftovers, 0) << "no kill landed inside a save: the test proves nothing";
  EXPECT_FALSE(QFileInfo::exists(recovery));
}

TEST_F(FolderWithoutNewFiles, AKilledSaveInPlaceIsPutRightBeforeTheFileIsRead) {
  const QByteArray whole[] = {OldPortfolio, ChildPortfolio(0), ChildPortfolio(1)};
  KillRun run;
  for (; run.kills < 150; ++run.kills) {
    KillChildWhileSaving(inside, recovery, true);
    const QByteArray found = ReadBytes(inside);
    const bool record = !QDir(recovery).entryList({QStringLiteral("*.unfinished-save")}, QDir::Files).isEmpty();
    const bool half = std::find(std::begin(whole), std::end(whole), found) == std::end(whole);
    if (record || half) ++run.leftovers;
    if (half) ++run.halfWritten;
    // Where the kill came before or after the write itself, cut the file short as a kill inside it would.
    if (record && !half) WriteBytes(inside, found.left(found.size() / 2));
    // Opening the file puts it right first.
    {
      FileAccessOverride::Lowered asAUser;
      EXPECT_NO_THROW(ReadPortfolioFile(inside, Us, recovery)) << "kill " << run.kills;
    }
    const QByteArray read = ReadBytes(inside);
    ASSERT_TRUE(std::find(std::begin(whole), std::end(whole), read) != std::end(whole))
        << "kill " << run.kills << " left " << read.size() << " bytes";
    ASSERT_TRUE(QDir(recovery).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "kill " << run.kills;
    EXPECT_EQ(FilesBeside(inside), QStringList{});
  }
  RecordProperty("kills_that_left_something_to_put_right", run.leftovers);
  RecordProperty("kills_that_left_a_half_written_file", run.halfWritten);
  EXPECT_GT(run.leftovers, 0) << "no kill landed inside a save: the test proves nothing";
}

}  // namespace
