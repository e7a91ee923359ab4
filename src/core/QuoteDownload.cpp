#include "QuoteDownload.h"

#include "AppError.h"
#include "Messages.h"
#include "TextFile.h"

#include <QUrl>

namespace {

// Where a character must be escaped: blanks, control characters, characters beyond ASCII, "#", "%", "&", "+",
// and "/" and "?" in the path, where they would start another segment or the query.
bool TravelsUnchanged(QChar c, bool inPath) {
  const char16_t u = c.unicode();
  if (u <= 0x20 || u >= 0x7F || u == '#' || u == '%' || u == '&' || u == '+') return false;
  return !(inPath && (u == '/' || u == '?'));
}

}  // namespace

// Bytes of a character as the classic service took them: Windows-1252 where it holds the character.
QString PercentEncodedSymbol(const QString& symbol, bool inPath, const QString& separator) {
  QString text;
  for (const QChar c : symbol) {
    if (TravelsUnchanged(c, inPath) && !separator.contains(c)) {
      text += c;
      continue;
    }
    const auto ansi = Ansi::Encode(QString(c));
    const QByteArray bytes = ansi ? *ansi : QString(c).toUtf8();
    for (const char byte : bytes)
      text += QStringLiteral("%%1").arg(uint(quint8(byte)), 2, 16, QLatin1Char('0')).toUpper();
  }
  return text;
}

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

QString QuoteSymbolList(const PortfolioStockList& stocks) {
  QStringList symbols;
  for (int i = 0; i < stocks.Count(); ++i) symbols.append(PercentEncodedSymbol(stocks.Stock(i)->Symbol, false, {}));
  return symbols.join(QLatin1Char('+'));
}

QString QuoteRequestPath(const QString& symbolList) {
  return QStringLiteral("/d/quotes.csv?s=") + symbolList + QStringLiteral("&f=sl1d1t1c1ohgv&e=.csv");
}

QString StatusLineReason(const QByteArray& statusLine) {
  // "HTTP/1.1" SP code SP reason
  const QByteArray line = statusLine.trimmed();
  const qsizetype afterVersion = line.indexOf(' ');
  if (afterVersion < 0) return {};
  const qsizetype afterCode = line.indexOf(' ', afterVersion + 1);
  if (afterCode < 0) return {};
  return Ansi::Decode(line.mid(afterCode + 1)).trimmed();
}
