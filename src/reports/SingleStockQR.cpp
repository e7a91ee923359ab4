#include "SingleStockQR.h"

#include "MainServices.h"
#include "QuoteHistory.h"
#include "WindowRegistry.h"

TfrmSingleReport::TfrmSingleReport(MainServices& main, const QString& stockName, const SingleReportRows& rows,
                                   QWidget* parent)
    : TReportWindow(&main.Registry(), QStringLiteral("Single Report"), parent), reportLines_(rows.Lines) {
  setObjectName(QStringLiteral("frmSingleReport"));
  QRSingle.Title = stockName;
  QRSingle.Margins = {0.5, 0.5, 0.5, 0.5};
  QRSingle.FontPoints = 10;
  QRSingle.DateLocale = main.Globals().UserLocale;
  StringsBand& band = QRSingle.Band;
  band.Height = 0.2;
  band.Items = rows.Times;
  QRSingle.AddColumn(QStringLiteral("Date Retreived"), band.Expression, 0.05, 1.9);
  QRSingle.AddColumn(QStringLiteral("Date Updated"), lblDate, 2.0, 1.3);
  QRSingle.AddColumn(QStringLiteral("Last Trade"), lblLastTrade, 3.35, 1.2);
  QRSingle.AddColumn(QStringLiteral("Last Price"), lblPrice, 4.6, 1.2, Qt::AlignRight);
  QRSingle.AddColumn(QStringLiteral("Change"), lblChange, 5.9, 1.5, Qt::AlignRight);
  band.Labels = {&lblDate, &lblLastTrade, &lblPrice, &lblChange};
  band.BeforePrint = [this](int index) { QRStringsBand1BeforePrint(index); };
}

void TfrmSingleReport::QRStringsBand1BeforePrint(int index) {
  const QuoteFields fields = SplitQuoteLine(reportLines_.value(index));
  lblDate.Caption = fields.Date;
  lblLastTrade.Caption = fields.Time;
  lblPrice.Caption = fields.Price;
  lblChange.Caption = fields.Change;
}
