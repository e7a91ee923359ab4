#include "QuoteService.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A request head larger than this is refused; quote requests are a few hundred bytes.
constexpr qsizetype MaxRequestHead = 64 * 1024;

QByteArray HttpAnswer(int status, const QByteArray& contentType, const QByteArray& body) {
  QByteArray reason = ReasonPhrase(status);
  QByteArray answer = "HTTP/1.0 " + QByteArray::number(status);
  if (!reason.isEmpty()) answer += ' ' + reason;
  answer += "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n";
  return answer + body;
}

QByteArray ErrorAnswer(int status) {
  return HttpAnswer(status, "text/plain", QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n");
}

// The symbols of the "s" parameter: separated by "+", each percent-decoded.
QList<QByteArray> RequestedSymbols(const QByteArray& query) {
  QList<QByteArray> symbols;
  for (const QByteArray& parameter : query.split('&')) {
    if (!parameter.startsWith("s=")) continue;
    for (const QByteArray& symbol : parameter.mid(2).split('+')) {
      if (!symbol.isEmpty()) symbols.append(QByteArray::fromPercentEncoding(symbol));
    }
  }
  return symbols;
}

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

QByteArray Price(double value) { return QByteArray::number(value, 'f', 2); }

}  // namespace

QByteArray ServedRequest::Header(const QByteArray& name) const {
  for (const QByteArray& line : HeaderLines) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
  }
  return {};
}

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

QuoteService::QuoteService(QuoteServiceOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      server_(new QTcpServer(this)),
      random_(QRandomGenerator::securelySeeded()) {
  connect(server_, &QTcpServer::newConnection, this, &QuoteService::Accept);
}

QuoteService::~QuoteService() = default;

bool QuoteService::Listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }
quint16 QuoteService::Port() const { return server_->serverPort(); }
QString QuoteService::ErrorString() const { return server_->errorString(); }
QString QuoteService::Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

void QuoteService::Accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void QuoteService::ReadRequest(QTcpSocket* socket) {
  // The head so far waits in the socket's own buffer until it is complete.
  const QByteArray head = socket->peek(MaxRequestHead + 4);
  qsizetype end = head.indexOf("\r\n\r\n");
  qsizetype endLength = 4;
  if (end < 0) {
    end = head.indexOf("\n\n");
    endLength = 2;
  }
  if (end < 0) {
    if (head.size() > MaxRequestHead) {
      socket->write(ErrorAnswer(400));
      socket->disconnectFromHost();
    }
    return;
  }
  socket->read(end + endLength);
  disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

  const auto request = ParseRequestHead(head.left(end));
  if (!request) {
    socket->write(ErrorAnswer(400));
    socket->disconnectFromHost();
    return;
  }
  requests_.append(*request);
  const bool held = hold_;
  if (held) held_.append({socket, *request});
  const QPointer<QTcpSocket> guard(socket);
  Q_EMIT RequestArrived(*request);
  if (held || !guard) return;
  if (options_.DelayMs > 0) {
    QTimer::singleShot(options_.DelayMs, this, [this, guard, answered = *request] {
      if (guard) Answer(guard, answered);
    });
    return;
  }
  Answer(socket, *request);
}

void QuoteService::Answer(QTcpSocket* socket, const ServedRequest& request) {
  socket->write(responder_ ? responder_(request) : Respond(request));
  socket->disconnectFromHost();
}

void QuoteService::ReleaseHeld() {
  const QList<Held> held = std::exchange(held_, {});
  for (const Held& item : held) {
    if (item.socket) Answer(item.socket, item.request);
  }
}

QByteArray QuoteService::Respond(const ServedRequest& request) {
  if (options_.Status != 200) return ErrorAnswer(options_.Status);
  if (request.Method != "GET") return ErrorAnswer(405);
  const qsizetype question = request.Target.indexOf('?');
  const QByteArray path = request.Target.left(question);
  if (path != "/d/quotes.csv" || question < 0) return ErrorAnswer(404);
  const QByteArray body = options_.FixedAnswer ? *options_.FixedAnswer
                                               : QuoteLines(RequestedSymbols(request.Target.mid(question + 1)),
                                                            QDateTime::currentDateTime());
  return HttpAnswer(200, "text/csv", body);
}

double StartingPrice(const QByteArray& symbol) { return 10 + double(qHash(symbol.toUpper(), 0) % 24000) / 100; }

QuoteService::Quote& QuoteService::MoveOn(const QByteArray& symbol) {
  const QByteArray key = symbol.toUpper();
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
  const double step = (random_.generateDouble() - 0.5) * 0.03;  // up to 1.5 % either way
  quote.Last = std::max(0.01, std::round(quote.Last * (1 + step) * 100) / 100);
  quote.High = std::max(quote.High, quote.Last);
  quote.Low = std::min(quote.Low, quote.Last);
  quote.Volume += random_.bounded(100, 5000);
  return quote;
}

QByteArray QuoteService::QuoteLines(const QList<QByteArray>& symbols, const QDateTime& now) {
  const QByteArray date = now.toString(QStringLiteral("M/d/yyyy")).toLatin1();
  const QByteArray time = now.toString(QStringLiteral("h:mmap")).toLower().toLatin1();
  QByteArray lines;
  for (const QByteArray& symbol : symbols) {
    const Quote& quote = MoveOn(symbol);
    const double change = std::round((quote.Last - quote.Open) * 100) / 100;
    const QByteArray changeText = (change > 0 ? "+" : "") + Price(change == 0 ? 0 : change);
    lines += '"' + symbol + "\"," + Price(quote.Last) + ",\"" + date + "\",\"" + time + "\"," + changeText + ',' +
             Price(quote.Open) + ',' + Price(quote.High) + ',' + Price(quote.Low) + ',' +
             QByteArray::number(quote.Volume) + "\r\n";
  }
  return lines;
}
