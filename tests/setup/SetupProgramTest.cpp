// The setup program and the uninstaller as a user runs them: silently, into a throw-away home and an
// installation folder whose path has blanks, checked with the desktop's own tools.

#include "DesktopFiles.h"
#include "Installations.h"
#include "SetupPlan.h"
#include "SetupSandbox.h"
#include "UninstallRecord.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

namespace {

using SetupTest::Mode;
using SetupTest::ReadFile;
using SetupTest::Sandbox;
using SetupTest::WriteFile;

// The type our package registers, compared with what gio detects for a file.
const QString kPortfolioType = QStringLiteral("application/x-zelmoor-stocks-portfolio");

// The desktop entries and menu-folder files listed in a record, so that each can be passed to
// desktop-file-validate.
QStringList DesktopEntriesOf(const UninstallRecord& record) {
  QStringList entries;
  for (const QString& file : record.files) {
    if (file.endsWith(QStringLiteral(".desktop")) || file.endsWith(QStringLiteral(".directory"))) entries.append(file);
  }
  return entries;
}

// The record the setup writes into the install folder.
UninstallRecord RecordOf(const Sandbox& sandbox) {
  return ReadUninstallRecord(sandbox.installFolder + QStringLiteral("/uninstall.log"));
}

// Runs the real setup program silently and checks the mode of every file it writes. The program,
// the uninstaller and the desktop shortcut are 755, and everything else is 644.
TEST(SetupProgram, InstallsEveryFileWithItsMode) {
  Sandbox sandbox;
  const auto run = sandbox.Setup();
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  const QString folder = sandbox.installFolder;
  const QString data = sandbox.dataHome;
  std::vector<std::pair<QString, const char*>> files = {
      {folder + QStringLiteral("/ZelmoorStocks"), "755"},
      {folder + QStringLiteral("/Help/Zelmoor Stocks Help.cnt"), "644"},
      {folder + QStringLiteral("/Help/ZELMOOR STOCKS HELP.HLP"), "644"},
      {folder + QStringLiteral("/Uninstall/uninstall"), "755"},
      {folder + QStringLiteral("/uninstall.log"), "644"},
      {data + QStringLiteral("/mime/packages/zelmoor-stocks.xml"), "644"},
      {data + QStringLiteral("/applications/zelmoor-stocks.desktop"), "644"},
      {data + QStringLiteral("/applications/zelmoor-stocks-help.desktop"), "644"},
      {data + QStringLiteral("/applications/zelmoor-stocks-uninstall.desktop"), "644"},
      {data + QStringLiteral("/applications/zelmoor-stocks-home-page.desktop"), "644"},
      {data + QStringLiteral("/desktop-directories/zelmoor-stocks-menu-folder.directory"), "644"},
      {data + QStringLiteral("/desktop-directories/zelmoor-stocks.directory"), "644"},
      {sandbox.configHome + QStringLiteral("/menus/applications-merged/zelmoor-stocks.menu"), "644"},
      {sandbox.desktop + QStringLiteral("/Zelmoor Stocks.desktop"), "755"},
      {data + QStringLiteral("/zelmoor-stocks/installations"), "644"},
  };
  // Both icons in every size a desktop asks for, and scalable.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // Eight sizes for each of the two icons gives 16 PNG files, plus one scalable SVG for each
    // icon.
    for (const char* icon : {"apps/zelmoor-stocks", "mimetypes/application-x-zelmoor-stocks-portfolio"})
      files.emplace_back(data + QStringLiteral("/icons/hicolor/%1x%1/%2.png").arg(size).arg(QLatin1String(icon)),
                         "644");
  }
  files.emplace_back(data + QStringLiteral("/icons/hicolor/scalable/apps/zelmoor-stocks.svg"), "644");
  files.emplace_back(
      data + QStringLiteral("/icons/hicolor/scalable/mimetypes/application-x-zelmoor-stocks-portfolio.svg"), "644");
  // Mode gives the permission bits in octal, such as "755".
  for (const auto& [path, mode] : files) EXPECT_EQ(Mode(path), QString::fromLatin1(mode)) << path.toStdString();
  EXPECT_EQ(ReadFile(folder + QStringLiteral("/ZelmoorStocks")),
            ReadFile(sandbox.payload + QStringLiteral("/ZelmoorStocks")));
  EXPECT_EQ(ReadFile(folder + QStringLiteral("/Help/ZELMOOR STOCKS HELP.HLP")),
            ReadFile(sandbox.payload + QStringLiteral("/Help/ZELMOOR STOCKS HELP.HLP")));

