// Past prices from the quote sources: every recorded history answer reads as the closes, splits and
// dividends it holds, oldest first, one per day; refusals and broken answers are named and give nothing.

#include "TestSupport.h"
#include "sources/HistoryAnswer.h"
#include "sources/SourceMessages.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

// Readable failures.
void PrintTo(const DailyClose& c, std::ostream* os) {
  *os << c.Day.toString(Qt::ISODate).toStdString() << ' ' << c.Close.toStdString();
}
void PrintTo(const StockSplitEvent& s, std::ostream* os) {
  *os << s.Day.toString(Qt::ISODate).toStdString() << " x" << s.Ratio;
}
void PrintTo(const DividendEvent& d, std::ostream* os) {
  *os << d.Day.toString(Qt::ISODate).toStdString() << ' ' << d.Amount.toStdString() << ' ' << d.Currency.toStdString();
}
QT_BEGIN_NAMESPACE
inline void PrintTo(const QTime& t, std::ostream* os) { *os << t.toString().toStdString(); }
QT_END_NAMESPACE

namespace {

using TestSupport::D;

const QuoteSource& Source(const char* name) {
  const QuoteSource* source = FindBuiltInQuoteSource(L(name));
  EXPECT_NE(source, nullptr) << name;
  return *source;
}

QByteArray Sample(const char* path) {
  return TestSupport::ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/quote-samples/history/") + L(path));
}

HistoryAnswerOutcome Read(const QuoteSource& source, const char* symbol, const QByteArray& body, int status = 200,
                          const QByteArray& contentType = "application/json") {
  const QuoteDownloadPlan plan = source.History
                                     ? PlanHistoryDownload(source, L("KEY"), L(symbol), D(2020, 1, 1), D(2025, 1, 1))
                                     : PlanQuoteDownload(source, L("KEY"), {L(symbol)});
  EXPECT_EQ(plan.Requests.size(), 1);
  return ReadHistoryAnswer(source, plan.Requests.front(), {status, {}, contentType, body});
}

struct RecordedHistory {
  const char* source;
  const char* symbol;
  const char* sample;
  const char* part;  // the member of a batch answer that answers one symbol; "" for the whole answer
  qsizetype closes;
  DailyClose first;
  DailyClose last;
  QList<StockSplitEvent> splits;
  qsizetype dividends;
  DividendEvent firstDividend;
  QTime closeTime;
  bool runningLeftOut;
};

TEST(RecordedHistories, ReadAsTheClosesSplitsAndDividendsTheyHold) {
  const RecordedHistory cases[] = {
      // Daily bars stamped at the session's open read as their New York day; Yahoo's float noise goes.
      {"Yahoo Finance chart",
       "MSFT",
       "yahoo-chart/MSFT-1d-2021-02-01..2022-01-31-events-div.json",
       "",
       252,
       {D(2021, 2, 1), L("239.64999389648438")},
       {D(2022, 1, 28), L("308.260009765625")},
       {},
       4,
       {D(2021, 2, 17), L("0.56"), L("USD")},
       QTime(16, 0),
       false},
      // The split's ratio and day, as the split-adjusted closes were sent.
      {"Yahoo Finance chart",
       "NVDA",
       "yahoo-chart/NVDA-1d-2021-02-01..2022-01-31-events-split-4for1.json",
       "",
       252,
       {D(2021, 2, 1), L("13.237000465393066")},
       {D(2022, 1, 28), L("22.84000015258789")},
       {{D(2021, 7, 20), 4}},
       0,
       {},
       QTime(16, 0),
       false},
      // Xetra: the session closes at 17:30 in Berlin; EUR dividends would be named so.
      {"Yahoo Finance chart",
       "WSU.DE",
       "yahoo-chart/WSU.DE-EUR-1d-2023-08-04..2023-08-09.json",
       "",
       3,
       {D(2023, 8, 4), L("34.45000076293945")},
       {D(2023, 8, 8), L("33.20000076293945")},
       {},
       0,
       {},
       QTime(17, 30),
       false},
      // A currency pair's bars at midnight UTC read as London days, New Year's Day included; its session ends
      // at 23:59.
      {"Yahoo Finance chart",
       "EURUSD=X",
       "yahoo-chart/EURUSD=X-1d-2020-01-01..2020-01-03.json",
       "",
       3,
       {D(2020, 1, 1), L("1.1220825910568237")},
       {D(2020, 1, 3), L("1.1171437501907349")},
       {},
       0,
       {},
       QTime(23, 59),
       false},
      // The last bar is stamped with the last trade, 4:00:01pm: after the close, so the day is whole.
      {"Yahoo Finance chart",
       "AAPL",
       "yahoo-chart/AAPL-1d-2024-09-30..2024-10-11-raw.json",
       "",
       10,
       {D(2024, 9, 30), L("233")},
       {D(2024, 10, 11), L("227.5500030517578")},
       {},
       0,
       {},
       QTime(16, 0),
       false},
      // Monthly bars: a split keyed by its month's bar is read on its own day.
      {"Yahoo Finance chart",
       "AAPL",
       "yahoo-chart/AAPL-1mo-events-split-monthly-bars-raw.json",
       "",
       61,
       {D(2019, 11, 1), L("66.8125")},
       {D(2024, 10, 11), L("227.5500030517578")},
       {{D(2020, 8, 31), 4}},
       0,
       {},
       QTime(16, 0),
       false},
      {"Yahoo Finance chart",
       "AAPL",
       "yahoo-chart/AAPL-1mo-events-div-monthly-bars-raw.json",
       "",
       61,
       {D(2019, 11, 1), L("66.8125")},
       {D(2024, 10, 11), L("227.5500030517578")},
       {},
       20,
       {D(2019, 11, 7), L("0.1925"), L("USD")},
       QTime(16, 0),
       false},
      // Newest first, numbers as texts: turned oldest first, texts kept as sent.
      {"Twelve Data",
       "AAPL",
       "twelvedata/AAPL,QQQ-time_series-1day-batch-2023-07-03.unpinned.json",
       "AAPL",
       30,
       {D(2023, 5, 19), L("175.16000")},
       {D(2023, 7, 3), L("192.46001")},
       {},
       0,
       {},
       QTime(16, 0),
       false},
      // Keyed by date: members come in the answer's order, read by their day.
      {"Alpha Vantage",
       "IBM",
       "alphavantage/IBM-TIME_SERIES_DAILY_ADJUSTED-compact-2024-06-07.json",
       "",
       100,
       {D(2024, 1, 17), L("166.08")},
       {D(2024, 6, 7), L("170.01")},
       {},
       0,
       {},
       QTime(16, 0),
       false},
      // CSV with CR LF, oldest first.
      {"Stooq",
       "spy",
       "stooq/spy.us-daily-2018-02-26..2026-02-09.csv",
       "",
       2000,
       {D(2018, 2, 26), L("247.373")},
       {D(2026, 2, 9), L("695.16")},
       {},
       0,
       {},
       QTime(16, 0),
       false},
  };
  for (const RecordedHistory& c : cases) {
    SCOPED_TRACE(c.sample);
    QByteArray body = Sample(c.sample);
    if (*c.part) {
      body = QJsonDocument(QJsonDocument::fromJson(body).object().value(L(c.part)).toObject()).toJson();
    }
    const HistoryAnswerOutcome outcome = Read(Source(c.source), c.symbol, body);
    ASSERT_EQ(outcome.Kind, QuoteAnswerKind::Quotes) << outcome.Message.toStdString();
    ASSERT_EQ(outcome.Closes.size(), c.closes);
    if (c.closes > 0) {
      EXPECT_EQ(outcome.Closes.front(), c.first) << outcome.Closes.front().Close.toStdString();
      EXPECT_EQ(outcome.Closes.back(), c.last) << outcome.Closes.back().Close.toStdString();
      for (qsizetype i = 1; i < outcome.Closes.size(); ++i) EXPECT_LT(outcome.Closes[i - 1].Day, outcome.Closes[i].Day);
    }
    EXPECT_EQ(outcome.Splits, c.splits);
    ASSERT_EQ(outcome.Dividends.size(), c.dividends);
    if (c.dividends > 0) {
      EXPECT_EQ(outcome.Dividends.front(), c.firstDividend);
    }
    EXPECT_EQ(outcome.CloseTime, c.closeTime);
    EXPECT_EQ(outcome.RunningBarLeftOut, c.runningLeftOut);
  }
}

// A Yahoo chart answer of New York bars stamped at 9:30am: each close a JSON value ("null" for a day
// without trade), an optional last trade time and split.
QByteArray YahooChart(const QStringList& days, const QStringList& closes, qint64 lastTrade = 0,
                      const QString& split = {}) {
  QStringList stamps;
  for (const QString& day : days) {
    stamps.append(
        QString::number(QDateTime(QDate::fromString(day, Qt::ISODate), QTime(9, 30), QTimeZone("America/New_York"))
                            .toSecsSinceEpoch()));
  }
  const QString events = split.isEmpty() ? QString() : QStringLiteral(",\"events\":{\"splits\":{\"1\":%1}}").arg(split);
  return QStringLiteral(
             "{\"chart\":{\"result\":[{\"meta\":{\"currency\":\"USD\",\"exchangeTimezoneName\":"
             "\"America/New_York\",\"regularMarketTime\":%1},\"timestamp\":[%2]%3,\"indicators\":"
             "{\"quote\":[{\"close\":[%4]}]}}],\"error\":null}}")
      .arg(lastTrade)
      .arg(stamps.join(QLatin1Char(',')), events, closes.join(QLatin1Char(',')))
      .toUtf8();
}

qint64 NewYork(int y, int m, int d, int h, int min) {
  return QDateTime(D(y, m, d), QTime(h, min), QTimeZone("America/New_York")).toSecsSinceEpoch();
}

TEST(HistoryAnswers, LeaveOutDaysWithoutTradeAndASessionStillRunning) {
  const QStringList days = {L("2024-03-04"), L("2024-03-05"), L("2024-03-06")};
  const auto closes = [](const HistoryAnswerOutcome& outcome) {
    QStringList texts;
    for (const DailyClose& close : outcome.Closes) texts.append(close.Day.toString(Qt::ISODate) + L(" ") + close.Close);
    return texts;
  };
  const QuoteSource& yahoo = Source("Yahoo Finance chart");
  // The last bar stamped with the last trade at 11:00: the day is not over.
  const HistoryAnswerOutcome running =
      Read(yahoo, "ACME", YahooChart(days, {L("10.5"), L("null"), L("11")}, NewYork(2024, 3, 6, 11, 0)));
  EXPECT_EQ(closes(running), QStringList{L("2024-03-04 10.5")});
  EXPECT_TRUE(running.RunningBarLeftOut);
  // The same bar once the session has closed is the day's close.
  const HistoryAnswerOutcome closed =
      Read(yahoo, "ACME", YahooChart(days, {L("10.5"), L("null"), L("11")}, NewYork(2024, 3, 6, 16, 0)));
  EXPECT_EQ(closes(closed), (QStringList{L("2024-03-04 10.5"), L("2024-03-06 11")}));
  EXPECT_FALSE(closed.RunningBarLeftOut);
}

struct BadHistory {
  const char* what;
  const char* source;
  QByteArray body;
  int status;
  QuoteAnswerKind kind;
  const char* messageHolds;
};

TEST(HistoryAnswers, ThatCannotBeStoredAreNamedAndGiveNothing) {
  const QStringList days = {L("2024-03-04"), L("2024-03-05")};
  const BadHistory cases[] = {
      {"a source without histories", "Finnhub", Sample("finnhub/stock-candle-no-access-premium-2024.json"), 200,
       QuoteAnswerKind::Refused, "gives no past prices.  Sources that do: Yahoo Finance chart"},
      {"a symbol the service lacks", "Twelve Data",
       Sample("twelvedata/error-404-symbol-missing-or-invalid-VTSAX-2025.json"), 200, QuoteAnswerKind::UnknownSymbol,
       "ACME"},
      {"data not found", "Twelve Data", Sample("twelvedata/error-404-data-not-found-with-meta-2023.json"), 200,
       QuoteAnswerKind::UnknownSymbol, "ACME"},
      {"a delisted symbol without days", "Yahoo Finance chart",
       Sample("yahoo-chart/CAPIO.ST-delisted-empty-quote-raw.json"), 200, QuoteAnswerKind::UnknownSymbol,
       "holds no past prices for ACME; none were stored."},
      {"nulls only", "Yahoo Finance chart", YahooChart(days, {L("null"), L("null")}), 200,
       QuoteAnswerKind::NoUsablePrice, "holds no past prices for ACME"},
      {"a web page", "Stooq", "<!DOCTYPE html><html><body>Checking your browser</body></html>", 200,
       QuoteAnswerKind::WebPage, "Stooq now answers only web browsers"},
      {"days out of order", "Yahoo Finance chart",
       YahooChart({L("2024-03-04"), L("2024-03-06"), L("2024-03-05")}, {L("1"), L("2"), L("3")}), 200,
       QuoteAnswerKind::Unreadable, "its days are out of order"},
      {"a day twice", "Stooq", "Date,Open,High,Low,Close,Volume\r\n2024-03-04,1,1,1,1,1\r\n2024-03-04,2,2,2,2,2\r\n",
       200, QuoteAnswerKind::Unreadable, "the day 2024-03-04 appears twice"},
      {"a negative price", "Yahoo Finance chart", YahooChart(days, {L("1.5"), L("-2")}), 200,
       QuoteAnswerKind::Unreadable, "a negative price (-2) on 2024-03-05"},
      {"a split ratio of 0", "Yahoo Finance chart",
       YahooChart(days, {L("1"), L("2")}, 0, L("{\"date\":1709562600,\"numerator\":0,\"denominator\":1}")), 200,
       QuoteAnswerKind::Unreadable, "a split ratio of 0:1"},
      {"not JSON", "Twelve Data", "{\"values\":[", 200, QuoteAnswerKind::Unreadable, "it is not JSON"},
  };
  for (const BadHistory& c : cases) {
    SCOPED_TRACE(c.what);
    const HistoryAnswerOutcome outcome =
        Read(Source(c.source), "ACME", c.body, c.status, c.body.startsWith('<') ? "text/html" : "application/json");
    EXPECT_EQ(int(outcome.Kind), int(c.kind)) << outcome.Message.toStdString();
    EXPECT_TRUE(outcome.Message.contains(L(c.messageHolds))) << outcome.Message.toStdString();
    EXPECT_TRUE(outcome.Closes.isEmpty());
  }
}

}  // namespace

