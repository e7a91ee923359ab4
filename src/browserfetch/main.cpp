// zelmoor-browser-fetch: fetches quote answers through a browser engine, for the quote sources that answer
// only browsers. The download starts it per source and talks to it through its standard input and output
// (download/BrowserFetchRecord.h); no window is ever shown.
//   zelmoor-browser-fetch --source NAME [--max-size BYTES] [--connect-seconds N] [--silence-seconds N]
// The source's browser profile is kept in the user's cache folder, under browser/NAME.

#include "BrowserFetcher.h"
#include "base/BaseMessages.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const QString& message) {
  std::fprintf(stderr, "zelmoor-browser-fetch: %s\n", qPrintable(message));
  std::exit(2);
}

// The engine draws nothing anyone sees; as root, Chromium's sandbox cannot start and must be left off.
void PrepareEngineEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without a display the engine finds no graphics backend and never loads a page, unless it draws in software.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  flags += " --disable-gpu --disable-features=TranslateUI";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// A folder name for the source: its name, with anything a path could stumble on replaced.
QString ProfileFolderName(const QString& source) {
  QString name;
  for (const QChar c : source)
    name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ? c : QLatin1Char('_');
  return name;
}

int NumberOption(const QCommandLineParser& parser, const QCommandLineOption& option, int fallback) {
  if (!parser.isSet(option)) return fallback;
  bool ok = false;
  const int value = parser.value(option).toInt(&ok);
  if (!ok || value < 1) Fail(QStringLiteral("--%1 needs a positive number").arg(option.names().constFirst()));
  return value;
}

void WriteAnswer(const BrowserFetchAnswer& answer) {
  const QByteArray record = WriteBrowserFetchAnswer(answer);
  std::fwrite(record.constData(), 1, size_t(record.size()), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  // A caller that went away must not take the helper with it before its profile (cookies, a passed check)
  // is written: a write to the closed output just fails.
  std::signal(SIGPIPE, SIG_IGN);
  PrepareEngineEnvironment();
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName(Messages::ApplicationTitle());
  QCoreApplication::setOrganizationName(QStringLiteral("Zelmoor Technologies"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Fetches the URLs given on standard input through a browser engine and writes each answer to "
                     "standard output."));
  parser.addHelpOption();
  const QCommandLineOption sourceOption(QStringLiteral("source"),
                                        QStringLiteral("The quote source whose browser profile is used."),
                                        QStringLiteral("NAME"));
  const QCommandLineOption sizeOption(QStringLiteral("max-size"), QStringLiteral("The largest answer in bytes."),
                                      QStringLiteral("BYTES"));
  const QCommandLineOption connectOption(QStringLiteral("connect-seconds"),
                                         QStringLiteral("Seconds a request may wait for its first byte."),
                                         QStringLiteral("N"));
  const QCommandLineOption silenceOption(QStringLiteral("silence-seconds"),
                                         QStringLiteral("Seconds an answer may stay silent."), QStringLiteral("N"));
  parser.addOptions({sourceOption, sizeOption, connectOption, silenceOption});
  parser.process(application);
  if (parser.value(sourceOption).trimmed().isEmpty()) Fail(QStringLiteral("--source NAME is needed"));

  BrowserFetchLimits limits;
  if (parser.isSet(sizeOption)) {
    bool ok = false;
    limits.MaxBody = parser.value(sizeOption).toLongLong(&ok);
    if (!ok || limits.MaxBody < 1) Fail(QStringLiteral("--max-size needs a positive number"));
  }
  limits.ConnectSeconds = NumberOption(parser, connectOption, limits.ConnectSeconds);
  limits.SilenceSeconds = NumberOption(parser, silenceOption, limits.SilenceSeconds);

  const QString profile = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                              .filePath(QStringLiteral("browser/") + ProfileFolderName(parser.value(sourceOption)));
  if (!QDir().mkpath(profile)) Fail(QStringLiteral("cannot make the folder %1").arg(profile));

  BrowserFetcher fetcher(profile, limits);
  QObject::connect(&fetcher, &BrowserFetcher::Answered, &WriteAnswer);
  QObject::connect(&fetcher, &BrowserFetcher::Finished, &application, &QCoreApplication::quit, Qt::QueuedConnection);

  // Requests come line by line; a line that is no request is answered as a failure, so that the caller's
  // count of answers stays right.
  QByteArray input;
  QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    char buffer[65536];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      notifier.setEnabled(false);
      fetcher.InputEnded();
      return;
    }
    input.append(buffer, got);
    qsizetype end = 0;
    while ((end = input.indexOf('\n')) >= 0) {
      const QByteArray line = input.left(end);
      input.remove(0, end + 1);
      if (const auto request = ReadBrowserFetchRequest(line))
        fetcher.Enqueue(*request);
      else
        std::fprintf(stderr, "zelmoor-browser-fetch: not a request: %s\n", line.left(200).constData());
    }
  });
  return QCoreApplication::exec();
}