  // The record lists every file above and nothing else of ours.
  const UninstallRecord record = RecordOf(sandbox);
  // Both lists are sorted and joined, so the record must list exactly these files in any order,
  // and a mismatch prints as lines.
  QStringList expected;
  for (const auto& [path, mode] : files) expected.append(path);
  QStringList listed = record.files;
  expected.sort();
  listed.sort();
  EXPECT_EQ(listed.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
  EXPECT_EQ(record.installFolder, folder);
  EXPECT_EQ(record.product, QStringLiteral("Zelmoor Stocks"));
  EXPECT_EQ(record.version, QStringLiteral("1.0.0.32"));
  EXPECT_EQ(record.publisher, QStringLiteral("Zelmoor Technologies"));

  // With no menu folder chosen, the outer menu is named after the publisher.
  const QByteArray menu =
      ReadFile(sandbox.configHome + QStringLiteral("/menus/applications-merged/zelmoor-stocks.menu"));
  EXPECT_TRUE(menu.contains("<Name>Zelmoor Technologies</Name>"));
  // The installations list holds this one folder.
  EXPECT_EQ(ReadInstallationsList(data + QStringLiteral("/zelmoor-stocks/installations")), QStringList{folder});
}

TEST(SetupProgram, EveryDesktopEntryIsValid) {
  Sandbox sandbox;
  ASSERT_EQ(sandbox.Setup().exitCode, 0);
  QStringList entries = DesktopEntriesOf(RecordOf(sandbox));
  // Seven files: four entries under applications, two .directory files, and the shortcut on the
  // desktop.
  ASSERT_EQ(entries.size(), 7);
  // The system package's entry, with its help action, too.
  const QString packaged = sandbox.Path(QStringLiteral("package/zelmoor-stocks.desktop"));
  // The entry for a packaged install, written out so that it is validated too.
  WriteFile(packaged, PackagedProgramEntry(QStringLiteral("zelmoor-stocks")));
  entries.append(packaged);
  for (const QString& entry : entries) {
    // desktop-file-validate must exit 0 and print nothing, so a warning fails the test as well.
    const auto check = sandbox.Run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(check.exitCode, 0) << entry.toStdString() << "\n" << check.output.toStdString();
    EXPECT_EQ(check.output, QString()) << entry.toStdString();
  }
}

// Both menu libraries show the four shortcuts in the chosen folder, and the help entry opens the program's own
// help window.
TEST(SetupProgram, TheMenuShowsEveryShortcut) {
  Sandbox sandbox;
  ASSERT_EQ(sandbox.Setup().exitCode, 0);
  // Each menu line's first tab-separated field is the path shown to the user. Both menu libraries
  // must list exactly these four paths in this order.
  const QStringList names = {QStringLiteral("Zelmoor Technologies/Zelmoor Stocks/Zelmoor Stocks"),
                             QStringLiteral("Zelmoor Technologies/Zelmoor Stocks/Zelmoor Stocks Help File"),
                             QStringLiteral("Zelmoor Technologies/Zelmoor Stocks/Zelmoor Technologies Home Page"),
                             QStringLiteral("Zelmoor Technologies/Zelmoor Stocks/uninstall")};
  for (const QStringList& menu : {sandbox.GnomeMenu(), sandbox.KdeMenu()}) {
    QStringList shown;
    for (const QString& entry : menu) shown.append(entry.section(QLatin1Char('\t'), 0, 0));
    EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(), names.join(QLatin1Char('\n')).toStdString());
  }
  const QString help = sandbox.dataHome + QStringLiteral("/applications/zelmoor-stocks-help.desktop");
  // Launching the help entry through gio must start the installed program with only the
  // help-window option.
  ASSERT_EQ(sandbox.Run(QStringLiteral("gio"), {QStringLiteral("launch"), help}).exitCode, 0);
  EXPECT_EQ(sandbox.LaunchedWith(), QStringList{QStringLiteral("--help-window")});
  EXPECT_EQ(sandbox.LaunchedProgram(), sandbox.installFolder + QStringLiteral("/ZelmoorStocks"));
}

