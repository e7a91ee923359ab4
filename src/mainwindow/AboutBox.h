#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The program's version, "1.0.0.32" for this release; empty when the program carries none.
QString GetVersionString();

// "About Zelmoor Stocks".
class TfrmAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAboutBox(QWidget* parent = nullptr);

  QLabel* lblVersion = nullptr;
  QLabel* lblURL = nullptr;
  QPushButton* btnOK = nullptr;
};
