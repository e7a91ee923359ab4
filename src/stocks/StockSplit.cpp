/*
 * The Stock Split dialog, and the offering of splits a quote source reported. Both constructors
 * keep a StockPtr to the stock they edit, taken either from SelectedStockIndex or handed in by
 * OfferReportedSplits, and both build the same form through BuildForm. Only the reported form adds
 * a wrapped explanation and replaces the default 2 : 1 ratio. OK parses both numbers, computes the
 * split from the stock's current shares and bought price, and hands the Adjustment to
 * ApplyAdjustment. OfferReportedSplits runs one modal dialog per reported split of a held symbol,
 * then remembers it and refreshes the list.
 */
#include "StockSplit.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "MainServices.h"
#include "StockDialog.h"
#include "StockMessages.h"
#include "base/DateTime.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The first stock that holds the symbol (letter case of a to z ignored), or null.
StockPtr StockOfSymbol(const PortfolioStockList& stocks, const QString& symbol) {
  // A linear scan: when two stocks hold the same symbol, only the earlier one is offered the
  // split.
  for (int i = 0; i < stocks.Count(); ++i) {
    if (stocks.Stock(i)->Symbol.compare(symbol, Qt::CaseInsensitive) == 0) return stocks.Stock(i);
  }
  return nullptr;
}

}  // namespace

using StockDialog::NamedButton;
using StockDialog::NamedEdit;
using StockDialog::NamedLabel;

// SelectedStock throws during construction when SelectedStockIndex is out of range, so no form is
// built then.
TfrmStockSplit::TfrmStockSplit(MainServices& main, QWidget* parent)
    : QDialog(parent), main_(main), stock_(StockDialog::SelectedStock(main)) {
  BuildForm({});
}

TfrmStockSplit::TfrmStockSplit(MainServices& main, StockPtr stock, const ReportedSplit& reported, QWidget* parent)
    : QDialog(parent), main_(main), stock_(std::move(stock)) {
  // BuildForm must run first because it creates the edits; the reported counts then overwrite its
  // default 2 and 1.
  const SplitShares shares = SharesOfRatio(reported.Split.Ratio);
  BuildForm(Messages::SplitReported(reported.Symbol, ShortDateText(reported.Split.Day, main.Globals().UserLocale),
                                    shares.New, shares.Old));
  edtLeftNumber->setText(QString::number(shares.New));
  edtRightNumber->setText(QString::number(shares.Old));
}

// An empty `reported` gives the plain dialog without lblReported, which then stays null.
void TfrmStockSplit::BuildForm(const QString& reported) {
  setObjectName(QStringLiteral("frmStockSplit"));
  Ui::SetHelpTopic(*this, QStringLiteral("StockSplit"));
  lblStockName = StockDialog::StockNameLabel(stock_->Name, this);
  edtLeftNumber = NamedEdit(QStringLiteral("edtLeftNumber"), this);
  edtRightNumber = NamedEdit(QStringLiteral("edtRightNumber"), this);
  btnOK = NamedButton(QStringLiteral("btnOK"), QStringLiteral("OK"), this);
  btnCancel = NamedButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), this);
  edtLeftNumber->setText(QStringLiteral("2"));
  edtRightNumber->setText(QStringLiteral("1"));
  edtLeftNumber->setFixedWidth(50);
  edtRightNumber->setFixedWidth(50);
  btnOK->setDefault(true);

  auto* ratio = new QHBoxLayout;
  ratio->setSpacing(6);
  ratio->addWidget(edtLeftNumber);
  ratio->addWidget(NamedLabel(QStringLiteral("Label3"), QStringLiteral(":"), this));
  ratio->addWidget(edtRightNumber);
  ratio->addStretch();

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(8);
  fields->addWidget(NamedLabel(QStringLiteral("Label1"), QStringLiteral("Stock Name:"), this), 0, 0);
  fields->addWidget(lblStockName, 0, 1);
  fields->addWidget(NamedLabel(QStringLiteral("Label2"), QStringLiteral("Stock Split:"), this), 1, 0);
  fields->addLayout(ratio, 1, 1);
  // Keeps the name column at least 150 pixels wide when the stock name is short.
  fields->setColumnMinimumWidth(1, 150);
  if (!reported.isEmpty()) {
    lblReported = NamedLabel(QStringLiteral("lblReported"), reported, this);
    lblReported->setWordWrap(true);
    // Row 2 spans both columns and wraps, so a long report grows the dialog downward rather than
    // sideways.
    fields->addWidget(lblReported, 2, 0, 1, 2);
  }

  StockDialog::LayOut(*this, fields, btnOK, btnCancel);

  setTabOrder(edtLeftNumber, edtRightNumber);
  setTabOrder(edtRightNumber, btnOK);
  setTabOrder(btnOK, btnCancel);

  // btnOKClick runs through RunGuarded rather than directly.
  connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btnOKClick(); }); });
  StockDialog::Finish(*this, QStringLiteral("Stock Split"));
}

// The left edit is checked first, so when both are bad only the left text is reported; for example
// "two" gives "two is not a valid integer." Either way nothing changes and the dialog stays open.
void TfrmStockSplit::btnOKClick() {
  const auto left = TextToInt32(edtLeftNumber->text());
  if (!left) {
    Ui::ShowMessage(this, Messages::NotValidInteger(edtLeftNumber->text()));
    return;
  }
  const auto right = TextToInt32(edtRightNumber->text());
  if (!right) {
    Ui::ShowMessage(this, Messages::NotValidInteger(edtRightNumber->text()));
    return;
  }
  // The shares and price are read at the moment OK is pressed, not when the dialog opened.
  const Adjustment split = SplitPosition({stock_->SharesOwned, stock_->BoughtPrice}, *left, *right);
  StockDialog::ApplyAdjustment(*this, main_, *stock_, split);
}

void Stocks::OfferReportedSplits(MainServices& main, const QList<ReportedSplit>& splits) {
  for (const ReportedSplit& split : splits) {
    const StockPtr stock = StockOfSymbol(main.Globals().PortfolioStocks, split.Symbol);
    // A split with no matching stock skips RememberOfferedSplit as well as the dialog.
    if (!stock) continue;
    {
      // The dialog is scoped so it is destroyed before the list refresh; its result is not read,
      // so OK and Cancel both lead on to remembering.
      TfrmStockSplit dialog(main, stock, split, main.MainWidget());
      Ui::RunModal(dialog);
    }
    // Remembered after the answer: a program that dies while the window is open offers it again.
    RememberOfferedSplit(main.Globals().DataDirectory, split);
    // Refreshing after each split lets the list show a confirmed change before the next dialog
    // opens.
    main.RefreshStockList();
  }
}
