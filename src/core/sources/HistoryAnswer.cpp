/*
 * Plans the request for a stock's daily history and reads the answer into dated closes, splits and
 * dividends. PlanHistoryDownload fills the source's URL window and plans a request for one symbol
 * through the quote planner. ReadHistoryAnswer first lets the source's quote rules recognise a
 * refusal. It then parses the body, reads the raw days for the source's answer shape with a
 * DayReader in the exchange's zone, puts them oldest first, drops a running session's bar, checks
 * the closes and reads the events. Any Unreadable thrown along the way becomes one outcome naming
 * the source and symbol. LeaveOutUnclosedBars later trims bars whose day has not closed yet at a
 * given moment.
 */
#include "sources/HistoryAnswer.h"

#include "base/AppError.h"
#include "sources/AnswerEvents.h"
#include "sources/SourceMessages.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A day's close before the order and the prices are checked.
struct RawDay {
  QDate day;
  qint64 stamp = 0;  // Unix seconds where the answer gives them; 0 otherwise
  QString close;     // empty: no trade that day
};

// Thrown inside the reader for an answer that cannot be read; becomes the outcome's message.
struct Unreadable {
  QString detail;
};

QString WindowText(QDate day, const QString& format) {
  // With no format, a window bound is the Unix seconds of the day's midnight in UTC; otherwise it
  // is the day written in that format.
  if (format.isEmpty()) return QString::number(QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
  return day.toString(format);
}

// A string is trimmed, and an empty one or "null" in any case means no value, like a missing
// member. Booleans, objects and arrays also give no value rather than an error.
std::optional<QString> NumberText(const std::optional<QJsonValue>& value) {
  if (!value) return std::nullopt;
  if (value->isDouble()) return ShortestNumberText(value->toDouble());
  if (value->isString()) {
    const QString text = value->toString().trimmed();
    if (text.isEmpty() || text.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

// A number written as a string is accepted too. toString of any other type is empty, so it fails
// the parse and gives nothing.
std::optional<double> NumberAt(const QJsonValue& root, const QString& pointer) {
  if (pointer.isEmpty()) return std::nullopt;
  const auto value = JsonPointerValue(root, pointer);
  if (!value) return std::nullopt;
  if (value->isDouble()) return value->toDouble();
  bool ok = false;
  const double number = value->toString().toDouble(&ok);
  return ok ? std::optional<double>(number) : std::nullopt;
}

QString TextAt(const QJsonValue& root, const QString& pointer) {
  if (pointer.isEmpty()) return {};
  const auto value = JsonPointerValue(root, pointer);
  return value && value->isString() ? value->toString() : QString();
}

// With no DayFormats, every day is a count of Unix seconds, and the day kept is the local date in
// the exchange's zone, not the UTC date. With formats, each is tried in turn, first as a date-time
// and then as a date, and the first that parses wins with no stamp. It holds a reference to the
// request, so it must not outlive it.
class DayReader {
 public:
  DayReader(const HistoryRequest& h, const QTimeZone& zone) : h_(h), zone_(zone) {}

  RawDay FromStamp(qint64 seconds) const { return {QDateTime::fromSecsSinceEpoch(seconds, zone_).date(), seconds, {}}; }

  // With no formats, a day inside an array or object must be a JSON number: a string of seconds is
  // refused here, though FromText accepts one. With formats, a non-string gives empty text and
  // fails every format.
  RawDay FromValue(const QJsonValue& value) const {
    if (h_.DayFormats.isEmpty()) {
      if (!value.isDouble()) throw Unreadable{QStringLiteral("a day that is not a number of seconds")};
      // Any fraction of a second is cut off.
      return FromStamp(qint64(value.toDouble()));
    }
    return FromText(value.toString());
  }

  RawDay FromText(const QString& text) const {
    if (h_.DayFormats.isEmpty()) {
      bool ok = false;
      const qint64 seconds = text.toLongLong(&ok);
      if (!ok) throw Unreadable{QStringLiteral("the day \"%1\" is not a number of seconds").arg(text.left(40))};
      return FromStamp(seconds);
    }
    for (const QString& format : h_.DayFormats) {
      const QDateTime moment = QDateTime::fromString(text.trimmed(), format);
      if (moment.isValid()) return {moment.date(), 0, {}};
      const QDate day = QDate::fromString(text.trimmed(), format);
      if (day.isValid()) return {day, 0, {}};
    }
    throw Unreadable{QStringLiteral("the day \"%1\" is not a date").arg(text.left(40))};
  }

 private:
  const HistoryRequest& h_;
  QTimeZone zone_;
};

// The days and the closes come as two arrays at h.Day and h.Close, and element i of each belongs
// together. No day array means no days and no error. A missing close array leaves every day
// without a close, while arrays of different lengths fail the answer.
QList<RawDay> ParallelArrays(const HistoryRequest& h, const QJsonValue& records, const DayReader& days, bool& hadDays) {
  const auto stamps = JsonPointerValue(records, h.Day);
  if (!stamps) return {};
  const auto closes = JsonPointerValue(records, h.Close);
  if (!stamps->isArray() || (closes && !closes->isArray()))
    throw Unreadable{QStringLiteral("the days or the closes are not a list")};
  const QJsonArray dayList = stamps->toArray();
  const QJsonArray closeList = closes ? closes->toArray() : QJsonArray();
  if (closes && closeList.size() != dayList.size())
    throw Unreadable{QStringLiteral("%1 days but %2 closes").arg(dayList.size()).arg(closeList.size())};
  hadDays = !dayList.isEmpty();
  QList<RawDay> raw;
  for (qsizetype i = 0; i < dayList.size(); ++i) {
    RawDay day = days.FromValue(dayList[i]);
    day.close =
        NumberText(closeList.isEmpty() ? std::nullopt : std::optional<QJsonValue>(closeList[i])).value_or(QString());
    raw.append(day);
  }
  return raw;
}

// Each record holds its own day and close. A record without a day fails the answer; one without a
// close is kept as a day with no trade.
QList<RawDay> ObjectArray(const HistoryRequest& h, const QJsonValue& records, const DayReader& days, bool& hadDays) {
  if (!records.isArray()) throw Unreadable{QStringLiteral("the records are not a list")};
  QList<RawDay> raw;
  for (const QJsonValue record : records.toArray()) {
    const auto dayValue = JsonPointerValue(record, h.Day);
    if (!dayValue) throw Unreadable{QStringLiteral("a record without a day")};
    RawDay day = days.FromValue(*dayValue);
    day.close = NumberText(JsonPointerValue(record, h.Close)).value_or(QString());
    raw.append(day);
  }
  hadDays = !raw.isEmpty();
  return raw;
}

// Each member name is a day read by FromText, so with no DayFormats the names must be Unix
// seconds. The close is read from the member's value.
QList<RawDay> KeyedByDate(const HistoryRequest& h, const QJsonValue& records, const DayReader& days, bool& hadDays) {
  if (!records.isObject()) throw Unreadable{QStringLiteral("the records are not an object keyed by date")};
  const QJsonObject object = records.toObject();
  QList<RawDay> raw;
  for (auto it = object.begin(); it != object.end(); ++it) {
    RawDay day = days.FromText(it.key());
    day.close = NumberText(JsonPointerValue(it.value(), h.Close)).value_or(QString());
    raw.append(day);
  }
  hadDays = !raw.isEmpty();
  // Member names come sorted as texts; dates of one format sort the same way only by their day.
  std::sort(raw.begin(), raw.end(), [](const RawDay& a, const RawDay& b) { return a.day < b.day; });
  return raw;
}

QStringList CsvCells(const QString& line) { return line.split(QLatin1Char(',')); }

// Columns are found by header name, trimmed and case-insensitive. An empty body, or a header
// lacking either column, gives no days rather than an error. A row too short for either column
// fails the answer, and a close of "null" or "N/D" stays empty, as a day without a trade.
QList<RawDay> CsvRows(const HistoryRequest& h, const QByteArray& body, const DayReader& days, bool& hadDays) {
  // CRLF, CR and LF all end a line, and blank lines are skipped.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  const QStringList lines = QString::fromUtf8(body).split(lineEnd, Qt::SkipEmptyParts);
  if (lines.isEmpty()) return {};
  const QStringList header = CsvCells(lines.front());
  const auto column = [&header](const QString& name) {
    for (qsizetype i = 0; i < header.size(); ++i) {
      if (header[i].trimmed().compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return qsizetype(-1);
  };
  const qsizetype dayColumn = column(h.Day);
  const qsizetype closeColumn = column(h.Close);
  if (dayColumn < 0 || closeColumn < 0) return {};
  QList<RawDay> raw;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList cells = CsvCells(lines[i]);
    if (cells.size() <= std::max(dayColumn, closeColumn)) throw Unreadable{QStringLiteral("a short row")};
    RawDay day = days.FromText(cells[dayColumn]);
    const QString close = cells[closeColumn].trimmed();
    if (close.compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0 && close != QStringLiteral("N/D"))
      day.close = close;
    raw.append(day);
  }
  hadDays = !raw.isEmpty();
  return raw;
}

// Days must come in one order, each once; the closes oldest first then.
QList<RawDay> InDayOrder(QList<RawDay> raw) {
  // A repeated day fails at once. With 0 or 1 days both flags stay true. For example, days 3,2,1
  // are falling and are reversed to 1,2,3, while 1,3,2 is neither and fails.
  bool rising = true;
  bool falling = true;
  for (qsizetype i = 1; i < raw.size(); ++i) {
    if (raw[i].day == raw[i - 1].day)
      throw Unreadable{QStringLiteral("the day %1 appears twice").arg(raw[i].day.toString(Qt::ISODate))};
    rising = rising && raw[i].day > raw[i - 1].day;
    falling = falling && raw[i].day < raw[i - 1].day;
  }
  if (!rising && !falling) throw Unreadable{QStringLiteral("its days are out of order")};
  if (falling && raw.size() > 1) std::reverse(raw.begin(), raw.end());
  return raw;
}

bool IsPlainDecimal(const QString& text) {
  // Only an optional minus, digits and an optional fraction pass, so "1,234.5", "1e3" and ".5" are
  // refused.
  static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
  return decimal.match(text).hasMatch();
}

// An empty close is a day without a trade and is skipped. A non-number or negative close fails the
// whole answer, and a zero close such as "0.00" is skipped as no trade.
QList<DailyClose> TradedDays(const QList<RawDay>& raw) {
  QList<DailyClose> closes;
  for (const RawDay& day : raw) {
    if (day.close.isEmpty()) continue;
    if (!IsPlainDecimal(day.close))
      throw Unreadable{QStringLiteral("the close \"%1\" is not a number").arg(day.close.left(40))};
    if (day.close.startsWith(QLatin1Char('-')))
      throw Unreadable{QStringLiteral("a negative price (%1) on %2").arg(day.close, day.day.toString(Qt::ISODate))};
    if (day.close.toDouble() == 0) continue;  // no trade that day
    closes.append({day.day, day.close});
  }
  return closes;
}

QTimeZone ExchangeZone(const QJsonValue& root, const HistoryRequest& h) {
  // The zone named in the answer is tried first, then the request's own, then America/New_York. An
  // empty or unknown name is passed over, and UTC is the last resort.
  for (const QString& name : {TextAt(root, h.TimeZoneAt), h.TimeZone, QStringLiteral("America/New_York")}) {
    if (name.isEmpty()) continue;
    const QTimeZone zone(name.toUtf8());
    if (zone.isValid()) return zone;
  }
  return QTimeZone::utc();
}

QTime CloseTime(const QJsonValue& root, const HistoryRequest& h, const QTimeZone& zone) {
  // The session's end given in the answer wins, read in the exchange's zone and cut to whole
  // minutes: an end at 16:00:30 there gives 16:00. Otherwise the request's "HH:mm" text is used,
  // and failing that 16:00.
  if (const auto end = NumberAt(root, h.CloseTimeAt)) {
    const QTime time = QDateTime::fromSecsSinceEpoch(qint64(*end), zone).time();
    if (time.isValid()) return QTime(time.hour(), time.minute());
  }
  const QTime given = QTime::fromString(h.CloseTime, QStringLiteral("HH:mm"));
  return given.isValid() ? given : QTime(16, 0);
}

HistoryAnswerOutcome Ended(QuoteAnswerKind kind, const QString& message) {
  HistoryAnswerOutcome outcome;
  outcome.Kind = kind;
  outcome.Message = message;
  return outcome;
}

// What the source's own rules make of the answer, when it is a refusal of the whole request.
std::optional<HistoryAnswerOutcome> Refusal(const QuoteSource& source, const PlannedQuoteRequest& request,
                                            const QuoteHttpAnswer& http) {
  // The same answer is first read as a quote answer, so refusals, limits and web pages are
  // recognised as they are for quotes. Those kinds end the history read with the quote reader's
  // kind and message; the other kinds go on to be read as a history.
  const QuoteAnswerOutcome quote = ReadQuoteAnswer(source, request, http);
  switch (quote.Kind) {
    case QuoteAnswerKind::LimitReached:
    case QuoteAnswerKind::KeyRefused:
    case QuoteAnswerKind::WebPage:
    case QuoteAnswerKind::Refused:
    case QuoteAnswerKind::NotFound:
    case QuoteAnswerKind::ServerError:
    case QuoteAnswerKind::UnknownSymbol:
      return Ended(quote.Kind, quote.Message);
    case QuoteAnswerKind::Quotes:
      // A refusal of the one symbol asked for (Twelve Data's 404 envelope) comes as its problem.
      if (quote.Lines.isEmpty() && quote.Problems.size() == 1 &&
          quote.Problems.front().Kind == QuoteAnswerKind::UnknownSymbol)
        return Ended(QuoteAnswerKind::UnknownSymbol, quote.Problems.front().Message);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Lists the sources with a history request, in the given order, for the message sent to a source
// without one.
QStringList SourcesWithHistories(const QList<QuoteSource>& sources) {
  QStringList names;
  for (const QuoteSource& source : sources) {
    if (source.History) names.append(source.Name);
  }
  return names;
}

QuoteDownloadPlan PlanHistoryDownload(const QuoteSource& source, const QString& key, const QString& symbol, QDate from,
                                      QDate to, const QString& ownSymbol) {
  if (!source.History)
    throw AppError(Messages::HistoryNotOffered(source.Name, SourcesWithHistories(BuiltInQuoteSources())));
  const HistoryRequest& h = *source.History;
  // The start is pulled forward to at most MostDays*7/5 days before `to`, with integer division:
  // MostDays 100 gives 140 days, and MostDays 3 gives 4.
  if (h.MostDays > 0) from = std::max(from, to.addDays(-h.MostDays * 7 / 5));
  QuoteSource asked = source;
  // With no WindowDateFormat the bounds are Unix seconds, and the end is the UTC midnight after
  // `to`, which lies after every moment of `to`. A dated window names `to` itself.
  asked.Url = QString(h.Url)
                  .replace(QStringLiteral("{from}"), WindowText(from, h.WindowDateFormat))
                  .replace(QStringLiteral("{to}"),
                           WindowText(h.WindowDateFormat.isEmpty() ? to.addDays(1) : to, h.WindowDateFormat));
  // A history request always asks for the one symbol.
  asked.SymbolsPerRequest = 1;
  QHash<QString, QString> own;
  if (!ownSymbol.isEmpty()) own.insert(symbol, ownSymbol);
  return PlanQuoteDownload(asked, key, {symbol}, own);
}

HistoryAnswerOutcome ReadHistoryAnswer(const QuoteSource& source, const PlannedQuoteRequest& request,
                                       const QuoteHttpAnswer& http) {
  // This is the portfolio symbol of the request's first entry, used in messages. It is empty when
  // the request names none.
  const QString symbol = request.Symbols.isEmpty() || request.Symbols.front().PortfolioSymbols.isEmpty()
                             ? QString()
                             : request.Symbols.front().PortfolioSymbols.front();
  if (!source.History)
    return Ended(QuoteAnswerKind::Refused,
                 Messages::HistoryNotOffered(source.Name, SourcesWithHistories(BuiltInQuoteSources())));
  // A refusal is judged before any parsing, so a refusing answer that is not JSON still gets the
  // source's own kind instead of Unreadable.
  if (auto refused = Refusal(source, request, http)) return *refused;
  const HistoryRequest& h = *source.History;
  try {
    QJsonValue root;
    // For a CSV answer `root` stays a null JSON value, and the body is read by CsvRows alone.
    if (h.Shape != HistoryAnswerShape::CsvWithHeader) {
      QJsonParseError error;
      const QJsonDocument document = QJsonDocument::fromJson(http.Body, &error);
      if (error.error != QJsonParseError::NoError) throw Unreadable{QStringLiteral("it is not JSON")};
      root = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    const QTimeZone zone = ExchangeZone(root, h);
    const DayReader days(h, zone);
    // A missing records pointer gives a null value, which ObjectArray and KeyedByDate then refuse.
    const QJsonValue records = JsonPointerValue(root, h.Records).value_or(QJsonValue());
    bool hadDays = false;
    QList<RawDay> raw;
    switch (h.Shape) {
      case HistoryAnswerShape::ParallelArrays:
        raw = ParallelArrays(h, records, days, hadDays);
        break;
      case HistoryAnswerShape::ObjectArray:
        raw = ObjectArray(h, records, days, hadDays);
        break;
      case HistoryAnswerShape::KeyedByDate:
        raw = KeyedByDate(h, records, days, hadDays);
        break;
      case HistoryAnswerShape::CsvWithHeader:
        raw = CsvRows(h, http.Body, days, hadDays);
        break;
    }
    // Order is settled before the running bar is looked at, so in a reversed answer the newest bar
    // is at the end by then.
    raw = InDayOrder(raw);
    HistoryAnswerOutcome outcome;
    outcome.CloseTime = CloseTime(root, h, zone);
    outcome.Zone = zone;
    outcome.SplitAdjusted = h.SplitAdjusted;
    const auto running = NumberAt(root, h.RunningTimeAt);
    // The running session's bar carries the last trade's day; before the close its price is not a close.
    const QDateTime lastTrade = running ? QDateTime::fromSecsSinceEpoch(qint64(*running), zone) : QDateTime();
    // The bar is dropped only when its day is the running trade's day and that trade came before
    // the close time. With a 16:00 close, a trade at 11:30 drops the bar, while one at 16:05 keeps
    // it as the day's close.
    if (running && !raw.isEmpty() && raw.back().day == lastTrade.date() && lastTrade.time() < outcome.CloseTime) {
      raw.removeLast();
      outcome.RunningBarLeftOut = true;
    }
    // TradedDays runs after the running bar is gone, so that bar's price is never checked or kept.
    outcome.Closes = TradedDays(raw);
    outcome.Currency = TextAt(root, h.CurrencyAt);
    QString eventProblem;
    // Events read their days with the same DayReader as the bars. An Unreadable thrown by that
    // reader passes through ReadAnswerEvents to the catch below.
    const auto events = ReadAnswerEvents(
        root, h.Splits, h.Dividends, outcome.Currency,
        [&days](const QJsonValue& date) { return days.FromValue(date).day; }, eventProblem);
    if (!events) throw Unreadable{eventProblem};
    outcome.Splits = events->Splits;
    outcome.Dividends = events->Dividends;
    // An answer with no close and no event ends as NoUsablePrice when it had days, all without a
    // trade, and as UnknownSymbol when it had none at all.
    if (outcome.Closes.isEmpty() && outcome.Splits.isEmpty() && outcome.Dividends.isEmpty()) {
      return Ended(hadDays ? QuoteAnswerKind::NoUsablePrice : QuoteAnswerKind::UnknownSymbol,
                   Messages::HistoryHoldsNoPrices(source.Name, symbol));
    }
    return outcome;
  } catch (const Unreadable& unreadable) {
    return Ended(QuoteAnswerKind::Unreadable, Messages::HistoryUnreadable(source.Name, symbol, unreadable.detail));
  }
}

void LeaveOutUnclosedBars(HistoryAnswerOutcome& outcome, const QDateTime& now) {
  // `now` is taken in the exchange's zone when the outcome has one, and as given otherwise. Bars
  // are dropped from the newest while their day is later than today there, or is today before the
  // close time; the loop stops at the first closed one. At 15:00 there today's bar goes, but at
  // 16:00 with a 16:00 close it stays.
  const QDateTime there = outcome.Zone.isValid() ? now.toTimeZone(outcome.Zone) : now;
  while (!outcome.Closes.isEmpty()) {
    const QDate day = outcome.Closes.back().Day;
    if (day < there.date() || (day == there.date() && there.time() >= outcome.CloseTime)) return;
    outcome.Closes.removeLast();
    outcome.RunningBarLeftOut = true;
  }
}
