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
  QRSingle.Headings = {{QStringLiteral("Date Retreived"), 0.05, 1.9, Qt::AlignLeft},
                       {QStringLiteral("Date Updated"), 2.0, 1.3, Qt::AlignLeft},
                       {QStringLiteral("Last Trade"), 3.35, 1.2, Qt::AlignLeft},
                       {QStringLiteral("Last Price"), 4.6, 1.2, Qt::AlignRight},
                       {QStringLiteral("Change"), 5.9, 1.5, Qt::AlignRight}};
  StringsBand& band = QRSingle.Band;
  band.Height = 0.2;
  band.Items = rows.Times;
  band.Expression = {QString(), 0.05, 1.9, Qt::AlignLeft};
  lblDate = {QString(), 2.0, 1.3, Qt::AlignLeft};
  lblLastTrade = {QString(), 3.35, 1.2, Qt::AlignLeft};
  lblPrice = {QString(), 4.6, 1.2, Qt::AlignRight};
  lblChange = {QString(), 5.9, 1.5, Qt::AlignRight};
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
