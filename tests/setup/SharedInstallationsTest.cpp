// Two installations in one home share the desktop's files: the file type, the menu, the icons and the
// launcher. Whichever goes first, the other keeps working, and once both are gone the home is as it was.

#include "DesktopDatabases.h"
#include "InstallEngine.h"
#include "Installations.h"
#include "SetupSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using SetupTest::Sandbox;
using SetupTest::WriteFile;

std::string Joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// The four shortcuts of an installation in `folder` as a menu shows them: where, and what each starts.
QStringList MenuOf(const QString& folder, const QString& menuFolder) {
  const QString product = menuFolder + QStringLiteral("/Zelmoor Stocks/");
  const QString program = QLatin1Char('"') + folder + QStringLiteral("/ZelmoorStocks\"");
  return {
      product + QStringLiteral("Zelmoor Stocks\t") + program + QStringLiteral(" %f"),
      product + QStringLiteral("Zelmoor Stocks Help File\t") + program + QStringLiteral(" --help-window"),
      product + QStringLiteral("Zelmoor Technologies Home Page\txdg-open \"https://www.zelmoor.example/stocks\""),
      product + QStringLiteral("uninstall\t\"") + folder + QStringLiteral("/Uninstall/uninstall\" \"Zelmoor Stocks\""),
  };
}

// What a user of the installation in `folder` relies on: portfolios open in its program, which is their
// default; both menu libraries show its four shortcuts; the launcher on the desktop starts it.
void ExpectWorking(const Sandbox& sandbox, const QString& folder, const QString& menuFolder) {
  const QString portfolio = sandbox.Path(QStringLiteral("My Portfolios/Family.sjp"));
  if (!QFileInfo::exists(portfolio)) WriteFile(portfolio, "Family\r\n0\r\n");
  const auto mime = sandbox.Run(QStringLiteral("gio"),
                                {QStringLiteral("mime"), QStringLiteral("application/x-zelmoor-stocks-portfolio")});
  EXPECT_TRUE(mime.output.contains(QStringLiteral(
      "Default application for \u201Capplication/x-zelmoor-stocks-portfolio\u201D: zelmoor-stocks.desktop")))
      << mime.output.toStdString();
  const QStringList started = {folder + QStringLiteral("/ZelmoorStocks"), portfolio};
  EXPECT_EQ(Joined(sandbox.Open(portfolio)), Joined(started));
  EXPECT_EQ(Joined(sandbox.Launch(sandbox.desktop + QStringLiteral("/Zelmoor Stocks.desktop"), portfolio)),
            Joined(started));
  const std::string menu = Joined(MenuOf(folder, menuFolder));
  EXPECT_EQ(Joined(sandbox.GnomeMenu()), menu);
  EXPECT_EQ(Joined(sandbox.KdeMenu()), menu);
}

void Install(const Sandbox& sandbox, const QString& folder, const QString& menuFolder) {
  InstallRequest request = sandbox.Request();
  request.installFolder = folder;
  request.menuFolder = menuFolder;
  InstallProduct(request);
  Install1AfterNotifyGoodInstall(request.locations);
}

// The second installation writes the shared files over the first one's; whichever is uninstalled first, they
// end up naming the one that is left, and the folders the first one made for them go with the last.
TEST(TwoInstallations, EachUninstallLeavesTheOtherWorking) {
  for (const bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst ? "the first installation goes first" : "the second installation goes first");
    Sandbox sandbox;
    QDir().mkpath(sandbox.dataHome + QStringLiteral("/icons"));  // there before: stays, even when empty
    const QStringList before = sandbox.Listing();
    const QString first = sandbox.installFolder;
    const QString second = sandbox.Path(QStringLiteral("home/Other/Zelmoor Stocks"));
    const QString firstMenu = QStringLiteral("Zelmoor Technologies");
    const QString secondMenu = QStringLiteral("Finance");

    const auto installed = sandbox.Setup();
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
    ExpectWorking(sandbox, first, firstMenu);
    Install(sandbox, second, secondMenu);
    ExpectWorking(sandbox, second, secondMenu);
    EXPECT_EQ(ReadInstallationsList(InstallationsListPath(sandbox.dataHome)), QStringList({first, second}));

    const auto [gone, left, leftMenu] =
        firstGoesFirst ? std::tuple(first, second, secondMenu) : std::tuple(second, first, firstMenu);
    const auto run = sandbox.UninstallFrom(gone);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(gone + QStringLiteral("/ZelmoorStocks")));
    ExpectWorking(sandbox, left, leftMenu);
    EXPECT_EQ(ReadInstallationsList(InstallationsListPath(sandbox.dataHome)), QStringList{left});

    ASSERT_EQ(sandbox.UninstallFrom(left).exitCode, 0);
    QFile::remove(sandbox.launchRecord);
    QDir(sandbox.Path(QStringLiteral("My Portfolios"))).removeRecursively();
    EXPECT_EQ(Joined(sandbox.Listing()), Joined(before));
  }
}

// The list of installations is a help, not a must: a listed folder removed by hand no longer counts, and an
// installation whose list was lost is still found through the menu entry that starts it.
TEST(TwoInstallations, AFolderRemovedByHandOrALostListIsPassedOver) {
  Sandbox sandbox;
  const QStringList before = sandbox.Listing();
  const QString second = sandbox.Path(QStringLiteral("home/Other/Zelmoor Stocks"));

  ASSERT_EQ(sandbox.Setup().exitCode, 0);
  ASSERT_EQ(sandbox.Setup({QStringLiteral("--dest"), second}).exitCode, 0);
  QDir(sandbox.Path(QStringLiteral("home/Other"))).removeRecursively();
  ASSERT_EQ(sandbox.Uninstall().exitCode, 0);
  EXPECT_EQ(Joined(sandbox.Listing()), Joined(before));

  ASSERT_EQ(sandbox.Setup().exitCode, 0);
  ASSERT_EQ(sandbox.Setup({QStringLiteral("--dest"), second}).exitCode, 0);
  ASSERT_TRUE(QFile::remove(InstallationsListPath(sandbox.dataHome)));
  ASSERT_EQ(sandbox.Uninstall().exitCode, 0);
  ExpectWorking(sandbox, second, QStringLiteral("Zelmoor Technologies"));
  ASSERT_EQ(sandbox.UninstallFrom(second).exitCode, 0);
  QFile::remove(sandbox.launchRecord);
  QDir(sandbox.Path(QStringLiteral("My Portfolios"))).removeRecursively();
  EXPECT_EQ(Joined(sandbox.Listing()), Joined(before));
}

}  // namespace
