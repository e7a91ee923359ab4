/*
 * Builds the environment a test runs the program in, and starts or runs the program as a child
 * process. CommandEnvironment removes the locale, display and session variables, sets the C
 * locale, and points both the data folder and TMPDIR at the given folder. The overloads without an
 * environment use CommandEnvironment; the others take the caller's. RunProgram starts the process,
 * keeps the test's event loop turning until the process exits, then gathers its status and both
 * output streams.
 */
#include "CommandProcess.h"

#include <QTest>

#include <gtest/gtest.h>

QProcessEnvironment CommandEnvironment(const QString& dataFolder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Every LC_ variable, LANG and LANGUAGE is removed, so the LC_ALL set below is the only locale
  // setting the program sees.
  for (const QString& name : environment.keys()) {
    if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE"))
      environment.remove(name);
  }
  for (const char* name :
       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
    environment.remove(QString::fromLatin1(name));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  environment.insert(QStringLiteral("ZELMOOR_DATA_DIR"), dataFolder);
  // The runtime folder the program makes for itself goes there too: a run the tests kill with SIGKILL
  // cannot remove it.
  environment.insert(QStringLiteral("TMPDIR"), dataFolder);
  return environment;
}

void Start(QProcess& process, const QStringList& arguments, const QString& folder) {
  Start(process, arguments, folder, CommandEnvironment(folder));
}

void Start(QProcess& process, const QStringList& arguments, const QString& folder,
           const QProcessEnvironment& environment) {
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(folder);
  process.start(QStringLiteral(ZELMOOR_PROGRAM), arguments);
  // A failed start is a fatal test failure, but ASSERT_TRUE returns only from Start, not from its
  // caller.
  ASSERT_TRUE(process.waitForStarted(30000));
}

Finished RunProgram(const QStringList& arguments, const QString& folder) {
  return RunProgram(arguments, folder, CommandEnvironment(folder));
}

Finished RunProgram(const QStringList& arguments, const QString& folder, const QProcessEnvironment& environment) {
  QProcess process;
  Start(process, arguments, folder, environment);
  // qWaitFor runs the event loop while it polls, so a service in this test process can answer the
  // program. After 60 s the failure names the arguments, and whatever was read is still returned.
  EXPECT_TRUE(QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 60000))
      << arguments.join(' ').toStdString();
  Finished finished;
  // A crashed or killed process gives -1 instead of its exit code, the same value as a Finished
  // that was never filled.
  finished.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  finished.out = process.readAllStandardOutput();
  finished.err = process.readAllStandardError();
  return finished;
}
