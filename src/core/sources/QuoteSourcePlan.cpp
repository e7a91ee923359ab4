/*
 * Builds the HTTP requests of one quote download from a source description and decides what
 * follows each answer. PlanQuoteDownload turns portfolio symbols into service symbols, merges
 * repeats unless one request takes every symbol, cuts the list into groups, and places the
 * percent-encoded symbols and key into each URL, with the first requests ahead of the quote
 * requests. ReadFirstRequestAnswer pulls a value out of each first request's answer, and
 * FillQuoteRequestVariable writes it into the quote requests. Renewal, retry and wait rules judge
 * later answers. QuoteRequestScheduler paces starts from three pieces of state: the day's request
 * count, the number of open requests and the time of the last start.
 */
#include "sources/QuoteSourcePlan.h"

#include "base/AppError.h"
#include "base/Clock.h"
#include "files/TextFile.h"
#include "history/QuoteCsv.h"
#include "sources/QuoteSourceAnswer.h"
#include "sources/SourceMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// Where a character must be escaped: blanks, control characters, characters beyond ASCII, "#", "%", "&", "+",
// and "/" and "?" in the path, where they would start another segment or the query.
bool TravelsUnchanged(QChar c, bool inPath) {
  const char16_t u = c.unicode();
  // Code 0x20 and below covers the blank and control characters, and 0x7F and above covers DEL and
  // everything beyond ASCII. After the "?", "/" and "?" are left as they are, because there they
  // can no longer open a new segment or a second query.
  if (u <= 0x20 || u >= 0x7F || u == '#' || u == '%' || u == '&' || u == '+') return false;
  return !(inPath && (u == '/' || u == '?'));
}

// Bytes of a character as the classic service took them: Windows-1252 where it holds the character.
QString PercentEncodedSymbol(const QString& symbol, bool inPath, const QString& separator) {
  QString text;
  for (const QChar c : symbol) {
    // A character that is part of the separator is escaped, so it is never read as a boundary
    // between two symbols.
    if (TravelsUnchanged(c, inPath) && !separator.contains(c)) {
      text += c;
      continue;
    }
    const auto ansi = Ansi::Encode(QString(c));
    // When Ansi::Encode gives no bytes for the character, its UTF-8 bytes are escaped instead.
    const QByteArray bytes = ansi ? *ansi : QString(c).toUtf8();
    // The quint8 cast keeps a byte of a signed char from turning into a huge uint. Each byte
    // becomes "%" and two zero-padded upper-case hex digits, so byte 0x0A gives "%0A".
    for (const char byte : bytes)
      text += QStringLiteral("%%1").arg(uint(quint8(byte)), 2, 16, QLatin1Char('0')).toUpper();
  }
  return text;
}

QString Placeholder(const QString& name) { return QLatin1Char('{') + name + QLatin1Char('}'); }

// QUrl::toPercentEncoding with no exceptions escapes all but letters, digits and "-._~", so a key
// holding "&" or "/" stays one value.
QString PercentEncoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

bool InPath(const QString& url, const QString& placeholder) {
  const qsizetype at = url.indexOf(placeholder);
  const qsizetype query = url.indexOf(QLatin1Char('?'));
  // Only the first placeholder and the first "?" are compared. A URL without "?" counts the
  // placeholder as path, and a missing placeholder gives false.
  return at >= 0 && (query < 0 || at < query);
}

PlannedQuoteRequest RequestFor(const QuoteSource& source, const QString& url, const QString& key) {
  PlannedQuoteRequest request;
  request.Url = url;
  request.Url.replace(Placeholder(QStringLiteral("key")), PercentEncoded(key));
  request.HttpVersion = source.HttpVersion;
  request.UserAgent = source.UserAgent;
  // Headers get the key as typed, while the URL got it percent-encoded. An empty key replaces
  // "{key}" with nothing in both.
  for (QString header : source.Headers) request.Headers.append(header.replace(Placeholder(QStringLiteral("key")), key));
  // Only a non-empty key is listed, so an empty text is never masked in messages.
  if (!key.isEmpty()) request.Secrets.append(key);
  return request;
}

PlannedQuoteRequest QuoteRequestFor(const QuoteSource& source, const QString& key, QList<PlannedSymbol> symbols) {
  // Escaping the separator matters only for "{symbols}", where several symbols are joined. A
  // "{symbol}" URL is filled with its group joined the same way.
  const bool several = source.Url.contains(Placeholder(QStringLiteral("symbols")));
  const QString placeholder = Placeholder(several ? QStringLiteral("symbols") : QStringLiteral("symbol"));
  const bool inPath = InPath(source.Url, placeholder);
  QStringList encoded;
  for (const PlannedSymbol& symbol : symbols)
    encoded.append(PercentEncodedSymbol(symbol.ServiceSymbol, inPath, several ? source.SymbolSeparator : QString()));
  QString url = source.Url;
  url.replace(placeholder, encoded.join(source.SymbolSeparator));
  PlannedQuoteRequest request = RequestFor(source, url, key);
  // Keeping the planned symbols lets the answer be mapped back to every portfolio symbol each
  // service symbol stands for.
  request.Symbols = std::move(symbols);
  return request;
}

