/*
 * Keeps registered windows as caption and QPointer pairs in a vector that the optional list widget
 * mirrors row for row, so an item's index is also its list row.
 */
#include "WindowRegistry.h"

#include "MdiChild.h"

#include <QListWidget>

WindowRegistry::WindowRegistry(QListWidget* list, QObject* parent) : QObject(parent), list_(list) {}

int WindowRegistry::IndexOf(const QString& caption) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    // The first match wins, so a caption registered twice is only ever found at its earlier index.
    if (items_[i].caption.compare(caption, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

void WindowRegistry::RegisterWindow(const QString& caption, QWidget* window) {
  items_.push_back({caption, window});
  if (list_) list_->addItem(caption);
}

void WindowRegistry::UnregisterWindow(const QString& caption) {
  const int index = IndexOf(caption);
  if (index < 0) return;
  items_.erase(items_.begin() + index);
  if (list_) delete list_->takeItem(index);
}

void WindowRegistry::CloseAll() {
  // The count taken first bounds the loop, even when a window that is closing leaves its item in
  // place.
  const int n = Count();
  for (int i = 0; i < n && !items_.empty(); ++i) {
    QWidget* window = items_.front().window.data();
    CloseMdiWindow(window);
    // A window that is already gone, or that did not unregister itself, must not stop the others.
    if (!items_.empty() && items_.front().window.data() == window) {
      items_.erase(items_.begin());
      if (list_) delete list_->takeItem(0);
    }
  }
}
