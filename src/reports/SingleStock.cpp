/*
 * Builds the single stock window and keeps its quote grid in step with the stored history. The
 * constructor lays out the quote grid, a hidden dividends grid and the date-range row, then
 * listens for stored quotes. RefreshQuotes reloads the history, rewrites the headings and
 * dividends, and appends only the rows past those already shown. btnGoClick turns the chosen range
 * into report rows and opens a report window over them. history_ is shared by the refresh and the
 * report, so a report sees the history as it was at the last refresh.
 */
#include "SingleStock.h"

#include "Dialogs.h"

#include "ErrorReport.h"
#include "HistoryRepair.h"
#include "MainServices.h"
#include "QuoteNotices.h"
#include "SingleStockQR.h"
#include "WindowRegistry.h"
#include "base/AppError.h"
#include "base/Clock.h"
#include "base/DateTime.h"
#include "history/HistoryMerge.h"
#include "history/QuoteCsv.h"
#include "portfolio/Portfolio.h"
#include "reportrows/ReportRows.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The label is created without a parent; BuildLayout gives it one by adding it to a layout.
QLabel* ArialLabel(const QString& name, const QString& caption) {
  auto* label = new QLabel(caption);
  label->setObjectName(name);
  label->setFont(QFont(QStringLiteral("Arial"), 8));
  return label;
}

QDateTimeEdit* DatePicker(const QString& name, const Locale& locale, QTime hiddenTime) {
  auto* picker = new QDateTimeEdit;
  picker->setObjectName(name);
  // Only the date shows; the time of day stays as set here when another day is chosen.
  picker->setDisplayFormat(locale.ShortDateFormat);
  picker->setCalendarPopup(true);
  // btnGoClick reads the full date and time, so this hidden time decides where within the day each
  // end of the range falls: StartDate gets RangeStartTime and EndDate gets RangeEndTime.
  picker->setDateTime(QDateTime(Clock::Today(), hiddenTime));
  return picker;
}

}  // namespace

TfrmSingleStock::TfrmSingleStock(MainServices& main, const TStock& stock, QWidget* parent)
    : TMdiChildForm(&main.Registry(), parent), main_(main), name_(stock.Name), symbol_(stock.Symbol) {
  setObjectName(QStringLiteral("frmSingleStock"));
  Ui::SetHelpTopic(*this, QStringLiteral("ReportSingleStock"));
  setWindowTitle(QStringLiteral("Single Stock"));
  // Until the first RefreshQuotes loads the stored history, History() and "Generate" read these
  // two one-entry lists.
  history_ = {{QStringLiteral("0")}, {QStringLiteral("0")}};
  BuildLayout();
  WriteHeadings();
  // After a download that changed this stock's history the window reads it again; an error is shown and
  // leaves the rows already shown.
  connect(&main.Notices(), &QuoteNotices::QuotesStored, this, [this](const QStringList& symbols) {
    // The connection is made with this window as its context, so Qt drops it when the window is
    // destroyed and the lambda never runs on a dead window.
    if (HoldsSymbol(symbols, symbol_)) RunGuarded(this, [this] { RefreshQuotes(); });
  });
}

void TfrmSingleStock::BuildLayout() {
  const Locale& locale = main_.Globals().UserLocale;
  Panel1 = new QFrame;
  Panel1->setObjectName(QStringLiteral("Panel1"));

  // The grid starts with one empty row and four columns: item(0,0) is null, so ShownRows reports 0
  // and the first RefreshQuotes fills from row 0.
  grdQuotes = new QTableWidget(1, 4);
  grdQuotes->setObjectName(QStringLiteral("grdQuotes"));
  grdQuotes->verticalHeader()->hide();
  grdQuotes->horizontalHeader()->setDefaultSectionSize(126);
  grdQuotes->verticalHeader()->setMinimumSectionSize(18);
  grdQuotes->verticalHeader()->setDefaultSectionSize(18);
  grdQuotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grdQuotes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grdQuotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdQuotes->setWordWrap(false);
  // Tab leaves the grid for the dates and buttons below it; the arrow keys move from cell to cell.
  grdQuotes->setTabKeyNavigation(false);

  Label1 = ArialLabel(QStringLiteral("Label1"), QStringLiteral("Dates For Report"));
  Label2 = ArialLabel(QStringLiteral("Label2"), QStringLiteral("From:"));
  Label3 = ArialLabel(QStringLiteral("Label3"), QStringLiteral("To:"));
  StartDate = DatePicker(QStringLiteral("StartDate"), locale, RangeStartTime());
  EndDate = DatePicker(QStringLiteral("EndDate"), locale, RangeEndTime());
  btnGo = new QPushButton(QStringLiteral("Generate"));
  btnGo->setObjectName(QStringLiteral("btnGo"));
  btnClose = new QPushButton(QStringLiteral("Close"));
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnGo, &QPushButton::clicked, this, &TfrmSingleStock::btnGoClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmSingleStock::CloseWindow);

  auto* dates = new QGridLayout;
  dates->setContentsMargins(8, 4, 8, 6);
  dates->addWidget(Label1, 0, 0, 1, 4);
  dates->addWidget(Label2, 1, 0);
  dates->addWidget(StartDate, 1, 1);
  dates->addWidget(Label3, 1, 2);
  dates->addWidget(EndDate, 1, 3);
  // Column 4 holds nothing and takes all spare width, which pushes Generate and Close to the right
  // edge.
  dates->setColumnStretch(4, 1);
  dates->addWidget(btnGo, 1, 5);
  dates->addWidget(btnClose, 1, 6);

  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  // The quote grid takes the panel's spare height; the dividends grid and the date row keep only
  // their own height.
  panelLayout->addWidget(grdQuotes, 1);
  panelLayout->addWidget(BuildDividendsGrid());
  panelLayout->addLayout(dates);

  StatusBar1 = new QStatusBar;
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1, 1);
  layout->addWidget(StatusBar1);
}

