/*
 * The setup program's wizard pages, all built on TSetupDialog. It lays out the side picture and a
 * heading, a body that subclasses fill through Body and AddText, and the Back, Next and Cancel
 * row. A page ends with the result Accepted for Next, Rejected for Cancel or Back (2). Next first
 * calls the virtual CheckEntries, so a page that finds a problem stays open. The destination and
 * menu-folder pages check their entries with CheckInstallFolder and CheckMenuFolder. TCopyDialog
 * shows InstallStep progress and turns Cancel into a flag for the copy's thread. TFinishDialog
 * reports the outcome, and TStatusDialog shows a busy message between pages.
 */
#include "SetupDialogs.h"

#include "Dialogs.h"
#include "SetupMessages.h"
#include "SetupPlan.h"
#include "SidePicture.h"
#include "base/BaseMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

// Every page gets this fixed size in the TSetupDialog constructor, so one page replaces another at
// the same size.
constexpr int kDialogWidth = 600;
constexpr int kDialogHeight = 372;

QString ProductLabel() { return SetupPlan::ProductLabel(); }

// The edit is created without a parent and is owned by the dialog once it is added to the body
// layout.
QPlainTextEdit* ReadOnlyText(const QString& name, const QString& text) {
  auto* edit = new QPlainTextEdit;
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setPlainText(text);
  return edit;
}

// The nearest folder of `path` that exists, for the free space of its drive.
QString ExistingAncestor(QString path) {
  // Walks up the parents until one is an existing folder. For example, "/opt/new/zs" with only
  // /opt present gives "/opt". The root is its own parent, which ends the loop, and an empty path
  // stays empty.
  while (!path.isEmpty() && !QFileInfo(path).isDir()) {
    const QString parent = QFileInfo(path).path();
    if (parent == path) break;
    path = parent;
  }
  return path;
}

}  // namespace

