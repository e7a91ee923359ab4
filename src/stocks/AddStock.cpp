/*
 * A dialog that adds a stock to the portfolio or edits the selected one, including the currency
 * its prices are quoted in. The constructor picks the edited stock from SelectedStockIndex, builds
 * and fills the fields, and keeps the price sign and unit label in step with the currency field.
 * On OK, btnOKClick checks the typed fields, stores the currency beside the symbol's history, then
 * renames and updates or adds the stock and marks the portfolio unsaved. While adding, stock_
 * stays null until OK creates the new stock.
 */
#include "AddStock.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "MainServices.h"
#include "StockDialog.h"
#include "StockMessages.h"
#include "base/AppError.h"
#include "base/Numbers.h"
#include "history/Currencies.h"
#include "history/HistoryMessages.h"
#include "portfolio/StockEntry.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using StockDialog::NamedButton;
using StockDialog::NamedEdit;
using StockDialog::NamedLabel;

namespace {

// Same as NamedLabel but with a bold font, used for the two section headings.
QLabel* Heading(const QString& name, const QString& caption, QWidget* parent) {
  QLabel* label = NamedLabel(name, caption, parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

}  // namespace

TfrmAddStock::TfrmAddStock(MainServices& main, QWidget* parent)
    : QDialog(parent), main_(main), userCurrency_(LoadUserCurrency()) {
  setObjectName(QStringLiteral("frmAddStock"));
  // -1 means nothing is selected: stock_ stays null and the dialog adds instead of edits.
  if (main_.Globals().SelectedStockIndex != -1) stock_ = StockDialog::SelectedStock(main_);
  Ui::SetHelpTopic(*this, stock_ ? QStringLiteral("StockEdit") : QStringLiteral("StockAdd"));
  BuildLayout();
  // The fields are filled before textChanged is connected, so the text set here does not call
  // ShowPriceUnit; the next line calls it once explicitly.
  FillFromStock();
  ShowPriceUnit();
  connect(edtCurrency, &QLineEdit::textChanged, this, [this] { ShowPriceUnit(); });
  // btnOKClick can throw AppError when the edited stock has left the portfolio, and that exception
  // surfaces inside RunGuarded.
  connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btnOKClick(); }); });
  StockDialog::Finish(*this, QStringLiteral("Add Stock To List"));
}

void TfrmAddStock::BuildLayout() {
  edtStockName = NamedEdit(QStringLiteral("edtStockName"), this);
  edtStockSymbol = NamedEdit(QStringLiteral("edtStockSymbol"), this);
  edtBuyPrice = NamedEdit(QStringLiteral("edtBuyPrice"), this);
  edtAmountOwned = NamedEdit(QStringLiteral("edtAmountOwned"), this);
  edtCurrency = NamedEdit(QStringLiteral("edtCurrency"), this);
  lblPriceUnit = NamedLabel(QStringLiteral("lblPriceUnit"), QString(), this);
  lblPriceUnit->setWordWrap(true);
  btnOK = NamedButton(QStringLiteral("btnOK"), QStringLiteral("OK"), this);
  btnCancel = NamedButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), this);
  btnOK->setDefault(true);
  edtStockName->setMinimumWidth(200);

  auto* bevel1 = new QFrame(this);
  bevel1->setObjectName(QStringLiteral("Bevel1"));
  bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(4);
  fields->setVerticalSpacing(2);
  // Column 0 is a narrow indent that holds only the price sign; captions and edits sit in column
  // 1, while headings and the bevel span both columns.
  fields->setColumnMinimumWidth(0, 12);
  // Each widget gets its own row through row++. The price sign is added without incrementing so
  // that it shares the buy-price edit's row.
  int row = 0;
  fields->addWidget(Heading(QStringLiteral("Label3"), QStringLiteral("Required Information"), this), row++, 0, 1, 2);
  fields->addWidget(NamedLabel(QStringLiteral("Label1"), QStringLiteral("Company Name"), this), row++, 1);
  fields->addWidget(edtStockName, row++, 1);
  fields->addWidget(NamedLabel(QStringLiteral("Label2"), QStringLiteral("Stock Symbol"), this), row++, 1);
  fields->addWidget(edtStockSymbol, row++, 1);
  // Blank 6-pixel rows put space above and below the bevel.
  fields->setRowMinimumHeight(row++, 6);
  fields->addWidget(bevel1, row++, 0, 1, 2);
  fields->setRowMinimumHeight(row++, 6);
  fields->addWidget(Heading(QStringLiteral("Label8"), QStringLiteral("Optional Information"), this), row++, 0, 1, 2);
  fields->addWidget(NamedLabel(QStringLiteral("Label4"), QStringLiteral("Bought Price (Decimal)"), this), row++, 1);
  priceSign_ = NamedLabel(QStringLiteral("Label7"), QStringLiteral("$"), this);
  fields->addWidget(priceSign_, row, 0, Qt::AlignRight);
  fields->addWidget(edtBuyPrice, row++, 1);
  fields->addWidget(NamedLabel(QStringLiteral("Label5"), QStringLiteral("Shares Owned"), this), row++, 1);
  fields->addWidget(edtAmountOwned, row++, 1);
  fields->addWidget(NamedLabel(QStringLiteral("lblCurrency"), Messages::CurrencyFieldCaption(), this), row++, 1);
  fields->addWidget(edtCurrency, row++, 1);
  fields->addWidget(lblPriceUnit, row++, 1);

  StockDialog::LayOut(*this, fields, btnOK, btnCancel);

  setTabOrder(edtStockName, edtStockSymbol);
  setTabOrder(edtStockSymbol, edtBuyPrice);
  setTabOrder(edtBuyPrice, edtAmountOwned);
  setTabOrder(edtAmountOwned, edtCurrency);
  setTabOrder(edtCurrency, btnOK);
  setTabOrder(btnOK, btnCancel);
}

