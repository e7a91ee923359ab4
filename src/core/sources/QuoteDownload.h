#pragma once

// Where the classic quote service is asked (ZELMOOR_QUOTE_URL), and the reason phrase its refusals are
// shown with. What a download asks for is planned by PlanQuoteDownload (QuoteSourcePlan.h).

#include <QByteArray>
#include <QString>

// The service's historical host, used when ZELMOOR_QUOTE_URL is not set.
inline const QString DefaultQuoteServiceAddress = QStringLiteral("http://download.finance.yahoo.com:80");

// The quote service's address (scheme, host, optional port, no path) from the setting `configured`
// (ZELMOOR_QUOTE_URL); the historical host when it is empty. Throws AppError when the setting is not an
// http or https address of that form.
QString QuoteServiceAddress(const QString& configured);

// The reason phrase of an HTTP status line ("HTTP/1.1 404 Not Found" -> "Not Found"); empty when the
// line carries none.
QString StatusLineReason(const QByteArray& statusLine);
