/*
 * Builds each text of the quote windows from a string literal as a QString, filling its %n markers
 * with QString::arg. Every function is inline and keeps no state, so callers may use them in any
 * order and from any of the windows. They are grouped by where they appear: downloads, the Quote
 * Sources window and its order, the proxy, the advice after a download that got nothing, price
 * history, manual rates, a currency question and the trial of past prices.
 */
#pragma once

// The texts of the quote windows, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

// Downloads.
inline QString RequestingInformation() { return QStringLiteral("Requesting Information..."); }
inline QString RetrievingInformation() { return QStringLiteral("Retrieving Information..."); }
inline QString ProcessingInformation() { return QStringLiteral("Processing Information..."); }
inline QString UpdatingOpenStockLists() { return QStringLiteral("Updating Open Stock Lists"); }
inline QString Finished() { return QStringLiteral("Finished"); }
inline QString WaitingForDataFolder() {
  return QStringLiteral("Waiting for the Data folder (another program uses it)");
}
// The message is put in unchanged after "Stopped: ", e.g. "Stopped: timeout".
inline QString DownloadStopped(const QString& message) { return QStringLiteral("Stopped: %1").arg(message); }
inline QString HttpClientBusy() {
  return QStringLiteral("Busy: an earlier quote request is still waiting for its answer");
}
// Each chained arg fills the lowest marker still left, so stocks becomes %1, minutes %2, source
// %3, requests %4 and perDay %5. For example, 40 stocks every 15 minutes at 3840 requests against
// a limit of 500 reads "quotes of 40 stocks every 15 minutes asks S up to 3840 times a day, more
// than the 500 requests".
inline QString AutomaticDownloadExceedsDailyLimit(const QString& source, int stocks, int minutes, qint64 requests,
                                                  int perDay) {
  return QStringLiteral(
             "Downloading the quotes of %1 stocks every %2 minutes asks %3 up to %4 times a day, more than the %5 "
             "requests a day it allows: the later downloads of each day will be refused.")
      .arg(stocks)
      .arg(minutes)
      .arg(source)
      .arg(requests)
      .arg(perDay);
}

// What would fit in a source's daily limit, said after the warning above.
inline QString AutomaticDownloadFitsEvery(int minutes) {
  // Only the interval is filled in, e.g. 30 gives "Every 30 minutes or more stays within it."
  return QStringLiteral("Every %1 minutes or more stays within it.").arg(minutes);
}
inline QString AutomaticDownloadNeverFits(int stocksThatFit) {
  // The 120 minutes is fixed in the text; only the count of stocks that still fit is filled in.
  return QStringLiteral(
             "Even every 120 minutes is too often: at most %1 stocks fit, or choose another source in Quote Sources "
             "(Quotes menu), or give the source a key if it allows more requests with one.")
      .arg(stocksThatFit);
}

// The Quote Sources window.
inline QString QuoteSourcesCaption() { return QStringLiteral("Quote Sources"); }
inline QString AskDeleteQuoteSource(const QString& name) {
  return QStringLiteral("Are you sure you want to delete the quote source %1?").arg(name);
}
inline QString QuoteSourceTestNeedsSymbol() { return QStringLiteral("Please enter a symbol to test with."); }
inline QString QuoteSourceTestSymbolUnusable(const QString& symbol, const QString& problem) {
  // The two-argument form of arg fills %1 and %2 in one pass, so a percent sign inside the symbol
  // is not read again as a marker.
  return QStringLiteral("The symbol \"%1\" to test with cannot hold %2.").arg(symbol, problem);
}
inline QString QuoteKeyInDesktopStore() { return QStringLiteral("A key is stored in the desktop's key store."); }
// The file is named as given, a path or a name, and the text always claims that only the user can
// read it.
inline QString QuoteKeyInSettingsFile(const QString& file) {
  return QStringLiteral("A key is stored in %1, which only you can read.").arg(file);
}
inline QString QuoteKeyNone() { return QStringLiteral("No key is stored for this source."); }
inline QString AskDiscardQuoteSourceEdits(const QString& name) {
  return QStringLiteral("Throw away the changes to the quote source %1?").arg(name);
}
inline QString QuoteSourceExported(const QString& name, const QString& file) {
  return QStringLiteral("The quote source %1 was written to %2.").arg(name, file);
}
inline QString QuoteSourceExportCaption() { return QStringLiteral("Export Quote Source"); }
inline QString QuoteSourceImportCaption() { return QStringLiteral("Import Quote Source"); }
inline QString QuoteSourceImportNeedsName(const QString& file) {
  return QStringLiteral("The description in %1 has no name.  Please name the quote source.").arg(file);
}
inline QString QuoteSourceEnvironmentOverride(const QString& address) {
  return QStringLiteral("ZELMOOR_QUOTE_URL is set: Get Quotes uses the classic CSV service at %1.").arg(address);
}

