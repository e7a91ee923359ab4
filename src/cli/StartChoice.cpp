#include "StartChoice.h"

#include "CommandLine.h"

#include <QFileInfo>

namespace {

const QString EndOfOptions = QStringLiteral("--");
const QString HelpWindowArgument = QStringLiteral("--help-window");

bool IsCommandArgument(const QString& argument) {
  if (argument.startsWith(EndOfOptions) && argument != EndOfOptions) return true;
  // The parser also reads "-report" as "--report"; Qt's own options (-platform, -style, ...) are not ours.
  return argument.startsWith(QLatin1Char('-')) &&
         Cli::IsCommandOptionName(argument.mid(1).section(QLatin1Char('='), 0, 0));
}

bool MakesCommand(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument == EndOfOptions) return false;
    if (IsCommandArgument(argument)) return true;
  }
  return false;
}

// "--report", "-report", "--report=latest": an argument that the parser may read as the report command.
// Taken broadly: a GUI application object for a command line that turns out wrong costs nothing.
bool MayAskForReport(const QStringList& arguments) {
  const QString report = QStringLiteral("report");
  for (const QString& argument : arguments) {
    if (argument == EndOfOptions) return false;
    QString name = argument.section(QLatin1Char('='), 0, 0);
    if (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    if (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    if (name == report && argument.startsWith(QLatin1Char('-'))) return true;
  }
  return false;
}

}  // namespace

StartChoice ChooseStart(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));

  StartChoice choice;
  choice.QtArguments = {0};
  if (arguments.size() == 1 && QFileInfo(arguments.front()).isFile()) {
    choice.PortfolioArguments = arguments;
    return choice;
  }
  const qsizetype end = arguments.indexOf(EndOfOptions);
  const QStringList options = end < 0 ? arguments : arguments.mid(0, end);
  const qsizetype helpWindow = options.indexOf(HelpWindowArgument);
  if (helpWindow >= 0) {
    choice.Kind = StartKind::HelpWindow;
    for (qsizetype i = 0; i < options.size(); ++i) {
      if (i != helpWindow) choice.QtArguments.push_back(int(i) + 1);
    }
    return choice;
  }
  if (MakesCommand(arguments)) {
    choice.Kind = StartKind::Command;
    choice.CommandArguments = QStringList{QString::fromLocal8Bit(argv[0])} + arguments;
    choice.CommandDraws = MayAskForReport(arguments);
    return choice;
  }
  for (qsizetype i = 0; i < options.size(); ++i) choice.QtArguments.push_back(int(i) + 1);
  if (end >= 0) choice.PortfolioArguments = arguments.mid(end + 1);
  return choice;
}
