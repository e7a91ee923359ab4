// zelmoor-quote-service: the local quote service, for running the program without the internet.
//   zelmoor-quote-service [--port N] [--protocol NAME] [--lines FILE] [--status CODE] [--delay MS]
//                         [--limit-after N] [--unknown SYM,...] [--key KEY] [--crumb] [--burst N]
//                         [--browser-check] [--script-check] [--ecb]
// then start the program with ZELMOOR_QUOTE_URL=http://127.0.0.1:N (the classic protocol), or point a quote
// source at that address.

#include "QuoteService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// Prints the message with the program's name to stderr and ends the process with status 2. It is
// [[noreturn]], so each check in main can call it without an else, and the service never starts
// listening with an option it could not read.
[[noreturn]] void Fail(const QString& message) {
  std::fprintf(stderr, "zelmoor-quote-service: %s\n", qPrintable(message));
  std::exit(2);
}

}  // namespace

// Reads the command line into a QuoteServiceOptions, starts a QuoteService on it, echoes each
// request line it serves, then runs the event loop until the process is ended.
int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zelmoor-quote-service"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Answers quote requests on 127.0.0.1 in the form of one of the quote services the program "
                     "knows (classic: /d/quotes.csv?s=SYM1+SYM2&f=sl1d1t1c1ohgv&e=.csv)."));
  parser.addHelpOption();
  // When --port is absent, the default "8765" is parsed like any given value. The port actually
  // used is reported from service.Port() at start, not from this option.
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
  // The help text and the --protocol error both list QuoteProtocolNames(), so they name the same
  // choices.
  const QCommandLineOption protocolOption(
      QStringLiteral("protocol"),
      QStringLiteral("Answer in this service's form: %1.").arg(QuoteProtocolNames().join(QStringLiteral(", "))),
      QStringLiteral("NAME"), QStringLiteral("classic"));
  const QCommandLineOption limitOption(
      QStringLiteral("limit-after"),
      QStringLiteral("Answer N quote requests, then every further one with the service's limit answer."),
      QStringLiteral("N"));
  const QCommandLineOption unknownOption(
      QStringLiteral("unknown"),
      QStringLiteral("Answer these symbols as the service answers a symbol it does not know."),
      QStringLiteral("SYM,..."));
  const QCommandLineOption keyOption(
      QStringLiteral("key"), QStringLiteral("Refuse quote requests without this key, as the service refuses them."),
      QStringLiteral("KEY"));
  const QCommandLineOption crumbOption(
      QStringLiteral("crumb"),
      QStringLiteral("Refuse quote requests without the cookie of /cookie and the crumb of /getcrumb."));
  const QCommandLineOption burstOption(
      QStringLiteral("burst"),
      QStringLiteral("Answer more than N quote requests in a row without a pause of a second with the limit answer."),
      QStringLiteral("N"));
  const QCommandLineOption browserCheckOption(
      QStringLiteral("browser-check"), QStringLiteral("Answer every quote request with a browser-check web page."));
  const QCommandLineOption scriptCheckOption(
      QStringLiteral("script-check"),
      QStringLiteral("Refuse quote requests with a page whose script sets a cookie, until they carry that cookie."));
  parser.addOptions({portOption, protocolOption, linesOption, statusOption, delayOption, limitOption, unknownOption,
                     keyOption, crumbOption, burstOption, browserCheckOption, scriptCheckOption});
  const QCommandLineOption ecbOption(
      QStringLiteral("ecb"),
      QStringLiteral("Also answer the European Central Bank's daily and 90-day files of exchange rates "
                     "(/stats/eurofxref/eurofxref-daily.xml, eurofxref-hist-90d.xml)."));
  parser.addOption(ecbOption);
  // process() handles --help and ends the program on an option it does not know, so the values
  // below are read only after the whole command line has been accepted.
  parser.process(application);

  bool ok = false;
  // A negative or non-numeric value leaves ok false. Values above 65535 are refused because the
  // later quint16 cast would wrap them: 70000 would become 4464.
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) Fail(QStringLiteral("--port needs a number from 0 to 65535"));

  QuoteServiceOptions options;
  // An empty optional means the name is not one of the protocols.
  const auto protocol = QuoteProtocolNamed(parser.value(protocolOption));
  if (!protocol)
    Fail(QStringLiteral("--protocol must be one of %1").arg(QuoteProtocolNames().join(QStringLiteral(", "))));
  options.Protocol = *protocol;
  if (parser.isSet(linesOption)) {
    QFile file(parser.value(linesOption));
    if (!file.open(QIODevice::ReadOnly))
      Fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    // The file's bytes become FixedAnswer as they are, without any decoding.
    options.FixedAnswer = file.readAll();
  }
  if (parser.isSet(statusOption)) {
    // Both text that is not a number ("abc", ok false) and a number out of range ("100") end in
    // the same failure.
    options.Status = parser.value(statusOption).toInt(&ok);
    if (!ok || options.Status < 200 || options.Status > 599)
      Fail(QStringLiteral("--status needs an HTTP status from 200 to 599"));
  }

  if (parser.isSet(delayOption)) {
    // Zero is accepted here; only negative or unreadable values are refused.
    options.DelayMs = parser.value(delayOption).toInt(&ok);
    if (!ok || options.DelayMs < 0) Fail(QStringLiteral("--delay needs a number of milliseconds"));
  }

  if (parser.isSet(limitOption)) {
    // Zero is accepted, so with --limit-after 0 every quote request gets the limit answer.
    options.LimitAfter = parser.value(limitOption).toInt(&ok);
    if (!ok || options.LimitAfter < 0) Fail(QStringLiteral("--limit-after needs a number of requests"));
  }
  // Empty parts are dropped, and each symbol is trimmed and upper-cased, so " aapl,,msft" stores
  // "AAPL" and "MSFT". Without the option, value() is empty and the set stays empty.
  for (const QString& symbol : parser.value(unknownOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
    options.UnknownSymbols.insert(symbol.trimmed().toUpper().toUtf8());
  if (parser.isSet(keyOption)) {
    // This check needs options.Protocol already assigned above, so it must stay after the
    // --protocol step.
    if (!QuoteProtocolHasKey(options.Protocol))
      Fail(QStringLiteral("--key: the %1 protocol has no key").arg(QuoteProtocolName(options.Protocol)));
    options.Key = parser.value(keyOption).toUtf8();
  }
  options.RequireCrumb = parser.isSet(crumbOption);
  options.BrowserCheck = parser.isSet(browserCheckOption);
  options.ScriptCheck = parser.isSet(scriptCheckOption);
  options.EcbRates = parser.isSet(ecbOption);
  if (parser.isSet(burstOption)) {
    // Unlike --limit-after, the least value accepted here is 1.
    options.BurstLimit = parser.value(burstOption).toInt(&ok);
    if (!ok || options.BurstLimit < 1) Fail(QStringLiteral("--burst needs a number of requests"));
  }

  QuoteService service(options);
  if (!service.Listen(quint16(port)))
    Fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(service.ErrorString()));
  // stdout is flushed after each line so that a reader on a pipe sees every request as it arrives,
  // not when a buffer fills.
  QObject::connect(&service, &QuoteService::RequestArrived, [](const ServedRequest& request) {
    std::printf("%s\n", request.RequestLine.constData());
    std::fflush(stdout);
  });
  // The address and port are read only after Listen has succeeded.
  std::printf("Listening on %s (port %u)\n", qPrintable(service.Address()), uint(service.Port()));
  std::fflush(stdout);
  // The service answers requests only while this event loop runs.
  return QCoreApplication::exec();
}
