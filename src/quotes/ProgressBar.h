#pragma once

// The progress window of a quote download: which step is running, a bar over the symbols answered, and
// "Cancel".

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
  // The bar over the symbols of the download: how many have had their answer, of how many.
  void ShowSymbols(int answered, int total);

  QLabel* lblOperation = nullptr;
  QProgressBar* prgProgress = nullptr;
  QPushButton* btnCancel = nullptr;

  void btnCancelClick();

 Q_SIGNALS:
  void OperationChanged(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
};
