#pragma once

// What a start of the program is asked to do, decided before the application object exists: open the
// window (with a portfolio), or run a command without a window.
//
// - A lone argument that names an existing file is a portfolio, whatever its name begins with: the file
//   manager passes the file it opens as the only argument, and such a file must never be read as a
//   command.
// - Otherwise "--help-window" (before a "--"), as the desktop menu's help entry starts the program, opens
//   the help window alone; the other arguments go to the application object as for the window.
// - Otherwise an argument before a "--" of its own that begins with "--", or that is one of the commands'
//   options with a single dash (-h, -v, -report, ...), makes the start a command; the command line parser
//   then reads every argument and refuses what it does not know.
// - Otherwise the window opens. The arguments before a "--" go to the application object as they always
//   did, which takes its own options (-platform, -style, ...) away; the first one left names the
//   portfolio. Arguments after a "--" are paths that no option parsing sees.

#include <QStringList>

#include <vector>

enum class StartKind { Window, HelpWindow, Command };

struct StartChoice {
  StartKind Kind = StartKind::Window;
  // Window and HelpWindow: the entries of argv the application object gets, the program's name (0) first.
  // Command: the program's name alone.
  std::vector<int> QtArguments;
  // Window: paths that follow the application object's own arguments.
  QStringList PortfolioArguments;
  // Command: every argument, the program's name first.
  QStringList CommandArguments;
  // Command: it may draw (a report printed to PDF needs fonts and a paint device), so it runs in a GUI
  // application object; the other commands run in a plain one that needs no window system at all.
  bool CommandDraws = false;
};

StartChoice ChooseStart(int argc, const char* const* argv);
