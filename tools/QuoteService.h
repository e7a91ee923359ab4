#pragma once

// A small quote service on 127.0.0.1 that answers quote requests in the form of one of the services the
// program knows, with prices that move from request to request and the date and time of now. It serves
// the program on a machine without the internet, and the tests, which run it in-process.
//   classic       GET /d/quotes.csv?s=SYM1+SYM2&f=sl1d1t1c1ohgv&e=.csv, one CSV line per symbol:
//                 "SYM1",31.05,"3/7/2001","3:58pm",+0.45,30.60,31.20,30.55,5200
//   yahoo-chart   GET /v8/finance/chart/SYM?range=5d&interval=1d&events=div%7Csplit (JSON, "chart.result[0].meta",
//                 a bar per day of the range, the series' events within it)
//   alphavantage  GET /query?function=GLOBAL_QUOTE&symbol=SYM&apikey=KEY     (JSON, "Global Quote")
//   finnhub       GET /api/v1/quote?symbol=SYM&token=KEY                     (JSON, c d dp h l o pc t)
//   twelvedata    GET /quote?symbol=SYM&apikey=KEY                           (JSON, close previous_close ...)
//   stooq         GET /q/l/?s=sym1.us+sym2.us&f=sd2t2ohlcv&h&e=csv&apikey=KEY (CSV with a header row, Warsaw's
//                 times)
// Every protocol also answers the chart request for past days (QuoteServiceHistory.h), and with EcbRates
// the European Central Bank's files of reference rates (QuoteServiceEcb.h).
// Each protocol answers an unknown symbol, a wrong key and its limit in that service's own form.
// GET /cookie (or /) sets a session cookie and GET /getcrumb (or /v1/test/getcrumb, as Yahoo has it) gives
// the crumb of that session, for services whose quote requests need both (RequireCrumb).

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class QTcpServer;
class QTcpSocket;

enum class QuoteProtocol { Classic, YahooChart, AlphaVantage, Finnhub, TwelveData, Stooq };

// "classic", "yahoo-chart", "alphavantage", "finnhub", "twelvedata", "stooq".
QString QuoteProtocolName(QuoteProtocol protocol);
std::optional<QuoteProtocol> QuoteProtocolNamed(const QString& name);
QStringList QuoteProtocolNames();
// Whether the protocol's requests carry a key (alphavantage, finnhub, twelvedata).
bool QuoteProtocolHasKey(QuoteProtocol protocol);

struct QuoteServiceOptions {
  QuoteProtocol Protocol = QuoteProtocol::Classic;
  // When set, every quote request is answered with these bytes instead of generated quotes.
  std::optional<QByteArray> FixedAnswer;
  // Every request is answered with this status and its usual reason phrase.
  int Status = 200;
  // Every answer waits this long, so that a download can be watched while it waits.
  int DelayMs = 0;
  // This many quote requests are answered; every later one gets the protocol's limit answer. -1: no limit.
  int LimitAfter = -1;
  // Symbols (letter case ignored) answered as the service answers a symbol it does not know.
  QSet<QByteArray> UnknownSymbols;
  // When set, quote requests must carry this key (protocols with a key); others get the service's refusal.
  std::optional<QByteArray> Key;
  // Quote requests must carry the session cookie of /cookie and the crumb of /getcrumb.
  bool RequireCrumb = false;
  // More than this many quote requests in a row, each within BurstPauseMs of the one before, get the
  // protocol's limit answer (as Yahoo answers programs that ask without a pause). 0: no such limit.
  int BurstLimit = 0;
  int BurstPauseMs = 1000;
  // Every quote request gets the browser-check web page, with status 200 (as Stooq answers programs).
  bool BrowserCheck = false;
  // Quote requests get a page whose script sets a cookie and loads again (QuoteServiceCheck.h), until they
  // carry that cookie: only a client that runs scripts, a browser, gets the quotes.
  bool ScriptCheck = false;
  // The moment the quotes are of; the computer's clock when empty. Its time zone is the exchange's.
  std::function<QDateTime()> Now;
  // The bank's daily and 90-day files of reference rates are answered too.
  bool EcbRates = false;
  // The currency the chart answers (quotes and past prices) name for a symbol, keys in upper case; a pair
  // ("EURUSD=X") names its second currency and is answered with its rate, the others USD.
  QHash<QByteArray, QString> Currencies;
  // False: every answer gives each symbol's quote as it stands (SetQuote), for answers a test can predict.
  bool MovePrices = true;
};

