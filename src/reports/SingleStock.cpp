#include "SingleStock.h"

// The window comes with the reports work; until then it shows nothing.
TfrmSingleStock::TfrmSingleStock(WindowRegistry* registry, QWidget* parent) : TMdiChildForm(registry, parent) {}

void TfrmSingleStock::RefreshQuotes() {}
