/*
 * Runs a local HTTP/1.0 server that answers quote and history requests in the formats of several
 * quote services, chosen by QuoteServiceOptions, and can act out their refusals. Accept hands each
 * connection to ReadRequest, which waits for a complete request head, records it and emits
 * RequestArrived. It then answers at once, after DelayMs, or on ReleaseHeld while holding is on.
 * Respond and QuoteAnswer apply the option-driven refusals in a fixed order before a protocol's
 * answer is built. Per-symbol prices live in quotes_: each symbol is seeded from a hash of its
 * name, and MoveOn walks it on every answer that quotes it. The counters open_, burst_ and
 * quoteRequests_ are shared across all requests.
 */
#include "QuoteService.h"

#include "QuoteServiceCheck.h"
#include "QuoteServiceEcb.h"
#include "QuoteServiceHistory.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A request head larger than this is refused; quote requests are a few hundred bytes.
constexpr qsizetype MaxRequestHead = qsizetype(64) * 1024;

// Builds a complete response. When ReasonPhrase has no phrase, the status line carries the code
// alone, so 418 gives "HTTP/1.0 418". Connection: close matches the socket being closed after each
// answer.
QByteArray HttpAnswer(int status, const QByteArray& contentType, const QByteArray& body) {
  QByteArray reason = ReasonPhrase(status);
  QByteArray answer = "HTTP/1.0 " + QByteArray::number(status);
  if (!reason.isEmpty()) answer += ' ' + reason;
  answer += "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n";
  return answer + body;
}

// The plain-text body repeats the status line's words, so 404 gives "404 Not Found\r\n".
QByteArray ErrorAnswer(int status) {
  return HttpAnswer(status, "text/plain", QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n");
}

// The symbols of the "s" parameter: separated by "+", each percent-decoded.
QList<QByteArray> RequestedSymbols(const QByteArray& query) {
  // Splitting on '+' happens before percent-decoding, so an encoded "%2B" stays inside one symbol.
  // Pieces left empty by "++" are dropped, and a repeated "s" parameter appends to the same list.
  // For example, "s=AAPL+MSFT&f=x" gives AAPL and MSFT.
  QList<QByteArray> symbols;
  for (const QByteArray& parameter : query.split('&')) {
    if (!parameter.startsWith("s=")) continue;
    for (const QByteArray& symbol : parameter.mid(2).split('+')) {
      if (!symbol.isEmpty()) symbols.append(QByteArray::fromPercentEncoding(symbol));
    }
  }
  return symbols;
}

// Lines are split on '\n' and trimmed, so CRLF and bare LF heads parse alike. The request line
// needs exactly three space-separated parts: "GET /x" or a doubled space fails, and ReadRequest
// then answers 400. An empty head still splits into one empty line, which fails the same check.
std::optional<ServedRequest> ParseRequestHead(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  ServedRequest request;
  request.RequestLine = lines.front().trimmed();
  const QList<QByteArray> parts = request.RequestLine.split(' ');
  if (parts.size() != 3) return std::nullopt;
  request.Method = parts[0];
  request.Target = parts[1];
  request.Version = parts[2];
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (!line.isEmpty()) request.HeaderLines.append(line);
  }
  return request;
}

// Two fixed decimals, as the classic CSV prints prices: 31.5 becomes "31.50".
QByteArray Price(double value) { return QByteArray::number(value, 'f', 2); }

QByteArray Json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QByteArray JsonAnswer(int status, const QJsonObject& object) {
  return HttpAnswer(status, "application/json; charset=utf-8", Json(object));
}

// A query parameter's value, percent-decoded; std::nullopt when the query has no such parameter.
std::optional<QByteArray> QueryValue(const QByteArray& query, const QByteArray& name) {
  // The first parameter whose name matches wins. A bare name with no '=' counts as present with an
  // empty value, so "h" in "s=x&h" is found. Only the value is percent-decoded, never the name.
  for (const QByteArray& parameter : query.split('&')) {
    const qsizetype equals = parameter.indexOf('=');
    if ((equals < 0 ? parameter : parameter.left(equals)) == name)
      return equals < 0 ? QByteArray() : QByteArray::fromPercentEncoding(parameter.mid(equals + 1));
  }
  return std::nullopt;
}

// The symbols of a parameter that lists several, separated by "+" or ",".
QList<QByteArray> SymbolList(const QByteArray& query, const QByteArray& name) {
  // Commas become '+' before splitting, so "s=a.us,b.us" and "s=a.us+b.us" yield the same two
  // symbols.
  QList<QByteArray> symbols;
  for (const QByteArray& parameter : query.split('&')) {
    if (!parameter.startsWith(name + '=')) continue;
    QByteArray list = parameter.mid(name.size() + 1);
    list.replace(',', '+');
    for (const QByteArray& symbol : list.split('+')) {
      if (!symbol.isEmpty()) symbols.append(QByteArray::fromPercentEncoding(symbol));
    }
  }
  return symbols;
}

// The protocol's path, and the query parameters that carry its symbols and key.
struct ProtocolShape {
  QuoteProtocol protocol;
  const char* name;
  const char* path;  // a prefix for yahoo-chart, whose symbol is the rest of the path
  // An empty string means the protocol takes no key. QuoteProtocolHasKey and QuoteAnswer test only
  // its first character.
  const char* keyParameter;
};

