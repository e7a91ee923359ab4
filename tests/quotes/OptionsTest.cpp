/*
 * Tests the portfolio options dialog that sets the automatic download interval in minutes. The
 * Options helper stores an interval in the globals, refreshes the stock list when it changed,
 * registers a handler for TfrmOptions and then triggers the menu item, so the handler acts on the
 * open dialog. Results are read back from Globals().DownloadInterval, the PortfolioSaved flag, the
 * stock window's download timer and the list selection. An interval of 0 or less opens with the
 * box unticked, and OK with the box clear stores 0.
 */
#include "../stocks/StockWindowFixture.h"
#include "Options.h"
#include "QuoteWindowMessages.h"
#include "download/QuoteSourceSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::Child;
using TestSupport::Click;

class OptionsTest : public StockWindowTest {
 protected:
  // Opens the options on a portfolio with that interval and hands the dialog to `handle`.
  void Options(qint32 interval, const std::function<void(TfrmOptions&)>& handle) {
    if (interval != Globals().DownloadInterval) {
      Globals().DownloadInterval = interval;
      window->RefreshStockList();
    }
    OnDialog<TfrmOptions>([&](TfrmOptions& d) { handle(d); });
    Trigger("Options1");
  }
  static bool MinutesRowEnabled(TfrmOptions& d) {
    // Both labels and the spin box must agree; the label's state is returned after the other two
    // are checked against it.
    const bool label = Child<QLabel>(&d, QStringLiteral("Label2"))->isEnabled();
    EXPECT_EQ(Child<QLabel>(&d, QStringLiteral("Label3"))->isEnabled(), label);
    EXPECT_EQ(d.spnMinutes->isEnabled(), label);
    return label;
  }
  // Types into the spin edit as a user would, over what it shows.
  static void TypeMinutes(TfrmOptions& d, const QString& text) {
    // Selecting and deleting first makes the typed text replace what the spin box showed instead
    // of being inserted into it.
    d.spnMinutes->selectAll();
    QTest::keyClick(d.spnMinutes, Qt::Key_Delete);
    QTest::keyClicks(d.spnMinutes, text);
  }
  // 0 stands for a stopped timer, so "off" and a period in milliseconds fit one value.
  qint64 TimerPeriod() { return window->DownloadTimer()->isActive() ? window->DownloadTimer()->interval() : 0; }
};

TEST_F(OptionsTest, OpensWithTheIntervalPulledIntoItsRange) {
  const struct {
    qint32 interval;
    bool ticked;
    int minutes;
  } cases[] = {{0, false, 5}, {30, true, 30}, {5, true, 5}, {120, true, 120}, {500, true, 120}, {-3, false, 5}};
  for (const auto& c : cases) {
    Options(c.interval, [&](TfrmOptions& d) {
      EXPECT_EQ(d.windowTitle(), QStringLiteral("Portfolio Options"));
      EXPECT_EQ(d.cbxAutoDownload->isChecked(), c.ticked) << c.interval;
      EXPECT_EQ(MinutesRowEnabled(d), c.ticked) << c.interval;
      EXPECT_EQ(d.spnMinutes->value(), c.minutes) << c.interval;
      EXPECT_EQ(d.spnMinutes->minimum(), 5);
      EXPECT_EQ(d.spnMinutes->maximum(), 120);
      EXPECT_TRUE(d.cbxAutoDownload->text().isEmpty());
      Click(&d, QStringLiteral("btnCancel"));
    });
    // Cancel leaves the interval the helper stored.
    EXPECT_EQ(Globals().DownloadInterval, c.interval);
  }
  // Neither Cancel nor the helper's own write of the interval marks the portfolio as changed.
  EXPECT_TRUE(Globals().PortfolioSaved);
}

