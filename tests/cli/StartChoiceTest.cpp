#include "StartChoice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

StartChoice Choose(const QStringList& arguments) {
  std::vector<QByteArray> bytes{"ZelmoorStocks"};
  for (const QString& argument : arguments) bytes.push_back(argument.toLocal8Bit());
  std::vector<const char*> argv;
  for (const QByteArray& b : bytes) argv.push_back(b.constData());
  return ChooseStart(int(argv.size()), argv.data());
}

TEST(StartChoice, WindowOrCommand) {
  // Files named as a shell user names them, from the folder they are in.
  TestSupport::TempFolder folder;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.Path()));
  const QString portfolio = QStringLiteral("p.sjp");
  const QString dashed = QStringLiteral("--help");
  TestSupport::WriteBytes(portfolio, "P\r\n0\r\n0\r\n");
  TestSupport::WriteBytes(dashed, "P\r\n0\r\n0\r\n");
  const QString missing = QStringLiteral("missing.sjp");
  const struct {
    QStringList arguments;
    StartKind kind;
    std::vector<int> qt;
    QStringList portfolio;
  } cases[] = {
      {{}, StartKind::Window, {0}, {}},
      {{portfolio}, StartKind::Window, {0}, {portfolio}},
      // The file manager's lone argument is a file to open even when its name looks like a command.
      {{dashed}, StartKind::Window, {0}, {dashed}},
      {{missing}, StartKind::Window, {0, 1}, {}},
      {{QStringLiteral("-platform"), QStringLiteral("xcb"), portfolio}, StartKind::Window, {0, 1, 2, 3}, {}},
      {{QStringLiteral("--"), QStringLiteral("--report")}, StartKind::Window, {0}, {QStringLiteral("--report")}},
      {{QStringLiteral("--version")}, StartKind::Command, {0}, {}},
      // The desktop menu's help entry: a window, not a command.
      {{QStringLiteral("--help-window")}, StartKind::HelpWindow, {0}, {}},
      {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--help-window")},
       StartKind::HelpWindow,
       {0, 1, 2},
       {}},
      {{QStringLiteral("-h")}, StartKind::Command, {0}, {}},
      {{QStringLiteral("-v")}, StartKind::Command, {0}, {}},
      {{QStringLiteral("--repotr"), portfolio}, StartKind::Command, {0}, {}},
      {{QStringLiteral("-report=latest"), QStringLiteral("-pdf"), QStringLiteral("x.pdf"), portfolio},
       StartKind::Command,
       {0},
       {}},
      {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-reverse")},
       StartKind::Window,
       {0, 1, 2, 3},
       {}},
      {{QStringLiteral("--report"), QStringLiteral("latest"), QStringLiteral("--pdf"), QStringLiteral("x.pdf"),
        portfolio},
       StartKind::Command,
       {0},
       {}},
  };
  for (const auto& c : cases) {
    const StartChoice choice = Choose(c.arguments);
    const std::string context = c.arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(choice.Kind, c.kind) << context;
    EXPECT_EQ(choice.QtArguments, c.qt) << context;
    EXPECT_EQ(choice.PortfolioArguments, c.portfolio) << context;
    if (c.kind == StartKind::Command) {
      EXPECT_EQ(choice.CommandArguments, QStringList{QStringLiteral("ZelmoorStocks")} + c.arguments) << context;
    }
  }
  QDir::setCurrent(before);
}

// Only a report draws: every other command runs without a GUI application object.
TEST(StartChoice, OnlyAReportCommandDraws) {
  const auto L = [](const char* text) { return QString::fromLatin1(text); };
  const struct {
    QStringList arguments;
    bool draws;
  } cases[] = {
      {{L("--get-quotes"), L("p.sjp")}, false},
      {{L("--get-quotes"), L("p.sjp"), L("--source"), L("Stooq")}, false},
      {{L("--export-history"), L("ZAF"), L("--csv"), L("-")}, false},
      {{L("--version")}, false},
      {{L("-h")}, false},
      {{L("--report"), L("latest"), L("--pdf"), L("x.pdf"), L("p.sjp")}, true},
      {{L("-report=latest"), L("-pdf"), L("x.pdf"), L("p.sjp")}, true},
      {{L("--pdf"), L("x.pdf"), L("--report=stock-list"), L("p.sjp")}, true},
      // After "--" a name is a file, however it looks.
      {{L("--get-quotes"), L("--"), L("--report")}, false},
  };
  for (const auto& c : cases) {
    const StartChoice choice = Choose(c.arguments);
    EXPECT_EQ(choice.Kind, StartKind::Command) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(choice.CommandDraws, c.draws) << c.arguments.join(' ').toStdString();
  }
}

}  // namespace
