/*
 * Tests where the program's data folder is found: an override in ZELMOOR_DATA_DIR wins, then a
 * data folder beside a writable program folder matched without regard to case, and a per-user
 * folder for programs installed under /usr. The fixture saves and resets the override and
 * XDG_DATA_HOME, which QStandardPaths reads on Linux, so the per-user folder lands inside a
 * temporary folder. InstallationHistoryFolders is also tested; it reads the setup program's list
 * of installations and keeps those whose Data folder holds quote files.
 */
#include "files/DataDirectory.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Points the per-user data folder and ZELMOOR_DATA_DIR at what the test chooses, and back afterwards.
class DataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // qgetenv gives a null array for an unset variable, which lets Restore unset it again rather
    // than set it empty.
    savedOverride_ = qgetenv("ZELMOOR_DATA_DIR");
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qunsetenv("ZELMOOR_DATA_DIR");
    qputenv("XDG_DATA_HOME", home.Path().toUtf8());
  }
  void TearDown() override {
    Restore("ZELMOOR_DATA_DIR", savedOverride_);
    Restore("XDG_DATA_HOME", savedDataHome_);
  }

  QString PerUserData() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Data");
  }

  TestSupport::TempFolder home;
  TestSupport::TempFolder program;

 private:
  static void Restore(const char* name, const QByteArray& value) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  QByteArray savedOverride_;
  QByteArray savedDataHome_;
};

TEST_F(DataDirectoryTest, BesideAWritableProgramFolderFoundIgnoringCase) {
  ASSERT_TRUE(QDir(program.Path()).mkdir(QStringLiteral("DATA")));
  // The folder is made as "DATA" and returned under that spelling, although the lookup asks for it
  // in another case.
  EXPECT_EQ(LocateDataDirectory(program.Path() + QLatin1Char('/')), program.File(QStringLiteral("DATA")));
}

TEST_F(DataDirectoryTest, TheOverrideComesFirst) {
  const QString chosen = home.File(QStringLiteral("chosen"));
  qputenv("ZELMOOR_DATA_DIR", chosen.toUtf8());
  EXPECT_EQ(LocateDataDirectory(program.Path() + QLatin1Char('/')), chosen);
  EXPECT_TRUE(QFileInfo(chosen).isDir());
}

// Whoever runs it, root included, a program installed by the package manager writes nothing beside itself.
TEST_F(DataDirectoryTest, AProgramUnderUsrKeepsItsDataPerUser) {
  // A random hex suffix makes sure no folder of this name already exists, so the check that none
  // was created beside the program means something.
  const QString installed =
      QStringLiteral("/usr/lib/zelmoor-test-%1/").arg(QRandomGenerator::global()->generate(), 0, 16);
  EXPECT_EQ(LocateDataDirectory(installed), PerUserData());
  EXPECT_FALSE(QFileInfo::exists(installed));
  EXPECT_TRUE(QFileInfo(PerUserData()).isDir());
}

// The setup program's installations listed in a desktop data folder: those that still hold their record and
// whose "Data" holds quote files are offered, the latest last.
TEST(InstallationHistoryFolders, ListedInstallationsWithHistories) {
  TestSupport::TempFolder root;
  const QString desktop = root.File(QStringLiteral("share"));
  // Makes an installation folder with an empty Data folder, plus the uninstall.log record and one
  // quote file when they are asked for.
  const auto installation = [&](const QString& name, bool record, const char* quoteFile) {
    const QString folder = root.File(name);
    QDir().mkpath(folder + QStringLiteral("/Data"));
    if (record) TestSupport::WriteBytes(folder + QStringLiteral("/uninstall.log"), "record\n");
    if (quoteFile) TestSupport::WriteBytes(folder + QStringLiteral("/Data/") + QLatin1String(quoteFile), "1\r\nx\r\n");
    return folder;
  };
  const QString older = installation(QStringLiteral("Zelmoor Stocks"), true, "ACME.SJS");
  const QString removed = installation(QStringLiteral("Removed"), false, "ACME.SJS");
  const QString empty = installation(QStringLiteral("Empty"), true, "ACME.SJT");
  const QString latest = installation(QStringLiteral("Latest"), true, "glx.sjs");
  // The list starts with a header line, then holds one folder per line with each space written as
  // "\s". The relative folder at the end must not be offered.
  QString list = QStringLiteral("Zelmoor installations 1\n");
  for (const QString& folder : {older, removed, empty, latest, QStringLiteral("relative/folder")})
    list += QString(folder).replace(QLatin1Char(' '), QStringLiteral("\\s")) + QLatin1Char('\n');
  QDir().mkpath(desktop + QStringLiteral("/zelmoor-stocks"));
  TestSupport::WriteBytes(desktop + QStringLiteral("/zelmoor-stocks/installations"), list.toUtf8());

  // The first search folder has no list, so only the desktop folder counts. "Removed" lacks its
  // record and "Empty" holds only an .SJT file, so both are dropped; the lower-case "glx.sjs"
  // still counts as a quote file.
  EXPECT_EQ(InstallationHistoryFolders({root.File(QStringLiteral("nothing")), desktop}),
            (QStringList{older + QStringLiteral("/Data"), latest + QStringLiteral("/Data")}));
  EXPECT_TRUE(HoldsQuoteHistories(latest + QStringLiteral("/Data")));
  EXPECT_FALSE(HoldsQuoteHistories(empty + QStringLiteral("/Data")));
  // A list that is not one names nothing.
  TestSupport::WriteBytes(desktop + QStringLiteral("/zelmoor-stocks/installations"), older.toUtf8() + "\n");
  // Without the header line, the file is not treated as a list at all.
  EXPECT_EQ(InstallationHistoryFolders({desktop}), QStringList());
}

}  // namespace
