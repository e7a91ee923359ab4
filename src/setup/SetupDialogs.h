#pragma once

// The setup program's dialogs: every one shows the side picture on the left, a heading and its content on
// the right, and the buttons Back, Next and Cancel below.

#include "InstallEngine.h"

#include <QDialog>
#include <QString>

#include <atomic>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class TSetupDialog : public QDialog {
  Q_OBJECT

 public:
  // Results of a dialog besides Accepted (Next, Finish) and Rejected (Cancel).
  static constexpr int Back = 2;

  TSetupDialog(QWidget* parent, const QString& name, const QString& caption, const QString& heading);

  QLabel* imgSide = nullptr;
  QLabel* lblHeading = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  QVBoxLayout* Body() const { return body_; }
  QLabel* AddText(const QString& text);
  // Next checks the dialog's entries first; a dialog that finds a problem shows it and stays open.
  virtual bool CheckEntries() { return true; }

 private:
  QVBoxLayout* body_ = nullptr;
};

class TWelcomeDialog : public TSetupDialog {
  Q_OBJECT
 public:
  explicit TWelcomeDialog(QWidget* parent);
};

class TLicenseDialog : public TSetupDialog {
  Q_OBJECT
 public:
  TLicenseDialog(QWidget* parent, bool accepted);
  bool Accepted() const;

  QPlainTextEdit* txtLicense = nullptr;
  QRadioButton* rbAccept = nullptr;
  QRadioButton* rbDecline = nullptr;
};

class TReadmeDialog : public TSetupDialog {
  Q_OBJECT
 public:
  explicit TReadmeDialog(QWidget* parent);

  QPlainTextEdit* txtReadme = nullptr;
};

class TDestinationDialog : public TSetupDialog {
  Q_OBJECT
 public:
  TDestinationDialog(QWidget* parent, const QString& folder);
  QString Folder() const;

  QLineEdit* edtDestination = nullptr;
  QPushButton* btnBrowse = nullptr;
  QLabel* lblSpace = nullptr;

 protected:
  bool CheckEntries() override;

 private:
  void btnBrowseClick();
  void ShowSpace();
};

class TProgramsFolderDialog : public TSetupDialog {
  Q_OBJECT
 public:
  TProgramsFolderDialog(QWidget* parent, const QString& folder);
  QString Folder() const;

  QLineEdit* edtFolder = nullptr;

 protected:
  bool CheckEntries() override;
};

// Shown while the files are copied; Cancel asks first and then stops the copy at the next step.
class TCopyDialog : public TSetupDialog {
  Q_OBJECT
 public:
  explicit TCopyDialog(QWidget* parent);
  void ShowStep(const InstallStep& step);
  // Read by the copy's own thread.
  bool CancelRequested() const { return cancelRequested_; }
  // Cancels without asking, as when the setup's window goes away during the copy.
  void Cancel() { cancelRequested_ = true; }
  // True while Cancel's question is open; QuestionAnswered follows once it has closed.
  bool Asking() const { return asking_; }

  QLabel* lblStep = nullptr;
  QProgressBar* prgCopy = nullptr;

 Q_SIGNALS:
  void QuestionAnswered();

 protected:
  void reject() override;

 private:
  std::atomic<bool> cancelRequested_ = false;
  bool asking_ = false;
};

// The end of the setup: installed, or not installed and why.
class TFinishDialog : public TSetupDialog {
  Q_OBJECT
 public:
  TFinishDialog(QWidget* parent, bool installed, const QString& reason);
};

// The small box that tells what the setup is doing between its dialogs.
class TStatusDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TStatusDialog(QWidget* parent);
  void ShowMessage(const QString& message);

  QLabel* lblStatus = nullptr;
};
