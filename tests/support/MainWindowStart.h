#pragma once

// A main window as the tests start it: the given program folder and command line, United States formats;
// shown as the program shows it; and a stock added to its portfolio as the Add Stock window adds one.

#include "Dialogs.h"
#include "MainUnit.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

inline std::unique_ptr<TfrmMainMenu> StartMainWindow(const QString& appDirectory, const QStringList& arguments = {},
                                                     const Locale& locale = Locale::UnitedStates()) {
  MainWindowSettings settings;
  settings.Arguments = arguments;
  settings.UserLocale = locale;
  settings.AppDirectory = appDirectory;
  return std::make_unique<TfrmMainMenu>(settings);
}

// Shows the window maximised, as the program opens it, and answers the About box, which opens over it once
// the window is on screen.
inline void ShowMainWindow(TfrmMainMenu& window) {
  const size_t modals = UiTest::Texts(UiTest::Kind::Modal).size();
  UiTest::QueueModal([](QDialog& about) { about.accept(); });
  window.showMaximized();
  EXPECT_TRUE(QTest::qWaitFor([modals] { return UiTest::Texts(UiTest::Kind::Modal).size() > modals; }, 5000))
      << "the About box did not open";
}

inline void AddStockTo(TfrmMainMenu& window, const char* name, const char* symbol) {
  auto stock = std::make_shared<TStock>();
  stock->Name = QString::fromUtf8(name);
  stock->Symbol = QString::fromUtf8(symbol);
  window.Globals().PortfolioStocks.Add(stock);
  window.RefreshStockList();
}

}  // namespace TestSupport