TEST_F(OptionsTest, TickingTheBoxEnablesTheMinutesAndOKStoresThem) {
  Options(0, [](TfrmOptions& d) {
    EXPECT_EQ(TabOrder(&d, {QStringLiteral("cbxAutoDownload"), QStringLiteral("spnMinutes"), QStringLiteral("btnOK"),
                            QStringLiteral("btnCancel")}),
              (QStringList{QStringLiteral("cbxAutoDownload"), QStringLiteral("spnMinutes"), QStringLiteral("btnOK"),
                           QStringLiteral("btnCancel")}));
    d.cbxAutoDownload->click();
    EXPECT_TRUE(MinutesRowEnabled(d));
    Click(&d, QStringLiteral("btnOK"));
  });
  // Ticking from 0 starts at the minimum of 5 minutes, and the timer runs every 5 × 60000 ms.
  EXPECT_EQ(Globals().DownloadInterval, 5);
  EXPECT_FALSE(Globals().PortfolioSaved);
  EXPECT_EQ(TimerPeriod(), 5 * 60000);

  // Clearing the box stores 0 and stops the timer; the minutes keep their value while disabled.
  Options(5, [](TfrmOptions& d) {
    d.spnMinutes->setValue(40);
    d.cbxAutoDownload->click();
    EXPECT_FALSE(MinutesRowEnabled(d));
    EXPECT_EQ(d.spnMinutes->value(), 40);
    Click(&d, QStringLiteral("btnOK"));
  });
  EXPECT_EQ(Globals().DownloadInterval, 0);
  EXPECT_EQ(TimerPeriod(), 0);
}

TEST_F(OptionsTest, TypedMinutesArePulledIntoTheRangeWhenOKIsClicked) {
  const std::pair<const char*, qint32> cases[] = {{"200", 120}, {"7.5", 5}, {"45", 45}, {"3", 5},
                                                  {"-20", 5},   {"", 5},    {"+", 5},   {"1a2", 12}};
  for (const auto& [typed, stored] : cases) {
    Options(60, [&](TfrmOptions& d) {
      TypeMinutes(d, QString::fromLatin1(typed));
      Click(&d, QStringLiteral("btnOK"));
    });
    EXPECT_EQ(Globals().DownloadInterval, stored) << typed;
  }
}

TEST_F(OptionsTest, OKWithoutAChangeStillMarksThePortfolioChanged) {
  Options(30, [](TfrmOptions& d) { Click(&d, QStringLiteral("btnOK")); });
  EXPECT_EQ(Globals().DownloadInterval, 30);
  // OK marks the portfolio unsaved even when the interval stays 30.
  EXPECT_FALSE(Globals().PortfolioSaved);
}

