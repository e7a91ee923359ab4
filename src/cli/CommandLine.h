#pragma once

// The commands that run without a window: a report printed to a PDF file, a quote history exported as
// CSV, the help and the version. They run inside an application object on the offscreen platform.

#include <QStringList>

class QIODevice;

namespace Cli {

// How a command ends.
enum ExitStatus : int {
  Done = 0,
  Partly = 1,       // some of the work was done, some could not be
  NothingDone = 2,  // nothing could be done: a wrong command line, a missing or damaged file, ...
};

// Runs the command that `arguments` (the program's name first) asks for. Results go to `out`, errors to
// `err` in the texts the windows' error boxes show. Returns the exit status.
int RunCommand(const QStringList& arguments, QIODevice& out, QIODevice& err);

}  // namespace Cli