// The order here is the order of QuoteProtocolNames, and the first entry is ShapeOf's fallback.
// QuoteProtocolNamed matches these names exactly, case included.
constexpr ProtocolShape Shapes[] = {
    {QuoteProtocol::Classic, "classic", "/d/quotes.csv", ""},
    {QuoteProtocol::YahooChart, "yahoo-chart", "/v8/finance/chart/", ""},
    {QuoteProtocol::AlphaVantage, "alphavantage", "/query", "apikey"},
    {QuoteProtocol::Finnhub, "finnhub", "/api/v1/quote", "token"},
    {QuoteProtocol::TwelveData, "twelvedata", "/quote", "apikey"},
    {QuoteProtocol::Stooq, "stooq", "/q/l/", "apikey"},
};

// A protocol value missing from Shapes falls back to the classic shape rather than failing.
const ProtocolShape& ShapeOf(QuoteProtocol protocol) {
  for (const ProtocolShape& shape : Shapes) {
    if (shape.protocol == protocol) return shape;
  }
  return Shapes[0];
}

QByteArray Fixed(double value, int decimals) { return QByteArray::number(value, 'f', decimals); }
// Shortest form of a price already rounded to cents: 30.6, 31.05, 12.
QByteArray Short(double value) { return QByteArray::number(value, 'g', QLocale::FloatingPointShortest); }
double Cents(double value) { return std::round(value * 100) / 100; }

// ---- Each service's own answers ----

QByteArray LimitAnswer(QuoteProtocol protocol) {
  // Each service's rate-limit reply with the status it uses. Alpha Vantage, Twelve Data and Stooq
  // answer 200, so a client has to recognise the limit from the body. The return after the switch
  // is reached only by a value outside the enum.
  switch (protocol) {
    case QuoteProtocol::Classic:
      return ErrorAnswer(429);
    case QuoteProtocol::YahooChart:
      return HttpAnswer(429, "text/plain", "Edge: Too Many Requests");
    case QuoteProtocol::AlphaVantage:
      return JsonAnswer(
          200,
          {{QStringLiteral("Information"),
            QStringLiteral("Thank you for using Alpha Vantage! Please consider spreading out your free API requests "
                           "more sparingly. You may subscribe to any of the premium plans at "
                           "https://www.alphavantage.co/premium/ to lift the free key rate limit (25 requests per "
                           "day) and instantly unlock all premium endpoints")}});
    case QuoteProtocol::Finnhub:
      return JsonAnswer(429, {{QStringLiteral("error"),
                               QStringLiteral("API limit reached. Please try again later. Remaining Limit: 0")}});
    case QuoteProtocol::TwelveData:
      return JsonAnswer(
          200,
          {{QStringLiteral("code"), 429},
           {QStringLiteral("message"),
            QStringLiteral("You have run out of API credits for the current minute. 12 API credits were used, with "
                           "the current limit being 8. Wait for the next minute or consider switching to a higher "
                           "tier plan at https://twelvedata.com/pricing")},
           {QStringLiteral("status"), QStringLiteral("error")}});
    case QuoteProtocol::Stooq:
      return HttpAnswer(200, "text/plain", "Exceeded the daily hits limit");
  }
  return ErrorAnswer(429);
}

// Services without a key parameter, classic and yahoo-chart, get a plain 401. The others get their
// own wording, some of it with status 200.
QByteArray KeyRefusedAnswer(QuoteProtocol protocol) {
  switch (protocol) {
    case QuoteProtocol::AlphaVantage:
      return JsonAnswer(200,
                        {{QStringLiteral("Error Message"),
                          QStringLiteral("the parameter apikey is invalid or missing. Please claim your free API key "
                                         "on (https://www.alphavantage.co/support/#api-key). It should take less "
                                         "than 20 seconds.")}});
    case QuoteProtocol::Finnhub:
      return JsonAnswer(401, {{QStringLiteral("error"), QStringLiteral("Invalid API key.")}});
    case QuoteProtocol::TwelveData:
      return JsonAnswer(200,
                        {{QStringLiteral("code"), 401},
                         {QStringLiteral("message"),
                          QStringLiteral("**apikey** parameter is incorrect or not specified. You can get your free "
                                         "API key instantly following this link: https://twelvedata.com/apikey")},
                         {QStringLiteral("status"), QStringLiteral("error")}});
    case QuoteProtocol::Stooq:
      return HttpAnswer(200, "text/plain", "Invalid or missing apikey.");
    default:
      return ErrorAnswer(401);
  }
}

// The page Stooq has sent programs since July 2026 in place of the quotes: a browser check, with status 200.
QByteArray BrowserCheckAnswer() {
  // A 200 answer with HTML where CSV is expected, so a client can tell it apart only by content
  // type or body.
  return HttpAnswer(200, "text/html; charset=utf-8",
                    "<!DOCTYPE html><html><head><title>stooq.com</title></head><body><noscript>Please enable "
                    "JavaScript to continue.</noscript><script>/* checking your browser */</script></body></html>");
}

