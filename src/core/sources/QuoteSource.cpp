/*
 * Reads quote source descriptions from JSON, checks that they can work, writes them back, and
 * keeps the built-in ones loaded from resources. QuoteSourceFromJson parses the text and checks
 * its version. ReadSource then fills a QuoteSource field by field through Reader, which throws
 * AppError naming the description and the field's dotted path. Check then tests how the fields fit
 * together. QuoteSourceToJson writes only what differs from the defaults, in the form the reader
 * takes. QuoteSourceAt moves a source's URLs to another host.
 */
#include "sources/QuoteSource.h"

#include "base/AppError.h"
#include "files/FileMessages.h"
#include "sources/QuoteDownload.h"
#include "sources/SourceMessages.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QUrl>

#include <utility>

namespace {

// ---- Names of the enumerations in the file ----

template <typename Enum>
struct NamedValue {
  Enum value;
  const char* name;
};

// Each table maps an enum to the text a description uses. Reading (Named), writing (NameOf) and
// the error lists (NameList) all search these tables, so an enum value without a row can't be read
// and is written as an empty text.
constexpr NamedValue<QuoteAnswerFormat> FormatNames[] = {
    {QuoteAnswerFormat::ClassicCsv, "classic-csv"},
    {QuoteAnswerFormat::CsvWithHeader, "csv-header"},
    {QuoteAnswerFormat::Json, "json"},
};
constexpr NamedValue<QuoteHttpVersion> HttpVersionNames[] = {
    {QuoteHttpVersion::Default, "default"},
    {QuoteHttpVersion::Http10, "1.0"},
    {QuoteHttpVersion::Http11, "1.1"},
    {QuoteHttpVersion::Http2, "2"},
};
constexpr NamedValue<QuoteSymbolCase> SymbolCaseNames[] = {
    {QuoteSymbolCase::AsStored, "as-stored"},
    {QuoteSymbolCase::Upper, "upper"},
    {QuoteSymbolCase::Lower, "lower"},
};
constexpr NamedValue<QuoteTransport> TransportNames[] = {
    {QuoteTransport::Plain, "plain"},
    {QuoteTransport::Browser, "browser"},
};
constexpr NamedValue<QuoteRefusalMeaning> MeaningNames[] = {
    {QuoteRefusalMeaning::LimitReached, "limit"},
    {QuoteRefusalMeaning::KeyRefused, "key"},
    {QuoteRefusalMeaning::UnknownSymbol, "unknown-symbol"},
    {QuoteRefusalMeaning::Refused, "refused"},
    {QuoteRefusalMeaning::WebPage, "web-page"},
    {QuoteRefusalMeaning::FromCode, "code"},
};

// A linear search; a value with no row gives an empty text rather than throwing.
template <typename Enum, size_t N>
QString NameOf(const NamedValue<Enum> (&names)[N], Enum value) {
  for (const auto& named : names) {
    if (named.value == value) return QString::fromLatin1(named.name);
  }
  return {};
}

// For error messages: for TransportNames this gives "plain", "browser", each in double quotes and
// joined by a comma and a space.
template <typename Enum, size_t N>
QString NameList(const NamedValue<Enum> (&names)[N]) {
  QStringList list;
  for (const auto& named : names) list.append(QStringLiteral("\"%1\"").arg(QLatin1String(named.name)));
  return list.join(QStringLiteral(", "));
}

// ---- Reading: every problem names the field by its path in the file ----

class Reader {
 public:
  explicit Reader(QString origin) : origin_(std::move(origin)) {}
  const QString& Origin() const { return origin_; }

  [[noreturn]] void Fail(const QString& problem) const {
    throw AppError(Messages::QuoteSourceDescriptionUnusable(origin_, problem));
  }

  // Refuses names the description does not know, so that a misspelt field is not silently ignored.
  void OnlyKnownFields(const QJsonObject& object, const QString& path, std::initializer_list<const char*> known) const {
    for (const QString& name : object.keys()) {
      bool found = false;
      for (const char* k : known) found = found || name == QLatin1String(k);
      // The message shows the full path, for example "answer.fields.prise" for a misspelt field of
      // answer.fields.
      if (!found) Fail(QStringLiteral("\"%1\" is not a field this program knows").arg(Join(path, name)));
    }
  }

  // An absent member gives an empty object, which every later read takes as all fields absent.
  // Optional sections such as "key" or "limits" therefore need no test of their own.
  QJsonObject Object(const QJsonObject& parent, const QString& path, const char* name) const {
    const QJsonValue value = parent.value(QLatin1String(name));
    if (value.isUndefined()) return {};
    if (!value.isObject()) Fail(QStringLiteral("\"%1\" must be an object").arg(Join(path, name)));
    return value.toObject();
  }

  QString Text(const QJsonObject& parent, const QString& path, const char* name, bool required = false) const {
    const QJsonValue value = parent.value(QLatin1String(name));
    // Absent and not required gives an empty text, which callers cannot tell from an empty value;
    // OptionalText exists for the places where that difference matters.
    if (value.isUndefined()) {
      if (required) Fail(QStringLiteral("\"%1\" is missing").arg(Join(path, name)));
      return {};
    }
    if (!value.isString()) Fail(QStringLiteral("\"%1\" must be a text").arg(Join(path, name)));
    return value.toString();
  }

  // Tells an absent member (nullopt) apart from an empty text. IsJsonPointer accepts an empty text
  // as a usable place, so "at": "" and no "at" differ.
  std::optional<QString> OptionalText(const QJsonObject& parent, const QString& path, const char* name) const {
    if (!Has(parent, name)) return std::nullopt;
    return Text(parent, path, name);
  }

  // True also for a member whose value is null, which the typed reads then refuse.
  bool Has(const QJsonObject& parent, const char* name) const { return parent.contains(QLatin1String(name)); }

