#pragma once

// "Portfolio Options": whether quotes are downloaded automatically while the portfolio is open, and how
// often (DownloadInterval, whole minutes, 0 for off).

#include "sources/QuoteSource.h"

#include <QDialog>
#include <QSpinBox>

#include <optional>

class MainServices;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A spin edit as the program has always had it: typing takes digits, signs and the decimal separator;
// the value is the text as a whole number pulled into the range, and text that is not a whole number
// counts as the minimum.
class TSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit TSpinEdit(QChar decimalSeparator, QWidget* parent = nullptr);

  // The value of the text as typed so far (what the spin edit shows once it loses the focus).
  int Value();

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  int valueFromText(const QString& text) const override;

 private:
  QChar decimalSeparator_;
};

class TfrmOptions : public QDialog {
  Q_OBJECT

 public:
  TfrmOptions(MainServices& main, QWidget* parent = nullptr);

  void FormCreate();
  void cbxAutoDownloadClick();
  void btnOKClick();
  void btnCancelClick();

  QCheckBox* cbxAutoDownload = nullptr;
  TSpinEdit* spnMinutes = nullptr;
  QLabel* Label2 = nullptr;  // "Download Every"
  QLabel* Label3 = nullptr;  // "Minutes."
  // Shown while the interval chosen would ask the quote source for more requests a day than it allows.
  QLabel* lblLimitWarning = nullptr;
  // The user's currency, the one of every total ("USD", "EUR", ...).
  QLabel* lblCurrency = nullptr;
  QLineEdit* edtCurrency = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void BuildLayout();
  void UpdateLimitWarning();
  // Stores the currency typed when it changed; false, with the reason shown, when it cannot be.
  bool SaveCurrency();

  MainServices& main_;
  // The source Get Quotes uses; none when the settings name none that can be used.
  QList<QuoteSource> order_;  // the sources downloads ask, in turn
};
