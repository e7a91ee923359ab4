#include "StockCommands.h"

#include "AddStock.h"
#include "BoughtMore.h"
#include "Dialogs.h"
#include "MainServices.h"
#include "StockMessages.h"
#include "StockSplit.h"
#include "WindowMessages.h"
#include "WindowRegistry.h"

namespace {

// Every open registered window whose caption holds the stock's name (letter case counts) may be using
// the stock: a single stock window or report names its stock in its caption.
bool WindowsUseStock(MainServices& main, const QString& name) {
  const WindowRegistry& registry = main.Registry();
  for (int i = 0; i < registry.Count(); ++i) {
    if (registry.Caption(i).contains(name, Qt::CaseSensitive)) return true;
  }
  return false;
}

// Shows the dialog for the stock at `index` (-1: a new stock), then refreshes the stock list however
// the dialog was closed.
template <typename Dialog>
void RunStockDialog(MainServices& main, int index) {
  main.Globals().SelectedStockIndex = index;
  {
    Dialog dialog(main, main.MainWidget());
    Ui::RunModal(dialog);
  }
  main.RefreshStockList();
}

// The selected stock's index for a command that needs one, or -1 after saying so.
int SelectedOrSay(MainServices& main, const QString& message) {
  const int index = main.SelectedListIndex();
  if (index < 0) Ui::ShowMessage(main.MainWidget(), message);
  return index;
}

// The selected stock for Edit and Delete: -1 (after the message) when none is selected or an open
// window is using it.
int SelectedStockNotInUse(MainServices& main, const QString& noSelectionMessage) {
  const int index = SelectedOrSay(main, noSelectionMessage);
  if (index < 0) return -1;
  if (WindowsUseStock(main, main.Globals().PortfolioStocks.Name(index))) {
    Ui::ShowMessage(main.MainWidget(), Messages::OpenWindowsUseStock());
    return -1;
  }
  return index;
}

}  // namespace

void Stocks::AddStock1Click(MainServices& main) { RunStockDialog<TfrmAddStock>(main, -1); }

void Stocks::StockInformation1Click(MainServices& main) {
  const int index = SelectedStockNotInUse(main, Messages::SelectStockToEditFirst());
  if (index >= 0) RunStockDialog<TfrmAddStock>(main, index);
}

void Stocks::DeleteStock1Click(MainServices& main) {
  const int index = SelectedStockNotInUse(main, Messages::SelectStockToDeleteFirst());
  if (index < 0) return;
  TGlobals& globals = main.Globals();
  if (!Ui::Confirm(main.MainWidget(), Messages::AskDeleteStock(globals.PortfolioStocks.Name(index)))) return;
  // The list owns the record; windows that show the stock hold only weak references, which expire here.
  globals.PortfolioStocks.RemoveAt(index);
  globals.PortfolioSaved = false;
  main.RefreshStockList();
}

void Stocks::StockSplit1Click(MainServices& main) {
  const int index = SelectedOrSay(main, Messages::SelectStockFirst());
  if (index >= 0) RunStockDialog<TfrmStockSplit>(main, index);
}

void Stocks::BoughtMoreShares1Click(MainServices& main) {
  const int index = SelectedOrSay(main, Messages::SelectStockFirst());
  if (index >= 0) RunStockDialog<TfrmBoughtMore>(main, index);
}
