// Open, Save and Save As of the main window with files that are not what a portfolio file usually is:
// a pipe, and a file whose folder allows no new files.

#include "FileAccessOverride.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "TestSupport.h"
#include "base/BaseMessages.h"
#include "files/FileMessages.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::WriteBytes;
using UiTest::Kind;

const QByteArray ExamplePortfolio = "My Portfolio\r\n1\r\nAcme Widgets\tACME\t40\t12.5\t\t\r\n15\r\n";

bool IsFifo(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

class PortfolioFileCommandsTest : public TestSupport::UiFixture {
 protected:
  TempFolder app;
  std::unique_ptr<TfrmMainMenu> window;
  QString fifo = app.File(QStringLiteral("pipe.sjp"));
  QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

  void SetUp() override {
    UiFixture::SetUp();
    qputenv("ZELMOOR_DATA_DIR", app.File(QStringLiteral("Data")).toLocal8Bit());
    // The per-user folder where an in-place save keeps the old bytes.
    qputenv("XDG_DATA_HOME", app.File(QStringLiteral("home data")).toLocal8Bit());
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  }
  void TearDown() override {
    window.reset();
    if (savedDataHome.isEmpty()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", savedDataHome);
    }
    UiFixture::TearDown();
  }

  TfrmMainMenu& Start(const QStringList& arguments = {}) {
    window = TestSupport::StartMainWindow(app.Path(), arguments);
    return *window;
  }
};

TEST_F(PortfolioFileCommandsTest, APipeIsRefusedAtOnceAndNeverReplaced) {
  TfrmMainMenu& main = Start();
  main.Globals().PortfolioSaved = true;
  UiTest::QueueOpenFileName(fifo);
  main.Open1Click();
  EXPECT_EQ(UiTest::Texts(Kind::Error),
            std::vector<QString>{Messages::ErrorReportText(Messages::NotAnOrdinaryFile(fifo))});
  // Save then asks where to save, as after any file that could not be read.
  EXPECT_TRUE(main.Globals().PortfolioFileName.isEmpty());

  UiTest::Reset();
  UiTest::QueueSaveFileName(fifo);
  main.SaveAs1Click();
  EXPECT_EQ(UiTest::Texts(Kind::Error),
            std::vector<QString>{Messages::ErrorReportText(Messages::NotAnOrdinaryFile(fifo))});
  EXPECT_TRUE(IsFifo(fifo));
}

TEST_F(PortfolioFileCommandsTest, SaveWritesInPlaceWhereTheFolderAllowsNoNewFiles) {
  const QString locked = app.File(QStringLiteral("shared"));
  const QString path = QDir(locked).filePath(QStringLiteral("p.sjp"));
  ASSERT_TRUE(QDir().mkdir(locked));
  WriteBytes(path, ExamplePortfolio);
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  {
    FileAccessOverride::Lowered asAUser;
    TfrmMainMenu& main = Start({path});
    main.Globals().PortfolioName = QStringLiteral("Renamed");
    main.Save1Click();
    EXPECT_TRUE(UiTest::Record().empty()) << UiTest::Texts(Kind::Error).front().toStdString();
    EXPECT_TRUE(main.Globals().PortfolioSaved);
  }
  ::chmod(QFile::encodeName(locked).constData(), 0755);
  EXPECT_EQ(ReadBytes(path), "Renamed" + ExamplePortfolio.mid(12));
  EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.sjp")});
}

}  // namespace
