/*
 * Builds a temporary desktop under a QTemporaryDir and runs the setup program, its uninstaller and
 * the desktop's own tools inside it. The constructor lays out a home with XDG folders, system data
 * and config folders, menu files, and a payload whose program is a shell script that records its
 * own path and arguments in launchRecord. Environment() points HOME and the XDG variables at these
 * folders and drops the display and session variables; every Run starts its program with that
 * environment, so Setup, Uninstall, Open, Launch and the menu and MIME queries all see only the
 * sandbox. Open and Launch delete the record before starting gio, then read it back through
 * LaunchRecord, which waits for the file to appear. Tree and Listing take snapshots of everything
 * but the payload and the cache, so a test can compare the sandbox before and after.
 */
#include "SetupSandbox.h"

#include "SetupPlan.h"

#include <QCryptographicHash>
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

// Returns the path unchanged so the constructor can assign and create a folder in one line; a
// failed mkpath only marks the test failed and construction goes on.
QString MakeFolder(const QString& path) {
  EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
  return path;
}

// The parent folders are made first because QFile::copy does not create them, and it also refuses
// to replace an existing target. ASSERT_TRUE in a void helper returns from this helper only, so
// the constructor keeps running after a failed copy.
void CopyFile(const QString& from, const QString& to, QFile::Permissions permissions) {
  QDir().mkpath(QFileInfo(to).path());
  ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
  QFile::setPermissions(to, permissions);
}

// Owner rwx, group and others r-x, which Mode reports as "755".
constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

}  // namespace

