/*
 * Builds the user-facing texts of downloads, of quote-source settings and of exchange rates, each
 * as an inline function that fills numbered %N markers with QString::arg. Those that point the
 * user to where quote sources are set take that wording from QuoteSourcesWindowHint, so it is
 * written in one place. Where every argument is a string, one multi-argument arg call fills all
 * the markers in a single pass, so a symbol or detail that itself contains "%2" is not filled
 * again. Chained arg calls appear where an argument is a number.
 */
#pragma once

// The texts of downloads, their settings and their outcome, word for word. Several put two blanks after a full stop.

#include "sources/SourceMessages.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace Messages {

// --get-quotes: one line per symbol.
inline QString GetQuotesStored(const QString& symbol, int newQuotes) {
  // The noun agrees with the count only for exactly one: 1 gives "1 new quote", while 0 and 2 give
  // "0 new quotes" and "2 new quotes".
  return QStringLiteral("%1: stored, %2 new %3")
      .arg(symbol)
      .arg(newQuotes)
      .arg(newQuotes == 1 ? QStringLiteral("quote") : QStringLiteral("quotes"));
}
inline QString GetQuotesUnchanged(const QString& symbol) {
  return QStringLiteral("%1: unchanged, its quote is stored already").arg(symbol);
}
inline QString GetQuotesRefused(const QString& symbol, const QString& reason) {
  return QStringLiteral("%1: refused: %2").arg(symbol, reason);
}
// Which source gave a symbol's quote, after its line; nothing when none is known.
inline QString AnsweredBy(const QString& line, const QString& source) {
  // An empty source returns the line unchanged rather than adding "(from )".
  return source.isEmpty() ? line : QStringLiteral("%1 (from %2)").arg(line, source);
}
// What a user can do when no source of the order answered: the sources that answer with a free key.
inline QString NoSourceAnsweredAdvice(const QStringList& keyedSources) {
  // The offers are joined with "; " and not ", " because each offer from KeyedSourceOffer already
  // holds a comma inside its parentheses.
  return QStringLiteral(
             "No quote source of the order gave a quote.  These sources give quotes with a free key: %1.  Get a key "
             "at its address, enter it in %2, and put the source in the order.")
      .arg(keyedSources.join(QStringLiteral("; ")), QuoteSourcesWindowHint());
}
// "Twelve Data (800 requests a day, key at https://twelvedata.com/apikey)".
inline QString KeyedSourceOffer(const QString& source, int perDay, int perMinute, const QString& keyAt) {
  // A daily allowance wins whenever perDay is above zero, and perMinute is then ignored. With
  // perDay 800 the text is "800 requests a day". With perDay 0 and perMinute 8 it is "8 requests a
  // minute".
  const QString allowance = perDay > 0 ? QStringLiteral("%1 requests a day").arg(perDay)
                                       : QStringLiteral("%1 requests a minute").arg(perMinute);
  return QStringLiteral("%1 (%2, key at %3)").arg(source, allowance, keyAt);
}
inline QString GetQuotesNoQuoteInAnswer() { return QStringLiteral("the answer held no quote for it"); }
inline QString GetQuotesNotDownloaded(const QString& symbol, const QString& reason) {
  return QStringLiteral("%1: not downloaded: %2").arg(symbol, reason);
}
// A reason to follow GetQuotesNotDownloaded's "symbol: not downloaded:" for the symbols a stop
// left unasked.
inline QString GetQuotesStoppedFirst() { return QStringLiteral("the download stopped before it (see the message)"); }
inline QString QuoteHostNotFound(const QString& host) { return QStringLiteral("Host %1 not found").arg(host); }
inline QString CannotConnect(const QString& address) { return QStringLiteral("Could not connect to %1").arg(address); }
inline QString ConnectionBroken(const QString& address) {
  return QStringLiteral("The connection to %1 was broken before the whole answer arrived").arg(address);
}
// Takes the status as a long, and the text carries only the number, with no reason phrase.
inline QString HttpStatusWithoutReason(long status) {
  return QStringLiteral("The quote service answered with HTTP status %1").arg(status);
}
// The limit is shown in whole megabytes, rounded down by integer division: 10485760 bytes read as
// "10 MB".
inline QString AnswerTooLarge(qint64 limitBytes) {
  return QStringLiteral("The quote service's answer is larger than %1 MB; it was not read")
      .arg(limitBytes / (qint64(1024) * 1024));
}
inline QString RequestFailed(const QString& detail) {
  return QStringLiteral("The quote request failed: %1").arg(detail);
}
// Two chained arg calls are used because the seconds are an int. The address fills %1 first, and
// the count then fills %2.
inline QString ConnectTimedOut(const QString& address, int seconds) {
  return QStringLiteral("%1 did not take the connection within %2 seconds").arg(address).arg(seconds);
}
inline QString RequestStalled(const QString& address, int seconds) {
  return QStringLiteral("%1 sent nothing for %2 seconds, so the request was given up").arg(address).arg(seconds);
}
inline QString QuoteSourceUnreachable(const QString& source, const QString& detail) {
  return QStringLiteral(
             "The quote source %1 could not be reached (%2).  Check the network connection, or choose another "
             "source in %3.")
      .arg(source, detail, QuoteSourcesWindowHint());
}
// The source, the daily count and the window hint are filled by three chained calls, in that
// order, into %1, %2 and %3.
inline QString QuoteSourceDailyLimitUsed(const QString& source, int perDay) {
  return QStringLiteral(
             "The quote source %1 allows %2 requests a day, and they have all been made today; quotes stored before "
             "stay stored.  Try again tomorrow, or choose another source in %3.")
      .arg(source)
      .arg(perDay)
      .arg(QuoteSourcesWindowHint());
}
inline QString QuotesStoredBeforeStop(const QStringList& symbols) {
  // With no symbol, a whole sentence of its own replaces the list, so the text never reads "Stored
  // before it: ."
  if (symbols.isEmpty()) return QStringLiteral("No quote was stored before it.");
  return QStringLiteral("Stored before it: %1.").arg(symbols.join(QStringLiteral(", ")));
}
// The name is put in double quotes so that a name with blanks or trailing spaces shows where it
// ends.
inline QString NoQuoteSourceNamed(const QString& name) {
  return QStringLiteral("There is no quote source named \"%1\"; %2 lists them").arg(name, QuoteSourcesWindowHint());
}
inline QString QuoteSourceNameTaken(const QString& name) {
  return QStringLiteral("A quote source named \"%1\" exists already.  Please choose another name.").arg(name);
}
inline QString BuiltInQuoteSourceUnchangeable() {
  return QStringLiteral(
      "The quote sources that come with the program cannot be changed or deleted.  Copy one to "
      "make a source of your own.");
}
inline QString QuoteSettingsNotWritten(const QString& file) {
  return QStringLiteral("The settings of the quote sources could not be written to \"%1\"").arg(file);
}

