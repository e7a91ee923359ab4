#pragma once

// The graph window: a stock's prices over a range of days.

#include "MdiChild.h"

class TfrmGraphs : public TMdiChildForm {
  Q_OBJECT

 public:
  explicit TfrmGraphs(WindowRegistry* registry, QWidget* parent = nullptr);

  // Reloads the chosen stock's history and draws the whole plot again.
  void RedrawGraph();
};
