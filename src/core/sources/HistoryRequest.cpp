/*
 * Reads a source description's "history" block into a HistoryRequest and writes one back as JSON.
 * HistoryRequestFromJson first refuses unknown member names, then reads each field through
 * BlockReader, which throws AppError naming the description on any wrong type or range. Check then
 * tests how the fields fit together for the chosen shape. HistoryRequestToJson leaves out empty
 * texts, a zero MostDays and a false SplitAdjusted; the reader takes each of these as its default
 * when absent.
 */
#include "sources/HistoryRequest.h"

#include "base/AppError.h"
#include "sources/SourceMessages.h"

#include <QJsonArray>
#include <QTime>

namespace {

// Pairs each answer shape with its name in a description. Reading and writing both search this one
// table, so a shape added to the enum needs a row here, or it can be neither read nor written.
struct ShapeName {
  HistoryAnswerShape shape;
  const char* name;
};
constexpr ShapeName ShapeNames[] = {
    {HistoryAnswerShape::ParallelArrays, "parallel-arrays"},
    {HistoryAnswerShape::ObjectArray, "object-array"},
    {HistoryAnswerShape::KeyedByDate, "keyed-by-date"},
    {HistoryAnswerShape::CsvWithHeader, "csv-header"},
};

// The members read as single texts. OnlyKnownFields accepts these plus dayFormats, mostDays and
// splitAdjusted, so a new field must be added here as well as read below, or every description
// holding it is refused.
const char* const TextFields[] = {"url",           "windowDateFormat", "note",     "records",     "day",
                                  "close",         "timeZoneAt",       "timeZone", "closeTimeAt", "closeTime",
                                  "runningTimeAt", "currencyAt",       "splits",   "dividends",   "shape"};

// Holds references to the block and the origin, not copies, so it must not outlive them;
// HistoryRequestFromJson keeps both alive for its whole run.
class BlockReader {
 public:
  BlockReader(const QJsonObject& block, const QString& origin) : block_(block), origin_(origin) {}

  [[noreturn]] void Fail(const QString& problem) const {
    throw AppError(Messages::QuoteSourceDescriptionUnusable(origin_, problem));
  }

  // The first unknown name throws, before any field is read, so a misspelt member such as
  // "closeTme" is refused rather than silently ignored.
  void OnlyKnownFields() const {
    for (const QString& name : block_.keys()) {
      bool known = name == QLatin1String("dayFormats") || name == QLatin1String("mostDays") ||
                   name == QLatin1String("splitAdjusted");
      for (const char* field : TextFields) known = known || name == QLatin1String(field);
      if (!known) Fail(QStringLiteral("\"history.%1\" is not a field of a history request").arg(name));
    }
  }

  // An absent member reads as an empty text, the same as one never set. A member present with
  // another JSON type, such as a number or null, throws.
  QString Text(const char* name) const {
    const QJsonValue value = block_.value(QLatin1String(name));
    if (value.isUndefined()) return {};
    if (!value.isString()) Fail(QStringLiteral("\"history.%1\" must be a text").arg(QLatin1String(name)));
    return value.toString();
  }

  // A single text becomes a one-item list, so "yyyy-MM-dd" and ["yyyy-MM-dd"] read the same. Any
  // item that is not a text throws.
  QStringList Texts(const char* name) const {
    const QJsonValue value = block_.value(QLatin1String(name));
    if (value.isUndefined()) return {};
    if (value.isString()) return {value.toString()};
    QStringList texts;
    const auto wrong = [&] {
      Fail(QStringLiteral("\"history.%1\" must be a text or a list of texts").arg(QLatin1String(name)));
    };
    if (!value.isArray()) wrong();
    for (const QJsonValue item : value.toArray()) {
      if (!item.isString()) wrong();
      texts.append(item.toString());
    }
    return texts;
  }

  // An absent member reads as 0. The range tests come before the int cast, so a huge number fails
  // without being cast. A fraction fails the whole-number test: 2.5 casts to 2, and 2.0 differs
  // from 2.5.
  int Count(const char* name, int most) const {
    const QJsonValue value = block_.value(QLatin1String(name));
    if (value.isUndefined()) return 0;
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > most || number != double(int(number)))
      Fail(QStringLiteral("\"history.%1\" must be a whole number from 0 to %2").arg(QLatin1String(name)).arg(most));
    return int(number);
  }

  bool Flag(const char* name) const {
    const QJsonValue value = block_.value(QLatin1String(name));
    if (value.isUndefined()) return false;
    if (!value.isBool()) Fail(QStringLiteral("\"history.%1\" must be true or false").arg(QLatin1String(name)));
    return value.toBool();
  }

 private:
  const QJsonObject& block_;
  const QString& origin_;
};

