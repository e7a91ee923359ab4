/*
 * Helpers shared by the stock dialogs: they build controls parented to the dialog, arrange the
 * fields above a right-aligned OK and Cancel row, and finish with caption, font and a fixed size.
 * A dialog creates its controls, then calls LayOut, then Finish last, because Finish measures the
 * sizeHint of the laid-out contents. SelectedStock reads the SelectedStockIndex its caller set
 * beforehand and throws AppError when it is out of range. ApplyAdjustment writes a computed split
 * or purchase into the stock and accepts, or shows a message and leaves the dialog open.
 */
#include "StockDialog.h"

#include "Dialogs.h"
#include "ElidedLabel.h"
#include "MainServices.h"
#include "StockMessages.h"
#include "base/AppError.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLabel* StockDialog::NamedLabel(const QString& name, const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

QLabel* StockDialog::StockNameLabel(const QString& stockName, QWidget* parent) {
  auto* label = new ElidedLabel(stockName, parent);
  label->setObjectName(QStringLiteral("lblStockName"));
  return label;
}

QLineEdit* StockDialog::NamedEdit(const QString& name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

QPushButton* StockDialog::NamedButton(const QString& name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// Only Cancel is connected here, so each dialog connects OK itself and decides when to accept. The
// QVBoxLayout built on &dialog becomes the dialog's layout and takes ownership of the field and
// button layouts added to it.
void StockDialog::LayOut(QDialog& dialog, QGridLayout* fields, QPushButton* ok, QPushButton* cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->addLayout(fields);
  layout->addSpacing(10);
  layout->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

void StockDialog::Finish(QDialog& dialog, const QString& caption) {
  dialog.setWindowTitle(caption);
  dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  dialog.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  // The size the controls ask for, or what the screen has room for (long names are cut then).
  Ui::FitOnScreen(dialog, dialog.sizeHint());
  // Fixing the size at whatever FitOnScreen chose keeps the user from resizing the dialog, so a
  // name cut to fit stays cut.
  dialog.setFixedSize(dialog.size());
}

// An index outside the list, such as -1, throws "List index out of bounds (-1)" before any stock
// is returned.
StockPtr StockDialog::SelectedStock(MainServices& main) {
  const TGlobals& globals = main.Globals();
  if (!globals.PortfolioStocks.IsValidIndex(globals.SelectedStockIndex)) {
    throw AppError(QStringLiteral("List index out of bounds (%1)").arg(globals.SelectedStockIndex));
  }
  return globals.PortfolioStocks.Stock(globals.SelectedStockIndex);
}

// Shares and bought price are written together, and the portfolio is marked unsaved, only for
// AdjustmentProblem::None; each refused case returns before touching the stock.
void StockDialog::ApplyAdjustment(QDialog& dialog, MainServices& main, TStock& stock, const Adjustment& adjustment) {
  switch (adjustment.Problem) {
    case AdjustmentProblem::None:
      stock.SharesOwned = adjustment.After.SharesOwned;
      stock.BoughtPrice = adjustment.After.BoughtPrice;
      main.Globals().PortfolioSaved = false;
      dialog.accept();
      return;
    case AdjustmentProblem::NoSharesLeft:
      Ui::ShowMessage(&dialog, Messages::NoSharesLeft());
      return;
    case AdjustmentProblem::TooManyShares:
      Ui::ShowMessage(&dialog, Messages::TooManyShares());
      return;
    case AdjustmentProblem::PriceOutOfRange:
      Ui::ShowMessage(&dialog, Messages::BoughtPriceOutOfRange());
      return;
  }
}
