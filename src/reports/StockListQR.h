#pragma once

// The stock list report: one row per stock of the portfolio with its symbol, shares, price paid and cost.
// It takes its rows from the portfolio at every run, so printing from an older window prints the
// portfolio as it is now.

#include "ReportLayer.h"
#include "ReportWindow.h"
#include "reportrows/ReportRows.h"

#include <vector>

class MainServices;
struct TGlobals;

// The report itself, without a window: the preview window and the command line print the same pages.
class StockListReport : public ReportDefinition {
 public:
  // Reads the portfolio and its locale from `globals` at every run.
  explicit StockListReport(const TGlobals& globals);

  Report& TheReport() override { return QRStockList; }

  void QRStockListBeforePrint();
  void QRStringsBand1BeforePrint(int index);

  Report QRStockList;
  ReportLabel lblSymbol;
  ReportLabel lblShares;
  ReportLabel lblPPS;
  ReportLabel lblCost;

 private:
  const TGlobals& globals_;
  // The rows of the run being built, taken from the portfolio when it started.
  std::vector<StockListRow> rows_;
};

class TfrmStockListQR : public TReportWindow, public StockListReport {
  Q_OBJECT

 public:
  explicit TfrmStockListQR(MainServices& main, QWidget* parent = nullptr);

 protected:
  Report& TheReport() override { return QRStockList; }
};
