#pragma once

// The "Past prices" page of the Quote Source editor: the history request of a description, field by field.
// Every text and place empty means the source gives no past prices.

#include "sources/HistoryRequest.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class QuoteSourceHistoryPage : public QWidget {
  Q_OBJECT

 public:
  explicit QuoteSourceHistoryPage(QWidget* parent = nullptr);

  void Show(const std::optional<HistoryRequest>& history);
  // The request as typed; none when every field is empty.
  std::optional<HistoryRequest> Request() const;
  // What keeps the typed request from being read as a description's history block, or empty.
  QString Problem(const QString& sourceName) const;

  // The items of the date choices: {from} and {to}, and the days of the answer.
  enum DatesKind { UnixSeconds, Dates };

  QLineEdit* edtHistoryUrl = nullptr;
  QComboBox* cbxWindowDates = nullptr;
  QLineEdit* edtWindowDateFormat = nullptr;
  QSpinBox* spnMostDays = nullptr;
  QComboBox* cbxShape = nullptr;  // in the order of HistoryAnswerShape
  QLineEdit* edtHistoryRecords = nullptr;
  QLineEdit* edtDay = nullptr;
  QLineEdit* edtClose = nullptr;
  QComboBox* cbxDays = nullptr;
  QLineEdit* edtDayFormats = nullptr;  // alternatives separated by "|"
  QLineEdit* edtTimeZoneAt = nullptr;
  QLineEdit* edtHistoryTimeZone = nullptr;
  QLineEdit* edtCloseTimeAt = nullptr;
  QLineEdit* edtCloseTime = nullptr;
  QLineEdit* edtRunningTimeAt = nullptr;
  QLineEdit* edtCurrencyAt = nullptr;
  QLineEdit* edtSplits = nullptr;
  QLineEdit* edtDividends = nullptr;
  QCheckBox* chkSplitAdjusted = nullptr;
  QLineEdit* edtNote = nullptr;

 private:
  QList<QLineEdit*> TextFields() const;
  bool Empty() const;
  void ShowDateChoices();
};