// The symbols of a download, each service symbol once unless the source takes all in one request.
QList<PlannedSymbol> PlannedSymbols(const QuoteSource& source, const QStringList& portfolioSymbols,
                                    const QHash<QString, QString>& ownSymbols) {
  QList<PlannedSymbol> planned;
  for (const QString& portfolioSymbol : portfolioSymbols) {
    const QString serviceSymbol = ServiceSymbol(source, portfolioSymbol, ownSymbols.value(portfolioSymbol));
    // With SymbolsPerRequest 0 every portfolio symbol gets its own entry, even when service
    // symbols repeat.
    if (source.SymbolsPerRequest == 0) {
      planned.append({serviceSymbol, {portfolioSymbol}});
      continue;
    }
    const auto same = std::find_if(planned.begin(), planned.end(),
                                   [&](const PlannedSymbol& p) { return SameSymbol(p.ServiceSymbol, serviceSymbol); });
    // Service symbols that SameSymbol matches share one entry, and a portfolio symbol already in
    // that entry is not added again. For example, X and Y both having the own symbol "Z" give one
    // entry "Z" with [X, Y].
    if (same == planned.end()) {
      planned.append({serviceSymbol, {portfolioSymbol}});
    } else if (std::none_of(same->PortfolioSymbols.begin(), same->PortfolioSymbols.end(),
                            [&](const QString& s) { return SameSymbol(s, portfolioSymbol); })) {
      same->PortfolioSymbols.append(portfolioSymbol);
    }
  }
  return planned;
}

// A first request's value travels in a URL and a header: one line of visible characters.
bool IsUsableValue(const QString& value) {
  // At most 1024 characters, with no blank, control character or DEL. Characters beyond ASCII are
  // allowed.
  if (value.isEmpty() || value.size() > 1024) return false;
  return std::none_of(value.begin(), value.end(), [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; });
}

}  // namespace

QString ServiceSymbol(const QuoteSource& source, const QString& portfolioSymbol, const QString& ownSymbol) {
  // An own symbol is only trimmed: it gets neither the source's case nor its suffix.
  if (!ownSymbol.trimmed().isEmpty()) return ownSymbol.trimmed();
  QString symbol = portfolioSymbol;
  if (source.SymbolCase == QuoteSymbolCase::Upper) symbol = symbol.toUpper();
  if (source.SymbolCase == QuoteSymbolCase::Lower) symbol = symbol.toLower();
  // The check ignores case, so "bmw.de" with the suffix ".DE" is not given a second suffix.
  if (!source.SymbolSuffix.isEmpty() && !symbol.endsWith(source.SymbolSuffix, Qt::CaseInsensitive))
    symbol += source.SymbolSuffix;
  return symbol;
}

QuoteDownloadPlan PlanQuoteDownload(const QuoteSource& source, const QString& key, const QStringList& portfolioSymbols,
                                    const QHash<QString, QString>& ownSymbols) {
  // The key is trimmed first, so a key of blanks counts as missing, and the throw comes before
  // anything is planned.
  if (source.KeyRequired && key.trimmed().isEmpty())
    throw AppError(Messages::QuoteSourceKeyMissing(source.Name, source.KeyHelpUrl));
  const QString usedKey = key.trimmed();
  QuoteDownloadPlan plan;
  const QList<PlannedSymbol> symbols = PlannedSymbols(source, portfolioSymbols, ownSymbols);
  // No symbols means an empty plan, with no first requests either.
  if (symbols.isEmpty()) return plan;
  for (const QuoteFirstRequest& first : source.FirstRequests)
    plan.FirstRequests.append(RequestFor(source, first.Url, usedKey));
  // SymbolsPerRequest 0 puts every symbol in one group. With 7 symbols and 3 per request, the
  // starts are 0, 3 and 6, and mid gives groups of 3, 3 and 1.
  const qsizetype perRequest = source.SymbolsPerRequest == 0 ? symbols.size() : source.SymbolsPerRequest;
  for (qsizetype start = 0; start < symbols.size(); start += perRequest)
    plan.Requests.append(QuoteRequestFor(source, usedKey, symbols.mid(start, perRequest)));
  return plan;
}