void TfrmAddStock::FillFromStock() {
  // Both adding and editing start from the user's currency; an edited stock replaces it below with
  // its stored unit, when one exists.
  edtCurrency->setText(userCurrency_);
  if (!stock_) return;
  // A currency file that cannot be read leaves the field empty: the user chooses, nothing is guessed.
  const auto error = ErrorOf([this] {
    // When nothing is stored for the symbol, the field keeps the user's currency.
    if (const auto stored = LoadStockCurrency(main_.HistoryStore(), stock_->Symbol)) edtCurrency->setText(stored->Code);
  });
  if (error) {
    edtCurrency->clear();
    Ui::ShowMessage(this, *error);
  }
  edtStockName->setText(stock_->Name);
  edtStockSymbol->setText(stock_->Symbol);
  // A zero price or share count leaves its field empty rather than showing 0.
  if (stock_->BoughtPrice > 0) {
    // Uses the user's decimal separator, the same one btnOKClick passes to CheckStockEntry when
    // reading the field back.
    edtBuyPrice->setText(CurrencyToFixed2Text(stock_->BoughtPrice, main_.Globals().UserLocale.DecimalSeparator));
  }
  if (stock_->SharesOwned > 0) edtAmountOwned->setText(QString::number(stock_->SharesOwned));
}

void TfrmAddStock::ShowPriceUnit() {
  // An unknown code gives no unit, which shows "$" and an empty unit label. A known code other
  // than USD shows that code in place of the sign.
  const auto unit = CurrencyUnitOf(edtCurrency->text());
  // A dollar sign where the stock is quoted in dollars, as always; the unit's code elsewhere.
  priceSign_->setText(!unit || unit->Code == QStringLiteral("USD") ? QStringLiteral("$") : unit->Code);
  lblPriceUnit->setText(unit ? Messages::BoughtPriceUnit(unit->Code, unit->Currency) : QString());
}

bool TfrmAddStock::StoreCurrency(const QString& symbol) {
  const auto unit = CurrencyUnitOf(edtCurrency->text());
  if (!unit) {
    Ui::ShowMessage(this, Messages::UnknownCurrencyCode(edtCurrency->text()));
    return false;
  }
  const QuoteHistoryStore store = main_.HistoryStore();
  std::optional<CurrencyUnit> stored;
  // A damaged file is replaced by the unit the user confirmed.
  static_cast<void>(ErrorOf([&] { stored = LoadStockCurrency(store, symbol); }));
  // With nothing stored, the stock has been using the user's currency, so typing that same code
  // writes no file. With a stored unit, only a different code is saved. For example, with user
  // currency USD and nothing stored, typing USD writes nothing, while typing another known code
  // saves it.
  const bool unchanged = stored ? stored->Code == unit->Code : unit->Code == userCurrency_;
  if (unchanged) return true;
  const auto error = ErrorOf([&] { SaveStockCurrency(store, symbol, unit->Code); });
  if (error) Ui::ShowMessage(this, *error);
  return !error;
}

void TfrmAddStock::btnOKClick() {
  TGlobals& globals = main_.Globals();
  const TypedStock typed{edtStockName->text(), edtStockSymbol->text(), edtBuyPrice->text(), edtAmountOwned->text()};
  PortfolioStockList& stocks = globals.PortfolioStocks;
  const StockEntryCheck check = CheckStockEntry(typed, stocks, stock_.get(), globals.UserLocale.DecimalSeparator);
  // No stock and an empty message keep the dialog open without any message.
  if (!check.Stock) {
    if (!check.Message.isEmpty()) Ui::ShowMessage(this, check.Message);
    return;
  }
  const TStock& entry = *check.Stock;
  // The currency goes first: when it cannot be stored, the portfolio is left as it was.
  if (!StoreCurrency(entry.Symbol)) return;
  // Always true when adding, since there is no old name to compare.
  const bool nameChanged = !stock_ || stock_->Name != entry.Name;

  if (stock_) {
    // Finds the edited stock by pointer identity, because its index may have shifted since the
    // dialog opened.
    int index = -1;
    for (int i = 0; i < stocks.Count() && index < 0; ++i) {
      if (stocks.Stock(i) == stock_) index = i;
    }
    if (index < 0) throw AppError(QStringLiteral("The stock %1 is no longer in the portfolio").arg(stock_->Name));
    // Only the name goes through Rename; symbol, price and shares are assigned directly below for
    // both cases.
    if (nameChanged) stocks.Rename(index, entry.Name);
  } else {
    auto stock = std::make_shared<TStock>();
    stock->Name = entry.Name;
    stocks.Add(stock);
    // stock_ now points at the new stock, so the assignments below fill it just as they update an
    // edited one.
    stock_ = stock;
  }
  stock_->Symbol = entry.Symbol;
  stock_->BoughtPrice = entry.BoughtPrice;
  stock_->SharesOwned = entry.SharesOwned;
  globals.PortfolioSaved = false;
  accept();
}