void TfrmSingleStock::WriteHeadings() {
  grdQuotes->setHorizontalHeaderLabels({QStringLiteral("Quote Retrieved"), QStringLiteral("Last Trade"),
                                        QStringLiteral("Share Price"), QStringLiteral("Change")});
}

int TfrmSingleStock::ShownRows() const {
  const QTableWidgetItem* first = grdQuotes->item(0, 0);
  // A missing or empty first cell counts as no rows, even though the grid always keeps at least
  // one row.
  if (!first || first->text().isEmpty()) return 0;
  return grdQuotes->rowCount();
}

void TfrmSingleStock::RefreshQuotes() {
  const Locale& locale = main_.Globals().UserLocale;
  const auto loaded = LoadHistoryOfferingRepair(this, main_.HistoryStore(), symbol_);
  // When no history comes back, the grid and history_ both stay as they were.
  if (!loaded) return;
  history_ = *loaded;
  WriteHeadings();
  ShowDividends();
  const int entries = SingleStockEntryCount(history_);
  const int shown = ShownRows();
  // Rows are only appended. With 10 rows shown and 12 entries, entries 11 and 12 go into rows 10
  // and 11. A history that stayed the same length or shrank leaves the grid untouched.
  if (entries <= shown) return;

  // Painting is paused while the rows are added; the Resume guard turns it back on when the
  // function leaves, even if a call below throws.
  grdQuotes->setUpdatesEnabled(false);
  grdQuotes->setRowCount(entries);
  struct Resume {
    QTableWidget* grid;
    ~Resume() { grid->setUpdatesEnabled(true); }
  } resume{grdQuotes};
  for (int entry = shown + 1; entry <= entries; ++entry) {
    const SingleStockGridRow row = SingleStockGridRowAt(history_, entry, locale);
    // Entries count from 1 and grid rows from 0.
    const int r = entry - 1;
    grdQuotes->setItem(r, 0, new QTableWidgetItem(row.Retrieved));
    grdQuotes->setItem(r, 1, new QTableWidgetItem(row.LastTrade));
    grdQuotes->setItem(r, 2, new QTableWidgetItem(row.SharePrice));
    grdQuotes->setItem(r, 3, new QTableWidgetItem(row.Change));
  }
}

QTableWidget* TfrmSingleStock::BuildDividendsGrid() {
  grdDividends = new QTableWidget(0, 3);
  grdDividends->setObjectName(QStringLiteral("grdDividends"));
  grdDividends->setHorizontalHeaderLabels(
      {QStringLiteral("Dividend Ex-Date"), QStringLiteral("Amount"), QStringLiteral("Currency")});
  grdDividends->verticalHeader()->hide();
  grdDividends->horizontalHeader()->setDefaultSectionSize(126);
  grdDividends->verticalHeader()->setDefaultSectionSize(18);
  grdDividends->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdDividends->setTabKeyNavigation(false);
  // A few rows: the quotes keep most of the window.
  grdDividends->setMaximumHeight(18 * 4 + grdDividends->horizontalHeader()->sizeHint().height() + 4);
  grdDividends->hide();
  return grdDividends;
}

void TfrmSingleStock::ShowDividends() {
  QList<DividendEvent> dividends;
  // On a read error the list stays empty, so the grid below is emptied and hidden while the
  // message stays in the status bar.
  try {
    dividends = LoadDividends(main_.HistoryStore(), symbol_);
  } catch (const AppError& error) {
    StatusBar1->showMessage(error.Message());
  }
  const Locale& locale = main_.Globals().UserLocale;
  grdDividends->setRowCount(int(dividends.size()));
  for (int r = 0; r < int(dividends.size()); ++r) {
    const DividendEvent& dividend = dividends[r];
    grdDividends->setItem(r, 0, new QTableWidgetItem(ShortDateText(dividend.Day, locale)));
    grdDividends->setItem(r, 1, new QTableWidgetItem(dividend.Amount));
    grdDividends->setItem(r, 2, new QTableWidgetItem(dividend.Currency));
  }
  grdDividends->setVisible(!dividends.isEmpty());
}

void TfrmSingleStock::btnGoClick() {
  RunGuarded(this, [this] {
    const Locale& locale = main_.Globals().UserLocale;
    const DateTimeValue from = DateTimeToValue(StartDate->dateTime());
    const DateTimeValue to = DateTimeToValue(EndDate->dateTime());
    // An end before the start opens nothing and shows no message.
    if (to < from) return;
    // The rows come from history_ as of the last refresh, so quotes stored since then are left
    // out.
    const SingleReportRows rows = QuotesRetrievedBetween(history_, from, to, locale);
    const QString caption = name_ + QStringLiteral(" Quotes (") + DateRangeText(from, to, locale) + QLatin1Char(')');
    OpenRegisteredWindow(main_, caption, TReportWindow::ClientSize(),
                         [&] { return new TfrmSingleReport(main_, name_, rows); });
  });
}
