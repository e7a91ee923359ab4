/*
 * Checks the configured address of the quote service and takes the reason phrase out of an HTTP
 * status line; both are pure text work.
 */
#include "sources/QuoteDownload.h"

#include "base/AppError.h"
#include "files/TextFile.h"
#include "sources/SourceMessages.h"

#include <QUrl>

QString QuoteServiceAddress(const QString& configured) {
  if (configured.isEmpty()) return DefaultQuoteServiceAddress;
  QString address = configured.trimmed();
  if (address.endsWith(QLatin1Char('/'))) address.chop(1);
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool usable = url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
                      !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
                      url.userInfo().isEmpty();
  if (!usable) throw AppError(Messages::BadQuoteServiceAddress(configured));
  return address;
}

QString StatusLineReason(const QByteArray& statusLine) {
  // "HTTP/1.1" SP code SP reason
  const QByteArray line = statusLine.trimmed();
  const qsizetype afterVersion = line.indexOf(' ');
  if (afterVersion < 0) return {};
  // Empty when the trimmed line has fewer than two spaces, as in "HTTP/1.1 200" with no reason.
  const qsizetype afterCode = line.indexOf(' ', afterVersion + 1);
  if (afterCode < 0) return {};
  return Ansi::Decode(line.mid(afterCode + 1)).trimmed();
}