void FillQuoteRequestVariable(PlannedQuoteRequest& request, const QString& name, const QString& value) {
  // An unusable value leaves the placeholder in the URL and headers untouched.
  if (!IsUsableValue(value)) return;
  request.Url.replace(Placeholder(name), PercentEncoded(value));
  for (QString& header : request.Headers) header.replace(Placeholder(name), value);
}

FirstRequestResult ReadFirstRequestAnswer(const QuoteSource& source, int firstRequestIndex, int status,
                                          const QByteArray& contentType, const QByteArray& body) {
  // firstRequestIndex must be a valid position in source.FirstRequests.
  const QuoteFirstRequest& first = source.FirstRequests.at(firstRequestIndex);
  // A request made for its cookies only is done whatever it answers: some services set the cookie on a 404.
  if (first.Variable.isEmpty()) return {QString(), {}};
  const auto failed = [&](const QString& detail) {
    return FirstRequestResult{std::nullopt,
                              Messages::QuoteSourceFirstRequestFailed(source.Name, first.Variable, detail)};
  };
  // Any status outside 200 to 299 fails, a redirect included.
  if (status < 200 || status >= 300) return failed(QStringLiteral("HTTP status %1").arg(status));
  if (LooksLikeWebPage(contentType, body)) return failed(QStringLiteral("a web page came in its place"));

  QString value;
  if (first.ValueAt) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) return failed(QStringLiteral("the answer is not JSON"));
    // The pointer is read from the top-level array or object, whichever the document holds.
    const auto at = JsonPointerValue(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()),
                                     *first.ValueAt);
    // Only a JSON string counts, so a number found at the pointer gives an empty value and fails
    // below.
    value = at && at->isString() ? at->toString() : QString();
  } else if (!first.ValuePattern.isEmpty()) {
    const auto match = QRegularExpression(first.ValuePattern).match(QString::fromUtf8(body));
    // The value is capture group 1, so a pattern with no group gives nothing and fails as
    // unusable.
    value = match.hasMatch() ? match.captured(1) : QString();
  } else {
    value = QString::fromUtf8(body).trimmed();
  }
  if (!IsUsableValue(value)) return failed(QStringLiteral("the answer holds no usable value"));
  return {value, {}};
}

bool ShouldRenewFirstRequests(const QuoteSource& source, int status, const QByteArray& body, bool renewedAlready) {
  // renewedAlready limits renewal to once per download, and a source without first requests has
  // nothing to renew.
  if (source.FirstRequests.isEmpty() || renewedAlready) return false;
  const QuoteRenewRule& rule = source.Renew;
  return rule.Statuses.contains(status) ||
         (!rule.BodyText.isEmpty() && QString::fromUtf8(body).contains(rule.BodyText, Qt::CaseInsensitive));
}

bool ShouldRetry(const QuoteSource& source, int status, int triesSoFar) {
  // triesSoFar counts the tries made. With Tries 3, statuses in the list are retried after tries 1
  // and 2, so there are at most three tries.
  return source.Retry.Statuses.contains(status) && triesSoFar < source.Retry.Tries;
}

qint64 RetryWaitMs(const QuoteSource& source, int triesSoFar, const QByteArray& retryAfter, const QDateTime& now,
                   double jitter) {
  // The ceiling is 600000 ms, which is ten minutes.
  constexpr qint64 mostMs = qint64(10) * 60 * 1000;
  const QByteArray given = retryAfter.trimmed();
  bool isNumber = false;
  const qint64 seconds = given.toLongLong(&isNumber);
  // A Retry-After of "120" gives 120000 ms, and "900" is capped at 600000. A negative number falls
  // through to the date parse and then to the backoff.
  if (isNumber && seconds >= 0) return std::min(seconds * 1000, mostMs);
  const QDateTime at = QDateTime::fromString(QString::fromLatin1(given), Qt::RFC2822Date);
  // A date already past gives 0, so the retry waits no longer.
  if (at.isValid() && now.isValid()) return std::clamp<qint64>(now.msecsTo(at), 0, mostMs);
  // Multiplication binds before the shift, and the shift stops at 10. With WaitSeconds 2 and
  // triesSoFar 3, the base is 2000 << 2 = 8000, and jitter 0.5 adds 8000 / 4 * 0.5 = 1000, giving
  // 9000 ms.
  const qint64 base = qint64(source.Retry.WaitSeconds) * 1000 << std::clamp(triesSoFar - 1, 0, 10);
  return std::min(base + qint64(double(base) / 4 * std::clamp(jitter, 0.0, 1.0)), mostMs);
}

