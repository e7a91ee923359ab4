// Every window at a scale factor of 2 on a 1024 x 768 screen, where a window has 512 x 384 pixels of room:
// each opens within the screen (an MDI child within the part of the MDI area that shows), and no label,
// button or field is smaller than its text.

#include "HelpWindow.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "ProgressBar.h"
#include "SingleStock.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// The scale factor and the screen hold for the whole program: they are set before the application is made.
const bool scaledScreen = [] {
  qputenv("QT_SCALE_FACTOR", "2");
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZELMOOR_TEST_DATA "/screens/1024x768.json");
  return true;
}();

QString Describe(const QWidget& widget) {
  const QString name =
      widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
  return QStringLiteral("%1 %2x%3").arg(name).arg(widget.width()).arg(widget.height());
}

// How the window's frame lies beyond `room`, or nothing when it lies within.
QString Outside(const QWidget& window, const QRect& room) {
  const QRect frame = window.frameGeometry();
  if (room.contains(frame)) return {};
  return QStringLiteral("%1 at %2,%3 beyond %4x%5")
      .arg(Describe(window))
      .arg(frame.x())
      .arg(frame.y())
      .arg(room.width())
      .arg(room.height());
}

// The room a control's text needs: a label that wraps needs its height at its width, and a push button the
// room of its text and icon (the style's wish for wider buttons is no need).
QSize Needed(const QWidget& control) {
  const auto* label = qobject_cast<const QLabel*>(&control);
  if (label && label->wordWrap()) return {0, label->heightForWidth(label->width())};
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    return {button->fontMetrics().horizontalAdvance(text) + icon, button->fontMetrics().height()};
  }
  // A drop-down list shows every whole item when it opens; the chosen one may be cut in the closed box.
  if (qobject_cast<const QComboBox*>(&control)) return {0, control.minimumSizeHint().height()};
  return control.minimumSizeHint();
}

bool ShowsText(const QWidget& control) {
  return qobject_cast<const QLabel*>(&control) || qobject_cast<const QAbstractButton*>(&control) ||
         qobject_cast<const QLineEdit*>(&control) || qobject_cast<const QAbstractSpinBox*>(&control) ||
         qobject_cast<const QComboBox*>(&control);
}

// The shown controls of a window that are smaller than their text needs or lie beyond their parent. The cells and
// editors of tables and Qt's own parts of a control are left to Qt.
QStringList Clipped(const QWidget& window) {
  QStringList clipped;
  for (const QWidget* control : window.findChildren<QWidget*>()) {
    if (!control->isVisibleTo(&window) || !ShowsText(*control)) continue;
    if (control->objectName().startsWith(QLatin1String("qt_"))) continue;
    bool inTable = false;
    for (const QWidget* up = control->parentWidget(); up && up != &window; up = up->parentWidget()) {
      inTable = inTable || qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QAbstractSpinBox*>(up);
    }
    if (inTable) continue;
    const QWidget* parent = control->parentWidget();
    if (parent && !parent->rect().contains(control->geometry())) {
      clipped.append(QStringLiteral("%1 beyond its parent %2").arg(Describe(*control), Describe(*parent)));
    }
    const QSize needed = Needed(*control);
    if (needed.width() > control->width() || needed.height() > control->height()) {
      clipped.append(QStringLiteral("%1 needs %2x%3").arg(Describe(*control)).arg(needed.width()).arg(needed.height()));
    }
  }
  return clipped;
}

class ScaledWindowsTest : public TestSupport::UiFixture {
 protected:
  TestSupport::TempFolder app;
  TestSupport::TempFolder data;
  std::unique_ptr<TfrmMainMenu> main;

  void SetUp() override {
    UiFixture::SetUp();
    qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
    main = TestSupport::StartMainWindow(app.Path());
    TestSupport::ShowMainWindow(*main);
    TestSupport::AddStockTo(
        *main, "Acme Widgets International Holdings and Consolidated Manufacturing of North America", "ACMW");
    SelectTheStock();
  }
  // Every command that closes a dialog refreshes the stock list, which then has nothing selected.
  void SelectTheStock() {
    main->lstStocks->setCurrentRow(0);
    main->lstStocks->item(0)->setSelected(true);
  }
  void TearDown() override {
    main.reset();
    UiFixture::TearDown();
  }

  QRect Screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