// The browser transport (zelmoor-browser-fetch, in the package zelmoor-stocks-browser).
inline QString BrowserHelperMissing(const QString& source) {
  return QStringLiteral(
             "The quote source %1 answers only web browsers, and this program's browser helper is not installed.  "
             "Install the package zelmoor-stocks-browser to get its quotes.")
      .arg(source);
}
inline QString BrowserHelperCannotStart(const QString& program, const QString& detail) {
  return QStringLiteral("The browser helper %1 could not be started: %2").arg(program, detail);
}
inline QString BrowserHelperStopped() {
  return QStringLiteral("The browser helper stopped before it answered the request");
}
// Which source gave a symbol's quote through the browser helper.
inline QString AnsweredThroughBrowser(const QString& line, const QString& source) {
  // The same rule as AnsweredBy: an empty source gives the line with only the helper named, and
  // otherwise both are named.
  return source.isEmpty() ? QStringLiteral("%1 (through the browser helper)").arg(line)
                          : QStringLiteral("%1 (from %2, through the browser helper)").arg(line, source);
}

// Exchange rates fetched with the quotes.
inline QString RatesNotFetched(const QString& detail) {
  // Used when the bank alone was asked and failed. The detail goes inside the parentheses.
  return QStringLiteral(
             "The exchange rates could not be fetched from the European Central Bank (%1).  The quotes are "
             "stored; the totals use the rates stored before")
      .arg(detail);
}
// Past exchange rates fetched with a price history run.
inline QString PastRatesNotFetched(const QString& detail) {
  return QStringLiteral(
             "The past exchange rates could not be fetched from the European Central Bank (%1).  The prices are "
             "stored; the totals of those days use the rates stored before")
      .arg(detail);
}
// Both days are written as yyyy-MM-dd (Qt::ISODate), whatever the locale.
inline QString PastRatesBefore(const QDate& first, const QDate& last) {
  return QStringLiteral(
             "The exchange rates from %1 to %2 were not fetched: the European Central Bank's file of past rates "
             "holds its last 90 days.  The totals of those days use the rates stored before")
      .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
}
// The days before the bank's file that the quote source asked for the pairs did not give either.
inline QString PastRatesBeforeFromEither(const QStringList& currencies, const QDate& first, const QDate& last,
                                         const QString& source) {
  // The currencies are joined with ", ". The source name fills %4, after the two days.
  return QStringLiteral(
             "The exchange rates of %1 from %2 to %3 were not fetched: neither the European Central Bank's file of "
             "past rates (its last 90 days) nor the quote source %4 gave them.  The totals of those days use the "
             "rates stored before")
      .arg(currencies.join(QStringLiteral(", ")), first.toString(Qt::ISODate), last.toString(Qt::ISODate), source);
}
inline QString RatesMissing(const QStringList& currencies) {
  // A lowercase fragment with no full stop, used as the bank's detail inside the parentheses of
  // the messages below.
  return QStringLiteral("the answer held no rate of %1").arg(currencies.join(QStringLiteral(", ")));
}
// The rates that neither the bank nor the quote source asked for the pairs the bank did not give gave.
inline QString RatesNotFetchedFromEither(const QStringList& currencies, const QString& bankDetail,
                                         const QString& source) {
  return QStringLiteral(
             "The exchange rates of %1 could not be fetched from the European Central Bank (%2) nor from the quote "
             "source %3.  The quotes are stored; the totals use the rates stored before")
      .arg(currencies.join(QStringLiteral(", ")), bankDetail, source);
}
// The past-prices counterpart of RatesNotFetchedFromEither, with the same arguments, saying that
// the prices rather than the quotes are stored.
inline QString PastRatesNotFetchedFromEither(const QStringList& currencies, const QString& bankDetail,
                                             const QString& source) {
  return QStringLiteral(
             "The past exchange rates of %1 could not be fetched from the European Central Bank (%2) nor from the "
             "quote source %3.  The prices are stored; the totals of those days use the rates stored before")
      .arg(currencies.join(QStringLiteral(", ")), bankDetail, source);
}

}  // namespace Messages
