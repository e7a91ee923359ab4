/*
 * Carries out the Reports menu commands. Each reads the portfolio from the globals, builds the
 * rows its report needs and opens a window in the MDI area. The quotes reports and the single
 * stock window go through the registry under a caption. The latest and past quotes commands differ
 * only in the day their rows and currencies are taken for.
 */
#include "ReportCommands.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "LatestQuotesQR.h"
#include "MainServices.h"
#include "MdiChild.h"
#include "SelectDate.h"
#include "SingleStock.h"
#include "StockListQR.h"
#include "WindowMessages.h"
#include "WindowRegistry.h"
#include "base/Clock.h"
#include "history/Currencies.h"
#include "reportrows/ReportRows.h"

namespace {

// Opens a quotes report under its caption, or brings forward the one already open under it.
void OpenQuotesReport(MainServices& main, const QString& caption, QuoteReportRows rows, QuoteReportMoney money) {
  // The factory runs only when no window has this caption, so the rows and money are moved only
  // then; the form's title is the portfolio name.
  OpenRegisteredWindow(main, caption, TReportWindow::ClientSize(), [&] {
    auto* form = new TfrmLatest(main, std::move(rows), std::move(money));
    form->QRLatest.Title = main.Globals().PortfolioName;
    return form;
  });
}

}  // namespace

// This window is not looked up by caption, so each click opens another stock list window.
void Reports::StockList1Click(MainServices& main) {
  auto* form = new TfrmStockListQR(main);
  form->QRStockList.Title = main.Globals().PortfolioName;
  ShowMdiChild(main.MdiArea(), form, TReportWindow::ClientSize());
}

void Reports::SingleStock1Click(MainServices& main) {
  TGlobals& globals = main.Globals();
  // An index the portfolio does not hold stops the command with a message before anything changes.
  const int index = main.SelectedListIndex();
  if (!globals.PortfolioStocks.IsValidIndex(index)) {
    Ui::ShowMessage(main.MainWidget(), Messages::SelectStockFirst());
    return;
  }
  globals.SelectedStockIndex = index;
  const TStock& stock = *globals.PortfolioStocks.Stock(index);
  const QString caption = QStringLiteral("Single Stock List - ") + globals.PortfolioStocks.Name(index);
  OpenRegisteredWindow(main, caption, TfrmSingleStock::ClientSize(), [&] {
    auto* form = new TfrmSingleStock(main, stock);
    // A history that cannot be read is reported; the window still opens with the rows read before.
    RunGuarded(main.MainWidget(), [form] { form->RefreshQuotes(); });
    return form;
  });
}

void Reports::LatestQuotes1Click(MainServices& main) {
  const TGlobals& globals = main.Globals();
  if (globals.PortfolioStocks.IsEmpty()) return;
  QuoteReportRows rows = BuildLatestQuotesRows(globals.PortfolioStocks, main.HistoryStore());
  // One moment serves both the currency day and the caption's stamp, so the two agree.
  const DateTimeValue now = DateTimeToValue(Clock::Now());
  QuoteReportMoney money =
      CurrenciesOfRows(rows, globals.PortfolioStocks, main.HistoryStore(), LoadUserCurrency(), DayOf(now));
  const QString stamp = DateTimeText(now, globals.UserLocale);
  OpenQuotesReport(main, QStringLiteral("Latest Quotes (") + stamp + QLatin1Char(')'), std::move(rows),
                   std::move(money));
}

void Reports::PastQuotes1Click(MainServices& main) {
  TGlobals& globals = main.Globals();
  if (globals.PortfolioStocks.IsEmpty()) return;
  {
    // The dialog lives in its own scope and is gone before the report is built.
    TfrmSelectDate dialog(globals, main.MainWidget());
    // However the dialog ended, only "OK" chooses a day.
    if (Ui::RunModal(dialog) != QDialog::Accepted) globals.PastQuoteDate = 0;
  }
  // A zero date means no day was chosen, whether it was set above or left that way by the dialog.
  if (globals.PastQuoteDate == 0) return;
  QuoteReportRows rows =
      BuildPastQuotesRows(globals.PortfolioStocks, main.HistoryStore(), DayOf(globals.PastQuoteDate));
  QuoteReportMoney money = CurrenciesOfRows(rows, globals.PortfolioStocks, main.HistoryStore(), LoadUserCurrency(),
                                            DayOf(globals.PastQuoteDate));
  // The caption carries the day, so asking again for a day already shown brings that window
  // forward.
  const QString day = ShortDateText(globals.PastQuoteDate, globals.UserLocale);
  OpenQuotesReport(main, QStringLiteral("Past Quotes (") + day + QLatin1Char(')'), std::move(rows), std::move(money));
}
