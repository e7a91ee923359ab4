/*
 * Defines the setup program's fixed plan: product strings, the payload files and icons to install,
 * and the desktop-entry, MIME and menu names. Command templates are lists of parts, each marked as
 * quoted or not, for later expansion against the chosen folder. Composite values such as the
 * label, the install subfolder and the licence's last paragraph are built from the basic name
 * functions, so changing a name changes every place that uses it.
 */
#include "SetupPlan.h"

namespace SetupPlan {

QString ProductName() { return QStringLiteral("Zelmoor Stocks"); }
QString CompanyName() { return QStringLiteral("Zelmoor Technologies"); }
// ZELMOOR_FILE_VERSION must expand to a string literal for QStringLiteral to accept it.
QString Version() { return QStringLiteral(ZELMOOR_FILE_VERSION); }
// Product name, one blank, then the version, as the title label shows it.
QString ProductLabel() { return ProductName() + QLatin1Char(' ') + Version(); }
QString ApplicationTitle() { return QStringLiteral("Zelmoor Stocks Install"); }
QString MainWindowCaption() { return QStringLiteral("Marquill Install"); }
QString HomePageUrl() { return QStringLiteral("https://www.zelmoor.example/stocks"); }

// Company then product joined by '/', giving a two-level path relative to the programs root.
QString FolderBelowProgramsRoot() { return CompanyName() + QLatin1Char('/') + ProductName(); }
QString DefaultMenuFolder() { return CompanyName(); }

// Fields are payload name, installed name, executable, optional. Payload and installed names
// match, so the payload mirrors the installed layout; only the browser helper is optional.
QList<PlannedFile> ProgramFiles() {
  return {
      {QStringLiteral("ZelmoorStocks"), QStringLiteral("ZelmoorStocks"), true, false},
      {QStringLiteral("zelmoor-browser-fetch"), QStringLiteral("zelmoor-browser-fetch"), true, true},
      {QStringLiteral("Help/Zelmoor Stocks Help.cnt"), QStringLiteral("Help/Zelmoor Stocks Help.cnt"), false, false},
      {QStringLiteral("Help/ZELMOOR STOCKS HELP.HLP"), QStringLiteral("Help/ZELMOOR STOCKS HELP.HLP"), false, false},
      {QStringLiteral("Uninstall/uninstall"), QStringLiteral("Uninstall/uninstall"), true, false},
  };
}

QList<int> IconSizes() { return {16, 22, 24, 32, 48, 64, 128, 256}; }

QList<PlannedIcon> Icons() {
  // The drawing is the file-name stem in the payload; context and name place the icon in the
  // theme.
  const struct {
    QString drawing;  // as tools/make_icons names its files
    QString context;
    QString name;
  } icons[] = {{QStringLiteral("MAINICON"), QStringLiteral("apps"), ProgramIconName()},
               {QStringLiteral("ZFILEICON"), QStringLiteral("mimetypes"), PortfolioIconName()}};
  QList<PlannedIcon> planned;
  for (const auto& icon : icons) {
    // Each drawing gives one PNG per size, eight in all, plus one SVG, so 18 entries are planned.
    for (const int size : IconSizes()) {
      // Only the 256-pixel PNG has no suffix: size 256 gives "icons/MAINICON.png", size 16 gives
      // "icons/MAINICON-16.png".
      const QString suffix = size == 256 ? QString() : QStringLiteral("-%1").arg(size);
      planned.append({QStringLiteral("icons/%1%2.png").arg(icon.drawing, suffix), size, icon.context, icon.name});
    }
    // Size 0 marks the scalable icon.
    planned.append({QStringLiteral("icons/%1.svg").arg(icon.drawing), 0, icon.context, icon.name});
  }
  return planned;
}

QString ProgramPathTemplate() { return QStringLiteral("%p/ZelmoorStocks"); }
QString UninstallerPathTemplate() { return QStringLiteral("%p/Uninstall/uninstall"); }

QList<CommandPart> OpenCommandTemplate() {
  // A field code may not stand inside quotes, so only the program path is quoted.
  return {{ProgramPathTemplate(), true}, {QStringLiteral(" "), false}, {QStringLiteral("%%f"), false}};
}

QList<CommandPart> UninstallCommandTemplate() {
  // Both the uninstaller path and the product name are quoted, so the blank in the name stays
  // inside one argument.
  return {{UninstallerPathTemplate(), true}, {QStringLiteral(" "), false}, {ProductName(), true}};
}

QList<CommandPart> HelpCommandTemplate() {
  // The blank is joined to the option in one unquoted part, so the command has just two parts.
  return {{ProgramPathTemplate(), true}, {QLatin1Char(' ') + HelpWindowOption(), false}};
}

// The command and its trailing blank stay unquoted, and only the address is quoted.
QList<CommandPart> HomePageCommandTemplate() { return {{QStringLiteral("xdg-open "), false}, {HomePageUrl(), true}}; }

QString HelpWindowOption() { return QStringLiteral("--help-window"); }

QString UninstallRecordName() { return QStringLiteral("uninstall.log"); }

QString PortfolioMimeType() { return QStringLiteral("application/x-zelmoor-stocks-portfolio"); }
QString PortfolioTypeComment() { return QStringLiteral("Zelmoor Stocks Portfolio"); }
QString PortfolioGlob() { return QStringLiteral("*.sjp"); }
QString HelpMimeType() { return QStringLiteral("application/x-zelmoor-stocks-help"); }
QString ProgramIconName() { return QStringLiteral("zelmoor-stocks"); }
QString PortfolioIconName() { return QStringLiteral("application-x-zelmoor-stocks-portfolio"); }
QString MimePackageName() { return QStringLiteral("zelmoor-stocks.xml"); }

QString ProgramEntryName() { return QStringLiteral("zelmoor-stocks.desktop"); }
QString HelpEntryName() { return QStringLiteral("zelmoor-stocks-help.desktop"); }
QString UninstallEntryName() { return QStringLiteral("zelmoor-stocks-uninstall.desktop"); }
QString HomePageEntryName() { return QStringLiteral("zelmoor-stocks-home-page.desktop"); }
QString MenuFileName() { return QStringLiteral("zelmoor-stocks.menu"); }
QString MenuFolderDirectoryName() { return QStringLiteral("zelmoor-stocks-menu-folder.directory"); }
QString ProductDirectoryName() { return QStringLiteral("zelmoor-stocks.directory"); }
QString DesktopLauncherName() { return QStringLiteral("Zelmoor Stocks.desktop"); }

QString OlderMimeType() { return QStringLiteral("application/x-marquill-portfolio"); }
QString OlderEntryName() { return QStringLiteral("marquill-portfolio.desktop"); }
QString OlderMimePackageName() { return QStringLiteral("marquill-portfolio.xml"); }

// The last paragraph gets the home page through arg, so it follows HomePageUrl.
QStringList LicenseParagraphs() {
  return {
      QStringLiteral("Zelmoor Stocks is freeware.  You may copy and distribute it freely, but any sale of this "
                     "software is prohibited."),
      QStringLiteral("The creator of Zelmoor Stocks cannot be held responsible for any misuse of this software or "
                     "for any damage that you may incur while using it."),
      QStringLiteral("You alone are responsible for using this software appropriately."),
      QStringLiteral("For more information, visit Zelmoor Technologies on the web at %1").arg(HomePageUrl()),
  };
}

// Twelve entries; the empty strings are blank lines, and trailing blanks are kept as written.
QStringList ReadmeLines() {
  return {
      QStringLiteral("Zelmoor Stocks v. 1.0.0.32"),
      QStringLiteral("Date: November 14, 2003"),
      QString(),
      QStringLiteral("Use this program to track and manage your stock "),
      QStringLiteral("portfolio.  Have your quotes downloaded from the "),
      QStringLiteral("internet or enter them manually.  Generate several "),
      QStringLiteral("reports, inlcuding profit/loss, single stock history, and "),
      QStringLiteral("graphs.  Easy interface allows for up to 20 report "),
      QStringLiteral("windows open at once."),
      QString(),
      QStringLiteral("Changes This Build:"),
      QStringLiteral("-  Change program name to Zelmoor Stocks."),
  };
}

}  // namespace SetupPlan
