#pragma once

// A quote source: a description, as data, of a service that answers quote requests. It says how to ask
// (URL template, symbols per request, the symbol form the service wants, key, request headers, limits,
// optional first requests that fetch a token such as a "crumb") and how to read the answer (the classic
// CSV line, CSV with a header row, or JSON, and where each field of a quote is found). A new service is a
// new description, never new code. Descriptions travel as small JSON files (QuoteSourceToJson,
// QuoteSourceFromJson), so that users can share a fix when a service changes its answer.

#include "sources/HistoryRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class QuoteAnswerFormat {
  ClassicCsv,     // one classic line per symbol: "SYM",price,"m/d/yyyy","h:mmam",change,open,high,low,volume
  CsvWithHeader,  // a header row naming the columns, then one row per symbol
  Json,
};

enum class QuoteHttpVersion { Default, Http10, Http11, Http2 };  // Http2: where libcurl offers it, else 1.1

enum class QuoteSymbolCase { AsStored, Upper, Lower };

// How the requests travel: the program's own HTTP client, or a browser engine in the helper program
// zelmoor-browser-fetch, for services that answer only web browsers.
enum class QuoteTransport { Plain, Browser };

// What an answer means when a refusal rule matches it.
enum class QuoteRefusalMeaning {
  LimitReached,   // the service's limit of requests is reached
  KeyRefused,     // the key is missing or was not accepted
  UnknownSymbol,  // the service does not know the symbol(s) asked for
  Refused,        // any other refusal; its text is shown
  WebPage,        // a web page (a browser check) in place of the answer
  FromCode,       // an HTTP-like status code inside the answer says which of the above
};

// A place in an answer: for JSON a JSON Pointer (RFC 6901, "/meta/regularMarketPrice", "" for the whole
// record), for CSV with a header the column's name (letter case ignored). Alternatives are tried in order;
// the first that holds a value wins. Beyond RFC 6901, a negative index counts from an array's end: "-1" is its
// last element, "-2" the one before ("/indicators/quote/0/open/-1", the newest bar of a range of days).
using QuoteFieldPlace = QStringList;

// Where the fields of one quote are found, relative to the record of one symbol.
struct QuoteFieldPlaces {
  QuoteFieldPlace Symbol;         // needed when one request asks for several symbols
  QuoteFieldPlace Price;          // last trade price; required
  QuoteFieldPlace Change;         // preferred over the change computed from PreviousClose
  QuoteFieldPlace PreviousClose;  // change = price - previous close when the answer has no change
  QuoteFieldPlace Open;
  QuoteFieldPlace High;
  QuoteFieldPlace Low;
  QuoteFieldPlace Volume;
  // The last trade either as Unix seconds, or as a date text (which may also hold the time) and a time text.
  QuoteFieldPlace UnixTime;
  QuoteFieldPlace Date;
  QStringList DateFormats;  // Qt date(-time) formats, tried in order: "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss"
  QuoteFieldPlace Time;
  QStringList TimeFormats;  // "HH:mm:ss"
  // The exchange's time zone for a Unix time: its IANA name, or its offset from UTC in seconds.
  QuoteFieldPlace TimeZoneName;
  QuoteFieldPlace UtcOffset;
  // The code of the unit the price is in ("USD", "GBp"), where the answer says it.
  QuoteFieldPlace Currency;
  // JSON only: the splits ("numerator"/"denominator") and dividends ("amount") the answer sends with the quote,
  // each with its "date" in Unix seconds, read as a history answer's events are (AnswerEvents.h).
  QuoteFieldPlace Splits;
  QuoteFieldPlace Dividends;

  bool operator==(const QuoteFieldPlaces&) const = default;
};

// A rule that recognises a refusal in an answer, also one that comes with status 200: a JSON value that is
// present (and optionally equals or contains a text), or a text the body holds. Rules are tried in order.
struct QuoteRefusalRule {
  QList<int> Statuses;        // HTTP statuses the rule applies to; empty: any
  std::optional<QString> At;  // JSON Pointer of the value looked at ("" is the whole answer)
  QString Equals;             // the value's text equals this (letter case ignored)
  QString Contains;           // the value's text contains this (letter case ignored)
  QString BodyText;           // the body contains this text (letter case ignored)
  QuoteRefusalMeaning Means = QuoteRefusalMeaning::Refused;
  QString CodeAt;                    // for FromCode: JSON Pointer of the code
  std::optional<QString> MessageAt;  // JSON Pointer of the service's message; default: the value at At
  QString Message;                   // the program's own text for this refusal, shown instead of the service's

  bool operator==(const QuoteRefusalRule&) const = default;
};

// Answers of a record that mean "no such symbol" (the service answers 200 all the same).
struct QuoteUnknownSymbolSigns {
  bool NoPrice = false;    // the record holds no price at all ({"Global Quote": {}})
  bool ZeroPrice = false;  // the price is 0 (every field 0)
  QStringList PriceTexts;  // the price is one of these texts ("N/D")

  bool operator==(const QuoteUnknownSymbolSigns&) const = default;
};

