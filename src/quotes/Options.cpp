/*
 * Builds and runs the Portfolio Options dialog: automatic download on or off, its interval in
 * minutes, and the user's currency. The constructor reads the download source order from the quote
 * source settings and lays out the controls. FormCreate then fills them from the globals and the
 * stored currency. Toggling the box or changing the minutes checks the interval against the first
 * source's daily request limit, and shows or hides a warning that grows the fixed-size window. OK
 * saves the currency first, and only after that writes the interval and marks the portfolio
 * unsaved.
 */
#include "Options.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "MainServices.h"
#include "QuoteCommands.h"
#include "QuoteWindowMessages.h"
#include "base/Numbers.h"
#include "download/QuoteSourceSettings.h"
#include "history/Currencies.h"
#include "sources/QuoteSourcePlan.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The bounds of the spin box. A stored interval outside them is clamped when the dialog opens, and
// a stored 0 means automatic download is off.
constexpr int MinimumMinutes = 5;
constexpr int MaximumMinutes = 120;

// The outer size of the form is 271 x 153; with a dialog frame of 3 pixels and a caption bar of 19 the
// client area is this, and a row below for the user's currency.
constexpr QSize ClientSize(265, 128 + 28);

QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// The shortest interval within the source's daily limit, or, when even the longest passes it, how many
// stocks would fit.
QString WhatWouldFit(const QList<QuoteSource>& order, int minutes, int stocks) {
  // For example, at 5 minutes the loop tries 6, 7 and so on up to 120, and names the first
  // interval that passes. If none passes, the stock count is lowered at 120 minutes until it fits,
  // and it can reach 0.
  for (int longer = minutes + 1; longer <= MaximumMinutes; ++longer) {
    if (!AutomaticDownloadExceedsDailyLimit(order, longer, stocks)) return Messages::AutomaticDownloadFitsEvery(longer);
  }
  int fewer = stocks - 1;
  while (fewer > 0 && AutomaticDownloadExceedsDailyLimit(order, MaximumMinutes, fewer)) --fewer;
  return Messages::AutomaticDownloadNeverFits(fewer);
}

}  // namespace

// With CorrectToNearestValue, an out-of-range entry snaps to the nearest bound when editing ends
// instead of reverting.
TSpinEdit::TSpinEdit(QChar decimalSeparator, QWidget* parent) : QSpinBox(parent), decimalSeparator_(decimalSeparator) {
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

// Refuses, keystroke by keystroke, any character other than a digit, a sign or the user's decimal
// separator. Any text made only of those counts as Acceptable, and valueFromText settles the
// number.
QValidator::State TSpinEdit::validate(QString& input, int&) const {
  for (const QChar c : input) {
    if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') && c != decimalSeparator_) {
      return QValidator::Invalid;
    }
  }
  return QValidator::Acceptable;
}

// Text that TextToInt32 cannot read gives the minimum, and a number out of range is clamped. With
// the range set in BuildLayout, 300 gives 120 and -4 gives 5.
int TSpinEdit::valueFromText(const QString& text) const {
  const auto typed = TextToInt32(text);
  if (!typed) return minimum();
  return std::clamp(*typed, minimum(), maximum());
}

// interpretText runs first, so text typed but not yet committed still counts, for example when OK
// is clicked straight after typing.
int TSpinEdit::Value() {
  interpretText();
  return value();
}

