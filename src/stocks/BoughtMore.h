#pragma once

// "Bought More Shares": adds shares bought at a price to the stock at SelectedStockIndex, whose bought
// price becomes the average price of the whole holding.

#include "portfolio/Portfolio.h"

#include <QDialog>

class MainServices;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmBoughtMore : public QDialog {
  Q_OBJECT

 public:
  TfrmBoughtMore(MainServices& main, QWidget* parent = nullptr);

  void btnOKClick();

  QLabel* lblStockName = nullptr;
  QLineEdit* edtShares = nullptr;
  QLineEdit* edtPricePerShare = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  // Which unit the price per share is in, for a stock not in the user's currency; none otherwise.
  QLabel* lblPriceUnit = nullptr;

 private:
  void AddPriceUnit(QGridLayout& fields, int row);

  MainServices& main_;
  StockPtr stock_;
};
