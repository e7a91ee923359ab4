#pragma once

// Reading a quote source's answer: what it means (quotes, an unknown symbol, the limit reached, a key
// refused, a web page or an error where quotes were expected, an answer that cannot be read), and its
// quotes as classic answer lines, which the import stores as it always did:
//   "SYMBOL",price,"m/d/yyyy","h:mmam",change,open,high,low,volume
// with the portfolio's symbol, the last trade in the exchange's local time where the answer gives its zone,
// and N/A where the answer lacks a field. Pure functions: no network, no files.

#include "history/SymbolEvents.h"
#include "sources/QuoteSource.h"
#include "sources/QuoteSourcePlan.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// An HTTP answer as the downloader received it.
struct QuoteHttpAnswer {
  int Status = 200;
  QByteArray Reason;  // the status line's reason phrase ("Not Found"), when the service sent one
  QByteArray ContentType;
  QByteArray Body;
};

enum class QuoteAnswerKind {
  Quotes,         // the answer held quotes (some of its symbols may still have a problem)
  UnknownSymbol,  // per symbol: the service does not know it
  NoUsablePrice,  // per symbol: its record holds no price that is a number
  LimitReached,   // the service refuses more requests for now: stop the download
  KeyRefused,     // the key is missing or refused: stop the download
  WebPage,        // an HTML page where CSV or JSON was expected
  Refused,        // the service's refusal, with its text
  NotFound,       // HTTP 404 for the address itself: the service may have changed
  ServerError,    // HTTP 5xx
  Unreadable,     // not the format the description expects
};

struct QuoteSymbolProblem {
  QString Symbol;  // the portfolio's symbol
  QuoteAnswerKind Kind = QuoteAnswerKind::UnknownSymbol;
  QString Message;

  bool operator==(const QuoteSymbolProblem&) const = default;
};

struct QuoteAnswerOutcome {
  // Quotes, or what ended the whole request (then Lines is empty and Message says why).
  QuoteAnswerKind Kind = QuoteAnswerKind::Quotes;
  QString Message;
  QStringList Lines;                   // classic answer lines, one per portfolio symbol quoted
  QList<QuoteSymbolProblem> Problems;  // symbols of the request that got no line, and why
  // The unit the answer says a quoted symbol's price is in (portfolio symbol, code as sent), where it says.
  QList<std::pair<QString, QString>> Currencies;
  // The splits and dividends the answer sent with a quoted symbol's quote, where the description reads them
  // (one entry per portfolio symbol that has any).
  QList<SymbolEvents> Events;
  // Events sent with a quote that could not be read, one text each: the quote is kept, none of its events.
  QStringList EventProblems;

  // True when no further request of this download should be made: the limit is reached, the key refused,
  // or the service answers with a web page or no longer exists at its address, which every other request
  // would meet as well. A refusal, a server error or an unreadable answer may concern only this request.
  bool StopsDownload() const {
    return Kind == QuoteAnswerKind::LimitReached || Kind == QuoteAnswerKind::KeyRefused ||
           Kind == QuoteAnswerKind::WebPage || Kind == QuoteAnswerKind::NotFound;
  }
};

// What the answer to `request` means, and its classic lines.
QuoteAnswerOutcome ReadQuoteAnswer(const QuoteSource& source, const PlannedQuoteRequest& request,
                                   const QuoteHttpAnswer& http);

// The value at a JSON Pointer ("/chart/result/0"; "" is the whole value); std::nullopt when there is none
// there or it is null.
std::optional<QJsonValue> JsonPointerValue(const QJsonValue& root, const QString& pointer);

// Whether an answer is a web page (HTML) by its content type or its first character.
bool LooksLikeWebPage(const QByteArray& contentType, const QByteArray& body);

// The classic time text of a moment: "4:00pm", "12:05am"; and date text: "3/7/2001".
QString ClassicTimeText(const QTime& time);
QString ClassicDateText(const QDate& date);

// a - b for two decimal texts ("171.7", "167.3" -> "4.4"), exactly, with as many decimals as the longer of
// the two; std::nullopt when either is not a plain decimal number or the result would not fit.
std::optional<QString> DecimalDifference(const QString& a, const QString& b);

// A JSON number in its shortest exact form, without an exponent ("220.003", "5800260", "0.0000001").
QString ShortestNumberText(double value);
