#pragma once

#include "WindowRegistry.h"

#include <QPointer>

#include <vector>

// After a download: every registered single stock window reloads its quotes and every registered graph
// window redraws, in the order of the registry; other windows (report previews) keep their content.
// A refresh may close windows, so the walk holds guarded pointers and skips windows that are gone.
template <typename SingleStockWindow, typename GraphWindow>
void RefreshOpenWindows(const WindowRegistry& registry) {
  std::vector<QPointer<QWidget>> windows;
  for (int i = 0; i < registry.Count(); ++i) windows.emplace_back(registry.Window(i));
  for (const QPointer<QWidget>& window : windows) {
    if (auto* singleStock = qobject_cast<SingleStockWindow*>(window.data())) {
      singleStock->RefreshQuotes();
    } else if (auto* graph = qobject_cast<GraphWindow*>(window.data())) {
      graph->RedrawGraph();
    }
  }
}
