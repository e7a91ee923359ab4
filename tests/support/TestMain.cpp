// The main of every test program: an offscreen application and the dialog seam in test mode.

#include "Dialogs.h"
#include "Fonts.h"
#include "Printing.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Histories written by a test that forgot its own folder must not land beside the test program.
  QTemporaryDir fallbackData;
  if (qEnvironmentVariableIsEmpty("ZELMOOR_DATA_DIR")) qputenv("ZELMOOR_DATA_DIR", fallbackData.path().toLocal8Bit());
  // Nor do settings land in the user's configuration, or keys in the desktop's secret store.
  QTemporaryDir configuration;
  qputenv("XDG_CONFIG_HOME", configuration.path().toLocal8Bit());
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Downloads honour the proxies of the environment: the tests' requests to 127.0.0.1 must not meet the
  // machine's own.
  for (const char* proxy :
       {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY"})
    qunsetenv(proxy);
  // No test reaches the browser helper unless it names one itself, and none leaves a browser profile in
  // the user's cache.
  qputenv("ZELMOOR_BROWSER_FETCH", "");
  QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
  // Nor does the machine's locale reach a test (the user's currency when none is chosen is the system's):
  // every test runs as on a machine with no locale set, and a test that needs a locale names it.
  qputenv("LC_ALL", "C.UTF-8");
  QApplication application(argc, argv);
  UseDesignFontSubstitutes();
  UiTest::SetTestMode(true);
  // No test prints on the machine's printers, whichever are installed.
  PrintingTest::UseInstalledPrinters({});
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