int QuoteRequestsPerDownload(const QuoteSource& source, int stockCount) {
  if (stockCount <= 0) return 0;
  if (source.SymbolsPerRequest == 0) return 1;
  // Division rounded up: 10 stocks at 4 per request give 3 requests. It counts stocks, not merged
  // service symbols.
  return (stockCount + source.SymbolsPerRequest - 1) / source.SymbolsPerRequest;
}

qint64 AutomaticDownloadRequestsPerDay(const QuoteSource& source, int intervalMinutes, int stockCount) {
  if (intervalMinutes <= 0) return 0;
  // Downloads a day rounded up: an interval of 7 gives (1440 + 6) / 7 = 206.
  const qint64 downloadsPerDay = (24 * 60 + intervalMinutes - 1) / intervalMinutes;
  return downloadsPerDay * QuoteRequestsPerDownload(source, stockCount);
}

bool AutomaticDownloadExceedsDailyLimit(const QuoteSource& source, int intervalMinutes, int stockCount) {
  // A source with no daily limit never exceeds one.
  if (source.RequestsPerDay <= 0) return false;
  return AutomaticDownloadRequestsPerDay(source, intervalMinutes, stockCount) > source.RequestsPerDay;
}

bool AutomaticDownloadExceedsDailyLimit(const QList<QuoteSource>& order, int intervalMinutes, int stockCount) {
  // A single source is judged by its request count, the many-source rule below by quotes.
  if (order.size() == 1) return AutomaticDownloadExceedsDailyLimit(order.front(), intervalMinutes, stockCount);
  if (intervalMinutes <= 0 || stockCount <= 0 || order.isEmpty()) return false;
  const qint64 downloadsPerDay = (24 * 60 + intervalMinutes - 1) / intervalMinutes;
  qint64 quotesPerDay = 0;  // what the sources give together in a day
  for (const QuoteSource& source : order) {
    // Any source without a daily limit takes whatever the others cannot give, so the order never
    // runs out.
    if (source.RequestsPerDay <= 0) return false;
    const qint64 perRequest = source.SymbolsPerRequest == 0 ? stockCount : source.SymbolsPerRequest;
    quotesPerDay += qint64(source.RequestsPerDay) * perRequest;
  }
  // Example: an interval of 60 with 10 stocks needs 24 * 10 = 240 quotes. Source A with 100
  // requests of 1 symbol plus B with 20 of 5 give 200, so the result is true.
  return downloadsPerDay * stockCount > quotesPerDay;
}

// The spacing is rounded up: 7 requests a minute give (60000 + 6) / 7 = 8572 ms between starts,
// and 0 means no spacing. A daily limit of 0 or less means none.
QuoteRequestScheduler::QuoteRequestScheduler(int requestsPerMinute, int requestsPerDay, int madeToday,
                                             std::function<QDateTime()> now)
    : spacingMs_(requestsPerMinute > 0 ? (60000 + requestsPerMinute - 1) / requestsPerMinute : 0),
      perDay_(requestsPerDay),
      madeToday_(madeToday),
      now_(std::move(now)) {}

QuoteRequestScheduler::QuoteRequestScheduler(const QuoteSource& source, int madeToday, std::function<QDateTime()> now)
    : QuoteRequestScheduler(source.RequestsPerMinute, source.RequestsPerDay, madeToday, std::move(now)) {}

// An empty function falls back to Clock::Now.
QDateTime QuoteRequestScheduler::Now() const { return now_ ? now_() : Clock::Now(); }

QuoteRequestScheduler::State QuoteRequestScheduler::Next() const {
  // The daily limit is checked first, then the open requests, then the spacing, so Wait is
  // reported only when a start would otherwise be allowed.
  if (perDay_ > 0 && madeToday_ >= perDay_) return State::DailyLimitReached;
  if (open_ >= MaxOpen) return State::AllOpen;
  return WaitMs() > 0 ? State::Wait : State::StartNow;
}

qint64 QuoteRequestScheduler::WaitMs() const {
  // The first start never waits.
  if (!lastStart_ || spacingMs_ == 0) return 0;
  // With a spacing of 8572 ms and the last start 3000 ms ago, the wait is 5572 ms. It never goes
  // below 0.
  return std::max<qint64>(0, spacingMs_ - lastStart_->msecsTo(Now()));
}

// Call this when a request actually starts: it adds to the day's count and becomes the anchor of
// the next spacing.
void QuoteRequestScheduler::Started() {
  ++open_;
  ++madeToday_;
  lastStart_ = Now();
}

// Clamped at 0, so a Finished without a matching Started cannot make the count negative.
void QuoteRequestScheduler::Finished() { open_ = std::max(0, open_ - 1); }
