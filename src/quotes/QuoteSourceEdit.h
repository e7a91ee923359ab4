#pragma once

// "Quote Source": a description of a quote service, typed in a form (what to ask, and where the answer
// holds each field, and how it is asked for past prices) or as the JSON text of its file, which also holds the first
// requests and the rules that recognise the service's refusals. OK keeps the dialog open, with a message, while the
// description cannot work.

#include "sources/QuoteSource.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QuoteSourceHistoryPage;

class TfrmQuoteSourceEdit : public QDialog {
  Q_OBJECT

 public:
  // `nameTaken` says whether a name belongs to another source.
  TfrmQuoteSourceEdit(const QuoteSource& source, std::function<bool(const QString&)> nameTaken,
                      QWidget* parent = nullptr);

  // The description as the dialog holds it (after OK: as checked).
  const QuoteSource& Source() const { return draft_; }

  void btnOKClick();
  // Asks before edits are thrown away.
  void reject() override;

  // The rows of grdFields, in order.
  static QStringList FieldNames();

  QTabWidget* tabPages = nullptr;
  // Request
  QLineEdit* edtName = nullptr;
  QLineEdit* edtUrl = nullptr;
  QSpinBox* spnSymbolsPerRequest = nullptr;
  QLineEdit* edtSymbolSeparator = nullptr;
  QComboBox* cbxSymbolCase = nullptr;
  QLineEdit* edtSymbolSuffix = nullptr;
  QCheckBox* chkKeyRequired = nullptr;
  QLineEdit* edtKeyHelpUrl = nullptr;
  QSpinBox* spnPerMinute = nullptr;
  QSpinBox* spnPerDay = nullptr;
  QComboBox* cbxHttpVersion = nullptr;
  QLineEdit* edtUserAgent = nullptr;
  QPlainTextEdit* txtHeaders = nullptr;
  // Answer
  QComboBox* cbxFormat = nullptr;
  QLineEdit* edtRecords = nullptr;
  QTableWidget* grdFields = nullptr;
  QLineEdit* edtTimeZone = nullptr;
  QCheckBox* chkUnknownNoPrice = nullptr;
  QCheckBox* chkUnknownZeroPrice = nullptr;
  QLineEdit* edtUnknownPriceTexts = nullptr;
  // Past prices: the history request
  QuoteSourceHistoryPage* pagHistory = nullptr;
  // Description file
  QPlainTextEdit* txtJson = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  QWidget* BuildRequestPage();
  QWidget* BuildAnswerPage();
  void FormToDraft();
  void DraftToForm();
  // Takes the text of the JSON page into the draft; the message that says why it cannot be read, or empty.
  QString JsonToDraft();
  bool HasEdits();
  void PageChanged(int index);
  bool OnJsonPage() const;

  QuoteSource draft_;
  std::function<bool(const QString&)> nameTaken_;
  QString originalName_;
  int lastPage_ = 0;
  QByteArray originalJson_;
};
