#pragma once

// The latest and past quotes reports: every stock valued at a chosen quote, with the worth and the profit
// or loss of each holding and a totals row. The quote lines are taken when the window opens; the shares
// and prices paid are read from the portfolio at every run.

#include "ReportLayer.h"
#include "ReportRows.h"
#include "ReportWindow.h"

class MainServices;

class TfrmLatest : public TReportWindow {
  Q_OBJECT

 public:
  TfrmLatest(MainServices& main, QuoteReportRows rows, QWidget* parent = nullptr);

  void QRLatestBeforePrint();
  void QRStringsBand1BeforePrint(int index);

  const QStringList& ReportLines() const { return rows_.Lines; }
  // Sums of the rows printed so far in the current run.
  const QuoteReportTotals& Totals() const { return totals_; }

  Report QRLatest;
  ReportLabel lblDate;
  ReportLabel lblLastTrade;
  ReportLabel lblPrice;
  ReportLabel lblChange;
  ReportLabel lblShares;
  ReportLabel lblBought;
  ReportLabel lblWorth;
  ReportLabel lblPlusMinus;

 protected:
  Report& TheReport() override { return QRLatest; }

 private:
  MainServices& main_;
  QuoteReportRows rows_;
  QuoteReportTotals totals_;
};
