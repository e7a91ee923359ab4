#pragma once

// "Add Stock To List": adds a stock, or edits the stock at SelectedStockIndex (when it is not -1).

#include "portfolio/Portfolio.h"

#include <QDialog>

class MainServices;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmAddStock : public QDialog {
  Q_OBJECT

 public:
  TfrmAddStock(MainServices& main, QWidget* parent = nullptr);

  // Checks the fields and stores the stock; a field that is wrong keeps the dialog open.
  void btnOKClick();

  QLineEdit* edtStockName = nullptr;
  QLineEdit* edtStockSymbol = nullptr;
  QLineEdit* edtBuyPrice = nullptr;
  QLineEdit* edtAmountOwned = nullptr;
  QLineEdit* edtCurrency = nullptr;
  QLabel* lblPriceUnit = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void BuildLayout();
  void FillFromStock();
  void ShowPriceUnit();
  // The unit typed, stored beside the symbol's history when it differs from what is stored there; false
  // (after a message) when the code is unknown or cannot be stored.
  bool StoreCurrency(const QString& symbol);

  MainServices& main_;
  StockPtr stock_;  // the stock edited; null when adding
  QString userCurrency_;
  QLabel* priceSign_ = nullptr;
};