// The order of sources in the Quote Sources window.
inline QString QuoteSourceNeedsKey(const QString& signUpAt) {
  // An empty sign-up address gives just "needs a key"; otherwise the address follows a colon. The
  // result is meant as the second argument of QuoteSourceNotUsableWithoutKey.
  return signUpAt.isEmpty() ? QStringLiteral("needs a key")
                            : QStringLiteral("needs a key: sign up at %1").arg(signUpAt);
}
inline QString QuoteSourceNotUsableWithoutKey(const QString& source, const QString& needs) {
  // With source "S" and "needs a key" this reads "S needs a key.  Enter its key in the Key box,
  // then tick it to put it in the order."
  return QStringLiteral("%1 %2.  Enter its key in the Key box, then tick it to put it in the order.")
      .arg(source, needs);
}
inline QString QuoteSourceOrderNeedsOne() {
  return QStringLiteral("Get Quotes needs at least one source in the order.");
}
inline QString QuoteSourceOrderTitle() { return QStringLiteral("Sources (ticked: asked by Get Quotes, top first):"); }

// The proxy of the downloads.
inline QString ProxyNone() {
  return QStringLiteral(
      "No proxy is set here: downloads go through the proxy that http_proxy, https_proxy or all_proxy names, else "
      "through the desktop's proxy setting, or straight to the services.");
}
inline QString ProxyInUse(const QString& address, bool login) {
  // The address is the same in both texts; login only adds the clause about the user and password.
  return login ? QStringLiteral("Downloads go through %1, with the user and password kept as keys are.").arg(address)
               : QStringLiteral("Downloads go through %1.").arg(address);
}
inline QString ProxyAddressUnusable(const QString& address) {
  return QStringLiteral(
             "\"%1\" is not a proxy's address.  Please enter it as host:port, for example proxy.example.com:3128.")
      .arg(address);
}
inline QString ProxyPasswordWithoutUser() { return QStringLiteral("Please enter the user of the password."); }

// The advice after a download that got no quote from any source.
inline QString SourceAdviceCaption() { return QStringLiteral("No Quotes"); }
inline QString SourceAdviceWhy(const QStringList& asked, const QString& reasons) {
  // The asked sources are joined with ", " and the reasons follow on a new line. An empty list
  // leaves a double blank after "asked".
  return QStringLiteral("Get Quotes asked %1 and got no quote:\n%2").arg(asked.join(QStringLiteral(", ")), reasons);
}
inline QString SourceAdviceKeyNeeded(const QString& source) {
  return QStringLiteral("Please enter the key that %1 gave you.").arg(source);
}
inline QString SourceAdviceWorks(const QString& source, const QString& line) {
  // The quote line comes first and the source second, matching the order of the arguments given to
  // arg.
  return QStringLiteral("It works: %1\n%2 is now in the order of sources.").arg(line, source);
}
inline QString CannotOpenWebPage(const QString& address) {
  return QStringLiteral("No web browser could be started.  The page is at %1").arg(address);
}
inline QString SourceAdviceNoQuote() { return QStringLiteral("The answer held no quote."); }