QByteArray CrumbRefusedAnswer(QuoteProtocol protocol) {
  // Only the chart protocol gets Yahoo's JSON error. Every other protocol gets a plain 401.
  if (protocol != QuoteProtocol::YahooChart) return ErrorAnswer(401);
  const QJsonObject error{{QStringLiteral("code"), QStringLiteral("Unauthorized")},
                          {QStringLiteral("description"), QStringLiteral("Invalid Crumb")}};
  return JsonAnswer(401, {{QStringLiteral("finance"),
                           QJsonObject{{QStringLiteral("result"), QJsonValue()}, {QStringLiteral("error"), error}}}});
}

struct ChartBars {
  QJsonArray Timestamps;
  QJsonArray Closes;
  // Overwritten with the quote's open at the start of ChartBarsBefore, so the zero never reaches
  // an answer.
  double ClosedBefore = 0;
};

// The bars a chart answer holds before today's: for a range of days ("5d"), one per weekday of the range before
// today, the last of them closing at today's previous close; for any other range none. ClosedBefore is the close
// before the first bar, as Yahoo's chartPreviousClose.
ChartBars ChartBarsBefore(const QByteArray& symbol, const ServiceQuote& quote, const QByteArray& range,
                          const QDate& rangeStart, const QDateTime& now) {
  // Example with range "5d": if now is a Wednesday and rangeStart the Thursday before, bars come
  // for Thursday, Friday, Monday and Tuesday, weekends skipped. Tuesday's close is replaced by
  // quote.Open, and ClosedBefore is the close of the Wednesday before rangeStart.
  ChartBars bars;
  bars.ClosedBefore = quote.Open;
  // "1mo", "1d" or a start ChartRangeStart could not give leave no past bars; chartPreviousClose
  // then equals today's open.
  if (!range.endsWith('d') || range == "1d" || !rangeStart.isValid()) return bars;
  // A currency pair's bars are its rates of those days.
  const bool pair = ServicePairRate(symbol, now.date()) > 0;
  const auto closeOf = [&symbol, pair](const QDate& day) {
    return pair ? ServicePairRate(symbol, day) : ServiceHistoryClose(symbol, day);
  };
  for (QDate day = rangeStart; day < now.date(); day = day.addDays(1)) {
    if (day.dayOfWeek() > 5) continue;
    // Each past bar is stamped at 9:30 in the zone of now, one per weekday.
    bars.Timestamps.append(QDateTime(day, QTime(9, 30), now.timeZone()).toSecsSinceEpoch());
    bars.Closes.append(closeOf(day));
  }
  if (bars.Closes.isEmpty()) return bars;
  // The newest past bar is set to the open, so the chart's previous day agrees with the previous
  // close the other answers report.
  bars.Closes[bars.Closes.size() - 1] = quote.Open;
  QDate before = rangeStart.addDays(-1);
  while (before.dayOfWeek() > 5) before = before.addDays(-1);
  // Steps back over a weekend, so a Monday rangeStart takes the prior Friday's close.
  bars.ClosedBefore = closeOf(before);
  return bars;
}

}  // namespace

QString QuoteProtocolName(QuoteProtocol protocol) { return QString::fromLatin1(ShapeOf(protocol).name); }

std::optional<QuoteProtocol> QuoteProtocolNamed(const QString& name) {
  for (const ProtocolShape& shape : Shapes) {
    if (name == QLatin1String(shape.name)) return shape.protocol;
  }
  return std::nullopt;
}

// True for the four protocols whose table entry names a key parameter: alphavantage, finnhub,
// twelvedata and stooq.
bool QuoteProtocolHasKey(QuoteProtocol protocol) { return *ShapeOf(protocol).keyParameter != 0; }

QStringList QuoteProtocolNames() {
  QStringList names;
  for (const ProtocolShape& shape : Shapes) names.append(QString::fromLatin1(shape.name));
  return names;
}

// Names match case-insensitively and the first matching line wins. Absence gives an empty value,
// and a line starting with ':' is never matched.
QByteArray ServedRequest::Header(const QByteArray& name) const {
  for (const QByteArray& line : HeaderLines) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
  }
  return {};
}

// Unlisted codes give an empty phrase, which HttpAnswer leaves out of the status line.
QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return {};
  }
}

// The securely seeded generator makes each run's price walks differ. The server is a child of the
// service and is destroyed with it.
QuoteService::QuoteService(QuoteServiceOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      server_(new QTcpServer(this)),
      random_(QRandomGenerator::securelySeeded()) {
  // Connected before Listen, so no early connection signal can be missed.
  connect(server_, &QTcpServer::newConnection, this, &QuoteService::Accept);
}

QuoteService::~QuoteService() = default;

// Binds to loopback only. Port 0 lets the system choose a port, which Port() then reports.
bool QuoteService::Listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }
quint16 QuoteService::Port() const { return server_->serverPort(); }
QString QuoteService::ErrorString() const { return server_->errorString(); }
QString QuoteService::Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

// Drains every pending connection per signal. Each socket is parsed on readyRead and deleted after
// it disconnects.
void QuoteService::Accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

