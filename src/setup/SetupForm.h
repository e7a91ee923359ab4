#pragma once

// The setup program's main window: the blue-to-black backdrop with the product's name across its top, kept
// behind the dialogs. Once shown it maximises itself and runs the installation: the dialogs before copying,
// the copy, the complete or incomplete dialog, and after a good installation the handler that updates the
// desktop and removes the older release's file type.

#include "DesktopLocations.h"
#include "SetupDialogs.h"
#include "UninstallRecord.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// What the installation starts from.
struct SetupSession {
  DesktopLocations locations;
  QString payloadRoot;
  QString installFolder;  // offered in the destination dialog
  QString menuFolder;     // offered in the Programs-menu dialog
};

// The product's name in bold, raised off the backdrop by its shadow.
class T3DLabel : public QWidget {
  Q_OBJECT
 public:
  T3DLabel(const QString& text, QWidget* parent);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(SetupSession session);

  // The whole installation, from the welcome dialog to the end; false when nothing was installed.
  bool RunInstallation();
  void Install1AfterNotifyGoodInstall();

  // True while the files are copied, when an interruption is taken as Cancel.
  bool Copying() const { return copying_; }
  // 0 after a good installation, 1 otherwise.
  int ExitCode() const { return exitCode_; }
  // The status messages shown between the stages, in order.
  const QStringList& StatusMessages() const { return statusMessages_; }

  T3DLabel* lblTitle = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Choices {
    QString installFolder;
    QString menuFolder;
  };
  std::optional<Choices> RunDialogsBeforeCopying();
  bool AskToCancel();
  // Copies with the copy dialog; the reason when the installation failed.
  std::optional<QString> CopyFiles(const Choices& choices);
  void ShowStatus(const QString& message);
  void HideStatus();

  SetupSession session_;
  QPointer<TStatusDialog> status_;
  QStringList statusMessages_;
  int exitCode_ = 1;
  bool started_ = false;
  bool copying_ = false;
};
