/*
 * Sorts the program's arguments into a window start, a help-window start or a command before any
 * application object exists, and checks ahead whether the window's platform has a display.
 * ChooseStart scans the options before the first "--" with MakesCommand, which uses
 * QtOptionTakesValue to step over the application object's own options and their values.
 * QtArgumentsOf then turns the chosen argv indexes into texts.
 */
#include "StartChoice.h"

#include "CommandLineMessages.h"

#include <QFileInfo>

#include <optional>

namespace {

const QString EndOfOptions = QStringLiteral("--");
const QString HelpWindowArgument = QStringLiteral("--help-window");
const QChar Dash = QLatin1Char('-');

// The options of QGuiApplication and QApplication with a single dash, and whether each takes the argument
// after it as its value.
std::optional<bool> QtOptionTakesValue(const QString& argument) {
  static const QStringList withValue{QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
                                     QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
                                     QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
                                     QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
                                     QStringLiteral("style"),           QStringLiteral("stylesheet"),
                                     QStringLiteral("display"),         QStringLiteral("geometry"),
                                     QStringLiteral("title"),           QStringLiteral("name"),
                                     QStringLiteral("qmljsdebugger")};
  static const QStringList alone{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("sync"),
                                 QStringLiteral("nograb"), QStringLiteral("dograb")};
  // Any "--" option, even "--platform", is not counted as the application object's here, so it
  // makes a command.
  if (!argument.startsWith(Dash) || argument.startsWith(EndOfOptions)) return std::nullopt;
  const QString name = argument.mid(1).section(QLatin1Char('='), 0, 0);
  // "-style fusion" takes the next argument as its value (true); "-style=fusion" carries its value
  // and takes none (false).
  if (withValue.contains(name)) return !argument.contains(QLatin1Char('='));
  if (alone.contains(name)) return false;
  return std::nullopt;
}

// True when an option that is not the application object's comes before the first "--".
bool MakesCommand(const QStringList& options) {
  for (qsizetype i = 0; i < options.size(); ++i) {
    const QString& argument = options[i];
    if (!argument.startsWith(Dash) || argument == QStringLiteral("-")) continue;
    const auto qtValue = QtOptionTakesValue(argument);
    if (!qtValue) return true;
    // The value is stepped over even when it begins with a dash: "-style -x" stays a window start.
    if (*qtValue) ++i;
  }
  return false;
}

QString PlatformArgument(const QStringList& qtArguments) {
  // Starting at 1 skips the program's name; a trailing "-platform" with nothing after it is not
  // counted.
  for (qsizetype i = 1; i + 1 < qtArguments.size(); ++i) {
    if (qtArguments[i] == QStringLiteral("-platform") || qtArguments[i] == QStringLiteral("--platform"))
      return qtArguments[i + 1];
  }
  return QString();
}

// "--report", "-report", "--report=latest": an argument that the parser may read as the report command.
// Taken broadly: a GUI application object for a command line that turns out wrong costs nothing.
bool MayAskForReport(const QStringList& arguments) {
  const QString report = QStringLiteral("report");
  for (const QString& argument : arguments) {
    if (argument == EndOfOptions) return false;
    QString name = argument.section(QLatin1Char('='), 0, 0);
    // At most two dashes come off, so "---report" leaves "-report" and does not count.
    if (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    if (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    // A bare "report" or "report=x" does not count, as it begins with no dash.
    if (name == report && argument.startsWith(QLatin1Char('-'))) return true;
  }
  return false;
}

}  // namespace

StartChoice ChooseStart(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));

  StartChoice choice;
  // argv[0] always goes to the application object first; the indexes pushed below are one past
  // those in arguments, which leaves argv[0] out.
  choice.QtArguments = {0};
  // A lone file whose name begins with a dash fails this test and is read as an option.
  if (arguments.size() == 1 && !arguments.front().startsWith(Dash) && QFileInfo(arguments.front()).isFile()) {
    choice.PortfolioArguments = arguments;
    return choice;
  }
  const qsizetype end = arguments.indexOf(EndOfOptions);
  const QStringList options = end < 0 ? arguments : arguments.mid(0, end);
  const qsizetype helpWindow = options.indexOf(HelpWindowArgument);
  if (helpWindow >= 0) {
    choice.Kind = StartKind::HelpWindow;
    for (qsizetype i = 0; i < options.size(); ++i) {
      // Every option but "--help-window" itself goes to the application object; arguments after a
      // "--" are dropped.
      if (i != helpWindow) choice.QtArguments.push_back(int(i) + 1);
    }
    return choice;
  }
  if (MakesCommand(options)) {
    choice.Kind = StartKind::Command;
    // Arguments after a "--" are kept here, for the command line parser to see.
    choice.CommandArguments = QStringList{QString::fromLocal8Bit(argv[0])} + arguments;
    choice.CommandDraws = MayAskForReport(arguments);
    return choice;
  }
  for (qsizetype i = 0; i < options.size(); ++i) choice.QtArguments.push_back(int(i) + 1);
  // Without a "--" no portfolio arguments are set here.
  if (end >= 0) choice.PortfolioArguments = arguments.mid(end + 1);
  return choice;
}

QStringList QtArgumentsOf(const StartChoice& choice, const char* const* argv) {
  QStringList arguments;
  for (const int index : choice.QtArguments) arguments.append(QString::fromLocal8Bit(argv[index]));
  return arguments;
}

DisplayEnvironment DisplayEnvironment::FromSystem() {
  return {qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
          qEnvironmentVariable("WAYLAND_DISPLAY")};
}

QString MissingDisplay(const QStringList& qtArguments, const DisplayEnvironment& environment) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  const QString argument = PlatformArgument(qtArguments);
  const QString platforms = argument.isEmpty() ? environment.Platform : argument;
  const bool x11 = !environment.Display.isEmpty();
  const bool wayland = !environment.WaylandDisplay.isEmpty();
  // "wayland;xcb": the first that can start is taken.
  for (const QString& candidate : platforms.split(QLatin1Char(';'))) {
    const QString name = candidate.section(QLatin1Char(':'), 0, 0).trimmed();
    // An empty name is the default platform and needs either display; "xcb" needs DISPLAY, a
    // wayland name WAYLAND_DISPLAY, any other none. With only DISPLAY set, "wayland;xcb" fails on
    // wayland and passes on xcb, giving an empty result; an empty setting splits into one empty
    // name.
    if (name.isEmpty()                               ? (x11 || wayland)
        : name == QStringLiteral("xcb")              ? x11
        : name.startsWith(QStringLiteral("wayland")) ? wayland
                                                     : true)
      return QString();
  }
  return Messages::WindowWithoutDisplay(platforms);
#else
  Q_UNUSED(qtArguments);
  Q_UNUSED(environment);
  return QString();
#endif
}
