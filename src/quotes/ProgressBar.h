#pragma once

// The progress window of a quote download: which step is running, a bar over the symbols answered, and
// "Cancel". It is a dialog of the main window, in front of it and going with it; it shows the state the
// download is in, and after an error the error itself, until the user closes it.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmProgress : public QDialog {
  Q_OBJECT

 public:
  enum class State { Running, WaitingForDataFolder, Stopped };

  // A dialog in front of `owner` (the main window), centred over it; it frees itself when closed, by
  // "Cancel" or Escape alike.
  explicit TfrmProgress(QWidget* owner);

  // Shows the step text at once.
  void SetOperation(const QString& text);
  // The bar over the symbols of the download: how many have had their answer, of how many.
  void ShowSymbols(int answered, int total);
  // Another program holds the data folder: the download waits for it, and "Cancel" still ends it.
  void ShowWaitingForDataFolder();
  // The download ended in an error: the step stays as it was, the error takes the bar's place.
  void ShowStopped(const QString& message);
  // Brought in front of the other windows, as a second "Get Quotes" does while this download runs.
  void BringForward();
  State CurrentState() const { return state_; }

  QLabel* lblOperation = nullptr;
  QProgressBar* prgProgress = nullptr;
  QLabel* lblState = nullptr;
  QPushButton* btnCancel = nullptr;

  void btnCancelClick();

 Q_SIGNALS:
  void OperationChanged(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  State state_ = State::Running;
};
