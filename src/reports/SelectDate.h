#pragma once

// The small dialog that asks for the day of the past quotes report. Its result is the portfolio-wide
// PastQuoteDate: the chosen whole day for "OK", 0 for "Cancel" and for closing the dialog any other way
// (its close box or Escape), so that a closed dialog never runs the report for an older choice.

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPushButton;
struct Locale;
struct TGlobals;

class TfrmSelectDate : public QDialog {
  Q_OBJECT

 public:
  TfrmSelectDate(TGlobals& globals, QWidget* parent = nullptr);

  void done(int result) override;

  QLabel* Label1 = nullptr;
  QDateTimeEdit* TheDate = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  TGlobals& globals_;
};