// Runs only after every field is read and typed, so the rules that depend on the shape see the
// final shape.
void Check(const BlockReader& r, const HistoryRequest& h) {
  if (!h.Url.startsWith(QLatin1String("http://")) && !h.Url.startsWith(QLatin1String("https://")))
    r.Fail(QStringLiteral("\"history.url\" must be an http:// or https:// address"));
  if (!h.Url.contains(QLatin1String("{symbol}"))) r.Fail(QStringLiteral("\"history.url\" must hold {symbol}"));
  if (h.Close.isEmpty()) r.Fail(QStringLiteral("\"history.close\" is missing"));
  // Only keyed-by-date may leave "day" out, because that shape takes the day from each member
  // name.
  if (h.Day.isEmpty() && h.Shape != HistoryAnswerShape::KeyedByDate)
    r.Fail(QStringLiteral("\"history.day\" is missing"));
  // CSV places are column names, which need no leading slash. Every other shape needs JSON
  // Pointers; an empty text means the field is not given and is not tested.
  if (h.Shape != HistoryAnswerShape::CsvWithHeader) {
    for (const QString& pointer : {h.Records, h.Day, h.Close, h.TimeZoneAt, h.CloseTimeAt, h.RunningTimeAt,
                                   h.CurrencyAt, h.Splits, h.Dividends}) {
      if (!pointer.isEmpty() && !pointer.startsWith(QLatin1Char('/')))
        r.Fail(QStringLiteral("\"%1\" is not a JSON Pointer (it must start with \"/\")").arg(pointer));
    }
  }
  // The time must match HH:mm exactly: "16:00" passes, while "4pm" or "16:00:00" gives an invalid
  // QTime and throws.
  if (!h.CloseTime.isEmpty() && !QTime::fromString(h.CloseTime, QStringLiteral("HH:mm")).isValid())
    r.Fail(QStringLiteral("\"history.closeTime\" must be a time as HH:mm, not \"%1\"").arg(h.CloseTime));
  // Member names are date texts, not Unix seconds, so keyed-by-date cannot fall back to reading
  // days as seconds and needs formats.
  if (h.Shape == HistoryAnswerShape::KeyedByDate && h.DayFormats.isEmpty())
    r.Fail(QStringLiteral("\"history.dayFormats\" is missing: the member names of the records are dates"));
}

}  // namespace

// The order matters: unknown names are refused first, then each field is read (any read may
// throw), and Check runs last on the whole request.
HistoryRequest HistoryRequestFromJson(const QJsonObject& block, const QString& origin) {
  const BlockReader r(block, origin);
  r.OnlyKnownFields();
  HistoryRequest h;
  h.Url = r.Text("url");
  h.WindowDateFormat = r.Text("windowDateFormat");
  // The range is 0 to 100000; 0, also when the member is absent, means no limit.
  h.MostDays = r.Count("mostDays", 100000);
  h.Note = r.Text("note");
  // An absent shape reads as an empty text and matches no name, so a shape is required. The list
  // in the message below must follow ShapeNames.
  const QString shape = r.Text("shape");
  bool known = false;
  for (const ShapeName& named : ShapeNames) {
    if (shape == QLatin1String(named.name)) {
      h.Shape = named.shape;
      known = true;
    }
  }
  if (!known)
    r.Fail(QStringLiteral("\"history.shape\" must be one of parallel-arrays, object-array, keyed-by-date, "
                          "csv-header, not \"%1\"")
               .arg(shape));
  h.Records = r.Text("records");
  h.Day = r.Text("day");
  h.Close = r.Text("close");
  h.DayFormats = r.Texts("dayFormats");
  h.TimeZoneAt = r.Text("timeZoneAt");
  h.TimeZone = r.Text("timeZone");
  h.CloseTimeAt = r.Text("closeTimeAt");
  h.CloseTime = r.Text("closeTime");
  h.RunningTimeAt = r.Text("runningTimeAt");
  h.CurrencyAt = r.Text("currencyAt");
  h.Splits = r.Text("splits");
  h.Dividends = r.Text("dividends");
  h.SplitAdjusted = r.Flag("splitAdjusted");
  Check(r, h);
  return h;
}

// Only what was set is written. The shape is written for every value, because each enum value has
// a row in ShapeNames.
QJsonObject HistoryRequestToJson(const HistoryRequest& h) {
  QJsonObject o;
  const auto put = [&o](const char* name, const QString& value) {
    if (!value.isEmpty()) o.insert(QLatin1String(name), value);
  };
  put("url", h.Url);
  put("windowDateFormat", h.WindowDateFormat);
  if (h.MostDays > 0) o.insert(QStringLiteral("mostDays"), h.MostDays);
  put("note", h.Note);
  for (const ShapeName& named : ShapeNames) {
    if (named.shape == h.Shape) o.insert(QStringLiteral("shape"), QLatin1String(named.name));
  }
  put("records", h.Records);
  put("day", h.Day);
  put("close", h.Close);
  // dayFormats is written as a list even with one item; Texts reads both forms.
  if (!h.DayFormats.isEmpty()) o.insert(QStringLiteral("dayFormats"), QJsonArray::fromStringList(h.DayFormats));
  put("timeZoneAt", h.TimeZoneAt);
  put("timeZone", h.TimeZone);
  put("closeTimeAt", h.CloseTimeAt);
  put("closeTime", h.CloseTime);
  put("runningTimeAt", h.RunningTimeAt);
  put("currencyAt", h.CurrencyAt);
  put("splits", h.Splits);
  put("dividends", h.Dividends);
  if (h.SplitAdjusted) o.insert(QStringLiteral("splitAdjusted"), true);
  return o;
}