// One request made before the quotes of each download, whose cookies the downloader keeps for the
// download and whose answer fills a variable ("crumb") used as {crumb} in the quote requests.
struct QuoteFirstRequest {
  QString Url;
  QString Variable;                // empty: the request is made for its cookies only
  std::optional<QString> ValueAt;  // JSON Pointer of the value in a JSON answer; none: the whole body (trimmed)
  QString ValuePattern;            // a regular expression whose first group is the value; empty: none

  bool operator==(const QuoteFirstRequest&) const = default;
};

// How a source is asked again when it answers with one of the statuses: after the wait its Retry-After
// header gives, or else WaitSeconds doubled with each try, with up to a quarter more at random so that
// several programs do not come back at the same moment. Tries counts every request of a symbol, the
// first included; 1: never again.
struct QuoteRetryRule {
  QList<int> Statuses;
  int Tries = 1;
  int WaitSeconds = 1;

  bool operator==(const QuoteRetryRule&) const = default;
};

// Answers after which the first requests (cookie, token) are made again, once per download, and the
// request sent again with their new values: one of the statuses, or a body holding the text.
struct QuoteRenewRule {
  QList<int> Statuses{401, 429};
  QString BodyText;

  bool operator==(const QuoteRenewRule&) const = default;
};

struct QuoteSource {
  QString Name;
  QString Url;                // with {symbol} or {symbols}, {key}, and first-request variables
  int SymbolsPerRequest = 1;  // the most per request; 0: all symbols in one request
  QString SymbolSeparator;    // joins the symbols of {symbols}
  QuoteSymbolCase SymbolCase = QuoteSymbolCase::AsStored;
  QString SymbolSuffix;  // added unless the symbol already ends with it (".us")
  bool KeyRequired = false;
  QString KeyHelpUrl;         // where a user gets a key
  int RequestsPerMinute = 0;  // 0: no limit
  int RequestsPerDay = 0;     // 0: no limit
  QuoteHttpVersion HttpVersion = QuoteHttpVersion::Default;
  QString UserAgent;    // empty: the downloader's own
  QStringList Headers;  // "Name: value", may hold {key} and first-request variables
  QList<QuoteFirstRequest> FirstRequests;
  QuoteRenewRule Renew;
  QuoteRetryRule Retry;
  // The service knows the listings of some markets only: a symbol it does not know may be known to the
  // next source of the user's order.
  bool SomeMarketsOnly = false;
  // The service quotes currency pairs in Yahoo's form, "EURTWD=X" for how many TWD one EUR buys: the exchange
  // rates that the European Central Bank does not give are asked of it.
  bool QuotesPairs = false;
  QuoteTransport Transport = QuoteTransport::Plain;
  // The plain transport is used until the service refuses it as a program (429, a browser-check page);
  // the rest of the download then goes through the browser engine.
  bool BrowserWhenRefused = false;
  QuoteAnswerFormat Format = QuoteAnswerFormat::Json;
  QString Records;  // JSON: where the records are (an object, or an array of them)
  QuoteFieldPlaces Fields;
  QString TimeZone;  // IANA name of the zone for a Unix time when the answer names none
  // IANA name of the zone the answer's date and time texts are written in, when it is not the exchange's
  // (Stooq writes Warsaw's time); they are then given in TimeZone's. Empty: the texts are the exchange's.
  QString TextTimeZone;
  QuoteUnknownSymbolSigns UnknownSymbol;
  QList<QuoteRefusalRule> Refusals;
  std::optional<HistoryRequest> History;  // how past daily closes are asked for, where the service gives them

  bool operator==(const QuoteSource&) const = default;
};

// The version of the description files this program writes; it reads this one and older ones.
inline constexpr int QuoteSourceFileVersion = 1;
// A source's name is shown in lists, captions and messages: a few words, never a page.
inline constexpr int MaxQuoteSourceNameLength = 80;

// The description as its JSON file holds it (UTF-8, indented).
QByteArray QuoteSourceToJson(const QuoteSource& source);

// The description from its JSON file. Throws AppError naming what is wrong: not JSON, a version this
// program cannot read, a field that is missing, unknown or of the wrong kind, a URL or place that cannot
// work. `origin` (a file name) goes into the message.
QuoteSource QuoteSourceFromJson(const QByteArray& json, const QString& origin = {});

// Throws AppError when the description cannot work (see QuoteSourceFromJson); descriptions built in code
// or edited in a window are checked with it before they are used or saved.
void CheckQuoteSource(const QuoteSource& source);

// The sources shipped with the program, in the order a user sees them; the first is the default of a new
// installation.
const QList<QuoteSource>& BuiltInQuoteSources();
QString DefaultQuoteSourceName();
// The built-in source of that name, or nullptr.
const QuoteSource* FindBuiltInQuoteSource(const QString& name);

// The same source at another address: the scheme, host and port of its URL and of its first requests'
// URLs replaced by `address` ("http://127.0.0.1:8765"), as for a local quote service.
QuoteSource QuoteSourceAt(const QuoteSource& source, const QString& address);

// The classic CSV service, asked as it always was, at `address` (scheme, host, optional port:
// ZELMOOR_QUOTE_URL; see QuoteServiceAddress).
QuoteSource ClassicQuoteSourceAt(const QString& address);
QString ClassicQuoteSourceName();
