#pragma once

// The stock list report: one row per stock of the portfolio with its symbol, shares, price paid and cost.
// It takes its rows from the portfolio at every run, so printing from an older window prints the
// portfolio as it is now.

#include "ReportLayer.h"
#include "ReportRows.h"
#include "ReportWindow.h"

#include <vector>

class MainServices;

class TfrmStockListQR : public TReportWindow {
  Q_OBJECT

 public:
  explicit TfrmStockListQR(MainServices& main, QWidget* parent = nullptr);

  void QRStockListBeforePrint();
  void QRStringsBand1BeforePrint(int index);

  Report QRStockList;
  ReportLabel lblSymbol;
  ReportLabel lblShares;
  ReportLabel lblPPS;
  ReportLabel lblCost;

 protected:
  Report& TheReport() override { return QRStockList; }

 private:
  MainServices& main_;
  // The rows of the run being built, taken from the portfolio when it started.
  std::vector<StockListRow> rows_;
};
