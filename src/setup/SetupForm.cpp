/*
 * Draws the setup window and drives the interactive installation from it. The window's first show
 * queues a single start that runs the dialogs before copying, copies the files on a worker thread
 * under a copy dialog, and then shows the finish dialog. The worker reports steps and its end only
 * through queued calls, so the copy dialog and FinishCopy always run on the window's thread. The
 * copy dialog lives in copyDialog_ until the thread is joined. InstallationEnded is emitted
 * exactly once per run and closes the window.
 */
#include "SetupForm.h"

#include "DesktopDatabases.h"
#include "Dialogs.h"
#include "InstallEngine.h"
#include "Interruptions.h"
#include "SetupMessages.h"
#include "SetupPlan.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by the title label; the constructor sets it as the widget font, and both sizeHint and
// paintEvent measure with it.
QFont TitleFont() {
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  font.setPixelSize(37);
  return font;
}

}  // namespace

T3DLabel::T3DLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setFont(TitleFont());
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize T3DLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  // The 8 and 6 pixels of padding make room for the shadow, drawn 4 right and 3 down, and for the
  // light edge one pixel up.
  return {metrics.horizontalAdvance(text_) + 8, metrics.height() + 6};
}

void T3DLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font());
  // One pixel below the ascent, so the light edge drawn at baseline - 1 still starts inside the
  // widget.
  const int baseline = QFontMetrics(font()).ascent() + 1;
  // Shadow below and right, a light edge above and left, then the face.
  painter.setPen(QColor(0, 0, 0, 200));
  painter.drawText(4, baseline + 3, text_);
  painter.setPen(QColor(0x9f, 0xc4, 0xff));
  painter.drawText(0, baseline - 1, text_);
  painter.setPen(Qt::white);
  painter.drawText(1, baseline, text_);
}

TForm1::TForm1(SetupSession session) : session_(std::move(session)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(SetupPlan::MainWindowCaption());
  // Only the size before the first show, since RunInstallation maximises the window.
  resize(696, 480);
  lblTitle = new T3DLabel(SetupPlan::ProductLabel(), this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 14, 24, 14);
  layout->addWidget(lblTitle, 0, Qt::AlignLeft | Qt::AlignTop);
  // The stretch takes the spare height, keeping the title at the top of the window.
  layout->addStretch(1);
}

void TForm1::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Vertical gradient over the current height, blue at the top fading to black at the bottom,
  // repainted in full on every resize.
  QLinearGradient backdrop(0, 0, 0, height());
  backdrop.setColorAt(0.0, QColor(0, 0, 255));
  backdrop.setColorAt(1.0, Qt::black);
  painter.fillRect(rect(), backdrop);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  // The zero-delay timer lets the show event finish before modal dialogs open. The second check
  // covers several shows queuing several timers before the first of them runs.
  QTimer::singleShot(0, this, [this] {
    if (started_) return;
    connect(this, &TForm1::InstallationEnded, this, &QWidget::close);
    RunInstallation();
  });
}

TForm1::~TForm1() {
  // Closed while copying: the copy rolls back at its next step, as for Cancel.
  if (copyDialog_) copyDialog_->Cancel();
  if (copier_.joinable()) copier_.join();
}

// Sets started_ first, so later shows never queue a second run; ShowStatus records each message in
// statusMessages_ even when it is hidden at once.
void TForm1::RunInstallation() {
  started_ = true;
  showMaximized();
  ShowStatus(QStringLiteral("Preparing Zelmoor Stocks Setup..."));
  HideStatus();
  const std::optional<Choices> choices = RunDialogsBeforeCopying();
  if (!choices) {
    EndInstallation(false);
    return;
  }
  ShowStatus(QStringLiteral("Preparing to copy the files..."));
  StartCopy(*choices);
}

