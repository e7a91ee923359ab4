#pragma once

// Child windows of the main window's MDI area.

#include <QPointer>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class WindowRegistry;

// Base of every child window form. The form is destroyed when it closes, and it then removes its
// caption from the window registry (a caption that is not registered is ignored there).
class TMdiChildForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMdiChildForm(WindowRegistry* registry, QWidget* parent = nullptr);

  // Closes the window (its MDI frame too), as the window's close box does.
  void CloseWindow();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<WindowRegistry> registry_;
};

// Puts a form into the MDI area with the given client size and shows it; returns its frame.
QMdiSubWindow* ShowMdiChild(QMdiArea* area, QWidget* form, QSize clientSize);
// A panel whose controls sit at fixed places is made no narrower than its rightmost control: a window too
// small for it keeps that width, and the MDI area scrolls instead of cutting the control off.
void KeepPlacedControlsInSight(QWidget* panel);
// The MDI frame around a form, or null.
QMdiSubWindow* MdiFrameOf(QWidget* form);
// Closes a form and its MDI frame.
void CloseMdiWindow(QWidget* form);
// Shows the window in normal size (also when minimised or maximised) and brings it to the front.
void ShowNormalAndRaise(QWidget* form);
// Restores a minimised window, keeps a maximised one maximised, and brings it to the front.
void RaiseKeepingMaximised(QWidget* form);
