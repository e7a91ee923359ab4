#pragma once

// The single stock report: the quotes of one stock retrieved within a date range, fixed when the report
// is made. The prices of a stock quoted in another unit than the user's currency name it ("1259.5 GBp").

#include "ReportLayer.h"
#include "ReportWindow.h"
#include "reportrows/ReportRows.h"

class MainServices;

// The report itself, without a window: the preview window and the command line print the same pages.
class SingleStockReport : public ReportDefinition {
 public:
  // `unitSuffix`: PriceUnitSuffix of the stock, added after every price and change.
  SingleStockReport(const QString& stockName, const SingleReportRows& rows, const Locale& locale,
                    const QString& unitSuffix = {});

  Report& TheReport() override { return QRSingle; }

  void QRStringsBand1BeforePrint(int index);

  const QStringList& ReportLines() const { return reportLines_; }

  Report QRSingle;
  ReportLabel lblDate;
  ReportLabel lblLastTrade;
  ReportLabel lblPrice;
  ReportLabel lblChange;

 private:
  QStringList reportLines_;
  QString unitSuffix_;
};

class TfrmSingleReport : public TReportWindow, public SingleStockReport {
  Q_OBJECT

 public:
  TfrmSingleReport(MainServices& main, const QString& stockName, const SingleReportRows& rows,
                   QWidget* parent = nullptr);

 protected:
  Report& TheReport() override { return QRSingle; }
};
