/*
 * Turns a quote service's HTTP answer into the classic quote lines the import reads, together with
 * per-symbol problems, currencies and split and dividend events. ReadQuoteAnswer parses the body
 * as JSON once and shares it through Answer. It then tries the description's refusal rules, then
 * the HTTP status and web-page checks, and last the answer's format. A classic CSV answer passes
 * through line by line, while JSON or CSV answers become Records that MatchRecords pairs with the
 * planned symbols and AddQuote turns into lines. Record lets the same field places, lists of
 * alternative JSON pointers or column names, be read from either format.
 */
#include "sources/QuoteSourceAnswer.h"

#include "files/TextFile.h"
#include "history/QuoteCsv.h"
#include "sources/AnswerEvents.h"
#include "sources/SourceMessages.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// A service's own text goes into a message box: one line, not too long, never the key.
constexpr qsizetype MaxServiceTextLength = 300;

// Cuts the text to 64K characters, then replaces each secret of four or more characters with
// "(key)". Control characters become spaces and runs of blanks collapse, and the result is kept to
// 300 characters plus "..." when longer. A 500-character line therefore comes back as 303
// characters.
QString ServiceText(const QString& text, const QStringList& secrets) {
  // The key goes before the text is cut, so that no part of it is left at the cut.
  QString said = text.left(qsizetype(64) * 1024);
  // Keys are long; a short "secret" would blot out ordinary letters of the text.
  for (const QString& secret : secrets) {
    if (secret.size() >= 4) said.replace(secret, QStringLiteral("(key)"));
  }
  QString clean;
  // The reserve is only a hint: the loop below may still grow the text to 1201 characters before
  // it stops.
  clean.reserve(std::min(said.size(), MaxServiceTextLength + 1));
  for (const QChar c : said) {
    clean += (c.unicode() < 0x20 || c.unicode() == 0x7F) ? QLatin1Char(' ') : c;
    // Stopping at four times the limit leaves room for simplified() to shrink runs of blanks
    // before the final cut to 300.
    if (clean.size() > 4 * MaxServiceTextLength) break;
  }
  clean = clean.simplified();
  if (clean.size() > MaxServiceTextLength) clean = clean.left(MaxServiceTextLength) + QStringLiteral("...");
  return clean;
}

// ---- Values of a record ----

QJsonValue DocumentValue(const QJsonDocument& document) {
  // A document that is neither an array nor an object, such as a default one, gives an empty
  // object.
  return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Numbers go through ShortestNumberText, so they carry no exponent, and arrays and objects become
// compact JSON. Null and undefined give std::nullopt, so they read as absent.
std::optional<QString> JsonText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double:
      return ShortestNumberText(value.toDouble());
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
      return std::nullopt;
  }
}

// Gives std::nullopt both when the pointer leads nowhere and when it leads to a null.
std::optional<QString> JsonTextAt(const QJsonValue& root, const QString& pointer) {
  const auto value = JsonPointerValue(root, pointer);
  return value ? JsonText(*value) : std::nullopt;
}

// One symbol's part of an answer: a JSON value, or a CSV row under its header.
class Record {
 public:
  virtual ~Record() = default;
  // The text at a place; std::nullopt when the record has nothing there (or null).
  virtual std::optional<QString> At(const QString& place) const = 0;
  // The record as JSON; nullptr for a CSV row.
  virtual const QJsonValue* Json() const { return nullptr; }

  // The alternatives are tried in their written order, and the first that holds a value wins. An
  // empty place gives std::nullopt.
  std::optional<QString> First(const QuoteFieldPlace& place) const {
    for (const QString& alternative : place) {
      if (auto value = At(alternative)) return value;
    }
    return std::nullopt;
  }
};

class JsonRecord : public Record {
 public:
  explicit JsonRecord(QJsonValue value) : value_(std::move(value)) {}
  // A JSON record reads places as JSON pointers into its own value.
  std::optional<QString> At(const QString& pointer) const override { return JsonTextAt(value_, pointer); }
  const QJsonValue* Json() const override { return &value_; }

 private:
  QJsonValue value_;
};

using CsvColumns = QHash<QString, qsizetype>;  // column name in lower case -> index

class CsvRecord : public Record {
 public:
  CsvRecord(std::shared_ptr<const CsvColumns> columns, QStringList fields)
      : columns_(std::move(columns)), fields_(std::move(fields)) {}
  // Column names match trimmed and case-insensitive, as the header was stored. A row shorter than
  // the header gives std::nullopt for the missing columns, while an empty field gives an empty
  // string.
  std::optional<QString> At(const QString& column) const override {
    const auto found = columns_->constFind(column.trimmed().toLower());
    if (found == columns_->constEnd() || *found >= fields_.size()) return std::nullopt;
    return fields_[*found];
  }

 private:
  // Every row of one answer shares the same column map, which is built once from the header.
  std::shared_ptr<const CsvColumns> columns_;
  QStringList fields_;
};

