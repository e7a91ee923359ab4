/*
 * Builds and runs the Manual Enter dialog, which stores one typed quote for a chosen day in a
 * stock's quote history. ManuallyEnterWuotes1Click writes the list's selected row into
 * SelectedStockIndex. The constructor reads the stock at that index, lays out the date, price and
 * change fields, and sets the date to today. On OK, rate pairs go through EnterRate, which reads
 * the stored rate for that day when a quote file exists and passes it to ManualRateText. Other
 * stocks are checked with ManualQuoteNumber and stored as one ManualQuoteLine. The stock list is
 * refreshed after the dialog closes, whichever button closed it.
 */
#include "ManualEnter.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "MainServices.h"
#include "QuoteCommands.h"
#include "QuoteWindowMessages.h"
#include "WindowMessages.h"
#include "base/Clock.h"
#include "history/ExchangeRates.h"
#include "history/QuoteNumbers.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* Caption(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// The edits have the flat look of the program's first version: a single line, no sunken border.
QLineEdit* FlatEdit(const QString& name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(dark); background: palette(base); }"));
  return edit;
}

// A pair's price is a rate, and the caption says which way it goes.
QString PriceCaption(const QString& symbol) {
  const auto pair = PairOfRateSymbol(symbol);
  return pair ? Messages::ManualRateCaption(pair->From, pair->To) : QStringLiteral("Price (Decimal)");
}

}  // namespace

TfrmManual::TfrmManual(MainServices& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName(QStringLiteral("frmManual"));
  Ui::SetHelpTopic(*this, QStringLiteral("QuotesManual"));
  // The dialog keeps the record: the entry goes to the stock it was opened for.
  stock_ = main_.Globals().PortfolioStocks.Stock(main_.Globals().SelectedStockIndex);
  setWindowTitle(QStringLiteral("Manual Enter"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFont(QFont(QStringLiteral("Arial"), 8));
  BuildLayout();
  setFixedSize(236, 163);
  Ui::CentreOnScreen(*this);
  Ui::IgnoreEnterAndEscape(*this);
  FormCreate();
}

void TfrmManual::BuildLayout() {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  TheDate = new QDateEdit(panel);
  TheDate->setObjectName(QStringLiteral("TheDate"));
  TheDate->setCalendarPopup(true);
  TheDate->setDisplayFormat(main_.Globals().UserLocale.ShortDateFormat);
  edtPrice = FlatEdit(QStringLiteral("edtPrice"), panel);
  edtChange = FlatEdit(QStringLiteral("edtChange"), panel);
  btnOK = new QPushButton(QStringLiteral("OK"), panel);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* fields = new QVBoxLayout(panel);
  fields->setContentsMargins(10, 6, 10, 8);
  fields->setSpacing(1);
  fields->addWidget(Caption(QStringLiteral("Label1"), QStringLiteral("Quote For Which Day"), panel));
  fields->addWidget(TheDate);
  fields->addSpacing(4);
  fields->addWidget(Caption(QStringLiteral("Label2"), PriceCaption(stock_->Symbol), panel));
  fields->addWidget(edtPrice);
  fields->addSpacing(4);
  fields->addWidget(Caption(QStringLiteral("Label3"), QStringLiteral("Change (Decimal)"), panel));
  fields->addWidget(edtChange);
  fields->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  fields->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);

  setTabOrder(TheDate, edtPrice);
  setTabOrder(edtPrice, edtChange);
  setTabOrder(edtChange, btnOK);
  setTabOrder(btnOK, btnCancel);

  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Called after BuildLayout, because TheDate exists only from then on; the date starts at Clock's
// today.
void TfrmManual::FormCreate() { TheDate->setDate(Clock::Today()); }

void TfrmManual::btnOKClick() {
  // Rate pairs take their own path, and accept runs only when EnterRate reports the line stored.
  if (IsRateSymbol(stock_->Symbol)) {
    if (EnterRate(TheDate->date())) accept();
    return;
  }
  // Other stocks need both fields. An empty one, or a number ManualQuoteNumber refuses, leaves the
  // dialog open with no message.
  if (edtPrice->text().isEmpty() || edtChange->text().isEmpty()) return;
  const Locale& locale = main_.Globals().UserLocale;
  const auto price = ManualQuoteNumber(edtPrice->text(), locale.DecimalSeparator);
  if (!price) return;
  // The price field is rewritten with the normalised text before the change is checked, so it
  // shows the normalised price even when the change is then refused.
  edtPrice->setText(*price);
  const auto change = ManualQuoteNumber(edtChange->text(), locale.DecimalSeparator);
  if (!change) return;
  edtChange->setText(*change);

  const QDate day = TheDate->date();
  const QString entry = ManualQuoteLine(day, *price, *change, locale);
  // A history that cannot be read or written is reported, and the dialog stays open.
  RunGuarded(this, [&] {
    // DayOf(DateToValue(day)) is the day number that orders the history, and InsertQuoteByDay
    // places the line by it. accept sits inside the guard, so it runs only when the insert did not
    // throw.
    main_.HistoryStore().InsertQuoteByDay(stock_->Symbol, DayOf(DateToValue(day)), entry);
    accept();
  });
}

bool TfrmManual::EnterRate(QDate day) {
  if (edtPrice->text().isEmpty()) return false;
  const Locale& locale = main_.Globals().UserLocale;
  // A rate copied from a bank's table comes without a change: none typed is none.
  const QString changeTyped = edtChange->text().isEmpty() ? QStringLiteral("0") : edtChange->text();
  // A change left empty goes through as "0", exactly like a typed zero.
  const auto change = ManualQuoteNumber(changeTyped, locale.DecimalSeparator);
  if (!change) return false;
  const QString& symbol = stock_->Symbol;
  const qint32 dayNumber = DayOf(DateToValue(day));
  return RunGuarded(this, [&] {
    const QuoteHistoryStore& store = main_.HistoryStore();
    std::optional<DayRate> before;
    // Without a quote file there is no earlier rate, and ManualRateText gets nullopt. With a file,
    // the whole history is loaded and RateOn gives the rate for that day.
    if (QFileInfo::exists(store.PathsOf(symbol).QuoteFile))
      before = RateHistory::FromLines(symbol, store.LoadQuoteHistory(symbol), locale, nullptr).RateOn(dayNumber);
    const QString rate =
        ManualRateText(symbol, edtPrice->text(), locale, before ? std::optional(before->Rate) : std::nullopt);
    // Both fields show the texts to be stored before the insert, so after a failed insert the open
    // dialog holds the normalised values. If ManualRateText throws, the fields keep what was
    // typed.
    edtPrice->setText(rate);
    edtChange->setText(*change);
    store.InsertQuoteByDay(symbol, dayNumber, ManualQuoteLine(day, rate, *change, locale));
  });
}

void TfrmManual::btnCancelClick() { reject(); }

// A negative index means no row is selected, so the dialog is not built; its constructor reads the
// stock at SelectedStockIndex. The inner block destroys the dialog before the list is refreshed.
void Quotes::ManuallyEnterWuotes1Click(MainServices& main) {
  const int index = main.SelectedListIndex();
  if (index < 0) {
    Ui::ShowMessage(main.MainWidget(), Messages::SelectStockFirst());
    return;
  }
  main.Globals().SelectedStockIndex = index;
  {
    TfrmManual dialog(main, main.MainWidget());
    Ui::RunModal(dialog);
  }
  main.RefreshStockList();
}
