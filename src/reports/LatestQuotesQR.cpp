#include "LatestQuotesQR.h"

#include "MainServices.h"
#include "WindowRegistry.h"

TfrmLatest::TfrmLatest(MainServices& main, QuoteReportRows rows, QWidget* parent)
    : TReportWindow(&main.Registry(), QStringLiteral("Latest Quotes"), parent), main_(main), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("frmLatest"));
  QRLatest.Margins = {0.25, 0.25, 0.25, 0.5};
  QRLatest.FontPoints = 9;
  QRLatest.DateLocale = main.Globals().UserLocale;
  QRLatest.Headings = {{QStringLiteral("Stock"), 0.05, 1.55, Qt::AlignLeft},
                       {QStringLiteral("Date Updated"), 1.65, 0.8, Qt::AlignLeft},
                       {QStringLiteral("Last Trade"), 2.5, 0.7, Qt::AlignLeft},
                       {QStringLiteral("Last Price"), 3.2, 0.65, Qt::AlignRight},
                       {QStringLiteral("Change"), 3.9, 0.6, Qt::AlignRight},
                       {QStringLiteral("Shares"), 4.55, 0.65, Qt::AlignRight},
                       {QStringLiteral("Bought $"), 5.25, 0.7, Qt::AlignRight},
                       {QStringLiteral("Worth"), 6.0, 0.95, Qt::AlignRight},
                       {QStringLiteral("+/-"), 7.0, 0.95, Qt::AlignRight}};
  StringsBand& band = QRLatest.Band;
  band.Height = 0.25;
  band.Items = rows_.Names;
  band.Expression = {QString(), 0.05, 1.55, Qt::AlignLeft};
  lblDate = {QString(), 1.65, 0.8, Qt::AlignLeft};
  lblLastTrade = {QString(), 2.5, 0.7, Qt::AlignLeft};
  lblPrice = {QString(), 3.2, 0.65, Qt::AlignRight};
  lblChange = {QString(), 3.9, 0.6, Qt::AlignRight};
  lblShares = {QString(), 4.55, 0.65, Qt::AlignRight};
  lblBought = {QString(), 5.25, 0.7, Qt::AlignRight};
  lblWorth = {QString(), 6.0, 0.95, Qt::AlignRight};
  lblPlusMinus = {QString(), 7.0, 0.95, Qt::AlignRight};
  band.Labels = {&lblDate, &lblLastTrade, &lblPrice, &lblChange, &lblShares, &lblBought, &lblWorth, &lblPlusMinus};
  QRLatest.BeforePrint = [this] { QRLatestBeforePrint(); };
  band.BeforePrint = [this](int index) { QRStringsBand1BeforePrint(index); };
}

void TfrmLatest::QRLatestBeforePrint() {
  QRLatest.Band.TopLine = true;
  for (ReportLabel* label : {&lblShares, &lblBought, &lblWorth, &lblPlusMinus, &QRLatest.Band.Expression}) {
    label->Bold = false;
  }
  totals_ = {};
}

void TfrmLatest::QRStringsBand1BeforePrint(int index) {
  const TGlobals& globals = main_.Globals();
  const QuoteReportRow row = QuoteReportRowAt(index, rows_, globals.PortfolioStocks, totals_, globals.UserLocale);
  QRLatest.Band.TopLine = row.TopLine;
  lblDate.Caption = row.Date;
  lblLastTrade.Caption = row.LastTrade;
  lblPrice.Caption = row.Price;
  lblChange.Caption = row.Change;
  lblShares.Caption = row.Shares;
  lblBought.Caption = row.Bought;
  lblWorth.Caption = row.Worth;
  lblPlusMinus.Caption = row.PlusMinus;
  for (ReportLabel* label : {&lblShares, &lblBought, &lblWorth, &lblPlusMinus}) label->Bold = row.Bold;
}
