/*
 * A dialog that records more shares bought for the selected stock. The constructor takes the
 * selected stock, lays out its name and the share and price fields, and adds a unit label only
 * when the stock's currency differs from the user's. btnOKClick parses both fields, combines them
 * with the current holding through BuyMoreShares, and passes the result to
 * StockDialog::ApplyAdjustment.
 */
#include "BoughtMore.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "MainServices.h"
#include "StockDialog.h"
#include "StockMessages.h"
#include "base/AppError.h"
#include "history/Currencies.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using StockDialog::NamedButton;
using StockDialog::NamedEdit;
using StockDialog::NamedLabel;

TfrmBoughtMore::TfrmBoughtMore(MainServices& main, QWidget* parent)
    : QDialog(parent), main_(main), stock_(StockDialog::SelectedStock(main)) {
  setObjectName(QStringLiteral("frmBoughtMore"));
  Ui::SetHelpTopic(*this, QStringLiteral("StockBoughtMore"));
  lblStockName = StockDialog::StockNameLabel(stock_->Name, this);
  edtShares = NamedEdit(QStringLiteral("edtShares"), this);
  edtPricePerShare = NamedEdit(QStringLiteral("edtPricePerShare"), this);
  btnOK = NamedButton(QStringLiteral("btnOK"), QStringLiteral("OK"), this);
  btnCancel = NamedButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), this);
  edtShares->setFixedWidth(100);
  edtPricePerShare->setFixedWidth(100);
  btnOK->setDefault(true);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(8);
  fields->addWidget(NamedLabel(QStringLiteral("Label1"), QStringLiteral("Stock Name:"), this), 0, 0);
  fields->addWidget(lblStockName, 0, 1);
  fields->addWidget(NamedLabel(QStringLiteral("Label2"), QStringLiteral("Shares Bought:"), this), 1, 0);
  fields->addWidget(edtShares, 1, 1, Qt::AlignLeft);
  fields->addWidget(NamedLabel(QStringLiteral("Label3"), QStringLiteral("Price Per Share:"), this), 2, 0);
  fields->addWidget(edtPricePerShare, 2, 1, Qt::AlignLeft);
  fields->setColumnMinimumWidth(1, 150);
  // Row 3 sits just below the price row; when no unit label is added, that row stays empty.
  AddPriceUnit(*fields, 3);

  StockDialog::LayOut(*this, fields, btnOK, btnCancel);

  setTabOrder(edtShares, edtPricePerShare);
  setTabOrder(edtPricePerShare, btnOK);
  setTabOrder(btnOK, btnCancel);

  connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btnOKClick(); }); });
  StockDialog::Finish(*this, QStringLiteral("Bought More Shares"));
}

void TfrmBoughtMore::AddPriceUnit(QGridLayout& fields, int row) {
  // The user's currency is passed to StockCurrencyOr as the fallback, and then compared with the
  // unit it returns.
  const QString userCurrency = LoadUserCurrency();
  std::optional<CurrencyUnit> unit;
  // A currency file that cannot be read says no unit: the dialog names none rather than a wrong one.
  static_cast<void>(ErrorOf([&] { unit = StockCurrencyOr(main_.HistoryStore(), stock_->Symbol, userCurrency); }));
  // A stock in the user's currency shows the dialog as it always was.
  if (!unit || unit->Code == userCurrency) return;
  lblPriceUnit =
      NamedLabel(QStringLiteral("lblPriceUnit"), Messages::BoughtPriceUnit(unit->Code, unit->Currency), this);
  lblPriceUnit->setWordWrap(true);
  fields.addWidget(lblPriceUnit, row, 1);
}

void TfrmBoughtMore::btnOKClick() {
  // The share count is checked first; a bad count stops OK before the price is read.
  const auto bought = TextToInt32(edtShares->text());
  if (!bought) {
    Ui::ShowMessage(this, Messages::NotValidInteger(edtShares->text()));
    return;
  }
  // The price is read with the user's decimal separator, so "12,50" is accepted only where the
  // separator is a comma.
  const auto price = PricePerShareFromText(edtPricePerShare->text(), main_.Globals().UserLocale.DecimalSeparator);
  if (!price) {
    Ui::ShowMessage(this, Messages::NotValidCurrency(edtPricePerShare->text()));
    return;
  }
  // The current shares and bought price go in as the holding, so the new price reflects both old
  // and new purchases. Per the header, 10 shares at 5 plus 10 bought at 7 would give 20 shares at
  // 6.
  const Adjustment purchase = BuyMoreShares({stock_->SharesOwned, stock_->BoughtPrice}, *bought, *price);
  StockDialog::ApplyAdjustment(*this, main_, *stock_, purchase);
}
