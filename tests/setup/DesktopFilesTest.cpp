/*
 * Unit tests for the text helpers behind desktop integration. They cover expanding placeholders in
 * command templates, quoting Exec arguments and reading them back, building program entries and
 * the merged menu file, editing the text of a mimeapps.list, writing and parsing the uninstall
 * record, and parsing the setup's command line. Every test passes literal input and compares exact
 * output, so no file or process is touched. The mimeapps tests chain the helpers in the order
 * install and uninstall use them: WithDefaultApplication first, then WithoutApplication or
 * WithoutType, then HoldsNoAssociations.
 */
#include "DesktopFiles.h"
#include "Installations.h"
#include "Placeholders.h"
#include "SetupArguments.h"
#include "SetupSandbox.h"
#include "UninstallRecord.h"
#include "base/AppError.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The rows pin each percent rule. "%p" and "%P" both give the folder, and "%%" gives one literal
// percent. A percent before any other letter disappears, so "%x%y" becomes "xy". A lone trailing
// percent stays, and each "%p" is expanded, not just the first.
TEST(ExpandPlaceholders, EveryKindOfPercent) {
  const QString folder = QStringLiteral("/opt/Zelmoor Technologies/Zelmoor Stocks");
  const std::pair<const char*, QString> cases[] = {
      {"%p/ZelmoorStocks", folder + QStringLiteral("/ZelmoorStocks")},
      {"%P/ZelmoorStocks", folder + QStringLiteral("/ZelmoorStocks")},
      {"\"%p/ZelmoorStocks\" \"%%1\"", QStringLiteral("\"") + folder + QStringLiteral("/ZelmoorStocks\" \"%1\"")},
      {"%%f", QStringLiteral("%f")},
      {"%%p", QStringLiteral("%p")},
      {"%x%y", QStringLiteral("xy")},
      {"100%", QStringLiteral("100%")},
      {"%p%p", folder + folder},
      {"no placeholder", QStringLiteral("no placeholder")},
      {"", QString()},
  };
  // Streaming the raw row text into the failure message makes a failing row name itself.
  for (const auto& [text, expanded] : cases)
    EXPECT_EQ(ExpandPlaceholders(QString::fromUtf8(text), folder), expanded) << text;
}

// The folder's trailing slash is dropped before joining, so "/opt/Zelmoor Stocks/" gives a single
// slash before "ZelmoorStocks". The root "/" gives "/ZelmoorStocks", not "//ZelmoorStocks".
TEST(ExpandPlaceholders, TheFolderLosesItsTrailingSeparator) {
  EXPECT_EQ(ExpandPlaceholders(QStringLiteral("%p/ZelmoorStocks"), QStringLiteral("/opt/Zelmoor Stocks/")),
            QStringLiteral("/opt/Zelmoor Stocks/ZelmoorStocks"));
  EXPECT_EQ(ExpandPlaceholders(QStringLiteral("%p/ZelmoorStocks"), QStringLiteral("/")),
            QStringLiteral("/ZelmoorStocks"));
}

