#include "MdiChild.h"

#include "WindowRegistry.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <algorithm>

TMdiChildForm::TMdiChildForm(WindowRegistry* registry, QWidget* parent) : QWidget(parent), registry_(registry) {
  setAttribute(Qt::WA_DeleteOnClose);
}

void TMdiChildForm::CloseWindow() { CloseMdiWindow(this); }

void TMdiChildForm::closeEvent(QCloseEvent* event) {
  if (registry_) registry_->UnregisterWindow(windowTitle());
  QWidget::closeEvent(event);
}

QMdiSubWindow* MdiFrameOf(QWidget* form) { return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr; }

namespace {
// A child window that asks for more room than the MDI area shows (a small screen, a large scale
// factor) would open with its title bar and close box out of sight: it gets the room there is, but no
// less than its controls need, and opens within the area's shown part, its top left corner at least,
// so that the area scrolls to the rest.
void KeepWithinArea(QMdiArea* area, QMdiSubWindow* frame) {
  if (!area->isVisible()) return;
  QSize room = area->viewport()->size();
  const QSize least = frame->minimumSizeHint();
  // A window wider or higher than the area brings a scroll bar, which takes its own room.
  if (least.width() > room.width()) room.rheight() -= area->horizontalScrollBar()->sizeHint().height();
  if (least.height() > room.height()) room.rwidth() -= area->verticalScrollBar()->sizeHint().width();
  frame->resize(frame->size().boundedTo(room).expandedTo(least));
  const QPoint place(std::max(0, std::min(frame->x(), room.width() - frame->width())),
                     std::max(0, std::min(frame->y(), room.height() - frame->height())));
  frame->move(place);
}
}  // namespace

QMdiSubWindow* ShowMdiChild(QMdiArea* area, QWidget* form, QSize clientSize) {
  QMdiSubWindow* frame = area->addSubWindow(form);
  form->resize(clientSize);
  frame->adjustSize();
  frame->show();
  KeepWithinArea(area, frame);
  area->setActiveSubWindow(frame);
  return frame;
}

void KeepPlacedControlsInSight(QWidget* panel) {
  const QMargins margins = panel->contentsMargins();
  panel->setMinimumWidth(panel->childrenRect().right() + 1 + margins.right());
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
