// The setup program stopped half-way: by a signal during a large copy, or by a disk that takes no more. Either
// way the home is left byte for byte as it was, and a full disk says which file and folder it stopped at.

#include "SetupSandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <random>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

using SetupTest::Sandbox;

std::string Joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// The stand-in program grows by `megabytes` of filler after a line that ends the script before it.
void MakeProgramLarge(const Sandbox& sandbox, int megabytes) {
  QFile program(sandbox.payload + QStringLiteral("/ZelmoorStocks"));
  ASSERT_TRUE(program.open(QIODevice::Append));
  program.write("exit 0\n");
  std::mt19937 random(12);
  QByteArray filler(1 << 20, Qt::Uninitialized);
  for (int i = 0; i < megabytes; ++i) {
    for (char& byte : filler) byte = static_cast<char>(random());
    ASSERT_EQ(program.write(filler), filler.size());
  }
}

// A silent installation into the sandbox's folder, started without waiting for it.
class RunningSetup {
 public:
  explicit RunningSetup(const Sandbox& sandbox) {
    process_.setProcessEnvironment(sandbox.Environment());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(ZELMOOR_SETUP_PROGRAM),
                   {QStringLiteral("--silent"), QStringLiteral("--user"), QStringLiteral("--payload"), sandbox.payload,
                    QStringLiteral("--dest"), sandbox.installFolder});
    EXPECT_TRUE(process_.waitForStarted());
  }
  ~RunningSetup() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  // Waits until `path` exists; false when the setup ended first.
  bool WaitFor(const QString& path) {
    while (!QFileInfo::exists(path)) {
      if (process_.waitForFinished(1)) return QFileInfo::exists(path);
    }
    return true;
  }
  void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
  // True when the setup ended by itself with success, false when it ended otherwise.
  bool Finish() {
    EXPECT_TRUE(process_.waitForFinished(60000));
    output_ = QString::fromUtf8(process_.readAll());
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }
  bool EndedBySignal() const { return process_.exitStatus() == QProcess::CrashExit; }
  QString Output() const { return output_; }

 private:
  QProcess process_;
  QString output_;
};

// Each signal stops the copy as Cancel would: nothing of the installation is left, and the setup ends as the
// signal would have ended it.
TEST(InterruptedSetup, EachSignalTakesTheInstallationBack) {
  Sandbox sandbox;
  MakeProgramLarge(sandbox, 64);
  const QStringList before = sandbox.Listing();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    RunningSetup setup(sandbox);
    ASSERT_TRUE(setup.WaitFor(sandbox.installFolder)) << "the setup ended before it copied anything";
    setup.Signal(signal);
    EXPECT_FALSE(setup.Finish()) << "the copy ended before the signal came";
    EXPECT_TRUE(setup.EndedBySignal());
    EXPECT_EQ(setup.Output().trimmed(),
              QStringLiteral("Zelmoor Stocks was not installed.  The installation was cancelled."));
    EXPECT_EQ(Joined(sandbox.Listing()), Joined(before));
  }
}

// SIGTERM at random moments from the start of the copy to the end of the installation: the home is either as
// it was or holds a whole installation, which then uninstalls to what was there. A reinstallation over an
// earlier one, stopped anywhere, leaves the earlier one as it was.
TEST(InterruptedSetup, KilledAtRandomMomentsLeavesTheHomeAsItWas) {
  Sandbox sandbox;
  MakeProgramLarge(sandbox, 48);
  const QStringList before = sandbox.Listing();

  QElapsedTimer clock;
  qint64 copyStarts = 0;
  {
    RunningSetup setup(sandbox);
    clock.start();
    ASSERT_TRUE(setup.WaitFor(sandbox.installFolder));
    copyStarts = clock.elapsed();
    ASSERT_TRUE(setup.Finish()) << setup.Output().toStdString();
  }
  const qint64 whole = clock.elapsed();
  const QStringList installed = sandbox.Listing();
  ASSERT_EQ(sandbox.Uninstall().exitCode, 0);
  ASSERT_EQ(Joined(sandbox.Listing()), Joined(before));

  const unsigned seed = std::random_device()();
  SCOPED_TRACE(QStringLiteral("seed %1, copy from %2 ms to %3 ms").arg(seed).arg(copyStarts).arg(whole).toStdString());
  std::mt19937 random(seed);
  // Six kills during the copy as it was timed; a machine that copies faster now than then may have
  // finished before all of them, so while none has interrupted it, the next ones come ever earlier.
  qint64 copyTime = whole - copyStarts;
  int interrupted = 0;
  for (int round = 0; round < 6 || (interrupted == 0 && round < 16); ++round) {
    if (round >= 6) copyTime /= 2;
    const qint64 after = std::uniform_int_distribution<qint64>(0, copyTime)(random);
    SCOPED_TRACE(QStringLiteral("killed %1 ms into the copy").arg(after).toStdString());
    RunningSetup setup(sandbox);
    ASSERT_TRUE(setup.WaitFor(sandbox.installFolder));
    QThread::msleep(static_cast<unsigned long>(after));
    setup.Signal(SIGTERM);
    if (setup.Finish()) {
      EXPECT_EQ(Joined(sandbox.Listing()), Joined(installed));
      ASSERT_EQ(sandbox.Uninstall().exitCode, 0);
    } else {
      ++interrupted;
    }
    EXPECT_EQ(Joined(sandbox.Listing()), Joined(before));
  }
  EXPECT_GT(interrupted, 0) << "every kill came after the installation had ended";

  ASSERT_EQ(sandbox.Setup().exitCode, 0);
  std::uniform_int_distribution<qint64> anyMoment(0, whole);
  for (int round = 0; round < 4; ++round) {
    const qint64 after = anyMoment(random);
    SCOPED_TRACE(QStringLiteral("reinstallation killed after %1 ms").arg(after).toStdString());
    RunningSetup setup(sandbox);
    QThread::msleep(static_cast<unsigned long>(after));
    setup.Signal(SIGTERM);
    setup.Finish();
    EXPECT_EQ(Joined(sandbox.Listing()), Joined(installed));
  }
}

// A disk that fills up during the copy, made with a file size limit on the setup's process: the message names
// the file and the folder with the system's reason, and nothing is left.
TEST(InterruptedSetup, AFullDiskNamesTheFileAndItsFolder) {
  Sandbox sandbox;
  MakeProgramLarge(sandbox, 3);
  const QStringList before = sandbox.Listing();
  sandbox.inChild = [] {
    const rlimit oneMegabyte{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &oneMegabyte);
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG instead
  };
  const auto run = sandbox.Setup();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output.trimmed(),
            QStringLiteral("Zelmoor Stocks was not installed.  Cannot write the file \"ZelmoorStocks\" in the folder "
                           "\"%1\". File too large.")
                .arg(sandbox.installFolder));
  EXPECT_EQ(Joined(sandbox.Listing()), Joined(before));
}

}  // namespace
