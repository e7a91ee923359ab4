/*
 * Builds the fixed-size dialog for the past quotes day and writes its answer into the shared
 * globals when it closes. The constructor lays out a label, a calendar date editor that starts on
 * today, and OK and Cancel buttons wired to accept and reject. done then stores the chosen day as
 * a date value on acceptance, or 0 on any other result, before the dialog closes.
 */
#include "SelectDate.h"

#include "Dialogs.h"

#include "base/Clock.h"
#include "base/DateTime.h"
#include "portfolio/Portfolio.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

TfrmSelectDate::TfrmSelectDate(TGlobals& globals, QWidget* parent) : QDialog(parent), globals_(globals) {
  setObjectName(QStringLiteral("frmSelectDate"));
  Ui::SetHelpTopic(*this, QStringLiteral("ReportPastQuotes"));
  setWindowTitle(QStringLiteral("Select Date"));
  setFixedSize(213, 90);

  Label1 = new QLabel(QStringLiteral("Show quotes from this date:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 8, 197, 16);

  TheDate = new QDateTimeEdit(this);
  TheDate->setObjectName(QStringLiteral("TheDate"));
  TheDate->setDisplayFormat(globals.UserLocale.ShortDateFormat);
  TheDate->setCalendarPopup(true);
  TheDate->setDate(Clock::Today());
  // As high as its text needs, should the font need more than the form's 22 pixels.
  TheDate->setGeometry(8, 28, 197, std::max(22, TheDate->minimumSizeHint().height()));

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(34, 58, 70, 25);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(110, 58, 70, 25);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectDate::done(int result) {
  // done runs for accept, reject and every other way of closing, so the value is stored here
  // rather than in the button handlers.
  globals_.PastQuoteDate = result == QDialog::Accepted ? DateToValue(TheDate->date()) : 0;
  QDialog::done(result);
}
