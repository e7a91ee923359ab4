// The start-up that no Qt program with our menus can beat: a QMainWindow with the main window's menu bar
// (the same menus and items, with their shortcuts) and nothing else, shown maximised. bench/startup.sh
// starts it in turn with the program itself.

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <initializer_list>
#include <utility>

namespace {

using Item = std::pair<const char*, const char*>;  // text and shortcut ("" for none; "-" a separator)

void AddMenu(QMenuBar* bar, const char* title, std::initializer_list<Item> items) {
  QMenu* menu = bar->addMenu(QString::fromLatin1(title));
  for (const auto& [text, shortcut] : items) {
    if (QString::fromLatin1(text) == QLatin1String("-")) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare Window"));
  QMenuBar* bar = window.menuBar();
  AddMenu(bar, "&File",
          {{"&New", "Ctrl+N"},
           {"&Open", "Ctrl+O"},
           {"&Close", "Ctrl+C"},
           {"&Save", "Ctrl+S"},
           {"Save &As", "Ctrl+A"},
           {"-", ""},
           {"E&xit", "Ctrl+X"}});
  AddMenu(bar, "&Portfolio", {{"&Name Portfolio", ""}, {"&Options", ""}});
  AddMenu(bar, "&Stocks",
          {{"&Add Stock", ""},
           {"&Delete Stock", ""},
           {"&Edit Stock", ""},
           {"&Stock Split", ""},
           {"&Bought More Shares", ""}});
  AddMenu(bar, "&Quotes", {{"&Get Quotes", "Ctrl+G"}, {"&Manually Enter Quotes", ""}, {"Quote &Sources...", ""}});
  AddMenu(bar, "&Reports",
          {{"&Stock List", ""},
           {"S&ingle Stock", ""},
           {"&Latest Quotes", "Ctrl+L"},
           {"&Past Quotes", ""},
           {"&Graphs", ""}});
  AddMenu(bar, "&Windows", {{"Tile &Vertically", ""}, {"Tile &Horizontally", ""}, {"&Cascade", ""}});
  AddMenu(bar, "&About", {{"&About", ""}, {"&Help", ""}});
  window.resize(1000, 700);
  window.showMaximized();
  return QApplication::exec();
}
