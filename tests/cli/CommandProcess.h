#pragma once

// The program run as a user runs its commands: a process with no display, no platform chosen, no runtime
// folder and no desktop session in its environment, and the C locale (whose conventions are the program's
// defaults).

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct Finished {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// That environment, with the quote histories and the temporary folder in `dataFolder`.
QProcessEnvironment CommandEnvironment(const QString& dataFolder);

// Starts the program in `folder` with the environment above, or the one given.
void Start(QProcess& process, const QStringList& arguments, const QString& folder);
void Start(QProcess& process, const QStringList& arguments, const QString& folder,
           const QProcessEnvironment& environment);

// Runs the program to its end; the test's own event loop goes on meanwhile (a quote service in the test
// answers it).
Finished RunProgram(const QStringList& arguments, const QString& folder);
Finished RunProgram(const QStringList& arguments, const QString& folder, const QProcessEnvironment& environment);
