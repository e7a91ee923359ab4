#pragma once

// "Manual Enter": a price and a change typed for a chosen day, stored in the quote history of the stock at
// SelectedStockIndex among its entries by day. For an exchange rate's pair (EURUSD=X) the price is the
// rate: it keeps six decimals, and a rate no market gives is refused with the reason.

#include "portfolio/Portfolio.h"

#include <QDialog>

class MainServices;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QDate;

class TfrmManual : public QDialog {
  Q_OBJECT

 public:
  TfrmManual(MainServices& main, QWidget* parent = nullptr);

  void FormCreate();
  // Stores the entry and closes; an empty or unreadable number keeps the dialog open without a word.
  void btnOKClick();
  void btnCancelClick();

  QDateEdit* TheDate = nullptr;
  QLineEdit* edtPrice = nullptr;
  QLineEdit* edtChange = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void BuildLayout();
  // The entry of a pair: the typed rate checked against the one before it; false, with the reason shown,
  // when it cannot be stored.
  bool EnterRate(QDate day);

  MainServices& main_;
  StockPtr stock_;
};
