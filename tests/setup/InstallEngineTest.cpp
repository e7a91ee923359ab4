/*
 * Tests of the installation engine and the uninstaller, called in-process against a Sandbox. Most
 * tests snapshot sandbox.Tree() before acting and compare it afterwards, so any file left behind
 * or lost shows up. InstallProduct reports progress through a callback that receives an
 * InstallStep with its number and the total count. When the callback returns false, InstallProduct
 * throws InstallCancelled after undoing its work. Failures surface as AppError, whose Message() is
 * compared exactly. The uninstall tests feed UninstallProduct a record built by hand, to check
 * what it refuses to remove.
 */
#include "InstallEngine.h"
#include "SetupSandbox.h"
#include "Uninstaller.h"
#include "base/AppError.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using SetupTest::ReadFile;
using SetupTest::Sandbox;
using SetupTest::WriteFile;

TEST(CheckInstallFolder, RefusesWhatCannotWork) {
  // CheckInstallFolder gives a value only when it refuses a folder, so an empty optional means
  // usable. An empty, blank or relative folder is refused, as is one holding a percent or a line
  // break. Quotes and "$" are accepted.
  const std::pair<const char*, bool> cases[] = {
      {"/opt/Zelmoor Technologies/Zelmoor Stocks", true},
      {"/home/ann/My \"Programs\" $x", true},
      {"", false},
      {"   ", false},
      {"relative/Zelmoor Stocks", false},
      {"/opt/100% Stocks", false},  // GLib refuses to start a program whose path holds "%"
      {"/opt/line\nbreak", false},
  };
  for (const auto& [folder, usable] : cases) {
    EXPECT_EQ(!CheckInstallFolder(QString::fromUtf8(folder)).has_value(), usable) << folder;
  }
  // A true result here marks a refused menu name. A plain name passes, while one with a slash or
  // consisting of a single blank does not.
  EXPECT_FALSE(CheckMenuFolder(QStringLiteral("Zelmoor Technologies")));
  EXPECT_TRUE(CheckMenuFolder(QStringLiteral("Tools/Finance")));
  EXPECT_TRUE(CheckMenuFolder(QStringLiteral(" ")));
}

// Cancelling before any step, or at the very end, leaves the sandbox exactly as it was.
TEST(InstallProduct, CancelAtAnyStepTakesEverythingBack) {
  Sandbox sandbox;
  const QStringList before = sandbox.Tree();
  // This first run refuses the very first report, which tells how many steps an installation has.
  // The assertion that follows makes sure the loop covers a meaningful number of steps.
  int count = 0;
  EXPECT_THROW(InstallProduct(sandbox.Request(),
                              [&count](const InstallStep& step) {
                                count = step.count;
                                return false;
                              }),
               InstallCancelled);
  ASSERT_GT(count, 5);
  // The callback accepts every step numbered below cancelAt and refuses the next one. With
  // cancelAt 0 the first report is refused, and with cancelAt equal to count the refusal comes at
  // the end. After each run the tree must match the snapshot exactly.
  for (int cancelAt = 0; cancelAt <= count; ++cancelAt) {
    EXPECT_THROW(
        InstallProduct(sandbox.Request(), [cancelAt](const InstallStep& step) { return step.number < cancelAt; }),
        InstallCancelled)
        << cancelAt;
    EXPECT_EQ(sandbox.Tree(), before) << "cancelled at step " << cancelAt;
  }
}

// A later step fails (its folder is a file): the earlier installation in the same place is back as it was.
TEST(InstallProduct, AFailedReinstallRestoresTheEarlierInstallation) {
  Sandbox sandbox;
  // A user list with one unrelated default, which the reinstall would edit and must restore.
  WriteFile(sandbox.configHome + QStringLiteral("/mimeapps.list"),
            "[Default Applications]\ntext/plain=gedit.desktop;\n");
  InstallProduct(sandbox.Request());
  const QString program = sandbox.installFolder + QStringLiteral("/ZelmoorStocks");
  // The installed program, as changed by the user, must survive the failed reinstall byte for byte
  // and keep mode 755.
  WriteFile(program, "the installed program, changed by its user");
  const QString entry = sandbox.dataHome + QStringLiteral("/applications/zelmoor-stocks.desktop");
  const QByteArray entryBefore = ReadFile(entry);
  const QByteArray mimeAppsBefore = ReadFile(sandbox.configHome + QStringLiteral("/mimeapps.list"));
  const QString menuFolderEntry =
      sandbox.dataHome + QStringLiteral("/desktop-directories/zelmoor-stocks-menu-folder.directory");
  const QByteArray menuFolderEntryBefore = ReadFile(menuFolderEntry);

  // Putting a file where the merged menus folder belongs makes the reinstall fail at that step,
  // after the earlier steps have replaced files.
  QDir(sandbox.configHome + QStringLiteral("/menus/applications-merged")).removeRecursively();
  WriteFile(sandbox.configHome + QStringLiteral("/menus/applications-merged"), "in the way");
  const QStringList blocked = sandbox.Tree();
  try {
    InstallRequest request = sandbox.Request();
    // A different menu folder name means the reinstall would rewrite the folder's .directory
    // entry, which must also come back unchanged.
    request.menuFolder = QStringLiteral("Another Folder");
    InstallProduct(request);
    FAIL() << "the installation went through";
  } catch (const AppError& error) {
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Cannot create the folder \"") + sandbox.configHome +
                                           QStringLiteral("/menus/applications-merged\".")))
        << error.what();
  }
  // The expected tree still holds the blocking file: the rollback restores only what the reinstall
  // changed.
  EXPECT_EQ(sandbox.Tree(), blocked);
  EXPECT_EQ(ReadFile(program), QByteArray("the installed program, changed by its user"));
  EXPECT_EQ(SetupTest::Mode(program), QStringLiteral("755"));
  EXPECT_EQ(ReadFile(entry), entryBefore);
  EXPECT_EQ(ReadFile(sandbox.configHome + QStringLiteral("/mimeapps.list")), mimeAppsBefore);
  EXPECT_EQ(ReadFile(menuFolderEntry), menuFolderEntryBefore);
}