// One symbol's quote as the service keeps it; the previous close is the opening price.
struct ServiceQuote {
  double Open = 0;
  double Last = 0;
  double High = 0;
  double Low = 0;
  qint64 Volume = 0;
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
  // Sets a symbol's quote (letter case ignored), from which later answers start.
  void SetQuote(const QByteArray& symbol, const ServiceQuote& quote);
  // Gives the session a new crumb: quote requests with the old one are refused until /getcrumb is asked again.
  void RenewCrumb() { ++crumbGeneration_; }
  QByteArray Crumb() const;
  static QByteArray SessionCookie() { return "zelmoor-session=7f3a9c"; }

  // For tests: the requests received so far; answers of one's own; answers held back until released.
  const QList<ServedRequest>& Requests() const { return requests_; }
  void SetResponder(Responder responder) { responder_ = std::move(responder); }
  void SetHold(bool hold) { hold_ = hold; }
  // Sends the answers held back so far.
  void ReleaseHeld();
  int HeldCount() const { return int(held_.size()); }
  // The most requests that had arrived and were not yet answered, at any moment so far.
  int MostOpenAtOnce() const { return mostOpen_; }

 Q_SIGNALS:
  // A complete request arrived (emitted before it is answered or held).
  void RequestArrived(const ServedRequest& request);

 private:
  using Quote = ServiceQuote;
  struct Held {
    QPointer<QTcpSocket> socket;
    ServedRequest request;
  };

  void Accept();
  void ReadRequest(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const ServedRequest& request);
  Quote& MoveOn(const QByteArray& symbol);
  QDateTime Now() const;
  QByteArray QuoteAnswer(const ServedRequest& request, const QByteArray& path, const QByteArray& query);
  // The quotes of the request in the protocol's own form; each protocol in its function below.
  QByteArray ProtocolAnswer(const QByteArray& path, const QByteArray& query);
  // Past daily prices (QuoteServiceHistory.h), asked in the chart form.
  QByteArray HistoryAnswer(const QByteArray& path, const QByteArray& query);
  // A range of days ("range=5d") holds a bar per weekday, today's last; with events=div|split the series' events
  // within the range come too.
  QByteArray YahooChartAnswer(const QByteArray& symbol, const QByteArray& query, const QDateTime& now);
  QByteArray AlphaVantageAnswer(const QByteArray& query, const QDateTime& now);
  QByteArray FinnhubAnswer(const QByteArray& symbol, const QDateTime& now);
  QByteArray TwelveDataAnswer(const QByteArray& symbol, const QDateTime& now);
  QByteArray StooqAnswer(const QByteArray& query, const QDateTime& now);
  // Whether the options name the symbol as one the service does not know (letter case ignored).
  bool IsUnknown(const QByteArray& symbol) const;
  // Counts a quote request against the burst limit; true when it is one too many.
  bool TooFast();

  QuoteServiceOptions options_;
  QTcpServer* server_;
  QList<ServedRequest> requests_;
  QList<Held> held_;
  Responder responder_;
  bool hold_ = false;
  std::map<QByteArray, Quote> quotes_;
  QRandomGenerator random_;
  int quoteRequests_ = 0;
  int crumbGeneration_ = 1;
  int burst_ = 0;
  QDateTime lastQuoteRequest_;
  int open_ = 0;
  int mostOpen_ = 0;
};