  bool Flag(const QJsonObject& parent, const QString& path, const char* name) const {
    const QJsonValue value = parent.value(QLatin1String(name));
    if (value.isUndefined()) return false;
    if (!value.isBool()) Fail(QStringLiteral("\"%1\" must be true or false").arg(Join(path, name)));
    return value.toBool();
  }

  // The fallback applies only when the member is absent; for example, symbolsPerRequest defaults
  // to 1 and limits default to 0. The range tests run before the int cast.
  int Count(const QJsonObject& parent, const QString& path, const char* name, int fallback, int most) const {
    const QJsonValue value = parent.value(QLatin1String(name));
    if (value.isUndefined()) return fallback;
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > most || number != double(int(number)))
      Fail(QStringLiteral("\"%1\" must be a whole number from 0 to %2").arg(Join(path, name)).arg(most));
    return int(number);
  }

  // A text or a list of texts.
  QStringList Texts(const QJsonObject& parent, const QString& path, const char* name) const {
    const QJsonValue value = parent.value(QLatin1String(name));
    if (value.isUndefined()) return {};
    if (value.isString()) return {value.toString()};
    if (!value.isArray()) Fail(QStringLiteral("\"%1\" must be a text or a list of texts").arg(Join(path, name)));
    QStringList texts;
    for (const QJsonValue item : value.toArray()) {
      if (!item.isString()) Fail(QStringLiteral("\"%1\" must be a text or a list of texts").arg(Join(path, name)));
      texts.append(item.toString());
    }
    return texts;
  }

  // An absent member gives an empty list. Any item that is not an object throws, so the index in a
  // later path such as "firstRequests[2]" is the item's position in the file.
  QList<QJsonObject> Objects(const QJsonObject& parent, const QString& path, const char* name) const {
    const QJsonValue value = parent.value(QLatin1String(name));
    if (value.isUndefined()) return {};
    if (!value.isArray()) Fail(QStringLiteral("\"%1\" must be a list").arg(Join(path, name)));
    QList<QJsonObject> objects;
    for (const QJsonValue item : value.toArray()) {
      if (!item.isObject()) Fail(QStringLiteral("every item of \"%1\" must be an object").arg(Join(path, name)));
      objects.append(item.toObject());
    }
    return objects;
  }

  // An absent member gives the fallback. A present member with an unknown text throws and lists
  // the accepted names; Fail never returns, so nothing follows the loop.
  template <typename Enum, size_t N>
  Enum Named(const QJsonObject& parent, const QString& path, const char* name, const NamedValue<Enum> (&names)[N],
             Enum fallback) const {
    if (!Has(parent, name)) return fallback;
    const QString text = Text(parent, path, name);
    for (const auto& named : names) {
      if (text == QLatin1String(named.name)) return named.value;
    }
    Fail(QStringLiteral("\"%1\" must be one of %2, not \"%3\"").arg(Join(path, name), NameList(names), text));
  }

  // Top-level fields have an empty path, so "name" stays "name", while the path "answer" and the
  // name "format" give "answer.format".
  static QString Join(const QString& path, const char* name) {
    return path.isEmpty() ? QString::fromLatin1(name) : path + QLatin1Char('.') + QLatin1String(name);
  }
  static QString Join(const QString& path, const QString& name) {
    return path.isEmpty() ? name : path + QLatin1Char('.') + name;
  }

 private:
  QString origin_;
};

// Each place is read with Texts, so it may be one text or several alternatives. What a place must
// look like depends on the format, and CheckPlaces tests that later.
QuoteFieldPlaces ReadFields(const Reader& r, const QJsonObject& o) {
  const QString path = QStringLiteral("answer.fields");
  r.OnlyKnownFields(
      o, path,
      {"symbol", "price", "change", "previousClose", "open", "high", "low", "volume", "unixTime", "date", "dateFormats",
       "time", "timeFormats", "timeZoneName", "utcOffset", "currency", "splits", "dividends"});
  QuoteFieldPlaces f;
  f.Symbol = r.Texts(o, path, "symbol");
  f.Price = r.Texts(o, path, "price");
  f.Change = r.Texts(o, path, "change");
  f.PreviousClose = r.Texts(o, path, "previousClose");
  f.Open = r.Texts(o, path, "open");
  f.High = r.Texts(o, path, "high");
  f.Low = r.Texts(o, path, "low");
  f.Volume = r.Texts(o, path, "volume");
  f.UnixTime = r.Texts(o, path, "unixTime");
  f.Date = r.Texts(o, path, "date");
  f.DateFormats = r.Texts(o, path, "dateFormats");
  f.Time = r.Texts(o, path, "time");
  f.TimeFormats = r.Texts(o, path, "timeFormats");
  f.TimeZoneName = r.Texts(o, path, "timeZoneName");
  f.UtcOffset = r.Texts(o, path, "utcOffset");
  f.Currency = r.Texts(o, path, "currency");
  f.Splits = r.Texts(o, path, "splits");
  f.Dividends = r.Texts(o, path, "dividends");
  return f;
}

// A single number is wrapped as a one-item array, so "statuses": 429 and [429] read the same. Each
// status must be a whole number from 100 to 599; 404.5 fails because int(404.5) is 404.
QList<int> ReadStatuses(const Reader& r, const QJsonObject& o, const QString& path) {
  QList<int> statuses;
  const QJsonValue value = o.value(QLatin1String("statuses"));
  // Callers call this only when "statuses" is present. An absent member would be wrapped as one
  // undefined value, fail isDouble and throw.
  for (const QJsonValue status : value.isArray() ? value.toArray() : QJsonArray{value}) {
    const double code = status.toDouble(-1);
    if (!status.isDouble() || code < 100 || code > 599 || code != double(int(code)))
      r.Fail(QStringLiteral("\"%1.statuses\" must hold HTTP statuses from 100 to 599").arg(path));
    statuses.append(int(code));
  }
  return statuses;
}

