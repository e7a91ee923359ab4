#include "SetupSandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace SetupTest {

namespace {

QString MakeFolder(const QString& path) {
  EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
  return path;
}

void CopyFile(const QString& from, const QString& to, QFile::Permissions permissions) {
  QDir().mkpath(QFileInfo(to).path());
  ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
  QFile::setPermissions(to, permissions);
}

constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

}  // namespace

Sandbox::Sandbox() {
  EXPECT_TRUE(dir_.isValid());
  home = MakeFolder(Path(QStringLiteral("home")));
  dataHome = MakeFolder(home + QStringLiteral("/.local/share"));
  configHome = MakeFolder(home + QStringLiteral("/.config"));
  desktop = MakeFolder(home + QStringLiteral("/Desktop"));
  systemData = MakeFolder(Path(QStringLiteral("usr/local/share")));
  systemConfig = MakeFolder(Path(QStringLiteral("etc/xdg")));
  installFolder = Path(QStringLiteral("Program Files/Zelmoor Technologies/Zelmoor Stocks"));
  payload = Path(QStringLiteral("payload"));
  launchRecord = Path(QStringLiteral("launched-with"));

  // The stand-in program: every argument followed by a NUL byte, written whole or not at all.
  WriteFile(
      payload + QStringLiteral("/ZelmoorStocks"),
      QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%1.part' && mv '%1.part' '%1'\n")
          .arg(launchRecord)
          .toUtf8());
  QFile::setPermissions(payload + QStringLiteral("/ZelmoorStocks"), kExecutable);
  WriteFile(payload + QStringLiteral("/Help/ZELMOOR STOCKS HELP.HLP"),
            "<html><body><h1><a name=\"Overview\">Zelmoor Stocks</a></h1></body></html>\n");
  WriteFile(payload + QStringLiteral("/Help/Zelmoor Stocks Help.cnt"),
            ":Base Zelmoor Stocks Help.hlp\r\n1 Overview=Overview\r\n");
  CopyFile(QStringLiteral(ZELMOOR_UNINSTALL_PROGRAM), payload + QStringLiteral("/Uninstall/uninstall"), kExecutable);
  for (const QString& icon : {QStringLiteral("MAINICON.png"), QStringLiteral("MAINICON-48.png"),
                              QStringLiteral("ZFILEICON.png"), QStringLiteral("ZFILEICON-48.png")}) {
    CopyFile(QStringLiteral(ZELMOOR_ICON_DIR "/") + icon, payload + QStringLiteral("/icons/") + icon,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
}

QProcessEnvironment Sandbox::Environment() const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name :
       {"XDG_DESKTOP_DIR", "XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"}) {
    environment.remove(QString::fromLatin1(name));
  }
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
  environment.insert(QStringLiteral("XDG_DATA_DIRS"), systemData + QStringLiteral(":/usr/share"));
  environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), systemConfig);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  if (withoutDesktopTools) environment.insert(QStringLiteral("PATH"), Path(QStringLiteral("no-tools")));
  return environment;
}

DesktopLocations Sandbox::Locations(InstallScope scope) const { return LocateDesktop(scope, Environment()); }

InstallRequest Sandbox::Request() const {
  InstallRequest request;
  request.installFolder = installFolder;
  request.payloadRoot = payload;
  request.locations = Locations();
  return request;
}

ProgramRun Sandbox::Run(const QString& program, const QStringList& arguments) const {
  QProcess process;
  process.setProcessEnvironment(Environment());
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  ProgramRun run;
  if (!process.waitForStarted()) {
    run.output = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
    return run;
  }
  if (!process.waitForFinished(90000)) {
    process.kill();
    process.waitForFinished();
    run.output = program + QStringLiteral(" did not finish");
    return run;
  }
  run.output = QString::fromUtf8(process.readAll());
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

ProgramRun Sandbox::Setup(const QStringList& more) const {
  return Run(QStringLiteral(ZELMOOR_SETUP_PROGRAM),
             QStringList{QStringLiteral("--silent"), QStringLiteral("--user"), QStringLiteral("--payload"), payload,
                         QStringLiteral("--dest"), installFolder} +
                 more);
}

ProgramRun Sandbox::Uninstall() const {
  return Run(installFolder + QStringLiteral("/Uninstall/uninstall"),
             {QStringLiteral("Zelmoor Stocks"), QStringLiteral("--silent")});
}

QStringList Sandbox::LaunchedWith() const {
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(launchRecord) && waited.elapsed() < 10000) QThread::msleep(20);
  QFile record(launchRecord);
  if (!record.open(QIODevice::ReadOnly)) return {};
  QStringList arguments;
  for (const QByteArray& argument : record.readAll().split('\0')) arguments.append(QString::fromUtf8(argument));
  arguments.removeLast();  // after the last NUL
  return arguments;
}

QString Sandbox::ContentType(const QString& file) const {
  const ProgramRun run = Run(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                                     QStringLiteral("standard::content-type"), file});
  const qsizetype at = run.output.indexOf(QStringLiteral("standard::content-type: "));
  if (run.exitCode != 0 || at < 0) return QStringLiteral("(gio failed: %1)").arg(run.output);
  return run.output.mid(at).section(QLatin1Char(' '), 1, 1).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QStringList Sandbox::Tree() const {
  QStringList entries;
  QDirIterator it(Root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(Root()).relativeFilePath(path);
    if (relative == QStringLiteral("payload") || relative.startsWith(QStringLiteral("payload/"))) continue;
    entries.append(it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
  }
  entries.sort();
  return entries;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("(missing)");
  return file.readAll();
}

QString Mode(const QString& path) {
  struct stat status {};
  if (stat(QFile::encodeName(path).constData(), &status) != 0) return QStringLiteral("(missing)");
  return QString::number(status.st_mode & 07777, 8);
}

}  // namespace SetupTest
