/*
 * Builds the single stock report's layout and fills each printed row from rows that are fixed at
 * construction. The constructor copies the report lines, sets the page, and lays out five columns;
 * the first column is the band's own expression over the retrieval times. Before each band row
 * prints, QRStringsBand1BeforePrint splits the matching line into date, time, price and change.
 * TfrmSingleReport joins this definition to a report window and looks up the stock's price unit
 * for the suffix.
 */
#include "SingleStockQR.h"

#include "Dialogs.h"

#include "MainServices.h"
#include "WindowRegistry.h"
#include "history/QuoteHistory.h"

SingleStockReport::SingleStockReport(const QString& stockName, const SingleReportRows& rows, const Locale& locale,
                                     const QString& unitSuffix)
    : reportLines_(rows.Lines), unitSuffix_(unitSuffix) {
  QRSingle.Title = stockName;
  QRSingle.Margins = {0.5, 0.5, 0.5, 0.5};
  QRSingle.FontPoints = 10;
  QRSingle.DateLocale = locale;
  StringsBand& band = QRSingle.Band;
  band.Height = 0.2;
  // The band prints one row per entry of rows.Times, and its BeforePrint index picks the same
  // position in reportLines_.
  band.Items = rows.Times;
  QRSingle.AddColumn(QStringLiteral("Date Retreived"), band.Expression, 0.05, 1.9);
  QRSingle.AddColumn(QStringLiteral("Date Updated"), lblDate, 2.0, 1.3);
  QRSingle.AddColumn(QStringLiteral("Last Trade"), lblLastTrade, 3.35, 1.2);
  QRSingle.AddColumn(QStringLiteral("Last Price"), lblPrice, 4.6, 1.2, Qt::AlignRight);
  QRSingle.AddColumn(QStringLiteral("Change"), lblChange, 5.9, 1.5, Qt::AlignRight);
  band.Labels = {&lblDate, &lblLastTrade, &lblPrice, &lblChange};
  band.BeforePrint = [this](int index) { QRStringsBand1BeforePrint(index); };
}

void SingleStockReport::QRStringsBand1BeforePrint(int index) {
  // value() gives an empty string for an index past the end of the lines instead of reading out of
  // range.
  const QuoteFields fields = SplitQuoteLine(reportLines_.value(index));
  lblDate.Caption = fields.Date;
  lblLastTrade.Caption = fields.Time;
  // The suffix goes only on figures that are present, so an empty price stays empty rather than
  // printing a lone unit.
  const auto withUnit = [this](const QString& figure) { return figure.isEmpty() ? figure : figure + unitSuffix_; };
  lblPrice.Caption = withUnit(fields.Price);
  lblChange.Caption = withUnit(fields.Change);
}

namespace {

QString UnitSuffixOfStock(MainServices& main, const QString& stockName) {
  const PortfolioStockList& stocks = main.Globals().PortfolioStocks;
  const int index = stocks.IndexOf(stockName);
  // A name that is not in the portfolio, such as a stock deleted since the window opened, gets no
  // suffix.
  if (index < 0) return {};
  return PriceUnitSuffix(main.HistoryStore(), stocks.Stock(index)->Symbol, LoadUserCurrency());
}

}  // namespace

TfrmSingleReport::TfrmSingleReport(MainServices& main, const QString& stockName, const SingleReportRows& rows,
                                   QWidget* parent)
    : TReportWindow(&main.Registry(), QStringLiteral("Single Report"), parent),
      SingleStockReport(stockName, rows, main.Globals().UserLocale, UnitSuffixOfStock(main, stockName)) {
  setObjectName(QStringLiteral("frmSingleReport"));
  Ui::SetHelpTopic(*this, QStringLiteral("ReportSingleStock"));
}