TfrmOptions::TfrmOptions(MainServices& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName(QStringLiteral("frmOptions"));
  Ui::SetHelpTopic(*this, QStringLiteral("PortfolioOptions"));
  setWindowTitle(QStringLiteral("Portfolio Options"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Settings that cannot be read only cost the warning.
  ErrorOf([this] { order_ = DownloadSources(QuoteSourceSettings()); });
  BuildLayout();
  setFixedSize(ClientSize);
  Ui::CentreOnScreen(*this);
  Ui::IgnoreEnterAndEscape(*this);
  FormCreate();
}

void TfrmOptions::BuildLayout() {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  QLabel* label1 = NamedLabel(QStringLiteral("Label1"),
                              QStringLiteral("Automatically Download Quotes While Portfolio Is Open"), panel);
  label1->setFont(QFont(QStringLiteral("Arial"), 8));
  label1->setWordWrap(true);
  cbxAutoDownload = new QCheckBox(panel);
  cbxAutoDownload->setObjectName(QStringLiteral("cbxAutoDownload"));
  Label2 = NamedLabel(QStringLiteral("Label2"), QStringLiteral("Download Every"), panel);
  spnMinutes = new TSpinEdit(main_.Globals().UserLocale.DecimalSeparator, panel);
  spnMinutes->setObjectName(QStringLiteral("spnMinutes"));
  spnMinutes->setRange(MinimumMinutes, MaximumMinutes);
  spnMinutes->setSingleStep(1);
  spnMinutes->setValue(MinimumMinutes);
  spnMinutes->setFixedWidth(56);
  Label3 = NamedLabel(QStringLiteral("Label3"), QStringLiteral("Minutes."), panel);
  // The interval row starts disabled. cbxAutoDownloadClick, called from FormCreate, enables it
  // when automatic download is on.
  for (QWidget* control : std::initializer_list<QWidget*>{Label2, spnMinutes, Label3}) control->setEnabled(false);
  btnOK = new QPushButton(QStringLiteral("OK"), panel);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->addWidget(label1, 0, 0, 1, 3);
  grid->addWidget(cbxAutoDownload, 0, 3, Qt::AlignLeft | Qt::AlignVCenter);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(spnMinutes, 1, 1);
  grid->addWidget(Label3, 1, 2);
  lblCurrency = NamedLabel(QStringLiteral("lblCurrency"), QStringLiteral("Your currency:"), panel);
  edtCurrency = new QLineEdit(panel);
  edtCurrency->setObjectName(QStringLiteral("edtCurrency"));
  edtCurrency->setMaxLength(3);
  edtCurrency->setFixedWidth(56);
  edtCurrency->setToolTip(QStringLiteral("Every total is in this currency: a code such as USD, EUR or GBP"));
  lblCurrency->setBuddy(edtCurrency);
  grid->addWidget(lblCurrency, 2, 0);
  grid->addWidget(edtCurrency, 2, 1);
  grid->setColumnStretch(2, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  lblLimitWarning = NamedLabel(QStringLiteral("lblLimitWarning"), {}, panel);
  lblLimitWarning->setWordWrap(true);
  lblLimitWarning->setStyleSheet(QStringLiteral("color: #a00000;"));
  lblLimitWarning->hide();

  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(10, 8, 10, 8);
  inner->addLayout(grid);
  inner->addWidget(lblLimitWarning);
  inner->addStretch();
  inner->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);

  setTabOrder(cbxAutoDownload, spnMinutes);
  setTabOrder(spnMinutes, edtCurrency);
  setTabOrder(edtCurrency, btnOK);
  setTabOrder(btnOK, btnCancel);

  // setChecked in FormCreate emits toggled only when the state changes. FormCreate therefore also
  // calls cbxAutoDownloadClick itself, which covers an unchanged state.
  connect(cbxAutoDownload, &QCheckBox::toggled, this, [this] { cbxAutoDownloadClick(); });
  connect(spnMinutes, &QSpinBox::valueChanged, this, [this] { UpdateLimitWarning(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmOptions::FormCreate() {
  const qint32 interval = main_.Globals().DownloadInterval;
  // For example, a stored 0 shows 5 minutes with the box unchecked, and a stored 200 shows 120
  // with the box checked.
  spnMinutes->setValue(std::clamp(interval, MinimumMinutes, MaximumMinutes));
  cbxAutoDownload->setChecked(interval > 0);
  cbxAutoDownloadClick();
  edtCurrency->setText(LoadUserCurrency());
}

void TfrmOptions::cbxAutoDownloadClick() {
  const bool on = cbxAutoDownload->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{Label2, spnMinutes, Label3}) control->setEnabled(on);
  UpdateLimitWarning();
}

void TfrmOptions::UpdateLimitWarning() {
  const int stocks = main_.Globals().PortfolioStocks.Count();
  const int minutes = spnMinutes->value();
  // The symbols the first source cannot give within its limit go to the next ones of the order.
  const bool exceeds =
      !order_.isEmpty() && cbxAutoDownload->isChecked() && AutomaticDownloadExceedsDailyLimit(order_, minutes, stocks);
  if (exceeds) {
    const QuoteSource& first = order_.front();
    lblLimitWarning->setText(Messages::AutomaticDownloadExceedsDailyLimit(
                                 first.Name, stocks, minutes, AutomaticDownloadRequestsPerDay(first, minutes, stocks),
                                 first.RequestsPerDay) +
                             QStringLiteral("  ") + WhatWouldFit(order_, minutes, stocks));
  }
  // The text above is refreshed for a new minute value even when visibility is already right; only
  // the resize is skipped.
  if (exceeds == !lblLimitWarning->isHidden()) return;
  // The warning takes room below the minutes; OK stays as it is.
  lblLimitWarning->setVisible(exceeds);
  // The window grows by the label's height plus 6, measured at the client width minus the panel's
  // 10-pixel margins on each side. Hiding the label returns the window to ClientSize.
  const int room = exceeds ? lblLimitWarning->heightForWidth(ClientSize.width() - 20) + 6 : 0;
  setFixedSize(ClientSize.width(), ClientSize.height() + room);
}

bool TfrmOptions::SaveCurrency() {
  const QString typed = edtCurrency->text().trimmed();
  // The typed code is trimmed and compared without regard to case. Typing " usd" while USD is
  // stored writes nothing.
  if (typed.compare(LoadUserCurrency(), Qt::CaseInsensitive) == 0) return true;
  // A failed save is shown, focus goes back to the field and false keeps the dialog open, so
  // nothing else of OK happens.
  const auto error = ErrorOf([&typed] { SaveUserCurrency(typed); });
  if (!error) return true;
  Ui::ShowError(this, *error);
  edtCurrency->setFocus();
  return false;
}

void TfrmOptions::btnOKClick() {
  if (!SaveCurrency()) return;
  TGlobals& globals = main_.Globals();
  // Any OK marks the portfolio unsaved, even when nothing changed, and an unchecked box stores 0
  // as the interval.
  globals.PortfolioSaved = false;
  globals.DownloadInterval = cbxAutoDownload->isChecked() ? spnMinutes->Value() : 0;
  accept();
}

void TfrmOptions::btnCancelClick() { reject(); }

// The selection is read before the dialog opens. The inner block destroys the dialog before
// RefreshStockList, and after anything but OK the former row is selected again.
void Quotes::Options1Click(MainServices& main) {
  const int selected = main.SelectedListIndex();
  int result = QDialog::Rejected;
  {
    TfrmOptions dialog(main, main.MainWidget());
    result = Ui::RunModal(dialog);
  }
  main.RefreshStockList();
  // Cancel changed nothing, so the stock the user was looking at stays selected.
  if (result != QDialog::Accepted && selected >= 0) main.SelectListIndex(selected);
}
