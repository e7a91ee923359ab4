#pragma once

// "Manual Enter": a price and a change typed for a chosen day, stored in the quote history of the stock at
// SelectedStockIndex among its entries by day.

#include "portfolio/Portfolio.h"

#include <QDialog>

class MainServices;
class QDateEdit;
class QLineEdit;
class QPushButton;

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

  MainServices& main_;
  StockPtr stock_;
};
