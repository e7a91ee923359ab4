#include "Fonts.h"
#include "MainUnit.h"
#include "Messages.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(Messages::ApplicationTitle());
  QApplication::setOrganizationName(QStringLiteral("Zelmoor Technologies"));
  UseDesignFontSubstitutes();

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