// The desktop knows the type by its name in any letter case, names our program as its default, and opening a
// portfolio whose path has blanks starts the program with that path, whole, as its only argument.
TEST(SetupProgram, APortfolioOpensInTheProgram) {
  Sandbox sandbox;
  ASSERT_EQ(sandbox.Setup().exitCode, 0);
  // Both the lower-case and the upper-case extension must be recognised as the portfolio type.
  const QString lower = sandbox.Path(QStringLiteral("a.sjp"));
  const QString upper = sandbox.Path(QStringLiteral("B.SJP"));
  WriteFile(lower, "Untitled\r\n0\r\n");
  WriteFile(upper, "Untitled\r\n0\r\n");
  EXPECT_EQ(sandbox.ContentType(lower), kPortfolioType);
  EXPECT_EQ(sandbox.ContentType(upper), kPortfolioType);
  // gio prints the default application with typographic quotes around the type, so the expected
  // text uses them too.
  const auto mime = sandbox.Run(QStringLiteral("gio"), {QStringLiteral("mime"), kPortfolioType});
  EXPECT_TRUE(mime.output.contains(
      QStringLiteral("Default application for \u201C%1\u201D: zelmoor-stocks.desktop").arg(kPortfolioType)))
      << mime.output.toStdString();

  // A path with blanks, opened through gio, must reach the program as one whole argument.
  const QString portfolio = sandbox.Path(QStringLiteral("My Portfolios/Family Savings 2003.SJP"));
  WriteFile(portfolio, "Family\r\n0\r\n");
  const auto open = sandbox.Run(QStringLiteral("gio"), {QStringLiteral("open"), portfolio});
  ASSERT_EQ(open.exitCode, 0) << open.output.toStdString();
  EXPECT_EQ(sandbox.LaunchedWith(), QStringList{portfolio});

  // The help file opens as the HTML it is, not as a Windows help file.
  EXPECT_EQ(sandbox.ContentType(sandbox.installFolder + QStringLiteral("/Help/ZELMOOR STOCKS HELP.HLP")),
            QStringLiteral("application/x-zelmoor-stocks-help"));
}

// Characters a shell or the desktop would read as their own still reach the program as written.
TEST(SetupProgram, AnOddFolderStillStartsTheProgram) {
  Sandbox sandbox;
  // The folder holds quotes, "$HOME", backticks, a backslash and a single quote, each of which a
  // shell or the Exec rules would treat specially.
  sandbox.installFolder = sandbox.Path(QStringLiteral("Odd \"Programs\" $HOME `id` \\ 'x'/Zelmoor Stocks"));
  const auto run = sandbox.Setup();
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  const QString entry = sandbox.dataHome + QStringLiteral("/applications/zelmoor-stocks.desktop");
  // The entry holding this quoted path must still validate without output.
  EXPECT_EQ(sandbox.Run(QStringLiteral("desktop-file-validate"), {entry}).output, QString());
  // The portfolio's own name holds an apostrophe, quotes and "$1". It must arrive unchanged next
  // to the quoted program path.
  const QString portfolio = sandbox.Path(QStringLiteral("it's \"mine\" $1.sjp"));
  WriteFile(portfolio, "Mine\r\n0\r\n");
  ASSERT_EQ(sandbox.Run(QStringLiteral("gio"), {QStringLiteral("launch"), entry, portfolio}).exitCode, 0);
  EXPECT_EQ(sandbox.LaunchedWith(), QStringList{portfolio});
}

