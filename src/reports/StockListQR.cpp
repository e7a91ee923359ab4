/*
 * Defines the stock list report and its window. The constructor lays out five columns. At the
 * start of each run, QRStockListBeforePrint rebuilds the rows from the portfolio, adds their
 * currencies and notes once SetCurrencies has supplied a store, and sets the band's items to the
 * stock names followed by those notes. Before each band row, QRStringsBand1BeforePrint fills the
 * other columns of a stock row, or turns a note row into one wide line. The window sets the
 * currencies to the user's currency at today's day.
 */
#include "StockListQR.h"

#include "Dialogs.h"

#include "MainServices.h"
#include "WindowRegistry.h"
#include "base/Clock.h"

namespace {
constexpr double NameColumnWidth = 2.55;
}  // namespace

StockListReport::StockListReport(const TGlobals& globals) : globals_(globals) {
  QRStockList.Margins = {0.5, 0.5, 0.5, 0.5};
  QRStockList.FontPoints = 10;
  QRStockList.DateLocale = globals.UserLocale;
  StringsBand& band = QRStockList.Band;
  band.Height = 0.2;
  QRStockList.AddColumn(QStringLiteral("Stock Name"), band.Expression, 0.05, NameColumnWidth);
  QRStockList.AddColumn(QStringLiteral("Stock Symbol"), lblSymbol, 2.7, 1.2);
  QRStockList.AddColumn(QStringLiteral("Shares"), lblShares, 3.9, 1.0, Qt::AlignRight);
  QRStockList.AddColumn(QStringLiteral("Price Per Share"), lblPPS, 5.0, 1.2, Qt::AlignRight);
  QRStockList.AddColumn(QStringLiteral("Cost"), lblCost, 6.3, 1.15, Qt::AlignRight);
  band.Labels = {&lblSymbol, &lblShares, &lblPPS, &lblCost};
  QRStockList.BeforePrint = [this] { QRStockListBeforePrint(); };
  band.BeforePrint = [this](int index) { QRStringsBand1BeforePrint(index); };
}

void StockListReport::SetCurrencies(const QuoteHistoryStore& store, const QString& totalsCurrency,
                                    const QString& unstoredCurrency, qint32 day) {
  store_ = store;
  totalsCurrency_ = totalsCurrency;
  unstoredCurrency_ = unstoredCurrency;
  day_ = day;
}

void StockListReport::QRStockListBeforePrint() {
  const PortfolioStockList& stocks = globals_.PortfolioStocks;
  QuoteReportMoney money;
  if (store_)
    money = CurrenciesOfRows(StockListNames(stocks), stocks, *store_, totalsCurrency_, day_, unstoredCurrency_);
  rows_ = StockListRows(stocks, globals_.UserLocale, money);
  QStringList names;
  for (const StockListRow& row : rows_) names.append(row.Name);
  // Items past rows_.size() are notes: with 3 stocks and 2 notes, indexes 3 and 4 print as note
  // rows.
  QRStockList.Band.Items = names + money.Notes;
}

void StockListReport::NoteRow() {
  // The note's text runs from the name column's left edge to the body's right edge; the next stock
  // row sets the width back to NameColumnWidth.
  QRStockList.Band.Expression.Width = QRStockList.BodyWidth() - QRStockList.Band.Expression.Left;
  for (ReportLabel* label : QRStockList.Band.Labels) label->Caption.clear();
}

void StockListReport::QRStringsBand1BeforePrint(int index) {
  if (index < 0) return;
  // Comparing as size_t is only reached after the negative check above, so the cast cannot wrap.
  if (size_t(index) >= rows_.size()) {
    NoteRow();
    return;
  }
  QRStockList.Band.Expression.Width = NameColumnWidth;
  const StockListRow& row = rows_[size_t(index)];
  lblSymbol.Caption = row.Symbol;
  lblShares.Caption = row.Shares;
  lblPPS.Caption = row.PricePerShare;
  lblCost.Caption = row.Cost;
}

TfrmStockListQR::TfrmStockListQR(MainServices& main, QWidget* parent)
    : TReportWindow(&main.Registry(), QStringLiteral("Stock List Report"), parent), StockListReport(main.Globals()) {
  setObjectName(QStringLiteral("frmStockListQR"));
  SetCurrencies(main.HistoryStore(), LoadUserCurrency(), LoadUserCurrency(), DayOf(DateTimeToValue(Clock::Now())));
  Ui::SetHelpTopic(*this, QStringLiteral("ReportStockList"));
}