// Peeking leaves the bytes in the socket. Each readyRead rescans the head from its start until the
// blank line arrives, reading at most MaxRequestHead + 4 bytes.
void QuoteService::ReadRequest(QTcpSocket* socket) {
  // The head so far waits in the socket's own buffer until it is complete.
  const QByteArray head = socket->peek(MaxRequestHead + 4);
  qsizetype end = head.indexOf("\r\n\r\n");
  qsizetype endLength = 4;
  if (end < 0) {
    end = head.indexOf("\n\n");
    endLength = 2;
  }
  // Without a terminator nothing is answered until more than MaxRequestHead bytes have arrived.
  // The extra four peeked bytes are what let the head exceed that limit and be refused.
  if (end < 0) {
    if (head.size() > MaxRequestHead) {
      socket->write(ErrorAnswer(400));
      socket->disconnectFromHost();
    }
    return;
  }
  // Consumes the head and its blank line only; any request body stays unread.
  socket->read(end + endLength);
  // Stops further readyRead calls, so trailing bytes cannot trigger a second parse or answer on
  // the same socket.
  disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

  const auto request = ParseRequestHead(head.left(end));
  if (!request) {
    socket->write(ErrorAnswer(400));
    socket->disconnectFromHost();
    return;
  }
  // Every parsed request is recorded, held, delayed or refused alike.
  requests_.append(*request);
  // open_ counts requests parsed but not yet answered, and mostOpen_ keeps its peak. Three
  // requests held together raise it to 3.
  mostOpen_ = std::max(mostOpen_, ++open_);
  // Holding is decided before the signal, so a receiver that changes hold_ affects only later
  // requests. A held request is already queued if a receiver calls ReleaseHeld.
  const bool held = hold_;
  if (held) held_.append({socket, *request});
  // A receiver of RequestArrived may destroy the socket. The guard then lets the count drop
  // without writing to it.
  const QPointer<QTcpSocket> guard(socket);
  Q_EMIT RequestArrived(*request);
  if (held) return;
  if (!guard) {
    --open_;
    return;
  }
  if (options_.DelayMs > 0) {
    // The request is copied into the timer, and the socket is checked again when it fires, since
    // the client may have gone meanwhile.
    QTimer::singleShot(options_.DelayMs, this, [this, guard, answered = *request] {
      if (guard)
        Answer(guard, answered);
      else
        --open_;
    });
    return;
  }
  Answer(socket, *request);
}

// Lowers open_ once per answered request. A responder_, when set, replaces Respond and so bypasses
// every option.
void QuoteService::Answer(QTcpSocket* socket, const ServedRequest& request) {
  --open_;
  socket->write(responder_ ? responder_(request) : Respond(request));
  socket->disconnectFromHost();
}

void QuoteService::ReleaseHeld() {
  // held_ is emptied before answering, so the loop works on its own list. Sockets closed while
  // held only lower open_.
  const QList<Held> held = std::exchange(held_, {});
  for (const Held& item : held) {
    if (item.socket)
      Answer(item.socket, item.request);
    else
      --open_;
  }
}

// Example with BurstLimit 3 and BurstPauseMs 1000: four requests each under 1000 ms apart make the
// fourth too fast. A later gap of 1000 ms or more resets the count, so that request counts as 1.
// The gap is measured from the previous request, not from the burst's first, and a limit of 0 or
// below turns this off.
bool QuoteService::TooFast() {
  if (options_.BurstLimit <= 0) return false;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // A pause as long as the burst's own spacing lets the count start again.
  if (lastQuoteRequest_.isValid() && lastQuoteRequest_.msecsTo(now) >= options_.BurstPauseMs) burst_ = 0;
  lastQuoteRequest_ = now;
  return ++burst_ > options_.BurstLimit;
}

// Generation 2 gives "Cr/umb.2". The '/' and '.' make clients percent-encode it, and QueryValue
// decodes it before the comparison.
QByteArray QuoteService::Crumb() const { return "Cr/umb." + QByteArray::number(crumbGeneration_); }

QByteArray QuoteService::Respond(const ServedRequest& request) {
  // A forced status overrides everything, the cookie and crumb endpoints included.
  if (options_.Status != 200) return ErrorAnswer(options_.Status);
  if (request.Method != "GET") return ErrorAnswer(405);
  const qsizetype question = request.Target.indexOf('?');
  const QByteArray path = question < 0 ? request.Target : request.Target.left(question);
  const QByteArray query = question < 0 ? QByteArray() : request.Target.mid(question + 1);
  // A substring test: any Cookie header containing the session cookie counts.
  const bool hasSession = request.Header("Cookie").contains(SessionCookie());

  // "/" and "/v1/test/getcrumb" as Yahoo's fc.yahoo.com and query2 have them, for its built-in description.
  if (path == "/cookie" || path == "/") {
    QByteArray answer = HttpAnswer(200, "text/plain", "ok\r\n");
    // Inserting after the first CRLF places Set-Cookie directly below the status line, ahead of
    // the other headers.
    return answer.insert(answer.indexOf("\r\n") + 2, "Set-Cookie: " + SessionCookie() + "; Path=/\r\n");
  }
  if (path == "/getcrumb" || path == "/v1/test/getcrumb")
    return hasSession ? HttpAnswer(200, "text/plain", Crumb()) : ErrorAnswer(401);
  if (options_.EcbRates && IsEcbRatesRequest(path))
    return HttpAnswer(200, "text/xml", *EcbRatesBody(path, Now().date()));
  return QuoteAnswer(request, path, query);
}