QuoteRefusalRule ReadRefusal(const Reader& r, const QJsonObject& o, int index) {
  const QString path = QStringLiteral("answer.refusals[%1]").arg(index);
  r.OnlyKnownFields(o, path,
                    {"statuses", "at", "equals", "contains", "bodyText", "means", "codeAt", "messageAt", "message"});
  QuoteRefusalRule rule;
  if (r.Has(o, "statuses")) rule.Statuses = ReadStatuses(r, o, path);
  rule.At = r.OptionalText(o, path, "at");
  rule.Equals = r.Text(o, path, "equals");
  rule.Contains = r.Text(o, path, "contains");
  rule.BodyText = r.Text(o, path, "bodyText");
  // "means" is tested here because Named would otherwise hand back its fallback; this makes the
  // fallback below unreachable.
  if (!r.Has(o, "means")) r.Fail(QStringLiteral("\"%1.means\" is missing").arg(path));
  rule.Means = r.Named(o, path, "means", MeaningNames, QuoteRefusalMeaning::Refused);
  rule.CodeAt = r.Text(o, path, "codeAt");
  rule.MessageAt = r.OptionalText(o, path, "messageAt");
  rule.Message = r.Text(o, path, "message");
  return rule;
}

QuoteFirstRequest ReadFirstRequest(const Reader& r, const QJsonObject& o, int index) {
  const QString path = QStringLiteral("firstRequests[%1]").arg(index);
  r.OnlyKnownFields(o, path, {"url", "variable", "valueAt", "valuePattern"});
  QuoteFirstRequest first;
  // A first request's url is required; its variable, valueAt and valuePattern are optional, and
  // CheckTemplates tests them later.
  first.Url = r.Text(o, path, "url", true);
  first.Variable = r.Text(o, path, "variable");
  first.ValueAt = r.OptionalText(o, path, "valueAt");
  first.ValuePattern = r.Text(o, path, "valuePattern");
  return first;
}

// How the source is asked again, which markets it covers and how its requests travel: "retry",
// "renewFirstRequestsOn", "someMarketsOnly", "quotesPairs", "transport", "browserWhenRefused".
void ReadSessionRules(const Reader& r, const QJsonObject& root, QuoteSource& s) {
  s.SomeMarketsOnly = r.Flag(root, {}, "someMarketsOnly");
  s.QuotesPairs = r.Flag(root, {}, "quotesPairs");
  s.Transport = r.Named(root, {}, "transport", TransportNames, QuoteTransport::Plain);
  s.BrowserWhenRefused = r.Flag(root, {}, "browserWhenRefused");
  const QString retryPath = QStringLiteral("retry");
  // With no "retry" block the object is empty, so tries and waitSeconds take their fallback of 1
  // and statuses stay as the struct holds them.
  const QJsonObject retry = r.Object(root, {}, "retry");
  r.OnlyKnownFields(retry, retryPath, {"statuses", "tries", "waitSeconds"});
  if (r.Has(retry, "statuses")) s.Retry.Statuses = ReadStatuses(r, retry, retryPath);
  s.Retry.Tries = r.Count(retry, retryPath, "tries", 1, 10);
  s.Retry.WaitSeconds = r.Count(retry, retryPath, "waitSeconds", 1, 600);
  // When the block is absent, Renew keeps its default. When the block is present, statuses read as
  // an empty list unless given.
  if (!r.Has(root, "renewFirstRequestsOn")) return;
  const QString renewPath = QStringLiteral("renewFirstRequestsOn");
  const QJsonObject renew = r.Object(root, {}, "renewFirstRequestsOn");
  r.OnlyKnownFields(renew, renewPath, {"statuses", "bodyText"});
  s.Renew.Statuses = r.Has(renew, "statuses") ? ReadStatuses(r, renew, renewPath) : QList<int>{};
  s.Renew.BodyText = r.Text(renew, renewPath, "bodyText");
}