  // Checks a window as it shows: within `room`, and no text cut.
  void ExpectFits(QWidget& window, const QRect& room) {
    QApplication::processEvents();
    EXPECT_EQ(Outside(window, room).toStdString(), "") << window.windowTitle().toStdString();
    EXPECT_EQ(Clipped(window).join(QStringLiteral("; ")).toStdString(), "") << window.windowTitle().toStdString();
  }

  // Opens a modal window by its menu item, or by a button of the modal window before it, and checks it.
  void ExpectDialogFits(const QStringList& path) {
    std::function<void(QDialog&, int)> handle = [&](QDialog& dialog, int step) {
      dialog.show();
      if (step + 1 < path.size()) {
        UiTest::QueueModal([&, step](QDialog& next) { handle(next, step + 1); });
        TestSupport::Click(&dialog, path[step + 1]);
      } else {
        ExpectFits(dialog, Screen());
      }
      dialog.reject();
    };
    bool opened = false;
    UiTest::QueueModal([&](QDialog& dialog) {
      opened = true;
      handle(dialog, 0);
    });
    SelectTheStock();
    TestSupport::Child<QAction>(main.get(), path[0])->trigger();
    EXPECT_TRUE(opened) << path.join(QLatin1Char('>')).toStdString();
    EXPECT_FALSE(UiTest::HasUnanswered()) << path.join(QLatin1Char('>')).toStdString();
  }

  // Checks the MDI child window that the last command opened.
  void ExpectChildFits() {
    QMdiSubWindow* frame = main->MdiArea()->activeSubWindow();
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    // Where the area is smaller than the window's controls need, the window keeps that and the area scrolls.
    const QSize room = main->MdiArea()->viewport()->size().expandedTo(frame->minimumSizeHint());
    EXPECT_EQ(Outside(*frame, QRect(QPoint(0, 0), room)).toStdString(), "") << frame->windowTitle().toStdString();
    EXPECT_EQ(Clipped(*frame->widget()).join(QStringLiteral("; ")).toStdString(), "")
        << frame->windowTitle().toStdString();
  }
};

TEST_F(ScaledWindowsTest, TheScreenHasTheRoomOfOneAtTwiceTheSize) {
  EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(512, 384));
  EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

TEST_F(ScaledWindowsTest, TheMainWindowFits) { ExpectFits(*main, Screen()); }

TEST_F(ScaledWindowsTest, EveryDialogFits) {
  const QStringList paths[] = {
      {QStringLiteral("AddStock1")},
      {QStringLiteral("StockInformation1")},
      {QStringLiteral("StockSplit1")},
      {QStringLiteral("BoughtMoreShares1")},
      {QStringLiteral("ManuallyEnterWuotes1")},
      {QStringLiteral("Options1")},
      {QStringLiteral("PastQuotes1")},
      {QStringLiteral("About2")},
      {QStringLiteral("QuoteSources1")},
      {QStringLiteral("QuoteSources1"), QStringLiteral("btnAdd")},
  };
  for (const QStringList& path : paths) ExpectDialogFits(path);
}

TEST_F(ScaledWindowsTest, TheProgressWindowFits) {
  auto* progress = new TfrmProgress(main.get());
  progress->show();
  ExpectFits(*progress, Screen());
  progress->close();
}

TEST_F(ScaledWindowsTest, TheHelpWindowFits) {
  QDir(app.Path()).mkdir(QStringLiteral("Help"));
  for (const QString& name : {QStringLiteral("Zelmoor Stocks Help.hlp"), QStringLiteral("Zelmoor Stocks Help.cnt")}) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMOOR_HELP_DIR "/") + name, app.File(QStringLiteral("Help/") + name)));
  }
  main->Help1Click();
  THelpWindow* help = CurrentHelpWindow();
  ASSERT_NE(help, nullptr);
  ExpectFits(*help, Screen());
  help->close();
}

TEST_F(ScaledWindowsTest, EveryChildWindowFitsTheMdiArea) {
  const char* const commands[] = {"StockList1", "LatestQuotes1", "Graphs1", "SingleStock1"};
  for (const char* command : commands) {
    SelectTheStock();
    TestSupport::Child<QAction>(main.get(), QString::fromLatin1(command))->trigger();
    ExpectChildFits();
  }
  auto* single = qobject_cast<TfrmSingleStock*>(main->MdiArea()->activeSubWindow()->widget());
  ASSERT_NE(single, nullptr);
  single->btnGoClick();
  ExpectChildFits();
}

}  // namespace