TSetupDialog::TSetupDialog(QWidget* parent, const QString& name, const QString& caption, const QString& heading)
    : QDialog(parent) {
  setObjectName(name);
  setWindowTitle(caption);
  // The window has only a title and a close button. Closing it goes to reject, as Cancel does.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kDialogWidth, kDialogHeight);

  imgSide = new QLabel;
  imgSide->setObjectName(QStringLiteral("imgSide"));
  imgSide->setPixmap(SetupSidePicture());
  imgSide->setFixedSize(117, 290);
  imgSide->setFrameStyle(QFrame::NoFrame);

  lblHeading = new QLabel(heading);
  lblHeading->setObjectName(QStringLiteral("lblHeading"));
  lblHeading->setWordWrap(true);
  QFont headingFont = lblHeading->font();
  headingFont.setBold(true);
  // The heading is bold and 15% larger than the label's default font.
  headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
  lblHeading->setFont(headingFont);

  body_ = new QVBoxLayout;
  body_->setSpacing(8);
  body_->addWidget(lblHeading);

  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  top->addWidget(imgSide, 0, Qt::AlignTop);
  top->addLayout(body_, 1);

  auto* rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);

  btnBack = new QPushButton(QStringLiteral("< &Back"));
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnNext = new QPushButton(QStringLiteral("&Next >"));
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnNext->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addSpacing(10);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 10);
  layout->addLayout(top, 1);
  layout->addWidget(rule);
  layout->addLayout(buttons);

  // Back ends the page with the custom result 2, kept apart from Rejected (0) and Accepted (1).
  connect(btnBack, &QPushButton::clicked, this, [this] { done(Back); });
  connect(btnNext, &QPushButton::clicked, this, [this] {
    // The virtual CheckEntries reaches the subclass here because it runs on a click, after
    // construction has finished.
    if (CheckEntries()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLabel* TSetupDialog::AddText(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  body_->addWidget(label);
  return label;
}

TWelcomeDialog::TWelcomeDialog(QWidget* parent)
    : TSetupDialog(parent, QStringLiteral("dlgWelcome"), QStringLiteral("Welcome"),
                   QStringLiteral("Welcome to the %1 Setup program.").arg(ProductLabel())) {
  AddText(QStringLiteral("This program will install %1 on your computer.").arg(ProductLabel()));
  AddText(
      QStringLiteral("It is strongly recommended that you close Zelmoor Stocks and any other programs you "
                     "are running before you go on."));
  AddText(QStringLiteral("Click Next to continue, or Cancel to leave Setup without installing anything."));
  Body()->addStretch(1);
  // The welcome page is the first, so it has nothing to go back to.
  btnBack->setEnabled(false);
}

TLicenseDialog::TLicenseDialog(QWidget* parent, bool accepted)
    : TSetupDialog(parent, QStringLiteral("dlgLicense"), QStringLiteral("License Agreement"),
                   QStringLiteral("Please read the following license agreement carefully.")) {
  txtLicense = ReadOnlyText(QStringLiteral("txtLicense"), SetupPlan::LicenseParagraphs().join(QStringLiteral("\n\n")));
  txtLicense->setWordWrapMode(QTextOption::WordWrap);
  Body()->addWidget(txtLicense, 1);
  rbAccept = new QRadioButton(QStringLiteral("I &accept the terms of the license agreement"));
  rbAccept->setObjectName(QStringLiteral("rbAccept"));
  rbDecline = new QRadioButton(QStringLiteral("I &do not accept the terms of the license agreement"));
  rbDecline->setObjectName(QStringLiteral("rbDecline"));
  Body()->addWidget(rbAccept);
  Body()->addWidget(rbDecline);
  (accepted ? rbAccept : rbDecline)->setChecked(true);
  btnNext->setEnabled(accepted);
  // Next follows the accept button: choosing Decline turns Accept off, and the toggle to false
  // disables Next.
  connect(rbAccept, &QRadioButton::toggled, btnNext, &QPushButton::setEnabled);
}

bool TLicenseDialog::Accepted() const { return rbAccept->isChecked(); }

TReadmeDialog::TReadmeDialog(QWidget* parent)
    : TSetupDialog(parent, QStringLiteral("dlgReadme"), QStringLiteral("Readme Information"),
                   QStringLiteral("Please read the following information about Zelmoor Stocks.")) {
  txtReadme = ReadOnlyText(QStringLiteral("txtReadme"), SetupPlan::ReadmeLines().join(QLatin1Char('\n')));
  // Lines are not wrapped, so the readme keeps the line layout it was written with.
  txtReadme->setLineWrapMode(QPlainTextEdit::NoWrap);
  Body()->addWidget(txtReadme, 1);
}

TDestinationDialog::TDestinationDialog(QWidget* parent, const QString& folder)
    : TSetupDialog(parent, QStringLiteral("dlgDestination"), QStringLiteral("Choose Destination Location"),
                   QStringLiteral("Choose the folder in which Setup will install Zelmoor Stocks.")) {
  AddText(QStringLiteral("Setup will install Zelmoor Stocks in the folder below."));
  AddText(
      QStringLiteral("To install in this folder, click Next.  To install in a different folder, type its "
                     "path or click Browse and choose another folder."));
  Body()->addStretch(1);
  auto* group = new QGroupBox(QStringLiteral("Destination Folder"));
  edtDestination = new QLineEdit(folder);
  edtDestination->setObjectName(QStringLiteral("edtDestination"));
  btnBrowse = new QPushButton(QStringLiteral("B&rowse..."));
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  lblSpace = new QLabel;
  lblSpace->setObjectName(QStringLiteral("lblSpace"));
  auto* row = new QHBoxLayout;
  row->addWidget(lblSpace, 1);
  row->addWidget(btnBrowse);
  auto* column = new QVBoxLayout(group);
  column->addWidget(edtDestination);
  column->addLayout(row);
  Body()->addWidget(group);
  connect(btnBrowse, &QPushButton::clicked, this, &TDestinationDialog::btnBrowseClick);
  // The free space is shown again after every change to the text.
  connect(edtDestination, &QLineEdit::textChanged, this, &TDestinationDialog::ShowSpace);
  // The cursor is put at the start so that a long path shows its beginning.
  edtDestination->setCursorPosition(0);
  ShowSpace();
}

// Trims and cleans the entry, so "/opt//zs/" gives "/opt/zs". CheckEntries checks the trimmed text
// before cleaning.
QString TDestinationDialog::Folder() const { return QDir::cleanPath(edtDestination->text().trimmed()); }

bool TDestinationDialog::CheckEntries() {
  const auto problem = CheckInstallFolder(edtDestination->text().trimmed());
  if (problem) Ui::ShowMessage(this, *problem);
  return !problem;
}

void TDestinationDialog::btnBrowseClick() {
  // Browse opens at the nearest existing folder of the entry, because the destination itself
  // usually does not exist yet. A cancelled chooser leaves the entry unchanged.
  const auto chosen = Ui::GetExistingDirectory(this, ExistingAncestor(Folder()));
  if (!chosen) return;
  // Like most installers, a chosen parent folder gets the product's own folder inside it.
  QString folder = QDir::cleanPath(*chosen);
  // Choosing "/opt" adds FolderBelowProgramsRoot below it. A folder whose name is already the
  // product name is kept as chosen.
  if (QFileInfo(folder).fileName() != SetupPlan::ProductName()) {
    folder = QDir::cleanPath(folder + QLatin1Char('/') + SetupPlan::FolderBelowProgramsRoot());
  }
  edtDestination->setText(folder);
}

void TDestinationDialog::ShowSpace() {
  // When QStorageInfo is not valid for the nearest existing folder, the label is cleared instead
  // of showing a size.
  const QStorageInfo drive(ExistingAncestor(Folder()));
  lblSpace->setText(drive.isValid() ? QStringLiteral("Space available on the drive: %1")
                                          .arg(QLocale().formattedDataSize(drive.bytesAvailable(), 1,
                                                                           QLocale::DataSizeTraditionalFormat))
                                    : QString());
}

TProgramsFolderDialog::TProgramsFolderDialog(QWidget* parent, const QString& folder)
    : TSetupDialog(parent, QStringLiteral("dlgProgramsFolder"), QStringLiteral("Select Program Folder"),
                   QStringLiteral("Choose the Programs menu folder for the Zelmoor Stocks shortcuts.")) {
  AddText(
      QStringLiteral("Setup will add the shortcuts of Zelmoor Stocks to the applications menu folder below, "
                     "in a folder \"Zelmoor Stocks\" of its own.  You may type a new folder name.  Click "
                     "Next to continue."));
  Body()->addStretch(1);
  auto* label = new QLabel(QStringLiteral("&Program Folder:"));
  edtFolder = new QLineEdit(folder);
  edtFolder->setObjectName(QStringLiteral("edtFolder"));
  label->setBuddy(edtFolder);
  Body()->addWidget(label);
  Body()->addWidget(edtFolder);
  Body()->addStretch(2);
}

QString TProgramsFolderDialog::Folder() const { return edtFolder->text().trimmed(); }

bool TProgramsFolderDialog::CheckEntries() {
  const auto problem = CheckMenuFolder(Folder());
  if (problem) Ui::ShowMessage(this, *problem);
  return !problem;
}

TCopyDialog::TCopyDialog(QWidget* parent)
    : TSetupDialog(parent, QStringLiteral("dlgCopy"), QStringLiteral("Setup Status"),
                   QStringLiteral("Setup is installing Zelmoor Stocks.")) {
  AddText(QStringLiteral("Please wait while the files are copied and the shortcuts are created."));
  Body()->addStretch(1);
  lblStep = new QLabel;
  lblStep->setObjectName(QStringLiteral("lblStep"));
  prgCopy = new QProgressBar;
  prgCopy->setObjectName(QStringLiteral("prgCopy"));
  // The range 0..1 with value 0 shows an empty bar until the first ShowStep sets the real count.
  prgCopy->setRange(0, 1);
  prgCopy->setValue(0);
  Body()->addWidget(lblStep);
  Body()->addWidget(prgCopy);
  Body()->addStretch(2);
  // During the copy only Cancel works.
  btnBack->setEnabled(false);
  btnNext->setEnabled(false);
}

void TCopyDialog::ShowStep(const InstallStep& step) {
  lblStep->setText(step.description);
  // Step 3 of 10 fills 30% of the bar. The final call, with number equal to count, fills it
  // completely.
  prgCopy->setRange(0, step.count);
  prgCopy->setValue(step.number);
}

void TCopyDialog::reject() {
  // Cancel, Escape and the close button all come here, and the dialog is never closed by them. A
  // repeat while the question is open, or after a cancel was already requested, is ignored.
  if (cancelRequested_ || asking_) return;
  asking_ = true;
  const bool cancel = Ui::Confirm(this, Messages::SetupAskCancel());
  asking_ = false;
  // Answering no leaves the flag unset, so the copy goes on.
  if (cancel) cancelRequested_ = true;
  // Emitted after either answer, once asking_ is false again.
  Q_EMIT QuestionAnswered();
}

TFinishDialog::TFinishDialog(QWidget* parent, bool installed, const QString& reason)
    : TSetupDialog(parent, installed ? QStringLiteral("dlgComplete") : QStringLiteral("dlgIncomplete"),
                   installed ? QStringLiteral("Setup Complete") : QStringLiteral("Setup Incomplete"),
                   installed ? QStringLiteral("Setup has finished installing %1.").arg(ProductLabel())
                             : QStringLiteral("Setup could not install %1.").arg(ProductLabel())) {
  if (installed) {
    AddText(
        QStringLiteral("You can start Zelmoor Stocks from the \"Zelmoor Stocks\" folder of your applications "
                       "menu or from the launcher on your desktop.  Portfolio files (.sjp) now open in "
                       "Zelmoor Stocks."));
  } else {
    // The reason is formatted by ErrorReportText and made selectable with the mouse so that it can
    // be copied.
    QLabel* why = AddText(Messages::ErrorReportText(reason));
    why->setObjectName(QStringLiteral("lblReason"));
    why->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AddText(
        QStringLiteral("Nothing was changed on your computer.  You may run Setup again once the problem is "
                       "solved."));
  }
  AddText(QStringLiteral("Click Finish to leave Setup."));
  Body()->addStretch(1);
  // Next becomes Finish and accepts the page. With Back and Cancel hidden, only Finish or the
  // title bar's close button remain.
  btnNext->setText(QStringLiteral("&Finish"));
  btnBack->hide();
  btnCancel->hide();
}

TStatusDialog::TStatusDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgStatus"));
  setWindowTitle(SetupPlan::ApplicationTitle());
  setFixedSize(380, 96);
  lblStatus = new QLabel;
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setAlignment(Qt::AlignCenter);
  lblStatus->setWordWrap(true);
  auto* busy = new QProgressBar;
  busy->setRange(0, 0);  // moves without a measure
  busy->setTextVisible(false);
  busy->setFixedHeight(14);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblStatus);
  layout->addWidget(busy);
}

void TStatusDialog::ShowMessage(const QString& message) {
  lblStatus->setText(message);
  // raise brings the box to the front even when it was already visible.
  show();
  raise();
  // Painted now, without letting other events run: the work that follows holds the window's thread.
  repaint();
}