// Reads the sections in the file's order. Each section object may be absent, and then every field
// in it takes its default; only name, url, answer and answer.format must be present.
QuoteSource ReadSource(const Reader& r, const QJsonObject& root) {
  r.OnlyKnownFields(root, {},
                    {"version", "name", "url", "symbolsPerRequest", "symbolSeparator", "symbolCase", "symbolSuffix",
                     "key", "limits", "request", "firstRequests", "answer", "history", "retry", "renewFirstRequestsOn",
                     "someMarketsOnly", "quotesPairs", "transport", "browserWhenRefused"});
  QuoteSource s;
  s.Name = r.Text(root, {}, "name", true);
  s.Url = r.Text(root, {}, "url", true);
  // Absent gives 1, and the range is 0 to 1000. Whether the value fits the URL ({symbol} needs 1)
  // is tested in CheckTemplates.
  s.SymbolsPerRequest = r.Count(root, {}, "symbolsPerRequest", 1, 1000);
  s.SymbolSeparator = r.Text(root, {}, "symbolSeparator");
  s.SymbolCase = r.Named(root, {}, "symbolCase", SymbolCaseNames, QuoteSymbolCase::AsStored);
  s.SymbolSuffix = r.Text(root, {}, "symbolSuffix");

  const QJsonObject key = r.Object(root, {}, "key");
  r.OnlyKnownFields(key, QStringLiteral("key"), {"required", "getItAt"});
  s.KeyRequired = r.Flag(key, QStringLiteral("key"), "required");
  s.KeyHelpUrl = r.Text(key, QStringLiteral("key"), "getItAt");

  const QJsonObject limits = r.Object(root, {}, "limits");
  r.OnlyKnownFields(limits, QStringLiteral("limits"), {"perMinute", "perDay"});
  // Absent gives 0. QuoteSourceToJson writes only positive limits, so the 0 written as absence
  // reads back as 0.
  s.RequestsPerMinute = r.Count(limits, QStringLiteral("limits"), "perMinute", 0, 100000);
  s.RequestsPerDay = r.Count(limits, QStringLiteral("limits"), "perDay", 0, 100000000);

  const QJsonObject request = r.Object(root, {}, "request");
  r.OnlyKnownFields(request, QStringLiteral("request"), {"httpVersion", "userAgent", "headers"});
  s.HttpVersion =
      r.Named(request, QStringLiteral("request"), "httpVersion", HttpVersionNames, QuoteHttpVersion::Default);
  s.UserAgent = r.Text(request, QStringLiteral("request"), "userAgent");
  s.Headers = r.Texts(request, QStringLiteral("request"), "headers");

  const QList<QJsonObject> firsts = r.Objects(root, {}, "firstRequests");
  for (int i = 0; i < firsts.size(); ++i) s.FirstRequests.append(ReadFirstRequest(r, firsts[i], i));
  ReadSessionRules(r, root, s);

  // Object returns an empty object for an absent member, so presence must be tested separately
  // here.
  if (!r.Has(root, "answer")) r.Fail(QStringLiteral("\"answer\" is missing"));
  const QJsonObject answer = r.Object(root, {}, "answer");
  r.OnlyKnownFields(answer, QStringLiteral("answer"),
                    {"format", "records", "fields", "timeZone", "textTimeZone", "unknownSymbol", "refusals"});
  if (!r.Has(answer, "format")) r.Fail(QStringLiteral("\"answer.format\" is missing"));
  // Already known to be present, so the Json fallback is never used.
  s.Format = r.Named(answer, QStringLiteral("answer"), "format", FormatNames, QuoteAnswerFormat::Json);
  s.Records = r.Text(answer, QStringLiteral("answer"), "records");
  s.Fields = ReadFields(r, r.Object(answer, QStringLiteral("answer"), "fields"));
  s.TimeZone = r.Text(answer, QStringLiteral("answer"), "timeZone");
  s.TextTimeZone = r.Text(answer, QStringLiteral("answer"), "textTimeZone");

  const QJsonObject unknown = r.Object(answer, QStringLiteral("answer"), "unknownSymbol");
  const QString unknownPath = QStringLiteral("answer.unknownSymbol");
  r.OnlyKnownFields(unknown, unknownPath, {"noPrice", "zeroPrice", "priceTexts"});
  s.UnknownSymbol.NoPrice = r.Flag(unknown, unknownPath, "noPrice");
  s.UnknownSymbol.ZeroPrice = r.Flag(unknown, unknownPath, "zeroPrice");
  s.UnknownSymbol.PriceTexts = r.Texts(unknown, unknownPath, "priceTexts");

  const QList<QJsonObject> refusals = r.Objects(answer, QStringLiteral("answer"), "refusals");
  for (int i = 0; i < refusals.size(); ++i) s.Refusals.append(ReadRefusal(r, refusals[i], i));
  // Reads the block with the same origin, so its errors name this description. Without the block,
  // History stays empty.
  if (r.Has(root, "history")) s.History = HistoryRequestFromJson(r.Object(root, {}, "history"), r.Origin());
  return s;
}

// ---- Checking that a description can work ----

// The names in braces of a template: "{symbol}", "{key}", "{crumb}".
QStringList Placeholders(const QString& text) {
  // Names start with a letter, so "{1}" or "{ symbol }" are not matched; they are neither checked
  // nor counted as used.
  static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z][A-Za-z0-9_]*)\\}"));
  QStringList names;
  for (auto it = placeholder.globalMatch(text); it.hasNext();) names.append(it.next().captured(1));
  return names;
}

