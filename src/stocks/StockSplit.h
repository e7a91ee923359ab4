#pragma once

// "Stock Split": rescales the shares of the stock at SelectedStockIndex by a ratio and spreads the same
// total cost over the new number of shares.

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

  void btnOKClick();

  QLabel* lblStockName = nullptr;
  QLineEdit* edtLeftNumber = nullptr;   // new shares
  QLineEdit* edtRightNumber = nullptr;  // old shares
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  MainServices& main_;
  StockPtr stock_;
};
