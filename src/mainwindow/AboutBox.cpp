/*
 * Builds the fixed-size About dialog. It shows the program icon and name, the version string built
 * into the program, the maker, a selectable web address and the licence notice, with an OK button
 * that accepts the dialog.
 */
#include "AboutBox.h"

#include "Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString GetVersionString() {
#ifdef ZELMOOR_FILE_VERSION
  // The version comes from a build-time macro; a build without that macro shows an empty version
  // label.
  return QStringLiteral(ZELMOOR_FILE_VERSION);
#else
  return QString();
#endif
}

TfrmAboutBox::TfrmAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAboutBox"));
  Ui::SetHelpTopic(*this, QStringLiteral("AboutAbout"));
  setWindowTitle(QStringLiteral("About Zelmoor Stocks"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("ProgramIcon"));
  // The icon is taken at 32 x 32 from the resources, and the label is fixed to that size so the
  // heading row cannot stretch it.
  icon->setPixmap(QIcon(QStringLiteral(":/icons/MAINICON.png")).pixmap(32, 32));
  icon->setFixedSize(32, 32);

  auto* title = new QLabel(QStringLiteral("Zelmoor Stocks"));
  title->setObjectName(QStringLiteral("ProductName"));
  QFont titleFont(QStringLiteral("Arial"), 18);
  titleFont.setBold(true);
  title->setFont(titleFont);

  QFont bold = font();
  bold.setBold(true);
  auto* versionCaption = new QLabel(QStringLiteral("Version:"));
  lblVersion = new QLabel(GetVersionString());
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblVersion->setFont(bold);
  auto* maker = new QLabel(QStringLiteral("Zelmoor Technologies"));
  maker->setObjectName(QStringLiteral("Copyright"));
  maker->setFont(bold);
  lblURL = new QLabel;
  lblURL->setObjectName(QStringLiteral("lblURL"));
  lblURL->setText(QStringLiteral("https://www.zelmoor.example/stocks"));
  // Selectable but not clickable: the address can be copied, but no browser is opened from here.
  lblURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* notice = new QLabel(QStringLiteral("Freeware: you may give it away freely, but not sell it."));
  notice->setObjectName(QStringLiteral("Comments"));

  btnOK = new QPushButton(QStringLiteral("OK"));
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // As the default button, OK is pressed by Enter, and its accept closes the dialog.
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* heading = new QHBoxLayout;
  heading->addWidget(icon);
  heading->addSpacing(10);
  heading->addWidget(title);
  heading->addStretch();

  auto* version = new QHBoxLayout;
  version->addWidget(versionCaption);
  version->addWidget(lblVersion);
  version->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(heading);
  layout->addSpacing(8);
  layout->addLayout(version);
  layout->addWidget(maker);
  layout->addWidget(lblURL);
  layout->addWidget(notice);
  layout->addSpacing(8);
  layout->addWidget(btnOK, 0, Qt::AlignHCenter);
  // Fixed to the size the layout asks for once all labels have their text, so the dialog cannot be
  // resized.
  setFixedSize(sizeHint());
}
