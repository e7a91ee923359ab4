#pragma once

// What a quote download asks of the quote service. Its answer is stored by ImportQuoteAnswer (QuoteImport.h).

#include "Portfolio.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The service's historical host, used when ZELMOOR_QUOTE_URL is not set.
inline const QString DefaultQuoteServiceAddress = QStringLiteral("http://download.finance.yahoo.com:80");

// The quote service's address (scheme, host, optional port, no path) from the setting `configured`
// (ZELMOOR_QUOTE_URL); the historical host when it is empty. Throws AppError when the setting is not an
// http or https address of that form.
QString QuoteServiceAddress(const QString& configured);

// A symbol as it travels in a request. Symbols go as stored; only characters that cannot travel
// unchanged, or would change the request's meaning (blanks, control characters, characters beyond ASCII,
// "#", "%", "&", "+", "/" and "?" in a path, and the characters of `separator`), are written as %XX of
// their Windows-1252 byte (UTF-8 where Windows-1252 lacks the character).
QString PercentEncodedSymbol(const QString& symbol, bool inPath, const QString& separator);

// The symbols of all stocks in list order (by stock name), joined with "+". Symbols go as stored;
// only characters that cannot travel in the request unchanged, or would change its meaning (blanks,
// control characters, characters beyond ASCII, "#", "%", "&", "+"), are written as %XX.
QString QuoteSymbolList(const PortfolioStockList& stocks);

// The path and query of a quote request for the symbols of QuoteSymbolList.
QString QuoteRequestPath(const QString& symbolList);

// The reason phrase of an HTTP status line ("HTTP/1.1 404 Not Found" -> "Not Found"); empty when the
// line carries none.
QString StatusLineReason(const QByteArray& statusLine);