using Records = std::vector<std::unique_ptr<Record>>;

// ---- Numbers ----

bool IsDecimalNumberText(const QString& text) {
  // Accepts forms such as "12", "12.", ".5" and "-1.5e3", with at most four exponent digits. It
  // refuses "1,234", "N/A", an empty text and anything with other letters.
  static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]{1,4})?$"));
  return number.match(text).hasMatch();
}

// A number field as the classic line carries it: the text as the service sent it, or nothing.
std::optional<QString> NumberField(const Record& record, const QuoteFieldPlace& place) {
  const auto value = record.First(place);
  if (!value) return std::nullopt;
  const QString text = value->trimmed();
  // The trimmed text is what the line carries, so a padded " 12.5 " arrives as "12.5".
  if (!IsDecimalNumberText(text)) return std::nullopt;
  return text;
}

bool IsZero(const QString& numberText) {
  bool ok = false;
  const double value = numberText.toDouble(&ok);
  // "0.000" and "-0" count as zero, and a text that does not parse does not.
  return ok && value == 0;
}

// ---- Date and time ----

bool FormatHasTime(const QString& format) {
  // Letters inside single quotes are literal in Qt formats, so they are skipped. Only h, H and m
  // mark a time, which keeps "yyyy-MM-dd" a date and makes "yyyy-MM-dd HH:mm" a date and time.
  bool quoted = false;
  for (const QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && (c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('m'))) return true;
  }
  return false;
}

struct TradeMoment {
  // "N/A" stays in the classic line whenever no date or time can be read.
  QString Date = QStringLiteral("N/A");
  QString Time = QStringLiteral("N/A");
};

// Picks the zone in this order: the record's zone name, the record's UTC offset in seconds within
// 18 hours either way, the description's TimeZone, and last UTC. An offset of "-14400" gives
// UTC-4, while "3600.5" fails toInt and is passed over.
QTimeZone ZoneOf(const QuoteSource& source, const Record& record) {
  if (const auto name = record.First(source.Fields.TimeZoneName)) {
    const QTimeZone zone(name->trimmed().toUtf8());
    if (zone.isValid()) return zone;
  }
  if (const auto offset = NumberField(record, source.Fields.UtcOffset)) {
    bool ok = false;
    const int seconds = offset->toInt(&ok);
    if (ok && std::abs(seconds) <= 18 * 3600) return QTimeZone(seconds);
  }
  if (!source.TimeZone.isEmpty()) {
    const QTimeZone zone(source.TimeZone.toUtf8());
    if (zone.isValid()) return zone;
  }
  return QTimeZone::utc();
}

// A date text read with one of the formats; the time too when the format holds one. Parsed as UTC, so that
// the computer's own time zone (a gap at a change to summer time) cannot move or refuse it.
std::optional<std::pair<QDate, std::optional<QTime>>> ReadDateText(const QString& text, const QStringList& formats) {
  // The first format that reads the text wins, so the order of DateFormats matters when two
  // formats could both fit.
  for (const QString& format : formats) {
    if (FormatHasTime(format)) {
      const QDateTime moment = QDateTime::fromString(text + QStringLiteral(" UTC"), format + QStringLiteral(" t"));
      if (moment.isValid()) return std::make_pair(moment.date(), std::optional<QTime>(moment.time()));
    } else {
      const QDate date = QDate::fromString(text, format);
      if (date.isValid()) return std::make_pair(date, std::optional<QTime>());
    }
  }
  return std::nullopt;
}

std::optional<QTime> ReadTimeText(const QString& text, const QStringList& formats) {
  for (const QString& format : formats) {
    const QTime time = QTime::fromString(text, format);
    if (time.isValid()) return time;
  }
  return std::nullopt;
}

// A date and time written in the service's own zone, given in the exchange's: Stooq's "22:00:00" in Warsaw
// is New York's "4:00pm".
TradeMoment InExchangeTime(const QuoteSource& source, const Record& record, const TradeMoment& moment) {
  if (source.TextTimeZone.isEmpty()) return moment;
  // The moment holds classic texts such as "4:00pm", and toUpper turns this into "4:00PM" for the
  // AP format. A date or time still at "N/A" fails to parse, and the moment is then returned
  // unchanged.
  const QDate date = QDate::fromString(moment.Date, QStringLiteral("M/d/yyyy"));
  const QTime time = QTime::fromString(moment.Time.toUpper(), QStringLiteral("h:mmAP"));
  if (!date.isValid() || !time.isValid()) return moment;
  const QDateTime written(date, time, QTimeZone(source.TextTimeZone.toUtf8()));
  const QDateTime exchange = written.toTimeZone(ZoneOf(source, record));
  return {ClassicDateText(exchange.date()), ClassicTimeText(exchange.time())};
}