// The gates run in a fixed order. A wrong path, a browser or script check, a crumb or burst
// refusal, or a bad key return before quoteRequests_ is counted, so none of them uses up
// LimitAfter. With LimitAfter 2 the third counted request gets the limit answer, 0 limits every
// counted request, and a negative value turns this off.
QByteArray QuoteService::QuoteAnswer(const ServedRequest& request, const QByteArray& path, const QByteArray& query) {
  const ProtocolShape& shape = ShapeOf(options_.Protocol);
  const bool prefix = options_.Protocol == QuoteProtocol::YahooChart;
  // Past prices come in any service's form whatever the protocol, so that every service can fill histories.
  const bool history = ServiceHistoryFormOf(path, query) != ServiceHistoryForm::None;
  // For yahoo-chart the path must carry a symbol after the prefix, so a bare "/v8/finance/chart/"
  // is 404. Every other protocol needs its exact path.
  if (!history &&
      (prefix ? !path.startsWith(shape.path) || path.size() == qsizetype(qstrlen(shape.path)) : path != shape.path))
    return ErrorAnswer(404);
  // The classic protocol needs an "s" parameter; an empty "s=" still passes.
  if (!history && options_.Protocol == QuoteProtocol::Classic && !QueryValue(query, "s")) return ErrorAnswer(404);

  if (options_.BrowserCheck) return BrowserCheckAnswer();
  if (options_.ScriptCheck && !ScriptCheckPassed(request.Header("Cookie")))
    return HttpAnswer(200, "text/html; charset=utf-8", ScriptCheckPage());
  if (options_.RequireCrumb &&
      (!request.Header("Cookie").contains(SessionCookie()) || QueryValue(query, "crumb") != Crumb()))
    return CrumbRefusedAnswer(options_.Protocol);
  if (TooFast()) return LimitAnswer(options_.Protocol);
  if (options_.Key && *shape.keyParameter && QueryValue(query, shape.keyParameter) != *options_.Key)
    return KeyRefusedAnswer(options_.Protocol);
  ++quoteRequests_;
  if (options_.LimitAfter >= 0 && quoteRequests_ > options_.LimitAfter) return LimitAnswer(options_.Protocol);
  if (options_.FixedAnswer) return HttpAnswer(200, "text/csv", *options_.FixedAnswer);
  if (history) return HistoryAnswer(path, query);
  return ProtocolAnswer(path, query);
}

// Upper-cases the symbol and hashes it with seed 0, so "aapl" and "AAPL" start at the same price.
// 1000 + hash % 24000 spans 1000 to 24999, which divided by 100 gives 10.00 to 249.99.
double StartingPrice(const QByteArray& symbol) { return double(1000 + qHash(symbol.toUpper(), 0) % 24000) / 100; }

namespace {

// Stooq's ".us" symbols share their prices with the plain symbols, as in the demo histories.
QByteArray QuoteKey(const QByteArray& symbol) {
  // "aapl.us" becomes "AAPL", so both spellings share one quote.
  const QByteArray key = symbol.toUpper();
  return key.endsWith(".US") ? key.chopped(3) : key;
}

}  // namespace

// The stored quote is replaced, and MoveOn still walks it on later answers when MovePrices is set.
void QuoteService::SetQuote(const QByteArray& symbol, const ServiceQuote& quote) { quotes_[QuoteKey(symbol)] = quote; }

// An options clock lets a caller pin dates and times in the answers.
QDateTime QuoteService::Now() const { return options_.Now ? options_.Now() : QDateTime::currentDateTime(); }

// A symbol seen for the first time starts at StartingPrice with High, Low and Last equal to it and
// a volume of 1000 to 50999. Each call moves Last by up to 1.5 % either way, rounds it to cents
// and keeps it at 0.01 or above, and widens High and Low. Open never moves, so change is Last -
// Open. A step of +0.012 on 100.00 gives 101.20.
QuoteService::Quote& QuoteService::MoveOn(const QByteArray& symbol) {
  const QByteArray key = QuoteKey(symbol);
  auto found = quotes_.find(key);
  if (found == quotes_.end()) {
    const size_t seed = qHash(key, 0);
    Quote quote;
    quote.Open = StartingPrice(key);
    quote.Last = quote.High = quote.Low = quote.Open;
    quote.Volume = 1000 + qint64(seed % 50000);
    found = quotes_.emplace(key, quote).first;
  }
  Quote& quote = found->second;
  if (!options_.MovePrices) return quote;
  const double step = (random_.generateDouble() - 0.5) * 0.03;  // up to 1.5 % either way
  quote.Last = std::max(0.01, std::round(quote.Last * (1 + step) * 100) / 100);
  quote.High = std::max(quote.High, quote.Last);
  quote.Low = std::min(quote.Low, quote.Last);
  quote.Volume += random_.bounded(100, 5000);
  return quote;
}

