#include "GraphCommands.h"

#include "Graph.h"
#include "GraphMessages.h"
#include "MainServices.h"
#include "QuoteNotices.h"
#include "WindowRegistry.h"

namespace {

// Graph windows are numbered from 1; a number is free again once its window has closed.
QString FreeGraphsCaption(const WindowRegistry& registry) {
  for (int number = 1;; ++number) {
    const QString caption = Messages::GraphsWindowCaption(number);
    if (registry.IndexOf(caption) < 0) return caption;
  }
}

}  // namespace

void Graphs::Graphs1Click(MainServices& main) {
  OpenRegisteredWindow(main, FreeGraphsCaption(main.Registry()), TfrmGraphs::InitialClientSize, [&main] {
    auto* form = new TfrmGraphs(&main.Registry(), main.HistoryStore());
    form->FillStockList(main.Globals().PortfolioStocks);
    QObject::connect(&main.Notices(), &QuoteNotices::QuotesStored, form, &TfrmGraphs::QuotesStored);
    return form;
  });
}
