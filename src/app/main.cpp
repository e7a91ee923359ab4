#include "DataDirectory.h"
#include "Fonts.h"
#include "HelpWindow.h"
#include "MainUnit.h"
#include "Messages.h"

#include <QApplication>
#include <QScreen>

namespace {

// "--help-window", as the menu's help entry starts the program: the help window alone, at the topic
// "Overview"; the program ends when it closes.
int ShowHelpWindowAlone() {
  ShowHelp(nullptr, ProgramDirectory() + QStringLiteral("Help/Zelmoor Stocks Help.hlp"), QStringLiteral("Overview"));
  return CurrentHelpWindow() ? QApplication::exec() : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(Messages::ApplicationTitle());
  QApplication::setOrganizationName(QStringLiteral("Zelmoor Technologies"));
  UseDesignFontSubstitutes();
  if (QApplication::arguments().value(1) == QStringLiteral("--help-window")) return ShowHelpWindowAlone();

  MainWindowSettings settings;
  settings.Arguments = QApplication::arguments().mid(1);
  TfrmMainMenu frmMainMenu(settings);
  // Centred on the screen when restored, maximised to begin with.
  frmMainMenu.resize(1000, 700);
  if (const QScreen* screen = frmMainMenu.screen()) {
    frmMainMenu.move(screen->availableGeometry().center() - frmMainMenu.rect().center());
  }
  frmMainMenu.showMaximized();
  return QApplication::exec();
}