// Writes one classic CSV row per symbol: quoted symbol, last, quoted date and time, change, open,
// high, low, volume. The date has no zero padding and the time reads like "4:05pm". Unknown
// symbols get a 0.00 and N/A row and leave their stored price untouched.
QByteArray QuoteService::QuoteLines(const QList<QByteArray>& symbols, const QDateTime& now) {
  const QByteArray date = now.toString(QStringLiteral("M/d/yyyy")).toLatin1();
  const QByteArray time = now.toString(QStringLiteral("h:mmap")).toLower().toLatin1();
  QByteArray lines;
  for (const QByteArray& symbol : symbols) {
    if (IsUnknown(symbol)) {
      lines += '"' + symbol + "\",0.00,\"N/A\",\"N/A\",N/A,N/A,N/A,N/A,N/A\r\n";
      continue;
    }
    const Quote& quote = MoveOn(symbol);
    const double change = std::round((quote.Last - quote.Open) * 100) / 100;
    // A rounded difference of -0 would print "-0.00", so zero is replaced first. Positive changes
    // get an explicit "+".
    const QByteArray changeText = (change > 0 ? "+" : "") + Price(change == 0 ? 0 : change);
    lines += '"' + symbol + "\"," + Price(quote.Last) + ",\"" + date + "\",\"" + time + "\"," + changeText + ',' +
             Price(quote.Open) + ',' + Price(quote.High) + ',' + Price(quote.Low) + ',' +
             QByteArray::number(quote.Volume) + "\r\n";
  }
  return lines;
}

QByteArray QuoteService::ProtocolAnswer(const QByteArray& path, const QByteArray& query) {
  const QDateTime now = Now();
  switch (options_.Protocol) {
    case QuoteProtocol::Classic:
      return HttpAnswer(200, "text/csv", QuoteLines(RequestedSymbols(query), now));
    case QuoteProtocol::YahooChart:
      // The symbol is the rest of the path after the chart prefix, percent-decoded, so
      // "/v8/finance/chart/EURUSD%3DX" asks for "EURUSD=X".
      return YahooChartAnswer(
          QByteArray::fromPercentEncoding(path.mid(qsizetype(qstrlen(ShapeOf(options_.Protocol).path)))), query, now);
    case QuoteProtocol::AlphaVantage:
      return AlphaVantageAnswer(query, now);
    case QuoteProtocol::Finnhub:
      // A missing "symbol" parameter becomes empty, which Finnhub and Twelve Data answer as not
      // found.
      return FinnhubAnswer(QueryValue(query, "symbol").value_or(QByteArray()), now);
    case QuoteProtocol::TwelveData:
      return TwelveDataAnswer(QueryValue(query, "symbol").value_or(QByteArray()), now);
    case QuoteProtocol::Stooq:
      return StooqAnswer(query, now);
  }
  return ErrorAnswer(404);
}

QByteArray QuoteService::HistoryAnswer(const QByteArray& path, const QByteArray& query) {
  const ServiceHistoryForm form = ServiceHistoryFormOf(path, query);
  const QByteArray symbol = ServiceHistorySymbol(form, path, query);
  const QDateTime now = Now();
  // An unknown symbol is answered as the chart request for today's quote answers it.
  if (form == ServiceHistoryForm::Chart && IsUnknown(symbol)) return YahooChartAnswer(symbol, {}, now);
  auto body = ServiceHistoryAnswer(form, symbol, !IsUnknown(symbol), query, now);
  // Chart histories have their currency rewritten from the options' currency list; other forms are
  // left as built.
  if (body && form == ServiceHistoryForm::Chart)
    body->Text = WithChartCurrency(body->Text, ServiceChartCurrency(options_.Currencies, symbol));
  // No body from ServiceHistoryAnswer becomes a 400.
  return body ? HttpAnswer(body->Status, body->ContentType, body->Text) : ErrorAnswer(400);
}

bool QuoteService::IsUnknown(const QByteArray& symbol) const {
  // Only the asked symbol is upper-cased, so UnknownSymbols has to hold upper-case entries to
  // match.
  return options_.UnknownSymbols.contains(symbol.toUpper());
}

