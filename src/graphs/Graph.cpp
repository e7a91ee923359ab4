#include "Graph.h"

// The window comes with the graphs work; until then it draws nothing.
TfrmGraphs::TfrmGraphs(WindowRegistry* registry, QWidget* parent) : TMdiChildForm(registry, parent) {}

void TfrmGraphs::RedrawGraph() {}
