/*
 * Lays out the quotes report and fills its bands. The band's strings are the stock names followed
 * by the currency notes. The report's BeforePrint resets styles and totals for each run. Each
 * band's BeforePrint either fills a stock row from QuoteReportRowAt, which also adds to totals_,
 * or turns the band into a full-width note. TfrmLatest shows this report in a preview window.
 */
#include "LatestQuotesQR.h"

#include "Dialogs.h"

#include "MainServices.h"
#include "WindowRegistry.h"

namespace {
constexpr double StockColumnWidth = 1.45;
}  // namespace

LatestQuotesReport::LatestQuotesReport(const TGlobals& globals, QuoteReportRows rows, QuoteReportMoney money)
    : globals_(globals), rows_(std::move(rows)), money_(std::move(money)) {
  QRLatest.Margins = {0.25, 0.25, 0.25, 0.5};
  QRLatest.FontPoints = 9;
  QRLatest.DateLocale = globals.UserLocale;
  StringsBand& band = QRLatest.Band;
  band.Height = 0.25;
  band.Items = rows_.Names + money_.Notes;
  QRLatest.AddColumn(QStringLiteral("Stock"), band.Expression, 0.05, StockColumnWidth);
  QRLatest.AddColumn(QStringLiteral("Date Updated"), lblDate, 1.55, 0.9);
  QRLatest.AddColumn(QStringLiteral("Last Trade"), lblLastTrade, 2.5, 0.75);
  QRLatest.AddColumn(QStringLiteral("Last Price"), lblPrice, 3.25, 0.7, Qt::AlignRight);
  QRLatest.AddColumn(QStringLiteral("Change"), lblChange, 4.0, 0.6, Qt::AlignRight);
  QRLatest.AddColumn(QStringLiteral("Shares"), lblShares, 4.65, 0.65, Qt::AlignRight);
  QRLatest.AddColumn(QStringLiteral("Bought $"), lblBought, 5.35, 0.7, Qt::AlignRight);
  QRLatest.AddColumn(QStringLiteral("Worth"), lblWorth, 6.1, 0.9, Qt::AlignRight);
  QRLatest.AddColumn(QStringLiteral("+/-"), lblPlusMinus, 7.05, 0.9, Qt::AlignRight);
  band.Labels = {&lblDate, &lblLastTrade, &lblPrice, &lblChange, &lblShares, &lblBought, &lblWorth, &lblPlusMinus};
  QRLatest.BeforePrint = [this] { QRLatestBeforePrint(); };
  band.BeforePrint = [this](int index) { QRStringsBand1BeforePrint(index); };
}

// Runs before every render, so a repaint of the preview or a print starts from zero totals instead
// of adding to the last run's.
void LatestQuotesReport::QRLatestBeforePrint() {
  QRLatest.Band.TopLine = true;
  for (ReportLabel* label : {&lblShares, &lblBought, &lblWorth, &lblPlusMinus, &QRLatest.Band.Expression}) {
    label->Bold = false;
  }
  totals_ = {};
}

void LatestQuotesReport::QRStringsBand1BeforePrint(int index) {
  // Indexes past the names are the notes: with 3 names and 2 notes, bands 3 and 4 print as notes.
  if (index >= rows_.Names.size()) {
    NoteRow();
    return;
  }
  // Puts back the stock column's width, which a note row of an earlier run left at the full body
  // width.
  QRLatest.Band.Expression.Width = StockColumnWidth;
  const QuoteReportRow row =
      QuoteReportRowAt(index, rows_, money_, globals_.PortfolioStocks, totals_, globals_.UserLocale);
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

void LatestQuotesReport::NoteRow() {
  QRLatest.Band.TopLine = false;
  // The note reaches from the stock column's left edge to the right margin: with a body 8.0 wide,
  // that is 8.0 - 0.05 = 7.95 inches.
  QRLatest.Band.Expression.Width = QRLatest.BodyWidth() - QRLatest.Band.Expression.Left;
  for (ReportLabel* label : QRLatest.Band.Labels) {
    label->Caption.clear();
    label->Bold = false;
  }
}

TfrmLatest::TfrmLatest(MainServices& main, QuoteReportRows rows, QuoteReportMoney money, QWidget* parent)
    : TReportWindow(&main.Registry(), QStringLiteral("Latest Quotes"), parent),
      LatestQuotesReport(main.Globals(), std::move(rows), std::move(money)) {
  setObjectName(QStringLiteral("frmLatest"));
  Ui::SetHelpTopic(*this, QStringLiteral("ReportLatestQuotes"));
}