TEST(ExecLine, ArgumentsAreQuotedForTheDesktop) {
  // Each argument is wrapped in double quotes. Inside them, a quote, "$", a backtick and a
  // backslash each get a backslash, and a percent is doubled so the desktop does not read it as a
  // field code. For example, "/a 100%" becomes "\"/a 100%%\"".
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/Zelmoor Stocks/ZelmoorStocks", R"("/opt/Zelmoor Stocks/ZelmoorStocks")"},
      {R"(/a "b"/c)", R"("/a \"b\"/c")"},
      {"/a $HOME `x`", R"("/a \$HOME \`x\`")"},
      {R"(/a\b)", R"("/a\\b")"},
      {"/a 100%", R"("/a 100%%")"},
  };
  // Each row also round-trips: reading the first argument back from the quoted form, followed by "
  // %f", must give the original text unchanged.
  for (const auto& [argument, quoted] : cases) {
    EXPECT_EQ(QuoteExecArgument(QString::fromUtf8(argument)), QString::fromUtf8(quoted)) << argument;
    // Read back whole, as the uninstaller reads the program's entry to find an installation.
    EXPECT_EQ(FirstExecArgument(QString::fromUtf8(quoted) + QStringLiteral(" %f")), QString::fromUtf8(argument));
  }
  // An unquoted first argument ends at the first blank after the leading blanks are skipped, so
  // the option that follows is not part of it.
  EXPECT_EQ(FirstExecArgument(QStringLiteral("  zelmoor-stocks --help-window")), QStringLiteral("zelmoor-stocks"));
  // Expanding the open-command template puts the program path in quotes, because of the blanks in
  // the folder, and ends with the "%f" field code.
  EXPECT_EQ(ExpandCommand(SetupPlan::OpenCommandTemplate(), QStringLiteral("/opt/Zelmoor Technologies/Zelmoor Stocks")),
            QStringLiteral("\"/opt/Zelmoor Technologies/Zelmoor Stocks/ZelmoorStocks\" %f"));
}

// Exec quoting turns "/a\b" into "/a\\b". The desktop file's own string escaping then doubles each
// of those backslashes, giving four in the written Exec line.
TEST(DesktopValues, ExecQuotingUnderTheEscapes) {
  // The desktop file's escaping comes on top of the Exec quoting: a backslash ends up fourfold.
  EXPECT_TRUE(ProgramEntry(QStringLiteral("/a\\b"), true).contains(R"(Exec="/a\\\\b/ZelmoorStocks" %f)"));
}

TEST(MenuFile, TheChosenFolderNamesTheMenu) {
  // The chosen folder name becomes the outer menu's Name with "&", "<" and ">" escaped for XML.
  // The inner menu keeps the product name, and each of the four entry files appears as a Filename
  // element.
  const QByteArray menu = MenuFile(QStringLiteral("Acme & Sons <Tools>"));
  EXPECT_TRUE(menu.contains("<Name>Acme &amp; Sons &lt;Tools&gt;</Name>")) << menu.constData();
  EXPECT_TRUE(menu.contains("<Name>Zelmoor Stocks</Name>"));
  for (const QString& entry : {SetupPlan::ProgramEntryName(), SetupPlan::HelpEntryName(),
                               SetupPlan::UninstallEntryName(), SetupPlan::HomePageEntryName()}) {
    EXPECT_TRUE(menu.contains("<Filename>" + entry.toUtf8() + "</Filename>")) << entry.toStdString();
  }
}

// The type and desktop id shared by the mimeapps tests and the record test below.
const QString kType = QStringLiteral("application/x-zelmoor-stocks-portfolio");
const QString kId = QStringLiteral("zelmoor-stocks.desktop");

TEST(MimeAppsList, OursBecomesTheDefaultAndEverythingElseStays) {
  // An empty list gains a Default Applications section. Another section is kept, and the new
  // section follows it after a blank line. An existing Default section gets our line at its end,
  // before the next section. An existing line for the type gets our id moved to the front, with
  // the other ids kept after it. CRLF endings come out as LF.
  const std::pair<const char*, const char*> cases[] = {
      {"", "[Default Applications]\napplication/x-zelmoor-stocks-portfolio=zelmoor-stocks.desktop;\n"},
      {"[Added Associations]\ntext/plain=gedit.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
       "application/x-zelmoor-stocks-portfolio=zelmoor-stocks.desktop;\n"},
      {"[Default Applications]\ntext/plain=gedit.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n",
       "[Default "
       "Applications]\ntext/plain=gedit.desktop;\napplication/x-zelmoor-stocks-portfolio=zelmoor-stocks.desktop;\n"
       "\n[Removed Associations]\nimage/png=gimp.desktop;\n"},
      {"[Default Applications]\r\napplication/x-zelmoor-stocks-portfolio=other.desktop;zelmoor-stocks.desktop;\r\n",
       "[Default Applications]\napplication/x-zelmoor-stocks-portfolio=zelmoor-stocks.desktop;other.desktop;\n"},
  };
  for (const auto& [before, after] : cases) {
    EXPECT_EQ(WithDefaultApplication(before, kType, kId), QByteArray(after)) << before;
  }
}

TEST(MimeAppsList, UninstallTakesOutOnlyOurs) {
  // A list where another application was the default, with ours put in front of it.
  const QByteArray installed = WithDefaultApplication(
      "[Default Applications]\napplication/x-zelmoor-stocks-portfolio=other.desktop;\n", kType, kId);
  // Taking ours out restores the earlier value exactly. The list then still holds an association,
  // so it does not count as empty.
  EXPECT_EQ(WithoutApplication(installed, kType, kId),
            QByteArray("[Default Applications]\napplication/x-zelmoor-stocks-portfolio=other.desktop;\n"));
  EXPECT_FALSE(HoldsNoAssociations(WithoutApplication(installed, kType, kId)));

  const QByteArray onlyOurs = WithDefaultApplication("", kType, kId);
  // When ours was the only id, the whole line goes and only the section header stays. A list of
  // bare headers, comments and blank lines counts as holding no associations.
  EXPECT_EQ(WithoutApplication(onlyOurs, kType, kId), QByteArray("[Default Applications]\n"));
  EXPECT_TRUE(HoldsNoAssociations(WithoutApplication(onlyOurs, kType, kId)));
  EXPECT_TRUE(HoldsNoAssociations("# a comment\n\n[Added Associations]\n"));
}

TEST(MimeAppsList, AnOlderTypeLeavesDefaultAndAddedButNotRemoved) {
  // WithoutType drops the type's lines from Default Applications and from Added Associations. It
  // keeps its line under Removed Associations and leaves the emptied section headers in place.
  const QByteArray list =
      "[Default "
      "Applications]\napplication/x-marquill-portfolio=marquill-portfolio.desktop;\ntext/plain=gedit.desktop;\n"
      "[Added Associations]\napplication/x-marquill-portfolio=marquill-portfolio.desktop;\n"
      "[Removed Associations]\napplication/x-marquill-portfolio=vim.desktop;\n";
  EXPECT_EQ(WithoutType(list, QStringLiteral("application/x-marquill-portfolio")),
            QByteArray("[Default Applications]\ntext/plain=gedit.desktop;\n[Added Associations]\n"
                       "[Removed Associations]\napplication/x-marquill-portfolio=vim.desktop;\n"));
}

TEST(UninstallRecord, OddPathsSurviveTheRecord) {
  // The record's fields hold a tab, a backslash, a newline, a leading blank and an ampersand. Each
  // field must come back unchanged after UninstallRecordText and ParseUninstallRecord.
  UninstallRecord record;
  record.product = QStringLiteral("Zelmoor Stocks");
  record.version = QStringLiteral("1.0.0.32");
  record.publisher = QStringLiteral("Zelmoor Technologies");
  record.installFolder = QStringLiteral("/opt/Odd\tFolder\\ with\nline");
  record.menuFolder = QStringLiteral("Finance & Tools");
  record.configFolder = QStringLiteral("/home/u/.config");
  record.desktopFolder = QStringLiteral("/home/u/Schreibtisch");
  record.dataFolders = {QStringLiteral("/home/u/.local/share")};
  record.folders = {QStringLiteral(" /leading blank")};
  record.files = {QStringLiteral("/opt/a b/c"), QStringLiteral("/opt/d\\e")};
  record.associations = {{QStringLiteral("/home/u/.config/mimeapps.list"), kType, kId}};
  const UninstallRecord read = ParseUninstallRecord(UninstallRecordText(record), QStringLiteral("x"));
  EXPECT_EQ(read.installFolder, record.installFolder);
  EXPECT_EQ(read.folders, record.folders);
  EXPECT_EQ(read.files, record.files);
  EXPECT_EQ(read.dataFolders, record.dataFolders);
  EXPECT_EQ(read.associations, record.associations);
  EXPECT_EQ(read.product, record.product);
  EXPECT_EQ(read.menuFolder, record.menuFolder);
  EXPECT_EQ(read.configFolder, record.configFolder);
  EXPECT_EQ(read.desktopFolder, record.desktopFolder);
  // A lone File line is not accepted as a record. Parsing it throws AppError instead of returning
  // a record that names a file.
  EXPECT_THROW(ParseUninstallRecord("File\t/etc/passwd\n", QStringLiteral("x")), AppError);
}

TEST(SetupArguments, OptionsAndMistakes) {
  // A full silent command line: the flags and the --dest value are taken in any order, and no
  // error is set.
  const SetupArguments silent =
      ParseSetupArguments({QStringLiteral("--silent"), QStringLiteral("--dest"), QStringLiteral("/tmp/Zelmoor Stocks"),
                           QStringLiteral("--system")});
  EXPECT_TRUE(silent.silent);
  EXPECT_EQ(silent.destination, QStringLiteral("/tmp/Zelmoor Stocks"));
  EXPECT_EQ(silent.scope, InstallScope::System);
  EXPECT_TRUE(silent.error.isEmpty());

  // A relative --dest is made absolute. An option with a missing or empty value, or an unknown
  // spelling such as --destination, sets an error. No arguments at all leaves silent off.
  EXPECT_TRUE(
      QDir::isAbsolutePath(ParseSetupArguments({QStringLiteral("--dest"), QStringLiteral("relative")}).destination));
  EXPECT_FALSE(ParseSetupArguments({QStringLiteral("--dest")}).error.isEmpty());
  EXPECT_FALSE(ParseSetupArguments({QStringLiteral("--dest"), QString()}).error.isEmpty());
  EXPECT_FALSE(ParseSetupArguments({QStringLiteral("--destination"), QStringLiteral("/x")}).error.isEmpty());
  EXPECT_FALSE(ParseSetupArguments({}).silent);
}

}  // namespace