TEST(SetupProgram, InstallingOverTheOlderReleaseRemovesItsFileType) {
  Sandbox sandbox;
  const QString data = sandbox.dataHome;
  // An older release's entry, MIME package and type icon, plus mimeapps lines naming its type
  // under Default and Added.
  const QString olderEntry = data + QStringLiteral("/applications/marquill-portfolio.desktop");
  const QString olderPackage = data + QStringLiteral("/mime/packages/marquill-portfolio.xml");
  const QString olderIcon =
      data + QStringLiteral("/icons/hicolor/32x32/mimetypes/application-x-marquill-portfolio.png");
  WriteFile(olderEntry,
            "[Desktop Entry]\nType=Application\nName=Marquill\nExec=/bin/true "
            "%f\nMimeType=application/x-marquill-portfolio;\n");
  WriteFile(olderPackage,
            "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "<mime-type type=\"application/x-marquill-portfolio\"><comment>Marquill Portfolio</comment>"
            "<glob pattern=\"*.sjp\"/></mime-type>\n</mime-info>\n");
  WriteFile(olderIcon, "icon");
  WriteFile(sandbox.configHome + QStringLiteral("/mimeapps.list"),
            "[Default Applications]\napplication/x-marquill-portfolio=marquill-portfolio.desktop;\n"
            "text/plain=gedit.desktop;\n[Added "
            "Associations]\napplication/x-marquill-portfolio=marquill-portfolio.desktop;\n");
  // Building the MIME database makes the older type claim "*.sjp". The assertion below confirms
  // this before the setup runs.
  ASSERT_EQ(sandbox.Run(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")}).exitCode, 0);
  const QString portfolio = sandbox.Path(QStringLiteral("a.sjp"));
  WriteFile(portfolio, "Untitled\r\n0\r\n");
  ASSERT_EQ(sandbox.ContentType(portfolio), QStringLiteral("application/x-marquill-portfolio"));

  // After the setup, the older files are gone and the older type's lines are removed from both
  // sections. Our default is added after the user's line, and the emptied Added header remains.
  ASSERT_EQ(sandbox.Setup().exitCode, 0);
  EXPECT_FALSE(QFileInfo::exists(olderEntry));
  EXPECT_FALSE(QFileInfo::exists(olderPackage));
  EXPECT_FALSE(QFileInfo::exists(olderIcon));
  EXPECT_EQ(ReadFile(sandbox.configHome + QStringLiteral("/mimeapps.list")),
            QByteArray("[Default Applications]\ntext/plain=gedit.desktop;\n"
                       "application/x-zelmoor-stocks-portfolio=zelmoor-stocks.desktop;\n[Added Associations]\n"));
  // The portfolio is now detected as our type.
  EXPECT_EQ(sandbox.ContentType(portfolio), kPortfolioType);
}

// After the uninstaller the sandbox is as it was before the installation, but for the user's data.
TEST(SetupProgram, UninstallLeavesOnlyTheUsersData) {
  Sandbox sandbox;
  // The user's own mimeapps.list, which must be byte for byte the same after the uninstall.
  const QByteArray mimeApps = "[Default Applications]\ntext/plain=gedit.desktop;\n";
  WriteFile(sandbox.configHome + QStringLiteral("/mimeapps.list"), mimeApps);
  const QStringList before = sandbox.Tree();
  ASSERT_EQ(sandbox.Setup().exitCode, 0);

  // Files the user created in the install folder. The uninstaller must keep them, along with every
  // folder that holds them.
  const QStringList userData = {QStringLiteral("Data/IBM.SJS"), QStringLiteral("Data/IBM.SJT"),
                                QStringLiteral("Family.sjp")};
  for (const QString& file : userData) WriteFile(sandbox.installFolder + QLatin1Char('/') + file, "mine");
  const QString portfolio = sandbox.Path(QStringLiteral("a.sjp"));
  WriteFile(portfolio, "Untitled\r\n0\r\n");
  ASSERT_EQ(sandbox.ContentType(portfolio), kPortfolioType);

  const auto run = sandbox.Uninstall();
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  // Expected tree: the snapshot from before the install, plus the test's portfolio, the folder
  // chain down to Data, and the user's files.
  QStringList expected = before;
  expected << QStringLiteral("a.sjp") << QStringLiteral("Program Files/")
           << QStringLiteral("Program Files/Zelmoor Technologies/")
           << QStringLiteral("Program Files/Zelmoor Technologies/Zelmoor Stocks/")
           << QStringLiteral("Program Files/Zelmoor Technologies/Zelmoor Stocks/Data/");
  for (const QString& file : userData)
    expected << QStringLiteral("Program Files/Zelmoor Technologies/Zelmoor Stocks/") + file;
  expected.sort();
  EXPECT_EQ(sandbox.Tree(), expected);
  for (const QString& file : userData)
    EXPECT_EQ(ReadFile(sandbox.installFolder + QLatin1Char('/') + file), QByteArray("mine"));
  EXPECT_EQ(ReadFile(sandbox.configHome + QStringLiteral("/mimeapps.list")), mimeApps);
  // Once our package is gone, the portfolio is no longer detected as our type.
  EXPECT_NE(sandbox.ContentType(portfolio), kPortfolioType);
}

TEST(SetupProgram, AFailedInstallationSaysWhyAndLeavesNothing) {
  Sandbox sandbox;
  // A file where the applications folder belongs makes creating that folder fail with "Not a
  // directory". The message quotes the path, and the exit code is 1.
  WriteFile(sandbox.dataHome + QStringLiteral("/applications"), "a file where the entries should go");
  const QStringList before = sandbox.Tree();
  auto run = sandbox.Setup();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output.trimmed(),
            QStringLiteral("Zelmoor Stocks was not installed.  Cannot create the folder \"%1\". Not a directory.")
                .arg(sandbox.dataHome + QStringLiteral("/applications")));
  EXPECT_EQ(sandbox.Tree(), before);

  // An installation folder that cannot be made at all.
  sandbox.installFolder = sandbox.dataHome + QStringLiteral("/applications/Zelmoor Stocks");
  run = sandbox.Setup();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.output.startsWith(QStringLiteral("Zelmoor Stocks was not installed.  Cannot create the folder")))
      << run.output.toStdString();
  EXPECT_EQ(sandbox.Tree(), before);

  // A folder holding "%" is refused before anything is written, and the message names the
  // character.
  sandbox.installFolder = sandbox.Path(QStringLiteral("100% Stocks"));
  run = sandbox.Setup();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.output.contains(QStringLiteral("may not hold the character \"%\""))) << run.output.toStdString();
  EXPECT_EQ(sandbox.Tree(), before);
}

