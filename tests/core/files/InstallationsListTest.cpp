/*
 * Tests the escaping of desktop-entry values, a round trip of awkward text through escape and
 * unescape, and the installations list. The list tests cover its path under a given folder and an
 * empty result when the file is missing. They also check that folder names with blanks, tabs,
 * backslashes, newlines and a leading space read back unchanged, and that a line written without
 * escaping reads as no folders at all.
 */
#include "files/DesktopValue.h"
#include "files/InstallationsList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopValues, EscapedAndReadBackWhole) {
  // Holds each character the escaping handles: a leading space, a backslash, a tab, a newline and
  // a carriage return.
  const QString value = QStringLiteral(" lead\\ing\ttab\nline\rend");
  EXPECT_EQ(EscapeDesktopValue(value), QStringLiteral("\\slead\\\\ing\\ttab\\nline\\rend"));
  EXPECT_EQ(UnescapeDesktopValue(EscapeDesktopValue(value)), value);
  // What desktops write besides: "\s" anywhere, an unknown escape as its letter, a lone backslash at the end.
  EXPECT_EQ(UnescapeDesktopValue(QStringLiteral("a\\sb\\qc\\")), QStringLiteral("a bqc\\"));
}

TEST(InstallationsList, OddFoldersSurviveAndAnythingElseNamesNone) {
  TestSupport::TempFolder dir;
  const QString path = InstallationsListPath(dir.Path());
  EXPECT_EQ(path, dir.Path() + QStringLiteral("/zelmoor-stocks/installations"));
  EXPECT_EQ(ReadInstallationsList(path), QStringList());
  const QStringList folders = {QStringLiteral("/opt/a b"), QStringLiteral("/home/u/Odd\tFolder\\x\ny"),
                               QStringLiteral(" /leading blank")};
  const QString list = dir.File(QStringLiteral("installations"));
  TestSupport::WriteBytes(list, InstallationsListText(folders));
  EXPECT_EQ(ReadInstallationsList(list), folders);
  // A plain unescaped path line yields an empty list, not that path.
  TestSupport::WriteBytes(list, "/home/u/.local/opt/Zelmoor Technologies/Zelmoor Stocks\n");
  EXPECT_EQ(ReadInstallationsList(list), QStringList());
}

}  // namespace
