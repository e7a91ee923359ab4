/*
 * Opens registered MDI child windows: a window found by its caption, with case ignored, is reused;
 * otherwise a new one is created, registered and shown.
 */
#include "MainServices.h"

#include "Dialogs.h"
#include "MdiChild.h"
#include "WindowMessages.h"
#include "WindowRegistry.h"

bool CheckWindowLimit(MainServices& main) {
  if (!main.Registry().IsFull()) return true;
  Ui::ShowMessage(main.MainWidget(), Messages::TooManyWindows());
  return false;
}

QWidget* OpenRegisteredWindow(MainServices& main, const QString& caption, QSize clientSize,
                              const std::function<TMdiChildForm*()>& create) {
  if (!CheckWindowLimit(main)) return nullptr;
  WindowRegistry& registry = main.Registry();
  const int existing = registry.IndexOf(caption);
  if (existing >= 0) {
    QWidget* window = registry.Window(existing);
    ShowNormalAndRaise(window);
    return window;
  }
  TMdiChildForm* form = create();
  // The form unregisters itself by windowTitle() when it closes, so its title and its registered
  // caption must match.
  form->setWindowTitle(caption);
  registry.RegisterWindow(caption, form);
  ShowMdiChild(main.MdiArea(), form, clientSize);
  return form;
}
