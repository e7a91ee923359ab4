#pragma once

// "Stock Split": rescales the shares of the stock at SelectedStockIndex by a ratio and spreads the same
// total cost over the new number of shares.

#include "history/SplitOffers.h"
#include "portfolio/Portfolio.h"

#include <QDialog>

class MainServices;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmStockSplit : public QDialog {
  Q_OBJECT

 public:
  TfrmStockSplit(MainServices& main, QWidget* parent = nullptr);
  // A split a quote source reported for `stock`: the window says so, with its ratio filled in.
  TfrmStockSplit(MainServices& main, StockPtr stock, const ReportedSplit& reported, QWidget* parent = nullptr);

  void btnOKClick();

  QLabel* lblStockName = nullptr;
  QLineEdit* edtLeftNumber = nullptr;   // new shares
  QLineEdit* edtRightNumber = nullptr;  // old shares
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* lblReported = nullptr;  // only for a split a source reported

 private:
  void BuildForm(const QString& reported);

  MainServices& main_;
  StockPtr stock_;
};

namespace Stocks {
// Offers each split, in turn, through the Stock Split window of its stock (a symbol no stock of the portfolio
// holds is passed over) and remembers it as offered, whether the user confirmed or declined it.
void OfferReportedSplits(MainServices& main, const QList<ReportedSplit>& splits);
}  // namespace Stocks
