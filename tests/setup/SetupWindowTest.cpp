// The setup program's window and dialogs, driven as a user would: each dialog is answered through the dialog
// seam, and the installation goes into a throw-away home.

#include "Dialogs.h"
#include "InstallationWait.h"
#include "SetupForm.h"
#include "SetupMessages.h"
#include "SetupPlan.h"
#include "SetupSandbox.h"
#include "TestSupport.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using SetupTest::Sandbox;
using TestSupport::Child;
using TestSupport::Click;

// Each test gets a fresh sandbox; shown collects the object name of every dialog answered through
// Expect, in the order they appeared.
class SetupWindow : public TestSupport::UiFixture {
 protected:
  // The default install folder is derived from the sandbox's user locations, so it lies under the
  // sandbox home, as the full-install test checks.
  SetupSession Session() const {
    SetupSession session;
    session.locations = sandbox.Locations();
    session.payloadRoot = sandbox.payload;
    session.installFolder = DefaultInstallFolder(session.locations);
    session.menuFolder = SetupPlan::DefaultMenuFolder();
    return session;
  }

  // Answers the next dialog: checks it is the one expected and has the side picture, then does `act`.
  void Expect(const QString& name, std::function<void(QDialog&)> act) {
    // Handlers are queued in call order, so a test lists its Expect calls in the order the dialogs
    // should appear. The name is recorded before the checks, so even an unexpected dialog shows up
    // in shown.
    UiTest::QueueModal([this, name, act](QDialog& dialog) {
      shown.append(dialog.objectName());
      EXPECT_EQ(dialog.objectName(), name);
      auto* side = dialog.findChild<QLabel*>(QStringLiteral("imgSide"));
      // The null check comes first, so a dialog without the picture fails the expectation instead
      // of crashing.
      EXPECT_TRUE(side && side->pixmap().size() == QSize(117, 290)) << name.toStdString();
      act(dialog);
    });
  }
  // Should the dialogs go wrong, the first unexpected Cancel ends the setup instead of asking for ever.
  void EndOnSurprise() { UiTest::QueueConfirm(true); }

  void Next(const QString& name) {
    Expect(name, [](QDialog& dialog) { Click(&dialog, QStringLiteral("btnNext")); });
  }

  Sandbox sandbox;
  QStringList shown;
};

TEST_F(SetupWindow, TheWindowBehindTheDialogs) {
  // Only the constructed form is checked here; RunToEnd is never called, so no dialog is shown.
  TForm1 form(Session());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Marquill Install"));
  EXPECT_EQ(form.size(), QSize(696, 480));
  EXPECT_EQ(form.lblTitle->text(), QStringLiteral("Zelmoor Stocks 1.0.0.32"));
  EXPECT_TRUE(form.lblTitle->font().bold());
  EXPECT_EQ(form.lblTitle->font().pixelSize(), 37);
}

