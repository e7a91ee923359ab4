#pragma once

// What the setup program installs and how: the product, the files and their places, the file type, the
// shortcuts and the texts of the licence and readme dialogs. Paths of installed items are written with the
// placeholder %p for the installation folder the user chose (see Placeholders.h).

#include <QList>
#include <QString>
#include <QStringList>

namespace SetupPlan {

QString ProductName();        // "Zelmoor Stocks"
QString CompanyName();        // "Zelmoor Technologies"
QString Version();            // "1.0.0.32"
QString ProductLabel();       // product name and version, as the main window shows it
QString ApplicationTitle();   // "Zelmoor Stocks Install"
QString MainWindowCaption();  // "Marquill Install"
QString HomePageUrl();

// The installation folder below the programs folder ("/opt" or "~/.local/opt").
QString FolderBelowProgramsRoot();  // "Zelmoor Technologies/Zelmoor Stocks"
// The applications-menu folder offered in the Programs-menu dialog; the product's own folder goes inside it.
QString DefaultMenuFolder();  // "Zelmoor Technologies"

// A file the setup program carries and where it goes below the installation folder.
struct PlannedFile {
  QString payloadName;    // name inside the setup program's payload
  QString installedName;  // relative to the installation folder
  bool executable = false;
  // In the payload only where it was built (the browser helper, which needs Qt WebEngine): installed when
  // the payload has it.
  bool optional = false;
};
QList<PlannedFile> ProgramFiles();

// An icon for the desktop's icon theme (hicolor), drawn from the payload.
struct PlannedIcon {
  QString payloadName;
  int size = 0;     // in pixels; 0 for the scalable (SVG) icon
  QString context;  // "apps" or "mimetypes"
  QString name;     // the icon's theme name
};
// Every size a desktop asks for (16 to 256 pixels) and the scalable one, of both icons.
QList<PlannedIcon> Icons();
QList<int> IconSizes();

// Templates expanded with the chosen installation folder.
QString ProgramPathTemplate();      // "%p/ZelmoorStocks"
QString UninstallerPathTemplate();  // "%p/Uninstall/uninstall"
// The open command of the file type, as its parts: the quoted program path, one blank, the file's field code.
struct CommandPart {
  QString text;
  bool quoted = false;
};
QList<CommandPart> OpenCommandTemplate();
QList<CommandPart> UninstallCommandTemplate();
// The menu's help entry: the program shows its help window alone.
QList<CommandPart> HelpCommandTemplate();
// The menu's home-page entry: the page in the desktop's default browser.
QList<CommandPart> HomePageCommandTemplate();
QString HelpWindowOption();  // "--help-window"

// The uninstall record, kept in the installation folder.
QString UninstallRecordName();  // "uninstall.log"

// The portfolio file type.
QString PortfolioMimeType();     // "application/x-zelmoor-stocks-portfolio"
QString PortfolioTypeComment();  // "Zelmoor Stocks Portfolio"
QString PortfolioGlob();         // "*.sjp", matched ignoring letter case
QString HelpMimeType();          // the help file opens as the HTML it is
QString ProgramIconName();       // theme name of the program's icon
QString PortfolioIconName();     // theme name of the portfolio document icon
QString MimePackageName();       // file name of our shared-mime-info package

// Desktop entries (file names in the applications folder) and the menu layout.
QString ProgramEntryName();  // the program; also the file type's open command
QString HelpEntryName();
QString UninstallEntryName();
QString HomePageEntryName();
QString MenuFileName();             // in menus/applications-merged
QString MenuFolderDirectoryName();  // .directory of the company folder
QString ProductDirectoryName();     // .directory of the product folder
QString DesktopLauncherName();      // the launcher on the user's desktop

// The older release's file type, removed after a good installation.
QString OlderMimeType();         // "application/x-marquill-portfolio"
QString OlderEntryName();        // "marquill-portfolio.desktop"
QString OlderMimePackageName();  // "marquill-portfolio.xml"

QStringList LicenseParagraphs();
// The readme dialog's twelve lines, trailing blanks included.
QStringList ReadmeLines();

}  // namespace SetupPlan
