#pragma once

// The latest and past quotes reports: every stock valued at a chosen quote, with the worth and the profit
// or loss of each holding and a totals row. The quote lines are taken when the report is made; the shares
// and prices paid are read from the portfolio at every run.

#include "ReportLayer.h"
#include "ReportWindow.h"
#include "reportrows/ReportRows.h"

class MainServices;
struct TGlobals;

// The report itself, without a window: the preview window and the command line print the same pages.
class LatestQuotesReport : public ReportDefinition {
 public:
  // Reads the portfolio and its locale from `globals` at every run.
  LatestQuotesReport(const TGlobals& globals, QuoteReportRows rows, QuoteReportMoney money = {});

  Report& TheReport() override { return QRLatest; }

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

 private:
  const TGlobals& globals_;
  void NoteRow();

  QuoteReportRows rows_;
  // The currencies of the rows; its notes print under the totals, across the page.
  QuoteReportMoney money_;
  QuoteReportTotals totals_;
};

class TfrmLatest : public TReportWindow, public LatestQuotesReport {
  Q_OBJECT

 public:
  TfrmLatest(MainServices& main, QuoteReportRows rows, QuoteReportMoney money = {}, QWidget* parent = nullptr);

 protected:
  Report& TheReport() override { return QRLatest; }
};