// The last trade of a record, or the reason it cannot be read.
std::optional<TradeMoment> ReadTradeMoment(const QuoteSource& source, const Record& record, QString& problem) {
  TradeMoment moment;
  const QuoteFieldPlaces& f = source.Fields;
  if (const auto unix = NumberField(record, f.UnixTime)) {
    bool ok = false;
    const double seconds = unix->toDouble(&ok);
    // 0 is how several services say "no trade"; beyond year 9999 is no trade time either.
    if (!ok || seconds <= 0) return moment;
    // 253402300799 is the last second of year 9999 in UTC.
    if (seconds > 253402300799.0) {
      problem = QStringLiteral("the time of the last trade \"%1\" is not a time").arg(*unix);
      return std::nullopt;
    }
    // The qint64 cast drops any fraction of a second.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(seconds), ZoneOf(source, record));
    moment.Date = ClassicDateText(local.date());
    moment.Time = ClassicTimeText(local.time());
    return moment;
  }
  if (const auto dateText = record.First(f.Date)) {
    const QString text = dateText->trimmed();
    const auto date = ReadDateText(text, f.DateFormats);
    if (!date) {
      problem =
          QStringLiteral("the date \"%1\" is not in the form %2").arg(text, f.DateFormats.join(QStringLiteral(" or ")));
      return std::nullopt;
    }
    moment.Date = ClassicDateText(date->first);
    if (date->second) moment.Time = ClassicTimeText(*date->second);
  }
  if (const auto timeText = record.First(f.Time)) {
    const QString text = timeText->trimmed();
    const auto time = ReadTimeText(text, f.TimeFormats);
    if (!time) {
      problem =
          QStringLiteral("the time \"%1\" is not in the form %2").arg(text, f.TimeFormats.join(QStringLiteral(" or ")));
      return std::nullopt;
    }
    moment.Time = ClassicTimeText(*time);
  }
  return InExchangeTime(source, record, moment);
}

// ---- Outcomes ----

QuoteAnswerOutcome Ended(QuoteAnswerKind kind, const QString& message) {
  // An outcome that ends the whole answer with one kind and message and carries no lines.
  QuoteAnswerOutcome outcome;
  outcome.Kind = kind;
  outcome.Message = message;
  return outcome;
}

// The symbol a message names: the one asked for, with the portfolio's beside it when they differ.
QString AskedSymbol(const QuoteSource& source, const PlannedSymbol& planned, const QString& portfolioSymbol) {
  // There are three cases. When the portfolio symbol was sent as it is, only it is named. When it
  // was sent as the source's usual mapping, SymbolAskedAs names both. Any other service symbol
  // goes through OwnSymbolAskedFor.
  if (planned.ServiceSymbol == portfolioSymbol) return portfolioSymbol;
  if (planned.ServiceSymbol == ServiceSymbol(source, portfolioSymbol))
    return Messages::SymbolAskedAs(planned.ServiceSymbol, portfolioSymbol);
  return Messages::OwnSymbolAskedFor(planned.ServiceSymbol, portfolioSymbol);
}

// Each portfolio symbol of each planned symbol gets an UnknownSymbol problem, and no quote lines
// are produced.
QuoteAnswerOutcome AllUnknown(const QuoteSource& source, const PlannedQuoteRequest& request) {
  QuoteAnswerOutcome outcome;
  for (const PlannedSymbol& planned : request.Symbols) {
    for (const QString& symbol : planned.PortfolioSymbols)
      outcome.Problems.append({symbol, QuoteAnswerKind::UnknownSymbol,
                               Messages::QuoteSourceUnknownSymbol(source.Name, AskedSymbol(source, planned, symbol))});
  }
  return outcome;
}

// ---- Refusals recognised by the description's rules ----

struct Answer {
  // These are references, so an Answer must not outlive the source, request and HTTP answer given
  // to ReadQuoteAnswer.
  const QuoteSource& source;
  const PlannedQuoteRequest& request;
  const QuoteHttpAnswer& http;
  std::optional<QJsonDocument> json;  // when the body is JSON
  QString text;                       // the body as text, for rules and messages
};

