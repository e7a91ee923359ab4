/*
 * Builds every text that quote downloads, first requests and past-price reads show the user, as
 * inline functions that fill their placeholders with QString::arg. Several add a closing sentence,
 * the service's own words, a page title or a help address, only when that text is non-empty. Many
 * point to the same window through QuoteSourcesWindowHint.
 */
#pragma once

// The texts of quote sources and their answers, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

// Quote download: the HTTP client's errors.
inline QString BadQuoteServiceAddress(const QString& address) {
  // The address is shown exactly as given, so the user sees what could not be used.
  return QStringLiteral(
             "The quote service address \"%1\" (ZELMOOR_QUOTE_URL) is not usable: it must be http:// or https:// "
             "followed by a host and an optional port")
      .arg(address);
}

// Quote sources: descriptions of the services that answer quote requests, and what their answers mean.
inline QString QuoteSourcesWindowHint() {
  return QStringLiteral("the Quote Sources window (Quotes menu, \"Quote Sources...\")");
}
inline QString QuoteSourceDescriptionUnusable(const QString& origin, const QString& problem) {
  // With an empty origin the description's name is left out, rather than shown as empty quotes.
  if (origin.isEmpty()) return QStringLiteral("The quote source description is not usable: %1").arg(problem);
  return QStringLiteral("The quote source description \"%1\" is not usable: %2").arg(origin, problem);
}
inline QString QuoteSourceKeyMissing(const QString& source, const QString& keyHelpUrl) {
  QString text =
      QStringLiteral("The quote source %1 needs a key.  Enter it in %2.").arg(source, QuoteSourcesWindowHint());
  // The help address is added only when the source gives one, after two blanks like the sentence
  // before it.
  if (!keyHelpUrl.isEmpty()) text += QStringLiteral("  A key can be had at %1").arg(keyHelpUrl);
  return text;
}
inline QString QuoteSourceKeyRefused(const QString& source, const QString& serviceText) {
  QString text = QStringLiteral("The quote source %1 did not accept the key.  Check it in %2.")
                     .arg(source, QuoteSourcesWindowHint());
  // The service's words are added only when there are some.
  if (!serviceText.isEmpty()) text += QStringLiteral("  The service said: %1").arg(serviceText);
  return text;
}
inline QString QuoteSourceLimitReached(const QString& source, const QString& serviceText) {
  QString text = QStringLiteral(
                     "The quote source %1 has reached its limit of requests; quotes stored before it stay stored.  "
                     "Try again later.")
                     .arg(source);
  // The service's words are added only when there are some, after the advice to try later.
  if (!serviceText.isEmpty()) text += QStringLiteral("  The service said: %1").arg(serviceText);
  return text;
}
// The symbol a message is about: the portfolio's, or what was asked for it when that differs
// ("NOPE, the own symbol of GLX").
inline QString OwnSymbolAskedFor(const QString& ownSymbol, const QString& portfolioSymbol) {
  // The result goes into the symbol slot of the other messages, such as QuoteSourceUnknownSymbol.
  return QStringLiteral("%1, the own symbol of %2").arg(ownSymbol, portfolioSymbol);
}
inline QString SymbolAskedAs(const QString& serviceSymbol, const QString& portfolioSymbol) {
  // SymbolAskedAs("BMW.DE", "BMW") gives "BMW.DE, asked for BMW".
  return QStringLiteral("%1, asked for %2").arg(serviceSymbol, portfolioSymbol);
}
inline QString QuoteSourceUnknownSymbol(const QString& source, const QString& symbol) {
  return QStringLiteral("The quote source %1 does not know the symbol %2; no quote was stored for it.")
      .arg(source, symbol);
}
inline QString QuoteSourceNoUsablePrice(const QString& source, const QString& symbol) {
  return QStringLiteral("The answer of the quote source %1 holds no usable price for %2; no quote was stored for it.")
      .arg(source, symbol);
}
inline QString QuoteSourceWebPage(const QString& source, const QString& pageTitle) {
  QString text = QStringLiteral(
                     "The quote source %1 answered with a web page instead of quotes (a check for automated requests "
                     "or a login page, perhaps); nothing was stored.")
                     .arg(source);
  // The title is added only when the page had one.
  if (!pageTitle.isEmpty()) text += QStringLiteral("  The page's title: %1").arg(pageTitle);
  return text;
}
inline QString QuoteSourceRefused(const QString& source, const QString& serviceText) {
  // Unlike the key and limit texts, the service's words always follow, even when they are empty.
  return QStringLiteral("The quote source %1 refused the request; nothing was stored.  The service said: %2")
      .arg(source, serviceText);
}
inline QString QuoteSourceNotFound(const QString& source) {
  return QStringLiteral(
             "The quote source %1 answered that the address asked for does not exist (HTTP status 404); nothing was "
             "stored.  The service may have changed: see %2.")
      .arg(source, QuoteSourcesWindowHint());
}
inline QString QuoteSourceServerError(const QString& source, int status, const QString& reason) {
  // The arg calls are chained because status is an int. For 503 with "Service Unavailable" this
  // gives "HTTP status 503 (Service Unavailable)", and an empty reason leaves only "HTTP status
  // 503".
  return QStringLiteral("The quote source %1 failed with HTTP status %2%3; nothing was stored.  Try again later.")
      .arg(source)
      .arg(status)
      .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
}
// The classic service's failure keeps its reason phrase first, as it was always shown.
inline QString ClassicQuoteSourceServerError(const QString& reasonText, const QString& source, int status) {
  // The source goes with the window hint in one arg call, which fills %3 and %4 in that order.
  return QStringLiteral(
             "%1 (HTTP status %2 from the quote source %3).  Try again later; if it goes on, choose another source "
             "in %4.")
      .arg(reasonText)
      .arg(status)
      .arg(source, QuoteSourcesWindowHint());
}
inline QString QuoteSourceStatusRefused(int status, const QString& reason) {
  // For 429 with "Too Many Requests" this gives "HTTP status 429 (Too Many Requests)", and an
  // empty reason gives "HTTP status 429".
  return QStringLiteral("HTTP status %1%2")
      .arg(status)
      .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
}
inline QString QuoteSourceUnreadableAnswer(const QString& source, const QString& detail) {
  return QStringLiteral("The answer of the quote source %1 could not be read (%2); nothing was stored.")
      .arg(source, detail);
}
inline QString QuoteSourceFirstRequestFailed(const QString& source, const QString& variable, const QString& detail) {
  // variable is the first request's variable name, as the source description spells it.
  return QStringLiteral("The quote source %1 did not give its %2 (%3); nothing was stored.")
      .arg(source, variable, detail);
}