QByteArray QuoteService::YahooChartAnswer(const QByteArray& symbol, const QByteArray& query, const QDateTime& now) {
  if (IsUnknown(symbol)) {
    const QJsonObject error{{QStringLiteral("code"), QStringLiteral("Not Found")},
                            {QStringLiteral("description"), QStringLiteral("No data found, symbol may be delisted")}};
    return JsonAnswer(404, {{QStringLiteral("chart"),
                             QJsonObject{{QStringLiteral("result"), QJsonValue()}, {QStringLiteral("error"), error}}}});
  }
  Quote q = MoveOn(symbol);
  // A currency pair shows a flat quote: all four prices equal the day's rate and the volume is 0.
  // MoveOn has still walked the stored quote first.
  if (const double rate = ServicePairRate(symbol, now.date()); rate > 0) q = {rate, rate, rate, rate, 0};
  const QTimeZone zone = now.timeZone();
  const qint64 time = now.toSecsSinceEpoch();
  // Without a range the answer is a one-day chart.
  const QByteArray range = QueryValue(query, "range").value_or("1d");
  const QDate rangeStart = ChartRangeStart(range, now.date());
  const ChartBars bars = ChartBarsBefore(symbol, q, range, rangeStart, now);
  QJsonObject meta{
      {QStringLiteral("currency"), ServiceChartCurrency(options_.Currencies, symbol)},
      {QStringLiteral("symbol"), QString::fromLatin1(symbol.toUpper())},
      {QStringLiteral("exchangeName"), QStringLiteral("NMS")},
      {QStringLiteral("instrumentType"), QStringLiteral("EQUITY")},
      {QStringLiteral("regularMarketTime"), time},
      {QStringLiteral("gmtoffset"), zone.offsetFromUtc(now)},
      {QStringLiteral("timezone"), zone.abbreviation(now)},
      {QStringLiteral("exchangeTimezoneName"), QString::fromLatin1(zone.id())},
      {QStringLiteral("regularMarketPrice"), q.Last},
      {QStringLiteral("regularMarketDayHigh"), q.High},
      {QStringLiteral("regularMarketDayLow"), q.Low},
      {QStringLiteral("regularMarketVolume"), q.Volume},
      {QStringLiteral("chartPreviousClose"), bars.ClosedBefore},
      {QStringLiteral("dataGranularity"), QStringLiteral("1d")},
      {QStringLiteral("range"), QString::fromLatin1(range)},
  };
  // As Yahoo answers: the day's previous close only for a range of one day.
  if (range == "1d") meta.insert(QStringLiteral("previousClose"), q.Open);
  // Past bars repeat their close as open, high, low and close with volume 0, and today's bar is
  // appended last with the full quote. "5d" over four past weekdays thus gives five entries per
  // array.
  QJsonArray timestamps = bars.Timestamps, opens = bars.Closes, highs = bars.Closes, lows = bars.Closes,
             closes = bars.Closes, volumes;
  for (qsizetype i = 0; i < bars.Closes.size(); ++i) volumes.append(0);
  timestamps.append(time);
  opens.append(q.Open);
  highs.append(q.High);
  lows.append(q.Low);
  closes.append(q.Last);
  volumes.append(q.Volume);
  const QJsonObject bar{{QStringLiteral("open"), opens},
                        {QStringLiteral("high"), highs},
                        {QStringLiteral("low"), lows},
                        {QStringLiteral("close"), closes},
                        {QStringLiteral("volume"), volumes}};
  QJsonObject result{{QStringLiteral("meta"), meta},
                     {QStringLiteral("timestamp"), timestamps},
                     {QStringLiteral("indicators"), QJsonObject{{QStringLiteral("quote"), QJsonArray{bar}}}}};
  const QByteArray asked = QueryValue(query, "events").value_or(QByteArray());
  // Events come only when a range start is known, an "events" parameter is given, and the symbol
  // is not a currency pair. "split" and "div" are found as substrings, so "div|split" asks for
  // both.
  if (rangeStart.isValid() && !asked.isEmpty() && ServicePairRate(symbol, now.date()) <= 0) {
    const QJsonObject events =
        ChartEvents(symbol, rangeStart, now.date(), now, asked.contains("split"), asked.contains("div"));
    if (!events.isEmpty()) result.insert(QStringLiteral("events"), events);
  }
  return JsonAnswer(200, {{QStringLiteral("chart"), QJsonObject{{QStringLiteral("result"), QJsonArray{result}},
                                                                {QStringLiteral("error"), QJsonValue()}}}});
}

QByteArray QuoteService::AlphaVantageAnswer(const QByteArray& query, const QDateTime& now) {
  const QByteArray symbol = QueryValue(query, "symbol").value_or(QByteArray());
  // Both a symbol and function=GLOBAL_QUOTE are needed. Anything else gets the invalid-call
  // message with status 200.
  if (symbol.isEmpty() || QueryValue(query, "function") != "GLOBAL_QUOTE")
    return JsonAnswer(200, {{QStringLiteral("Error Message"),
                             QStringLiteral("Invalid API call. Please retry or visit the documentation "
                                            "(https://www.alphavantage.co/documentation/) for GLOBAL_QUOTE.")}});
  // Unknown symbols get an empty "Global Quote" object rather than an error.
  if (IsUnknown(symbol)) return JsonAnswer(200, {{QStringLiteral("Global Quote"), QJsonObject()}});
  const Quote& q = MoveOn(symbol);
  // Prices go out as strings with four decimals; the previous close is the open. Open 100 and last
  // 101.5 give a change percent of "1.5000%".
  const auto four = [](double value) { return QString::fromLatin1(Fixed(value, 4)); };
  const QJsonObject quote{
      {QStringLiteral("01. symbol"), QString::fromLatin1(symbol)},
      {QStringLiteral("02. open"), four(q.Open)},
      {QStringLiteral("03. high"), four(q.High)},
      {QStringLiteral("04. low"), four(q.Low)},
      {QStringLiteral("05. price"), four(q.Last)},
      {QStringLiteral("06. volume"), QString::number(q.Volume)},
      {QStringLiteral("07. latest trading day"), now.date().toString(Qt::ISODate)},
      {QStringLiteral("08. previous close"), four(q.Open)},
      {QStringLiteral("09. change"), four(Cents(q.Last - q.Open))},
      {QStringLiteral("10. change percent"), four((q.Last - q.Open) / q.Open * 100) + QLatin1Char('%')},
  };
  return JsonAnswer(200, {{QStringLiteral("Global Quote"), quote}});
}

