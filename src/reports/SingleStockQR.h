#pragma once

// The single stock report: the quotes of one stock retrieved within a date range, fixed when the window
// opens.

#include "ReportLayer.h"
#include "ReportRows.h"
#include "ReportWindow.h"

class MainServices;

class TfrmSingleReport : public TReportWindow {
  Q_OBJECT

 public:
  TfrmSingleReport(MainServices& main, const QString& stockName, const SingleReportRows& rows,
                   QWidget* parent = nullptr);

  void QRStringsBand1BeforePrint(int index);

  const QStringList& ReportLines() const { return reportLines_; }

  Report QRSingle;
  ReportLabel lblDate;
  ReportLabel lblLastTrade;
  ReportLabel lblPrice;
  ReportLabel lblChange;

 protected:
  Report& TheReport() override { return QRSingle; }

 private:
  QStringList reportLines_;
};
