// The setup program: without options it shows its window and dialogs; with --silent it installs without them.

#include "DesktopDatabases.h"
#include "Fonts.h"
#include "InstallEngine.h"
#include "Interruptions.h"
#include "Payload.h"
#include "SetupArguments.h"
#include "SetupForm.h"
#include "SetupMessages.h"
#include "SetupPlan.h"
#include "base/BaseMessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QTextStream>

#include <cstring>

namespace {

QStringList ArgumentsOf(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

void PrintError(const QString& text) { QTextStream(stderr) << text << Qt::endl; }

DesktopLocations LocationsFor(const SetupArguments& arguments) {
  return LocateDesktop(arguments.scope.value_or(DefaultScope()), QProcessEnvironment::systemEnvironment());
}

QString PayloadFor(const SetupArguments& arguments) {
  return arguments.payloadRoot.isEmpty() ? CarriedPayloadRoot() : arguments.payloadRoot;
}

// A silent installation needs no display: it runs on a core application and reports on stderr.
int InstallSilently(int argc, char* argv[], const SetupArguments& arguments) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(SetupPlan::ApplicationTitle());
  InstallRequest request;
  request.locations = LocationsFor(arguments);
  request.installFolder =
      arguments.destination.isEmpty() ? DefaultInstallFolder(request.locations) : arguments.destination;
  request.payloadRoot = PayloadFor(arguments);
  // An interruption is taken as Cancel: everything goes back, then the program ends as the signal asked.
  CatchInterruptions();
  try {
    InstallProduct(request, [](const InstallStep&) { return Interruption() == 0; });
  } catch (const AppError& error) {
    PrintError(Messages::SetupNotInstalled(Messages::ErrorReportText(error.Message())));
    if (Interruption() != 0) EndByInterruption();
    return 1;
  }
  // Installed: what is left is telling the desktop, which an interruption no longer undoes.
  Install1AfterNotifyGoodInstall(request.locations);
  return 0;
}

int InstallWithDialogs(int argc, char* argv[], const SetupArguments& arguments) {
  QApplication application(argc, argv);
  UseDesignFontSubstitutes();
  QApplication::setApplicationName(SetupPlan::ApplicationTitle());
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.png")));
  SetupSession session;
  session.locations = LocationsFor(arguments);
  session.payloadRoot = PayloadFor(arguments);
  session.installFolder =
      arguments.destination.isEmpty() ? DefaultInstallFolder(session.locations) : arguments.destination;
  session.menuFolder = SetupPlan::DefaultMenuFolder();
  TForm1 Form1(session);
  // Outside the copy nothing is half done: an interruption ends the program at once.
  CatchInterruptions();
  OnInterruption(&Form1, [&Form1] {
    if (!Form1.Copying()) EndByInterruption();
  });
  Form1.show();
  QApplication::exec();
  return Form1.ExitCode();
}

}  // namespace

int main(int argc, char* argv[]) {
  const SetupArguments arguments = ParseSetupArguments(ArgumentsOf(argc, argv));
  if (arguments.help) {
    QTextStream(stdout) << SetupUsage();
    return 0;
  }
  if (!arguments.error.isEmpty()) {
    PrintError(arguments.error + QLatin1Char('\n') + SetupUsage());
    return 2;
  }
  return arguments.silent ? InstallSilently(argc, argv, arguments) : InstallWithDialogs(argc, argv, arguments);
}
