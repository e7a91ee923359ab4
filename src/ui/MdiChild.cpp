#include "MdiChild.h"

#include "WindowRegistry.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

TMdiChildForm::TMdiChildForm(WindowRegistry* registry, QWidget* parent) : QWidget(parent), registry_(registry) {
  setAttribute(Qt::WA_DeleteOnClose);
}

void TMdiChildForm::CloseWindow() { CloseMdiWindow(this); }

void TMdiChildForm::closeEvent(QCloseEvent* event) {
  if (registry_) registry_->UnregisterWindow(windowTitle());
  QWidget::closeEvent(event);
}

QMdiSubWindow* MdiFrameOf(QWidget* form) { return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr; }

QMdiSubWindow* ShowMdiChild(QMdiArea* area, QWidget* form, QSize clientSize) {
  QMdiSubWindow* frame = area->addSubWindow(form);
  form->resize(clientSize);
  frame->adjustSize();
  frame->show();
  area->setActiveSubWindow(frame);
  return frame;
}

void CloseMdiWindow(QWidget* form) {
  if (!form) return;
  if (QMdiSubWindow* frame = MdiFrameOf(form)) {
    frame->close();
  } else {
    form->close();
  }
}

namespace {
void Activate(QWidget* form, QWidget* window) {
  window->raise();
  if (QMdiSubWindow* frame = MdiFrameOf(form)) {
    if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
  } else {
    window->activateWindow();
  }
}
}  // namespace

void ShowNormalAndRaise(QWidget* form) {
  QWidget* window = MdiFrameOf(form) ? static_cast<QWidget*>(MdiFrameOf(form)) : form;
  window->showNormal();
  Activate(form, window);
}

void RaiseKeepingMaximised(QWidget* form) {
  QWidget* window = MdiFrameOf(form) ? static_cast<QWidget*>(MdiFrameOf(form)) : form;
  if (!window->isMaximized()) window->showNormal();
  Activate(form, window);
}
