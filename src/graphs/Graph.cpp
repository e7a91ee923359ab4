/*
 * A child window that plots one portfolio stock's price history between two dates, with dividend
 * marks, grid lines, a line color and printing. BuildLayout places the options panel's controls at
 * fixed pixel positions, FormCreate sets their first values, and only then are signals connected.
 * Every change of stock, date, grid or size goes through RedrawGraph, which runs Redraw under
 * RunGuarded. Stocks are held as weak pointers in the combo box's order, so a stock deleted
 * elsewhere shows a notice instead of a graph.
 */
#include "Graph.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "GraphMessages.h"
#include "HistoryRepair.h"
#include "Printing.h"
#include "base/AppError.h"
#include "base/Clock.h"
#include "base/DateTime.h"
#include "history/HistoryMerge.h"
#include "history/QuoteCsv.h"
#include "reportrows/GraphGeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Fixed heights of the options panel and the status bar; the graph panel takes the rest.
constexpr int OptionsHeight = 125;
constexpr int StatusBarHeight = 19;

// Columns and rows of the options panel.
constexpr int Column[] = {8, 106, 196, 279, 362};
constexpr int FirstRowLabel = 6;
constexpr int FirstRow = 22;
constexpr int SecondRow = 56;
constexpr int ThirdRow = 89;
constexpr QSize ButtonSize{75, 25};

template <typename T>
T* Control(QWidget* parent, const QString& name, QRect geometry) {
  auto* control = new T(parent);
  control->setObjectName(name);
  control->setGeometry(geometry);
  return control;
}

QLabel* Caption(QWidget* parent, const QString& name, const QString& text, int column) {
  // Captions share the first label row, 100 by 16 pixels.
  auto* label = Control<QLabel>(parent, name, QRect(Column[column], FirstRowLabel, 100, 16));
  label->setText(text);
  return label;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& text, int column, int row) {
  auto* button = Control<QPushButton>(parent, name, QRect(QPoint(Column[column], row), ButtonSize));
  button->setText(text);
  return button;
}

QDateEdit* DatePicker(QWidget* parent, const QString& name, int column, const Locale& locale) {
  auto* picker = Control<QDateEdit>(parent, name, QRect(Column[column], FirstRow, 100, 24));
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(locale.ShortDateFormat);
  return picker;
}

// The day number of the picker's date, the unit that ComputeGraphPlot and DividendMarks take.
qint32 DayNumber(const QDateEdit* picker) { return DayOf(DateToValue(picker->date())); }

// One page in landscape, the image as large as fits at the top left of the printable area; the printer
// is upright again afterwards, also when printing fails.
void PrintLandscape(const QImage& image, QPrinter& printer) {
  printer.setPageOrientation(QPageLayout::Landscape);
  // The scope guard sets portrait again on every exit, also when BeginPrinting or drawing throws.
  const auto upright = qScopeGuard([&printer] { printer.setPageOrientation(QPageLayout::Portrait); });
  QPainter painter;
  Printing::BeginPrinting(painter, printer);
  // FitToPage scales the image to the printer's page size, drawn from the origin.
  painter.drawImage(QRect(QPoint(0, 0), FitToPage(image.size(), QSize(printer.width(), printer.height()))), image);
  painter.end();
}

}  // namespace

TfrmGraphs::TfrmGraphs(WindowRegistry* registry, QuoteHistoryStore historyStore, QWidget* parent)
    : TMdiChildForm(registry, parent), historyStore_(std::move(historyStore)) {
  // BuildLayout must come first: FormCreate sets the pickers, and SetLineColor sizes its swatch
  // from imgColor.
  BuildLayout();
  FormCreate();

  // Connections are made after FormCreate, so its initial dates and check mark start no redraws
  // before a stock is chosen.
  connect(TheGraph, &TGraphImage::Resized, this, &TfrmGraphs::FormResize);
  connect(cbxStock, &QComboBox::currentIndexChanged, this, &TfrmGraphs::cbxStockChange);
  connect(BeginDate, &QDateEdit::dateChanged, this, &TfrmGraphs::BeginDateChange);
  connect(EndDate, &QDateEdit::dateChanged, this, &TfrmGraphs::EndDateChange);
  connect(cbxGrid, &QCheckBox::toggled, this, &TfrmGraphs::cbxGridClick);
  connect(btnPrint, &QPushButton::clicked, this, &TfrmGraphs::btnPrintClick);
  connect(btnColor, &QPushButton::clicked, this, &TfrmGraphs::btnColorClick);
  connect(btnWeek, &QPushButton::clicked, this, &TfrmGraphs::btnWeekClick);
  connect(btnMonth, &QPushButton::clicked, this, &TfrmGraphs::btnMonthClick);
  connect(btnTwoMonth, &QPushButton::clicked, this, &TfrmGraphs::btnTwoMonthClick);
  connect(btnSixMonth, &QPushButton::clicked, this, &TfrmGraphs::btnSixMonthClick);
  connect(btnYear, &QPushButton::clicked, this, &TfrmGraphs::btnYearClick);
  connect(btnTwoYear, &QPushButton::clicked, this, &TfrmGraphs::btnTwoYearClick);
}

