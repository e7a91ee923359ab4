#include "CommandLine.h"
#include "Fonts.h"
#include "HelpWindow.h"
#include "MainUnit.h"
#include "RuntimeFolder.h"
#include "StartChoice.h"
#include "base/BaseMessages.h"
#include "files/DataDirectory.h"

#include <QApplication>
#include <QFile>
#include <QScreen>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A command needs no window: one that draws runs on the offscreen platform, so no display is needed or
// asked for; the others create no GUI object at all.
int RunCommand(char* programName, const StartChoice& start) {
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  std::unique_ptr<QCoreApplication> application;
  if (start.CommandDraws) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QApplication>(qtArgc, qtArgv);
    UseDesignFontSubstitutes();
  } else {
    application = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
  }
  QCoreApplication::setApplicationName(Messages::ApplicationTitle());
  QCoreApplication::setOrganizationName(QStringLiteral("Zelmoor Technologies"));
  const QStringList& arguments = start.CommandArguments;
  QFile out;
  QFile err;
  out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
  err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
  return Cli::RunCommand(arguments, out, err);
}

// The menu's help entry: the help window alone, at the topic "Overview"; the program ends when it closes.
int ShowHelpWindowAlone() {
  ShowHelp(nullptr, ProgramDirectory() + QStringLiteral("Help/Zelmoor Stocks Help.hlp"), QStringLiteral("Overview"));
  return CurrentHelpWindow() ? QApplication::exec() : 1;
}

int RunWindow(const StartChoice& start, char* argv[]) {
  std::vector<char*> qtArgv;
  for (int index : start.QtArguments) qtArgv.push_back(argv[index]);
  int qtArgc = int(qtArgv.size());
  qtArgv.push_back(nullptr);
  QApplication application(qtArgc, qtArgv.data());
  QApplication::setApplicationName(Messages::ApplicationTitle());
  QApplication::setOrganizationName(QStringLiteral("Zelmoor Technologies"));
  UseDesignFontSubstitutes();
  if (start.Kind == StartKind::HelpWindow) return ShowHelpWindowAlone();

  MainWindowSettings settings;
  settings.Arguments = QApplication::arguments().mid(1) + start.PortfolioArguments;
  TfrmMainMenu frmMainMenu(settings);
  // Centred on the screen when restored, maximised to begin with.
  frmMainMenu.resize(1000, 700);
  if (const QScreen* screen = frmMainMenu.screen()) {
    frmMainMenu.move(screen->availableGeometry().center() - frmMainMenu.rect().center());
  }
  frmMainMenu.showMaximized();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  const RuntimeFolder runtimeFolder;
  const StartChoice start = ChooseStart(argc, argv);
  if (start.Kind == StartKind::Command) return RunCommand(argv[0], start);
  // Without a display Qt would abort; one line says so instead.
  if (const QString missing = MissingDisplay(QtArgumentsOf(start, argv), DisplayEnvironment::FromSystem());
      !missing.isEmpty()) {
    std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    return Cli::NothingDone;
  }
  return RunWindow(start, argv);
}
