#pragma once

// A small quote service on 127.0.0.1 that answers quote requests the way the historical service did:
// GET /d/quotes.csv?s=SYM1+SYM2&f=sl1d1t1c1ohgv&e=.csv gives one CSV line per requested symbol,
//   "SYM1",31.05,"3/7/2001","3:58pm",+0.45,30.60,31.20,30.55,5200
// with prices that move from request to request and the date and time of now. It serves the program on
// a machine without the internet, and the tests, which run it in-process.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QTcpServer;
class QTcpSocket;

struct QuoteServiceOptions {
  // When set, every quote request is answered with these bytes instead of generated quotes.
  std::optional<QByteArray> FixedAnswer;
  // Every request is answered with this status and its usual reason phrase.
  int Status = 200;
  // Every answer waits this long, so that a download can be watched while it waits.
  int DelayMs = 0;
};

// One request as the service received it.
struct ServedRequest {
  QByteArray RequestLine;  // "GET /d/quotes.csv?... HTTP/1.0"
  QByteArray Method;
  QByteArray Target;   // path and query
  QByteArray Version;  // "HTTP/1.0"
  QList<QByteArray> HeaderLines;

  // The value of a header, the name compared ignoring case; empty when it is missing.
  QByteArray Header(const QByteArray& name) const;
};

// The usual reason phrase of a status code ("Not Found" for 404); empty for a code it does not know.
QByteArray ReasonPhrase(int status);

// The price a symbol starts from when the service first sees it: between 10 and 250, the same every run.
double StartingPrice(const QByteArray& symbol);

class QuoteService : public QObject {
  Q_OBJECT

 public:
  using Responder = std::function<QByteArray(const ServedRequest&)>;

  explicit QuoteService(QuoteServiceOptions options = {}, QObject* parent = nullptr);
  ~QuoteService() override;

  // Listens on 127.0.0.1; port 0 takes a free one. False when the port cannot be had (see ErrorString).
  bool Listen(quint16 port);
  quint16 Port() const;
  QString ErrorString() const;
  // http://127.0.0.1:port, the value for ZELMOOR_QUOTE_URL.
  QString Address() const;

  // The whole HTTP answer to a request, as the options ask for.
  QByteArray Respond(const ServedRequest& request);
  // The CSV lines for the symbols at the moment `now`; each call moves the prices on.
  QByteArray QuoteLines(const QList<QByteArray>& symbols, const QDateTime& now);

  void SetOptions(QuoteServiceOptions options) { options_ = std::move(options); }

  // For tests: the requests received so far; answers of one's own; answers held back until released.
  const QList<ServedRequest>& Requests() const { return requests_; }
  void SetResponder(Responder responder) { responder_ = std::move(responder); }
  void SetHold(bool hold) { hold_ = hold; }
  // Sends the answers held back so far.
  void ReleaseHeld();
  int HeldCount() const { return int(held_.size()); }

 Q_SIGNALS:
  // A complete request arrived (emitted before it is answered or held).
  void RequestArrived(const ServedRequest& request);

 private:
  struct Quote {
    double Open = 0;
    double Last = 0;
    double High = 0;
    double Low = 0;
    qint64 Volume = 0;
  };
  struct Held {
    QPointer<QTcpSocket> socket;
    ServedRequest request;
  };

  void Accept();
  void ReadRequest(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const ServedRequest& request);
  Quote& MoveOn(const QByteArray& symbol);

  QuoteServiceOptions options_;
  QTcpServer* server_;
  QList<ServedRequest> requests_;
  QList<Held> held_;
  Responder responder_;
  bool hold_ = false;
  std::map<QByteArray, Quote> quotes_;
  QRandomGenerator random_;
};
