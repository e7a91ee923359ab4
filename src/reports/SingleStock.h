#pragma once

// The single stock window: a stock's whole quote history in a grid.

#include "MdiChild.h"

class TfrmSingleStock : public TMdiChildForm {
  Q_OBJECT

 public:
  explicit TfrmSingleStock(WindowRegistry* registry, QWidget* parent = nullptr);

  // Reloads the history and appends the rows of quotes stored since the last refresh.
  void RefreshQuotes();
};
