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

#include <memory>
#include <optional>
#include <thread>

class TCopyDialog;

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
  ~TForm1() override;

  // Starts the whole installation, from the welcome dialog to the end, which `InstallationEnded` tells. The
  // files are copied on a thread of their own, so the window keeps answering and Cancel works meanwhile.
  void RunInstallation();
  void Install1AfterNotifyGoodInstall();

  // True while the files are copied, when an interruption is taken as Cancel.
  bool Copying() const { return copying_; }
  // 0 after a good installation, 1 otherwise.
  int ExitCode() const { return exitCode_; }
  // The status messages shown between the stages, in order.
  const QStringList& StatusMessages() const { return statusMessages_; }

  T3DLabel* lblTitle = nullptr;

 Q_SIGNALS:
  // False when nothing was installed.
  void InstallationEnded(bool installed);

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
  // Starts the copy under the copy dialog; FinishCopy follows in this thread with the reason of a failure.
  void StartCopy(const Choices& choices);
  void FinishCopy(const std::optional<QString>& failure);
  void EndInstallation(bool installed);
  void ShowStatus(const QString& message);
  void HideStatus();

  SetupSession session_;
  QPointer<TStatusDialog> status_;
  QStringList statusMessages_;
  int exitCode_ = 1;
  bool started_ = false;
  bool copying_ = false;
  std::unique_ptr<TCopyDialog> copyDialog_;
  std::thread copier_;
};
