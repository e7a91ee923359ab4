/*
 * Checks how ChooseStart reads the program's arguments: whether they open a window, the help
 * window or a command, which argument positions go to Qt, which names are portfolios to open, and
 * whether a command draws. MissingDisplay is checked for the one-line message it gives when no
 * display fits the chosen platform. Every case runs through Choose, which builds a C-style argv
 * with the program name at position 0.
 */
#include "StartChoice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

StartChoice Choose(const QStringList& arguments) {
  // The byte arrays must outlive argv, whose pointers lead into them; position 0 is the program
  // name, as in a real start.
  std::vector<QByteArray> bytes{"ZelmoorStocks"};
  for (const QString& argument : arguments) bytes.push_back(argument.toLocal8Bit());
  std::vector<const char*> argv;
  for (const QByteArray& b : bytes) argv.push_back(b.constData());
  return ChooseStart(int(argv.size()), argv.data());
}

TEST(StartChoice, WindowOrCommand) {
  // Files named as a shell user names them, from the folder they are in.
  TestSupport::TempFolder folder;
  // Names are given relative to a temporary current folder, as from a shell, and the old folder is
  // restored at the end.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.Path()));
  const QString portfolio = QStringLiteral("p.sjp");
  const QString dashed = QStringLiteral("--help");
  TestSupport::WriteBytes(portfolio, "P\r\n0\r\n0\r\n");
  // A real file named "--help" shows that a leading dash still makes an option.
  TestSupport::WriteBytes(dashed, "P\r\n0\r\n0\r\n");
  const QString missing = QStringLiteral("missing.sjp");
  const struct {
    QStringList arguments;
    StartKind kind;
    // Positions of argv handed to Qt, 0 being the program: "-platform xcb p.sjp" hands all four
    // and opens no named portfolio, while "missing.sjp" hands {0, 1}.
    std::vector<int> qt;
    QStringList portfolio;
  } cases[] = {
      {{}, StartKind::Window, {0}, {}},
      {{portfolio}, StartKind::Window, {0}, {portfolio}},
      // An argument that begins with a dash is an option, whatever files the folder holds; a file named like
      // an option is opened after "--".
      {{dashed}, StartKind::Command, {0}, {}},
      {{QStringLiteral("--"), dashed}, StartKind::Window, {0}, {dashed}},
      {{QStringLiteral("-x")}, StartKind::Command, {0}, {}},
      {{QStringLiteral("-x"), portfolio}, StartKind::Command, {0}, {}},
      {{portfolio, QStringLiteral("--bogus")}, StartKind::Command, {0}, {}},
      {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-x")}, StartKind::Command, {0}, {}},
      // A Qt option's value is no option of ours, whatever it looks like.
      {{QStringLiteral("-stylesheet"), QStringLiteral("-x.qss")}, StartKind::Window, {0, 1, 2}, {}},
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
      // A command gets the whole argument list, program name included, unchanged.
      EXPECT_EQ(choice.CommandArguments, QStringList{QStringLiteral("ZelmoorStocks")} + c.arguments) << context;
    }
  }
  QDir::setCurrent(before);
}

TEST(StartChoice, AWindowWithoutADisplayIsSaidInOneLine) {
  const QString program = QStringLiteral("ZelmoorStocks");
  const QStringList none{program};
  const QStringList offscreenArgument{program, QStringLiteral("-platform"), QStringLiteral("offscreen")};
  const QStringList xcbArgument{program, QStringLiteral("-platform"), QStringLiteral("xcb")};
  const struct {
    QStringList qtArguments;
    DisplayEnvironment environment;
    bool opens;
  } cases[] = {
      {none, {}, false},
      {none, {{}, QStringLiteral(":0"), {}}, true},
      {none, {{}, {}, QStringLiteral("wayland-0")}, true},
      {none, {QStringLiteral("xcb"), {}, QStringLiteral("wayland-0")}, false},
      {none, {QStringLiteral("wayland"), QStringLiteral(":0"), {}}, false},
      {none, {QStringLiteral("wayland;xcb"), QStringLiteral(":0"), {}}, true},
      {none, {QStringLiteral("offscreen"), {}, {}}, true},
      {none, {QStringLiteral("minimal:enable_fonts"), {}, {}}, true},
      {offscreenArgument, {QStringLiteral("xcb"), {}, {}}, true},
      {xcbArgument, {QStringLiteral("offscreen"), {}, {}}, false},
  };
  for (const auto& c : cases) {
    const QString missing = MissingDisplay(c.qtArguments, c.environment);
    const std::string context = (c.qtArguments.join(' ') + QStringLiteral(" / ") + c.environment.Platform + '/' +
                                 c.environment.Display + '/' + c.environment.WaylandDisplay)
                                    .toStdString();
    // An empty message means the window can open; any message must fit on one line.
    EXPECT_EQ(missing.isEmpty(), c.opens) << context;
    EXPECT_FALSE(missing.contains(QLatin1Char('\n'))) << context;
  }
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
    // Every case is a command; only CommandDraws differs.
    EXPECT_EQ(choice.Kind, StartKind::Command) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(choice.CommandDraws, c.draws) << c.arguments.join(' ').toStdString();
  }
}

}  // namespace