TEST_F(SetupWindow, TheDialogsInTheirOrderInstallTheProgram) {
  Next(QStringLiteral("dlgWelcome"));
  Expect(QStringLiteral("dlgLicense"), [](QDialog& dialog) {
    auto* next = Child<QPushButton>(&dialog, QStringLiteral("btnNext"));
    EXPECT_FALSE(next->isEnabled());  // the licence must be accepted first
    // Three blank-line breaks mean the licence has four paragraphs.
    EXPECT_EQ(Child<QPlainTextEdit>(&dialog, QStringLiteral("txtLicense"))->toPlainText().count(QStringLiteral("\n\n")),
              3);
    Child<QRadioButton>(&dialog, QStringLiteral("rbAccept"))->click();
    EXPECT_TRUE(next->isEnabled());
    Click(&dialog, QStringLiteral("btnNext"));
  });
  Expect(QStringLiteral("dlgReadme"), [](QDialog& dialog) {
    // Compared character for character, trailing blanks at line ends included, so any change to
    // the readme text needs the same change here.
    EXPECT_EQ(Child<QPlainTextEdit>(&dialog, QStringLiteral("txtReadme"))->toPlainText(),
              QStringLiteral("Zelmoor Stocks v. 1.0.0.32\nDate: November 14, 2003\n\n"
                             "Use this program to track and manage your stock \n"
                             "portfolio.  Have your quotes downloaded from the \n"
                             "internet or enter them manually.  Generate several \n"
                             "reports, inlcuding profit/loss, single stock history, and \n"
                             "graphs.  Easy interface allows for up to 20 report \n"
                             "windows open at once.\n\nChanges This Build:\n"
                             "-  Change program name to Zelmoor Stocks."));
    Click(&dialog, QStringLiteral("btnNext"));
  });
  Expect(QStringLiteral("dlgDestination"), [this](QDialog& dialog) {
    auto* folder = Child<QLineEdit>(&dialog, QStringLiteral("edtDestination"));
    EXPECT_EQ(folder->text(), sandbox.home + QStringLiteral("/.local/opt/Zelmoor Technologies/Zelmoor Stocks"));
    // The default is replaced by the sandbox's install folder, whose path has blanks, so the file
    // check after the run looks in a known place.
    folder->setText(sandbox.installFolder);
    Click(&dialog, QStringLiteral("btnNext"));
  });
  Expect(QStringLiteral("dlgProgramsFolder"), [](QDialog& dialog) {
    auto* folder = Child<QLineEdit>(&dialog, QStringLiteral("edtFolder"));
    EXPECT_EQ(folder->text(), QStringLiteral("Zelmoor Technologies"));
    // Renaming the menu folder lets the last check confirm this answer reached the installed
    // directory entry.
    folder->setText(QStringLiteral("Finance Tools"));
    Click(&dialog, QStringLiteral("btnNext"));
  });
  Next(QStringLiteral("dlgComplete"));
  EndOnSurprise();

  TForm1 form(Session());
  EXPECT_TRUE(SetupTest::RunToEnd(form));
  EXPECT_EQ(form.ExitCode(), 0);
  EXPECT_EQ(shown, QStringList({"dlgWelcome", "dlgLicense", "dlgReadme", "dlgDestination", "dlgProgramsFolder",
                                "dlgComplete"}));
  // The window is maximized during the installation.
  EXPECT_TRUE(form.isMaximized());
  EXPECT_TRUE(form.StatusMessages().contains(QStringLiteral("Preparing to copy the files...")));
  EXPECT_TRUE(QFileInfo::exists(sandbox.installFolder + QStringLiteral("/ZelmoorStocks")));
  EXPECT_TRUE(SetupTest::ReadFile(sandbox.dataHome +
                                  QStringLiteral("/desktop-directories/zelmoor-stocks-menu-folder.directory"))
                  .contains("Name=Finance Tools\n"));
}

// Presses the copy dialog's Cancel the moment it shows, before the copy has taken its first step.
class CancelCopyOnShow : public QObject {
 protected:
  // Returning false lets the Show event reach the dialog as usual. Installed on the application,
  // the filter sees every widget's events and picks the copy dialog by object name.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("dlgCopy")) {
      Click(static_cast<QWidget*>(watched), QStringLiteral("btnCancel"));
    }
    return false;
  }
};

TEST_F(SetupWindow, CancelDuringTheCopyTakesEverythingBack) {
  Next(QStringLiteral("dlgWelcome"));
  Expect(QStringLiteral("dlgLicense"), [](QDialog& dialog) {
    Child<QRadioButton>(&dialog, QStringLiteral("rbAccept"))->click();
    Click(&dialog, QStringLiteral("btnNext"));
  });
  Next(QStringLiteral("dlgReadme"));
  Next(QStringLiteral("dlgDestination"));
  Next(QStringLiteral("dlgProgramsFolder"));
  // Answers yes to the question the copy dialog's Cancel asks.
  UiTest::QueueConfirm(true);  // the copy dialog's question
  Expect(QStringLiteral("dlgIncomplete"), [](QDialog& dialog) {
    EXPECT_TRUE(Child<QLabel>(&dialog, QStringLiteral("lblReason"))
                    ->text()
                    .contains(QStringLiteral("The installation was cancelled.")));
    Click(&dialog, QStringLiteral("btnNext"));
  });
  EndOnSurprise();

  const QStringList before = sandbox.Tree();
  CancelCopyOnShow canceller;
  qApp->installEventFilter(&canceller);
  TForm1 form(Session());
  EXPECT_FALSE(SetupTest::RunToEnd(form));
  // Removed before the checks so the filter does not outlive this test on the shared application
  // object.
  qApp->removeEventFilter(&canceller);
  EXPECT_EQ(form.ExitCode(), 1);
  EXPECT_FALSE(form.Copying());
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Confirm), std::vector<QString>{Messages::SetupAskCancel()});
  // The tree taken before the run must match again, so nothing the cancelled copy made is left
  // behind.
  EXPECT_EQ(sandbox.Tree(), before);
}

