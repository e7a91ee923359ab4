#pragma once

// What a start of the program is asked to do, decided before the application object exists: open the
// window (with a portfolio), or run a command without a window.
//
// - Every argument that begins with "-", before a "--" of its own, is an option, whatever files the
//   working folder holds: a file named like an option is opened only when it follows "--".
// - A lone argument that names an existing file and does not begin with "-" is a portfolio: the file
//   manager passes the file it opens as the only argument.
// - "--help-window" (before a "--"), as the desktop menu's help entry starts the program, opens the help
//   window alone; the other arguments go to the application object as for the window.
// - The application object's own options (-platform, -style, -reverse, ...) go to it, each with its
//   value where it takes one, and leave the start a window.
// - Any other option makes the start a command: the command line parser then reads every argument and
//   refuses what it does not know, with the usage (exit status 2), so "-x" never opens a window.
// - Otherwise the window opens. The arguments before a "--" go to the application object, which takes its
//   own options away; the first one left names the portfolio. Arguments after a "--" are paths that no
//   option parsing sees.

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
// The entries of argv that a window start gives the application object, as texts.
QStringList QtArgumentsOf(const StartChoice& choice, const char* const* argv);

// What tells, before the application object exists, whether the window can reach a display.
struct DisplayEnvironment {
  QString Platform;        // QT_QPA_PLATFORM ("" for the default, "wayland;xcb", "offscreen", ...)
  QString Display;         // DISPLAY
  QString WaylandDisplay;  // WAYLAND_DISPLAY

  static DisplayEnvironment FromSystem();
};

// Empty when the window's platform can open it as far as can be told beforehand; otherwise the one line
// that says why it cannot (no display for the platform asked for). `qtArguments` are the application
// object's arguments, the program's name first: "-platform NAME" there wins over QT_QPA_PLATFORM.
// Platforms other than those of a desktop session (offscreen, minimal, vnc, eglfs, ...) need no display.
QString MissingDisplay(const QStringList& qtArguments, const DisplayEnvironment& environment);
