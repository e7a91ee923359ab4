#pragma once

// The progress window of a quote download: which step is running, the import's progress, and "Cancel".

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmProgress : public QWidget {
  Q_OBJECT

 public:
  // A top-level window above `owner` (the main window), centred on the screen; it frees itself when closed.
  explicit TfrmProgress(QWidget* owner);

  // Shows the step text at once.
  void SetOperation(const QString& text);

  QLabel* lblOperation = nullptr;
  QProgressBar* prgProgress = nullptr;
  QPushButton* btnCancel = nullptr;

  void btnCancelClick();

 Q_SIGNALS:
  void OperationChanged(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
};
