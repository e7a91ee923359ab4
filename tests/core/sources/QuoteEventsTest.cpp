// Splits and dividends sent with a quote (Yahoo's chart asked for a range of days with events=div|split): the
// quote of a range reads exactly as the quote of one day, and the events come out as a history answer's do.

#include "TestSupport.h"
#include "base/AppError.h"
#include "sources/QuoteSourceAnswer.h"
#include "sources/SourceMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

// Readable failures (HistoryAnswerTest.cpp).
void PrintTo(const StockSplitEvent& s, std::ostream* os);
void PrintTo(const DividendEvent& d, std::ostream* os);

namespace {

const QuoteSource& Yahoo() {
  const QuoteSource* source = FindBuiltInQuoteSource(L("Yahoo Finance chart"));
  EXPECT_NE(source, nullptr);
  return *source;
}

QJsonObject SampleResult(const char* path) {
  const QByteArray body = TestSupport::ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/quote-samples/") + L(path));
  return QJsonDocument::fromJson(body).object()[L("chart")].toObject()[L("result")].toArray().at(0).toObject();
}

QJsonArray Slice(const QJsonArray& array, qsizetype from, qsizetype to) {
  QJsonArray part;
  for (qsizetype i = from; i < to; ++i) part.append(array.at(i));
  return part;
}

QByteArray ChartAnswer(const QJsonObject& result) {
  const QJsonObject chart{{L("result"), QJsonArray{result}}, {L("error"), QJsonValue()}};
  return QJsonDocument(QJsonObject{{L("chart"), chart}}).toJson(QJsonDocument::Compact);
}

// A chart answer whose range ends with the bar `last` of a recorded answer and holds `days` bars (fewer when the
// recording has fewer), as Yahoo answers such a range: chartPreviousClose is the close before the range, and
// the meta holds no previousClose of the day.
QByteArray RangeAnswer(QJsonObject result, qsizetype last, qsizetype days, const QJsonObject& events = {}) {
  const qsizetype first = std::max<qsizetype>(0, last - days + 1);
  QJsonObject indicators = result[L("indicators")].toObject();
  QJsonObject quote = indicators[L("quote")].toArray().at(0).toObject();
  const QJsonArray allCloses = quote[L("close")].toArray();
  for (const QString& field : quote.keys()) quote[field] = Slice(quote[field].toArray(), first, last + 1);
  indicators[L("quote")] = QJsonArray{quote};
  indicators.remove(L("adjclose"));
  result[L("indicators")] = indicators;
  result[L("timestamp")] = Slice(result[L("timestamp")].toArray(), first, last + 1);
  QJsonObject meta = result[L("meta")].toObject();
  meta.remove(L("previousClose"));
  if (first > 0) meta[L("chartPreviousClose")] = allCloses.at(first - 1);
  result[L("meta")] = meta;
  result.remove(L("events"));
  if (!events.isEmpty()) result[L("events")] = events;
  return ChartAnswer(result);
}

QuoteAnswerOutcome ReadQuote(const QByteArray& body, const QString& symbol = L("ZAF")) {
  const QuoteDownloadPlan plan = PlanQuoteDownload(Yahoo(), {}, {symbol});
  EXPECT_EQ(plan.Requests.size(), 1);
  return ReadQuoteAnswer(Yahoo(), plan.Requests.front(), {200, {}, "application/json", body});
}

// The classic line's fields: symbol, price, date, time, change, open, high, low, volume.
QStringList FieldsOf(const QString& line) { return line.split(QLatin1Char(',')); }

TEST(QuoteOfARange, ReadsAsTheQuoteOfItsLastDay) {
  struct Recorded {
    const char* sample;
    qsizetype last;  // the bar that is "today"
  };
  const Recorded cases[] = {
      {"history/yahoo-chart/AAPL-1d-2024-09-30..2024-10-11-raw.json", 9},
      {"history/yahoo-chart/AAPL-1d-2024-09-30..2024-10-11-raw.json", 6},
      {"history/yahoo-chart/MSFT-1d-2021-02-01..2022-01-31-events-div.json", 251},
      {"history/yahoo-chart/NVDA-1d-2021-02-01..2022-01-31-events-split-4for1.json", 120},
      // Fewer bars than the range asks for: a stock listed three days ago.
      {"history/yahoo-chart/WSU.DE-EUR-1d-2023-08-04..2023-08-09.json", 2},
      {"history/yahoo-chart/EURUSD=X-1d-2020-01-01..2020-01-03.json", 2},
  };
  for (const Recorded& c : cases) {
    const QJsonObject result = SampleResult(c.sample);
    const QJsonObject quote = result[L("indicators")].toObject()[L("quote")].toArray().at(0).toObject();
    const QuoteAnswerOutcome oneDay = ReadQuote(RangeAnswer(result, c.last, 1));
    const QuoteAnswerOutcome fiveDays = ReadQuote(RangeAnswer(result, c.last, 5));
    ASSERT_EQ(oneDay.Lines.size(), 1) << c.sample << ": " << oneDay.Message.toStdString();
    EXPECT_EQ(fiveDays.Lines, oneDay.Lines) << c.sample << " bar " << c.last;
    // Today's open and the change from the day before, never the range's first day or the close before it.
    const QStringList fields = FieldsOf(fiveDays.Lines.value(0));
    ASSERT_EQ(fields.size(), 9) << c.sample;
    EXPECT_EQ(fields[5], ShortestNumberText(quote[L("open")].toArray().at(c.last).toDouble())) << c.sample;
    const double previousClose = quote[L("close")].toArray().at(c.last - 1).toDouble();
    const double price = result[L("meta")].toObject()[L("regularMarketPrice")].toDouble();
    EXPECT_NEAR(fields[4].toDouble(), price - previousClose, 1e-6) << c.sample;
  }
}

// The recorded answer to a range of one day still reads as it always did.
TEST(QuoteOfARange, TheRecordedOneDayAnswerIsUnchanged) {
  const QByteArray body =
      TestSupport::ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/quote-samples/yahoo-chart/AAPL-chart-1d.body.json"));
  EXPECT_EQ(
      ReadQuote(body, L("aapl")).Lines,
      QStringList{L("\"aapl\",220.003,\"3/24/2025\",\"9:51am\",52.703,164.97999572753906,221.021,218.58,5800260")});
}

TEST(JsonPointers, ANegativeIndexCountsFromAnArraysEnd) {
  const QJsonObject root{{L("a"), QJsonArray{1, 2, 3}}, {L("o"), QJsonObject{{L("-1"), L("member")}}}};
  struct Case {
    const char* pointer;
    std::optional<QJsonValue> value;
  };
  const Case cases[] = {
      {"/a/-1", QJsonValue(3)}, {"/a/-3", QJsonValue(1)}, {"/a/0", QJsonValue(1)},
      {"/a/-4", std::nullopt},  {"/a/3", std::nullopt},   {"/a/-0", std::nullopt},
      {"/a/-01", std::nullopt}, {"/a/-", std::nullopt},   {"/o/-1", QJsonValue(L("member"))},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonPointerValue(root, L(c.pointer)), c.value) << c.pointer;
}

QJsonObject Split(qint64 date, double numerator, double denominator) {
  return {{L("date"), date}, {L("numerator"), numerator}, {L("denominator"), denominator}};
}
QJsonObject Dividend(qint64 date, const QJsonValue& amount) { return {{L("date"), date}, {L("amount"), amount}}; }

TEST(QuoteEvents, AreReadBesideTheQuoteAndABadOneIsNamedWithTheQuoteKept) {
  // Sessions open at 9:30 in New York: 13:30 UTC in October 2024.
  const qint64 oct7 = QDateTime(QDate(2024, 10, 7), QTime(13, 30), QTimeZone::utc()).toSecsSinceEpoch();
  const qint64 oct9 = QDateTime(QDate(2024, 10, 9), QTime(13, 30), QTimeZone::utc()).toSecsSinceEpoch();
  const QJsonObject result = SampleResult("history/yahoo-chart/AAPL-1d-2024-09-30..2024-10-11-raw.json");
  struct Case {
    const char* what;
    QJsonObject events;
    QList<StockSplitEvent> splits;
    QList<DividendEvent> dividends;
    const char* problem;  // "" when every event reads
  };
  const Case cases[] = {
      {"none", {}, {}, {}, ""},
      {"a split only",
       {{L("splits"), QJsonObject{{QString::number(oct9), Split(oct9, 4.0, 1.0)}}}},
       {{QDate(2024, 10, 9), 4}},
       {},
       ""},
      {"a dividend only",
       {{L("dividends"), QJsonObject{{QString::number(oct7), Dividend(oct7, 0.25)}}}},
       {},
       {{QDate(2024, 10, 7), L("0.25"), L("USD")}},
       ""},
      {"both, a reverse split among them",
       {{L("splits"), QJsonObject{{L("a"), Split(oct9, 1, 10)}}},
        {L("dividends"), QJsonObject{{L("b"), Dividend(oct7, L("0.2"))}}}},
       {{QDate(2024, 10, 9), 0.1}},
       {{QDate(2024, 10, 7), L("0.2"), L("USD")}},
       ""},
      {"a split ratio of 0",
       {{L("splits"), QJsonObject{{L("a"), Split(oct9, 0, 1)}}},
        {L("dividends"), QJsonObject{{L("b"), Dividend(oct7, 0.25)}}}},
       {},
       {},
       "a split ratio of 0:1"},
      {"a negative split ratio",
       {{L("splits"), QJsonObject{{L("a"), Split(oct9, -2, 1)}}}},
       {},
       {},
       "a split ratio of -2:1"},
      {"a negative dividend",
       {{L("dividends"), QJsonObject{{L("b"), Dividend(oct7, -0.25)}}}},
       {},
       {},
       "a dividend amount that is not a positive number"},
      {"a split without its day",
       {{L("splits"), QJsonArray{QJsonObject{{L("numerator"), 2}, {L("denominator"), 1}}}}},
       {},
       {},
       "an event on a day that is not a date"},
  };
  const QStringList expectedLines = ReadQuote(RangeAnswer(result, 9, 5)).Lines;
  ASSERT_EQ(expectedLines.size(), 1);
  for (const Case& c : cases) {
    const QuoteAnswerOutcome outcome = ReadQuote(RangeAnswer(result, 9, 5, c.events));
    EXPECT_EQ(outcome.Lines, expectedLines) << c.what;
    if (c.splits.isEmpty() && c.dividends.isEmpty()) {
      EXPECT_TRUE(outcome.Events.isEmpty()) << c.what;
    } else {
      EXPECT_EQ(outcome.Events, (QList<SymbolEvents>{{L("ZAF"), c.splits, c.dividends}})) << c.what;
    }
    const QStringList problems =
        *c.problem ? QStringList{Messages::QuoteEventsUnreadable(Yahoo().Name, L("ZAF"), L(c.problem))} : QStringList();
    EXPECT_EQ(outcome.EventProblems, problems) << c.what;
  }
}

TEST(QuoteEvents, ThePlacesTravelWithTheDescriptionAndAreJsonOnly) {
  const QuoteSource& yahoo = Yahoo();
  EXPECT_EQ(yahoo.Fields.Splits, QStringList{L("/events/splits")});
  EXPECT_EQ(yahoo.Fields.Dividends, QStringList{L("/events/dividends")});
  EXPECT_EQ(QuoteSourceFromJson(QuoteSourceToJson(yahoo)), yahoo);

  QuoteSource csv = *FindBuiltInQuoteSource(L("Stooq"));
  csv.Fields.Splits = QStringList{L("splits")};
  try {
    CheckQuoteSource(csv);
    ADD_FAILURE() << "a CSV description with splits was taken";
  } catch (const AppError& error) {
    EXPECT_TRUE(error.Message().contains(L("answer.fields.splits"))) << error.Message().toStdString();
  }
}

}  // namespace