// dir_ is a member, so it exists before this body runs and Path() can be used. Only the folders
// passed to MakeFolder are created here: payload appears through WriteFile's mkpath, installFolder
// is left for the setup to make, and cache and launchRecord are only paths.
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
  cache = Path(QStringLiteral("cache"));

  // The stand-in program: its own path and every argument, each followed by a NUL byte, written whole or not
  // at all.
  WriteFile(payload + QStringLiteral("/ZelmoorStocks"),
            QStringLiteral("#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > '%1.part' && mv "
                           "'%1.part' '%1'\n")
                .arg(launchRecord)
                .toUtf8());
  // WriteFile creates files without execute bits; without this the script could not be started by
  // gio or by a desktop entry.
  QFile::setPermissions(payload + QStringLiteral("/ZelmoorStocks"), kExecutable);
  // The desktops' own menus, which take in what programs add to applications-merged: GNOME's reads the
  // folder its name implies, KDE's names it.
  const QByteArray menuStart =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n  <DefaultAppDirs/>\n  <DefaultDirectoryDirs/>\n  <DefaultMergeDirs/>\n";
  // Both menu files sit under systemConfig, which Environment() exports as XDG_CONFIG_DIRS, so the
  // menu libraries look there instead of in the machine's /etc/xdg.
  WriteFile(systemConfig + QStringLiteral("/menus/applications.menu"), menuStart + "</Menu>\n");
  WriteFile(systemConfig + QStringLiteral("/menus/kf5-applications.menu"),
            menuStart + "  <MergeDir>applications-merged</MergeDir>\n</Menu>\n");
  // The ":Base" line in the contents file names the help file in different letter case from the
  // file written here.
  WriteFile(payload + QStringLiteral("/Help/ZELMOOR STOCKS HELP.HLP"),
            "<html><body><h1><a name=\"Overview\">Zelmoor Stocks</a></h1></body></html>\n");
  WriteFile(payload + QStringLiteral("/Help/Zelmoor Stocks Help.cnt"),
            ":Base Zelmoor Stocks Help.hlp\r\n1 Overview=Overview\r\n");
  // Placed at Uninstall/uninstall in the payload because UninstallFrom runs that relative path
  // under the installed folder.
  CopyFile(QStringLiteral(ZELMOOR_UNINSTALL_PROGRAM), payload + QStringLiteral("/Uninstall/uninstall"), kExecutable);
  // Each planned icon is looked up by file name only in ZELMOOR_ICON_DIR and copied flat into
  // payload/icons with mode 644, whatever folders its payloadName holds.
  for (const SetupPlan::PlannedIcon& planned : SetupPlan::Icons()) {
    const QString icon = QFileInfo(planned.payloadName).fileName();
    CopyFile(QStringLiteral(ZELMOOR_ICON_DIR "/") + icon, payload + QStringLiteral("/icons/") + icon,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
}

// Starting from the system environment keeps variables such as PATH. Removing DISPLAY,
// WAYLAND_DISPLAY and the D-Bus address keeps child programs from reaching the real session, and
// the offscreen platform lets Qt programs run without a display. XDG_DATA_DIRS keeps /usr/share
// after the sandbox's own folder, so the system's shared data, such as the MIME database, is still
// found.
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
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
  environment.remove(QStringLiteral("XDG_MENU_PREFIX"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The tests read what the desktop tools and the system's error texts say, in English whatever the
  // machine's language.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.remove(QStringLiteral("LANGUAGE"));
  // The no-tools folder is never created, so a lookup through PATH finds nothing; programs given
  // by absolute path, such as /usr/bin/python3 and the setup program, still start, while gio and
  // kbuildsycoca5 fail.
  if (withoutDesktopTools) environment.insert(QStringLiteral("PATH"), Path(QStringLiteral("no-tools")));
  return environment;
}

// Built from the same environment the child programs get, so code in the test process and the
// setup program agree on every folder.
DesktopLocations Sandbox::Locations(InstallScope scope) const { return LocateDesktop(scope, Environment()); }

// Uses the default user scope of Locations().
InstallRequest Sandbox::Request() const {
  InstallRequest request;
  request.installFolder = installFolder;
  request.payloadRoot = payload;
  request.locations = Locations();
  return request;
}

// exitCode keeps its default of -1 when the program did not start, was killed after 90 seconds, or
// crashed, so only a normal exit gives a real code. Output merges both channels. inChild is
// installed as the child process modifier, so it runs in the child after fork and before the
// program starts.
ProgramRun Sandbox::Run(const QString& program, const QStringList& arguments) const {
  QProcess process;
  process.setProcessEnvironment(Environment());
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (inChild) process.setChildProcessModifier(inChild);
  process.start(program, arguments);
  ProgramRun run;
  if (!process.waitForStarted()) {
    run.output = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
    return run;
  }
  if (!process.waitForFinished(90000)) {
    process.kill();
    // Waiting after kill lets the QProcess be destroyed with no running child.
    process.waitForFinished();
    run.output = program + QStringLiteral(" did not finish");
    return run;
  }
  run.output = QString::fromUtf8(process.readAll());
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

// With no extra arguments this runs with six: --silent, --user, --payload <payload>, --dest
// <installFolder>.
ProgramRun Sandbox::Setup(const QStringList& more) const {
  return Run(QStringLiteral(ZELMOOR_SETUP_PROGRAM),
             QStringList{QStringLiteral("--silent"), QStringLiteral("--user"), QStringLiteral("--payload"), payload,
                         QStringLiteral("--dest"), installFolder} +
                 more);
}

ProgramRun Sandbox::Uninstall() const { return UninstallFrom(installFolder); }

ProgramRun Sandbox::UninstallFrom(const QString& folder) const {
  return Run(folder + QStringLiteral("/Uninstall/uninstall"),
             {QStringLiteral("Zelmoor Stocks"), QStringLiteral("--silent")});
}

// The old record is removed first so a record from an earlier launch cannot be read as this one.
// On a gio failure the single returned entry starts with "(". The program and its arguments are
// read separately, and each read may wait.
QStringList Sandbox::Open(const QString& file) const {
  QFile::remove(launchRecord);
  const ProgramRun run = Run(QStringLiteral("gio"), {QStringLiteral("open"), file});
  if (run.exitCode != 0) return {QStringLiteral("(gio open failed: %1)").arg(run.output)};
  return QStringList{LaunchedProgram()} + LaunchedWith();
}

// Same as Open, except gio starts the program through the given desktop entry instead of the
// file's default application.
QStringList Sandbox::Launch(const QString& entry, const QString& file) const {
  QFile::remove(launchRecord);
  const ProgramRun run = Run(QStringLiteral("gio"), {QStringLiteral("launch"), entry, file});
  if (run.exitCode != 0) return {QStringLiteral("(gio launch failed: %1)").arg(run.output)};
  return QStringList{LaunchedProgram()} + LaunchedWith();
}

namespace {

// Polls every 20 ms for up to 10 seconds. Because the script renames its ".part" file into place,
// an existing record already holds all its fields. A record still missing after the wait gives an
// empty list.
QStringList LaunchRecord(const QString& path) {
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(path) && waited.elapsed() < 10000) QThread::msleep(20);
  QFile record(path);
  if (!record.open(QIODevice::ReadOnly)) return {};
  QStringList fields;
  for (const QByteArray& field : record.readAll().split('\0')) fields.append(QString::fromUtf8(field));
  // A record "a\0b\0" splits into "a", "b" and "", so the trailing empty field is dropped; an
  // empty file ends with an empty list.
  fields.removeLast();  // after the last NUL
  return fields;
}

}  // namespace

// Field 0 is the script's "$0", so the arguments start at index 1.
QStringList Sandbox::LaunchedWith() const { return LaunchRecord(launchRecord).mid(1); }

// value(0) yields an empty string when no record arrived.
QString Sandbox::LaunchedProgram() const { return LaunchRecord(launchRecord).value(0); }

QStringList Sandbox::GnomeMenu() const {
  // Python is started by absolute path, so this works even with withoutDesktopTools set.
  const ProgramRun run =
      Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZELMOOR_SETUP_TEST_DIR "/gnome-menu.py"),
                                               systemConfig + QStringLiteral("/menus/applications.menu")});
  if (run.exitCode != 0) return {QStringLiteral("(GNOME's menu library failed: %1)").arg(run.output)};
  return run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// kbuildsycoca5 --menutest prints "folder/folder/<TAB>desktop id<TAB>" for every entry of the menu.