void TfrmGraphs::BuildLayout() {
  setObjectName(QStringLiteral("frmGraphs"));
  Ui::SetHelpTopic(*this, QStringLiteral("ReportGraphs"));

  pnlTheGraph = new QFrame(this);
  pnlTheGraph->setObjectName(QStringLiteral("pnlTheGraph"));
  pnlTheGraph->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlTheGraph->setLineWidth(1);
  TheGraph = new TGraphImage(pnlTheGraph);
  TheGraph->setObjectName(QStringLiteral("TheGraph"));
  auto* graphLayout = new QVBoxLayout(pnlTheGraph);
  graphLayout->setContentsMargins(0, 0, 0, 0);
  graphLayout->addWidget(TheGraph);

  pnlOptions = new QFrame(this);
  pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
  pnlOptions->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlOptions->setFixedHeight(OptionsHeight);

  // The pickers show the user's short date format.
  const Locale& locale = historyStore_.UserLocale();
  Label1 = Caption(pnlOptions, QStringLiteral("Label1"), QStringLiteral("Which Stock"), 0);
  cbxStock = Control<QComboBox>(pnlOptions, QStringLiteral("cbxStock"), QRect(Column[0], FirstRow, 180, 24));
  Label2 = Caption(pnlOptions, QStringLiteral("Label2"), QStringLiteral("Begin Date"), 2);
  BeginDate = DatePicker(pnlOptions, QStringLiteral("BeginDate"), 2, locale);
  Label3 = Caption(pnlOptions, QStringLiteral("Label3"), QStringLiteral("End Date"), 3);
  EndDate = DatePicker(pnlOptions, QStringLiteral("EndDate"), 3, locale);
  // Moved 25 pixels right: the begin picker at column 2 (196) is 100 wide and ends at 296, past
  // column 3 at 279, so the end caption and picker start at 304.
  Label3->move(Column[3] + 25, FirstRowLabel);
  EndDate->move(Column[3] + 25, FirstRow);

  cbxGrid =
      Control<QCheckBox>(pnlOptions, QStringLiteral("cbxGrid"), QRect(QPoint(Column[0], SecondRow), QSize(95, 25)));
  cbxGrid->setText(QStringLiteral("Grid Lines"));
  imgColor =
      Control<QLabel>(pnlOptions, QStringLiteral("imgColor"), QRect(QPoint(Column[1], SecondRow), QSize(75, 25)));
  btnWeek = Button(pnlOptions, QStringLiteral("btnWeek"), QStringLiteral("1 Week"), 2, SecondRow);
  btnMonth = Button(pnlOptions, QStringLiteral("btnMonth"), QStringLiteral("1 Month"), 3, SecondRow);
  btnTwoMonth = Button(pnlOptions, QStringLiteral("btnTwoMonth"), QStringLiteral("2 Months"), 4, SecondRow);

  btnPrint = Button(pnlOptions, QStringLiteral("btnPrint"), QStringLiteral("Print"), 0, ThirdRow);
  btnColor = Button(pnlOptions, QStringLiteral("btnColor"), QStringLiteral("Color"), 1, ThirdRow);
  btnSixMonth = Button(pnlOptions, QStringLiteral("btnSixMonth"), QStringLiteral("6 Months"), 2, ThirdRow);
  btnYear = Button(pnlOptions, QStringLiteral("btnYear"), QStringLiteral("1 Years"), 3, ThirdRow);
  btnTwoYear = Button(pnlOptions, QStringLiteral("btnTwoYear"), QStringLiteral("2 Years"), 4, ThirdRow);
  KeepPlacedControlsInSight(pnlOptions);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(StatusBarHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Stretch 1 gives the graph panel all the height the fixed panels leave.
  layout->addWidget(pnlTheGraph, 1);
  layout->addWidget(pnlOptions);
  layout->addWidget(StatusBar1);
}

void TfrmGraphs::FormCreate() {
  const QDate today = Clock::Today();
  // The first view covers the last 30 days, with the grid on and a black line.
  BeginDate->setDate(today.addDays(-30));
  EndDate->setDate(today);
  cbxGrid->setChecked(true);
  SetLineColor(Qt::black);
}

void TfrmGraphs::FillStockList(const PortfolioStockList& stocks) {
  // Blocked so that clearing and filling the list fires no redraw for each item.
  const QSignalBlocker quiet(cbxStock);
  cbxStock->clear();
  stocks_.clear();
  for (int i = 0; i < stocks.Count(); ++i) {
    cbxStock->addItem(stocks.Name(i));
    // stocks_ follows the combo box's items index for index; both are cleared and filled together.
    stocks_.push_back(stocks.Stock(i));
  }
  // No stock is chosen at first, so nothing is drawn until one is picked.
  cbxStock->setCurrentIndex(-1);
}

void TfrmGraphs::RedrawGraph() {
  RunGuarded(this, [this] { Redraw(); });
}

void TfrmGraphs::QuotesStored(const QStringList& symbols) {
  const int index = cbxStock->currentIndex();
  // Only the shown stock is redrawn, and only when its symbol is among those stored.
  if (index < 0 || size_t(index) >= stocks_.size()) return;
  const StockPtr stock = stocks_[size_t(index)].lock();
  if (stock && HoldsSymbol(symbols, stock->Symbol)) RedrawGraph();
}

void TfrmGraphs::Redraw() {
  const int index = cbxStock->currentIndex();
  // An index of -1 (none chosen) or beyond the list draws nothing.
  if (index < 0 || size_t(index) >= stocks_.size()) return;
  const StockPtr stock = stocks_[size_t(index)].lock();
  if (!stock) {
    TheGraph->DrawNotice(Messages::GraphStockDeleted(cbxStock->itemText(index)));
    return;
  }
  // A graph with no area yet is not drawn.
  if (TheGraph->width() < 1 || TheGraph->height() < 1) return;
  const auto history = LoadHistoryOfferingRepair(this, historyStore_, stock->Symbol);
  // With no history returned, the earlier picture stays.
  if (!history) return;
  GraphPlot plot = ComputeGraphPlot(TheGraph->width(), TheGraph->height(), DayNumber(BeginDate), DayNumber(EndDate),
                                    *history, historyStore_.UserLocale(), stock->Symbol);
  NameUnitOnPriceScale(plot, historyStore_, stock->Symbol);
  TheGraph->DrawPlot(plot, cbxGrid->isChecked(), lineColor_);
  // Dividends go on after the plot, on the same width and day range, so the marks line up with the
  // columns of the closes.
  DrawDividends(stock->Symbol);
}

void TfrmGraphs::DrawDividends(const QString& symbol) {
  // Cleared first, so an earlier dividend error does not stay beside a new graph.
  StatusBar1->clearMessage();
  QList<DividendEvent> dividends;
  try {
    dividends = LoadDividends(historyStore_, symbol);
  } catch (const AppError& error) {
    // A load failure shows only in the status bar; the plot stays, without marks.
    StatusBar1->showMessage(error.Message());
    return;
  }
  TheGraph->DrawDividendMarks(
      DividendMarks(TheGraph->width(), DayNumber(BeginDate), DayNumber(EndDate), dividends, historyStore_.UserLocale()),
      lineColor_);
}

void TfrmGraphs::cbxStockChange() { RedrawGraph(); }
void TfrmGraphs::BeginDateChange() { RedrawGraph(); }
void TfrmGraphs::EndDateChange() { RedrawGraph(); }
void TfrmGraphs::cbxGridClick() { RedrawGraph(); }
void TfrmGraphs::FormResize() { RedrawGraph(); }

void TfrmGraphs::ShowDaysBeforeEnd(int days) {
  {
    // Blocked so the date change does not redraw on its own; RedrawGraph below then draws once,
    // also when the date did not change. With the end on day N, the week button sets the begin to
    // N - 7.
    const QSignalBlocker quiet(BeginDate);
    BeginDate->setDate(EndDate->date().addDays(-days));
  }
  RedrawGraph();
}

void TfrmGraphs::btnWeekClick() { ShowDaysBeforeEnd(7); }
void TfrmGraphs::btnMonthClick() { ShowDaysBeforeEnd(30); }
void TfrmGraphs::btnTwoMonthClick() { ShowDaysBeforeEnd(60); }
void TfrmGraphs::btnSixMonthClick() { ShowDaysBeforeEnd(180); }
void TfrmGraphs::btnYearClick() { ShowDaysBeforeEnd(365); }
void TfrmGraphs::btnTwoYearClick() { ShowDaysBeforeEnd(730); }

void TfrmGraphs::SetLineColor(const QColor& color) {
  lineColor_ = color;
  // The swatch is filled at the label's 75 by 25 size.
  QPixmap swatch(imgColor->size());
  swatch.fill(color);
  imgColor->setPixmap(swatch);
}

void TfrmGraphs::btnColorClick() {
  RunGuarded(this, [this] {
    const std::optional<QColor> chosen = Ui::GetColor(this, lineColor_);
    // When no color is chosen, the line stays as it is and nothing is redrawn.
    if (!chosen) return;
    SetLineColor(*chosen);
    RedrawGraph();
  });
}

void TfrmGraphs::btnPrintClick() {
  RunGuarded(this, [this] {
    if (!Printing::EnsurePrinterReady(this)) return;
    // grab() takes the whole window, options panel and status bar included, and that is what gets
    // printed.
    PrintLandscape(grab().toImage(), Printing::ApplicationPrinter());
  });
}