void TForm1::FinishCopy(const std::optional<QString>& failure) {
  // A failure while an interruption is pending means the copy rolled back as for Cancel, so the
  // thread is joined and the end is handed to EndByInterruption.
  if (failure && Interruption() != 0) {  // rolled back as for Cancel
    copier_.join();
    EndByInterruption();
  }
  // The copy may end while Cancel's question is open; that question belongs to the copy dialog, so the end
  // waits for its answer.
  if (copyDialog_->Asking()) {
    // The retry is queued and single-shot, so FinishCopy runs again once after the answer, with
    // the same failure, and no connection is left behind.
    connect(
        copyDialog_.get(), &TCopyDialog::QuestionAnswered, this, [this, failure] { FinishCopy(failure); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return;
  }
  copier_.join();
  copying_ = false;
  copyDialog_.reset();
  HideStatus();
  // The dialog reports success exactly when there is no failure text; on success it is given an
  // empty string.
  TFinishDialog finish(this, !failure, failure.value_or(QString()));
  Ui::RunModal(finish);
  if (failure) {
    EndInstallation(false);
    return;
  }
  ShowStatus(QStringLiteral("Updating the desktop's file types..."));
  Install1AfterNotifyGoodInstall();
  HideStatus();
  // Set only here, so every other ending keeps the default exit code of 1.
  exitCode_ = 0;
  EndInstallation(true);
}

void TForm1::EndInstallation(bool installed) { Q_EMIT InstallationEnded(installed); }

void TForm1::Install1AfterNotifyGoodInstall() { ::Install1AfterNotifyGoodInstall(session_.locations); }

std::optional<TForm1::Choices> TForm1::RunDialogsBeforeCopying() {
  Choices choices{session_.installFolder, session_.menuFolder};
  bool licenseAccepted = false;
  enum Stage { Welcome, License, Readme, Destination, ProgramsFolder, Done };
  // Stages advance in declaration order, so ++stage moves to the next dialog and Done ends the
  // loop.
  int stage = Welcome;
  while (stage != Done) {
    int result = QDialog::Rejected;
    switch (stage) {
      case Welcome: {
        TWelcomeDialog dialog(this);
        result = Ui::RunModal(dialog);
        break;
      }
      case License: {
        TLicenseDialog dialog(this, licenseAccepted);
        result = Ui::RunModal(dialog);
        // Each dialog's value is read back whatever button closed it, so going Back or refusing to
        // cancel shows the last entry again.
        licenseAccepted = dialog.Accepted();
        break;
      }
      case Readme: {
        TReadmeDialog dialog(this);
        result = Ui::RunModal(dialog);
        break;
      }
      case Destination: {
        TDestinationDialog dialog(this, choices.installFolder);
        result = Ui::RunModal(dialog);
        choices.installFolder = dialog.Folder();
        break;
      }
      case ProgramsFolder: {
        TProgramsFolderDialog dialog(this, choices.menuFolder);
        result = Ui::RunModal(dialog);
        choices.menuFolder = dialog.Folder();
        break;
      }
    }
    if (result == QDialog::Accepted) {
      ++stage;
    } else if (result == TSetupDialog::Back) {
      // Clamped at Welcome: Back there gives max(0, -1) = 0, which shows the welcome dialog again.
      stage = std::max(0, stage - 1);
    } else if (AskToCancel()) {
      return std::nullopt;
    }
  }
  return choices;
}

bool TForm1::AskToCancel() { return Ui::Confirm(this, Messages::SetupAskCancel()); }

void TForm1::StartCopy(const Choices& choices) {
  InstallRequest request;
  request.installFolder = choices.installFolder;
  request.menuFolder = choices.menuFolder;
  request.payloadRoot = session_.payloadRoot;
  request.locations = session_.locations;
  copyDialog_ = std::make_unique<TCopyDialog>(this);
  // Shown without a loop of its own, since this thread's loop keeps running; still nothing else may be used.
  copyDialog_->setWindowModality(Qt::ApplicationModal);
  copyDialog_->show();
  HideStatus();
  copying_ = true;
  // The dialog lives until the copier has been joined; the steps it is sent after that are dropped with it.
  copier_ = std::thread([this, request, dialog = copyDialog_.get()] {
    std::optional<QString> failure;
    try {
      InstallProduct(request, [dialog](const InstallStep& step) {
        // Each step is queued to the dialog's thread; the returned false asks InstallProduct to
        // stop when Cancel was pressed or an interruption arrived.
        QMetaObject::invokeMethod(
            dialog, [dialog, step] { dialog->ShowStep(step); }, Qt::QueuedConnection);
        return !dialog->CancelRequested() && Interruption() == 0;
      });
    } catch (const AppError& error) {
      failure = error.Message();
    } catch (const std::exception& error) {
      failure = QString::fromLocal8Bit(error.what());
    }
    // Sent whether the copy succeeded or failed, so FinishCopy always runs exactly once per copy.
    QMetaObject::invokeMethod(
        this, [this, failure] { FinishCopy(failure); }, Qt::QueuedConnection);
  });
}

void TForm1::ShowStatus(const QString& message) {
  statusMessages_.append(message);
  // QPointer turns null if the dialog is destroyed, and a fresh one is then created.
  if (!status_) status_ = new TStatusDialog(this);
  status_->ShowMessage(message);
}

void TForm1::HideStatus() {
  if (status_) status_->hide();
}