QString PageTitle(const QString& page) {
  static const QRegularExpression title(
      QStringLiteral("<title[^>]*>(.*?)</title>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // Only the first 64K characters are searched. The lazy match takes the first title, even one
  // spread over several lines, and the cleaned title is cut to 100 characters.
  const auto match = title.match(page.left(qsizetype(64) * 1024));
  return match.hasMatch() ? ServiceText(match.captured(1), {}).left(100) : QString();
}

// Refused and FromCode both fall through to the general refusal. FromCode reaches this point only
// when a rule's meaning was never resolved by MeaningOfCode.
QuoteAnswerOutcome Meaning(const Answer& a, QuoteRefusalMeaning means, const QString& serviceText) {
  const QString& name = a.source.Name;
  switch (means) {
    case QuoteRefusalMeaning::LimitReached:
      return Ended(QuoteAnswerKind::LimitReached, Messages::QuoteSourceLimitReached(name, serviceText));
    case QuoteRefusalMeaning::KeyRefused:
      return Ended(QuoteAnswerKind::KeyRefused, Messages::QuoteSourceKeyRefused(name, serviceText));
    case QuoteRefusalMeaning::UnknownSymbol:
      return AllUnknown(a.source, a.request);
    case QuoteRefusalMeaning::WebPage:
      return Ended(QuoteAnswerKind::WebPage, Messages::QuoteSourceWebPage(name, PageTitle(a.text)));
    case QuoteRefusalMeaning::Refused:
    case QuoteRefusalMeaning::FromCode:
      break;
  }
  return Ended(QuoteAnswerKind::Refused, Messages::QuoteSourceRefused(name, serviceText));
}

// A status code inside an answer, read as the service means it.
QuoteRefusalMeaning MeaningOfCode(const std::optional<QString>& codeText) {
  bool ok = false;
  // A missing or non-numeric code leaves ok false, which means a plain refusal. For example, "429"
  // gives LimitReached and "500" gives Refused.
  const int code = codeText ? codeText->trimmed().toInt(&ok) : 0;
  if (!ok) return QuoteRefusalMeaning::Refused;
  if (code == 401) return QuoteRefusalMeaning::KeyRefused;
  if (code == 404) return QuoteRefusalMeaning::UnknownSymbol;
  if (code == 429) return QuoteRefusalMeaning::LimitReached;
  return QuoteRefusalMeaning::Refused;
}

// Every condition a rule sets must hold, and an empty Statuses or BodyText list accepts any
// answer. A rule with At needs a JSON body with a non-null value there. Equals and Contains, when
// set, compare that value's text case-insensitively, and without them the value's presence alone
// is enough.
bool RuleMatches(const Answer& a, const QuoteRefusalRule& rule) {
  if (!rule.Statuses.isEmpty() && !rule.Statuses.contains(a.http.Status)) return false;
  if (!rule.BodyText.isEmpty() && !a.text.contains(rule.BodyText, Qt::CaseInsensitive)) return false;
  if (!rule.At) return true;
  if (!a.json) return false;
  const auto value = JsonPointerValue(DocumentValue(*a.json), *rule.At);
  if (!value) return false;
  const QString valueText = JsonText(*value).value_or(QString());
  if (!rule.Equals.isEmpty() && valueText.compare(rule.Equals, Qt::CaseInsensitive) != 0) return false;
  if (!rule.Contains.isEmpty() && !valueText.contains(rule.Contains, Qt::CaseInsensitive)) return false;
  return true;
}

// The first rule that matches, in the description's order, decides the outcome. The service's
// words come from MessageAt, then from the value at At, then from the whole body, and ServiceText
// removes the request's secrets from them.
std::optional<QuoteAnswerOutcome> ApplyRefusalRules(const Answer& a) {
  const QJsonValue root = a.json ? DocumentValue(*a.json) : QJsonValue();
  for (const QuoteRefusalRule& rule : a.source.Refusals) {
    if (!RuleMatches(a, rule)) continue;
    std::optional<QString> said;
    if (rule.MessageAt) said = JsonTextAt(root, *rule.MessageAt);
    if (!said && rule.At) said = JsonTextAt(root, *rule.At);
    if (!said) said = a.text;
    const QString serviceText = ServiceText(*said, a.request.Secrets);
    const QuoteRefusalMeaning means =
        rule.Means == QuoteRefusalMeaning::FromCode ? MeaningOfCode(JsonTextAt(root, rule.CodeAt)) : rule.Means;
    QuoteAnswerOutcome outcome = Meaning(a, means, serviceText);
    // The description's own words say more than the service's, which may be a whole web page.
    if (!rule.Message.isEmpty() && outcome.Kind != QuoteAnswerKind::Quotes) outcome.Message = rule.Message;
    return outcome;
  }
  return std::nullopt;
}

// ---- Status and web pages ----

std::optional<QuoteAnswerOutcome> StatusOrPageOutcome(const Answer& a) {
  // The order of the checks matters. A 429, a 404 or a status of 500 or more is reported by status
  // even when the body is an HTML page, while an HTML 401 or 403 counts as a web page. A 401 or
  // 403 means a refused key only when the source needs a key, and otherwise it falls to the
  // general non-2xx refusal. Any 2xx answer that is not a page returns std::nullopt, so reading
  // goes on.
  const int status = a.http.Status;
  // No secrets are passed here, because the reason phrase comes from the HTTP status line rather
  // than the request.
  const QString reason = ServiceText(QString::fromUtf8(a.http.Reason), {});
  const QString& name = a.source.Name;
  if (status == 429) return Meaning(a, QuoteRefusalMeaning::LimitReached, QString());
  if (status == 404) return Ended(QuoteAnswerKind::NotFound, Messages::QuoteSourceNotFound(name));
  if (status >= 500) return Ended(QuoteAnswerKind::ServerError, Messages::QuoteSourceServerError(name, status, reason));
  if (LooksLikeWebPage(a.http.ContentType, a.http.Body))
    return Ended(QuoteAnswerKind::WebPage, Messages::QuoteSourceWebPage(name, PageTitle(a.text)));
  if ((status == 401 || status == 403) && a.source.KeyRequired) return Meaning(a, QuoteRefusalMeaning::KeyRefused, {});
  if (status < 200 || status >= 300)
    return Ended(QuoteAnswerKind::Refused,
                 Messages::QuoteSourceRefused(name, Messages::QuoteSourceStatusRefused(status, reason)));
  return std::nullopt;
}

// ---- Records ----

std::optional<QStringList> CsvFields(const QString& line) {
  // The added comma gives the last field the same ending as the others. The loop runs until
  // NextCsvField has used up the text, and a field it cannot read makes the whole line unreadable.
  QString rest = line + QLatin1Char(',');
  QStringList fields;
  QString field;
  while (!rest.isEmpty()) {
    if (!NextCsvField(rest, field)) return std::nullopt;
    fields.append(field);
  }
  return fields;
}

// The rows under the header; `problem` says why there are none when the answer cannot be read.
std::optional<Records> CsvRecords(const QuoteSource& source, const QuoteHttpAnswer& http, QString& problem) {
  QByteArray body = http.Body;
  // Removing the UTF-8 byte order mark lets the first header name match its column.
  if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
  QStringList lines;
  SplitDownloadedLines(lines, body);
  lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
  if (lines.isEmpty()) {
    problem = QStringLiteral("it is empty");
    return std::nullopt;
  }
  // A header that cannot be read leaves the column map empty, and the price check below then
  // reports that the price column is missing.
  const auto header = CsvFields(lines.front());
  auto columns = std::make_shared<CsvColumns>();
  if (header) {
    // When a column name repeats, the later column's index replaces the earlier one.
    for (qsizetype i = 0; i < header->size(); ++i) columns->insert(header->at(i).trimmed().toLower(), i);
  }
  bool hasPrice = false;
  // Any one of the Price alternatives in the header is enough.
  for (const QString& column : source.Fields.Price)
    hasPrice = hasPrice || columns->contains(column.trimmed().toLower());
  if (!hasPrice) {
    problem = QStringLiteral("it has no column \"%1\"").arg(source.Fields.Price.join(QStringLiteral("\" or \"")));
    return std::nullopt;
  }
  Records records;
  // An answer with only a header gives no records and no problem, so every symbol is then reported
  // unknown.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    auto fields = CsvFields(lines[i]);
    if (!fields) {
      problem = QStringLiteral("line %1 is not a row of comma-separated fields").arg(i + 1);
      return std::nullopt;
    }
    records.push_back(std::make_unique<CsvRecord>(columns, std::move(*fields)));
  }
  return records;
}

std::optional<Records> JsonRecords(const QuoteSource& source, const Answer& a, QString& problem) {
  if (!a.json) {
    QJsonParseError error;
    // The body is parsed again here only to get the error text and its byte offset.
    QJsonDocument::fromJson(a.http.Body, &error);
    problem = a.http.Body.trimmed().isEmpty()
                  ? QStringLiteral("it is empty")
                  : QStringLiteral("it is not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset);
    return std::nullopt;
  }
  const QJsonValue root = DocumentValue(*a.json);
  // The Records pointer may be empty, which names the whole document. An array gives one record
  // per element, an object gives a single record, and anything else is a problem.
  const auto found = JsonPointerValue(root, source.Records);
  Records records;
  if (!found) {
    problem = QStringLiteral("it holds no \"%1\"").arg(source.Records);
    return std::nullopt;
  }
  if (found->isArray()) {
    for (const QJsonValue item : found->toArray()) records.push_back(std::make_unique<JsonRecord>(item));
  } else if (found->isObject()) {
    records.push_back(std::make_unique<JsonRecord>(*found));
  } else {
    problem = QStringLiteral("\"%1\" is neither an object nor a list").arg(source.Records);
    return std::nullopt;
  }
  return records;
}

// The record of each planned symbol: by its symbol field, or by position when the answer names none.
std::vector<const Record*> MatchRecords(const QuoteSource& source, const PlannedQuoteRequest& request,
                                        const Records& records) {
  // A single planned symbol takes the first record whatever symbol that record names. Without a
  // symbol field, records pair by position and any extra records are ignored. With a symbol field,
  // each record goes to the first planned symbol that is still unmatched and has the same symbol.
  // For example, planned [A, B] against records [B, A] gives [record 1, record 0].
  std::vector<const Record*> matched(size_t(request.Symbols.size()), nullptr);
  if (request.Symbols.size() == 1) {
    if (!records.empty()) matched[0] = records.front().get();
    return matched;
  }
  for (size_t r = 0; r < records.size(); ++r) {
    if (source.Fields.Symbol.isEmpty()) {
      if (r < matched.size()) matched[r] = records[r].get();
      continue;
    }
    const auto symbol = records[r]->First(source.Fields.Symbol);
    if (!symbol) continue;
    for (qsizetype s = 0; s < request.Symbols.size(); ++s) {
      if (!matched[size_t(s)] && SameSymbol(symbol->trimmed(), request.Symbols[s].ServiceSymbol)) {
        matched[size_t(s)] = records[r].get();
        break;
      }
    }
  }
  return matched;
}

// Whether a record says that the service does not know its symbol.
bool SaysUnknownSymbol(const QuoteUnknownSymbolSigns& signs, const std::optional<QString>& price) {
  // A missing price counts as unknown only when NoPrice is set. Sign texts compare trimmed and
  // case-insensitive, and a zero such as "0.00" counts only when ZeroPrice is set.
  if (!price) return signs.NoPrice;
  const QString text = price->trimmed();
  for (const QString& sign : signs.PriceTexts) {
    if (text.compare(sign.trimmed(), Qt::CaseInsensitive) == 0) return true;
  }
  return signs.ZeroPrice && IsDecimalNumberText(text) && IsZero(text);
}

// The first alternative of a place that holds something in a JSON record; empty when none does.
QString PointerHolding(const QJsonValue& record, const QuoteFieldPlace& place) {
  // The first alternative whose value is present and not null is chosen.
  for (const QString& pointer : place) {
    if (JsonPointerValue(record, pointer)) return pointer;
  }
  return {};
}

// The splits and dividends a record sends beside its quote, their days in the exchange's zone; none when the
// description reads none. An event that cannot be read drops them all and is told in `problem`.
AnswerEvents EventsOfRecord(const QuoteSource& source, const Record& record, QString& problem) {
  const QuoteFieldPlaces& f = source.Fields;
  const QJsonValue* json = record.Json();
  // CSV records have no JSON, so they never carry events.
  if (!json || (f.Splits.isEmpty() && f.Dividends.isEmpty())) return {};
  const QTimeZone zone = ZoneOf(source, record);
  // Numeric dates are read as Unix seconds and placed on a day in the record's zone, and any other
  // value gives an invalid QDate.
  const auto dayOf = [&zone](const QJsonValue& date) {
    return date.isDouble() ? QDateTime::fromSecsSinceEpoch(qint64(date.toDouble()), zone).date() : QDate();
  };
  const auto currency = record.First(f.Currency);
  const auto events = ReadAnswerEvents(*json, PointerHolding(*json, f.Splits), PointerHolding(*json, f.Dividends),
                                       currency.value_or(QString()).trimmed(), dayOf, problem);
  return events.value_or(AnswerEvents());
}

QString NumberOrNotAvailable(const std::optional<QString>& number) { return number.value_or(QStringLiteral("N/A")); }

// The classic lines of one planned symbol's record, or its problem.
void AddQuote(const QuoteSource& source, const PlannedSymbol& planned, const Record* record,
              QuoteAnswerOutcome& outcome) {
  // The helper adds one problem for each portfolio symbol sharing this planned symbol. It returns
  // void, so "return problem(...)" also ends AddQuote.
  const auto problem = [&](QuoteAnswerKind kind, const std::function<QString(const QString&)>& message) {
    for (const QString& symbol : planned.PortfolioSymbols) outcome.Problems.append({symbol, kind, message(symbol)});
  };
  const auto unknown = [&](const QString& symbol) {
    return Messages::QuoteSourceUnknownSymbol(source.Name, AskedSymbol(source, planned, symbol));
  };
  if (!record) return problem(QuoteAnswerKind::UnknownSymbol, unknown);

  // The checks run in a fixed order: no record or an unknown-symbol sign means UnknownSymbol, a
  // price that is not a decimal means NoUsablePrice, and a trade time that cannot be read means
  // Unreadable.
  const auto priceText = record->First(source.Fields.Price);
  if (SaysUnknownSymbol(source.UnknownSymbol, priceText)) return problem(QuoteAnswerKind::UnknownSymbol, unknown);
  const auto price = NumberField(*record, source.Fields.Price);
  if (!price)
    return problem(QuoteAnswerKind::NoUsablePrice, [&](const QString& symbol) {
      return Messages::QuoteSourceNoUsablePrice(source.Name, AskedSymbol(source, planned, symbol));
    });

  QString momentProblem;
  const auto moment = ReadTradeMoment(source, *record, momentProblem);
  if (!moment)
    return problem(QuoteAnswerKind::Unreadable, [&](const QString& symbol) {
      return Messages::QuoteSourceUnreadableAnswer(source.Name, symbol + QStringLiteral(": ") + momentProblem);
    });

  // Without a change field, the change is the exact decimal difference of price and previous
  // close. For example, "101.5" and "100.25" give "1.25".
  std::optional<QString> change = NumberField(*record, source.Fields.Change);
  if (!change) {
    if (const auto previousClose = NumberField(*record, source.Fields.PreviousClose))
      change = DecimalDifference(*price, *previousClose);
  }
  // The classic line reads: quoted symbol, price, quoted date, quoted time, change, open, high,
  // low and volume, with "N/A" wherever a number is missing.
  const QString rest = QStringLiteral("%1,\"%2\",\"%3\",%4,%5,%6,%7,%8")
                           .arg(*price, moment->Date, moment->Time, NumberOrNotAvailable(change),
                                NumberOrNotAvailable(NumberField(*record, source.Fields.Open)),
                                NumberOrNotAvailable(NumberField(*record, source.Fields.High)),
                                NumberOrNotAvailable(NumberField(*record, source.Fields.Low)),
                                NumberOrNotAvailable(NumberField(*record, source.Fields.Volume)));
  QString eventProblem;
  // The events are read once and are shared by every portfolio symbol of this planned symbol.
  const AnswerEvents events = EventsOfRecord(source, *record, eventProblem);
  for (const QString& symbol : planned.PortfolioSymbols) {
    // The classic line quotes the symbol and the import takes it to the next double quote.
    if (symbol.contains(QLatin1Char('"'))) {
      outcome.Problems.append({symbol, QuoteAnswerKind::Unreadable,
                               Messages::QuoteSourceUnreadableAnswer(
                                   source.Name, QStringLiteral("the symbol %1 holds a double quote").arg(symbol))});
      continue;
    }
    outcome.Lines.append(QLatin1Char('"') + symbol + QStringLiteral("\",") + rest);
    // A currency is recorded only when it is not blank.
    if (const auto currency = record->First(source.Fields.Currency); currency && !currency->trimmed().isEmpty())
      outcome.Currencies.append({symbol, currency->trimmed()});
    if (!events.IsEmpty()) outcome.Events.append({symbol, events.Splits, events.Dividends});
    if (!eventProblem.isEmpty())
      outcome.EventProblems.append(Messages::QuoteEventsUnreadable(source.Name, symbol, eventProblem));
  }
}

// The classic answer goes to the import as it came, line for line, but for the lines in which the service
// says that it does not know a symbol: those are refused, as every other source refuses such a symbol.
QuoteAnswerOutcome ClassicOutcome(const QuoteSource& source, const PlannedQuoteRequest& request,
                                  const QByteArray& body) {
  // Lines without an unknown-symbol marker pass through unchanged. A marked line is dropped, and
  // each portfolio symbol of a matching planned symbol is reported once even if the line repeats.
  // A marked line naming a symbol that was not asked for is dropped without a problem.
  QuoteAnswerOutcome outcome;
  QStringList lines;
  SplitDownloadedLines(lines, body);
  for (const QString& line : lines) {
    const auto unknown = UnknownSymbolOfAnswerLine(line);
    if (!unknown) {
      outcome.Lines.append(line);
      continue;
    }
    for (const PlannedSymbol& planned : request.Symbols) {
      if (!SameSymbol(planned.ServiceSymbol, *unknown)) continue;
      for (const QString& symbol : planned.PortfolioSymbols) {
        const QuoteSymbolProblem problem{symbol, QuoteAnswerKind::UnknownSymbol,
                                         Messages::QuoteSourceUnknownSymbol(source.Name, symbol)};
        if (!outcome.Problems.contains(problem)) outcome.Problems.append(problem);
      }
    }
  }
  return outcome;
}

// An array's element named by a pointer token: "0" is the first; "-1" the last and "-2" the one before it, so
// that a place can name the newest bar of an answer whose days grow at the end (Yahoo's range=5d).
std::optional<qsizetype> ArrayIndex(const QString& token, qsizetype size) {
  // The index accepts "0" or up to nine digits with no leading zero, optionally negative, so "01",
  // "-0" and "-" are refused. For a size of 5, "-1" gives 4, "-5" gives 0, and both "-6" and "5"
  // give std::nullopt.
  static const QRegularExpression index(QStringLiteral("^(0|-?[1-9][0-9]{0,8})$"));
  if (!index.match(token).hasMatch()) return std::nullopt;
  const qsizetype number = token.toLongLong();
  const qsizetype element = number < 0 ? size + number : number;
  if (element < 0 || element >= size) return std::nullopt;
  return element;
}

std::optional<QJsonDocument> ParseJson(const QByteArray& body) {
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(body, &error);
  // Any parse error, including trailing text after the value, means the body is not treated as
  // JSON.
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return document;
}

}  // namespace

// An empty pointer names the root. Otherwise the first character is skipped and the rest is split
// at '/'. "~1" is undone before "~0", so "~01" becomes "~1" rather than "/". Objects are walked by
// key, arrays through ArrayIndex, and a scalar reached before the last token ends the walk. A null
// at the end counts as absent.
std::optional<QJsonValue> JsonPointerValue(const QJsonValue& root, const QString& pointer) {
  QJsonValue value = root;
  if (!pointer.isEmpty()) {
    for (QString token : pointer.mid(1).split(QLatin1Char('/'))) {
      token.replace(QStringLiteral("~1"), QStringLiteral("/")).replace(QStringLiteral("~0"), QStringLiteral("~"));
      if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const auto found = object.constFind(token);
        if (found == object.constEnd()) return std::nullopt;
        value = *found;
      } else if (value.isArray()) {
        const auto index = ArrayIndex(token, value.toArray().size());
        if (!index) return std::nullopt;
        value = value.toArray().at(*index);
      } else {
        return std::nullopt;
      }
    }
  }
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  return value;
}