// Past prices (histories) from quote sources.
inline QString HistoryNotOffered(const QString& source, const QStringList& sourcesWithHistories) {
  // The sources are joined with ", ", so an empty list leaves nothing before the closing full
  // stop.
  return QStringLiteral("The quote source %1 gives no past prices.  Sources that do: %2.")
      .arg(source, sourcesWithHistories.join(QStringLiteral(", ")));
}
inline QString QuoteEventsUnreadable(const QString& source, const QString& symbol, const QString& detail) {
  return QStringLiteral(
             "The splits and dividends the quote source %1 sent with the quote of %2 cannot be read (%3); the quote "
             "was stored, none of them were.")
      .arg(source, symbol, detail);
}
inline QString HistoryUnreadable(const QString& source, const QString& symbol, const QString& detail) {
  // The symbol fills %1 and the source %2, the reverse of the parameter order, because the
  // sentence names the symbol first.
  return QStringLiteral("The past prices of %1 from the quote source %2 cannot be read (%3); none were stored.")
      .arg(symbol, source, detail);
}
inline QString HistoryHoldsNoPrices(const QString& source, const QString& symbol) {
  return QStringLiteral("The answer of the quote source %1 holds no past prices for %2; none were stored.")
      .arg(source, symbol);
}

}  // namespace Messages