namespace {

// A session still running sends its bar without saying so in most forms: the bar of the exchange's today
// before its close is no close yet.
TEST(LeaveOutUnclosedBars, ABarOfTheExchangesTodayBeforeItsCloseIsLeftOut) {
  const QTimeZone newYork("America/New_York");
  const QDate today(2024, 3, 13);
  const struct {
    const char* what;
    QDateTime now;
    int kept;  // of the bars of yesterday and today
  } cases[] = {
      {"during the session", QDateTime(today, QTime(11, 0), newYork), 1},
      {"at the close", QDateTime(today, QTime(16, 0), newYork), 2},
      {"after the close, seen from UTC", QDateTime(today, QTime(21, 30), QTimeZone::utc()), 2},
      {"before the close, seen from UTC", QDateTime(today, QTime(19, 30), QTimeZone::utc()), 1},
      {"today in UTC, still the evening before in New York", QDateTime(today, QTime(1, 0), QTimeZone::utc()), 1},
  };
  for (const auto& c : cases) {
    HistoryAnswerOutcome outcome;
    outcome.Zone = newYork;
    outcome.Closes = {{today.addDays(-1), QStringLiteral("10")}, {today, QStringLiteral("11")}};
    LeaveOutUnclosedBars(outcome, c.now);
    EXPECT_EQ(outcome.Closes.size(), c.kept) << c.what;
    EXPECT_EQ(outcome.RunningBarLeftOut, c.kept < 2) << c.what;
  }
}

}  // namespace