inline QString ClassicQuoteServiceClosed() {
  return QStringLiteral(
      "Its original service, Yahoo Finance's quotes CSV, closed in 2017; this source serves the services that "
      "still answer in that form.");
}

// Quotes > Get Price History...
inline QString GetPriceHistoryItem() { return QStringLiteral("Get Price &History..."); }
inline QString CancelPriceHistoryItem() { return QStringLiteral("Cancel Price &History"); }
inline QString PriceHistoryProgress(int answered, int total) {
  return QStringLiteral("Price history: %1 of %2 stocks").arg(answered).arg(total);
}
inline QString PriceHistoryStored(int days, const QStringList& failed) {
  // Only a count of exactly 1 says "day"; 0 and anything above say "days". For example, 3 days
  // with ABC and XYZ failing gives "Price history: 3 days stored.  Nothing stored for ABC, XYZ."
  QString text = QStringLiteral("Price history: %1 %2 stored.")
                     .arg(days)
                     .arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
  if (!failed.isEmpty()) text += QStringLiteral("  Nothing stored for %1.").arg(failed.join(QStringLiteral(", ")));
  return text;
}

// Manual Enter for an exchange rate's pair.
inline QString ManualRateCaption(const QString& from, const QString& to) {
  // The arguments are passed as (to, from), so from "USD" and to "EUR" give "Rate (EUR per USD)".
  return QStringLiteral("Rate (%1 per %2)").arg(to, from);
}

// A source says another unit for a stock than the one stored.
inline QString TakeCurrencyFromSource(const QString& symbol, const QString& stored, const QString& said) {
  // %3 appears three times and %2 twice; arg replaces every occurrence of a marker, so said and
  // stored each show up in every place.
  return QStringLiteral(
             "The quote source gives the prices of %1 in %3, but its currency is %2.  Take %3 as the currency "
             "of %1 from now on?  (No keeps %2, and this is not asked again.)")
      .arg(symbol, stored, said);
}

// Quote Sources: the test of a source's past prices and the editor's "Past prices" page.
inline QString TrialHistoryEntries(int count) {
  // Only a count of 1 takes the singular text; any other count, 0 included, uses the plural with
  // the number filled in.
  return count == 1 ? QStringLiteral("1 entry, stored as a history without entries would store it:")
                    : QStringLiteral("%1 entries, stored as a history without entries would store them:").arg(count);
}
inline QString TrialHistoryEntry(const QString& date, const QString& time, const QString& price,
                                 const QString& change) {
  // The four fields are separated by two blanks each, e.g. "d  t  price 12.5  change 0.3".
  return QStringLiteral("%1  %2  price %3  change %4").arg(date, time, price, change);
}
inline QString TrialHistoryFirst(const QString& entry) { return QStringLiteral("First: ") + entry; }
// The extra blank after "Last:" makes both prefixes seven characters long, so the First and Last
// entries line up.
inline QString TrialHistoryLast(const QString& entry) { return QStringLiteral("Last:  ") + entry; }
inline QString TrialHistorySplit(const QString& day, const QString& ratio) {
  return QStringLiteral("Split on %1: %2").arg(day, ratio);
}
inline QString TrialHistoryDividend(const QString& day, const QString& amount, const QString& currency) {
  // An empty currency leaves out both the currency and its blank, so the amount ends the line.
  return currency.isEmpty() ? QStringLiteral("Dividend on %1: %2").arg(day, amount)
                            : QStringLiteral("Dividend on %1: %2 %3").arg(day, amount, currency);
}
inline QString TrialHistoryNoEvents() { return QStringLiteral("No splits or dividends in these days."); }
inline QString HistoryWindowFormatMissing() {
  return QStringLiteral("Past prices: please enter the date format of {from} and {to}, or choose Unix seconds.");
}
inline QString HistoryDayFormatsMissing() {
  return QStringLiteral("Past prices: please enter the date format of the days, or choose Unix seconds.");
}

}  // namespace Messages
