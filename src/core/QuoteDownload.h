#pragma once

// What a quote download asks of the quote service, and the storing of its answer.

#include "Portfolio.h"
#include "QuoteHistory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The service's historical host, used when ZELMOOR_QUOTE_URL is not set.
inline const QString DefaultQuoteServiceAddress = QStringLiteral("http://download.finance.yahoo.com:80");

// The quote service's address (scheme, host, optional port, no path) from the setting `configured`
// (ZELMOOR_QUOTE_URL); the historical host when it is empty. Throws AppError when the setting is not an
// http or https address of that form.
QString QuoteServiceAddress(const QString& configured);

// The symbols of all stocks in list order (by stock name), joined with "+". Symbols go as stored;
// only characters that cannot travel in the request unchanged, or would change its meaning (blanks,
// control characters, characters beyond ASCII, "#", "%", "&", "+"), are written as %XX.
QString QuoteSymbolList(const PortfolioStockList& stocks);

// The path and query of a quote request for the symbols of QuoteSymbolList.
QString QuoteRequestPath(const QString& symbolList);

// The reason phrase of an HTTP status line ("HTTP/1.1 404 Not Found" -> "Not Found"); empty when the
// line carries none.
QString StatusLineReason(const QByteArray& statusLine);

// Stores the quote of every answer line in the history of each stock whose symbol it names (the case of
// a to z ignored); the history files are named after the symbol as the answer writes it. Lines that give
// no quote and symbols of no stock change nothing. `beforeLine` is told the index of each line first.
// A symbol that cannot name a file is not stored; the store's refusals come back, one per symbol, and
// the other lines are stored all the same. Errors of the history files end the storing at once.
QStringList StoreDownloadedQuotes(const QStringList& lines, const PortfolioStockList& stocks,
                                  const QuoteHistoryStore& store, const std::function<void(int)>& beforeLine = {});