// Without update-mime-database and update-desktop-database the files are still put in place, and the desktop
// finds them once its databases are next rebuilt.
TEST(SetupProgram, WorksWithoutTheDesktopsTools) {
  // With the desktop tools unavailable, no mime.cache is built, yet the MIME package is still
  // installed and the uninstall still restores the tree.
  Sandbox sandbox;
  const QStringList before = sandbox.Tree();
  sandbox.withoutDesktopTools = true;
  const auto run = sandbox.Setup();
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_FALSE(QFileInfo::exists(sandbox.dataHome + QStringLiteral("/mime/mime.cache")));
  EXPECT_EQ(Mode(sandbox.dataHome + QStringLiteral("/mime/packages/zelmoor-stocks.xml")), QStringLiteral("644"));
  EXPECT_EQ(sandbox.Uninstall().exitCode, 0);
  EXPECT_EQ(sandbox.Tree(), before);
}

// For everyone: the system's data and config folders, and the same clean removal.
TEST(SetupProgram, SystemWideInstallation) {
  Sandbox sandbox;
  const QStringList before = sandbox.Tree();
  // With --system, the entries go under the system data folder, and mimeapps.list and the menu go
  // under the system config folder. Nothing is written to the user's applications folder.
  ASSERT_EQ(sandbox.Setup({QStringLiteral("--system")}).exitCode, 0);
  EXPECT_EQ(Mode(sandbox.systemData + QStringLiteral("/applications/zelmoor-stocks.desktop")), QStringLiteral("644"));
  EXPECT_TRUE(ReadFile(sandbox.systemConfig + QStringLiteral("/mimeapps.list"))
                  .contains("application/x-zelmoor-stocks-portfolio=zelmoor-stocks.desktop;"));
  EXPECT_TRUE(
      QFileInfo::exists(sandbox.systemConfig + QStringLiteral("/menus/applications-merged/zelmoor-stocks.menu")));
  EXPECT_FALSE(QFileInfo::exists(sandbox.dataHome + QStringLiteral("/applications")));
  const QString portfolio = sandbox.Path(QStringLiteral("a.sjp"));
  WriteFile(portfolio, "Untitled\r\n0\r\n");
  EXPECT_EQ(sandbox.ContentType(portfolio), kPortfolioType);
  const auto mime = sandbox.Run(QStringLiteral("gio"), {QStringLiteral("mime"), kPortfolioType});
  EXPECT_TRUE(mime.output.contains(QStringLiteral(": zelmoor-stocks.desktop"))) << mime.output.toStdString();
  ASSERT_EQ(sandbox.Uninstall().exitCode, 0);
  // The portfolio was created by the test itself, so it is removed before comparing with the
  // snapshot.
  QFile::remove(portfolio);
  EXPECT_EQ(sandbox.Tree(), before);
}