TEST_F(OptionsTest, CancelTheCloseBoxEnterAndEscapeChangeNothing) {
  // 0 clicks Cancel, 1 uses the close box, and 2 presses keys and then rejects.
  for (int way = 0; way < 3; ++way) {
    Options(30, [&](TfrmOptions& d) {
      d.show();
      d.cbxAutoDownload->click();
      if (way == 0) Click(&d, QStringLiteral("btnCancel"));
      if (way == 1) d.close();
      if (way == 2) {
        // Return in the spin box does not accept, and Escape in either control does not close the
        // dialog.
        QTest::keyClick(d.spnMinutes, Qt::Key_Return);
        QTest::keyClick(d.spnMinutes, Qt::Key_Escape);
        QTest::keyClick(d.cbxAutoDownload, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        d.reject();
      }
      EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    EXPECT_EQ(Globals().DownloadInterval, 30) << way;
    EXPECT_TRUE(Globals().PortfolioSaved) << way;
  }
}

// The list is refreshed after the dialog however it closed; Cancel then selects the stock again.
TEST_F(OptionsTest, CancelLeavesTheSelectedStockSelectedAndOKClearsIt) {
  AddStock(QStringLiteral("Alpha Foods"), QStringLiteral("ZAF"));
  AddStock(QStringLiteral("Beta Mills"), QStringLiteral("BML"));
  for (const char* button : {"btnCancel", "btnOK"}) {
    Select(QStringLiteral("Beta Mills"));
    window->lstStocksClick();
    Options(Globals().DownloadInterval, [&](TfrmOptions& d) { Click(&d, QString::fromLatin1(button)); });
    const bool cancelled = QString::fromLatin1(button) == QStringLiteral("btnCancel");
    // Cancel leaves index 1 selected with its name shown; OK leaves no selection and an empty name
    // label.
    EXPECT_EQ(window->SelectedListIndex(), cancelled ? 1 : -1) << button;
    EXPECT_EQ(window->lblStockName->text(), cancelled ? QStringLiteral("Beta Mills") : QString()) << button;
  }
}

TEST_F(OptionsTest, ANewPeriodWaitsUntilTheTimerHasBeenOff) {
  Options(5, [](TfrmOptions& d) { Click(&d, QStringLiteral("btnCancel")); });
  // A timer already running keeps its 5-minute period after Cancel.
  EXPECT_EQ(TimerPeriod(), 5 * 60000);
  Options(5, [](TfrmOptions& d) {
    d.spnMinutes->setValue(10);
    Click(&d, QStringLiteral("btnOK"));
  });
  EXPECT_EQ(Globals().DownloadInterval, 10);
  // The stored interval is 10, but the running timer keeps its 5-minute period.
  EXPECT_EQ(TimerPeriod(), 5 * 60000);
  Options(10, [](TfrmOptions& d) {
    // Unticking stops the timer, so ticking again with 10 minutes starts it with the new period.
    d.cbxAutoDownload->click();
    Click(&d, QStringLiteral("btnOK"));
  });
  Options(0, [](TfrmOptions& d) {
    d.cbxAutoDownload->click();
    d.spnMinutes->setValue(10);
    Click(&d, QStringLiteral("btnOK"));
  });
  EXPECT_EQ(TimerPeriod(), 10 * 60000);
}

TEST_F(OptionsTest, WarnsWithoutBlockingWhileTheIntervalWouldPassTheSourcesDailyLimit) {
  TestSupport::TempFolder configuration;
  // The source settings are saved under a temporary XDG_CONFIG_HOME, restored at the end of the
  // test.
  const QByteArray configurationBefore = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
  qunsetenv("ZELMOOR_QUOTE_URL");
  // Alpha Vantage allows 25 requests a day and asks for one symbol at a time.
  QuoteSourceSettings().SetActiveSourceName(QStringLiteral("Alpha Vantage"));
  AddStock(QStringLiteral("Alpha Foods"), QStringLiteral("ZAF"));
  AddStock(QStringLiteral("Beta Mills"), QStringLiteral("BML"));
  Options(0, [](TfrmOptions& d) {
    EXPECT_TRUE(d.lblLimitWarning->isHidden());
    d.cbxAutoDownload->click();  // every 5 minutes: 288 downloads of 2 requests
    EXPECT_FALSE(d.lblLimitWarning->isHidden());
    // Every 5 minutes is 288 downloads a day of 2 requests, 576 against the limit of 25.
    EXPECT_EQ(d.lblLimitWarning->text(),
              Messages::AutomaticDownloadExceedsDailyLimit(QStringLiteral("Alpha Vantage"), 2, 5, 576, 25) +
                  QStringLiteral("  ") + Messages::AutomaticDownloadFitsEvery(120))
        << d.lblLimitWarning->text().toStdString();
    // 12 downloads of 2 requests make 24, within 25, so the warning hides.
    d.spnMinutes->setValue(120);  // 12 downloads
    EXPECT_TRUE(d.lblLimitWarning->isHidden());
    // 1440 / 100 is 14.4, counted as 15 downloads, 30 requests against 25.
    d.spnMinutes->setValue(100);  // 15 downloads
    EXPECT_FALSE(d.lblLimitWarning->isHidden());
    // With the box clear no download runs, so there is nothing to warn of.
    d.cbxAutoDownload->click();
    EXPECT_TRUE(d.lblLimitWarning->isHidden());
    d.cbxAutoDownload->click();
    Click(&d, QStringLiteral("btnOK"));
  });
  // The warning does not block OK: 100 minutes is stored.
  EXPECT_EQ(Globals().DownloadInterval, 100);

  // With three stocks even every 120 minutes asks 36 times: the warning says what would fit.
  AddStock(QStringLiteral("Gamma Oil"), QStringLiteral("GMO"));
  Options(120, [](TfrmOptions& d) {
    // At the maximum of 120 minutes three stocks make 12 × 3 = 36 requests, still above 25.
    EXPECT_EQ(d.lblLimitWarning->text(),
              Messages::AutomaticDownloadExceedsDailyLimit(QStringLiteral("Alpha Vantage"), 3, 120, 36, 25) +
                  QStringLiteral("  ") + Messages::AutomaticDownloadNeverFits(2));
    Click(&d, QStringLiteral("btnCancel"));
  });
  qputenv("XDG_CONFIG_HOME", configurationBefore);
}

}  // namespace
