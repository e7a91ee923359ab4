/*
 * Builds a fixed-size, non-modal progress dialog whose label, bar, hidden state label and "Cancel"
 * button sit at set pixel positions on one sunken panel. SetOperation updates the step label and
 * passes the text on through OperationChanged. ShowSymbols rescales the bar to the symbol count.
 * ShowWaitingForDataFolder and ShowStopped record the state, and ShowStopped swaps the bar for the
 * state label. showEvent centres the dialog each time it is shown.
 */
#include "ProgressBar.h"

#include "QuoteWindowMessages.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

TfrmProgress::TfrmProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(QStringLiteral("Progress"));
  // Closing the dialog deletes it, so holders keep a QPointer and learn of the end through
  // destroyed.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setFixedSize(349, 91);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setGeometry(0, 0, 349, 91);

  lblOperation = new QLabel(QStringLiteral("TheLabel"), panel);
  lblOperation->setObjectName(QStringLiteral("lblOperation"));
  QFont labelFont(QStringLiteral("Arial"));
  labelFont.setPixelSize(16);
  labelFont.setBold(true);
  lblOperation->setFont(labelFont);
  lblOperation->setGeometry(12, 8, 325, 22);

  prgProgress = new QProgressBar(panel);
  prgProgress->setObjectName(QStringLiteral("prgProgress"));
  prgProgress->setOrientation(Qt::Horizontal);
  prgProgress->setRange(0, 100);
  prgProgress->setValue(0);
  prgProgress->setTextVisible(false);
  prgProgress->setGeometry(12, 34, 325, 16);

  // Where the bar was, once the download stopped: what stopped it.
  lblState = new QLabel(panel);
  lblState->setObjectName(QStringLiteral("lblState"));
  lblState->setGeometry(12, 32, 325, 20);
  lblState->hide();

  btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(137, 57, 75, 25);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
}

void TfrmProgress::SetOperation(const QString& text) {
  lblOperation->setText(text);
  Q_EMIT OperationChanged(text);
}

void TfrmProgress::ShowSymbols(int answered, int total) {
  // The range never drops to 0..0, which QProgressBar draws as a busy indicator: with total 0 the
  // range is 0..1, and an answered count of 5 is clamped to 1.
  prgProgress->setRange(0, std::max(total, 1));
  prgProgress->setValue(std::clamp(answered, 0, std::max(total, 1)));
  prgProgress->setFormat(QStringLiteral("%1 of %2 symbols").arg(answered).arg(total));
  prgProgress->setTextVisible(true);
}

void TfrmProgress::ShowWaitingForDataFolder() {
  state_ = State::WaitingForDataFolder;
  prgProgress->setFormat(Messages::WaitingForDataFolder());
  prgProgress->setTextVisible(true);
}

void TfrmProgress::ShowStopped(const QString& message) {
  state_ = State::Stopped;
  // Only the error's first line is shown, cut with an ellipsis to the label's width; the full
  // message goes in the tooltip.
  const QString text = Messages::DownloadStopped(message.section(QLatin1Char('\n'), 0, 0));
  lblState->setText(QFontMetrics(lblState->font()).elidedText(text, Qt::ElideRight, lblState->width()));
  lblState->setToolTip(Messages::DownloadStopped(message));
  prgProgress->hide();
  lblState->show();
}

void TfrmProgress::BringForward() {
  show();
  raise();
  activateWindow();
}

void TfrmProgress::btnCancelClick() { close(); }

void TfrmProgress::showEvent(QShowEvent* event) {
  const QWidget* owner = parentWidget();
  if (owner && owner->isVisible()) {
    // Centres over the owner when it is visible, otherwise over the screen's available area.
    move(owner->frameGeometry().center() - rect().center());
  } else if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}