TEST_F(SetupWindow, BackKeepsTheAnswersAndCancelAsksFirst) {
  Next(QStringLiteral("dlgWelcome"));
  Expect(QStringLiteral("dlgLicense"), [](QDialog& dialog) {
    Child<QRadioButton>(&dialog, QStringLiteral("rbAccept"))->click();
    Click(&dialog, QStringLiteral("btnNext"));
  });
  // Back from the readme must return to the licence with its earlier answer still selected.
  Expect(QStringLiteral("dlgReadme"), [](QDialog& dialog) { Click(&dialog, QStringLiteral("btnBack")); });
  Expect(QStringLiteral("dlgLicense"), [](QDialog& dialog) {
    EXPECT_TRUE(Child<QRadioButton>(&dialog, QStringLiteral("rbAccept"))->isChecked());
    Click(&dialog, QStringLiteral("btnNext"));
  });
  Next(QStringLiteral("dlgReadme"));
  Expect(QStringLiteral("dlgDestination"), [](QDialog& dialog) { Click(&dialog, QStringLiteral("btnCancel")); });
  // Declining the question shows the destination dialog again, which is why it is expected twice.
  UiTest::QueueConfirm(false);  // stays
  Expect(QStringLiteral("dlgDestination"), [](QDialog& dialog) { Click(&dialog, QStringLiteral("btnCancel")); });
  // The second Cancel is confirmed and ends the setup, so both questions carry the same text.
  UiTest::QueueConfirm(true);

  const QStringList before = sandbox.Tree();
  TForm1 form(Session());
  EXPECT_FALSE(SetupTest::RunToEnd(form));
  EXPECT_EQ(form.ExitCode(), 1);
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Confirm),
            std::vector<QString>(2, QStringLiteral("Setup is not complete.  Are you sure you want to cancel the "
                                                   "installation of Zelmoor Stocks?")));
  EXPECT_EQ(sandbox.Tree(), before);
}

TEST_F(SetupWindow, ADestinationThatCannotWorkKeepsTheDialogOpen) {
  Next(QStringLiteral("dlgWelcome"));
  Expect(QStringLiteral("dlgLicense"), [](QDialog& dialog) {
    Child<QRadioButton>(&dialog, QStringLiteral("rbAccept"))->click();
    Click(&dialog, QStringLiteral("btnNext"));
  });
  Next(QStringLiteral("dlgReadme"));
  Expect(QStringLiteral("dlgDestination"), [this](QDialog& dialog) {
    auto* folder = Child<QLineEdit>(&dialog, QStringLiteral("edtDestination"));
    folder->setText(QStringLiteral("Zelmoor Stocks"));
    Click(&dialog, QStringLiteral("btnNext"));
    // A relative path is refused with a message, and the dialog is neither accepted nor closed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);  // still open
    // Browse puts the product's folder inside the folder chosen.
    UiTest::QueueExistingDirectory(sandbox.Path(QStringLiteral("Programs")));
    Click(&dialog, QStringLiteral("btnBrowse"));
    EXPECT_EQ(folder->text(), sandbox.Path(QStringLiteral("Programs/Zelmoor Technologies/Zelmoor Stocks")));
    // A folder that cannot be made ends the installation at the incomplete dialog.
    SetupTest::WriteFile(sandbox.Path(QStringLiteral("Programs")), "a file in the way");
    Click(&dialog, QStringLiteral("btnNext"));
  });
  Next(QStringLiteral("dlgProgramsFolder"));
  Expect(QStringLiteral("dlgIncomplete"), [this](QDialog& dialog) {
    EXPECT_TRUE(
        Child<QLabel>(&dialog, QStringLiteral("lblReason"))
            ->text()
            .startsWith(
                QStringLiteral("Cannot create the folder \"%1").arg(sandbox.Path(QStringLiteral("Programs/")))));
    Click(&dialog, QStringLiteral("btnNext"));
  });
  EndOnSurprise();

  const QStringList before = sandbox.Tree();
  TForm1 form(Session());
  EXPECT_FALSE(SetupTest::RunToEnd(form));
  EXPECT_EQ(form.ExitCode(), 1);
  EXPECT_EQ(
      UiTest::Texts(UiTest::Kind::Message),
      std::vector<QString>{QStringLiteral("\"Zelmoor Stocks\" is not a full folder path.  Please enter a path that "
                                          "begins with \"/\".")});
  // The blocking file is the only new entry; it is a file, so it has no trailing "/".
  QStringList blocked = before + QStringList{QStringLiteral("Programs")};
  blocked.sort();
  EXPECT_EQ(sandbox.Tree(), blocked);
}

}  // namespace