// Installing twice in one place and uninstalling once leaves nothing of either.
TEST(InstallProduct, OneUninstallRemovesAReinstall) {
  // The second install's record must still list the "Program Files" folder created by the first
  // install. Without it, the single uninstall would leave that folder behind. The .directory entry
  // shows that the second menu name took effect.
  Sandbox sandbox;
  const QStringList before = sandbox.Tree();
  InstallProduct(sandbox.Request());
  InstallRequest again = sandbox.Request();
  again.menuFolder = QStringLiteral("Finance");
  InstallProduct(again);
  const UninstallRecord record = ReadUninstallRecord(sandbox.installFolder + QStringLiteral("/uninstall.log"));
  EXPECT_TRUE(record.folders.contains(sandbox.Path(QStringLiteral("Program Files"))));
  EXPECT_TRUE(ReadFile(sandbox.dataHome + QStringLiteral("/desktop-directories/zelmoor-stocks-menu-folder.directory"))
                  .contains("Name=Finance\n"));
  ASSERT_EQ(sandbox.Uninstall().exitCode, 0);
  EXPECT_EQ(sandbox.Tree(), before);
}

TEST(InstallProduct, AnIncompletePayloadInstallsNothing) {
  // With a payload help file gone, the install stops before writing anything. The message names
  // the missing file by its path inside the payload.
  Sandbox sandbox;
  QFile::remove(sandbox.payload + QStringLiteral("/Help/Zelmoor Stocks Help.cnt"));
  const QStringList before = sandbox.Tree();
  try {
    InstallProduct(sandbox.Request());
    FAIL() << "the installation went through";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(),
              QStringLiteral("The setup package is incomplete: \"Help/Zelmoor Stocks Help.cnt\" is missing."));
  }
  EXPECT_EQ(sandbox.Tree(), before);
}

// However the record reads, the uninstaller never takes a portfolio, the "Data" folder, a folder as a file, or a
// path that is not plainly absolute.
TEST(UninstallProduct, NeverTakesTheUsersWork) {
  // The record lists the user's portfolios and data files, the Data folder as if it were a file, a
  // path through "..", and a relative path. Only the program, listed plainly under the install
  // folder, may go.
  Sandbox sandbox;
  const QString folder = sandbox.installFolder;
  const QStringList kept = {folder + QStringLiteral("/Family.sjp"), folder + QStringLiteral("/Data/IBM.SJS"),
                            folder + QStringLiteral("/data/MSFT.SJT"),
                            sandbox.Path(QStringLiteral("elsewhere/Old.SJP"))};
  for (const QString& file : kept) WriteFile(file, "mine");
  WriteFile(folder + QStringLiteral("/ZelmoorStocks"), "program");
  UninstallRecord record;
  record.installFolder = folder;
  record.files =
      kept + QStringList{folder + QStringLiteral("/Data"), folder + QStringLiteral("/../Zelmoor Stocks/Data/IBM.SJS"),
                         QStringLiteral("Zelmoor Stocks/Family.sjp"), folder + QStringLiteral("/ZelmoorStocks")};
  record.folders = {folder, folder + QStringLiteral("/Data")};
  const UninstallResult result = UninstallProduct(record, folder + QStringLiteral("/uninstall.log"));
  for (const QString& file : kept) EXPECT_EQ(ReadFile(file), QByteArray("mine")) << file.toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ZelmoorStocks")));
  // Folders that still hold user files are kept and reported, the inner Data folder before its
  // parent. Skipping them is not counted as a failure.
  EXPECT_EQ(result.keptFolders, QStringList({folder + QStringLiteral("/Data"), folder}));
  EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join(QLatin1Char('\n')).toStdString();
}

TEST(UninstallProduct, AMissingRecordIsReported) {
  Sandbox sandbox;
  // The record path for the Uninstall subfolder is uninstall.log in its parent, the install
  // folder.
  const QString recordPath = UninstallRecordBeside(sandbox.installFolder + QStringLiteral("/Uninstall"));
  EXPECT_EQ(recordPath, sandbox.installFolder + QStringLiteral("/uninstall.log"));
  // A missing record throws, and a file without record content throws with a message quoting its
  // path.
  EXPECT_THROW(ReadUninstallRecord(recordPath), AppError);
  WriteFile(recordPath, "not a record\n");
  try {
    ReadUninstallRecord(recordPath);
    FAIL();
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("\"%1\" does not hold uninstall information.").arg(recordPath));
  }
}

}  // namespace
