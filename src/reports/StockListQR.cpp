#include "StockListQR.h"

#include "Dialogs.h"

#include "MainServices.h"
#include "WindowRegistry.h"

StockListReport::StockListReport(const TGlobals& globals) : globals_(globals) {
  QRStockList.Margins = {0.5, 0.5, 0.5, 0.5};
  QRStockList.FontPoints = 10;
  QRStockList.DateLocale = globals.UserLocale;
  StringsBand& band = QRStockList.Band;
  band.Height = 0.2;
  QRStockList.AddColumn(QStringLiteral("Stock Name"), band.Expression, 0.05, 2.55);
  QRStockList.AddColumn(QStringLiteral("Stock Symbol"), lblSymbol, 2.7, 1.2);
  QRStockList.AddColumn(QStringLiteral("Shares"), lblShares, 3.9, 1.0, Qt::AlignRight);
  QRStockList.AddColumn(QStringLiteral("Price Per Share"), lblPPS, 5.0, 1.2, Qt::AlignRight);
  QRStockList.AddColumn(QStringLiteral("Cost"), lblCost, 6.3, 1.15, Qt::AlignRight);
  band.Labels = {&lblSymbol, &lblShares, &lblPPS, &lblCost};
  QRStockList.BeforePrint = [this] { QRStockListBeforePrint(); };
  band.BeforePrint = [this](int index) { QRStringsBand1BeforePrint(index); };
}

void StockListReport::QRStockListBeforePrint() {
  rows_ = StockListRows(globals_.PortfolioStocks, globals_.UserLocale);
  QStringList names;
  for (const StockListRow& row : rows_) names.append(row.Name);
  QRStockList.Band.Items = names;
}

void StockListReport::QRStringsBand1BeforePrint(int index) {
  if (index < 0 || size_t(index) >= rows_.size()) return;
  const StockListRow& row = rows_[size_t(index)];
  lblSymbol.Caption = row.Symbol;
  lblShares.Caption = row.Shares;
  lblPPS.Caption = row.PricePerShare;
  lblCost.Caption = row.Cost;
}

TfrmStockListQR::TfrmStockListQR(MainServices& main, QWidget* parent)
    : TReportWindow(&main.Registry(), QStringLiteral("Stock List Report"), parent), StockListReport(main.Globals()) {
  setObjectName(QStringLiteral("frmStockListQR"));
  Ui::SetHelpTopic(*this, QStringLiteral("ReportStockList"));
}