bool IsHttpUrl(const QString& text) {
  QString withoutPlaceholders = text;
  withoutPlaceholders.replace(QRegularExpression(QStringLiteral("\\{[A-Za-z][A-Za-z0-9_]*\\}")), QStringLiteral("x"));
  const QUrl url(withoutPlaceholders, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
         !url.host().isEmpty() && url.userInfo().isEmpty();
}

// Only the leading slash is tested; an empty text counts, and "" stands for the whole answer.
bool IsJsonPointer(const QString& pointer) { return pointer.isEmpty() || pointer.startsWith(QLatin1Char('/')); }

// Called only for formats other than classic CSV. For JSON each alternative must be a pointer; for
// a CSV with a header, each must be a non-blank column name.
void CheckPlaces(const Reader& r, const QuoteSource& s) {
  const QuoteFieldPlaces& f = s.Fields;
  const std::pair<const char*, const QuoteFieldPlace*> places[] = {
      {"symbol", &f.Symbol},
      {"price", &f.Price},
      {"change", &f.Change},
      {"previousClose", &f.PreviousClose},
      {"open", &f.Open},
      {"high", &f.High},
      {"low", &f.Low},
      {"volume", &f.Volume},
      {"unixTime", &f.UnixTime},
      {"date", &f.Date},
      {"time", &f.Time},
      {"timeZoneName", &f.TimeZoneName},
      {"utcOffset", &f.UtcOffset},
      {"currency", &f.Currency},
      {"splits", &f.Splits},
      {"dividends", &f.Dividends},
  };
  for (const auto& [name, place] : places) {
    for (const QString& alternative : *place) {
      const bool usable =
          s.Format == QuoteAnswerFormat::Json ? IsJsonPointer(alternative) : !alternative.trimmed().isEmpty();
      if (!usable)
        r.Fail(s.Format == QuoteAnswerFormat::Json
                   ? QStringLiteral("\"answer.fields.%1\" must be a JSON Pointer such as \"/price\"")
                         .arg(QLatin1String(name))
                   : QStringLiteral("\"answer.fields.%1\" must name a column").arg(QLatin1String(name)));
    }
  }
  if (f.Price.isEmpty()) r.Fail(QStringLiteral("\"answer.fields.price\" is missing"));
  // Splits and dividends are nested events, so they are accepted from JSON answers only.
  if (s.Format != QuoteAnswerFormat::Json && (!f.Splits.isEmpty() || !f.Dividends.isEmpty()))
    r.Fail(QStringLiteral("\"answer.fields.splits\" and \"answer.fields.dividends\" are read from JSON answers only"));
  // Any value other than 1, 0 included, counts as several symbols per request. A CSV answer then
  // needs a symbol column to tell its rows apart.
  if (s.SymbolsPerRequest != 1 && f.Symbol.isEmpty() && s.Format == QuoteAnswerFormat::CsvWithHeader)
    r.Fail(QStringLiteral("\"answer.fields.symbol\" is missing; it is needed when a request asks for several symbols"));
  if (!f.Date.isEmpty() && f.DateFormats.isEmpty()) r.Fail(QStringLiteral("\"answer.fields.dateFormats\" is missing"));
  if (!f.Time.isEmpty() && f.TimeFormats.isEmpty()) r.Fail(QStringLiteral("\"answer.fields.timeFormats\" is missing"));
  // Zone names are checked against the time zone data of the computer running the program, so a
  // description read on one machine may be refused on another.
  if (!s.TimeZone.isEmpty() && !QTimeZone(s.TimeZone.toUtf8()).isValid())
    r.Fail(QStringLiteral("\"answer.timeZone\" \"%1\" is not a time zone this computer knows").arg(s.TimeZone));
  if (!s.TextTimeZone.isEmpty() && !QTimeZone(s.TextTimeZone.toUtf8()).isValid())
    r.Fail(QStringLiteral("\"answer.textTimeZone\" \"%1\" is not a time zone this computer knows").arg(s.TextTimeZone));
  if (!s.TextTimeZone.isEmpty() && s.TimeZone.isEmpty())
    r.Fail(QStringLiteral(
        "\"answer.textTimeZone\" needs \"answer.timeZone\", the exchange's zone its times are given in"));
}

void CheckRefusals(const Reader& r, const QuoteSource& s) {
  for (int i = 0; i < s.Refusals.size(); ++i) {
    const QuoteRefusalRule& rule = s.Refusals[i];
    const QString path = QStringLiteral("answer.refusals[%1]").arg(i);
    // Each rule needs at least one condition: a place to look at, a body text or statuses.
    if (!rule.At && rule.BodyText.isEmpty() && rule.Statuses.isEmpty())
      r.Fail(QStringLiteral("\"%1\" needs \"at\", \"bodyText\" or \"statuses\"").arg(path));
    if (rule.At && !IsJsonPointer(*rule.At))
      r.Fail(QStringLiteral("\"%1.at\" must be a JSON Pointer such as \"/error\"").arg(path));
    if (!rule.At && (!rule.Equals.isEmpty() || !rule.Contains.isEmpty()))
      r.Fail(QStringLiteral("\"%1\" has \"equals\" or \"contains\" without \"at\"").arg(path));
    // IsJsonPointer accepts an empty text, so an empty codeAt passes this test and is refused by
    // the next one.
    if (rule.Means == QuoteRefusalMeaning::FromCode && !IsJsonPointer(rule.CodeAt))
      r.Fail(QStringLiteral("\"%1.codeAt\" must be a JSON Pointer such as \"/code\"").arg(path));
    if (rule.Means == QuoteRefusalMeaning::FromCode && rule.CodeAt.isEmpty())
      r.Fail(QStringLiteral("\"%1.codeAt\" is missing; \"means\": \"code\" needs it").arg(path));
    if (rule.MessageAt && !IsJsonPointer(*rule.MessageAt))
      r.Fail(QStringLiteral("\"%1.messageAt\" must be a JSON Pointer such as \"/message\"").arg(path));
  }
}

// The set of known variables grows as the first requests are checked in order. A first request may
// use {key} and the variables of earlier ones, and its own variable becomes known to later ones,
// the url and the headers. For example, a first request setting "crumb" lets the url hold {symbol}
// and {crumb}.
void CheckTemplates(const Reader& r, const QuoteSource& s) {
  QSet<QString> known{QStringLiteral("symbol"), QStringLiteral("symbols"), QStringLiteral("key")};
  for (int i = 0; i < s.FirstRequests.size(); ++i) {
    const QuoteFirstRequest& first = s.FirstRequests[i];
    const QString path = QStringLiteral("firstRequests[%1]").arg(i);
    if (!IsHttpUrl(first.Url)) r.Fail(QStringLiteral("\"%1.url\" must be an http:// or https:// address").arg(path));
    for (const QString& name : Placeholders(first.Url)) {
      // First requests are sent before any symbol is filled in, so {symbol} and {symbols} are
      // refused there even though they are known.
      if (!known.contains(name) || name.startsWith(QStringLiteral("symbol")))
        r.Fail(QStringLiteral("\"%1.url\" holds {%2}, which is not known at that point").arg(path, name));
    }
    if (first.ValueAt && !IsJsonPointer(*first.ValueAt))
      r.Fail(QStringLiteral("\"%1.valueAt\" must be a JSON Pointer").arg(path));
    if (!first.ValuePattern.isEmpty()) {
      const QRegularExpression pattern(first.ValuePattern);
      if (!pattern.isValid() || pattern.captureCount() < 1)
        r.Fail(
            QStringLiteral("\"%1.valuePattern\" must be a regular expression with one group in parentheses").arg(path));
    }
    if (first.Variable.isEmpty()) continue;
    // The name is wrapped in braces and must come back as exactly one placeholder: "crumb" passes,
    // while "my-crumb" or "2x" fails. A name already known, such as "key" or an earlier variable,
    // also fails.
    if (Placeholders(QLatin1Char('{') + first.Variable + QLatin1Char('}')) != QStringList{first.Variable} ||
        known.contains(first.Variable))
      r.Fail(QStringLiteral("\"%1.variable\" must be a new name of letters, digits and \"_\"").arg(path));
    known.insert(first.Variable);
  }

  if (!IsHttpUrl(s.Url)) r.Fail(QStringLiteral("\"url\" must be an http:// or https:// address"));
  const QStringList used = Placeholders(s.Url);
  // Placeholders in the url and in the headers must all be known; only those of the url count for
  // the symbol tests below.
  for (const QString& text : s.Headers + QStringList{s.Url}) {
    for (const QString& name : Placeholders(text)) {
      if (!known.contains(name)) r.Fail(QStringLiteral("{%1} is not a variable this description gives").arg(name));
    }
  }
  for (const QString& header : s.Headers) {
    // The colon must come after at least one character, so the header has a name. A CR or LF is
    // refused so that one header text cannot become two header lines.
    if (header.indexOf(QLatin1Char(':')) <= 0 || header.contains(QLatin1Char('\r')) ||
        header.contains(QLatin1Char('\n')))
      r.Fail(QStringLiteral("the request header \"%1\" must be \"Name: value\" on one line").arg(header));
  }
  if (s.UserAgent.contains(QLatin1Char('\r')) || s.UserAgent.contains(QLatin1Char('\n')))
    r.Fail(QStringLiteral("\"request.userAgent\" must be one line"));

  const bool one = used.contains(QStringLiteral("symbol"));
  const bool several = used.contains(QStringLiteral("symbols"));
  // Exactly one of the two is needed: a url holding both, or neither, is refused.
  if (one == several) r.Fail(QStringLiteral("\"url\" must hold either {symbol} or {symbols}"));
  if (one && s.SymbolsPerRequest != 1)
    r.Fail(QStringLiteral("\"url\" holds {symbol}, so \"symbolsPerRequest\" must be 1"));
  if (several && s.SymbolSeparator.isEmpty())
    r.Fail(QStringLiteral("\"symbolSeparator\" is missing; {symbols} needs it"));
  // A required key must be sent somewhere, in the url or in any header.
  bool keyUsed = used.contains(QStringLiteral("key"));
  for (const QString& header : s.Headers) keyUsed = keyUsed || Placeholders(header).contains(QStringLiteral("key"));
  if (s.KeyRequired && !keyUsed)
    r.Fail(QStringLiteral("the key is required but neither \"url\" nor a header holds {key}"));
}

// Checked after reading, or on a source built in code through CheckQuoteSource. Classic CSV skips
// CheckPlaces because its fields are not described.
void Check(const Reader& r, const QuoteSource& s) {
  if (s.Name.trimmed().isEmpty()) r.Fail(QStringLiteral("\"name\" is empty"));
  if (s.Name.size() > MaxQuoteSourceNameLength)
    r.Fail(QStringLiteral("\"name\" is longer than %1 characters").arg(MaxQuoteSourceNameLength));
  // Count refuses negatives read from JSON, so this test can fail only for a source built in code.
  if (s.SymbolsPerRequest < 0 || s.RequestsPerMinute < 0 || s.RequestsPerDay < 0)
    r.Fail(QStringLiteral("counts and limits cannot be negative"));
  CheckTemplates(r, s);
  if (s.Format != QuoteAnswerFormat::ClassicCsv) CheckPlaces(r, s);
  if (s.Format == QuoteAnswerFormat::Json && !IsJsonPointer(s.Records))
    r.Fail(QStringLiteral("\"answer.records\" must be a JSON Pointer such as \"/result\" (\"\" for the whole answer)"));
  CheckRefusals(r, s);
  if (s.BrowserWhenRefused && s.Transport == QuoteTransport::Browser)
    r.Fail(
        QStringLiteral("\"browserWhenRefused\" needs the plain transport: with \"transport\": \"browser\" every "
                       "request goes through the browser already"));
}

// ---- Writing ----

QJsonValue PlaceValue(const QStringList& place) {
  // One alternative is written as a plain text and several as an array; Texts reads both. PutPlace
  // never passes an empty list.
  if (place.size() == 1) return place.front();
  return QJsonArray::fromStringList(place);
}

// These helpers leave out empty values. An empty value therefore comes back as an absent member,
// which the reader treats the same.
void PutText(QJsonObject& o, const char* name, const QString& value) {
  if (!value.isEmpty()) o.insert(QLatin1String(name), value);
}
void PutPlace(QJsonObject& o, const char* name, const QStringList& place) {
  if (!place.isEmpty()) o.insert(QLatin1String(name), PlaceValue(place));
}
void PutList(QJsonObject& o, const char* name, const QStringList& list) {
  if (!list.isEmpty()) o.insert(QLatin1String(name), QJsonArray::fromStringList(list));
}
void PutObject(QJsonObject& o, const char* name, const QJsonObject& value) {
  if (!value.isEmpty()) o.insert(QLatin1String(name), value);
}

QJsonObject FieldsObject(const QuoteFieldPlaces& f) {
  QJsonObject o;
  PutPlace(o, "symbol", f.Symbol);
  PutPlace(o, "price", f.Price);
  PutPlace(o, "change", f.Change);
  PutPlace(o, "previousClose", f.PreviousClose);
  PutPlace(o, "open", f.Open);
  PutPlace(o, "high", f.High);
  PutPlace(o, "low", f.Low);
  PutPlace(o, "volume", f.Volume);
  PutPlace(o, "unixTime", f.UnixTime);
  PutPlace(o, "date", f.Date);
  PutList(o, "dateFormats", f.DateFormats);
  PutPlace(o, "time", f.Time);
  PutList(o, "timeFormats", f.TimeFormats);
  PutPlace(o, "timeZoneName", f.TimeZoneName);
  PutPlace(o, "utcOffset", f.UtcOffset);
  PutPlace(o, "currency", f.Currency);
  PutPlace(o, "splits", f.Splits);
  PutPlace(o, "dividends", f.Dividends);
  return o;
}

// At and MessageAt are written even when empty, because their presence is what OptionalText keeps.
// "means" is written for every rule, because reading requires it.
QJsonObject RefusalObject(const QuoteRefusalRule& rule) {
  QJsonObject o;
  if (!rule.Statuses.isEmpty()) {
    QJsonArray statuses;
    for (const int status : rule.Statuses) statuses.append(status);
    o.insert(QStringLiteral("statuses"), statuses);
  }
  if (rule.At) o.insert(QStringLiteral("at"), *rule.At);
  PutText(o, "equals", rule.Equals);
  PutText(o, "contains", rule.Contains);
  PutText(o, "bodyText", rule.BodyText);
  o.insert(QStringLiteral("means"), NameOf(MeaningNames, rule.Means));
  PutText(o, "codeAt", rule.CodeAt);
  if (rule.MessageAt) o.insert(QStringLiteral("messageAt"), *rule.MessageAt);
  PutText(o, "message", rule.Message);
  return o;
}

QJsonArray StatusesArray(const QList<int>& statuses) {
  QJsonArray array;
  for (const int status : statuses) array.append(status);
  return array;
}

// The counterpart of ReadSessionRules: only what differs from a plain source is written.
void PutSessionRules(QJsonObject& root, const QuoteSource& s) {
  if (s.SomeMarketsOnly) root.insert(QStringLiteral("someMarketsOnly"), true);
  if (s.QuotesPairs) root.insert(QStringLiteral("quotesPairs"), true);
  if (s.Transport != QuoteTransport::Plain)
    root.insert(QStringLiteral("transport"), NameOf(TransportNames, s.Transport));
  if (s.BrowserWhenRefused) root.insert(QStringLiteral("browserWhenRefused"), true);
  // The retry block is written when any part of the rule differs from QuoteRetryRule{}; then tries
  // and waitSeconds are both written in full.
  if (!(s.Retry == QuoteRetryRule{})) {
    QJsonObject retry;
    if (!s.Retry.Statuses.isEmpty()) retry.insert(QStringLiteral("statuses"), StatusesArray(s.Retry.Statuses));
    retry.insert(QStringLiteral("tries"), s.Retry.Tries);
    retry.insert(QStringLiteral("waitSeconds"), s.Retry.WaitSeconds);
    root.insert(QStringLiteral("retry"), retry);
  }
  if (!(s.Renew == QuoteRenewRule{})) {
    QJsonObject renew;
    // Statuses are written even as an empty array, which ReadStatuses reads back as an empty list.
    renew.insert(QStringLiteral("statuses"), StatusesArray(s.Renew.Statuses));
    PutText(renew, "bodyText", s.Renew.BodyText);
    root.insert(QStringLiteral("renewFirstRequestsOn"), renew);
  }
}

QJsonObject FirstRequestObject(const QuoteFirstRequest& first) {
  QJsonObject o;
  // The url is written in every case, because ReadFirstRequest requires it.
  o.insert(QStringLiteral("url"), first.Url);
  PutText(o, "variable", first.Variable);
  if (first.ValueAt) o.insert(QStringLiteral("valueAt"), *first.ValueAt);
  PutText(o, "valuePattern", first.ValuePattern);
  return o;
}

// ---- Built-in sources ----

QList<QuoteSource> LoadBuiltInSources() {
  // In the order a user sees them; the first is the default.
  const char* const files[] = {"yahoo-chart", "alphavantage", "finnhub", "twelvedata", "stooq", "classic-csv"};
  QList<QuoteSource> sources;
  for (const char* name : files) {
    // Each file goes through QuoteSourceFromJson, so the built-in sources pass the same checks as
    // a user's. A file that fails throws on the first call of BuiltInQuoteSources.
    const QString path = QStringLiteral(":/quote-sources/%1.json").arg(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppError(Messages::CannotOpenFile(path, file.errorString()));
    sources.append(QuoteSourceFromJson(file.readAll(), path));
  }
  return sources;
}

}  // namespace

QByteArray QuoteSourceToJson(const QuoteSource& s) {
  QJsonObject root;
  // The current file version is written in every case, so a written file is never refused as too
  // new by this program.
  root.insert(QStringLiteral("version"), QuoteSourceFileVersion);
  root.insert(QStringLiteral("name"), s.Name);
  root.insert(QStringLiteral("url"), s.Url);
  root.insert(QStringLiteral("symbolsPerRequest"), s.SymbolsPerRequest);
  PutText(root, "symbolSeparator", s.SymbolSeparator);
  if (s.SymbolCase != QuoteSymbolCase::AsStored)
    root.insert(QStringLiteral("symbolCase"), NameOf(SymbolCaseNames, s.SymbolCase));
  PutText(root, "symbolSuffix", s.SymbolSuffix);

  QJsonObject key;
  if (s.KeyRequired) key.insert(QStringLiteral("required"), true);
  PutText(key, "getItAt", s.KeyHelpUrl);
  PutObject(root, "key", key);

  QJsonObject limits;
  if (s.RequestsPerMinute > 0) limits.insert(QStringLiteral("perMinute"), s.RequestsPerMinute);
  if (s.RequestsPerDay > 0) limits.insert(QStringLiteral("perDay"), s.RequestsPerDay);
  PutObject(root, "limits", limits);

  QJsonObject request;
  if (s.HttpVersion != QuoteHttpVersion::Default)
    request.insert(QStringLiteral("httpVersion"), NameOf(HttpVersionNames, s.HttpVersion));
  PutText(request, "userAgent", s.UserAgent);
  PutList(request, "headers", s.Headers);
  PutObject(root, "request", request);

  if (!s.FirstRequests.isEmpty()) {
    QJsonArray firsts;
    for (const QuoteFirstRequest& first : s.FirstRequests) firsts.append(FirstRequestObject(first));
    root.insert(QStringLiteral("firstRequests"), firsts);
  }
  PutSessionRules(root, s);

  QJsonObject answer;
  answer.insert(QStringLiteral("format"), NameOf(FormatNames, s.Format));
  if (s.Format == QuoteAnswerFormat::Json) answer.insert(QStringLiteral("records"), s.Records);
  PutObject(answer, "fields", FieldsObject(s.Fields));
  PutText(answer, "timeZone", s.TimeZone);
  PutText(answer, "textTimeZone", s.TextTimeZone);
  QJsonObject unknown;
  if (s.UnknownSymbol.NoPrice) unknown.insert(QStringLiteral("noPrice"), true);
  if (s.UnknownSymbol.ZeroPrice) unknown.insert(QStringLiteral("zeroPrice"), true);
  PutList(unknown, "priceTexts", s.UnknownSymbol.PriceTexts);
  PutObject(answer, "unknownSymbol", unknown);
  if (!s.Refusals.isEmpty()) {
    QJsonArray refusals;
    for (const QuoteRefusalRule& rule : s.Refusals) refusals.append(RefusalObject(rule));
    answer.insert(QStringLiteral("refusals"), refusals);
  }
  root.insert(QStringLiteral("answer"), answer);
  if (s.History) root.insert(QStringLiteral("history"), HistoryRequestToJson(*s.History));
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Where a parse error stands, counted as a text editor counts: line and column from 1.
static QString JsonErrorPlace(const QByteArray& json, int offset) {
  const QByteArray before = json.left(offset);
  const qsizetype lineStart = before.lastIndexOf('\n') + 1;
  const qsizetype line = before.count('\n') + 1;
  // The column counts characters, not bytes, because the line's bytes are decoded from UTF-8
  // first. For "ab\nc" at offset 4, lineStart is 3, line is 2 and column is 2.
  const qsizetype column = QString::fromUtf8(before.mid(lineStart)).size() + 1;
  return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

QuoteSource QuoteSourceFromJson(const QByteArray& json, const QString& origin) {
  const Reader r(origin);
  QJsonParseError error;
  // The steps run in order: parse, require an object, check the version, read, then Check. Each
  // step throws on the first problem.
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError)
    r.Fail(QStringLiteral("it is not JSON (%1 at %2)").arg(error.errorString(), JsonErrorPlace(json, error.offset)));
  if (!document.isObject()) r.Fail(QStringLiteral("it is not a JSON object"));
  const QJsonObject root = document.object();
  const QJsonValue version = root.value(QStringLiteral("version"));
  if (version.isUndefined()) r.Fail(QStringLiteral("\"version\" is missing"));
  // The version must be a whole number of at least 1; a fraction such as 1.5 never equals its
  // toInt() value and fails.
  if (!version.isDouble() || version.toDouble() < 1 || version.toDouble() != double(version.toInt()))
    r.Fail(QStringLiteral("\"version\" must be a whole number from 1"));
  if (version.toInt() > QuoteSourceFileVersion)
    r.Fail(QStringLiteral("it is of version %1, and this program reads versions up to %2")
               .arg(version.toInt())
               .arg(QuoteSourceFileVersion));
  const QuoteSource source = ReadSource(r, root);
  Check(r, source);
  return source;
}

void CheckQuoteSource(const QuoteSource& source) {
  // A name too long to be one is cut in the message that refuses it.
  const QString origin = source.Name.size() > MaxQuoteSourceNameLength
                             ? source.Name.left(MaxQuoteSourceNameLength) + QStringLiteral("...")
                             : source.Name;
  // The same checks as reading, with the possibly cut name standing as the origin in messages.
  Check(Reader(origin), source);
}

const QList<QuoteSource>& BuiltInQuoteSources() {
  // Loaded once, on first use. If loading throws, the static stays uninitialised, and the next
  // call tries again.
  static const QList<QuoteSource> sources = LoadBuiltInSources();
  return sources;
}

// The list is never empty, because each of the six files either loads or throws.
QString DefaultQuoteSourceName() { return BuiltInQuoteSources().front().Name; }

// Names are compared exactly. The pointer refers into the static list, so it stays valid for the
// rest of the program; nullptr when no name matches.
const QuoteSource* FindBuiltInQuoteSource(const QString& name) {
  for (const QuoteSource& source : BuiltInQuoteSources()) {
    if (source.Name == name) return &source;
  }
  return nullptr;
}

QString ClassicQuoteSourceName() { return QStringLiteral("Classic CSV quotes"); }

QuoteSource QuoteSourceAt(const QuoteSource& source, const QString& address) {
  // The path, query and fragment after "scheme://host:port" stay.
  const auto moved = [&address](const QString& url) {
    static const QRegularExpression origin(QStringLiteral("^[^:/?#]+://[^/?#]*"));
    return address + url.mid(origin.match(url).capturedLength());
  };
  QuoteSource relocated = source;
  relocated.Url = moved(source.Url);
  for (QuoteFirstRequest& first : relocated.FirstRequests) first.Url = moved(first.Url);
  if (relocated.History) relocated.History->Url = moved(relocated.History->Url);
  return relocated;
}

QuoteSource ClassicQuoteSourceAt(const QString& address) {
  // QuoteServiceAddress checks the address and removes any trailing slash first, so the kept paths
  // join it with exactly one slash.
  return QuoteSourceAt(*FindBuiltInQuoteSource(ClassicQuoteSourceName()), QuoteServiceAddress(address));
}
