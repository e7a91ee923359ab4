#pragma once

// The stock list report: one row per stock of the portfolio with its symbol, shares, price paid and cost.
// It takes its rows from the portfolio at every run, so printing from an older window prints the
// portfolio as it is now. A portfolio of several currencies names each row's unit and ends with a TOTALS
// row in the user's currency and the rates used under it.

#include "ReportLayer.h"
#include "ReportWindow.h"
#include "reportrows/ReportRows.h"

#include <optional>
#include <vector>

class MainServices;
struct TGlobals;

// The report itself, without a window: the preview window and the command line print the same pages.
class StockListReport : public ReportDefinition {
 public:
  // Reads the portfolio and its locale from `globals` at every run.
  explicit StockListReport(const TGlobals& globals);

  Report& TheReport() override { return QRStockList; }

  // The stocks' units are read from `store` at every run; totals in `totalsCurrency` at the rates of `day`;
  // a stock without a stored unit is in `unstoredCurrency`. Without this the rows are printed bare, as
  // for one currency.
  void SetCurrencies(const QuoteHistoryStore& store, const QString& totalsCurrency, const QString& unstoredCurrency,
                     qint32 day);

  void QRStockListBeforePrint();
  void QRStringsBand1BeforePrint(int index);

  Report QRStockList;
  ReportLabel lblSymbol;
  ReportLabel lblShares;
  ReportLabel lblPPS;
  ReportLabel lblCost;

 private:
  // A line under the totals: the band's string written across the row.
  void NoteRow();

  const TGlobals& globals_;
  // The rows of the run being built, taken from the portfolio when it started.
  std::vector<StockListRow> rows_;
  std::optional<QuoteHistoryStore> store_;  // a copy: the command line's is a temporary
  QString totalsCurrency_;
  QString unstoredCurrency_;
  qint32 day_ = 0;
};

class TfrmStockListQR : public TReportWindow, public StockListReport {
  Q_OBJECT

 public:
  explicit TfrmStockListQR(MainServices& main, QWidget* parent = nullptr);

 protected:
  Report& TheReport() override { return QRStockList; }
};
