#pragma once

// A main window as the tests start it: the given program folder and command line, United States formats;
// and a stock added to its portfolio as the Add Stock window adds one.

#include "MainUnit.h"

#include <QString>
#include <QStringList>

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

inline void AddStockTo(TfrmMainMenu& window, const char* name, const char* symbol) {
  auto stock = std::make_shared<TStock>();
  stock->Name = QString::fromUtf8(name);
  stock->Symbol = QString::fromUtf8(symbol);
  window.Globals().PortfolioStocks.Add(stock);
  window.RefreshStockList();
}

}  // namespace TestSupport