QByteArray QuoteService::FinnhubAnswer(const QByteArray& symbol, const QDateTime& now) {
  // Unknown or missing symbols get zeros with null d and dp, still with status 200.
  if (IsUnknown(symbol) || symbol.isEmpty())
    return JsonAnswer(200, {{QStringLiteral("c"), 0},
                            {QStringLiteral("d"), QJsonValue()},
                            {QStringLiteral("dp"), QJsonValue()},
                            {QStringLiteral("h"), 0},
                            {QStringLiteral("l"), 0},
                            {QStringLiteral("o"), 0},
                            {QStringLiteral("pc"), 0},
                            {QStringLiteral("t"), 0}});
  const Quote& q = MoveOn(symbol);
  // dp is rounded to four decimals: open 100 and last 101.23 give 1.23. The previous close pc
  // repeats o.
  return JsonAnswer(200, {{QStringLiteral("c"), q.Last},
                          {QStringLiteral("d"), Cents(q.Last - q.Open)},
                          {QStringLiteral("dp"), std::round((q.Last - q.Open) / q.Open * 1e6) / 1e4},
                          {QStringLiteral("h"), q.High},
                          {QStringLiteral("l"), q.Low},
                          {QStringLiteral("o"), q.Open},
                          {QStringLiteral("pc"), q.Open},
                          {QStringLiteral("t"), now.toSecsSinceEpoch()}});
}

QByteArray QuoteService::TwelveDataAnswer(const QByteArray& symbol, const QDateTime& now) {
  // Not-found is signalled in the body with code 404 while the HTTP status stays 200.
  if (IsUnknown(symbol) || symbol.isEmpty())
    return JsonAnswer(200, {{QStringLiteral("code"), 404},
                            {QStringLiteral("message"),
                             QStringLiteral("**symbol** not found: %1. Please specify it correctly according to "
                                            "API Documentation.")
                                 .arg(QString::fromLatin1(symbol))},
                            {QStringLiteral("status"), QStringLiteral("error")}});
  const Quote& q = MoveOn(symbol);
  // Prices are strings with five decimals. Exchange, currency and is_market_open are fixed
  // whatever the symbol.
  const auto five = [](double value) { return QString::fromLatin1(Fixed(value, 5)); };
  return JsonAnswer(200, {{QStringLiteral("symbol"), QString::fromLatin1(symbol.toUpper())},
                          {QStringLiteral("name"), QString::fromLatin1(symbol.toUpper())},
                          {QStringLiteral("exchange"), QStringLiteral("NASDAQ")},
                          {QStringLiteral("mic_code"), QStringLiteral("XNGS")},
                          {QStringLiteral("currency"), QStringLiteral("USD")},
                          {QStringLiteral("datetime"), now.date().toString(Qt::ISODate)},
                          {QStringLiteral("timestamp"), now.toSecsSinceEpoch()},
                          {QStringLiteral("open"), five(q.Open)},
                          {QStringLiteral("high"), five(q.High)},
                          {QStringLiteral("low"), five(q.Low)},
                          {QStringLiteral("close"), five(q.Last)},
                          {QStringLiteral("volume"), QString::number(q.Volume)},
                          {QStringLiteral("previous_close"), five(q.Open)},
                          {QStringLiteral("change"), five(Cents(q.Last - q.Open))},
                          {QStringLiteral("percent_change"), five((q.Last - q.Open) / q.Open * 100)},
                          {QStringLiteral("is_market_open"), false}});
}

QByteArray QuoteService::StooqAnswer(const QByteArray& query, const QDateTime& now) {
  // The header row appears whenever "h" is present, even with an empty value.
  QByteArray body = QueryValue(query, "h") ? "Symbol,Date,Time,Open,High,Low,Close,Volume\r\n" : "";
  // Stooq writes every market's times in Warsaw's.
  const QDateTime warsaw = now.toTimeZone(QTimeZone("Europe/Warsaw"));
  const QByteArray date = warsaw.date().toString(Qt::ISODate).toLatin1();
  const QByteArray time = warsaw.time().toString(QStringLiteral("HH:mm:ss")).toLatin1();
  for (const QByteArray& symbol : SymbolList(query, "s")) {
    const QByteArray name = symbol.toUpper();
    // Both the upper-cased name and its key without ".US" are checked, so listing "AAPL" as
    // unknown also covers "aapl.us". Such rows are all N/D.
    if (IsUnknown(name) || IsUnknown(QuoteKey(symbol))) {
      body += name + ",N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n";
      continue;
    }
    const Quote& q = MoveOn(symbol);
    // The symbol is echoed upper-case with its suffix, and Short trims prices, so 30.60 prints as
    // 30.6.
    body += name + ',' + date + ',' + time + ',' + Short(q.Open) + ',' + Short(q.High) + ',' + Short(q.Low) + ',' +
            Short(q.Last) + ',' + QByteArray::number(q.Volume) + "\r\n";
  }
  return HttpAnswer(200, "text/csv", body);
}