QStringList Sandbox::KdeMenu() const {
  // kbuildsycoca5 is found through PATH and so fails, giving a "(" line, when withoutDesktopTools
  // is set.
  const ProgramRun run = Run(QStringLiteral("kbuildsycoca5"), {QStringLiteral("--menutest")});
  if (run.exitCode != 0) return {QStringLiteral("(kbuildsycoca5 failed: %1)").arg(run.output)};
  QStringList entries;
  for (const QString& line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 2) continue;
    // This text stays when neither applications folder has the desktop entry.
    QString name = QStringLiteral("(no entry %1)").arg(fields[1]);
    QString exec;
    // The user's data folder comes first and the first file that opens wins. Later "Name=" and
    // "Exec=" lines replace earlier ones, and localized keys such as "Name[de]=" do not match
    // these prefixes.
    for (const QString& folder : {dataHome, systemData}) {
      QFile entry(folder + QStringLiteral("/applications/") + fields[1]);
      if (!entry.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& entryLine : entry.readAll().split('\n')) {
        if (entryLine.startsWith("Name=")) name = QString::fromUtf8(entryLine.mid(5));
        if (entryLine.startsWith("Exec=")) exec = QString::fromUtf8(entryLine.mid(5));
      }
      break;
    }
    // fields[0] already ends in "/", so "Tools/" and the name "Calc" with "calc %f" give
    // "Tools/Calc<TAB>calc %f".
    entries.append(fields[0] + name + QLatin1Char('\t') + exec);
  }
  // Sorted so the result does not depend on the order kbuildsycoca5 prints its entries.
  entries.sort();
  return entries;
}

QString Sandbox::ContentType(const QString& file) const {
  const ProgramRun run = Run(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                                     QStringLiteral("standard::content-type"), file});
  const qsizetype at = run.output.indexOf(QStringLiteral("standard::content-type: "));
  if (run.exitCode != 0 || at < 0) return QStringLiteral("(gio failed: %1)").arg(run.output);
  // From "standard::content-type: text/html\n..." the word after the first blank is taken and cut
  // at the line end, giving "text/html".
  return run.output.mid(at).section(QLatin1Char(' '), 1, 1).section(QLatin1Char('\n'), 0, 0).trimmed();
}

namespace {

// Compares the first path component only: "payload" and "payload/x" are left out, "payloads" is
// listed.
bool IsOutsideTheListings(const QString& relative) {
  for (const QString& folder : {QStringLiteral("payload"), QStringLiteral("cache")}) {
    if (relative == folder || relative.startsWith(folder + QLatin1Char('/'))) return true;
  }
  return false;
}

QString Sha256(const QString& path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // An unreadable file still gets an entry, so a listing always has one line per file.
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return QStringLiteral("(unreadable)");
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

QStringList Sandbox::Tree() const {
  QStringList entries;
  // Hidden covers folders such as ".config", and System covers entries such as broken symlinks.
  // The iterator still descends into payload and cache, and their entries are dropped by relative
  // path below.
  QDirIterator it(Root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(Root()).relativeFilePath(path);
    if (IsOutsideTheListings(relative)) continue;
    // Folders get a trailing "/", so "home/.config/" and a file "home/.config/x" can be told
    // apart.
    entries.append(it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
  }
  // Sorted so two snapshots compare equal whenever the same entries exist.
  entries.sort();
  return entries;
}

QStringList Sandbox::Listing() const {
  QStringList entries;
  for (const QString& relative : Tree()) {
    const QString path = Path(relative);
    // A folder yields "home/ 700"; a file also gets size and hash, as in "a.txt 644 3 <hex>". stat
    // follows symlinks.
    QString entry = relative + QLatin1Char(' ') + Mode(path);
    if (!relative.endsWith(QLatin1Char('/'))) {
      entry += QStringLiteral(" %1 %2").arg(QFileInfo(path).size()).arg(Sha256(path));
    }
    entries.append(entry);
  }
  return entries;
}

// WriteOnly truncates an existing file. A failed open or short write fails the test and returns
// from this helper only.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // The marker text makes a missing file show in a failed comparison instead of matching empty
  // content.
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("(missing)");
  return file.readAll();
}

QString Mode(const QString& path) {
  struct stat status {};
  if (stat(QFile::encodeName(path).constData(), &status) != 0) return QStringLiteral("(missing)");
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type, so 0100755 prints as "755", with no leading zero.
  return QString::number(status.st_mode & 07777, 8);
}

}  // namespace SetupTest
