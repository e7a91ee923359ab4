// zelmoor-quote-service: the local quote service, for running the program without the internet.
//   zelmoor-quote-service [--port N] [--lines FILE] [--status CODE] [--delay MS]
// then start the program with ZELMOOR_QUOTE_URL=http://127.0.0.1:N.

#include "QuoteService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

[[noreturn]] void Fail(const QString& message) {
  std::fprintf(stderr, "zelmoor-quote-service: %s\n", qPrintable(message));
  std::exit(2);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zelmoor-quote-service"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Answers quote requests (/d/quotes.csv?s=SYM1+SYM2&f=sl1d1t1c1ohgv&e=.csv) on 127.0.0.1 "
                     "in the quote service's CSV form."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                      QStringLiteral("N"), QStringLiteral("8765"));
  const QCommandLineOption linesOption(QStringLiteral("lines"),
                                       QStringLiteral("Answer every quote request with the contents of FILE."),
                                       QStringLiteral("FILE"));
  const QCommandLineOption statusOption(QStringLiteral("status"),
                                        QStringLiteral("Answer every request with this HTTP status, e.g. 404."),
                                        QStringLiteral("CODE"));
  const QCommandLineOption delayOption(
      QStringLiteral("delay"), QStringLiteral("Wait MS milliseconds before each answer."), QStringLiteral("MS"));
  parser.addOptions({portOption, linesOption, statusOption, delayOption});
  parser.process(application);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) Fail(QStringLiteral("--port needs a number from 0 to 65535"));

  QuoteServiceOptions options;
  if (parser.isSet(linesOption)) {
    QFile file(parser.value(linesOption));
    if (!file.open(QIODevice::ReadOnly))
      Fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    options.FixedAnswer = file.readAll();
  }
  if (parser.isSet(statusOption)) {
    options.Status = parser.value(statusOption).toInt(&ok);
    if (!ok || options.Status < 200 || options.Status > 599)
      Fail(QStringLiteral("--status needs an HTTP status from 200 to 599"));
  }

  if (parser.isSet(delayOption)) {
    options.DelayMs = parser.value(delayOption).toInt(&ok);
    if (!ok || options.DelayMs < 0) Fail(QStringLiteral("--delay needs a number of milliseconds"));
  }

  QuoteService service(options);
  if (!service.Listen(quint16(port)))
    Fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(service.ErrorString()));
  QObject::connect(&service, &QuoteService::RequestArrived, [](const ServedRequest& request) {
    std::printf("%s\n", request.RequestLine.constData());
    std::fflush(stdout);
  });
  std::printf("Listening on %s (port %u)\n", qPrintable(service.Address()), uint(service.Port()));
  std::fflush(stdout);
  return QCoreApplication::exec();
}