bool LooksLikeWebPage(const QByteArray& contentType, const QByteArray& body) {
  // The answer counts as a page when its content type mentions html anywhere, or when its first
  // non-blank byte is '<'. An empty or all-blank body does not count.
  if (contentType.toLower().contains("html")) return true;
  for (const char c : body) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '<';
  }
  return false;
}

QString ClassicTimeText(const QTime& time) {
  // This gives a 12-hour clock with an unpadded hour: hour 0 gives "12:05am", 12 gives "12:00pm"
  // and 13 gives "1:05pm".
  const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return QStringLiteral("%1:%2%3")
      .arg(hour)
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString ClassicDateText(const QDate& date) {
  // Month and day are not padded, giving the form "M/d/yyyy".
  return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

QString ShortestNumberText(double value) {
  // Fixed notation with the shortest exact digits turns 0.1 into "0.1" and 1e21 into a plain
  // 22-digit text. The 400-byte buffer holds even the largest double's 309 integer digits. Zero is
  // handled first, so -0 gives "0".
  if (!std::isfinite(value)) return QStringLiteral("N/A");
  if (value == 0) return QStringLiteral("0");
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return QString::number(value, 'g', 17);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

std::optional<QString> DecimalDifference(const QString& a, const QString& b) {
  // Only plain decimals are read, with no exponent. "5." and ".5" are accepted, but a lone sign or
  // dot is not.
  static const QRegularExpression decimal(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
  struct Decimal {
    bool negative;
    QString digits;  // integer and fraction digits together
    qsizetype scale;
  };
  const auto read = [](const QString& text) -> std::optional<Decimal> {
    const auto match = decimal.match(text.trimmed());
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty())) return std::nullopt;
    return Decimal{match.captured(1) == QStringLiteral("-"), match.captured(2) + match.captured(3),
                   match.captured(3).size()};
  };
  const auto x = read(a);
  const auto y = read(b);
  if (!x || !y) return std::nullopt;
  // Both numbers are aligned to the larger count of fraction digits. For "0.1" minus "0.25" at
  // scale 2, this is 10 minus 25, which is -15; padded to "015" and pointed, that gives "-0.15".
  const qsizetype scale = std::max(x->scale, y->scale);
  // Both as whole numbers of 10^-scale; 18 digits fit a 64-bit integer with room for the difference.
  const auto scaled = [scale](const Decimal& d) -> std::optional<qint64> {
    QString digits = d.digits + QString(scale - d.scale, QLatin1Char('0'));
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
    if (digits.size() > 18) return std::nullopt;
    const qint64 value = digits.isEmpty() ? 0 : digits.toLongLong();
    return d.negative ? -value : value;
  };
  const auto xs = scaled(*x);
  const auto ys = scaled(*y);
  if (!xs || !ys) return std::nullopt;
  const qint64 difference = *xs - *ys;
  QString digits = QString::number(difference < 0 ? -difference : difference);
  if (scale > 0) {
    if (digits.size() <= scale) digits = QString(scale - digits.size() + 1, QLatin1Char('0')) + digits;
    digits.insert(digits.size() - scale, QLatin1Char('.'));
  }
  // A zero difference carries no sign. For example, "1.0" minus "1" gives "0.0".
  return (difference < 0 ? QStringLiteral("-") : QString()) + digits;
}

QuoteAnswerOutcome ReadQuoteAnswer(const QuoteSource& source, const PlannedQuoteRequest& request,
                                   const QuoteHttpAnswer& http) {
  // Refusal rules run before the status checks, so a description can give its own meaning to an
  // answer that would otherwise pass or fail by its status.
  const Answer a{source, request, http, ParseJson(http.Body), QString::fromUtf8(http.Body)};
  if (auto refused = ApplyRefusalRules(a)) return *refused;
  if (auto failed = StatusOrPageOutcome(a)) return *failed;

  if (source.Format == QuoteAnswerFormat::ClassicCsv) return ClassicOutcome(source, request, http.Body);
  QuoteAnswerOutcome outcome;
  QString problem;
  const auto records =
      source.Format == QuoteAnswerFormat::Json ? JsonRecords(source, a, problem) : CsvRecords(source, http, problem);
  if (!records) return Ended(QuoteAnswerKind::Unreadable, Messages::QuoteSourceUnreadableAnswer(source.Name, problem));
  const auto matched = MatchRecords(source, request, *records);
  // Every planned symbol goes through AddQuote, matched or not, so one without a record is
  // reported unknown rather than left out.
  for (qsizetype s = 0; s < request.Symbols.size(); ++s)
    AddQuote(source, request.Symbols[s], matched[size_t(s)], outcome);
  return outcome;
}