// The setup program carries what it installs; built before the help files exist, it refuses to install.
TEST(SetupProgram, InstallsWhatItCarries) {
  Sandbox sandbox;
  const QStringList before = sandbox.Tree();
  const QStringList arguments = {QStringLiteral("--silent"), QStringLiteral("--user"), QStringLiteral("--dest"),
                                 sandbox.installFolder};
  // Without --payload, the setup installs what it carries. The outcome therefore depends on
  // whether the help sources existed in the help folder at build time.
  const auto run = sandbox.Run(QStringLiteral(ZELMOOR_SETUP_PROGRAM), arguments);
  const QString helpSource = QStringLiteral(ZELMOOR_HELP_DIR "/Zelmoor Stocks Help.hlp");
  // When either help source is missing, the setup must refuse with the incomplete-package message
  // and leave the tree unchanged.
  if (!QFileInfo::exists(helpSource) ||
      !QFileInfo::exists(QStringLiteral(ZELMOOR_HELP_DIR "/Zelmoor Stocks Help.cnt"))) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("The setup package is incomplete"))) << run.output.toStdString();
    EXPECT_EQ(sandbox.Tree(), before);
    return;
  }
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  // The help file is installed under an upper-case name, with the same bytes as its source.
  EXPECT_EQ(ReadFile(sandbox.installFolder + QStringLiteral("/Help/ZELMOOR STOCKS HELP.HLP")), ReadFile(helpSource));
  EXPECT_EQ(ReadFile(sandbox.installFolder + QStringLiteral("/Help/Zelmoor Stocks Help.cnt")),
            ReadFile(QStringLiteral(ZELMOOR_HELP_DIR "/Zelmoor Stocks Help.cnt")));
  EXPECT_EQ(Mode(sandbox.installFolder + QStringLiteral("/ZelmoorStocks")), QStringLiteral("755"));
  // The carried program must be an ELF executable, as its first four bytes show.
  EXPECT_TRUE(ReadFile(sandbox.installFolder + QStringLiteral("/ZelmoorStocks"))
                  .startsWith("\x7f"
                              "ELF"));
  ASSERT_EQ(sandbox.Uninstall().exitCode, 0);
  EXPECT_EQ(sandbox.Tree(), before);
}

}  // namespace
